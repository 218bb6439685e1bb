#pragma once
// Engine logging: one line per message with level, channel, source location and a
// printf-formatted text. Lines go to every registered sink; warnings and errors are
// also printed to stderr. Tests read what was logged through LogCapture.
#include <cstdarg>
#include <functional>
#include <string>
#include <vector>

namespace Brenmor::Core {

enum LogLevel : int { LOG_INFO = 0, LOG_WARNING = 1, LOG_ERROR = 2 };

struct LogRecord {
    int iLevel = 0;
    int iChannel = 0;
    std::string sFile;
    std::string sFunction;
    int iLine = 0;
    std::string sMessage;
};

void LogFormattedMessage(int iLevel, int iChannel, const char* pFile, const char* pFunction, int iLine,
                         const char* pFormat, ...) __attribute__((format(printf, 6, 7)));
void LogFormattedMessageV(int iLevel, int iChannel, const char* pFile, const char* pFunction, int iLine,
                          const char* pFormat, va_list args);

// Where log lines go besides stderr. A sink is called on the thread that logs.
using LogSinkFn = std::function<void(const LogRecord&)>;
int AddLogSink(LogSinkFn fn);      // returns a handle for RemoveLogSink
void RemoveLogSink(int iHandle);

// Writes every line (all levels) to a file; an empty path closes it. Lines carry no
// time stamp so two runs with the same inputs give the same file.
bool SetLogFile(const std::string& sPath);
// Whether warnings and errors are echoed to stderr (on by default).
void SetLogEcho(bool bEcho);

// Collects every line logged while it lives. Used by tests.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogRecord> Records() const;
    // True when some line of the level (or any level when iLevel < 0) contains the text.
    bool Contains(const std::string& sText, int iLevel = -1) const;
    size_t Count(int iLevel = -1) const;
    void Clear();

private:
    int m_iHandle;
};

} // namespace Brenmor::Core

// Logs with the calling function's name; use QMU_LOG_FN where a message must carry a
// particular qualified function name.
#define QMU_LOG(level, channel, ...) \
    ::Brenmor::Core::LogFormattedMessage((level), (channel), __FILE__, __func__, __LINE__, __VA_ARGS__)
#define QMU_LOG_FN(level, channel, function, ...) \
    ::Brenmor::Core::LogFormattedMessage((level), (channel), __FILE__, (function), __LINE__, __VA_ARGS__)
