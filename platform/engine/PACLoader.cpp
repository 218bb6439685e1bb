#include "platform/engine/PACLoader.h"


#include "platform/core/Log.h"
#include "platform/files/FileSystemController.h"

namespace Brenmor::Game {

namespace {
constexpr const char* kFunction = "Brenmor::Game::PACLoader";
}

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
        archive.sMount = "PAC" + std::to_string(s_iNextMount++);
        pFiles->Mount(archive.sMount.c_str(), sFolder);
        QMU_LOG_FN(Core::LOG_INFO, 0, kFunction, "Archive %s mounted as %s:/", archive.sPath.c_str(),
                   archive.sMount.c_str());
    } else {
        QMU_LOG_FN(iMissingLevel, 0, kFunction, "Archive %s not found; loaded empty", archive.sPath.c_str());
    }
    archive.iState = PAC_STATE_LOADED;
}

void PACLoader::Unmount(Archive& archive)
{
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
    iHandle = -1;
}

int PACLoader::LoadCustomPac(const char* pPath, void* pCallbackObject, const CallbackPtr& loaderCallback)
{
    Archive& archive = s_customPacs[Key(pPath)];
    ++archive.iUsers;
    if (archive.iState == PAC_STATE_NONE) {
        archive.sPath = pPath ? pPath : "";
        archive.iState = PAC_STATE_QUEUED;
        archive.callback = loaderCallback;
        s_queue.push_back(Key(pPath));
    } else if (archive.iState == PAC_STATE_LOADED && loaderCallback) {
        InvokeCallback(loaderCallback); // already there: the caller hears it at once
    }
    return 0;
}

int PACLoader::UnloadCustomPac(const char* pPath)
{
    const auto it = s_customPacs.find(Key(pPath));
    if (it == s_customPacs.end())
        return 0x10000;
    if (--it->second.iUsers <= 0) {
        Unmount(it->second);
        s_customPacs.erase(it);
    }
    return 0;
}

bool PACLoader::IsCustomPacLoaded(const char* pPath)
{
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
    for (const auto& [sKey, archive] : s_customPacs)
        if (archive.iState != PAC_STATE_LOADED)
            ++iCount;
    return iCount;
}

void PACLoader::Update()
{
    // Archives mount in the order they were asked for; callbacks run after every queued
    // archive is mounted, and one may queue or unload more (they wait for the next Update).
    std::vector<std::string> queue;
    queue.swap(s_queue);
    std::vector<CallbackPtr> done;
    for (const std::string& sKey : queue) {
        const auto it = s_customPacs.find(sKey);
        if (it == s_customPacs.end() || it->second.iState != PAC_STATE_QUEUED)
            continue; // unloaded before it was mounted
        Archive& archive = it->second;
        Mount(archive, Core::LOG_WARNING);
        if (archive.callback)
            done.push_back(std::move(archive.callback));
        archive.callback = nullptr;
    }
    for (const CallbackPtr& callback : done)
        InvokeCallback(callback);
}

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
