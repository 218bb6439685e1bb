// Whether two materials hold the same parameters: names, kinds and value bits, in the same
// order. For tests that compare a kept or skipped write against writing every frame.
#pragma once

#include <cstring>

#include "platform/render/Material.h"

namespace TestSupport {

inline bool SameMaterialParameters(const Brenmor::Graphics::Material& a, const Brenmor::Graphics::Material& b)
{
    const auto& pa = a.GetDefinition().GetParameters();
    const auto& pb = b.GetDefinition().GetParameters();
    if (pa.size() != pb.size())
        return false;
    for (size_t u = 0; u < pa.size(); ++u)
        if (!(pa[u].name == pb[u].name) || pa[u].eKind != pb[u].eKind ||
            std::memcmp(&pa[u].value, &pb[u].value, sizeof(pa[u].value)) != 0)
            return false;
    return true;
}

} // namespace TestSupport
