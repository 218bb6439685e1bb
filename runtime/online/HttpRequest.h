#pragma once
// One exchange with a web service: what to send (HttpRequestDesc) and, once the client's
// worker has run it, what came back (HttpRequest). A caller fills a description, hands it to
// HttpClient::SendRequest and polls the returned task's finished flag each frame on the main
// thread; once finished it reads HasFailed, the status and the body, then deletes the task
// (unless it asked for bDeleteAfterExec, in which case it never touches the task again). To
// abandon a pending request: HttpClient::CancelTask, then forget it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/TaskManager.h"
#include "platform/core/WString.h"

struct HttpRequestDesc {
    virtual ~HttpRequestDesc() = default;

    int iMethod = 0;              // 0 GET, 1 PUT, 2 POST; any other value fails when run
    Brenmor::WString sHost;       // host name, no scheme or port
    Brenmor::WString sPath;       // begins with "/"
    bool bSecure = false;         // HTTPS
    int iPort = 80;               // handed to the connection as 16 bits
    std::string sBody;            // request body; form posts: HttpClient::AppendParameter's text
    bool bDeleteAfterExec = false; // the task deletes itself once run
    bool bScrambled = false;      // body scrambled before sending, answer unscrambled after
};

class HttpRequest : public Brenmor::Core::Task {
public:
    static constexpr int kInlineBytes = 1024;
    static constexpr int kErrorTextChars = 256;

    explicit HttpRequest(const HttpRequestDesc& desc);
    ~HttpRequest() override;

    // What is sent (the body already scrambled when the description asked).
    int GetMethod() const { return m_iMethod; }
    const Brenmor::WString& GetHost() const { return m_sHost; }
    const Brenmor::WString& GetPath() const { return m_sPath; }
    uint16_t GetPort() const { return m_uPort; }
    bool IsSecure() const { return m_bSecure; }
    bool IsScrambled() const { return m_bScrambled; }
    const std::string& GetRequestBody() const { return m_sBody; }

    // What came back; read only once IsFinished().
    int GetStatus() const { return m_iStatus; }
    // The Content-Type header, lower-cased; empty when none came.
    const Brenmor::WString& GetContentType() const { return m_sContentType; }
    // The body: GetLength() bytes followed by a zero byte.
    const char* GetResponse() const;
    int GetLength() const { return m_iLength; }
    std::string_view GetResponseView() const { return {GetResponse(), static_cast<size_t>(m_iLength)}; }
    // Set until the exchange completed (whatever its status); the text of the failing step.
    bool IsFailedFlagSet() const { return m_bFailed; }
    const char* GetErrorText() const { return m_acErrorText; }

    // Why the server's certificate was refused, when that is what failed the exchange.
    enum class CertificateProblem { None, NotTrusted, Expired, WrongHost };
    CertificateProblem GetCertificateProblem() const { return m_eCertificateProblem; }
    // "the server's certificate is not trusted" and the like; empty for None.
    static const char* DescribeCertificateProblem(CertificateProblem eProblem);

    // The failed flag is set or the status is not 200: the one test every caller applies.
    bool HasFailed() const { return m_bFailed || m_iStatus != 200; }
    // The content type names JSON, octet-stream, HTML or plain text.
    bool HasSupportedContentType() const;

    // Room for n more response bytes (one byte always stays free behind them for the
    // terminating zero); returns where to write them and advances the length. Null (and
    // nothing changes) when n is negative or the body would pass kMaxResponseBytes.
    static constexpr int kMaxResponseBytes = 16 * 1024 * 1024;
    uint8_t* ReserveResponseBuffer(int n);

    // Completes the request without a network exchange, as a driver would after receiving
    // this answer: used when no service is configured (status 0, failed) and by tests.
    void CompleteLocally(int iStatus, std::string_view sContentType, std::string_view sBody, bool bFailed = false);

protected:
    // The driver's side, on the worker, before the finished flag is set.
    void SetStatus(int iStatus) { m_iStatus = iStatus; }
    void SetContentType(std::string_view sLowerCaseType);
    void SetFailed(bool bFailed) { m_bFailed = bFailed; }
    void SetCertificateProblem(CertificateProblem eProblem) { m_eCertificateProblem = eProblem; }
    void SetErrorText(const char* pFormat, ...);
    // Writes the zero byte after the body and, when scrambled, unscrambles it in place;
    // only for a supported content type.
    void TerminateAndUnscramble(const std::string& sBodyKey);
    void ResetResponse(); // zero-fills the inline buffer, length 0, heap buffer freed

private:
    CertificateProblem m_eCertificateProblem = CertificateProblem::None;
    int m_iMethod;
    Brenmor::WString m_sHost;
    Brenmor::WString m_sPath;
    uint16_t m_uPort;
    bool m_bSecure;
    std::string m_sBody;
    bool m_bScrambled;
    int m_iStatus = 0;
    Brenmor::WString m_sContentType;
    uint8_t m_auInline[kInlineBytes] = {};
    uint8_t* m_pHeap = nullptr;
    int m_iLength = 0;
    int m_iHeapCapacity = 0;
    bool m_bFailed = true;
    char m_acErrorText[kErrorTextChars] = {};
};
