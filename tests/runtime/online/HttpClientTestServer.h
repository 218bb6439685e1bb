// An HTTPS server on a free loopback port for the HTTP client's tests, with a certificate of a
// test authority. It records what the last request carried and answers by path:
//   /bytes/N       N bytes ("0123456789" repeated), application/json
//   /image         40 bytes, image/png
//   /missing       404 with a JSON body
//   /try           the body unscrambled with the event key; answers {"echo":"<plain>"}
//                  scrambled, typed "Application/JSON; charset=UTF-8"
//   /echo          200, text/plain "ok" (any method)
//   /stall         answers only once Release() is called (or after 15 s)
//   /huge          one byte past the client's answer limit, with its length announced
//   /huge-chunked  the same without a length, in 64 KiB chunks
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <httplib.h>

#include "runtime/online/HttpClient.h"
#include "runtime/online/HttpRequest.h"
#include "support/TestKeys.h"

struct SeenRequest {
    std::string sMethod;
    std::string sBody;
    std::string sUserAgent;
    std::string sContentLength;
    bool bHasContentType = false;
};

class HttpClientTestServer {
public:
    // The body key shared with the client: random for the run (no key is built in).
    static inline const std::string kKey = TestKeys::RandomBodyKey();

    HttpClientTestServer(const std::string& sCertFile, const std::string& sKeyFile, const char* pBindAddress = "127.0.0.1")
        : m_server(sCertFile.c_str(), sKeyFile.c_str())
    {
        m_server.Get(R"(/bytes/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            Record(req);
            const size_t uCount = std::stoul(req.matches[1].str());
            std::string sBody;
            for (size_t i = 0; i < uCount; ++i)
                sBody += static_cast<char>('0' + i % 10);
            res.set_content(sBody, "application/json");
        });
        m_server.Get("/image", [this](const httplib::Request& req, httplib::Response& res) {
            Record(req);
            res.set_content(std::string(40, '\x89'), "image/png");
        });
        m_server.Post("/image", [this](const httplib::Request& req, httplib::Response& res) {
            Record(req);
            res.set_content(std::string(40, '\x89'), "image/png");
        });
        m_server.Get("/missing", [this](const httplib::Request& req, httplib::Response& res) {
            Record(req);
            res.status = 404;
            res.set_content(R"({"error":"no such event"})", "application/json");
        });
        m_server.Post("/try", [this](const httplib::Request& req, httplib::Response& res) {
            Record(req);
            std::string sPlain, sReply;
            HttpClient::ScrambleBody(sPlain, req.body.data(), req.body.size(), kKey);
            const std::string sAnswer = R"({"echo":")" + sPlain + R"("})";
            HttpClient::ScrambleBody(sReply, sAnswer.data(), sAnswer.size(), kKey);
            res.set_content(sReply, "Application/JSON; charset=UTF-8");
        });
        for (const char* pMethod : {"GET", "PUT", "POST"}) {
            auto handler = [this](const httplib::Request& req, httplib::Response& res) {
                Record(req);
                res.set_content("ok", "text/plain");
            };
            if (std::string(pMethod) == "GET")
                m_server.Get("/echo", handler);
            else if (std::string(pMethod) == "PUT")
                m_server.Put("/echo", handler);
            else
                m_server.Post("/echo", handler);
        }
        m_server.Get("/stall", [this](const httplib::Request& req, httplib::Response& res) {
            Record(req);
            std::unique_lock<std::mutex> lock(m_mutex);
            m_released.wait_for(lock, std::chrono::seconds(15), [this] { return m_bReleased; });
            res.set_content("late", "text/plain");
        });
        m_server.Get("/huge", [this](const httplib::Request& req, httplib::Response& res) {
            Record(req);
            res.set_content(std::string(static_cast<size_t>(HttpRequest::kMaxResponseBytes) + 1, 'h'), "text/plain");
        });
        m_server.Get("/huge-chunked", [this](const httplib::Request& req, httplib::Response& res) {
            Record(req);
            res.set_chunked_content_provider("text/plain", [](size_t uOffset, httplib::DataSink& sink) {
                const size_t uTotal = static_cast<size_t>(HttpRequest::kMaxResponseBytes) + 1;
                if (uOffset >= uTotal) {
                    sink.done();
                    return true;
                }
                const std::string sChunk(std::min<size_t>(64 * 1024, uTotal - uOffset), 'h');
                return sink.write(sChunk.data(), sChunk.size());
            });
        });
        m_iPort = m_server.bind_to_any_port(pBindAddress);
        if (m_iPort > 0) {
            m_thread = std::thread([this] { m_server.listen_after_bind(); });
            // a stop before the accept loop runs would be missed, and the join would wait for good
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!m_server.is_running() && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    ~HttpClientTestServer()
    {
        Release();
        m_server.stop();
        if (m_thread.joinable())
            m_thread.join();
    }

    int GetPort() const { return m_iPort; }
    int GetRequestCount() const { return m_iRequests.load(); }
    SeenRequest GetLast()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_last;
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bReleased = true;
        m_released.notify_all();
    }

private:
    void Record(const httplib::Request& req)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_last.sMethod = req.method;
        m_last.sBody = req.body;
        m_last.sUserAgent = req.get_header_value("User-Agent");
        m_last.sContentLength = req.get_header_value("Content-Length");
        m_last.bHasContentType = req.has_header("Content-Type");
        ++m_iRequests;
    }

    httplib::SSLServer m_server;
    std::thread m_thread;
    int m_iPort = -1;
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_bReleased = false;
    SeenRequest m_last;
    std::atomic<int> m_iRequests{0};
};
