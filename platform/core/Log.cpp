#include "platform/core/Log.h"

#include "platform/core/LogFold.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace Brenmor::Core {
namespace {

// The burst the text outputs are in: what the last line was, how many lines it has had
// and how many of them were only counted.
struct Burst {
    bool bActive = false;
    int iLevel = 0;
    std::string sFile;
    int iLine = 0;
    std::string sFunction;
    std::string sMessage; // compared for info lines only
    uint64_t uLines = 0;
    uint64_t uCut = 0;
};

// One shape of line (level, function, message with its numbers masked) the fold follows.
struct Shape {
    int iLevel = 0;
    std::string sFunction;
    std::string sPrevious;      // the last line of the shape, as written or held
    std::string sLastHeld;      // the last line held, for the summary
    uint64_t uStill = 0;        // lines in a row, each the one before but for one number
    uint64_t uInWindow = 0;     // lines in the current window
    bool bFlooding = false;     // over the window's count: held until a window is quiet
    uint64_t uHeld = 0;         // lines held since the hold began
    uint64_t uUntold = 0;       // held lines no summary has counted yet
    uint64_t uNextSummary = 0;  // held count at which the next summary is written
    std::list<std::string>::iterator recent;
};

struct LogState {
    std::mutex mutex;
    std::map<int, LogSinkFn> sinks;
    int iNextHandle = 1;
    bool bEcho = true;
    int iFile = -1;             // the log file's descriptor
    std::string sFilePath;
    std::string sFileError;     // why the log file stopped, "" while it is written
    Burst burst;
    // the repeat fold
    std::unordered_map<std::string, Shape> shapes;
    std::list<std::string> recent; // shape keys, the most recent first
    double dWindowStart = 0.0;
};

std::atomic<double> s_dLogClock{0.0};

double LogClock() { return s_dLogClock.load(std::memory_order_relaxed); }

LogState& State()
{
    static LogState s_state;
    return s_state;
}

const char* LevelName(int iLevel)
{
    switch (iLevel) {
    case LOG_INFO: return "info";
    case LOG_WARNING: return "warning";
    default: return "error";
    }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the number that starts at i (0 when none does): digits, joined by single
// '.', ':' or ',' between digits (a clock "3:26.990", an address "10.0.0.2:4000"), with a
// sign before it when the sign follows no letter or digit.
size_t NumberLength(std::string_view text, size_t i)
{
    size_t j = i;
    if (j < text.size() && (text[j] == '-' || text[j] == '+') && j + 1 < text.size() && IsDigit(text[j + 1]) &&
        (j == 0 || !std::isalnum(static_cast<unsigned char>(text[j - 1]))))
        ++j;
    if (j >= text.size() || !IsDigit(text[j]))
        return 0;
    while (j < text.size()) {
        if (IsDigit(text[j]))
            ++j;
        else if ((text[j] == '.' || text[j] == ':' || text[j] == ',') && j + 1 < text.size() && IsDigit(text[j + 1]))
            ++j;
        else
            break;
    }
    return j - i;
}

bool SameBurst(const Burst& burst, const LogRecord& record)
{
    if (!burst.bActive || burst.iLevel != record.iLevel || burst.sFunction != record.sFunction)
        return false;
    if (record.iLevel >= LOG_WARNING)
        return burst.iLine == record.iLine && burst.sFile == record.sFile;
    return burst.sMessage == record.sMessage;
}

// Writes the whole text to the log file; on a failure the file is closed, the reason kept
// and told once on stderr (the log cannot tell it). Called under the mutex.
void WriteFile(LogState& state, const std::string& sText)
{
    if (state.iFile < 0)
        return;
    const char* p = sText.data();
    size_t uLeft = sText.size();
    while (uLeft > 0) {
        const ssize_t iWritten = ::write(state.iFile, p, uLeft);
        if (iWritten < 0 && errno == EINTR)
            continue;
        if (iWritten <= 0) {
            const int iError = iWritten < 0 ? errno : EIO;
            state.sFileError = "the log file " + state.sFilePath + " could not be written (" + std::strerror(iError) +
                               "); the log stops there";
            ::close(state.iFile);
            state.iFile = -1;
            std::fflush(stdout);
            std::fprintf(stderr, "[error] Brenmor::Core::Log: %s\n", EscapeLogText(state.sFileError).c_str());
            return;
        }
        p += iWritten;
        uLeft -= static_cast<size_t>(iWritten);
    }
}

// Writes one line to the file and, for warnings and errors, to stderr. Called under the mutex.
void WriteLine(LogState& state, int iLevel, const std::string& sFunction, const std::string& sText)
{
    const std::string sLine =
        std::string("[") + LevelName(iLevel) + "] " + EscapeLogText(sFunction) + ": " + sText + "\n";
    WriteFile(state, sLine);
    if (state.bEcho && iLevel >= LOG_WARNING) {
        std::fflush(stdout); // what the program printed before comes first
        std::fputs(sLine.c_str(), stderr);
    }
}

// The numbers of a line of text, in order (see LogLineShape).
std::vector<std::string_view> NumbersOf(std::string_view text)
{
    std::vector<std::string_view> numbers;
    for (size_t i = 0; i < text.size();) {
        const size_t uLength = NumberLength(text, i);
        if (uLength == 0) {
            ++i;
            continue;
        }
        numbers.push_back(text.substr(i, uLength));
        i += uLength;
    }
    return numbers;
}

// Whether two numbers of a line read the same: "-0.00" is "0.00" (a value at rest jitters
// around zero by its sign alone).
bool SameNumber(std::string_view a, std::string_view b)
{
    auto unsignedZero = [](std::string_view n) {
        if (!n.empty() && (n[0] == '-' || n[0] == '+'))
            n.remove_prefix(1);
        for (char c : n)
            if (IsDigit(c) && c != '0')
                return std::string_view();
        return n;
    };
    if (a == b)
        return true;
    const std::string_view zeroA = unsignedZero(a);
    return !zeroA.empty() && zeroA == unsignedZero(b);
}

// Whether two lines of one shape differ in one number at most.
bool DifferByOneNumberAtMost(std::string_view a, std::string_view b)
{
    const std::vector<std::string_view> numbersA = NumbersOf(a);
    const std::vector<std::string_view> numbersB = NumbersOf(b);
    if (numbersA.size() != numbersB.size())
        return false;
    int iDiffering = 0;
    for (size_t i = 0; i < numbersA.size(); ++i)
        if (!SameNumber(numbersA[i], numbersB[i]) && ++iDiffering > 1)
            return false;
    return true;
}

void WriteSummary(LogState& state, Shape& shape)
{
    if (shape.uUntold == 0)
        return;
    WriteLine(state, shape.iLevel, shape.sFunction,
              "... repeated " + std::to_string(shape.uUntold) + (shape.uUntold == 1 ? " time" : " times") +
                  " (numbers aside), not shown; the last: " + shape.sLastHeld);
    shape.uUntold = 0;
}

// Ends the hold of a shape: its summary, and its counts start again.
void EndHold(LogState& state, Shape& shape)
{
    WriteSummary(state, shape);
    shape.uHeld = 0;
    shape.uNextSummary = 0;
}

// Ends the fold's window: a shape that flooded it stays held through the next, one that
// came back under the count is let go (its summary written); shapes with nothing held and
// nothing to compare a next line with are forgotten. Called under the mutex.
void EndWindow(LogState& state, double dNow)
{
    for (auto it = state.recent.end(); it != state.recent.begin();) { // the least recent first
        --it;
        auto found = state.shapes.find(*it);
        Shape& shape = found->second;
        const bool bWasFlooding = shape.bFlooding;
        shape.bFlooding = shape.uInWindow > kLogRepeatWindowLines;
        shape.uInWindow = 0;
        if (bWasFlooding && !shape.bFlooding && shape.uStill <= kLogStillLines)
            EndHold(state, shape);
        if (shape.uHeld == 0 && !shape.bFlooding && shape.uStill == 0) {
            state.shapes.erase(found);
            it = state.recent.erase(it);
        }
    }
    state.dWindowStart = dNow;
}

// Every summary still owed, and the fold forgotten (the log closes or changes files).
void ResetFold(LogState& state)
{
    for (auto it = state.recent.rbegin(); it != state.recent.rend(); ++it)
        WriteSummary(state, state.shapes.find(*it)->second);
    state.shapes.clear();
    state.recent.clear();
    state.dWindowStart = LogClock();
}

// The repeat fold: writes the line or holds it. Called under the mutex.
void WriteFolded(LogState& state, int iLevel, const std::string& sFunction, const std::string& sText)
{
    const double dNow = LogClock();
    if (dNow < state.dWindowStart || dNow >= state.dWindowStart + kLogRepeatWindowSeconds)
        EndWindow(state, dNow); // a clock set back starts a window too
    std::string sKey = std::to_string(iLevel) + '\x1f' + sFunction + '\x1f' + LogLineShape(sText);
    auto found = state.shapes.find(sKey);
    if (found == state.shapes.end()) {
        if (state.shapes.size() >= kLogRepeatShapes) {
            // the shape seen least recently makes room, its summary written
            auto oldest = state.shapes.find(state.recent.back());
            WriteSummary(state, oldest->second);
            state.shapes.erase(oldest);
            state.recent.pop_back();
        }
        state.recent.push_front(sKey);
        Shape shape;
        shape.iLevel = iLevel;
        shape.sFunction = sFunction;
        shape.recent = state.recent.begin();
        found = state.shapes.emplace(std::move(sKey), std::move(shape)).first;
    } else {
        state.recent.splice(state.recent.begin(), state.recent, found->second.recent);
    }
    Shape& shape = found->second;
    const bool bFirst = shape.uInWindow == 0 && shape.uStill == 0 && shape.uHeld == 0 && shape.sPrevious.empty();
    shape.uStill = !bFirst && DifferByOneNumberAtMost(shape.sPrevious, sText) ? shape.uStill + 1 : 0;
    ++shape.uInWindow;
    shape.sPrevious = sText;
    const bool bHold = shape.bFlooding || shape.uInWindow > kLogRepeatWindowLines || shape.uStill > kLogStillLines;
    if (!bHold) {
        EndHold(state, shape);
        WriteLine(state, iLevel, sFunction, sText);
        return;
    }
    ++shape.uHeld;
    ++shape.uUntold;
    shape.sLastHeld = sText;
    // a hold that lasts is told at 10, 20, 40, 80 ... lines: its summaries grow with the
    // logarithm of its length
    if (shape.uNextSummary == 0)
        shape.uNextSummary = kLogFirstSummaryLines;
    if (shape.uHeld >= shape.uNextSummary) {
        WriteSummary(state, shape);
        shape.uNextSummary *= 2;
    }
}

// The count line of the burst, when some of its lines were cut. Called under the mutex.
void EndBurst(LogState& state)
{
    Burst& burst = state.burst;
    if (burst.bActive && burst.uCut > 0)
        WriteFolded(state, burst.iLevel, burst.sFunction,
                    "... " + std::to_string(burst.uCut) + " more like the line above, not shown");
    burst = Burst();
}

std::string MessageText(const std::string& sMessage)
{
    if (sMessage.size() <= kLogMaxMessageBytes)
        return EscapeLogText(sMessage);
    // cut on a character boundary so the kept part stays well-formed
    size_t uKeep = kLogMaxMessageBytes;
    while (uKeep > 0 && (static_cast<unsigned char>(sMessage[uKeep]) & 0xC0) == 0x80)
        --uKeep;
    return EscapeLogText(std::string_view(sMessage).substr(0, uKeep)) + "... (" +
           std::to_string(sMessage.size() - uKeep) + " more bytes)";
}

// Length of the well-formed UTF-8 sequence of a non-ASCII lead byte at p, or 0.
size_t Utf8SequenceLength(const unsigned char* p, size_t uLeft)
{
    const unsigned c = p[0];
    size_t uLength = 0;
    unsigned uMin = 0;
    unsigned uCode = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        uLength = 2;
        uMin = 0x80;
        uCode = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        uLength = 3;
        uMin = 0x800;
        uCode = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        uLength = 4;
        uMin = 0x10000;
        uCode = c & 0x07;
    } else {
        return 0;
    }
    if (uLeft < uLength)
        return 0;
    for (size_t i = 1; i < uLength; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        uCode = (uCode << 6) | (p[i] & 0x3F);
    }
    if (uCode < uMin || uCode > 0x10FFFF || (uCode >= 0xD800 && uCode <= 0xDFFF))
        return 0; // overlong form, past Unicode, or a surrogate
    if (uCode >= 0x80 && uCode <= 0x9F)
        return 0; // C1 controls: some terminals act on them
    return uLength;
}

} // namespace

