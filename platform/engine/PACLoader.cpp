/*
 * Makes archive folders readable by mounting them under generated names, and keeps what is open in
 * two static maps. Level archives mount inside the load call and are found by handle; custom ones
 * are found by path key, counted by user, and wait in a queue until Update mounts them. A custom
 * request's callbacks travel as a Waiter from the archive's own list to the list Update is firing,
 * and unloading looks in both to withdraw them. The shared state has no lock, so calls belong on
 * one thread.
 */
#include "platform/engine/PACLoader.h"


#include "platform/core/Log.h"
#include "platform/files/FileSystemController.h"

namespace Brenmor::Game {

namespace {
constexpr const char* kFunction = "Brenmor::Game::PACLoader";
}

// Load, unload and query all go through this key, so spellings that differ only in case reach the
// same entry. Null counts as an empty path.
std::string PACLoader::Key(const char* pPath)
{
    return Core::VirtualPath::ToLookupKey(pPath ? pPath : "");
}

void PACLoader::Mount(Archive& archive, int iMissingLevel)
{
    Core::FileSystemController* pFiles = Core::FileSystemController::GetInstance();
    const Core::VirtualPath path(archive.sPath);
    std::string sFolder;
    if (pFiles->IsDirectory(path) && pFiles->ResolveHostPath(path, sFolder, false)) {
        // The number is used up only when a folder is found: with the second of three archives
        // missing, the others become PAC0 and PAC1.
        archive.sMount = "PAC" + std::to_string(s_iNextMount++);
        pFiles->Mount(archive.sMount.c_str(), sFolder);
        QMU_LOG_FN(Core::LOG_INFO, 0, kFunction, "Archive %s mounted as %s:/", archive.sPath.c_str(),
                   archive.sMount.c_str());
    } else {
        QMU_LOG_FN(iMissingLevel, 0, kFunction, "Archive %s not found; loaded empty", archive.sPath.c_str());
    }
    // Set in both branches, so code polling for the loaded state also finishes when the folder is
    // missing. An empty sMount is what tells the two cases apart.
    archive.iState = PAC_STATE_LOADED;
}

void PACLoader::Unmount(Archive& archive)
{
    // An archive still queued or without a folder has no mount name, so there is nothing to undo.
    // Removing the map entry is left to the caller.
    if (!archive.sMount.empty()) {
        Core::FileSystemController::GetInstance()->Unmount(archive.sMount.c_str());
        QMU_LOG_FN(Core::LOG_INFO, 0, kFunction, "Archive %s released", archive.sPath.c_str());
    }
    archive.sMount.clear();
    archive.iState = PAC_STATE_NONE;
}

int PACLoader::LoadPAC(const char* pPath, void* pCallbacks, bool bAsync)
{
    const int iHandle = s_iNextHandle++;
    // Each call makes a new entry, so opening one path twice gives two handles and two mounts,
    // each released separately.
    Archive& archive = s_levelPacs[iHandle];
    archive.sPath = pPath ? pPath : "";
    Mount(archive, Core::LOG_INFO); // most levels come without an archive of their own
    return iHandle;
}

float PACLoader::GetPACProgression(int iHandle)
{
    return GetPACState(iHandle) == PAC_STATE_LOADED ? 1.0f : 0.0f;
}

int PACLoader::GetPACState(int iHandle)
{
    const auto it = s_levelPacs.find(iHandle);
    return it == s_levelPacs.end() ? PAC_STATE_NONE : it->second.iState;
}

std::string PACLoader::GetPACMount(int iHandle)
{
    const auto it = s_levelPacs.find(iHandle);
    return it == s_levelPacs.end() ? std::string() : it->second.sMount;
}

void PACLoader::ReleasePAC(int& iHandle)
{
    const auto it = s_levelPacs.find(iHandle);
    if (it != s_levelPacs.end()) {
        Unmount(it->second);
        s_levelPacs.erase(it);
    }
    // Handles count up from 0, so -1 matches no entry and releasing the same variable again does
    // nothing.
    iHandle = -1;
}

int PACLoader::LoadCustomPac(const char* pPath, void* pCallbackObject, const CallbackPtr& loaderCallback,
                             const PacLoaderCallback* pPerResource)
{
    const std::string sKey = Key(pPath);
    Archive& archive = s_customPacs[sKey];
    // Every request counts, but only the first one queues the key. Three requests before an Update
    // give iUsers 3, one queue entry and up to three waiters, and need three unloads.
    ++archive.iUsers;
    Waiter waiter;
    waiter.sKey = sKey;
    waiter.callback = loaderCallback;
    if (pPerResource)
        waiter.perResource = *pPerResource;
    if (archive.iState == PAC_STATE_NONE) {
        archive.sPath = pPath ? pPath : "";
        archive.iState = PAC_STATE_QUEUED;
        s_queue.push_back(sKey);
    }
    if (archive.iState == PAC_STATE_LOADED) {
        // already there: the caller hears of it at once
        const std::string sMount = archive.sMount;
        // The mount name is a copy because a callback may unload the archive and destroy its
        // entry; archive is not touched from here on.
        AnnounceResources(sMount, waiter);
        InvokeCallback(loaderCallback);
    } else if (loaderCallback || waiter.perResource.pFunction) {
        // every requester of a queued archive hears of it, not only the first
        archive.waiters.push_back(std::move(waiter));
    }
    return 0;
}

int PACLoader::UnloadCustomPac(const char* pPath, const CallbackPtr& loaderCallback)
{
    const auto it = s_customPacs.find(Key(pPath));
    if (it == s_customPacs.end())
        return 0x10000;
    if (loaderCallback) {
        std::vector<Waiter>& waiters = it->second.waiters;
        for (auto w = waiters.begin(); w != waiters.end(); ++w) {
            if (w->callback == loaderCallback) {
                // Only one match goes, since the same callback may stand for several requests and
                // each unload ends one.
                waiters.erase(w);
                break;
            }
        }
        if (s_pFiring) {
            for (Waiter& w : *s_pFiring) {
                if (!w.bCancelled && w.sKey == it->first && w.callback == loaderCallback) {
                    // Marked rather than erased: Update is walking this list by index, and erasing
                    // would shift the waiters still to come.
                    w.bCancelled = true;
                    break;
                }
            }
        }
    }
    if (--it->second.iUsers <= 0) {
        Unmount(it->second);
        // A key still in s_queue stays there; Update finds no entry for it and passes over it.
        s_customPacs.erase(it);
    }
    return 0;
}

bool PACLoader::IsCustomPacLoaded(const char* pPath)
{
    // Uses find, since operator[] would create an entry for a path that was merely asked about.
    const auto it = s_customPacs.find(Key(pPath));
    return it != s_customPacs.end() && it->second.iState == PAC_STATE_LOADED;
}

bool PACLoader::Exists(const char* pPath)
{
    const Core::VirtualPath path(pPath ? pPath : "");
    const Core::FileSystemController* pFiles = Core::FileSystemController::GetInstance();
    return pFiles->IsDirectory(path) || pFiles->Exists(path);
}

int PACLoader::GetPendingCustomPacCount()
{
    int iCount = 0;
    // Counts archives, not requests: two users waiting for one archive add 1.
    for (const auto& [sKey, archive] : s_customPacs)
        if (archive.iState != PAC_STATE_LOADED)
            ++iCount;
    return iCount;
}

void PACLoader::AnnounceResources(const std::string& sMount, const Waiter& waiter)
{
    // A missing folder has no mount name, so nothing is announced for it, though the completion
    // callback still follows.
    if (!waiter.perResource.pFunction || sMount.empty())
        return;
    std::vector<std::string> names;
    const Core::VirtualPath folder(sMount + ":/");
    Core::FileSystemController::GetInstance()->ListDirectory(folder, names, true, false);
    for (const std::string& sName : names) {
        // The entry lives only for this round of the loop; a callback must copy what it wants to
        // keep.
        PacResourceEntry entry;
        entry.sIdentifier = Core::VirtualPath::ToUpperAscii(Core::VirtualPath::GetFileStem(sName));
        entry.sPath = sMount + ":/" + sName;
        waiter.perResource.pFunction(entry, true, waiter.perResource.pUser);
    }
}

void PACLoader::Update()
{
    // Archives mount in the order they were asked for; callbacks run after every queued
    // archive is mounted, and one may queue or unload more (they wait for the next Update).
    std::vector<std::string> queue;
    // Swapping leaves s_queue empty, so requests made by callbacks collect there without
    // disturbing this pass.
    queue.swap(s_queue);
    std::vector<Waiter> firing;
    for (const std::string& sKey : queue) {
        const auto it = s_customPacs.find(sKey);
        // The state check also covers doubled keys. Load, unload and load again before an Update
        // queues the key twice; the first mounts the archive, the second finds it loaded and is
        // skipped.
        if (it == s_customPacs.end() || it->second.iState != PAC_STATE_QUEUED)
            continue; // unloaded before it was mounted
        Archive& archive = it->second;
        Mount(archive, Core::LOG_WARNING);
        for (Waiter& waiter : archive.waiters)
            firing.push_back(std::move(waiter));
        archive.waiters.clear();
    }
    // A callback may let go of an archive whose callbacks are still due (UnloadCustomPac
    // marks them cancelled), so each is checked just before it runs.
    std::vector<Waiter>* pOuter = s_pFiring;
    s_pFiring = &firing;
    for (size_t u = 0; u < firing.size(); ++u) {
        if (firing[u].bCancelled)
            continue;
        const auto it = s_customPacs.find(firing[u].sKey);
        // Reached when the last user let go without passing its callback, so no waiter was marked.
        if (it == s_customPacs.end())
            continue;
        const Waiter waiter = firing[u]; // the list may not move, but a copy is safe to call from
        AnnounceResources(it->second.sMount, waiter);
        // Reads the flag in the list, not in the copy, because a per-resource callback may just
        // have cancelled this request.
        if (!firing[u].bCancelled)
            InvokeCallback(waiter.callback);
    }
    // Restores the outer list when a callback itself called Update, and otherwise null, as firing
    // ends with this call.
    s_pFiring = pOuter;
}

// Waiters still pending are dropped without being called. Handles start again at 0, so one kept
// from before could match a new archive and must be forgotten.
void PACLoader::Reset()
{
    for (auto& [iHandle, archive] : s_levelPacs)
        Unmount(archive);
    for (auto& [sKey, archive] : s_customPacs)
        Unmount(archive);
    s_levelPacs.clear();
    s_customPacs.clear();
    s_queue.clear();
    // A fresh run numbers its handles and mounts from the start, so two runs log alike.
    s_iNextHandle = 0;
    s_iNextMount = 0;
}

} // namespace Brenmor::Game
