#pragma once
// Opening a host file without ever waiting, and only when it is a regular file: the one
// implementation behind the game's reader (platform/files/RegularFile.h, which logs every
// refusal) and the services' readers of their settings, keys and board files (which print the
// reason). It logs nothing and needs nothing but the C library, so that programs outside the
// game's platform layer link it alone.
// A named pipe opened for reading waits for a writer that may never come, a device may never
// answer: the path is looked at first (so a device is never opened at all), then opened without
// waiting and looked at again through the descriptor (so a file swapped in between is caught).
#include <cstdint>
#include <string>

namespace QorFiles {

// The reason given for a path that names something other than a regular file.
inline constexpr const char* kNotRegular = "not a regular file";

// Opens sPath with the open(2) flags given (O_RDONLY, or O_RDWR | O_CREAT ..., and O_NOFOLLOW
// where a link must not be followed); O_NONBLOCK is used only while opening, O_NOCTTY and
// O_CLOEXEC are added. Answers the descriptor, or -1 with errno set and sError the reason:
// kNotRegular for a folder (errno EISDIR), a link under O_NOFOLLOW (ELOOP) or any other file
// that is not a regular one (EINVAL: a named pipe, a device, a socket; *ppKind then says which,
// "a named pipe", "a character device" ..., and is null for every other failure); the system's
// words for errno otherwise (ENOENT for a missing file).
int OpenRegularFile(const std::string& sPath, int iFlags, unsigned uMode, std::string& sError,
                    const char** ppKind = nullptr);

// The regular file's bytes into sText: all of them when it holds uMaxBytes or fewer, else its
// first uMaxBytes + 1 (one past the limit tells a file over it from one just at it; the caller
// says whether that is a refusal, or only reads a first line). False, sText untouched, with the
// reason (as OpenRegularFile gives it, or the system's words for a failed read) when it cannot
// be opened or read.
bool ReadRegularFile(const std::string& sPath, uint64_t uMaxBytes, std::string& sText, std::string& sError,
                     const char** ppKind = nullptr);

// Whether the path names a regular file (followed through links), looked at without opening it.
bool IsRegularFile(const std::string& sPath);

} // namespace QorFiles
