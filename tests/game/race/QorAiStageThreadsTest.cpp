// Eight AI cars on the sample stage move exactly the same whether their drives' step work
// runs on one thread or on several: every moving body's pose and velocities, bit for bit,
// after every frame of the first minute of the race.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "platform/core/ParallelRunner.h"
#include "platform/object/Actor.h"
#include "platform/object/BaseObject.h"
#include "platform/physics/PhysicActor.h"
#include "platform/physics/PhysicsManager.h"
#include "platform/physics/PhysicsScene.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"
#include "support/RunGame.h"
#include "support/StageRace.h"
#include "tests/support/AiStageScript.h"

using namespace Brenmor;

namespace {

struct Motion {
    uint64_t uHash = 0xcbf29ce484222325ull; // FNV-1a over the bytes
    int iRacingFrames = 0;
    int iCars = 0;
    float fFirstCarTravel = 0.f; // m from where it stood when the race let it go
};
Motion g_motion;

class MotionProbe : public Game::BaseObject {
public:
    int OnManage(Game::GameContext*) override
    {
        QorRace* pRace = TestSupport::StageRace();
        const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
        if (!pRace || !pManager || pRace->GetState() != Va2Race::STATE_RACING)
            return 0;
        const Physics::PhysicsScene* pScene = Physics::PhysicsManager::GetInstance()->GetScene();
        if (!pScene)
            return 0;
        for (const Physics::PhysicActor* pActor : pScene->GetDynamicActors()) {
            const btRigidBody* pBody = pActor ? pActor->GetBtBody() : nullptr;
            if (!pBody)
                continue;
            const btTransform& pose = pBody->getWorldTransform();
            const btVector3 v[] = {pose.getOrigin(), pose.getBasis()[0], pose.getBasis()[1], pose.getBasis()[2],
                                   pBody->getLinearVelocity(), pBody->getAngularVelocity()};
            for (const btVector3& x : v)
                for (int i = 0; i < 3; ++i)
                    Add(&x[i], sizeof(btScalar));
        }
        g_motion.iCars = static_cast<int>(pManager->m_aVehicles.size());
        const Va2Vehicle* pFirst = pManager->m_aVehicles.empty() ? nullptr : pManager->m_aVehicles.front();
        if (pFirst && pFirst->GetOwner()) {
            const Math::Vector3 p = pFirst->GetOwner()->GetPos();
            if (g_motion.iRacingFrames == 0)
                m_start = p;
            g_motion.fFirstCarTravel = (p - m_start).Length();
        }
        ++g_motion.iRacingFrames;
        return 0;
    }

private:
    static void Add(const void* p, size_t uSize)
    {
        const auto* pByte = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < uSize; ++i) {
            g_motion.uHash ^= pByte[i];
            g_motion.uHash *= 0x100000001b3ull;
        }
    }
    Math::Vector3 m_start;
};

Motion RunEight(unsigned uWorkers, const char* pName)
{
    Core::ParallelRunner& runner = Core::ParallelRunner::Shared();
    const unsigned uBefore = runner.GetWorkerCount();
    runner.SetWorkerCount(uWorkers);
    g_motion = Motion();
    // the countdown, then a minute of racing
    const int iStatus = TestSupport::RunProbedScript<MotionProbe>(pName, TestSupport::AiStageScript(7, true), 60 * 75);
    runner.SetWorkerCount(uBefore);
    EXPECT_EQ(iStatus, 0) << pName;
    return g_motion;
}

} // namespace

TEST(QorAiStageThreads, EightCarsMoveTheSameOnOneThreadAndOnSeveral)
{
    const Motion alone = RunEight(0, "threads_alone");
    const Motion shared = RunEight(3, "threads_shared");
    // the race ran and the cars drove: the comparison is not over cars standing still
    EXPECT_EQ(alone.iCars, 8);
    EXPECT_GT(alone.iRacingFrames, 60 * 50);
    EXPECT_GT(alone.fFirstCarTravel, 500.f);
    EXPECT_EQ(shared.iRacingFrames, alone.iRacingFrames);
    EXPECT_EQ(shared.uHash, alone.uHash) << "the cars moved differently on several threads";
}
