#pragma once
// The game's world physics: ten drivable surfaces (in the order of QorSurfaceTypes) with a
// friction and a rolling damping each, edited in the level.
#include "runtime/racing/world/Va2WorldPhysic.h"
#include "platform/core/Intrusive.h"

class QorWorldPhysic : public Va2WorldPhysic {
    QMU_DECLARE_COMPONENT(QorWorldPhysic, Va2WorldPhysic)

public:
    static constexpr int kSurfaceCount = 10;
    // Physical-material file of each surface, by surface index.
    static const char* const kMaterialFiles[kSurfaceCount];

    QorWorldPhysic(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorWorldPhysic() override;

    int GetSurfaceCount() const override { return kSurfaceCount; }
    const Brenmor::Physics::PhysicalMaterial* GetSurfaceMaterial(int iSurface) const override;
    float GetSurfaceFriction(int iSurface) const override;
    float GetSurfaceRollingDamping(int iSurface) const override;
    // The three tyre types of QorTyreType (tarmac, gravel, snow), named as it names them.
    int GetTyreTypeCount() const override { return kTyreTypeCount; }
    void ListTyreTypes(TyreTypeList& list) const override;
    // The tyre type of a QorTyreType name ("TYPE_GRAVEL"); an unknown name is logged and
    // gives the tarmac tyre.
    int FindTyreType(const char* pName) const override;

    static constexpr int kTyreTypeCount = 3;

    // Physical materials of the surfaces; null until the level starts.
    const Brenmor::Physics::PhysicalMaterial* m_apMaterials[kSurfaceCount] = {};
    float m_afFriction[kSurfaceCount] = {1.f, 1.f, 1.f, 1.f, 1.f, 1.f, 1.f, 1.f, 1.f, 1.f}; // >= 0
    float m_afRollingDamping[kSurfaceCount] = {};                                             // >= 0
};
