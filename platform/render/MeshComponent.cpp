#include "platform/render/MeshComponent.h"

#include "platform/object/MemberMap.h"

namespace Brenmor::GameServices {

QMU_IMPLEMENT_TYPE(Mesh, "Brenmor::GameServices::Mesh", RenderEntity)

void Mesh::RegisterMembers()
{
    Core::MemberTable<Mesh> t;
    if (!t.IsNew())
        return;
    t.Field("Model", &Mesh::m_sModel);
}

} // namespace Brenmor::GameServices
