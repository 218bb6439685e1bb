/*
 * Brings an event's pictures from the cache or the network into the caller's list, and later puts
 * a texture for each usable one into the materials of a loaded level. Start settles what the cache
 * can answer and leaves a list of pending requests, each tied to its picture by index; Manage
 * polls that list and passes finished requests to Take, which checks the bytes before they reach
 * the picture and the cache. Cancel drops both the list and the link to the caller's pictures.
 * ReplaceStageTextures is static and works on whatever bytes the pictures hold by then.
 */
#include "game/online/QorEventPictureFetcher.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "game/online/QorEventImageCache.h"
#include "game/online/QorOnlineServices.h"
#include "game/profile/QorProfile.h"
#include "platform/core/Log.h"
#include "platform/gui/GuiResources.h"
#include "platform/render/Material.h"
#include "runtime/online/HttpRequest.h"

namespace {

constexpr const char* kLogFunction = "QorEventPictureFetcher";

// The profile's cache; null without a profile (the pictures are then only downloaded).
QorProfile* Profile() { return QorProfile::Get(); }

std::string LowerCase(std::string_view sText)
{
    std::string sOut(sText);
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char above 127 may have.
    std::transform(sOut.begin(), sOut.end(), sOut.begin(), [](unsigned char c) { return std::tolower(c); });
    return sOut;
}

// "DATA:/LEVELS/X/BANNER_01.TEX" -> "banner_01"
std::string TextureFileStem(const std::string& sPath)
{
    const size_t uSlash = sPath.find_last_of("/\\:");
    std::string sName = sPath.substr(uSlash == std::string::npos ? 0 : uSlash + 1);
    // Only the last dot starts the extension: "a.b.tex" becomes "a.b".
    const size_t uDot = sName.find_last_of('.');
    if (uDot != std::string::npos)
        sName.resize(uDot);
    return LowerCase(sName);
}

// Most significant byte first, as PNG and JPEG store numbers and unlike the cache's index. The
// bytes 01 90 (hex) give 400; iBytes may be at most 4.
uint32_t ReadBE(const uint8_t* p, int iBytes)
{
    uint32_t u = 0;
    for (int i = 0; i < iBytes; ++i)
        u = u << 8 | p[i];
    return u;
}

} // namespace

QorEventPictureFetcher::~QorEventPictureFetcher() { Cancel(); }

void QorEventPictureFetcher::Start(std::vector<QorEventPicture>& aPictures)
{
    // Comes before the check for an empty list, so an event without pictures still ends the
    // previous fetch. Pending indexes refer to the old list and must not survive into the new one.
    Cancel();
    if (aPictures.empty())
        return;
    m_paPictures = &aPictures;
    QorProfile* pProfile = Profile();
    if (pProfile) {
        // the cache keeps the pictures of the event shown only
        QorEventImageCache cache(pProfile->GetRecord());
        // After a removal the next entry sits at the same index, so i advances only past an entry
        // that is kept. Pruning first also frees room for the downloads that follow.
        for (int i = 0; i < cache.GetCount();) {
            const std::string sName = cache.GetEntry(i).sName;
            const bool bUsed = std::any_of(aPictures.begin(), aPictures.end(),
                                           [&](const QorEventPicture& picture) { return picture.sName == sName; });
            if (bUsed)
                ++i;
            else
                cache.Remove(i);
        }
    }
    for (size_t u = 0; u < aPictures.size(); ++u) {
        QorEventPicture& picture = aPictures[u];
        if (pProfile) {
            QorEventImageCache cache(pProfile->GetRecord());
            // A cached picture needs no request, so it never shows up in the pending count.
            if (cache.Find(picture.sName) >= 0) {
                cache.CopyTo(picture);
                continue;
            }
        }
        // the name ends the request's path: a name that could reach elsewhere is not asked
        if (!QorEventImageCache::IsPlainFileName(picture.sName)) {
            QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, kLogFunction, "Picture name %s is not a plain file name: skipped",
                       picture.sName.c_str());
            continue;
        }
        HttpRequest* pRequest = QorOnline::Send(QorOnline::MakePictureRequest(picture.sName));
        // The index is stored rather than a pointer to the picture. Send also returns requests
        // that have already failed, for instance without a client; they are queued like the
        // others, and Manage reports them on its next call.
        if (pRequest)
            m_aPending.push_back(Pending{pRequest, u});
    }
}

