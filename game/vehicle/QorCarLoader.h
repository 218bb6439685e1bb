#pragma once
// Loads one car at a time: its archive (model, materials, body texture) and its dirt
// archive (chosen by the rally's dirt type and the weather), has the livery baked into
// the body texture as soon as that texture arrives, and tells the requester when
// everything is in memory. The game-engine object owns one for the player's car of a
// stage; the car preview menu embeds its own.
//
// Every request ends: the ready callback runs once when the car is ready, or at once
// with GetLoadStatus() == 0x10000 (logged) when the request names no car or one of its
// archives is missing. A request replaced or unloaded before it ended is dropped
// without a call.
#include <string>
#include <vector>

#include "game/vehicle/QorLiveryInfo.h"
#include "platform/core/Callback.h"
#include "platform/gui/GuiResources.h"

namespace Brenmor::Game {
struct PacResourceEntry;
}

class QorCarLoader {
public:
    static constexpr int kStatusOk = 0;
    static constexpr int kStatusFailed = 0x10000;
    static constexpr const char* kDirtArchiveFormat = "DATA:/PAC/CUSTOMPAC/DIRTTEXTURE/%s/%s.PAC";

    enum class State { Idle, Loading, Ready, Failed };

    QorCarLoader();
    // Unloads the current car and every archive kept for a later purge.
    ~QorCarLoader();
    QorCarLoader(const QorCarLoader&) = delete;
    QorCarLoader& operator=(const QorCarLoader&) = delete;

    // Unloads the previous car, then queues the request's car archive and dirt archive.
    // bDeferLivery: the livery waits for ApplyLivery (the level-loaded hook) instead of
    // being baked when the body texture arrives. bKeepArchives: archives that finished
    // loading stay loaded after UnloadCar until PurgeUnloadedPacs. Returns 0.
    int LoadCar(const QorLiveryInfo& request, const Brenmor::CallbackPtr& onReady, bool bDeferLivery,
                bool bKeepArchives);
    // Bakes the livery of the request's car into its body texture now. Returns 0; a body
    // texture that has not arrived is logged and nothing is baked.
    int ApplyLivery(const QorLiveryInfo& request);
    int ApplyLivery() { return ApplyLivery(m_request); }
    // Ends the current request: cancels its bake, lets go of its archives (those kept for
    // a purge stay) and drops its ready callback without calling it.
    void UnloadCar();
    // Unloads every archive kept by UnloadCar.
    void PurgeUnloadedPacs();
    // Calls the ready callback once nothing is pending any more.
    void CallbackIfReady();

    // The dirt archive of a car for the current rally and weather: the rally's dirt type
    // (MUD without a rally); rain turns DIRT into MUD, never SNOW.
    static std::string GetDirtArchivePath(const CarData& car);

    State GetState() const { return m_eState; }
    // 0 while loading or when ready; 0x10000 after a request that cannot complete.
    int GetLoadStatus() const { return m_eState == State::Failed ? kStatusFailed : kStatusOk; }
    // Name of the current car ("" when none).
    std::string GetCurrentCar() const;
    bool HasCar() const { return m_request.pCar != nullptr; }
    const QorLiveryInfo& GetCrew() const { return m_request; }
    const std::string& GetDirtPacPath() const { return m_sDirtPacPath; }
    // The body texture the car archive brought (null before it arrived).
    const Brenmor::Graphics::TexturePtr& GetBodyTexture() const { return m_pBodyTexture; }
    bool IsBakePending() const { return m_bBakePending; }
    int GetBakeId() const { return m_iBakeId; }
    // Seconds of engine clock the last completed request took.
    float GetLoadDuration() const { return m_fLoadedTime - m_fLoadStartTime; }
    // Whether the livery waits for the level-loaded hook.
    bool GetApplyLiveryAtLevelLoaded() const { return m_bDeferLivery; }
    void SetApplyLiveryAtLevelLoaded(bool bApply) { m_bDeferLivery = bApply; }
    const std::vector<std::string>& GetArchivesToPurge() const { return m_vPacsToPurge; }

    // Completion callbacks (the engine calls them through the loader's callback objects).
    void OnCarPacLoaded();
    void OnDirtPacLoaded();
    void OnLiveryBaked();
    // One resource of the car archive has arrived.
    static void OnCarPacResource(const Brenmor::Game::PacResourceEntry& entry, bool bLoaded, void* pLoader);

private:
    class LoaderCallback;
    // Ends a request that cannot complete: logged by the caller, reported at once.
    void Fail();

    int m_iBakeId = -1;
    bool m_bCarPacPending = false;
    bool m_bDirtPacPending = false;
    bool m_bBakePending = false;
    bool m_bCarPacRequested = false;  // archives given to the archive loader for this request
    bool m_bDirtPacRequested = false;
    float m_fLoadStartTime = 0.f;     // engine clock, s
    float m_fLoadedTime = 0.f;        // engine clock, s
    Brenmor::StrongPtr<LoaderCallback> m_pOnLiveryBaked;
    Brenmor::StrongPtr<LoaderCallback> m_pOnCarPacLoaded;
    Brenmor::StrongPtr<LoaderCallback> m_pOnDirtPacLoaded;
    Brenmor::CallbackPtr m_pOnReady;
    QorLiveryInfo m_request;
    std::string m_sPendingBodyTexture; // until the livery was applied
    std::string m_sDirtPacPath;
    Brenmor::Graphics::TexturePtr m_pBodyTexture;
    bool m_bDeferLivery = false;
    bool m_bKeepArchives = false;
    State m_eState = State::Idle;
    std::vector<std::string> m_vPacsToPurge;
};
