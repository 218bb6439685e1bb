#pragma once
// The level's drivable surfaces and tyre types as the vehicle physics sees them. A level
// holds one; the last one constructed is the process-wide instance. The base answers one
// surface of friction 1 and one tyre type; the game's world physics overrides these.
#include <string>
#include <utility>
#include <vector>

#include "platform/object/Component.h"

namespace Brenmor::Physics {
class PhysicalMaterial;
}

class Va2WorldPhysic : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(Va2WorldPhysic, Brenmor::GameServices::Component)

public:
    static Va2WorldPhysic* s_pInstance;

    Va2WorldPhysic(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~Va2WorldPhysic() override;

    // (tyre type value, name) entries of ListTyreTypes.
    using TyreTypeList = std::vector<std::pair<int, std::string>>;

    virtual int GetSurfaceCount() const { return 1; }
    // The physics material of a surface; none in the base.
    virtual const Brenmor::Physics::PhysicalMaterial* GetSurfaceMaterial(int iSurface) const { return nullptr; }
    virtual float GetSurfaceFriction(int iSurface) const { return 1.f; }
    virtual float GetSurfaceRollingDamping(int iSurface) const { return 0.f; }
    virtual int GetTyreTypeCount() const { return 1; }
    virtual void ListTyreTypes(TyreTypeList& list) const {}
    virtual int FindTyreType(const char* pName) const { return 0; }
};
