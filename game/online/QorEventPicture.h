#pragma once
// One picture of an online event: the file in the event picture store that replaces some of
// the stage's textures (brand banners). The bytes stay empty until downloaded or taken from
// the profile's picture cache.
#include <cstdint>
#include <string>
#include <vector>

struct QorEventPicture {
    std::vector<std::string> aTextureNames; // level textures the picture replaces
    std::vector<uint8_t> aBytes;            // the picture file's bytes; empty = none yet
    std::string sName;                      // file name in the picture store

    int GetLength() const { return static_cast<int>(aBytes.size()); }
    // Keeps a copy when there are bytes (length at least 1); otherwise nothing changes.
    void SetBytes(int iLength, const uint8_t* pBytes)
    {
        if (iLength >= 1 && pBytes)
            aBytes.assign(pBytes, pBytes + iLength);
    }
};
