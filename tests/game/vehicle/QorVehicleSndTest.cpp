// The car sound's bank and events: the car's bank is loaded at start, and once it has
// loaded its 26 slots and the impacts take the bank's events; before that, or for an event
// the bank does not hold, they are silent. The level load waits for the bank, but not for
// ever. The tyre sound follows the ground's flags; water and scrapes play while they last.
#include "game/vehicle/QorVehicleSnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "game/sound/QorRallySound.h"
#include "game/world/QorSurfaceLevel.h"
#include "platform/audio/AudioDriver.h"
#include "platform/debug/MenuDebug.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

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
        QorTest::AddComponent<Va2Vehicle>(*m_actor);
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
        QorTest::AddComponent<Va2Vehicle>(*actor);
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
    // every slot takes its event: the car's own from the bank's folder, the rest by path
    const char* const kSlotPaths[QorVehicleSnd::kEventCount] = {
        "FX/Cars/PoloR/EngineFront", "FX/Cars/PoloR/EngineExhaust", "FX/Cars/PoloR/Transmission",
        "FX/Common/Brake/Brake", "FX/Common/Brake/Handbrake", "FX/Common/Misc/CameraWind",
        "FX/Cars/PoloR/GearLever", "FX/Cars/PoloR/GearUpFront", "FX/Cars/PoloR/GearUpExhaust",
        "FX/Cars/PoloR/GearDownFront", "FX/Cars/PoloR/GearDownExhaust", "FX/Cars/PoloR/GearBox",
        "FX/Cars/PoloR/ALS", "FX/Cars/PoloR/BackFire", "FX/Common/Tires/TiresAsphalt",
        "FX/Common/Tires/TiresGravel", "FX/Common/Tires/TiresGravelWet", "FX/Common/Tires/TiresMud",
        "FX/Common/Tires/TiresSnow", "FX/Common/Tires/TiresSnowPowder", "FX/Common/Tires/TiresGrass",
        "FX/Common/Suspension/SuspHit", "FX/Common/Plate/PlateHit", "FX/Cars/PoloR/Turbo",
        "FX/Common/Impact/Waterpool", "FX/Common/Impact/Scrape"};
    for (int i = 0; i < QorVehicleSnd::kEventCount; ++i)
        EXPECT_EQ(m_pSnd->m_auEventDescriptions[i], Audio().GetEvent(kSlotPaths[i])) << i;

    // a car started after its bank was loaded looks its events up at once
    QorTest::ActorScope second("SecondCar");
    QorTest::AddComponent<Va2Vehicle>(*second);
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
    QorTest::AddComponent<Va2Vehicle>(*broken);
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

TEST_F(QorVehicleSndTest, TheLevelLoadWaitsForTheBankButGivesUpOnOneThatFailsOrNeverLoads)
{
    struct Case {
        const char* pBank;
        void (AudioDriver::*pBreak)(const std::string&); // null: the bank loads
        int iReadyAfter;                                 // calls until ready
        bool bSilent;
    };
    const Case kCases[] = {
        {"Fine", nullptr, 2, false},
        {"Broken", &AudioDriver::SetBankFails, 2, true},
        {"Stuck", &AudioDriver::SetBankHangs, QorVehicleSnd::kBankWaitFrames, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pBank);
        AudioDriver::ResetInstance(true);
        if (c.pBreak)
            (Audio().*c.pBreak)(std::string("DATA:/SOUNDS/") + c.pBank + ".bank");
        QorTest::ActorScope actor("WaitingCar");
        QorTest::AddComponent<Va2Vehicle>(*actor);
        auto* pSnd = QorTest::AddComponent<QorVehicleSnd>(*actor);
        QorTest::WriteText(*pSnd, "Bank Name", c.pBank);
        Brenmor::GameServices::CreationDesc desc;
        ASSERT_EQ(pSnd->PostObjectInit(desc), 0);
        ASSERT_EQ(pSnd->Start(Context()), 0);
        int iCalls = 0;
        bool bReady = false;
        while (!bReady && iCalls < 10 * QorVehicleSnd::kBankWaitFrames) {
            float fProgress = 0.f;
            ASSERT_EQ(pSnd->UpdateTillReady(Context(), fProgress, bReady), 0);
            ++iCalls;
            Audio().Update(1.f / 60.f); // the frame's audio update comes after the loading step
        }
        EXPECT_EQ(iCalls, c.iReadyAfter);
        EXPECT_EQ(pSnd->Manage(Context()), 0);
        EXPECT_EQ(pSnd->m_bEventsReady, !c.bSilent);
    }
}

