/*
 * Returns the secret stored at a path, or makes one from the kernel's random bytes and stores it.
 * Whatever already stands at the path is read and never replaced, so a damaged file is an error
 * and not a reason for a new secret. A new one goes to a temporary file beside the path and is
 * then hard-linked to its final name, so the final name does not appear before the write has
 * succeeded.
 */
#include "platform/online/steam/PlatformSecret.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/random.h>
#include <unistd.h>

#include "platform/files/FolderSync.h"
#include "platform/files/RegularFile.h"

namespace Brenmor::Platform {

namespace {

// Capital digits are refused: the text must have the lower-case form that LoadOrMakeSecret writes.
bool IsSecretText(const std::string& s)
{
    if (s.size() != kSecretFileBytes)
        return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// The file's secret: 64 hexadecimal digits and at most a line end. Links are not followed.
bool ReadSecret(const std::string& sPath, std::string& sSecret, std::string& sError)
{
    const int iFile = Core::OpenRegularFile(sPath, O_RDONLY | O_NOFOLLOW);
    if (iFile < 0) {
        sError = errno == EINVAL ? "not a regular file" : std::strerror(errno);
        return false;
    }
    // Room for the 64 digits, a two-byte line end and one byte more. A 65th digit is therefore
    // read as well and fails the length check; a buffer of exactly 64 would cut it off unnoticed.
    char acText[kSecretFileBytes + 3];
    size_t uRead = 0;
    while (uRead < sizeof acText) {
        const ssize_t iGot = ::read(iFile, acText + uRead, sizeof acText - uRead);
        // read may give fewer bytes than asked for, so the loop goes on until the buffer is full
        // or the file ends. An interrupted call is simply repeated.
        if (iGot < 0 && errno == EINTR)
            continue;
        if (iGot <= 0)
            break;
        uRead += static_cast<size_t>(iGot);
    }
    ::close(iFile);
    std::string sText(acText, uRead);
    while (!sText.empty() && (sText.back() == '\n' || sText.back() == '\r'))
        sText.pop_back();
    if (!IsSecretText(sText)) {
        sError = "the file is damaged (not 64 hexadecimal digits)";
        return false;
    }
    sSecret = sText;
    return true;
}

} // namespace

std::string LoadOrMakeSecret(const std::string& sPath, std::string& sError)
{
    std::error_code ec;
    std::string sSecret;
    // symlink_status looks at the name itself, so a link pointing nowhere counts as present and
    // goes to ReadSecret instead of being taken for a first start.
    if (std::filesystem::symlink_status(sPath, ec).type() != std::filesystem::file_type::not_found) {
        if (!ReadSecret(sPath, sSecret, sError))
            return {};
        return sSecret;
    }
    unsigned char aBytes[kSecretFileBytes / 2];
    // A short count is treated like an error, so a secret is never made from a partly filled
    // buffer.
    if (::getrandom(aBytes, sizeof aBytes, 0) != static_cast<ssize_t>(sizeof aBytes)) {
        sError = "no random bytes for a new secret";
        return {};
    }
    static const char kDigits[] = "0123456789abcdef";
    for (unsigned char b : aBytes) {
        sSecret += kDigits[b >> 4];
        sSecret += kDigits[b & 15];
    }
    // a user folder not made yet (a player's first start signs in before anything is saved)
    const std::filesystem::path folder = std::filesystem::path(sPath).parent_path();
    // A bare file name has no parent path and needs no folder. Permissions are narrowed only on a
    // folder made here; one that existed keeps its own.
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            sError = "cannot make the folder of a new secret: " + ec.message();
            return {};
        }
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ec);
    }
    // owner-only from the start; a leftover of an interrupted write is replaced, never followed
    const std::string sTemp = sPath + ".new";
    const int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int iFile = ::open(sTemp.c_str(), kFlags, 0600);
    if (iFile < 0 && errno == EEXIST && ::unlink(sTemp.c_str()) == 0)
        iFile = ::open(sTemp.c_str(), kFlags, 0600);
    const std::string sLine = sSecret + "\n";
    if (iFile < 0 || !Core::WriteSyncAndClose(iFile, {std::string_view(sLine)})) {
        sError = std::string("cannot write a new secret: ") + std::strerror(errno);
        std::filesystem::remove(sTemp, ec);
        return {};
    }
    // a secret another game of the same folder wrote meanwhile wins: both then send it
    if (::link(sTemp.c_str(), sPath.c_str()) != 0) {
        // Saved at once, because removing the temporary file may change errno.
        const int iError = errno;
        std::filesystem::remove(sTemp, ec);
        // link fails when the name exists, where rename would replace it. The game that comes
        // second therefore drops its own secret and returns the stored one.
        if (iError == EEXIST)
            return ReadSecret(sPath, sSecret, sError) ? sSecret : std::string();
        sError = std::string("cannot keep the new secret: ") + std::strerror(iError);
        return {};
    }
    // Both names lead to the same file, so removing the temporary one leaves the secret under
    // sPath.
    std::filesystem::remove(sTemp, ec);
    Core::SyncFolderOf(sPath);
    return sSecret;
}

} // namespace Brenmor::Platform
