#pragma once
// Breakable parts of the game's car, recorded and replayed. All damage behaviour is the
// racing library's; this class adds the parts' recording for replays and ghosts:
//  - track 0, the state track: which element each part that never comes off shows, one
//    state list per change;
//  - one transform track per part that has a hanging (Physic) element, in part order: where
//    its body is, which element it shows and which of its joints broke.
// A part that stays Clean is sampled once; its later samples wait in a three-entry ring and
// are written only when the part leaves Clean, so the lead-up to a breakage is kept. A loose
// part whose body rests stops adding points. No property of its own. In the rally school
// nothing is recorded.
#include <cstdint>
#include <vector>

#include "game/replay/QorReplayableElement.h"
#include "game/vehicle/QorVehicleBreakablesReplayable.h"
#include "runtime/racing/vehicle/Va2VehicleBreakables.h"

class QorVehicleBreakables
    : public Va2VehicleBreakables,
      public QorReplayableElement<QorVehicleBreakablesReplayable,
                                  QorVehicleBreakablesReplayable::QorVehicleBreakablesInterp> {
    QMU_DECLARE_COMPONENT(QorVehicleBreakables, Va2VehicleBreakables)

public:
    using Element =
        QorReplayableElement<QorVehicleBreakablesReplayable, QorVehicleBreakablesReplayable::QorVehicleBreakablesInterp>;
    // An actor carrying this flag is neither recorded nor replayed.
    static constexpr uint32_t kActorFlagNotReplayed = 0x10;
    // The level whose cars record no parts.
    static constexpr const char* kUnrecordedLevel = "ALL_RALLYSCHOOL";
    // Pending samples kept per transform track while its part is Clean.
    static constexpr int kPendingPerTrack = 3;

    // One sample of a Clean part that may be written later.
    struct PendingTransform {
        float fTimeMs = 0.f;
        QorVehicleBreakablesReplayable record;
    };

    QorVehicleBreakables(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorVehicleBreakables() override;

    // Engine component.
    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    int Start(Brenmor::Game::GameContext& context) override;
    int Manage(Brenmor::Game::GameContext& context) override;
    using Va2VehicleBreakables::Stop;

    // Recorded element: registers, then one state track and a transform track per part
    // with a Physic element.
    int Start() override;
    using Element::Stop;
    void RecordFrame(float fTimeMs) override {}
    void RecordPhysicsStep(float fTimeMs) override;
    void ReplayFrame(float fTimeMs, float fLengthMs) override {}
    void ReplayPhysicsStep(float fTimeMs, float fLengthMs) override;
    void ReserveStorageForDuration(Brenmor::Memory::LinearAllocator* pPool, float fPeriodSeconds,
                                   float fDurationSeconds) override;
    int GetStorageSize(float fPeriodSeconds, float fDurationSeconds) override;
    int GetPriority() override { return 0; } // first in the replay file

    // The part's first element of type Physic, or null.
    static BreakableState* FindPhysicState(BreakableData& part);
    // The transform sample of a part with a Physic element, as recorded now.
    static QorVehicleBreakablesReplayable MakeTransformSample(const BreakableData& part, BreakableState& physic);
    int TransformTrackCount() const { return m_Tracks.empty() ? 0 : static_cast<int>(m_Tracks.size()) - 1; }

    std::vector<PendingTransform> m_aPendingTransforms; // kPendingPerTrack per track
    std::vector<int32_t> m_aRingPositions;              // per track: next pending entry to write, 0..2
    QorVehicleBreakablesReplayable m_LastStateRecord;   // last record put on the state track
    int32_t m_iNbStateParts = 0;                         // parts without a Physic element

private:
    bool IsSkipped() const;
    // Counts the parts again and sizes the pending and ring arrays (zeroed) for iTracks tracks.
    int CountParts();
    void ResetPending(int iTracks);
    // Makes the part's element of that type current (only for an enabled part); false when
    // the part has no such element.
    bool ShowRecordedState(BreakableData& part, uint8_t uType);
};