TEST_F(QorVehicleSndTest, TheTyreSoundFollowsTheGroundAndTheLevelsOffRoadSurface)
{
    struct Case {
        const char* pWhat;
        uint32_t uFlags;
        float fWetness;
        int iOffRoad; // the level's off-road surface, -1: the level has none
        int32_t iSlot;
    };
    const Case kCases[] = {
        {"tarmac", 0x400000, 0.f, -1, 14},
        {"tarmac of the other kind", 0x4000000, 0.f, -1, 14},
        {"tarmac and gravel: the first rule wins", 0x400000 | 0x800000, 0.f, -1, 14},
        {"gravel", 0x800000, 0.f, -1, 15},
        {"mud", 0x80000, 0.f, -1, 17},
        {"wet gravel just wet enough", 0x200000, 0.4f, -1, 16},
        {"wet gravel past wet", 0x200000, 0.41f, -1, 17},
        {"snow", 0x1000000, 0.f, -1, 18},
        {"deep snow", 0x2000000, 0.f, -1, 19},
        {"off-road without a level surface", 0x1000, 0.f, -1, 20},
        {"off-road on deep snow", 0x1000, 0.f, QorSurfaceTypes::DEEPSNOW, 19},
        {"off-road on gravel", 0x1000, 0.f, QorSurfaceTypes::GRAVEL, 20},
        {"nothing known", 0x10, 0.f, -1, 26},
    };
    for (const Case& c : kCases) {
        QorTest::ActorScope level("SurfaceLevel");
        if (c.iOffRoad >= 0)
            QorTest::AddComponent<QorSurfaceLevel>(*level)->SetOffRoadSurface(QorSurfaceTypes(c.iOffRoad));
        ASSERT_EQ(QorSurfaceLevel::s_pInstance != nullptr, c.iOffRoad >= 0) << c.pWhat;
        m_pSnd->m_fRoadWetness = c.fWetness;
        EXPECT_EQ(m_pSnd->GetSurfaceEvent(c.uFlags), c.iSlot) << c.pWhat;
    }
}

TEST_F(QorVehicleSndTest, WaterSplashesAndScrapesPlayWhileTheyLastAndStopAfter)
{
    ASSERT_EQ(m_pSnd->Start(Context()), 0);
    Frame();
    ASSERT_TRUE(m_pSnd->m_bEventsReady);
    auto instanceOf = [&](const char* pPath) {
        const std::vector<uint32_t> found = Audio().FindInstances(pPath);
        return found.empty() ? 0u : found.front();
    };
    EXPECT_EQ(instanceOf("FX/Common/Impact/Waterpool"), 0u);
    EXPECT_EQ(instanceOf("FX/Common/Impact/Scrape"), 0u);

    m_pSnd->m_bInWater = true;
    m_pSnd->m_bScraping = true;
    Frame();
    const uint32_t uWater = instanceOf("FX/Common/Impact/Waterpool");
    const uint32_t uScrape = instanceOf("FX/Common/Impact/Scrape");
    ASSERT_NE(uWater, 0u);
    ASSERT_NE(uScrape, 0u);
    EXPECT_TRUE(Audio().IsInstancePlaying(uWater));
    EXPECT_TRUE(Audio().IsInstancePlaying(uScrape));
    EXPECT_EQ(Audio().GetInstanceInfo(uWater)->parameters.count("WheelRollingSpeed"), 1u);
    EXPECT_FLOAT_EQ(Audio().GetInstanceInfo(uScrape)->parameters.at("Intensity"), 0.f) << "the car stands";

    m_pSnd->m_bInWater = false;
    m_pSnd->m_bScraping = false;
    Frame();
    EXPECT_EQ(Audio().GetInstanceState(uWater), Brenmor::Audio::AUDIO_STATE_STOPPED);
    EXPECT_EQ(Audio().GetInstanceState(uScrape), Brenmor::Audio::AUDIO_STATE_STOPPED);
    // back in: the same instances play again
    m_pSnd->m_bInWater = true;
    Frame();
    EXPECT_TRUE(Audio().IsInstancePlaying(uWater));

    struct Speed {
        float fKmh, fIntensity;
    };
    for (const Speed& c : {Speed{60.f, 0.5f}, Speed{-30.f, 0.f}, Speed{0.f, 0.f}, Speed{150.f, 1.f}})
        EXPECT_FLOAT_EQ(QorVehicleSnd::GetScrapeIntensity(c.fKmh / 3.6f), c.fIntensity) << c.fKmh;

    // stopping releases everything and takes the events again at the next start
    Audio().SetPlaybackRate(1, 0.5f);
    ASSERT_EQ(m_pSnd->Stop(Context()), 0);
    EXPECT_FALSE(m_pSnd->m_bEventsReady);
    EXPECT_EQ(Audio().GetInstanceState(uWater), Brenmor::Audio::AUDIO_STATE_INVALID);
    EXPECT_FLOAT_EQ(Audio().GetPlaybackRate(1), 1.f);
}

// The level's rally sound says how tall a tree must be to echo; the car copies it when built and
// keeps its own default on a level without one.
TEST_F(QorVehicleSndTest, TheTreesHeightThresholdComesFromTheLevelsRallySound)
{
    {
        QorTest::ActorScope ambience("Ambience");
        QorRallySound* pRallySound = QorTest::AddComponent<QorRallySound>(*ambience);
        pRallySound->m_fTreesReverbHeightThreshold = 6.5f;
        QorTest::ActorScope car("ForestCar");
        QorTest::AddComponent<Va2Vehicle>(*car);
        EXPECT_FLOAT_EQ(QorTest::AddComponent<QorVehicleSnd>(*car)->m_fTreesHeightThreshold, 6.5f);
    }
    QorTest::ActorScope car("OpenLandCar");
    QorTest::AddComponent<Va2Vehicle>(*car);
    EXPECT_FLOAT_EQ(QorTest::AddComponent<QorVehicleSnd>(*car)->m_fTreesHeightThreshold, 14.f);
}

