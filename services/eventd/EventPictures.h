// The event pictures the game downloads: plain files of the pictures folder, served by name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace QorEventd {

// The game's picture cache holds 4 MiB in all; a larger picture could never be kept.
constexpr size_t kMaxPictureBytes = 4 * 1024 * 1024;
constexpr size_t kMaxPictureName = 128;

// 1..128 of A-Z a-z 0-9 . _ -, not starting with a dot: a plain name in the folder, never a
// path ("../x", "a/b", ".hidden" are not names).
bool IsPictureName(std::string_view s);

// "image/png" or "image/jpeg" by the bytes' magic numbers; empty for anything else.
const char* PictureType(std::string_view bytes);

// NotRegular: the name is something else than a regular file (a symbolic link, a named pipe,
// a folder, a device): never followed, never opened to wait on.
enum class PictureRead { Ok, NotFound, TooLarge, NotPicture, NotRegular };

// The picture's bytes and type from the folder. Only a regular file (not a link) named by a
// plain name, within kMaxPictureBytes, with a picture's magic numbers is read. For NotRegular,
// sKind says what the name is instead ("a symbolic link", "a named pipe", "a folder" ...).
PictureRead ReadPicture(const std::string& sFolder, std::string_view sName, std::string& bytes, const char*& pType,
                        std::string& sKind);

} // namespace QorEventd