void QorEventPictureFetcher::Manage()
{
    for (size_t u = 0; u < m_aPending.size();) {
        // A copy, because the erase below would invalidate a reference into the vector.
        const Pending pending = m_aPending[u];
        if (!pending.pRequest->IsFinished()) {
            ++u;
            continue;
        }
        // The following request moves into place u, so u does not advance here.
        m_aPending.erase(m_aPending.begin() + static_cast<std::ptrdiff_t>(u));
        Take(pending);
        // Only after Take, which reads the response from the request's own buffer.
        delete pending.pRequest;
    }
}

// Leaves the picture untouched on each failure path, so aBytes stays empty for a picture that had
// none, and ReplaceStageTextures skips it. The request is not freed here; Manage does that.
void QorEventPictureFetcher::Take(const Pending& pending)
{
    if (!m_paPictures || pending.uPicture >= m_paPictures->size())
        return;
    QorEventPicture& picture = (*m_paPictures)[pending.uPicture];
    const HttpRequest& request = *pending.pRequest;
    const int iLength = request.GetLength();
    const auto* pBytes = reinterpret_cast<const uint8_t*>(request.GetResponse());
    if (request.HasFailed()) {
        QMU_LOG_FN(Brenmor::Core::LOG_WARNING, 0, kLogFunction, "Picture %s not downloaded (status %d)",
                   picture.sName.c_str(), request.GetStatus());
        return;
    }
    // The tests run left to right: the length is known to be at least 1 before it is cast to
    // size_t, and HasImageMagic copes with a null response.
    if (iLength < 1 || iLength > kMaxPictureBytes ||
        !QorEventImageCache::HasImageMagic(pBytes, static_cast<size_t>(iLength))) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, kLogFunction,
                   "Picture %s refused: %d bytes that are not a PNG or JPEG picture of at most 4 MiB",
                   picture.sName.c_str(), iLength);
        return;
    }
    picture.SetBytes(iLength, pBytes);
    QorProfile* pProfile = Profile();
    if (!pProfile)
        return;
    // The picture has its bytes already, so a full cache costs only a new download another time.
    // The profile is saved only when Add changed it.
    if (QorEventImageCache(pProfile->GetRecord()).Add(picture))
        pProfile->AutoSave(0, true);
}

// Can be called repeatedly: with nothing pending it only resets the link. Start and the destructor
// both rely on it.
void QorEventPictureFetcher::Cancel()
{
    for (const Pending& pending : m_aPending) {
        // a queued or running request goes back to its client, which frees it; one that was
        // answered on the spot is ours to free
        if (Brenmor::Core::TaskManager* pOwner = pending.pRequest->GetOwner())
            pOwner->CancelTask(pending.pRequest);
        else
            delete pending.pRequest;
    }
    m_aPending.clear();
    // From here on the caller may move or destroy its pictures, as nothing refers to them any
    // more.
    m_paPictures = nullptr;
}

// The outputs count only when the result is true; a header with a zero width or height writes them
// and still returns false. An empty vector is turned away by HasImageMagic.
bool QorEventPictureFetcher::ReadPictureSize(const std::vector<uint8_t>& aBytes, int& iWidth, int& iHeight)
{
    const uint8_t* p = aBytes.data();
    const size_t uSize = aBytes.size();
    if (!QorEventImageCache::HasImageMagic(p, uSize))
        return false;
    if (p[0] == 0x89) { // PNG: the IHDR chunk comes first
        // 8 signature bytes, 4 for the chunk length and 4 for "IHDR" put the width at 16..19 and
        // the height at 20..23, hence at least 24 bytes.
        if (uSize < 24 || std::memcmp(p + 12, "IHDR", 4) != 0)
            return false;
        // Capped so that a value of 2^31 or more does not turn negative in the cast.
        iWidth = static_cast<int>(std::min<uint32_t>(ReadBE(p + 16, 4), INT32_MAX));
        iHeight = static_cast<int>(std::min<uint32_t>(ReadBE(p + 20, 4), INT32_MAX));
        return iWidth > 0 && iHeight > 0;
    }
    // JPEG: walk the segments to the first start-of-frame; every step moves forward
    size_t uPos = 2;
    // Four bytes are the marker and the segment length read below.
    while (uPos + 4 <= uSize) {
        if (p[uPos] != 0xFF)
            return false;
        const uint8_t uMarker = p[uPos + 1];
        if (uMarker == 0xFF) {
            ++uPos; // fill byte
            continue;
        }
        if (uMarker == 0x01 || (uMarker >= 0xD0 && uMarker <= 0xD9)) {
            uPos += 2; // markers without a segment
            continue;
        }
        // C0..CF are start-of-frame markers except C4 (Huffman tables), C8 (reserved) and CC
        // (arithmetic coding), whose segments hold no picture size.
        const bool bFrame = uMarker >= 0xC0 && uMarker <= 0xCF && uMarker != 0xC4 && uMarker != 0xC8 && uMarker != 0xCC;
        if (bFrame) {
            // Marker 2, length 2, sample precision 1, then height and width with 2 bytes each: 9
            // in all, with the height first.
            if (uPos + 9 > uSize)
                return false;
            iHeight = static_cast<int>(ReadBE(p + uPos + 5, 2));
            iWidth = static_cast<int>(ReadBE(p + uPos + 7, 2));
            return iWidth > 0 && iHeight > 0;
        }
        // The stored length includes its own two bytes but not the marker. A segment of length 16
        // at position 2 leads to 2 + 2 + 16 = 20; a length below 2 is malformed.
        const uint32_t uSegment = ReadBE(p + uPos + 2, 2);
        if (uSegment < 2)
            return false;
        uPos += 2 + uSegment;
    }
    return false;
}

