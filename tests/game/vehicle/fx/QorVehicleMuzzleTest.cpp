// Exhaust flames: which gear changes flash, bursts and their timing, the flame's pose and
// light, the pipe's shaking, a slave exhaust, start failures, and the replay flashing again
// from the recorded gear changes (and only from the recorded trigger directions).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/QorVehicleSnd.h"
#include "game/vehicle/fx/QorVehicleMuzzle.h"
#include "platform/audio/AudioDriver.h"
#include "platform/engine/GameContext.h"
#include "platform/files/MemoryFile.h"
#include "platform/math/Random.h"
#include "platform/memory/LinearAllocator.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "platform/render/Lights.h"
#include "platform/render/MeshComponent.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/vehicle/Va2BuiltCar.h"
#include "support/MemoryFiles.h"

using namespace Brenmor;

namespace {

constexpr float kFrame = 1.f / 60.f;
constexpr float kLightIntensity = 3.f;

// A built car with a hand-made model tree (root, "Exhaust", "Exhaust_Light" under it) and
// exhaust child actors carrying a flame mesh, a light and a muzzle.
class MuzzleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Math::SeedEngineRandom(7);
        Audio::AudioDriver::ResetInstance(true);
        m_pCar = std::make_unique<Va2Test::BuiltCar>("MuzzleCar");
        m_pCar->AddToCar<Va2VehicleRaceStats>();
        m_pCar->AddToCar<QorVehicleSnd>();
        m_pVehicle = m_pCar->AddToCar<QorVehicle>();
        ASSERT_EQ(0, m_pCar->Start());
        GameServices::CreationDesc desc;
        ASSERT_EQ(0, m_pVehicle->PostObjectInit(desc));
        ASSERT_EQ(0, m_pVehicle->Start(Context()));
        m_pRoot = new Graphics::GraphNode(StringId("car.mdl"));
        m_pExhaustNode = new Graphics::GraphNode(StringId("Exhaust"));
        m_pLightNode = new Graphics::GraphNode(StringId("Exhaust_Light"));
        Math::Matrix34 exhaustRest;
        exhaustRest.translation = {0.5f, 2.f, -0.2f};
        m_pExhaustNode->SetLocalMatrix(exhaustRest);
        m_pRoot->AddChild(m_pExhaustNode.Get());
        m_pExhaustNode->AddChild(m_pLightNode.Get());
        m_pCar->m_pCar->SetNode(m_pRoot.Get());
        SetWheelsOnGround(true);
    }
    void TearDown() override
    {
        if (m_pCar)
            m_pCar->m_pCar->SetNode(nullptr);
        m_pCar.reset();
    }

    static Game::GameContext& Context() { return QorTest::EditModeScope::Context(); }

    QorVehicleMuzzle* AddExhaust(const char* pName, float fLight = kLightIntensity)
    {
        GameServices::Actor* pActor =
            GameServices::ObjectFactory::GetInstance()->CreateActor(StringId(pName), 0, m_pCar->m_pCar);
        QorTest::AddComponent<GameServices::Mesh>(*pActor);
        QorTest::AddComponent<GameServices::OmniLight>(*pActor)->SetIntensity(fLight);
        auto* pMuzzle = QorTest::AddComponent<QorVehicleMuzzle>(*pActor);
        GameServices::CreationDesc desc;
        EXPECT_EQ(0, pMuzzle->PostObjectInit(desc));
        pMuzzle->m_sDummyExhaustName = "Exhaust";
        pMuzzle->m_sDummyLightName = "Exhaust_Light";
        pMuzzle->m_fFlashVisibleTime = 0.1f;
        pMuzzle->m_fFlashMinYScale = 1.f;
        pMuzzle->m_fFlashMaxYScale = 2.f;
        return pMuzzle;
    }

    void SetWheelsOnGround(bool bOnGround)
    {
        for (Va2PhysicWheel* pWheel : m_pCar->m_apWheels)
            pWheel->m_stepResults.isInAir = !bOnGround;
    }
    // The car in that gear at that speed, for the next frames.
    void Drive(int iGear, float fSpeedKmh)
    {
        Vehicle::PxVehicleDriveDynData& d = m_pCar->Vehicle()->mDriveDynData;
        d.setCurrentGear(static_cast<uint32_t>(iGear));
        d.setTargetGear(static_cast<uint32_t>(iGear));
        m_pCar->Chassis()->SetLinearVelocity({0.f, -fSpeedKmh / 3.6f, 0.f});
    }
    // One frame of every given muzzle.
    void Frame(std::initializer_list<QorVehicleMuzzle*> muzzles)
    {
        Context().BeginFrame(kFrame);
        for (QorVehicleMuzzle* p : muzzles)
            p->Manage(Context());
    }
    // Frames until the flame is out and no flash is pending (bounded); answers the frames run.
    int FinishFlashes(QorVehicleMuzzle* p)
    {
        int i = 0;
        for (; i < 600 && (p->m_bFlashing || p->m_iPendingFlashes > 0); ++i)
            Frame({p});
        return i;
    }
    // Flashes started by shifting from one gear to another at a speed.
    uint32_t FlashesOfShift(QorVehicleMuzzle* p, int iFrom, int iTo, float fSpeedKmh)
    {
        Drive(iFrom, fSpeedKmh);
        Frame({p});
        FinishFlashes(p);
        const uint32_t uBefore = p->m_uFlashesShown;
        Drive(iTo, fSpeedKmh);
        Frame({p});
        FinishFlashes(p);
        return p->m_uFlashesShown - uBefore;
    }

    std::unique_ptr<Va2Test::BuiltCar> m_pCar;
    QorVehicle* m_pVehicle = nullptr;
    StrongPtr<Graphics::GraphNode> m_pRoot, m_pExhaustNode, m_pLightNode;
};

} // namespace

