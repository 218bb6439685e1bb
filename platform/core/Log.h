#pragma once
// Engine logging: one line per message with level, channel, source location and a
// printf-formatted text. Lines go to every registered sink; warnings and errors are
// also printed to stderr. Tests read what was logged through LogCapture.
//
// The text outputs (the log file and stderr) keep one message on one line and stay
// readable whatever the message holds:
// - control bytes and bytes that are not UTF-8 are written escaped (\n, \t, \x1b, ...),
//   and a message longer than kLogMaxMessageBytes is cut with a count of what was cut;
// - a burst is cut after kLogBurstLines lines and counted in one line when it ends: for
//   warnings and errors a burst is consecutive messages from one source line (a damaged
//   file gives one per bad record), for info lines consecutive identical messages.
// Sinks (and so LogCapture) still receive every message unchanged.
#include <cstdarg>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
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
// Writes the count line of a burst still being cut. SetLogFile does it before it changes
// the file; a program calls it once before it exits.
void FlushLog();

// Lines of a burst written before the rest is only counted.
inline constexpr unsigned kLogBurstLines = 5;
// Bytes of a message written to the text outputs; the rest is counted, not written.
inline constexpr size_t kLogMaxMessageBytes = 4096;
// The text as one log line shows it: printable ASCII and well-formed UTF-8 as they are,
// \n \r \t for those, every other control byte (C0, DEL, C1 code points) and every byte of
// a malformed UTF-8 sequence as \xNN.
std::string EscapeLogText(std::string_view text);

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
