#pragma once
// Effect snapshots: the inputs of a car's surface effects at one moment, kept in a small file
// (docs/fx-snapshot.md) so that a developer can look at the effects of that moment at leisure.
// The debug menu's "Take snapshot" writes one; the debug component below, placed on a car of
// a test level, reads it back into the car's surface effects.
#include <cstdint>
#include <string>

#include "platform/core/Intrusive.h"
#include "platform/math/Vector.h"
#include "platform/object/Component.h"

namespace Brenmor::Core {
class VirtualFile;
}

class QorVehicleSurfaceFx;

// The frozen inputs, in the file's order.
struct QorFxSnapshot {
    static constexpr uint32_t kByteOrderMark = 0x00112233u;
    static constexpr uint32_t kVersion = 1;
    static constexpr uint32_t kFileSize = 100; // bytes
    static constexpr uint32_t kKnownFlags = 0x7u;

    float fSpeedKmh = 0.f;
    float afLateralSlip[4] = {};      // FL RL FR RR
    float fMeanLateralSlip = 0.f;
    float afLongitudinalSlip[4] = {}; // FL RL FR RR
    float afWheelGroundSpeed[4] = {}; // m/s, FL FR RL RR
    Brenmor::Math::Vector3 vVelocityDir;
    Brenmor::Math::Vector3 vForwardDir;
    float fAverageLateralSlip = 0.f;
    uint32_t uMaterialWord = 0;
    bool bMaterialDiffers = false;
    bool bAnyWheelOnGround = false;
    bool bBraking = false;

    // The snapshot into an open file: mark, version, the 22 input words and the flags word; a
    // value that is not a finite number is written as 0. 0, or the file's status at the first
    // failing write.
    int Write(Brenmor::Core::VirtualFile& file) const;
    // The snapshot from an open file. A file written on a machine of the other byte order is
    // read right (its mark reads reversed). A mark of neither order, another version, a short
    // file, a value that is not a finite number or an unknown flag bit: the error is logged,
    // the status returned and *this left as it was.
    int Read(Brenmor::Core::VirtualFile& file);

    // Whole files. Writing makes the parent folder when missing (0x10000 when it cannot);
    // a partly written file stays. Reading fails as Read does, and when the file cannot be
    // opened.
    int WriteFile(const std::string& sPath) const;
    int ReadFile(const std::string& sPath);

    // The surface effects' inputs, and back (engine wear, yaw rate and the longitudinal term
    // are not part of a snapshot and are left alone).
    static QorFxSnapshot From(const QorVehicleSurfaceFx& fx);
    void ApplyTo(QorVehicleSurfaceFx& fx) const;
};

// Still shots of a car: placed on a car actor, it shows the surface effects of a saved
// snapshot file (every frame, even in the editor or with the game paused), spins the four
// wheels at a chosen speed and slows the particles down to a chosen time factor, easing
// towards it.
class QorVehicleSnapshot : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(QorVehicleSnapshot, Brenmor::GameServices::Component)

public:
    static constexpr float kParticleEaseRate = 1.5f; // particle time factor lost per second

    QorVehicleSnapshot(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);

    bool ShouldOwnerBeDynamic() const override { return true; }
    // Reads the named snapshot (when one is named) once the siblings exist.
    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    // The surface effects reset themselves when they start: the snapshot is read again
    // after (a refused file's status is returned; a file not there yet is logged and is no
    // failure; nothing is read without a file name or surface effects). Then the wheels are
    // found and the particles run at normal speed.
    int Start(Brenmor::Game::GameContext& context) override;
    // Spins the wheels by the frame's share of "Wheel speed" and eases the particle time
    // factor down towards its target.
    int Manage(Brenmor::Game::GameContext& context) override;
    // The particles run at normal speed again.
    int Stop(Brenmor::Game::GameContext& context) override;
    // A new "Snapshot filename" is read at once; a new "Particle time factor" is clamped to
    // 0..1 and applied at once.
    void OnPropertyModified(const Brenmor::StringId& name) override;
    // Reads the named file into the surface effects of the actor and logs what it shows: 0 on
    // success, 0x10000 without a file name, surface effects or file (logged), else the read's
    // status.
    int LoadSnapshot();
    // Status of the last read (0 when none was tried).
    int GetLastStatus() const { return m_iLastStatus; }
    // The wheel child actors in QorTyrePosition order, null until Start or when missing.
    Brenmor::GameServices::Actor* GetWheel(int iPosition) const { return m_apWheels[iPosition]; }
    float GetCurrentParticleTimeFactor() const { return m_fCurrentParticleTimeFactor; }

    std::string m_sSnapshotFilename;    // "Snapshot filename"
    float m_fWheelSpeed = 0.f;          // "Wheel speed", rad/s of wheel spin
    float m_fParticleTimeFactor = 1.f;  // "Particle time factor", target, 0..1
    float m_fOtherFactor = 1.f;
    uint32_t m_auReserved[4] = {};

private:
    // The particle time factor of the renderer's current render loop.
    static void SetRenderParticleTimeFactor(float fFactor);

    int m_iLastStatus = 0;
    Brenmor::GameServices::Actor* m_apWheels[4] = {}; // children of the owner, not owned
    float m_fCurrentParticleTimeFactor = 1.f;
};
