#include "platform/core/Log.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>

namespace Brenmor::Core {
namespace {

struct LogState {
    std::mutex mutex;
    std::map<int, LogSinkFn> sinks;
    int iNextHandle = 1;
    bool bEcho = true;
    std::unique_ptr<std::ofstream> file;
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

} // namespace

void LogFormattedMessageV(int iLevel, int iChannel, const char* pFile, const char* pFunction, int iLine,
                          const char* pFormat, va_list args)
{
    LogRecord record;
    record.iLevel = iLevel;
    record.iChannel = iChannel;
    record.sFile = pFile ? pFile : "";
    record.sFunction = pFunction ? pFunction : "";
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
        if (state.file) {
            *state.file << "[" << LevelName(iLevel) << "] " << record.sFunction << ": " << record.sMessage << '\n';
            state.file->flush();
        }
        if (state.bEcho && iLevel >= LOG_WARNING)
            std::fprintf(stderr, "[%s] %s: %s\n", LevelName(iLevel), record.sFunction.c_str(), record.sMessage.c_str());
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
    state.file.reset();
    if (sPath.empty())
        return true;
    auto file = std::make_unique<std::ofstream>(sPath, std::ios::out | std::ios::trunc);
    if (!file->is_open())
        return false;
    state.file = std::move(file);
    return true;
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
