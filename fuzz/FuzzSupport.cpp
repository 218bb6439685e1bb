#include "FuzzSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/core/Log.h"

namespace FuzzSupport {

namespace {

void RemoveScratch()
{
    std::error_code error;
    std::filesystem::remove_all(ScratchDir(), error);
}

} // namespace

void QuietLogging() { Brenmor::Core::SetLogEcho(false); }

std::string SourceDir() { return QOR_SOURCE_DIR; }

const std::string& ScratchDir()
{
    // kept for the whole process: the exit handler below still reads it after statics go
    static const std::string& s_sDir = *new std::string([] {
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("qor_fuzz_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::atexit(RemoveScratch);
        return dir.string();
    }());
    return s_sDir;
}

std::string WriteScratchFile(const std::string& sRelative, const uint8_t* pData, size_t uSize)
{
    const std::filesystem::path path = std::filesystem::path(ScratchDir()) / sRelative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(pData), static_cast<std::streamsize>(uSize));
    return path.string();
}

std::string CopyIntoScratch(const std::string& sSourceRelative, const std::string& sScratchRelative)
{
    const std::filesystem::path to = std::filesystem::path(ScratchDir()) / sScratchRelative;
    std::filesystem::remove_all(to);
    std::filesystem::create_directories(to.parent_path());
    std::filesystem::copy(std::filesystem::path(SourceDir()) / sSourceRelative, to,
                          std::filesystem::copy_options::recursive);
    return to.string();
}

} // namespace FuzzSupport
