#include "platform/core/Log.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>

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

struct LogState {
    std::mutex mutex;
    std::map<int, LogSinkFn> sinks;
    int iNextHandle = 1;
    bool bEcho = true;
    std::unique_ptr<std::ofstream> file;
    Burst burst;
};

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

bool SameBurst(const Burst& burst, const LogRecord& record)
{
    if (!burst.bActive || burst.iLevel != record.iLevel || burst.sFunction != record.sFunction)
        return false;
    if (record.iLevel >= LOG_WARNING)
        return burst.iLine == record.iLine && burst.sFile == record.sFile;
    return burst.sMessage == record.sMessage;
}

// Writes one line to the file and, for warnings and errors, to stderr. Called under the mutex.
void WriteLine(LogState& state, int iLevel, const std::string& sFunction, const std::string& sText)
{
    const std::string sLine =
        std::string("[") + LevelName(iLevel) + "] " + EscapeLogText(sFunction) + ": " + sText + "\n";
    if (state.file) {
        *state.file << sLine;
        state.file->flush();
    }
    if (state.bEcho && iLevel >= LOG_WARNING) {
        std::fflush(stdout); // what the program printed before comes first
        std::fputs(sLine.c_str(), stderr);
    }
}

// The count line of the burst, when some of its lines were cut. Called under the mutex.
void EndBurst(LogState& state)
{
    Burst& burst = state.burst;
    if (burst.bActive && burst.uCut > 0)
        WriteLine(state, burst.iLevel, burst.sFunction,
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
            WriteLine(state, iLevel, record.sFunction, MessageText(record.sMessage));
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
    state.file.reset();
    if (sPath.empty())
        return true;
    auto file = std::make_unique<std::ofstream>(sPath, std::ios::out | std::ios::trunc);
    if (!file->is_open())
        return false;
    state.file = std::move(file);
    return true;
}

void FlushLog()
{
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    EndBurst(state);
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
