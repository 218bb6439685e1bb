#pragma once
// The one way the game, its layers and its tools open a host file they read: only a regular
// file is ever opened, and asking never waits. A named pipe opened for reading waits for a
// writer that may never come, a device may never answer; a player's or a stranger's folder
// can hold either where a save, a secret, a data file or a trust store is expected, and the
// game would hang for good. The path is looked at first (so a device is never opened at
// all), then opened without waiting and looked at again through the descriptor (so a file
// swapped in between is caught too), and refused with a logged error naming it unless it is
// a regular file.
#include <cstdint>
#include <cstdio>
#include <string>

namespace Brenmor::Core {

// Opens sHostPath with the open(2) flags given (O_RDONLY, or O_RDWR | O_CREAT ..., and
// O_NOFOLLOW where a link must not be followed); O_NONBLOCK is used only while opening,
// O_NOCTTY and O_CLOEXEC are added. Answers the descriptor, or -1 with errno set: ENOENT
// for a missing file (not logged: callers treat that as "no file"), EISDIR for a folder
// (not logged either: a folder is never read as a file), EINVAL for any other file that
// is not a regular file (a named pipe, a device, a socket), logged as
// "Refused <path>: it is <a named pipe...>, not a regular file".
int OpenRegularFile(const std::string& sHostPath, int iFlags, unsigned uMode = 0666);

// The same as a stdio stream in mode pMode ("rb", "r+b", "a+b"; a "w" mode does not
// truncate here: the caller truncates once the file is known to be a regular one). Null
// with errno set when it cannot be opened.
std::FILE* OpenRegularFileStream(const std::string& sHostPath, int iFlags, const char* pMode);

// The whole regular file into sText, byte for byte; false (sText untouched) when it is not
// a regular file, cannot be read, or holds more than uMaxBytes.
bool ReadRegularFile(const std::string& sHostPath, std::string& sText, uint64_t uMaxBytes = UINT64_MAX);

// Whether sHostPath is a regular file that can be opened for reading, for a library that
// opens the file by its name itself (a trust store handed to the HTTP library): checked
// the same way, without waiting, and logged the same way when it is refused.
bool IsReadableRegularFile(const std::string& sHostPath);

} // namespace Brenmor::Core