TEST_F(MuzzleTest, StartLinksTheHiddenFlameUnderTheLightNodeAndSwitchesTheLightOff)
{
    QorVehicleMuzzle* p = AddExhaust("Exhaust");
    ASSERT_EQ(0, p->Start(Context()));
    ASSERT_NE(p->GetFlameNode(), nullptr);
    EXPECT_EQ(p->GetFlameNode()->GetParentNode(), m_pLightNode.Get());
    EXPECT_EQ(p->GetExhaustNode(), m_pExhaustNode.Get());
    EXPECT_FALSE(p->IsFlameVisible());
    EXPECT_EQ(p->m_pLight->GetIntensity(), 0.f);
    EXPECT_EQ(p->m_fLightIntensity, kLightIntensity);
    // at rest the flame, drawn along its Y, is turned -90 degrees about X: Y points down
    const Math::Matrix34& m = p->GetFlameNode()->GetLocalMatrix();
    EXPECT_NEAR(m.yAxis.z, -1.f, 1e-6f);
    EXPECT_NEAR(m.zAxis.y, 1.f, 1e-6f);
}

TEST_F(MuzzleTest, StartRefusesAMuzzleWithoutVisibleTimeOrWithoutItsLight)
{
    QorVehicleMuzzle* pNoTime = AddExhaust("NoTime");
    pNoTime->m_fFlashVisibleTime = 0.f;
    EXPECT_EQ(0x10000, pNoTime->Start(Context()));

    GameServices::Actor* pActor =
        GameServices::ObjectFactory::GetInstance()->CreateActor(StringId("NoLight"), 0, m_pCar->m_pCar);
    QorTest::AddComponent<GameServices::Mesh>(*pActor);
    auto* pNoLight = QorTest::AddComponent<QorVehicleMuzzle>(*pActor);
    pNoLight->m_fFlashVisibleTime = 0.1f;
    EXPECT_EQ(0x10000, pNoLight->Start(Context()));

    // an exhaust whose actor is not under a car
    GameServices::Actor* pLoose = GameServices::ObjectFactory::GetInstance()->CreateActor(StringId("Loose"));
    QorTest::AddComponent<GameServices::Mesh>(*pLoose);
    QorTest::AddComponent<GameServices::OmniLight>(*pLoose);
    auto* pNoCar = QorTest::AddComponent<QorVehicleMuzzle>(*pLoose);
    pNoCar->m_fFlashVisibleTime = 0.1f;
    EXPECT_EQ(0x10000, pNoCar->Start(Context()));
    GameServices::ObjectFactory::GetInstance()->DestroyActor(pLoose);
}