std::string LogLineShape(std::string_view text)
{
    std::string sShape;
    sShape.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t uLength = NumberLength(text, i);
        if (uLength > 0) {
            sShape += '#';
            i += uLength;
        } else {
            sShape += text[i++];
        }
    }
    return sShape;
}

std::string EscapeLogText(std::string_view text)
{
    static const char kHex[] = "0123456789abcdef";
    std::string sOut;
    sOut.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t uSize = text.size();
    for (size_t i = 0; i < uSize;) {
        const unsigned char c = p[i];
        if (c >= 0x20 && c < 0x7F) {
            sOut += static_cast<char>(c);
            ++i;
            continue;
        }
        if (c >= 0x80) {
            const size_t uLength = Utf8SequenceLength(p + i, uSize - i);
            if (uLength > 0) {
                sOut.append(text.data() + i, uLength);
                i += uLength;
                continue;
            }
        }
        if (c == '\n')
            sOut += "\\n";
        else if (c == '\r')
            sOut += "\\r";
        else if (c == '\t')
            sOut += "\\t";
        else {
            sOut += "\\x";
            sOut += kHex[c >> 4];
            sOut += kHex[c & 0xF];
        }
        ++i;
    }
    return sOut;
}

void LogFormattedMessageV(int iLevel, int iChannel, const char* pFile, const char* pFunction, int iLine,
                          const char* pFormat, va_list args)
{
    LogRecord record;
    record.iLevel = iLevel;
    record.iChannel = iChannel;
    record.sFile = pFile ? pFile : "";
    record.sFunction = pFunction ? pFunction : "";
    // a lambda's own name says nothing; the file it sits in does
    if (record.sFunction == "operator()" && !record.sFile.empty())
        record.sFunction = record.sFile.substr(record.sFile.find_last_of("/\\") + 1);
    record.iLine = iLine;

    va_list copy;
    va_copy(copy, args);
    const int iSize = std::vsnprintf(nullptr, 0, pFormat ? pFormat : "", copy);
    va_end(copy);
    if (iSize > 0) {
        record.sMessage.resize(static_cast<size_t>(iSize) + 1);
        std::vsnprintf(record.sMessage.data(), record.sMessage.size(), pFormat, args);
        record.sMessage.resize(static_cast<size_t>(iSize));
    }

    LogState& state = State();
    std::map<int, LogSinkFn> sinks;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        Burst& burst = state.burst;
        if (SameBurst(burst, record)) {
            ++burst.uLines;
        } else {
            EndBurst(state);
            burst.bActive = true;
            burst.iLevel = record.iLevel;
            burst.sFile = record.sFile;
            burst.iLine = record.iLine;
            burst.sFunction = record.sFunction;
            if (record.iLevel < LOG_WARNING)
                burst.sMessage = record.sMessage;
            burst.uLines = 1;
        }
        if (burst.uLines <= kLogBurstLines)
            WriteFolded(state, iLevel, record.sFunction, MessageText(record.sMessage));
        else
            ++burst.uCut;
        sinks = state.sinks;
    }
    for (auto& [iHandle, fn] : sinks)
        fn(record);
}

