// The vehicle effect pool: its table, loading one instance per step, handing out free
// instances and refusing when all run, releasing and stopping.
#include "game/vehicle/fx/QorVehicleFxPool.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/render/ParticleEffects.h"

namespace {

using Brenmor::Graphics::GraphNode;
using Brenmor::Graphics::HHParticleEffectInstance;
using Brenmor::Graphics::HHParticlesManager;
using Brenmor::Math::Matrix34;

// Sum of the pool counts of effects 0 to 28, checked against the pool's own table in the first
// test. The loading tests count their steps with it, so a changed pool count must be carried over
// here.
constexpr int kTotalInstances = 61;

// The pool and the particle manager are process-wide singletons, so the fixture replaces both
// around each test. A test therefore begins with a created but empty pool and a load count of
// zero.
class QorVehicleFxPoolTest : public ::testing::Test {
protected:
    QorVehicleFxPoolTest()
    {
        HHParticlesManager::ResetInstance();
        // The result is ignored on purpose: with no pool left over, which is the usual case, this
        // returns 0x10000.
        QorVehicleFxPool::DestroyInstance();
        // EXPECT and not ASSERT, because a fatal gtest assertion returns from its function and
        // cannot be used in a constructor.
        EXPECT_EQ(QorVehicleFxPool::CreateInstance(), 0);
        m_pPool = QorVehicleFxPool::s_pInstance;
    }
    ~QorVehicleFxPoolTest() override
    {
        // Also runs after the test that has already destroyed the pool, so a failing result is
        // acceptable here.
        QorVehicleFxPool::DestroyInstance();
        HHParticlesManager::ResetInstance();
    }
    // Loads step by step; the number of calls until one reports done.
    int LoadBySteps()
    {
        // The bound lies far above the 61 steps of a full load. A pool that never reports done
        // ends in -1 and a failed comparison instead of a hanging test.
        for (int iCalls = 1; iCalls <= 1000; ++iCalls) {
            bool bDone = false;
            EXPECT_EQ(m_pPool->LoadStep(bDone), 0);
            if (bDone)
                return iCalls;
        }
        return -1;
    }
    // Counts successful loads only: a spawner that fails leaves the number where it was.
    static int Loads() { return HHParticlesManager::GetInstance().GetLoadCount(); }

