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

    // Loads the surfaces' physical materials, in surface order; one that fails to load
    // stays null (the file's error is logged). Always 0.
    int Start(Brenmor::Game::GameContext& context) override;
    // Gives the materials back. Always 0.
    int Stop(Brenmor::Game::GameContext& context) override;

    int GetSurfaceCount() const override { return kSurfaceCount; }
    const Brenmor::Physics::PhysicalMaterial* GetSurfaceMaterial(int iSurface) const override;
    float GetSurfaceFriction(int iSurface) const override;
    float GetSurfaceRollingDamping(int iSurface) const override;
    // The three tyre types of QorTyreType (tarmac, gravel, snow), named as it names them.
    int GetTyreTypeCount() const override { return kTyreTypeCount; }
    void ListTyreTypes(TyreTypeList& list) const override;
    // The tyre type of a QorTyreType name ("TYPE_GRAVEL"); an empty name gives the tarmac
    // tyre, and so does an unknown one, logged.
    int FindTyreType(const char* pName) const override;

    static constexpr int kTyreTypeCount = 3;

    // Physical materials of the surfaces, held from Start to Stop; null when not loaded.
    Brenmor::Physics::PhysicalMaterial* m_apMaterials[kSurfaceCount] = {};
    float m_afFriction[kSurfaceCount] = {1.f, 1.f, 1.f, 1.f, 1.f, 1.f, 1.f, 1.f, 1.f, 1.f}; // >= 0
    float m_afRollingDamping[kSurfaceCount] = {};                                             // >= 0

private:
    void ReleaseMaterials();
};
