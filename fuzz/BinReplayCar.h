#pragma once
// A small car of recorded elements to read bin replays with, without the game: the breakable
// parts (three tracks), two wheels, the HUD's dashboard, the chassis "QorVehicle" and the
// exhaust flames, each with its real record and priority, registered out of priority order
// with a replay manager of their own, and a ghost chassis in the extra list. The fuzz
// programs replay_file and replay_ghost read their inputs with it; the test that writes
// their seeds records with it.
#include "game/hud/QorHUDReplayable.h"
#include "game/race/QorReplayManager.h"
#include "game/replay/QorReplayCheck.h"
#include "game/replay/QorReplayableElement.h"
#include "game/vehicle/QorPhysicWheelReplayable.h"
#include "game/vehicle/QorVehicleBreakablesReplayable.h"
#include "game/vehicle/QorVehicleReplayable.h"
#include "game/vehicle/fx/QorVehicleMuzzleReplayable.h"
#include "platform/core/Intrusive.h"

#include <array>
#include <type_traits>

template <class T, class Interp = Va2ScenePathDefaultInterpolation<T>>
class BinReplayCarElement : public QorReplayableElement<T, Interp> {
public:
    explicit BinReplayCarElement(int iPriority) : m_iPriority(iPriority) {}
    void RecordFrame(float) override {}
    int GetPriority() override { return m_iPriority; }

    int Points() const
    {
        int iPoints = 0;
        for (const auto& track : this->m_Tracks)
            iPoints += track.GetNbPoints();
        return iPoints;
    }
    // The chassis track a car may be put on (QorReplayCheck), within the area given.
    bool Placeable(const QorStageArea& area = QorStageArea()) const
    {
        if constexpr (std::is_same_v<T, QorVehicleReplayable>) {
            for (const auto& track : this->m_Tracks)
                if (QorReplayCheck::CheckChassisTrack(track, area, false, "BinReplayCar") != 0)
                    return false;
        }
        return true;
    }
    // Every track within its storage, its arrays the size of its count, its times in order.
    bool Sound() const
    {
        for (const auto& track : this->m_Tracks) {
            const int n = track.GetNbPoints();
            if (n < 0 || static_cast<uint32_t>(n) > track.Capacity() || track.GetPointsSize() != static_cast<uint32_t>(n) ||
                track.GetTimesSize() != static_cast<uint32_t>(n))
                return false;
            for (int i = 1; i < n; ++i)
                if (!(track.GetTime(i) >= track.GetTime(i - 1)))
                    return false;
        }
        return true;
    }

private:
    int m_iPriority;
};

class BinReplayCar {
public:
    using Breakables = BinReplayCarElement<QorVehicleBreakablesReplayable,
                                           QorVehicleBreakablesReplayable::QorVehicleBreakablesInterp>;
    using Wheel = BinReplayCarElement<QorPhysicWheelReplayable, QorPhysicWheelReplayable::QorPhysicWheelReplayableInterp>;
    using Chassis = BinReplayCarElement<QorVehicleReplayable, QorVehicleReplayable::QorVehicleReplayableInterp>;
    using Flames = BinReplayCarElement<QorVehicleMuzzleReplayable>;
    using Hud = BinReplayCarElement<QorHUDReplayable>;

    // The ghost's tracks are sized for a minute.
    static constexpr float kGhostLengthMs = 60000.f;

    BinReplayCar()
    {
        m_pManager = new QorReplayManager();
        Brenmor::Game::BaseObject::Desc desc;
        desc.name = Brenmor::StringId("QorReplayManager");
        m_pManager->Create(nullptr, &desc);
        Register(m_flames, "QorVehicleMuzzle", 1, false);
        Register(m_rearWheel, "QorPhysicWheel", 1, false);
        Register(m_chassis, "QorVehicle", 1, false);
        Register(m_breakables, "QorVehicleBreakables", 3, false);
        Register(m_frontWheel, "QorPhysicWheel", 1, false);
        Register(m_hud, "QorHUD", 1, false);
        Register(m_ghost, "QorVehicle", 1, true);
        m_pManager->SetGhostLength(kGhostLengthMs);
        m_pManager->AllocateRecordingMemory();
    }
    ~BinReplayCar()
    {
        for (QorReplayableInterface* p : Recorded())
            m_pManager->UnregisterElement(p);
        m_pManager->UnregisterElement(&m_ghost);
        m_pManager = nullptr;
    }
    BinReplayCar(const BinReplayCar&) = delete;
    BinReplayCar& operator=(const BinReplayCar&) = delete;

    QorReplayManager& Manager() { return *m_pManager; }
    // The one car of a fuzz run, made fresh for the next input (one level for the whole run).
    static BinReplayCar& FreshForInput()
    {
        static BinReplayCar* s_pCar = new BinReplayCar();
        s_pCar->FreshLevel();
        return *s_pCar;
    }
    // As at level ready: no recording, every track reserved anew.
    void FreshLevel()
    {
        m_pManager->ClearRecording();
        m_pManager->AllocateRecordingMemory();
    }
    int RecordedPoints() const
    {
        return m_breakables.Points() + m_frontWheel.Points() + m_rearWheel.Points() + m_chassis.Points() +
               m_flames.Points() + m_hud.Points();
    }
    bool RecordedSound() const
    {
        return m_breakables.Sound() && m_frontWheel.Sound() && m_rearWheel.Sound() && m_chassis.Sound() &&
               m_flames.Sound() && m_hud.Sound();
    }
    std::array<QorReplayableInterface*, 6> Recorded()
    {
        return {&m_breakables, &m_frontWheel, &m_rearWheel, &m_hud, &m_chassis, &m_flames};
    }

    Breakables m_breakables{0};
    Wheel m_frontWheel{7};
    Wheel m_rearWheel{8};
    Hud m_hud{11};
    Chassis m_chassis{12};
    Flames m_flames{16};
    Chassis m_ghost{12};

private:
    template <class E>
    static void Register(E& element, const char* pName, int iTracks, bool bExtra)
    {
        element.Register(pName, 1, bExtra);
        element.SetTrackCount(iTracks);
    }

    Brenmor::StrongPtr<QorReplayManager> m_pManager;
};