    QorVehicleFxPool* m_pPool = nullptr;
};

TEST_F(QorVehicleFxPoolTest, EachEffectNamesItsSpawnerAndPoolCount)
{
    struct Case {
        int iValue;
        const char* pPath;
        uint32_t uCount;
    };
    // A sample of the table, with values from its first to its last effect. The sum below covers
    // the counts of the effects not listed.
    const Case kCases[] = {
        {0, "PARTICLES/TARMAC/TARMAC_SMOKE_BRAKE.PKFX/Spawner", 4},
        {3, "PARTICLES/DIRT_BACK.PKFX/Spawner", 1},
        {4, "PARTICLES/DIRT_TRAIL.PKFX/Spawner", 2},
        {13, "PARTICLES/DRIFT/DRIFT_TURN_WHEEL_SMOKE.PKFX/Spawner", 1},
        {16, "PARTICLES/IMPACTS/IMPACT_SPARKS.PKFX/Spawner", 10},
        {17, "PARTICLES/IMPACTS/IMPACT_BUSH.PKFX/Spawner", 2},
        {23, "PARTICLES/IMPACTS/IMPACT_HEATHER.PKFX/Spawner", 2},
        {26, "PARTICLES/WATER/WATER_REAR_WHEEL.PKFX/Spawner", 2},
        {28, "PARTICLES/MOTOR/MOTOR_SMOKE.PKFX/Spawner", 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.iValue);
        EXPECT_STREQ(QorVehicleFxPool::MakeEffect(c.iValue).GetName(), c.pPath);
        EXPECT_EQ(QorVehicleFxPool::GetPoolCount(c.iValue), c.uCount);
    }
    // 29 is one past the last effect. It still gives a name, the end marker, but its pool count is
    // 0, as for a negative value.
    EXPECT_STREQ(QorVehicleFxPool::MakeEffect(29).GetName(), "The end");
    uint32_t uTotal = 0;
    for (int i = 0; i < 29; ++i)
        uTotal += QorVehicleFxPool::GetPoolCount(i);
    // The nine cases above add up to 25, so the other twenty effects must share the remaining 36
    // instances.
    EXPECT_EQ(uTotal, static_cast<uint32_t>(kTotalInstances));
    EXPECT_EQ(QorVehicleFxPool::GetPoolCount(29), 0u);
    EXPECT_EQ(QorVehicleFxPool::GetPoolCount(-1), 0u);
}

TEST_F(QorVehicleFxPoolTest, EachStepLoadsOneInstanceAndTheLastOneReportsDone)
{
    EXPECT_FALSE(m_pPool->IsLoaded());
    for (int i = 1; i <= kTotalInstances; ++i) {
        // Starts as the opposite of what the first 60 calls must answer, so a step that forgets to
        // write the flag is caught.
        bool bDone = true;
        ASSERT_EQ(m_pPool->LoadStep(bDone), 0);
        EXPECT_EQ(Loads(), i);
        // Call 61 both loads the last instance and reports done; no extra empty call is needed to
        // learn that loading is over.
        EXPECT_EQ(bDone, i == kTotalInstances) << "call " << i;
    }
    EXPECT_TRUE(m_pPool->IsLoaded());
    // the order: every slot of an effect before the next effect
    const HHParticleEffectInstance* pLast = m_pPool->GetInstances(28)[0].Get();
    ASSERT_NE(pLast, nullptr);
    EXPECT_EQ(pLast->GetSpawnerPath(), "PARTICLES/MOTOR/MOTOR_SMOKE.PKFX/Spawner");

    // finished: more steps keep saying done and load nothing
    for (int i = 0; i < 3; ++i) {
        bool bDone = false;
        EXPECT_EQ(m_pPool->LoadStep(bDone), 0);
        EXPECT_TRUE(bDone);
    }
    EXPECT_EQ(Loads(), kTotalInstances);
    EXPECT_EQ(m_pPool->LoadAll(), 0);
    EXPECT_EQ(Loads(), kTotalInstances) << "a loaded pool loads nothing more";
}

TEST_F(QorVehicleFxPoolTest, AfterReleaseLoadingStartsAgainFromTheFirstSlot)
{
    // Six steps fill the four slots of effect 0 and two beyond it, so the release finds the load
    // cursor in a later effect.
    for (int iStepsBefore : {kTotalInstances, 6}) { // released loaded, and half-way through a load
        SCOPED_TRACE(iStepsBefore);
        for (int i = 0; i < iStepsBefore; ++i) {
            bool bDone = false;
            ASSERT_EQ(m_pPool->LoadStep(bDone), 0);
        }
        m_pPool->ReleaseAll();
        EXPECT_FALSE(m_pPool->IsLoaded());
        for (int iValue = 0; iValue < 29; ++iValue)
            for (const QorVehicleFxPool::InstancePtr& p : m_pPool->GetInstances(iValue))
                EXPECT_EQ(p.Get(), nullptr) << iValue;
        bool bDone = true;
        ASSERT_EQ(m_pPool->LoadStep(bDone), 0);
        EXPECT_FALSE(bDone);
        EXPECT_NE(m_pPool->GetInstances(0)[0].Get(), nullptr);
        // Only slot 0 is filled, which shows that the cursor went back to the start and did not
        // carry on from where it stood.
        EXPECT_EQ(m_pPool->GetInstances(0)[1].Get(), nullptr);
        // The step above already loaded one instance, so 60 more calls complete the 61.
        EXPECT_EQ(LoadBySteps(), kTotalInstances - 1);
        // Empties the pool for the next round, whose six steps would otherwise meet a loaded pool
        // and load nothing.
        m_pPool->ReleaseAll();
    }
}

TEST_F(QorVehicleFxPoolTest, AFailingSpawnerStopsLoadingAtItsSlotUntilItLoads)
{
    HHParticlesManager::GetInstance().SetSpawnerFails("PARTICLES/DIRT_BACK.PKFX/Spawner"); // value 3, after 12 instances
    for (int i = 0; i < 12; ++i) {
        bool bDone = true;
        ASSERT_EQ(m_pPool->LoadStep(bDone), 0);
        EXPECT_FALSE(bDone);
    }
    // The second try shows that the error repeats and that the failing slot is not skipped.
    for (int i = 0; i < 2; ++i) {
        bool bDone = true;
        EXPECT_EQ(m_pPool->LoadStep(bDone), 0x10000) << "try " << i;
    }
    EXPECT_EQ(Loads(), 12);
    EXPECT_FALSE(m_pPool->IsLoaded());
    // Effect 3 has a single slot, so a cursor that moved on after the first failure would have
    // filled this one on the second try.
    EXPECT_EQ(m_pPool->GetInstances(4)[0].Get(), nullptr) << "the cursor stayed on the failing slot";
    EXPECT_EQ(m_pPool->LoadAll(), 0x10000);
    EXPECT_FALSE(m_pPool->IsLoaded());
}

TEST_F(QorVehicleFxPoolTest, HandsOutFreeInstancesAndRefusesWhenAllRun)
{
    EXPECT_EQ(m_pPool->FindFree(QorVehicleFxPool::MakeEffect(16)), nullptr) << "nothing before loading";
    ASSERT_EQ(m_pPool->LoadAll(), 0);
    const QorVehicleFxPoolEffect sparks = QorVehicleFxPool::MakeEffect(16);
    Brenmor::StrongPtr<GraphNode> pParent(new GraphNode()); // nodes hold their children strongly
    GraphNode& parent = *pParent;
    HHParticleEffectInstance* apTaken[10] = {};
    for (HHParticleEffectInstance*& p : apTaken) {
        // Acquiring also starts the instance, and running is what marks it as taken.
        p = m_pPool->Acquire(&parent, Matrix34(), sparks);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->Running());
        EXPECT_EQ(p->GetSpawnerPath(), "PARTICLES/IMPACTS/IMPACT_SPARKS.PKFX/Spawner");
    }
    // With all ten running the caller gets null; no running effect is cut short to serve a new
    // one, so callers must check the pointer.
    EXPECT_EQ(m_pPool->Acquire(&parent, Matrix34(), sparks), nullptr) << "the eleventh spark";
    EXPECT_EQ(m_pPool->AcquireAtWorld(Matrix34(), &parent, sparks), nullptr);
    EXPECT_NE(m_pPool->Acquire(&parent, Matrix34(), QorVehicleFxPool::MakeEffect(17)), nullptr) << "other lists are apart";