void LogFormattedMessage(int iLevel, int iChannel, const char* pFile, const char* pFunction, int iLine,
                         const char* pFormat, ...)
{
    va_list args;
    va_start(args, pFormat);
    LogFormattedMessageV(iLevel, iChannel, pFile, pFunction, iLine, pFormat, args);
    va_end(args);
}

int AddLogSink(LogSinkFn fn)
{
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    const int iHandle = state.iNextHandle++;
    state.sinks[iHandle] = std::move(fn);
    return iHandle;
}

void RemoveLogSink(int iHandle)
{
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.sinks.erase(iHandle);
}

bool SetLogFile(const std::string& sPath)
{
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    EndBurst(state); // the count belongs in the file the burst went to
    ResetFold(state);
    if (state.iFile >= 0)
        ::close(state.iFile);
    state.iFile = -1;
    state.sFilePath = sPath;
    state.sFileError.clear();
    if (sPath.empty())
        return true;
    const int iFile = ::open(sPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (iFile < 0)
        return false;
    state.iFile = iFile;
    return true;
}

void SetLogClock(double dSeconds) { s_dLogClock.store(dSeconds, std::memory_order_relaxed); }

std::string GetLogFileError()
{
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.sFileError;
}

void FlushLog()
{
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    EndBurst(state);
    ResetFold(state);
}

void SetLogEcho(bool bEcho)
{
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.bEcho = bEcho;
}

namespace {
struct CaptureStore {
    std::mutex mutex;
    std::map<const LogCapture*, std::vector<LogRecord>> records;
};
CaptureStore& Captures()
{
    static CaptureStore s_store;
    return s_store;
}
} // namespace

LogCapture::LogCapture()
{
    {
        std::lock_guard<std::mutex> lock(Captures().mutex);
        Captures().records[this];
    }
    m_iHandle = AddLogSink([this](const LogRecord& record) {
        std::lock_guard<std::mutex> lock(Captures().mutex);
        Captures().records[this].push_back(record);
    });
}

LogCapture::~LogCapture()
{
    RemoveLogSink(m_iHandle);
    std::lock_guard<std::mutex> lock(Captures().mutex);
    Captures().records.erase(this);
}

std::vector<LogRecord> LogCapture::Records() const
{
    std::lock_guard<std::mutex> lock(Captures().mutex);
    return Captures().records[this];
}

bool LogCapture::Contains(const std::string& sText, int iLevel) const
{
    for (const LogRecord& record : Records())
        if ((iLevel < 0 || record.iLevel == iLevel) && record.sMessage.find(sText) != std::string::npos)
            return true;
    return false;
}

size_t LogCapture::Count(int iLevel) const
{
    size_t n = 0;
    for (const LogRecord& record : Records())
        if (iLevel < 0 || record.iLevel == iLevel)
            ++n;
    return n;
}

void LogCapture::Clear()
{
    std::lock_guard<std::mutex> lock(Captures().mutex);
    Captures().records[this].clear();
}

} // namespace Brenmor::Core
