#pragma once
// The HTTP client: a task manager with one worker thread that carries every exchange the
// game has with web services (the event server, the event picture store, the analytics
// sink). A caller hands it a description and polls the returned task each frame on the main
// thread (see HttpRequest.h). The game-engine object makes one at start-up (its
// network-manager hook) and destroys it with the game managers.
//
// HttpClientWin32 is the client the game makes; it drives the exchanges with libcurl on the
// worker. Certificate checks are always on: a server is trusted when the system's store (or
// OnlineSettings::sCaFile) vouches for it and its name matches the host.
#include <string>

#include "platform/core/TaskManager.h"
#include "runtime/online/HttpRequest.h"

class HttpClient : public Brenmor::Core::TaskManager {
public:
    HttpClient() = default;
    ~HttpClient() override = default;

    // Starts the one worker thread, named "HttpClient". 0, or the task manager's code.
    virtual int Init();
    // The base makes no task (null); HttpClientWin32 makes and queues one.
    virtual HttpRequest* SendRequest(const HttpRequestDesc& desc);

    // Form encoding of UTF-8 bytes: space to "+", A-Z a-z 0-9 - . _ ~ kept, every other byte
    // "%XX" in upper-case hexadecimal.
    static std::string UrlEncode(std::string_view sText);
    // Appends "&" (unless the parameters are empty), the encoded key, "=" and the encoded value.
    static void AppendParameter(const std::string& sKey, std::string& sParameters, const std::string& sValue);
    // Output = data XOR the body key, byte i with key character i mod 15; the same call
    // restores the plain bytes. Zero bytes stay in the counted output.
    static void ScrambleBody(std::string& sOutput, const void* pData, size_t uCount, const std::string& sKey);
    void ScrambleBody(std::string& sOutput, const void* pData, size_t uCount) const
    {
        ScrambleBody(sOutput, pData, uCount, m_sBodyKey);
    }

    // The 15-character key shared with the event server (OnlineSettings::sEventBodyKey). No
    // key is built in: without one (empty, or not 15 characters) HttpClientWin32 refuses every
    // scrambled request unsent, rather than scramble with a key anyone could know.
    static constexpr size_t kBodyKeyLength = 15;
    void SetBodyKey(std::string sKey) { m_sBodyKey = std::move(sKey); }
    const std::string& GetBodyKey() const { return m_sBodyKey; }
    bool HasBodyKey() const { return m_sBodyKey.size() == kBodyKeyLength; }

protected:
    std::string m_sBodyKey;
};

class HttpClientWin32 : public HttpClient {
public:
    HttpClientWin32() = default;
    ~HttpClientWin32() override;

    // Starts the worker and the transfer library's session (user agent "QOR5-WIN32",
    // 10 s per step). 0, the task manager's code, or 0x10000 when the session cannot start.
    int Init() override;
    // Runs the task manager's Destroy; on 0 the session is closed too.
    int Destroy() override;
    // A scrambled description without a body key (HasBodyKey) is refused: nothing is sent, an
    // error naming the missing setting is logged (once per client, never a key), and the task
    // comes back failed with status 0 (null when it was to delete itself).
    HttpRequest* SendRequest(const HttpRequestDesc& desc) override;

    // Trust store for HTTPS: a PEM file of authorities; empty: the system's store.
    void SetCaFile(std::string sPath) { m_sCaFile = std::move(sPath); }
    const std::string& GetCaFile() const { return m_sCaFile; }
    bool IsSessionOpen() const { return m_bSessionOpen; }

private:
    void CloseSession();

    std::string m_sCaFile;
    bool m_bSessionOpen = false;
    bool m_bNoKeyLogged = false; // the refusal of scrambled requests was logged
    // The transfer library's shared caches (names resolved, TLS sessions): a CURLSH, used by
    // the one worker only. Null when no session is open.
    void* m_pSession = nullptr;
};
