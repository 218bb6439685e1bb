// A level's spline component: its points come from the level file, in the actor's frame. A
// list it refuses is logged with the actor's name and leaves the line as it was; a list it
// takes gives a curve whose nearest place to a car is a real point.
#include "platform/world/SplineComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/engine/LevelFile.h"
#include "platform/math/CatmullSpline.h"
#include "platform/object/Actor.h"
#include "platform/object/ComponentCreator.h"
#include "platform/object/ObjectFactory.h"

using namespace Brenmor;
using GameServices::Actor;
using GameServices::ObjectFactory;
using GameServices::Spline;

namespace {

class SplineComponentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ObjectFactory::ResetInstance();
        GameServices::RegisterComponent<Spline>(ObjectFactory::GetInstance());
    }
    void TearDown() override
    {
        if (m_pActor)
            ObjectFactory::GetInstance()->DestroyActor(m_pActor);
        ObjectFactory::ResetInstance();
    }
    // The level's actor "Line" with its spline, as the level loader builds it.
    Spline* Build(const std::string& sPoints)
    {
        const std::string sLevel = "<level><actor name=\"Line\"><transform position=\"100 0 0\"/>"
                                   "<component type=\"Spline\"><property name=\"Points\" value=\"" +
                                   sPoints + "\"/></component></actor></level>";
        std::vector<GameServices::ActorDesc> descs;
        if (Game::LevelFile::ParseLevelText(sLevel, "DATA:/LEVELS/LINE.PLM", descs) != 0 || descs.size() != 1)
            return nullptr;
        m_pActor = ObjectFactory::GetInstance()->CreateActorFromDesc(descs[0]);
        return m_pActor ? GameServices::GetComponent<Spline>(m_pActor) : nullptr;
    }

    Actor* m_pActor = nullptr;
};

} // namespace

// Points within 1000 km of the actor along each axis are taken, the bound itself included;
// one farther is refused with the actor's name and the line keeps its points, its nearest
// place to a car a real point either way.
TEST_F(SplineComponentTest, PointsFartherThan1000KmFromTheActorAreRefused)
{
    Spline* pLine = Build("-20 5 0  0 5 0  20 5 0");
    ASSERT_NE(pLine, nullptr);
    const std::vector<float> afBefore = {-20.f, 5.f, 0.f, 0.f, 5.f, 0.f, 20.f, 5.f, 0.f};
    ASSERT_EQ(pLine->GetPoints(), afBefore);
    struct Case {
        const char* pPoints;
        std::vector<float> afTaken; // empty: refused
    } const cases[] = {
        {"0 0 0  1000000 0 0", {0.f, 0.f, 0.f, 1.0e6f, 0.f, 0.f}},             // at the bound
        {"0 0 0  0 -1000000 0", {0.f, 0.f, 0.f, 0.f, -1.0e6f, 0.f}},           // at the bound, behind
        {"0 0 0  0 0 999999.9375", {0.f, 0.f, 0.f, 0.f, 0.f, 999999.9375f}},   // just inside
        {"0 0 0  1000000.0625 0 0", {}},                                        // just outside
        {"0 0 0  0 -1000000.0625 0", {}},                                       // just outside, behind
        {"0 0 0  1e38 1e38 0", {}}, // finite, but the curve's squared lengths overflow
    };
    for (const Case& c : cases) {
        // each row starts from the first line, so a refusal shows as that line kept
        pLine->SetPoints(afBefore);
        Core::LogCapture capture;
        ASSERT_EQ(pLine->SetPropertyFromText(StringId("Points"), c.pPoints), 0) << c.pPoints;
        const bool bTaken = !c.afTaken.empty();
        EXPECT_EQ(pLine->GetPoints(), bTaken ? c.afTaken : afBefore) << c.pPoints;
        EXPECT_EQ(capture.Contains("Line: point 1 lies farther than 1000 km from the actor", Core::LOG_ERROR), !bTaken)
            << c.pPoints;
        const GameServices::CatmullSpline* pCurve = pLine->GetWorldSpline();
        ASSERT_NE(pCurve, nullptr) << c.pPoints;
        const GameServices::SplineProjection nearest = pCurve->ProjectOnSpline(Math::Vector3(100.f, 3.f, 1.f));
        EXPECT_TRUE(std::isfinite(nearest.point.x) && std::isfinite(nearest.point.y) && std::isfinite(nearest.point.z))
            << c.pPoints;
    }
}