TEST_F(MuzzleTest, OnlyShiftsIntoSecondOrAboveFlashInTheDirectionsAllowed)
{
    struct Case {
        const char* pName;
        int iFrom, iTo;
        bool bUp, bDown;
        float fSpeed; // km/h
        bool bGround;
        bool bFlash;
    } cases[] = {
        {"first to second", 2, 3, true, true, 80.f, true, true},
        {"third down to second", 4, 3, true, true, 80.f, true, true},
        {"second down to first", 3, 2, true, true, 80.f, true, false},
        {"second to neutral", 3, 1, true, true, 80.f, true, false},
        {"second to reverse", 3, 0, true, true, 80.f, true, false},
        {"up with up off", 3, 4, false, true, 80.f, true, false},
        {"down with down off", 5, 4, true, false, 80.f, true, false},
        {"down with up off", 5, 4, false, true, 80.f, true, true},
        {"below the minimum speed", 3, 4, true, true, 49.f, true, false},
        {"at the minimum speed", 3, 4, true, true, 50.f, true, true},
        {"wheels in the air", 3, 4, true, true, 80.f, false, false},
        {"no change", 4, 4, true, true, 80.f, true, false},
    };
    QorVehicleMuzzle* p = AddExhaust("Exhaust");
    ASSERT_EQ(0, p->Start(Context()));
    for (const Case& c : cases) {
        p->m_bTriggerWhenGearIncrease = c.bUp;
        p->m_bTriggerWhenGearDecrease = c.bDown;
        SetWheelsOnGround(c.bGround);
        EXPECT_EQ(FlashesOfShift(p, c.iFrom, c.iTo, c.fSpeed), c.bFlash ? 1u : 0u) << c.pName;
    }
}

TEST_F(MuzzleTest, ZeroOccurrenceNeverFlashesAndThePercentageIsTheChance)
{
    QorVehicleMuzzle* p = AddExhaust("Exhaust");
    ASSERT_EQ(0, p->Start(Context()));
    struct Case {
        unsigned long uOccurence, uPercentage;
        int iMin, iMax; // flashes over 200 up-shifts
    } cases[] = {{0, 100, 0, 0}, {1, 100, 200, 200}, {1, 0, 0, 10}, {1, 50, 70, 130}};
    for (const Case& c : cases) {
        p->m_uFlashMaxOccurence = c.uOccurence;
        p->m_uFlashVisibleRandomPercentage = c.uPercentage;
        int iFlashes = 0;
        for (int i = 0; i < 200; ++i)
            iFlashes += static_cast<int>(FlashesOfShift(p, 3, 4, 90.f));
        EXPECT_GE(iFlashes, c.iMin) << c.uOccurence << " " << c.uPercentage;
        EXPECT_LE(iFlashes, c.iMax) << c.uOccurence << " " << c.uPercentage;
    }
}

TEST_F(MuzzleTest, ABurstShowsItsFlashesOneAfterTheOtherAndNoNewBurstStartsMeanwhile)
{
    QorVehicleMuzzle* p = AddExhaust("Exhaust");
    p->m_uFlashMaxOccurence = 4;
    p->m_fFlashVisibleTime = 0.1f; // 6 frames of 1/60 s
    ASSERT_EQ(0, p->Start(Context()));
    bool bSawLongBurst = false;
    for (int iBurst = 0; iBurst < 12; ++iBurst) {
        Drive(3, 90.f);
        Frame({p});
        FinishFlashes(p);
        const uint32_t uBefore = p->m_uFlashesShown;
        Drive(4, 90.f);
        Frame({p});
        const int iBurstSize = p->m_iPendingFlashes;
        ASSERT_GE(iBurstSize, 1);
        ASSERT_LE(iBurstSize, 4);
        bSawLongBurst |= iBurstSize > 1;
        int iVisibleFrames = p->IsFlameVisible() ? 1 : 0;
        int iMostPending = p->m_iPendingFlashes;
        for (int i = 0; i < 200 && (p->m_bFlashing || p->m_iPendingFlashes > 0); ++i) {
            Frame({p});
            iVisibleFrames += p->IsFlameVisible() ? 1 : 0;
            EXPECT_LE(p->m_iPendingFlashes, iMostPending) << "no burst adds to one under way";
            iMostPending = p->m_iPendingFlashes;
        }
        EXPECT_EQ(p->m_uFlashesShown - uBefore, static_cast<uint32_t>(iBurstSize));
        // each flash shows for its visible time: 6 frames, the last one hides it
        EXPECT_NEAR(iVisibleFrames, iBurstSize * 6, iBurstSize) << "burst " << iBurst;
    }
    EXPECT_TRUE(bSawLongBurst);
}

