#include "services/eventd/EventPictures.h"

#include <filesystem>
#include <fstream>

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
    if (bytes.substr(0, kPng.size()) == kPng)
        return "image/png";
    if (bytes.substr(0, kJpeg.size()) == kJpeg)
        return "image/jpeg";
    return "";
}

PictureRead ReadPicture(const std::string& sFolder, std::string_view sName, std::string& bytes, const char*& pType)
{
    if (sFolder.empty() || !IsPictureName(sName))
        return PictureRead::NotFound;
    const std::filesystem::path path = std::filesystem::path(sFolder) / std::string(sName);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec)))
        return PictureRead::NotFound;
    const auto uSize = std::filesystem::file_size(path, ec);
    if (ec)
        return PictureRead::NotFound;
    if (uSize > kMaxPictureBytes)
        return PictureRead::TooLarge;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return PictureRead::NotFound;
    // one byte more than the size told: a file that grew meanwhile is refused, never cut short
    bytes.resize(static_cast<size_t>(uSize) + 1);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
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