    apTaken[6]->Stop(); // that effect has finished
    // Stopping is enough to give an instance back. Only the seventh slot is free, so the same
    // pointer must return.
    EXPECT_EQ(m_pPool->AcquireAtWorld(Matrix34(), &parent, sparks), apTaken[6]);
    EXPECT_EQ(m_pPool->Acquire(&parent, Matrix34(), sparks), nullptr);
}

TEST_F(QorVehicleFxPoolTest, InstancesStartWhereTheirParentPutsThem)
{
    ASSERT_EQ(m_pPool->LoadAll(), 0);
    Brenmor::StrongPtr<GraphNode> pRoot(new GraphNode()), pParent(new GraphNode());
    GraphNode& root = *pRoot;
    GraphNode& parent = *pParent;
    root.AddChild(&parent);
    Matrix34 rootLocal, parentLocal, local;
    rootLocal.translation = {100.f, 0.f, 0.f};
    parentLocal.xAxis = {0.f, 1.f, 0.f}; // a quarter turn about Z
    parentLocal.yAxis = {-1.f, 0.f, 0.f};
    parentLocal.translation = {0.f, 10.f, 0.f};
    local.translation = {1.f, 2.f, 3.f};
    root.SetLocalMatrix(rootLocal);
    parent.SetLocalMatrix(parentLocal);

    // The matrix given here is relative to the parent, while the start matrix checked below is in
    // world space.
    HHParticleEffectInstance* p = m_pPool->Acquire(&parent, local, QorVehicleFxPool::MakeEffect(0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetParentNode(), &parent);
    EXPECT_TRUE(p->m_bEnabled);
    EXPECT_TRUE(p->m_bLocalMatrixChanged);
    // (1, 2, 3) turned a quarter about Z is (-2, 1, 3); then up by 10 and along by 100
    const Brenmor::Math::Vector3 at = p->GetStartMatrix().translation;
    EXPECT_FLOAT_EQ(at.x, 98.f);
    EXPECT_FLOAT_EQ(at.y, 11.f);
    EXPECT_FLOAT_EQ(at.z, 3.f);

    Matrix34 world;
    world.translation = {5.f, 6.f, 7.f};
    HHParticleEffectInstance* q = m_pPool->AcquireAtWorld(world, &parent, QorVehicleFxPool::MakeEffect(0));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->GetParentNode(), &parent);
    // The world matrix is taken as it is, although the instance hangs under the parent. Run
    // through the parent's transforms, (5, 6, 7) would have ended at x = 94.
    EXPECT_FLOAT_EQ(q->GetStartMatrix().translation.x, 5.f);
    EXPECT_FLOAT_EQ(q->GetWorldMatrix().translation.z, 7.f);

    // stopping everything gives them back, off their parent
    m_pPool->StopAll();
    EXPECT_FALSE(p->Running());
    EXPECT_FALSE(q->Running());
    EXPECT_EQ(p->GetParentNode(), nullptr);
    // Both instances hung here, so an empty child list shows that each was unlinked as well as
    // stopped.
    EXPECT_EQ(parent.GetChildNode(), nullptr);
}