TEST_F(MuzzleTest, TheFlameStretchesOverItsVisibleTimeThenHidesWithItsLight)
{
    QorVehicleMuzzle* p = AddExhaust("Exhaust");
    p->m_fFlashVisibleTime = 0.5f;
    p->m_fFlashMinYScale = 1.5f;
    p->m_fFlashMaxYScale = 1.5f; // a stretch of exactly 1.5 at the end
    ASSERT_EQ(0, p->Start(Context()));
    Drive(3, 90.f);
    Frame({p});
    FinishFlashes(p); // the first gear seen counts as a change up from none
    Drive(4, 90.f);
    Frame({p});
    ASSERT_TRUE(p->IsFlameVisible());
    EXPECT_EQ(p->m_pLight->GetIntensity(), kLightIntensity);
    EXPECT_GE(p->m_fFlashRoll, -3.1415927f);
    EXPECT_LT(p->m_fFlashRoll, 3.1415927f);
    // halfway the flame's Y axis is 1.25 long
    for (int i = 0; i < 14; ++i)
        Frame({p});
    const float fT = p->m_fFlashTimer / p->m_fFlashVisibleTime;
    EXPECT_NEAR(p->GetFlameNode()->GetLocalMatrix().yAxis.Length(), 1.f + 0.5f * fT, 1e-4f);
    EXPECT_NEAR(fT, 0.5f, 0.04f);
    for (int i = 0; i < 18; ++i)
        Frame({p});
    EXPECT_FALSE(p->IsFlameVisible());
    EXPECT_EQ(p->m_pLight->GetIntensity(), 0.f);
    EXPECT_NEAR(p->GetFlameNode()->GetLocalMatrix().yAxis.Length(), 1.f, 1e-6f);
}

TEST_F(MuzzleTest, ThePipeShakesWithEngineSpeedWithinItsRangeAndNeverWithoutAFrequency)
{
    QorVehicleMuzzle* p = AddExhaust("Exhaust");
    p->m_fVibrationFrequency = 30.f;
    p->m_fOffsetRotationX = 0.2f;
    p->m_fOffsetRotationZ = 0.1f;
    p->m_fRpmMin = 0.f;
    p->m_fRpmMax = 1.f; // any running engine shakes fully
    ASSERT_EQ(0, p->Start(Context()));
    m_pCar->Vehicle()->mDriveDynData.setEngineRotationSpeed(400.f);
    const Math::Matrix34 rest = m_pExhaustNode->GetLocalMatrix();
    int iMoved = 0;
    for (int i = 0; i < 60; ++i) {
        Frame({p});
        EXPECT_LE(std::fabs(p->m_fShakeAngleX), 0.1f);
        EXPECT_LE(std::fabs(p->m_fShakeAngleZ), 0.05f);
        iMoved += m_pExhaustNode->GetLocalMatrix() == rest ? 0 : 1;
        // the pipe turns about its own place
        EXPECT_EQ(m_pExhaustNode->GetLocalMatrix().translation, rest.translation);
    }
    EXPECT_GT(iMoved, 30);

    // inverse vibration at full engine speed: no shaking at all
    p->m_bInverseVibration = true;
    for (int i = 0; i < 10; ++i)
        Frame({p});
    EXPECT_EQ(p->m_fShakeAngleX, 0.f);

    p->m_bInverseVibration = false;
    p->m_fVibrationFrequency = 0.f;
    m_pExhaustNode->SetLocalMatrix(rest);
    for (int i = 0; i < 30; ++i)
        Frame({p});
    EXPECT_EQ(m_pExhaustNode->GetLocalMatrix(), rest);
}

