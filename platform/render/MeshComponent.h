#pragma once
// The engine's mesh component: the drawn model of an actor. Headless it keeps the model's
// path and, through the render entity, whether the model is shown.
#include <string>

#include "platform/object/ComponentBases.h"

namespace Brenmor::GameServices {

class Mesh : public RenderEntity {
    QMU_DECLARE_COMPONENT(Mesh, RenderEntity)

public:
    Mesh(Actor& owner, CreationDesc& desc) : RenderEntity(owner, desc) {}

    // Path of the model file; empty when the mesh has no model.
    const std::string& GetModelPath() const { return m_sModel; }
    void SetModelPath(const std::string& sModel) { m_sModel = sModel; }
    bool HasModel() const { return !m_sModel.empty(); }

private:
    std::string m_sModel;
};

} // namespace Brenmor::GameServices
