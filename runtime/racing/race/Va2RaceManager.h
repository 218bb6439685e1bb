#pragma once
// The racing library's view of the race manager: the race of the loaded stage, the race
// vehicles in race order, who drives each of them once the level is ready, the four lists
// of race-event callbacks and the level's loose physics objects put back after a restart.
// Exactly one exists, made by the game's race manager, which derives from it.
#include <memory>
#include <vector>

#include "platform/math/Matrix34.h"
#include "platform/object/BaseObject.h"
#include "platform/object/ValueTypes.h"

namespace Brenmor::GameServices {
class Actor;
}

class Va2Race;
class Va2Vehicle;

class Va2RaceManager : public Brenmor::Game::BaseObject {
    QMU_DECLARE_TYPE(Va2RaceManager)

public:
    static constexpr int kLevelVehicleCount = 16; // vehicle count from the start of each level load
    static constexpr int kRestartIdle = 3;        // restart frame counter when no restart is pending
    static constexpr const char* kSkidMarkTexture = "Data:/Textures/FX/SkidMark.PTX";
    // Actor flags: the actor is inactive, or kept out of resets.
    static constexpr uint32_t kActorFlagInactive = 0x10;
    static constexpr uint32_t kActorFlagNoReset = 0x40;

    // An owned race-event callback: a target object and one of its member functions.
    class Callback {
    public:
        virtual ~Callback() = default;
        virtual void Invoke() = 0;
    };
    template <class T>
    class MemberCallback : public Callback {
    public:
        MemberCallback(T* pTarget, void (T::*pfnMember)()) : m_pTarget(pTarget), m_pfnMember(pfnMember) {}
        void Invoke() override { (m_pTarget->*m_pfnMember)(); }
        T* GetTarget() const { return m_pTarget; }

    private:
        T* m_pTarget;
        void (T::*m_pfnMember)();
    };
    using CallbackList = std::vector<std::unique_ptr<Callback>>;

    // The instance, from its construction to its destruction; null otherwise.
    static Va2RaceManager* s_pSingletonInstance;

    Va2RaceManager();
    ~Va2RaceManager() override;

    // Engine hooks.
    // Runs the deferred restart: the third call after a restart puts the recorded actors back.
    int OnPostManage(Brenmor::Game::GameContext* pContext) override;
    int OnBeginLevelLoad(Brenmor::Game::GameContext* pContext) override;
    // Takes the level's race and records the resettable actors.
    int OnLevelLoaded(Brenmor::Game::GameContext* pContext) override;
    // Drops the vehicles, the race and the recorded actors.
    int OnBeginLevelUnload(Brenmor::Game::GameContext* pContext) override;
    // Gives each vehicle its human or AI control, then resets the race.
    int OnLevelReady(Brenmor::Game::GameContext* pContext) override;

    // The game's race selection: rally, special, time of day, weather.
    virtual void SetSelection(int iRally, int iSpecial, int iTimeOfDay, int iWeather) = 0;
    virtual bool GetSelection(int& iRally, int& iSpecial, int& iTimeOfDay, int& iWeather) = 0;
    virtual void ClearRace() = 0;
    virtual int GetVehicleCount() = 0;
    virtual Va2Vehicle* GetVehicleByPlayerIndex(int iPlayerIndex) = 0;
    // Refills the AI racing lines and activates the fences of the race's path; only for
    // the race of the loaded level.
    virtual void SetupRacePath(Va2Race* pRace);
    // One human player, one vehicle (the editor's solo modes).
    virtual bool SetPlayAlone();
    // A person's car handed to its AI driver (control "AI", virtual controller on), and back.
    static void HandVehicleToAI(Va2Vehicle& vehicle);
    static void HandVehicleToHuman(Va2Vehicle& vehicle);
    // Whether the car is one of the first cars of the list, the ones people drive (also while
    // their AI driver has them); AI opponents come after them.
    bool IsPlayersCar(const Va2Vehicle* pVehicle) const;
    virtual bool IsRaceInCountdown() const;
    // Resets the race and stops the recorded actors; they come back three frames later.
    virtual int Restart();
    // Called once per vehicle at level ready; a non-zero result stops the pass and is returned.
    virtual int OnVehicleReady(Va2Vehicle* pVehicle, int iPlayerIndex, const Brenmor::Core::TextureResource* pCubeMap) = 0;
    virtual const char* GetSkidMarkTexture() const { return kSkidMarkTexture; }
    // Records the level's loose physics objects and spline spawners with their local matrices.
    virtual void CollectResettableActors();

    // Race-event callbacks.
    static void InvokeAll(const CallbackList& callbacks);
    CallbackList m_resetCallbacks;     // at the end of the race's reset
    CallbackList m_countdownCallbacks; // when the countdown starts
    CallbackList m_racingCallbacks;    // when the race enters its racing state
    CallbackList m_raceEndCallbacks;   // when the race enters its finished state

    Va2Race* m_pRace = nullptr;          // the race of the loaded level
    int m_iNbHumanPlayers = 1;           // how many of the first vehicles people drive
    int m_iNbVehicles = 0;
    std::vector<Va2Vehicle*> m_aVehicles; // race order; filled by the game while spawning

    // An actor found again by its UID, so that one destroyed meanwhile is skipped.
    struct SavedActorState {
        unsigned long uActorUID = 0;
        Brenmor::Math::Matrix34 local;
    };
    std::vector<SavedActorState> m_savedActors; // as they were at level load, in actor-list order
    int m_iRestartFrame = kRestartIdle;

protected:
    // The race the game set while the level loaded.
    virtual Va2Race* GetLoadedRace() const;
    // The first loaded cube map of an active cube-map actor, or null.
    static const Brenmor::Core::TextureResource* FindLevelCubeMap();
};