TEST_F(MuzzleTest, ASlaveCopiesOrFollowsItsMastersFlashes)
{
    QorVehicleMuzzle* pMaster = AddExhaust("ExhaustLeft");
    QorVehicleMuzzle* pClone = AddExhaust("ExhaustRight", 1.f);
    QorVehicleMuzzle* pFollower = AddExhaust("ExhaustMid", 1.f);
    pClone->m_bSlave = pFollower->m_bSlave = true;
    pClone->m_sMasterName = pFollower->m_sMasterName = "ExhaustLeft";
    pClone->m_bCloneFlash = true;
    ASSERT_EQ(0, pMaster->Start(Context()));
    ASSERT_EQ(0, pClone->Start(Context()));
    ASSERT_EQ(0, pFollower->Start(Context()));
    ASSERT_EQ(pClone->m_pMaster, pMaster);
    Drive(3, 90.f);
    Frame({pMaster, pClone, pFollower});
    Drive(4, 90.f);
    int iTogether = 0;
    for (int i = 0; i < 20; ++i) {
        Frame({pMaster, pClone, pFollower});
        EXPECT_EQ(pClone->IsFlameVisible(), pMaster->IsFlameVisible()) << i;
        EXPECT_EQ(pFollower->m_bFlashing, pMaster->m_bFlashing) << i;
        if (pMaster->IsFlameVisible()) {
            ++iTogether;
            EXPECT_EQ(pClone->GetFlameNode()->GetLocalMatrix(), pMaster->GetFlameNode()->GetLocalMatrix());
            // both slaves take the master's light
            EXPECT_EQ(pClone->m_pLight->GetIntensity(), kLightIntensity);
            EXPECT_EQ(pFollower->m_pLight->GetIntensity(), kLightIntensity);
        }
    }
    EXPECT_GT(iTogether, 0);
    // a master name that names no exhaust leaves a master
    QorVehicleMuzzle* pOrphan = AddExhaust("ExhaustOrphan");
    pOrphan->m_bSlave = true;
    pOrphan->m_sMasterName = "NoSuchExhaust";
    ASSERT_EQ(0, pOrphan->Start(Context()));
    EXPECT_EQ(pOrphan->m_pMaster, nullptr);
}

TEST_F(MuzzleTest, SwitchingOffHidesEveryFlameOfTheCar)
{
    QorVehicleMuzzle* pA = AddExhaust("ExhaustA");
    QorVehicleMuzzle* pB = AddExhaust("ExhaustB");
    ASSERT_EQ(0, pA->Start(Context()));
    ASSERT_EQ(0, pB->Start(Context()));
    pA->StartFlash(true);
    pB->StartFlash(true);
    ASSERT_TRUE(pA->IsFlameVisible());
    QorVehicleMuzzle::SwitchOffAll(m_pCar->m_pCar);
    for (QorVehicleMuzzle* p : {pA, pB}) {
        EXPECT_FALSE(p->IsFlameVisible());
        EXPECT_FALSE(p->m_bFlashing);
        EXPECT_EQ(p->m_pLight->GetIntensity(), 0.f);
    }
    // showing the car again (which shows every model under it) leaves the flames out
    pA->StartFlash(true);
    m_pVehicle->SetVisible(true);
    EXPECT_FALSE(pA->IsFlameVisible());
    EXPECT_FALSE(pA->m_pFlameMesh->IsVisible());
    EXPECT_EQ(pA->m_pLight->GetIntensity(), 0.f);
}

