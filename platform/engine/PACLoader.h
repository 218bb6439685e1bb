#pragma once
// Archive loader. An archive ("DATA:/PAC/....PAC") is a folder of the data tree; loading
// it mounts the folder under a mount of its own ("PAC<n>:/") so its files can be read,
// releasing it unmounts the folder again. Level archives are opened by handle
// (LoadPAC / ReleasePAC); custom archives (roads, probes, cars, ghosts) by path, queued
// and mounted at the next Update, counted so that two users of one archive keep it
// until both have let go.
//
// A missing archive folder counts as loaded and empty, so a level without archives never
// waits for one; it is logged (information for a level archive, which most levels do
// without, a warning for a custom archive).
//
// A custom archive's requester may also ask to hear of each resource the archive holds
// (PacLoaderCallback): once it is mounted, every file of its folder, in name order, is
// announced with its identifier (the file name without extension, upper case, "DS3_BODY")
// before the archive's completion callbacks run.
#include <map>
#include <vector>
#include <string>

#include "platform/core/Callback.h"

namespace Brenmor::Game {

// One resource of a mounted custom archive.
struct PacResourceEntry {
    std::string sIdentifier; // file name without extension, upper case ("DS3_BODY")
    std::string sPath;       // where it can be read ("PAC3:/DS3_BODY.PTX")
};

// Per-resource notification of a custom archive: pFunction(entry, bLoaded, pUser).
struct PacLoaderCallback {
    void (*pFunction)(const PacResourceEntry& entry, bool bLoaded, void* pUser) = nullptr;
    void* pUser = nullptr;
};

class PACLoader {
public:
    enum PacState : int {
        PAC_STATE_NONE = 0,    // unknown handle
        PAC_STATE_QUEUED = 1,
        PAC_STATE_LOADING = 2,
        PAC_STATE_LOADED = 3,
    };

    // Whether stage and car archives are added to level loads (Engine.PACLoader.UseCustomPAC).
    static inline bool m_bUseCustomPAC = true;

    // Opens an archive by path; returns its handle (>= 0). pCallbacks and bAsync are
    // accepted for callers that pass them; archives here load at once.
    static int LoadPAC(const char* pPath, void* pCallbacks = nullptr, bool bAsync = true);
    static float GetPACProgression(int iHandle);
    static int GetPACState(int iHandle);
    // Mount name of an open archive ("PAC3"), empty when the handle is unknown or the
    // archive folder was missing.
    static std::string GetPACMount(int iHandle);
    // Unmounts the archive and sets the handle to -1; nothing for -1 or an unknown handle.
    static void ReleasePAC(int& iHandle);

    // Queues a custom archive; it is mounted at the next Update, which then invokes the
    // loader callback. A second request of a loaded archive only counts a user; every
    // request of a queued archive hears of it when it is mounted. pPerResource (copied)
    // hears of each resource first.
    static int LoadCustomPac(const char* pPath, void* pCallbackObject = nullptr,
                             const CallbackPtr& loaderCallback = CallbackPtr(),
                             const PacLoaderCallback* pPerResource = nullptr);
    // One user lets go; the last one unmounts it. 0x10000 for an archive not loaded.
    // A requester passes the loader callback it gave, so that neither it nor its
    // per-resource callback runs after it let go (even from the Update running now).
    static int UnloadCustomPac(const char* pPath, const CallbackPtr& loaderCallback = CallbackPtr());
    static bool IsCustomPacLoaded(const char* pPath);
    // Whether the data holds the archive (its folder, or a file of that name).
    static bool Exists(const char* pPath);
    static int GetPendingCustomPacCount();

    // Frame loop: mounts the queued custom archives and runs their callbacks.
    static void Update();
    // Unmounts everything (shut-down, tests).
    static void Reset();

private:
    // One request of a custom archive still waiting for it.
    struct Waiter {
        std::string sKey; // the archive's
        CallbackPtr callback;
        PacLoaderCallback perResource;
        bool bCancelled = false; // let go while its callbacks were due
    };
    struct Archive {
        std::string sPath;
        std::string sMount;  // "" when the folder was missing
        int iState = PAC_STATE_NONE;
        int iUsers = 0;      // custom archives only
        std::vector<Waiter> waiters;
    };
    // Announces each resource of a mounted archive to one waiter.
    static void AnnounceResources(const std::string& sMount, const Waiter& waiter);
    static std::string Key(const char* pPath);
    static void Mount(Archive& archive, int iMissingLevel);
    static void Unmount(Archive& archive);

    static inline std::map<int, Archive> s_levelPacs;
    static inline std::map<std::string, Archive> s_customPacs; // by upper-case path
    static inline std::vector<std::string> s_queue;            // keys waiting to mount, in request order
    static inline int s_iNextHandle = 0;
    static inline int s_iNextMount = 0;
    static inline std::vector<Waiter>* s_pFiring = nullptr; // waiters Update is calling now
};

} // namespace Brenmor::Game