// The tree echo's tuning sits in the debug menu while the car sound runs, bound to the car
// started last, and goes with that car; each start begins the echo's average from silence.
TEST_F(QorVehicleSndTest, TheReverberationDebugEntriesLiveFromStartToStopAndTheEchoStartsSilent)
{
    using Brenmor::Core::MenuDebug;
    using Brenmor::Core::MenuDebugEntry;
    MenuDebug::RemoveEntry({"Audio", "Reverberation Effect"});
    auto entry = [](const char* pName) { return MenuDebug::FindEntry({"Audio", "Reverberation Effect", pName}); };
    m_pSnd->m_reverbHistory = {0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f};
    ASSERT_EQ(m_pSnd->Start(Context()), 0);
    EXPECT_EQ(m_pSnd->m_reverbHistory, std::vector<float>(5, 0.f));

    struct Case {
        const char* pName;
        MenuDebugEntry::Kind eKind;
        const void* pBound;
        float fMin, fMax, fStep;
    };
    const Case kCases[] = {
        {"Force debug reverberation", MenuDebugEntry::Kind::Bool, &m_pSnd->m_bForceDebugReverb, 0.f, 0.f, 0.f},
        {"Reverberation Value", MenuDebugEntry::Kind::Float, &m_pSnd->m_fReverb, 0.f, 2.f, 1.f},
        {"Side trees threshold", MenuDebugEntry::Kind::Int, &m_pSnd->m_iSideTreesThreshold, 0.f, 10.f, 1.f},
        {"Trees height threshold", MenuDebugEntry::Kind::Float, &m_pSnd->m_fTreesHeightThreshold, 0.f, 20.f, 0.5f},
        {"Total trees threshold", MenuDebugEntry::Kind::Int, &m_pSnd->m_iTotalTreesThreshold, 0.f, 60.f, 1.f},
        {"Trees distance from road", MenuDebugEntry::Kind::Float, &m_pSnd->m_fTreesDistanceFromRoad, 0.f, 60.f, 0.5f},
    };
    for (const Case& c : kCases) {
        const MenuDebugEntry* p = entry(c.pName);
        ASSERT_NE(p, nullptr) << c.pName;
        EXPECT_EQ(p->GetKind(), c.eKind) << c.pName;
        const void* pBound = c.eKind == MenuDebugEntry::Kind::Bool    ? static_cast<const void*>(p->GetBoolPointer())
                             : c.eKind == MenuDebugEntry::Kind::Float ? static_cast<const void*>(p->GetFloatPointer())
                                                                      : static_cast<const void*>(p->GetIntPointer());
        EXPECT_EQ(pBound, c.pBound) << c.pName;
        if (c.eKind == MenuDebugEntry::Kind::Bool)
            continue;
        EXPECT_FLOAT_EQ(p->GetMin(), c.fMin) << c.pName;
        EXPECT_FLOAT_EQ(p->GetMax(), c.fMax) << c.pName;
        EXPECT_FLOAT_EQ(p->GetStep(), c.fStep) << c.pName;
    }
    // forcing the value from the menu holds it against the trees
    ASSERT_TRUE(entry("Force debug reverberation")->SetBool(true));
    EXPECT_TRUE(m_pSnd->m_bForceDebugReverb);

    {
        // a second car started takes the entries; the first car's stop leaves them to it
        QorTest::ActorScope other("OtherCar");
        QorTest::AddComponent<Va2Vehicle>(*other);
        QorVehicleSnd* pOther = QorTest::AddComponent<QorVehicleSnd>(*other);
        Brenmor::GameServices::CreationDesc desc;
        ASSERT_EQ(pOther->PostObjectInit(desc), 0);
        ASSERT_EQ(pOther->Start(Context()), 0);
        ASSERT_EQ(m_pSnd->Stop(Context()), 0);
        ASSERT_NE(entry("Reverberation Value"), nullptr);
        EXPECT_EQ(entry("Reverberation Value")->GetFloatPointer(), &pOther->m_fReverb);
    } // destroyed without a stop: its entries go with it
    EXPECT_EQ(MenuDebug::FindEntry({"Audio", "Reverberation Effect"}), nullptr);

    // started again, then stopped: nothing is left in the menu
    ASSERT_EQ(m_pSnd->Start(Context()), 0);
    ASSERT_NE(entry("Total trees threshold"), nullptr);
    ASSERT_EQ(m_pSnd->Stop(Context()), 0);
    EXPECT_EQ(MenuDebug::FindEntry({"Audio", "Reverberation Effect"}), nullptr);
}