// The drive's gear changes recorded live, then replayed with the properties changed: the
// replay flashes at the recorded changes, from the recorded directions only.
TEST_F(MuzzleTest, TheReplayFlashesAgainAtTheRecordedGearChangesInTheRecordedDirections)
{
    std::vector<uint8_t> buffer(64 * 1024);
    Memory::LinearAllocator pool(buffer.data(), static_cast<uint32_t>(buffer.size()));
    QorVehicleMuzzle* p = AddExhaust("Exhaust");
    p->m_bTriggerWhenGearDecrease = false; // recorded: down-shifts do not flash
    ASSERT_EQ(0, p->Start(Context()));
    p->ReserveStorage(&pool, 2000);
    // gear per second of the drive: up to fifth, back down to second, up again
    const int aGears[] = {2, 3, 4, 5, 4, 3, 4, 5};
    std::vector<float> liveFlashTimes;
    float fTime = 0.f; // ms
    for (int iGear : aGears) {
        Drive(iGear, 100.f);
        for (int i = 0; i < 60; ++i) {
            const uint32_t uBefore = p->m_uFlashesShown;
            Frame({p});
            p->RecordFrame(fTime);
            if (p->m_uFlashesShown != uBefore)
                liveFlashTimes.push_back(fTime);
            fTime += 1000.f * kFrame;
        }
    }
    // live: 2>3, 3>4, 4>5, then 3>4 and 4>5 after the down-shifts
    ASSERT_EQ(liveFlashTimes.size(), 5u);

    // replay: the car stands in neutral, the property now flashes down-shifts too
    p->m_bTriggerWhenGearDecrease = true;
    FinishFlashes(p);
    Drive(1, 0.f);
    p->OnStartReplay();
    EXPECT_EQ(p->m_iLastReplayGear, 2);
    std::vector<float> replayFlashTimes;
    const float fLength = fTime;
    for (float t = 0.f; t < fLength; t += 1000.f * kFrame) {
        const uint32_t uBefore = p->m_uFlashesShown;
        p->ReplayFrame(t, fLength);
        Frame({p});
        if (p->m_uFlashesShown != uBefore)
            replayFlashTimes.push_back(t);
    }
    ASSERT_EQ(replayFlashTimes.size(), liveFlashTimes.size());
    for (size_t i = 0; i < liveFlashTimes.size(); ++i)
        EXPECT_NEAR(replayFlashTimes[i], liveFlashTimes[i], 2.f * 1000.f * kFrame) << i;

    // an actor taken out of play neither records nor replays
    const int iPoints = p->GetTracks()[0].GetNbPoints();
    p->GetOwner()->AddFlags(QorVehicleMuzzle::kActorFlagNotReplayed);
    p->RecordFrame(fTime + 100.f);
    EXPECT_EQ(p->GetTracks()[0].GetNbPoints(), iPoints);
    p->ReleaseStorage(); // before the pool goes
}

TEST(MuzzleReplayableTest, FileFormIsGearTriggersAndHalfSpeed)
{
    QorVehicleMuzzleReplayable r;
    r.m_uGear = 4;
    r.m_uTriggers = 2;
    r.m_hSpeed = Math::FloatToHalf(100.f);
    StrongPtr<Core::VirtualFile> file(new Core::MemoryFile());
    ASSERT_EQ(r.Write(*file), 0);
    // 100 as binary16 is 0x5640, little-endian
    EXPECT_EQ(TestSupport::Bytes(file), (std::vector<uint8_t>{0x04, 0x02, 0x40, 0x56}));
    // a record cut short is refused and leaves the record as it was
    QorVehicleMuzzleReplayable kept = r;
    EXPECT_NE(kept.Read(*TestSupport::FileOver({0x03, 0x01, 0x00}, false)), 0);
    EXPECT_EQ(kept, r);
    // interpolation blends the speed only
    QorVehicleMuzzleReplayable other;
    other.m_uGear = 5;
    other.m_hSpeed = Math::FloatToHalf(50.f);
    const QorVehicleMuzzleReplayable sum = r + other * 0.5f;
    EXPECT_EQ(sum.m_uGear, 4);
    EXPECT_EQ(sum.m_uTriggers, 2);
    EXPECT_EQ(sum.Speed(), 125.f);
}
