/*
 * Keeps a table of declared content ids, with their callbacks and downloaded marks, beside a
 * separate list of ids whose chunk is missing. Accessibility is read from the missing list, so an
 * id can be marked missing before it is declared. MarkNotInstalled changes that list at once while
 * DeliverChunk just queues the id; both leave their callbacks to the next Update. Delivery does
 * not touch the downloaded mark, which MarkDownloaded sets.
 */
#include "platform/install/InstallationManagerBase.h"

#include <strings.h>

#include <algorithm>

namespace Brenmor::Game {

namespace {

// A null id counts as the empty id, so strcasecmp and the std::string constructions here are not
// handed a null pointer.
const char* Text(const char* pId) { return pId ? pId : ""; }

bool SameId(const std::string& sId, const char* pId) { return strcasecmp(sId.c_str(), Text(pId)) == 0; }

} // namespace

void InstallationManagerBase::Update()
{
    // Taken out first: a callback may mark or deliver further ids for the next frame.
    std::vector<std::string> aRestricted;
    std::vector<std::string> aDelivered;
    aRestricted.swap(m_aNewlyRestricted);
    aDelivered.swap(m_aDelivered);

    for (const std::string& sId : aRestricted) {
        const Content* pContent = Find(sId.c_str());
        // An id marked and delivered before the same Update is still missing at this point, so it
        // gets its restriction callback first and its completion callback in the loop below.
        if (pContent && pContent->fnRestriction && IsMissing(sId.c_str()))
            pContent->fnRestriction(sId.c_str(), "");
    }
    for (const std::string& sId : aDelivered) {
        // Erased before the callback runs, so IsAccessible called from inside it already answers
        // true.
        m_aMissing.erase(std::remove_if(m_aMissing.begin(), m_aMissing.end(),
                                        [&](const std::string& s) { return SameId(s, sId.c_str()); }),
                         m_aMissing.end());
        const Content* pContent = Find(sId.c_str());
        if (pContent && pContent->fnCompleted) {
            // A copy: the callback may declare further ids and move the table.
            const ChunksCompletedCallback fnCompleted = pContent->fnCompleted;
            fnCompleted(sId.c_str());
        }
    }
}

bool InstallationManagerBase::IsAccessible(const char* pId) const { return !IsMissing(pId); }

void InstallationManagerBase::SetChunksCompletedCallback(const char* pId, ChunksCompletedCallback fnCompleted)
{
    FindOrDeclare(pId).fnCompleted = std::move(fnCompleted);
}

int InstallationManagerBase::GetChunkId(const char* pId) const { return IndexOf(pId); }

int InstallationManagerBase::IndexOf(const char* pId) const
{
    // Entries are appended and not removed or reordered, so a position stays valid as the chunk
    // number.
    for (size_t i = 0; i < m_aContents.size(); ++i) {
        if (SameId(m_aContents[i].sId, pId))
            return static_cast<int>(i);
    }
    return -1;
}

int InstallationManagerBase::LoadMappingFile()
{
    m_bDownloadComplete = true;
    return 0;
}

void InstallationManagerBase::AddMenuRestriction(const char* pId, RestrictionCallback fnRestriction)
{
    FindOrDeclare(pId).fnRestriction = std::move(fnRestriction);
}

bool InstallationManagerBase::MarkDownloaded(const char* pId)
{
    Content* pContent = Find(pId);
    if (!pContent)
        return false;
    pContent->bDownloaded = true;
    return true;
}

void InstallationManagerBase::CheckDownloadComplete()
{
    // With nothing declared, all_of answers true and the flag is set.
    m_bDownloadComplete = std::all_of(m_aContents.begin(), m_aContents.end(),
                                      [](const Content& content) { return content.bDownloaded; });
}

bool InstallationManagerBase::IsMarkedDownloaded(const char* pId) const
{
    const Content* pContent = Find(pId);
    return pContent && pContent->bDownloaded;
}

void InstallationManagerBase::MarkNotInstalled(const char* pId)
{
    // The id is listed as missing once however often it is marked, but it is queued below on each
    // call, so two marks before an Update give two restriction reports.
    if (!IsMissing(pId))
        m_aMissing.emplace_back(Text(pId));
    if (Content* pContent = Find(pId))
        pContent->bDownloaded = false;
    m_aNewlyRestricted.emplace_back(Text(pId));
}

void InstallationManagerBase::DeliverChunk(const char* pId) { m_aDelivered.emplace_back(Text(pId)); }

InstallationManagerBase::Content* InstallationManagerBase::Find(const char* pId)
{
    const int iPosition = IndexOf(pId);
    return iPosition < 0 ? nullptr : &m_aContents[static_cast<size_t>(iPosition)];
}

const InstallationManagerBase::Content* InstallationManagerBase::Find(const char* pId) const
{
    const int iPosition = IndexOf(pId);
    return iPosition < 0 ? nullptr : &m_aContents[static_cast<size_t>(iPosition)];
}

InstallationManagerBase::Content& InstallationManagerBase::FindOrDeclare(const char* pId)
{
    // The reference returned here holds until the next new declaration, because push_back may move
    // the table.
    if (Content* pContent = Find(pId))
        return *pContent;
    Content content;
    content.sId = Text(pId);
    // An id marked missing before its declaration starts out as not downloaded.
    content.bDownloaded = !IsMissing(pId);
    m_aContents.push_back(std::move(content));
    return m_aContents.back();
}

bool InstallationManagerBase::IsMissing(const char* pId) const
{
    return std::any_of(m_aMissing.begin(), m_aMissing.end(), [&](const std::string& s) { return SameId(s, pId); });
}

} // namespace Brenmor::Game
