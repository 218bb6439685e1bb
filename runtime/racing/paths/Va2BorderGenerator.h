#pragma once
// Level-editing tool on a path actor: finds the road edges around the racing line on the
// collision mesh and writes them out as "<path>_Right" and "<path>_Left" path actors.
#include <string>
#include <vector>

#include "platform/math/Vector.h"
#include "platform/object/Component.h"
#include "platform/object/ValueTypes.h"

class Va2FastPath;

class Va2BorderGenerator : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(Va2BorderGenerator, Brenmor::GameServices::Component)

public:
    Va2BorderGenerator(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~Va2BorderGenerator() override;

    // "Road surfaces Id": the getter hands out a copy, the setter replaces the list.
    std::vector<std::string> GetRoadSurfaceIds() const { return m_vRoadSurfaceIds; }
    void SetRoadSurfaceIds(const std::vector<std::string>& ids) { m_vRoadSurfaceIds = ids; }

    bool m_bRegenerate = false;                            // run the generation at the next edit frame
    Brenmor::GameServices::EntityProperty m_collisionMesh; // actor with the road's rigid body
    float m_fConnectionTolerance = 1.f;                    // m; kept, unused by the generation
    float m_fPointMaxDistanceToPath = 50.f;                // m
    float m_fPointMaxDistanceAbovePath = 5.f;              // m, along the local up vector
    float m_fMinDistanceBetweenPoints = 0.5f;              // m

protected:
    std::vector<std::string> m_vRoadSurfaceIds;            // surface flags that count as road
    std::vector<Brenmor::Math::Vector3> m_vRightBorder;    // along the path
    std::vector<Brenmor::Math::Vector3> m_vLeftBorder;
    Va2FastPath* m_pPath = nullptr;                        // only during a generation
};
