#pragma once
// Shared pieces of the analytics and event picture tests: an HTTP client that keeps what it
// is handed (the test answers downloads with CompleteLocally; a request that deletes itself
// after running is the client's to free), installed with the service hosts in a game-engine
// object, and small picture files.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/app/QorGameEngine.h"
#include "runtime/online/HttpClient.h"
#include "runtime/online/OnlineSettings.h"
#include "tests/support/TestKeys.h"

namespace PictureTest {

class RecordingClient : public HttpClient {
public:
    HttpRequest* SendRequest(const HttpRequestDesc& desc) override
    {
        aDescs.push_back(desc);
        auto* pRequest = new HttpRequest(desc);
        aRequests.push_back(pRequest);
        if (desc.bDeleteAfterExec)
            m_aOwned.emplace_back(pRequest);
        return pRequest;
    }
    std::vector<HttpRequestDesc> aDescs;
    std::vector<HttpRequest*> aRequests; // the ones not deleting themselves belong to the caller

private:
    std::vector<std::unique_ptr<HttpRequest>> m_aOwned;
};

// Puts a recording client in the engine and names the picture store and the analytics
// service; the settings come back when it goes.
class ClientScope {
public:
    explicit ClientScope(QorGameEngine& engine) : m_engine(engine), m_saved(OnlineSettings::Get())
    {
        auto pClient = std::make_unique<RecordingClient>();
        m_pClient = pClient.get();
        engine.SetHttpClient(std::move(pClient));
        OnlineSettings settings = m_saved;
        settings.sPictureHost = "pictures.test";
        settings.iPicturePort = 443;
        settings.sAnalyticsHost = "analytics.test";
        settings.iAnalyticsPort = 443;
        settings.sAnalyticsKey = TestKeys::AnalyticsKey(); // the run's: no key is built in
        OnlineSettings::Set(settings);
    }
    ~ClientScope()
    {
        OnlineSettings::Set(m_saved);
        m_engine.SetHttpClient(nullptr);
    }
    RecordingClient& Client() { return *m_pClient; }

private:
    QorGameEngine& m_engine;
    OnlineSettings m_saved;
    RecordingClient* m_pClient = nullptr;
};

// A PNG file's start: the signature and an IHDR chunk of that size, then iExtra filler bytes
// (a distinct byte so pictures differ).
inline std::vector<uint8_t> PngBytes(uint32_t uWidth, uint32_t uHeight, size_t uExtra = 16, uint8_t uFill = 0xAB)
{
    std::vector<uint8_t> a = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (uint32_t u : {uWidth, uHeight})
        for (int i = 3; i >= 0; --i)
            a.push_back(static_cast<uint8_t>(u >> (8 * i)));
    a.insert(a.end(), uExtra, uFill);
    return a;
}

// A JPEG file's start: SOI, an APP0 segment, then a baseline frame header of that size.
inline std::vector<uint8_t> JpegBytes(uint16_t uWidth, uint16_t uHeight)
{
    std::vector<uint8_t> a = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    for (int iByte : {0xFF, 0xC0, 0x00, 0x11, 0x08, uHeight >> 8, uHeight & 0xFF, uWidth >> 8, uWidth & 0xFF, 0x03})
        a.push_back(static_cast<uint8_t>(iByte));
    a.resize(a.size() + 9, 0x11);
    return a;
}

inline std::string AsText(const std::vector<uint8_t>& a) { return std::string(a.begin(), a.end()); }

} // namespace PictureTest
