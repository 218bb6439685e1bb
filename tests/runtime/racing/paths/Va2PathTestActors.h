#pragma once
// Path actors for the racing-line tests: a path actor with its Va2FastPathComp and one
// child per control point, named "<path>_<index>", each optionally carrying a value.
#include <optional>
#include <string>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "runtime/racing/paths/Va2FastPathComp.h"

namespace Va2PathTest {

struct ControlPoint {
    Brenmor::Math::Vector3 position;
    std::optional<float> value; // a Va2FastValuePathComp with this "Value" when set
};

// Adds the path component (with "Loop") and the control points under the actor.
inline Va2FastPathComp* MakePath(Brenmor::GameServices::Actor& actor, const std::vector<ControlPoint>& points,
                                 bool bLoop = false)
{
    Va2FastPathComp* pComp = QorTest::AddComponent<Va2FastPathComp>(actor);
    pComp->m_bLoop = bLoop;
    auto* pFactory = Brenmor::GameServices::ObjectFactory::GetInstance();
    for (size_t i = 0; i < points.size(); ++i) {
        const std::string sName = std::string(actor.GetName().c_str()) + "_" + std::to_string(i);
        Brenmor::GameServices::Actor* pChild = pFactory->CreateActor(Brenmor::StringId(sName.c_str()), 0, &actor);
        pChild->SetPos(points[i].position);
        if (points[i].value) {
            auto* pValue = QorTest::AddComponent<Va2FastValuePathComp>(*pChild);
            pValue->m_fValue = *points[i].value;
        }
    }
    return pComp;
}

// Control points every fStep metres along +Y from (x, y0, 0), iCount of them.
inline std::vector<ControlPoint> StraightAlongY(float x, float y0, float fStep, int iCount)
{
    std::vector<ControlPoint> points;
    for (int i = 0; i < iCount; ++i)
        points.push_back({{x, y0 + fStep * static_cast<float>(i), 0.f}, std::nullopt});
    return points;
}

} // namespace Va2PathTest