TEST_F(QorVehicleFxPoolTest, StopAllOnAPoolThatIsNotLoadedDoesNothing)
{
    bool bDone = false;
    // One step of 61 gives a real instance to work with while the pool still counts as not loaded.
    ASSERT_EQ(m_pPool->LoadStep(bDone), 0);
    HHParticleEffectInstance* p = m_pPool->GetInstances(0)[0].Get();
    ASSERT_NE(p, nullptr);
    Brenmor::StrongPtr<GraphNode> pParent(new GraphNode()); // nodes hold their children strongly
    GraphNode& parent = *pParent;
    // Linked and started directly, without Acquire, so that there is a running effect for StopAll
    // to leave alone.
    p->LinkToNode(&parent);
    p->Start(Matrix34());
    m_pPool->StopAll();
    EXPECT_TRUE(p->Running());
    EXPECT_EQ(p->GetParentNode(), &parent);
}

TEST_F(QorVehicleFxPoolTest, CreatingTwiceAndDestroyingNothingFail)
{
    // A second creation is refused and the existing pool stays in place, so pointers to it remain
    // valid.
    EXPECT_EQ(QorVehicleFxPool::CreateInstance(), 0x10000);
    EXPECT_EQ(QorVehicleFxPool::s_pInstance, m_pPool);
    // From here on m_pPool points to a destroyed pool, so the rest of the test goes through the
    // static members only.
    EXPECT_EQ(QorVehicleFxPool::DestroyInstance(), 0);
    EXPECT_EQ(QorVehicleFxPool::s_pInstance, nullptr);
    EXPECT_EQ(QorVehicleFxPool::DestroyInstance(), 0x10000);
}

} // namespace
