// Live settings of a physics wheel: a tuned value reaches the wheel's blocks, and the grip
// curve is kept in order, the corrected points written back to the tree at the next frame.
#include <gtest/gtest.h>

#include "platform/debug/MenuDebug.h"
#include "platform/engine/GameContext.h"
#include "runtime/racing/settings/Va2SettingMgr.h"
#include "runtime/racing/vehicle/Va2CarRig.h"

using namespace Brenmor;

namespace {

class WheelSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (Va2PhysicWheel* pWheel : m_rig.m_apWheels)
            ASSERT_EQ(pWheel->Start(*Game::GameContext::s_pInstance), 0);
        m_pWheel = m_rig.m_apWheels[0];
    }
    void TearDown() override
    {
        for (Va2PhysicWheel* pWheel : m_rig.m_apWheels)
            pWheel->Stop(*Game::GameContext::s_pInstance);
    }
    void Set(const char* pKey, float f)
    {
        Va2SettingMgr& tree = *Va2SettingMgr::GetInstance();
        tree.SetFloat(tree.GetID(m_pWheel->GetSettingPrefix() + "." + pKey), f);
    }
    float Get(const char* pKey) const
    {
        Va2SettingMgr& tree = *Va2SettingMgr::GetInstance();
        return tree.GetFloat(tree.GetID(m_pWheel->GetSettingPrefix() + "." + pKey));
    }
    float Grip(int iPoint, int iCoordinate) const
    {
        return m_pWheel->GetTireData().mFrictionVsSlipGraph[iPoint][iCoordinate];
    }

    Va2Test::CarRig m_rig;
    Va2PhysicWheel* m_pWheel = nullptr;
};

} // namespace

TEST_F(WheelSettings, TunedValuesReachTheWheelAndAskForARestart)
{
    EXPECT_EQ(m_pWheel->GetSettingPrefix(), "Car.Va2PhysicWheel.front_left_wheel");
    Core::MenuDebug::SetNeedRestart(false);
    Set("Suspension Spring Strength", 42000.f);
    EXPECT_FLOAT_EQ(m_pWheel->GetSpringStrength(), 42000.f);
    EXPECT_TRUE(Core::MenuDebug::GetNeedRestart());
    EXPECT_FLOAT_EQ(m_rig.m_apWheels[1]->GetSpringStrength(), 35000.f) << "outside edit mode one wheel only";
    Set("Wheel Radius", -1.f);
    EXPECT_EQ(m_pWheel->GetWheelRadius(), 0.f);
    EXPECT_EQ(m_pWheel->GetWheelData().mMOI, 0.f);
    Set("Wheel Position.z", 0.5f);
    EXPECT_FLOAT_EQ(m_rig.m_apWheelActors[0]->GetLocalTransform().translation.z, 0.5f);
}

TEST(Va2PhysicWheelSettings, GripCurveIsKeptInOrder)
{
    struct Case {
        const char* pKey;
        float fValue;
        int iPoint, iCoordinate; // the point coordinate expected to move or stay
        float fExpected;
        const char* pBeforeKey = nullptr; // a setting made first, when the case needs one
        float fBefore = 0.f;
    };
    // Defaults: (0, 1), (0.1, 1), (1, 1).
    const Case cases[] = {
        {"Wheel Grip Curve.P1 y", 1.5f, 1, 1, 1.5f},  // P2 y raised to P1 y
        {"Wheel Grip Curve.P3 x", 0.1f, 1, 0, 0.f},   // onto P2 x: P2 x goes 0.1 below
        {"Wheel Grip Curve.P1 x", 0.3f, 0, 0, 0.f},   // P1 x stays at 0
        {"Wheel Grip Curve.P3 y", 1.4f, 1, 1, 1.4f},  // P3 y above P2 y raises P2 y
        // P2 y lowered under P1 y takes P1 y down with it while P1 y is at least 0.1; under
        // 0.1 the change of P2 y is refused
        {"Wheel Grip Curve.P2 y", 0.05f, 0, 1, 0.05f, "Wheel Grip Curve.P1 y", 0.11f},
        {"Wheel Grip Curve.P2 y", 0.05f, 0, 1, 0.05f, "Wheel Grip Curve.P1 y", 0.1f},
        {"Wheel Grip Curve.P2 y", 0.05f, 1, 1, 1.f, "Wheel Grip Curve.P1 y", 0.09f},
        {"Wheel Grip Curve.P2 y", 0.09f, 1, 1, 0.09f, "Wheel Grip Curve.P1 y", 0.09f}, // level is in order
    };
    for (const Case& c : cases) {
        Va2Test::CarRig rig;
        Va2PhysicWheel* pWheel = rig.m_apWheels[0];
        pWheel->Start(*Game::GameContext::s_pInstance);
        Va2SettingMgr& tree = *Va2SettingMgr::GetInstance();
        if (c.pBeforeKey) {
            tree.SetFloat(tree.GetID(pWheel->GetSettingPrefix() + "." + c.pBeforeKey), c.fBefore);
            pWheel->Manage(*Game::GameContext::s_pInstance); // the frame that settles a change
        }
        tree.SetFloat(tree.GetID(pWheel->GetSettingPrefix() + "." + c.pKey), c.fValue);
        EXPECT_NEAR(pWheel->GetTireData().mFrictionVsSlipGraph[c.iPoint][c.iCoordinate], c.fExpected, 1e-5f)
            << c.pKey << " = " << c.fValue;
        pWheel->Stop(*Game::GameContext::s_pInstance);
    }
}

// Raising P1 y is refused while P2 y is within 0.1 of the top; the next frame writes the
// kept value back into the tree.
TEST_F(WheelSettings, RefusedGripChangeIsWrittenBackNextFrame)
{
    Set("Wheel Grip Curve.P2 y", 2.45f);
    EXPECT_FLOAT_EQ(Grip(1, 1), 2.45f);
    m_pWheel->Manage(*Game::GameContext::s_pInstance);
    Set("Wheel Grip Curve.P1 y", 2.5f);
    EXPECT_FLOAT_EQ(Grip(0, 1), 1.f);
    EXPECT_FLOAT_EQ(Get("Wheel Grip Curve.P1 y"), 2.5f) << "not written back yet";
    m_pWheel->Manage(*Game::GameContext::s_pInstance);
    EXPECT_FLOAT_EQ(Get("Wheel Grip Curve.P1 y"), 1.f);
    EXPECT_FLOAT_EQ(Get("Wheel Grip Curve.P2 y"), 2.45f);
}

TEST_F(WheelSettings, SuspensionHitBecomesTheContact)
{
    m_pWheel->m_raycastHit.valid = true;
    m_pWheel->m_raycastHit.position = Math::Vector3(1.f, 2.f, -0.3f);
    m_pWheel->m_raycastHit.normal = Math::Vector3(0.f, 0.f, 1.f);
    m_pWheel->m_raycastHit.distance = 0.4f;
    m_pWheel->ApplySuspensionHit();
    EXPECT_FLOAT_EQ(m_pWheel->m_fContactHeight, -0.3f);
    EXPECT_FLOAT_EQ(m_pWheel->m_fHitDistance, 0.4f);
    m_pWheel->m_raycastHit.valid = false;
    m_pWheel->m_raycastHit.distance = 9.f;
    m_pWheel->ApplySuspensionHit();
    EXPECT_FLOAT_EQ(m_pWheel->m_fHitDistance, 0.4f) << "an invalid hit changes nothing";
}
