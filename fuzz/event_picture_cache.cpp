// The event picture cache as a save brings it: the block's bytes (entry count, entry table,
// data area; a shorter input is padded with zeros) are checked as the profile checks a
// loaded save, then what passed is read and changed: every entry found and copied out, one
// removed, a picture added. A cache that passed must still pass after that.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "game/online/QorEventImageCache.h"
#include "game/online/QorEventPicture.h"

namespace {
std::vector<uint8_t> s_aData;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::QuietLogging();
    s_aData.assign(QorEventImageCache::kDataBytes, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    uSize = std::min<size_t>(uSize, QorEventImageCache::kBlockBytes);
    std::array<uint8_t, 4 + QorEventImageCache::kIndexBytes> aHead{};
    std::memcpy(aHead.data(), pData, std::min(uSize, aHead.size()));
    int32_t iCount = 0;
    std::memcpy(&iCount, aHead.data(), 4); // little-endian hosts, as the save is
    std::array<uint8_t, QorEventImageCache::kIndexBytes> aIndex{};
    std::memcpy(aIndex.data(), aHead.data() + 4, aIndex.size());
    std::fill(s_aData.begin(), s_aData.end(), uint8_t{0});
    if (uSize > aHead.size())
        std::memcpy(s_aData.data(), pData + aHead.size(), uSize - aHead.size());

    QorEventImageCache cache(iCount, aIndex, s_aData);
    if (!cache.CheckLoaded())
        return 0;
    for (int i = 0; i < cache.GetCount(); ++i) {
        QorEventPicture picture;
        picture.sName = cache.GetEntry(i).sName;
        // two entries may share a name: the first of them is the one found
        const int iFound = cache.Find(picture.sName);
        if (iFound < 0 || iFound > i)
            __builtin_trap();
        cache.CopyTo(picture);
        if (iFound == i && picture.GetLength() != cache.GetEntry(i).iLength)
            __builtin_trap();
    }
    if (cache.GetCount() > 0 && uSize > 0)
        cache.Remove(static_cast<int>(pData[uSize - 1] % cache.GetCount()));
    QorEventPicture added;
    added.sName = "fuzz.png";
    added.aBytes = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0};
    cache.Add(added);
    if (!cache.CheckLoaded())
        __builtin_trap();
    return 0;
}
