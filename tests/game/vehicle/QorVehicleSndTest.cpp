// The car sound's bank and events: the car's bank is loaded at start, and once it has
// loaded the impacts and the plate hit play the bank's events; before that, or for an
// event the bank does not hold, they are silent.
#include "game/vehicle/QorVehicleSnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "platform/audio/AudioDriver.h"

namespace {

using Brenmor::Audio::AudioDriver;
using Brenmor::Math::Vector3;

const char* const kImpactPaths[] = {"FX/Common/Impact/ImpactHard", "FX/Common/Impact/ImpactFoliage",
                                    "FX/Common/Impact/ImpactGlass", "FX/Common/Impact/ImpactStake"};
constexpr const char* kPlateHitPath = "FX/Common/Plate/PlateHit";

class QorVehicleSndTest : public ::testing::Test {
protected:
    QorVehicleSndTest() : m_actor("SoundCar")
    {
        AudioDriver::ResetInstance(true);
        m_pSnd = QorTest::AddComponent<QorVehicleSnd>(*m_actor);
        Brenmor::GameServices::CreationDesc desc;
        EXPECT_EQ(m_pSnd->PostObjectInit(desc), 0);
    }
    ~QorVehicleSndTest() override { AudioDriver::ResetInstance(true); }

    static AudioDriver& Audio() { return *AudioDriver::GetInstance(); }
    static Brenmor::Game::GameContext& Context() { return QorTest::EditModeScope::Context(); }
    // One frame: the driver finishes its loads, then the car sound runs.
    void Frame()
    {
        Audio().Update(0.01f);
        EXPECT_EQ(m_pSnd->Manage(Context()), 0);
    }
    // What every impact kind and the plate hit start now, in that order ("" for silence).
    std::vector<std::string> PlayAll()
    {
        std::vector<std::string> played;
        for (int iKind = 0; iKind < 4; ++iKind) {
            const size_t uBefore = Audio().GetStartedEvents().size();
            m_pSnd->PlayImpact(iKind, Vector3{1.f, 2.f, 3.f}, 0.5f);
            const std::vector<std::string> started = Audio().GetStartedEvents();
            played.push_back(started.size() > uBefore ? started.back() : std::string());
        }
        const size_t uBefore = Audio().GetStartedEvents().size();
        m_pSnd->PlayPlateHit(2.f);
        const std::vector<std::string> started = Audio().GetStartedEvents();
        played.push_back(started.size() > uBefore ? started.back() : std::string());
        return played;
    }

    QorTest::EditModeScope m_edit;
    QorTest::ActorScope m_actor;
    QorVehicleSnd* m_pSnd = nullptr;
};

} // namespace

TEST_F(QorVehicleSndTest, TheCarsBankLoadsAtStartAndItsImpactAndPlateHitEventsPlayOnceLoaded)
{
    struct Case {
        const char* pBankName;
        const char* pBankPath;
    };
    const Case kCases[] = {
        {"SampleRallyCar", "DATA:/SOUNDS/SampleRallyCar.bank"},
        {"", "DATA:/SOUNDS/PoloR.bank"}, // a car that names no bank gets the default one
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pBankPath);
        AudioDriver::ResetInstance(true);
        QorTest::ActorScope actor("SoundCar");
        auto* pSnd = QorTest::AddComponent<QorVehicleSnd>(*actor);
        QorTest::WriteText(*pSnd, "Bank Name", c.pBankName);
        Brenmor::GameServices::CreationDesc desc;
        ASSERT_EQ(pSnd->PostObjectInit(desc), 0);
        ASSERT_EQ(pSnd->Start(Context()), 0);
        std::vector<std::string> loads;
        for (const Brenmor::Audio::AudioCall& call : Audio().GetCalls())
            if (call.sOperation == "LoadBank")
                loads.push_back(call.sText);
        EXPECT_EQ(loads, std::vector<std::string>{c.pBankPath});
        ASSERT_NE(pSnd->m_hBank, 0u);
        EXPECT_EQ(Audio().CountCalls("GetEvent"), 0u) << "the bank is still loading";
        Audio().Update(0.01f);
        EXPECT_EQ(Audio().GetLoadedBanks(), std::vector<std::string>{c.pBankPath});
    }

    // the fixture's car: silent until its bank has loaded
    ASSERT_EQ(m_pSnd->Start(Context()), 0);
    EXPECT_EQ(PlayAll(), std::vector<std::string>(5)) << "the bank is still loading";
    Frame();
    const std::vector<std::string> expected = {kImpactPaths[0], kImpactPaths[1], kImpactPaths[2], kImpactPaths[3],
                                               kPlateHitPath};
    EXPECT_EQ(PlayAll(), expected);
    // only these slots are looked up; the sounds that are not built yet stay empty
    for (int i = 0; i < QorVehicleSnd::kEventCount; ++i)
        if (i != 22)
            EXPECT_EQ(m_pSnd->m_auEventDescriptions[i], 0u) << i;

    // a car started after its bank was loaded looks its events up at once
    QorTest::ActorScope second("SecondCar");
    auto* pSecond = QorTest::AddComponent<QorVehicleSnd>(*second);
    pSecond->m_hBank = m_pSnd->m_hBank;
    ASSERT_EQ(pSecond->Start(Context()), 0);
    EXPECT_TRUE(pSecond->m_bEventsReady);
    pSecond->m_hBank = 0; // the fixture's car owns that bank
}

TEST_F(QorVehicleSndTest, AnEventTheBankLacksOrABankThatFailsLeavesThatSoundSilent)
{
    Audio().SetUnknownEventsExist(false);
    Audio().DeclareEvent(kImpactPaths[1], 500);
    Audio().DeclareEvent(kPlateHitPath, 500);
    ASSERT_EQ(m_pSnd->Start(Context()), 0);
    Frame();
    EXPECT_EQ(PlayAll(), (std::vector<std::string>{"", kImpactPaths[1], "", "", kPlateHitPath}));

    QorTest::ActorScope broken("BrokenBankCar");
    auto* pBroken = QorTest::AddComponent<QorVehicleSnd>(*broken);
    QorTest::WriteText(*pBroken, "Bank Name", "Broken");
    Audio().SetBankFails("DATA:/SOUNDS/Broken.bank");
    ASSERT_EQ(pBroken->Start(Context()), 0);
    for (int i = 0; i < 3; ++i) {
        Audio().Update(0.01f);
        EXPECT_EQ(pBroken->Manage(Context()), 0);
    }
    EXPECT_FALSE(pBroken->m_bEventsReady);
    const size_t uBefore = Audio().GetStartedEvents().size();
    pBroken->PlayImpact(1, Vector3{}, 1.f);
    pBroken->PlayPlateHit(1.f);
    EXPECT_EQ(Audio().GetStartedEvents().size(), uBefore);
}
