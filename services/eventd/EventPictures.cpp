/*
 * Fetches one picture by name, refusing as early as it can: the name is checked before the disk is
 * touched, the size before the bytes are read, and the leading bytes before success is reported.
 * ReadPicture runs these steps in order and closes the file on every path once it is open. Its
 * bytes and pType are meant for use only after Ok.
 */
#include "services/eventd/EventPictures.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>

#include "platform/files/RegularFileCore.h"

namespace QorEventd {

bool IsPictureName(std::string_view s)
{
    if (s.empty() || s.size() > kMaxPictureName || s[0] == '.')
        return false;
    for (char c : s)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
              c == '-'))
            return false;
    return true;
}

const char* PictureType(std::string_view bytes)
{
    static constexpr std::string_view kPng("\x89PNG\r\n\x1a\n", 8);
    static constexpr std::string_view kJpeg("\xff\xd8\xff", 3);
    // substr shortens itself to what is there, so a file of fewer than 8 bytes compares unequal
    // instead of being read past its end.
    if (bytes.substr(0, kPng.size()) == kPng)
        return "image/png";
    if (bytes.substr(0, kJpeg.size()) == kJpeg)
        return "image/jpeg";
    // An empty text, not null: ReadPicture tests the first character.
    return "";
}

PictureRead ReadPicture(const std::string& sFolder, std::string_view sName, std::string& bytes, const char*& pType,
                        std::string& sKind)
{
    // An empty folder has to stop here, since joining it with a name would give a path relative to
    // the working directory.
    if (sFolder.empty() || !IsPictureName(sName))
        return PictureRead::NotFound;
    const std::string sPath = (std::filesystem::path(sFolder) / std::string(sName)).string();
    // a link is not followed and a named pipe never waited on: opened without waiting, only
    // when it is a regular file, and looked at again through what was opened
    std::string sError;
    const char* pKind = nullptr;
    const int iFile = QorFiles::OpenRegularFile(sPath, O_RDONLY | O_NOFOLLOW, 0, sError, &pKind);
    if (iFile < 0) {
        if (sError != QorFiles::kNotRegular)
            return PictureRead::NotFound;
        sKind = pKind ? pKind : errno == EISDIR ? "a folder" : errno == ELOOP ? "a symbolic link" : "not a regular file";
        return PictureRead::NotRegular;
    }
    struct stat info {};
    if (::fstat(iFile, &info) != 0) {
        ::close(iFile);
        return PictureRead::NotFound;
    }
    // Tested before the buffer is sized, so at most 4 MiB and one byte are allocated.
    if (static_cast<uint64_t>(info.st_size) > kMaxPictureBytes) {
        ::close(iFile);
        return PictureRead::TooLarge;
    }
    // one byte more than the size told: a file that grew meanwhile is refused, never cut short
    const size_t uSize = static_cast<size_t>(info.st_size);
    bytes.resize(uSize + 1);
    size_t uRead = 0;
    // read may return less than was asked, so it is repeated until the buffer is full or the file
    // ends. A call interrupted by a signal is simply tried again.
    while (uRead < bytes.size()) {
        const ssize_t iGot = ::read(iFile, bytes.data() + uRead, bytes.size() - uRead);
        if (iGot < 0 && errno == EINTR)
            continue;
        if (iGot <= 0)
            break;
        uRead += static_cast<size_t>(iGot);
    }
    ::close(iFile);
    bytes.resize(uRead);
    // For a file measured at 1000 bytes, 1001 are asked for. Getting all 1001 means it grew, while
    // one that shrank passes with the bytes that were read.
    if (bytes.size() > uSize) {
        bytes.clear();
        return PictureRead::TooLarge;
    }
    pType = PictureType(bytes);
    if (!*pType) {
        bytes.clear();
        return PictureRead::NotPicture;
    }
    return PictureRead::Ok;
}

} // namespace QorEventd
