#pragma once
// Grip of one wheel's tyre for each tyre type and surface, with tyre wear and wet tarmac.
// The 30 friction values are the reflected properties; while editing, a changed value is
// copied to the other wheel of the same axle, so that an axle's two tyres stay alike (the
// drive train reads each wheel's own grip).
#include <cstdint>

#include "runtime/racing/wheel/Va2TyreGrip.h"

class QorTyreGrip : public Va2TyreGrip {
    QMU_DECLARE_COMPONENT(QorTyreGrip, Va2TyreGrip)

public:
    static constexpr int kTyreTypes = 3; // QorTyreType: tarmac, gravel, snow
    static constexpr int kSurfaces = 10; // QorSurfaceTypes: TARMAC .. WATER

    QorTyreGrip(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);

    // Each stage starts on new, dry tyres: wear and wetness are cleared, the friction table
    // and the wet tarmac factor stay.
    int Start(Brenmor::Game::GameContext& context) override;

    // (1 - wear) x friction, times the wet tarmac factor on TARMAC while the road is wet.
    float GetGripFactor(int32_t iTyreType, int32_t iSurfaceType) override;

    // Copies the whole friction table to the tyre grip of every other wheel of the drive
    // train on this wheel's axle. Nothing without a drive train above this wheel or without
    // this wheel's physics wheel.
    void SyncOtherWheels();

    // Each row stores max(value, 0) into its friction value, then syncs while editing.
    void AfterFrictionSet(const Brenmor::StringId& name);

    float GetFriction(int iTyreType, int iSurface) const { return m_afFriction[iTyreType * kSurfaces + iSurface]; }
    float GetWear(int iTyreType, int iSurface) const { return m_afWear[iTyreType * kSurfaces + iSurface]; }
    void SetWear(int iTyreType, int iSurface, float fWear) { m_afWear[iTyreType * kSurfaces + iSurface] = fWear; }

    // Tables by tyre type (row) and surface (column): element tyre type x 10 + surface.
    float m_afFriction[kTyreTypes * kSurfaces]; // grip factor, >= 0; 1 at construction
    float m_afWear[kTyreTypes * kSurfaces] = {}; // tyre wear 0-1
    float m_fWetness = 0.f;                      // road wetness, > 0 is wet
    float m_fWetTarmacFactor = 0.95f;            // grip on TARMAC while wet
};
