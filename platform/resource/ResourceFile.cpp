#include "platform/resource/ResourceFile.h"

#include "platform/files/FileSystemController.h"

namespace Brenmor::Core {

bool ReadResourceFile(const std::string& sVirtualPath, std::string& sContents)
{
    StrongPtr<VirtualFile> pFile;
    if (FileSystemController::GetInstance()->OpenFile(VirtualPath(sVirtualPath), pFile, -1, true, false) != 0 ||
        !pFile)
        return false;
    // GUI manifests are small; anything past 16 MB is not one of ours.
    constexpr uint64_t kMaxResourceBytes = 16u << 20;
    const uint64_t uSize = pFile->GetSize();
    if (uSize > kMaxResourceBytes)
        return false;
    sContents.resize(static_cast<size_t>(uSize));
    return uSize == 0 || pFile->Read8(sContents.data(), static_cast<uint32_t>(uSize)) == 0;
}

} // namespace Brenmor::Core