int QorEventPictureFetcher::ReplaceStageTextures(const std::vector<QorEventPicture>& aPictures,
                                                 Brenmor::Graphics::GraphNode* pRoot)
{
    using namespace Brenmor::Graphics;
    // The meshes are collected once and searched again for each texture name.
    std::vector<Mesh*> meshes;
    CollectMeshes(pRoot, meshes);
    int iReplaced = 0;
    for (const QorEventPicture& picture : aPictures) {
        int iWidth = 0, iHeight = 0;
        if (picture.aBytes.empty() || !ReadPictureSize(picture.aBytes, iWidth, iHeight))
            continue;
        auto* pBase = new BaseTexture();
        pBase->m_iWidth = iWidth;
        pBase->m_iHeight = iHeight;
        // One texture object per picture, shared by all the slots that take it.
        const TexturePtr pTexture(new Brenmor::Core::ResourcePtrHolder<BaseTexture>(pBase, kStageTextureName));
        for (const std::string& sTexture : picture.aTextureNames) {
            // Only the case is folded here, while the slot's path also loses its folder and
            // extension. The event's name must therefore be bare: "Banner_01" matches,
            // "Banner_01.tex" does not.
            const std::string sWanted = LowerCase(sTexture);
            int iSlots = 0;
            for (Mesh* pMesh : meshes)
                for (size_t uLod = 0; uLod < pMesh->GetLodCount(); ++uLod)
                    for (size_t uMaterial = 0; uMaterial < pMesh->GetLodMaterialCount(uLod); ++uMaterial) {
                        const Material* pShared = pMesh->GetLodMaterial(uLod, uMaterial);
                        if (!pShared)
                            continue;
                        // slots are copied first: SetTexture renames the slot's file
                        const std::vector<MaterialTextureSlot> aSlots = pShared->GetTextureSlots();
                        const bool bNamed = std::any_of(aSlots.begin(), aSlots.end(), [&](const MaterialTextureSlot& slot) {
                            return TextureFileStem(slot.sPath) == sWanted;
                        });
                        if (!bNamed)
                            continue;
                        // the mesh shows the picture on a copy of its own: the loaded material
                        // is shared with every later load of the level, which must still find
                        // the texture by its file
                        Brenmor::StrongPtr<Material> pOwn(new Material());
                        pOwn->CopyFrom(*pShared);
                        // pShared is not read after this line; the loop below works on the copied
                        // slots.
                        pMesh->SetLodMaterial(uLod, uMaterial, pOwn);
                        // A material may hold several slots, so the names are compared again and
                        // only the matching ones change. A slot counts only when SetTexture
                        // accepts it.
                        for (const MaterialTextureSlot& slot : aSlots)
                            if (TextureFileStem(slot.sPath) == sWanted &&
                                pOwn->SetTexture(slot.name, kStageTextureName, pTexture))
                                ++iSlots;
                    }
            if (iSlots == 0)
                QMU_LOG_FN(Brenmor::Core::LOG_WARNING, 0, "QorRaceManager::OnLevelLoaded",
                           "Texture %s doesn't exist in the current level", sTexture.c_str());
            else
                QMU_LOG_FN(Brenmor::Core::LOG_INFO, 0, "QorRaceManager::OnLevelLoaded",
                           "Texture %s shows the event's picture (%d x %d) in %d slot(s)", sTexture.c_str(), iWidth,
                           iHeight, iSlots);
            iReplaced += iSlots;
        }
    }
    return iReplaced;
}
