/*
 * Drives the car loader through whole requests against the sample data: a request queues a car
 * archive and a dirt archive, the archive loader mounts them, the livery is baked onto the body
 * texture and the caller's callback runs. Nothing moves between frames by itself, so the tests
 * step the archive loader and the texture baker by hand and look at the state in between. These
 * two, the file system, the video device and the race manager are shared by the process, so the
 * fixture resets or replaces them around each test. Failed, replaced and abandoned requests must
 * leave no archive mounted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/CountingCallback.h"
#include "game/app/QorGameEngine.h"
#include "game/enums/QorVehicleEnums.h"
#include "game/enums/QorWeatherEnums.h"
#include "game/race/QorRaceManager.h"
#include "game/vehicle/QorCarLoader.h"
#include "game/vehicle/QorLiveryManager.h"
#include "platform/core/Log.h"
#include "platform/engine/PACLoader.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/GuiResources.h"
#include "platform/lua/LuaScript.h"
#include "platform/render/TextureBaker.h"
#include "platform/render/VideoDevice.h"
#include "tests/support/MakeRaceManager.h"

using Brenmor::Game::PACLoader;
using Brenmor::Graphics::TextureBaker;
using Brenmor::Graphics::TextureLayer;

namespace {

using TestSupport::CountingCallback;

// The sample data with the race manager, a game-engine object holding a livery manager,
// and the loader under test; frames run the archive loader and the texture baker.
class QorCarLoaderTest : public ::testing::Test {
protected:
    // The order matters: the data root is set before the race manager and the livery manager are
    // made, since both are built from files, and the livery manager must exist before the engine
    // is pointed at it. The loader itself is older than all this, being made with the fixture
    // object.
    void SetUp() override
    {
        Brenmor::Core::LuaScript::ResetInstance();
        Brenmor::Core::FileSystemController::GetInstance()->SetDataRoot(std::string(QOR_SOURCE_DIR) + "/data");
        PACLoader::Reset();
        TextureBaker::ResetInstance();
        Brenmor::Graphics::ResetResourceManagers();
        Brenmor::Graphics::VideoDevice::GetInstance()->SetDirectXVersion(11);
        m_pRaceManager = TestSupport::MakeRaceManager();
        m_pEngine = std::make_unique<QorGameEngine>();
        m_pLiveries = new QorLiveryManager();
        Brenmor::Game::BaseObject::Desc desc;
        desc.name = Brenmor::StringId("QorLiveryManager");
        // A failed Create ends the setup here, so no test runs with a livery manager that has no
        // layouts.
        ASSERT_EQ(m_pLiveries->Create(nullptr, &desc), 0);
        m_pEngine->SetLiveryManagerForTests(m_pLiveries.Get());
        m_pPolo = m_pRaceManager->GetCarFactory().Find(Brenmor::StringId("Volkswagen_Polo_R"));
        m_pDs3 = m_pRaceManager->GetCarFactory().Find(Brenmor::StringId("Citroen_DS3"));
        ASSERT_NE(m_pPolo, nullptr);
        ASSERT_NE(m_pDs3, nullptr);
    }
    // Takes things down in reverse. The loader goes first, while the archive loader and the
    // managers it works with still exist, and the engine lets go of the livery manager before that
    // is released. The Direct3D version is put back to 11 because one test changes it.
    void TearDown() override
    {
        m_pLoader.reset();
        m_pEngine->SetLiveryManagerForTests(nullptr);
        m_pEngine.reset();
        m_pLiveries.Reset();
        m_pRaceManager.Reset();
        PACLoader::Reset();
        TextureBaker::ResetInstance();
        Brenmor::Graphics::VideoDevice::GetInstance()->SetDirectXVersion(11);
    }
    // One frame runs the archives first and the baker second, so a bake queued by an archive that
    // arrives in this frame can be done in the same frame.
    static void RunFrames(int iFrames = 3)
    {
        for (int i = 0; i < iFrames; ++i) {
            PACLoader::Update();
            TextureBaker::GetInstance()->Update();
        }
    }
    // A crew with fixed values, so that the painted layers can be predicted. The names are given
    // in lower case on purpose of the layer check: they are expected on the car as a capital
    // initial and a capitalised last name. A null car is passed on as it is.
    static QorLiveryInfo Crew(const CarData* pCar)
    {
        QorLiveryInfo crew = QorLiveryInfo::DefaultForCar(pCar);
        crew.sDriverFirstName = u"aino";
        crew.sDriverLastName = u"virtanen";
        crew.sDriverNationality = "FI";
        crew.sCopilotFirstName = u"mika";
        crew.sCopilotLastName = u"laine";
        crew.sCopilotNationality = "SE";
        crew.iNumber = 7;
        return crew;
    }
    // The folder is put in unchecked, so an empty one gives a double slash, which the failure test
    // uses.
    static std::string DirtPath(const std::string& sFolder, const char* pType)
    {
        return "DATA:/PAC/CUSTOMPAC/DIRTTEXTURE/" + sFolder + "/" + pType + ".PAC";
    }
    // Counts by asking for the mount names PAC0 to PAC63 one after the other; a mount under
    // another name is not counted.
    static int MountedPacCount()
    {
        int iCount = 0;
        for (int i = 0; i < 64; ++i)
            iCount += Brenmor::Core::FileSystemController::GetInstance()->IsMounted(("PAC" + std::to_string(i)).c_str());
        return iCount;
    }

    Brenmor::StrongPtr<QorRaceManager> m_pRaceManager;
    std::unique_ptr<QorGameEngine> m_pEngine;
    Brenmor::StrongPtr<QorLiveryManager> m_pLiveries;
    std::unique_ptr<QorCarLoader> m_pLoader = std::make_unique<QorCarLoader>();
    // Borrowed from the race manager's car factory, so they are good for as long as m_pRaceManager
    // is held.
    const CarData* m_pPolo = nullptr;
    const CarData* m_pDs3 = nullptr;
};

TEST_F(QorCarLoaderTest, LoadsTheSampleCarWithItsLiverySwapsItAndUnloadsBoth)
{
    Brenmor::Core::LogCapture capture;
    int iReady = 0;
    // The callback counts into this local variable, so it must have run or been dropped before the
    // test body ends. The same holds for the counters in the other tests.
    const Brenmor::CallbackPtr onReady(new CountingCallback(iReady));
    // The third argument defers the livery until ApplyLivery, the fourth keeps the archives
    // mounted after an unload until they are purged. Both are off here.
    m_pLoader->LoadCar(Crew(m_pPolo), onReady, false, false);
    EXPECT_EQ(m_pLoader->GetState(), QorCarLoader::State::Loading);
    EXPECT_EQ(iReady, 0) << "nothing is there before the archive loader runs";
    RunFrames();
    EXPECT_EQ(iReady, 1);
    EXPECT_EQ(m_pLoader->GetLoadStatus(), 0);
    EXPECT_TRUE(capture.Contains("Loading car DATA:/PAC/CUSTOMPAC/CARS/VOLKSWAGEN_POLO_01.PAC"));
    EXPECT_TRUE(capture.Contains("Car DATA:/PAC/CUSTOMPAC/CARS/VOLKSWAGEN_POLO_01.PAC loaded in"));
    EXPECT_TRUE(PACLoader::IsCustomPacLoaded("DATA:/PAC/CUSTOMPAC/CARS/VOLKSWAGEN_POLO_01.PAC"));
    EXPECT_TRUE(PACLoader::IsCustomPacLoaded(DirtPath("VOLKSWAGEN_POLO_01", "MUD").c_str()))
        << "no rally selected: mud";

    // The livery was painted over the body texture that came with the car's archive.
    ASSERT_TRUE(m_pLoader->GetBodyTexture());
    const Brenmor::Graphics::BaseTexture& body = *m_pLoader->GetBodyTexture()->Get();
    // One bake for one load: painting again would raise the count.
    EXPECT_EQ(body.m_iBakeCount, 1);
    struct Layer {
        TextureLayer::Kind eKind;
        const char* pNode;
        const char* pContent;
    };
    // The layers in painting order: base image first, then driver name and flag, co-driver name
    // and flag, and the number on top. Order counts, as later layers cover earlier ones.
    const Layer expected[] = {
        {TextureLayer::Kind::Image, "", ""},
        {TextureLayer::Kind::Text, "DriverName", "A Virtanen"},
        {TextureLayer::Kind::Skin, "", "FI"},
        {TextureLayer::Kind::Text, "CoDriverName", "M Laine"},
        {TextureLayer::Kind::Skin, "", "SE"},
        {TextureLayer::Kind::Text, "NumberBig", "7"},
    };
    // Stops the test on a wrong count, because the loop below indexes the layers by the expected
    // list and would read past the end of a shorter one.
    ASSERT_EQ(body.m_layers.size(), std::size(expected)) << "the rally plates need a rally: none drawn";
    for (size_t u = 0; u < std::size(expected); ++u) {
        SCOPED_TRACE(u);
        EXPECT_EQ(body.m_layers[u].eKind, expected[u].eKind);
        EXPECT_EQ(body.m_layers[u].sNode, expected[u].pNode);
        EXPECT_EQ(body.m_layers[u].sContent, expected[u].pContent);
    }
    EXPECT_NE(body.m_layers[0].sSource.find("POLO_R_BODY"), std::string::npos) << "the base is the plain body";
    EXPECT_FLOAT_EQ(body.m_layers[5].fRotation, 1.5707964f) << "90 degrees in the file";
    EXPECT_FLOAT_EQ(body.m_layers[5].vPosition.x, 1500.f);

    // Another car replaces it: the first car's archives go, the second's come.
    int iSecond = 0;
    m_pLoader->LoadCar(Crew(m_pDs3), Brenmor::CallbackPtr(new CountingCallback(iSecond)), false, false);
    // Checked before a frame runs: with the keep argument off, the old archives are let go inside
    // LoadCar itself, not when the new car arrives.
    EXPECT_FALSE(PACLoader::IsCustomPacLoaded("DATA:/PAC/CUSTOMPAC/CARS/VOLKSWAGEN_POLO_01.PAC"));
    EXPECT_FALSE(PACLoader::IsCustomPacLoaded(DirtPath("VOLKSWAGEN_POLO_01", "MUD").c_str()));
    RunFrames();
    EXPECT_EQ(iSecond, 1);
    EXPECT_EQ(iReady, 1) << "the first request's callback ran once only";
    EXPECT_EQ(m_pLoader->GetCurrentCar(), "Citroen_DS3");
    EXPECT_TRUE(PACLoader::IsCustomPacLoaded("DATA:/PAC/CUSTOMPAC/CARS/CITROEN_DS3.PAC"));
    ASSERT_TRUE(m_pLoader->GetBodyTexture());
    // The count belongs to the second car's own texture, so it is 1 again, not 2.
    EXPECT_EQ(m_pLoader->GetBodyTexture()->Get()->m_iBakeCount, 1);

    m_pLoader->UnloadCar();
    m_pLoader->PurgeUnloadedPacs();
    EXPECT_FALSE(m_pLoader->HasCar());
    EXPECT_EQ(PACLoader::GetPendingCustomPacCount(), 0);
    EXPECT_FALSE(PACLoader::IsCustomPacLoaded("DATA:/PAC/CUSTOMPAC/CARS/CITROEN_DS3.PAC"));
    // Stronger than the check of the car archive above, as it would also catch a dirt archive left
    // behind.
    EXPECT_EQ(MountedPacCount(), 0) << "no archive left mounted";
    EXPECT_TRUE(capture.Contains("Unloading car DATA:/PAC/CUSTOMPAC/CARS/CITROEN_DS3.PAC"));
}

TEST_F(QorCarLoaderTest, ARequestThatCannotCompleteCallsBackAtOnceWithAnError)
{
    // The cases work on copies, so the race manager's own car data stays intact. The car archive
    // of this copy exists and just its dirt archive is missing, which shows that half a request is
    // refused as a whole.
    CarData noDirt = *m_pPolo;
    noDirt.m_sDirtPac.clear(); // "DIRTTEXTURE//MUD.PAC": no such archive
    CarData noArchive = *m_pPolo;
    noArchive.m_sCustomPacName = "DATA:/PAC/CUSTOMPAC/CARS/NO_SUCH_CAR.PAC";
    struct Case {
        const char* pName;
        const CarData* pCar;
        const char* pError;
    };
    const Case cases[] = {
        {"no car", nullptr, "No car to load"},
        {"missing car archive", &noArchive, "Archive DATA:/PAC/CUSTOMPAC/CARS/NO_SUCH_CAR.PAC of car"},
        {"missing dirt archive", &noDirt, "Archive DATA:/PAC/CUSTOMPAC/DIRTTEXTURE//MUD.PAC of car"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        Brenmor::Core::LogCapture capture;
        int iReady = 0;
        m_pLoader->LoadCar(Crew(c.pCar), Brenmor::CallbackPtr(new CountingCallback(iReady)), false, false);
        // No frame has run yet, so the callback was called from within LoadCar. The count is
        // checked again after the frames to show that it does not come a second time.
        EXPECT_EQ(iReady, 1) << "told at once, never left waiting";
        EXPECT_EQ(m_pLoader->GetLoadStatus(), QorCarLoader::kStatusFailed);
        EXPECT_EQ(m_pLoader->GetState(), QorCarLoader::State::Failed);
        EXPECT_TRUE(capture.Contains(c.pError, Brenmor::Core::LOG_ERROR));
        RunFrames();
        EXPECT_EQ(iReady, 1);
        EXPECT_EQ(PACLoader::GetPendingCustomPacCount(), 0);
        EXPECT_EQ(MountedPacCount(), 0) << "nothing of a failed request stays";
        // Leaves the failed state behind, so the next case starts from a loader without a car.
        m_pLoader->UnloadCar();
    }
}

TEST_F(QorCarLoaderTest, TheDirtArchiveFollowsTheRallysDirtTypeAndRain)
{
    // The rallies are searched by dirt type, so the variables stand for the first rally with dirt
    // and the first with snow, whichever these are in the data. Starting at -1 lets the asserts
    // below tell that none was found.
    int iFinland = -1, iMonteCarlo = -1;
    for (uint32_t u = 0; u < m_pRaceManager->GetRallyCount(); ++u) {
        const RallyData* pRally = m_pRaceManager->GetRallyDataByIndex(static_cast<int>(u));
        if (pRally->m_eDirtType == QorDirtType::DIRT && iFinland < 0)
            iFinland = static_cast<int>(u);
        if (pRally->m_eDirtType == QorDirtType::SNOW && iMonteCarlo < 0)
            iMonteCarlo = static_cast<int>(u);
    }
    ASSERT_GE(iFinland, 0);
    ASSERT_GE(iMonteCarlo, 0);
    struct Case {
        bool bRaceManager;
        int iRally;
        int eWeather;
        const char* pType;
    };
    // Strong rain turns dirt into mud, for instance DIRT with StrongPrecipitations gives MUD,
    // while cloudy weather keeps it DIRT. Snow stays SNOW in the rain, and without a race manager
    // or a selected rally the answer is MUD whatever the weather.
    const Case cases[] = {
        {false, -1, QorWeather::Clear, "MUD"},
        {true, -1, QorWeather::Clear, "MUD"},
        {true, -1, QorWeather::StrongPrecipitations, "MUD"},
        {true, iFinland, QorWeather::Clear, "DIRT"},
        {true, iFinland, QorWeather::Cloudy, "DIRT"},
        {true, iFinland, QorWeather::StrongPrecipitations, "MUD"},
        {true, iMonteCarlo, QorWeather::Clear, "SNOW"},
        {true, iMonteCarlo, QorWeather::StrongPrecipitations, "SNOW"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pType) + " rally " + std::to_string(c.iRally) + " weather " +
                     std::to_string(c.eWeather));
        m_pRaceManager->m_iRallyIndex = c.iRally;
        m_pRaceManager->m_Weather = c.eWeather;
        // The path is worked out from the singleton, so clearing the pointer plays the case
        // without a race manager. The fixture still holds the object, so nothing is destroyed.
        QorRaceManager::s_pSingletonInstance = c.bRaceManager ? m_pRaceManager.Get() : nullptr;
        EXPECT_EQ(QorCarLoader::GetDirtArchivePath(*m_pPolo), DirtPath("VOLKSWAGEN_POLO_01", c.pType));
    }
    // Put back explicitly, so the load below does not depend on which case came last. The weather
    // is still the last case's rain, which does not change snow.
    QorRaceManager::s_pSingletonInstance = m_pRaceManager.Get();
    m_pRaceManager->m_iRallyIndex = iMonteCarlo;
    m_pLoader->LoadCar(Crew(m_pPolo), nullptr, false, false);
    RunFrames();
    EXPECT_TRUE(PACLoader::IsCustomPacLoaded(DirtPath("VOLKSWAGEN_POLO_01", "SNOW").c_str()));
}

TEST_F(QorCarLoaderTest, ASecondRequestDropsTheFirstBeforeItCompletes)
{
    int iFirst = 0, iSecond = 0;
    m_pLoader->LoadCar(Crew(m_pPolo), Brenmor::CallbackPtr(new CountingCallback(iFirst)), false, false);
    // No frame has run since the first request, so its archives are still queued when this one
    // replaces it.
    m_pLoader->LoadCar(Crew(m_pDs3), Brenmor::CallbackPtr(new CountingCallback(iSecond)), false, false);
    RunFrames();
    EXPECT_EQ(iFirst, 0) << "the replaced request is dropped without a call";
    EXPECT_EQ(iSecond, 1);
    EXPECT_FALSE(PACLoader::IsCustomPacLoaded("DATA:/PAC/CUSTOMPAC/CARS/VOLKSWAGEN_POLO_01.PAC"));
    EXPECT_TRUE(PACLoader::IsCustomPacLoaded("DATA:/PAC/CUSTOMPAC/CARS/CITROEN_DS3.PAC"));

    // A loader that goes while its archives are queued leaves nothing that calls it.
    m_pLoader->LoadCar(Crew(m_pPolo), Brenmor::CallbackPtr(new CountingCallback(iFirst)), false, false);
    // Destroys the loader with a request open. The frames that follow would run into a dead object
    // if its queue entries had stayed behind.
    m_pLoader.reset();
    RunFrames();
    EXPECT_EQ(iFirst, 0);
    // Covers the second car too: its archives were loaded earlier and went when the last request
    // replaced it.
    EXPECT_EQ(MountedPacCount(), 0);
}

TEST_F(QorCarLoaderTest, KeptArchivesStayUntilThePurge)
{
    Brenmor::Core::LogCapture capture;
    m_pLoader->LoadCar(Crew(m_pPolo), nullptr, false, true);
    RunFrames();
    m_pLoader->UnloadCar();
    EXPECT_TRUE(PACLoader::IsCustomPacLoaded("DATA:/PAC/CUSTOMPAC/CARS/VOLKSWAGEN_POLO_01.PAC"));
    // The purge list keeps the order car archive, then dirt archive, and holds full paths.
    EXPECT_EQ(m_pLoader->GetArchivesToPurge(),
              (std::vector<std::string>{m_pPolo->m_sCustomPacName, DirtPath("VOLKSWAGEN_POLO_01", "MUD")}));
    // Emptied so that the two messages checked below can come from the purge alone, not from the
    // unload before it.
    capture.Clear();
    m_pLoader->PurgeUnloadedPacs();
    EXPECT_FALSE(PACLoader::IsCustomPacLoaded("DATA:/PAC/CUSTOMPAC/CARS/VOLKSWAGEN_POLO_01.PAC"));
    EXPECT_EQ(MountedPacCount(), 0);
    EXPECT_TRUE(capture.Contains("Unloading car " + m_pPolo->m_sCustomPacName));
    EXPECT_TRUE(capture.Contains("Unloading car " + DirtPath("VOLKSWAGEN_POLO_01", "MUD")));
}

TEST_F(QorCarLoaderTest, ADeferredLiveryWaitsForApplyLivery)
{
    m_pLoader->LoadCar(Crew(m_pPolo), nullptr, true, false);
    RunFrames();
    ASSERT_TRUE(m_pLoader->GetBodyTexture());
    EXPECT_EQ(m_pLoader->GetBodyTexture()->Get()->m_iBakeCount, 0) << "the texture arrived, the livery waits";
    // Queues the bake that the load held back; the count changes once the baker has run in the
    // following frames.
    m_pLoader->ApplyLivery();
    RunFrames();
    EXPECT_EQ(m_pLoader->GetBodyTexture()->Get()->m_iBakeCount, 1);
}

// The moment of the callback depends on the Direct3D version: under 11 the car is reported once
// its archives are in, under 9 the report waits for the bake.
TEST_F(QorCarLoaderTest, UnderDirect3D9TheCarIsReadyOnlyAfterTheBake)
{
    struct Case {
        int iVersion;
        int iReadyAfterArchives; // calls once the archives are in, before the bake ran
    };
    const Case cases[] = {{11, 1}, {9, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iVersion);
        Brenmor::Graphics::VideoDevice::GetInstance()->SetDirectXVersion(c.iVersion);
        int iReady = 0;
        m_pLoader->LoadCar(Crew(m_pPolo), Brenmor::CallbackPtr(new CountingCallback(iReady)), false, false);
        // The two halves of a frame are run one at a time here, as RunFrames would hide the gap
        // between archives and bake.
        PACLoader::Update(); // archives in, bake queued
        EXPECT_EQ(iReady, c.iReadyAfterArchives);
        TextureBaker::GetInstance()->Update();
        // Holds for both versions: under 9 the bake brings the one call, under 11 it must not
        // bring a second.
        EXPECT_EQ(iReady, 1);
        m_pLoader->UnloadCar();
    }
}

TEST_F(QorCarLoaderTest, ACarWithoutLayoutOrBodyTextureLoadsPlainAndSaysWhy)
{
    // Two ways to end without a livery, each on a copy of the same car: a name that no layout is
    // filed under, and a body texture that the archive does not hold. Both log a warning rather
    // than an error and still call back with status 0.
    CarData noLayout = *m_pPolo;
    noLayout.m_Name = Brenmor::StringId("No_Layout_Car");
    CarData noTexture = *m_pPolo;
    noTexture.m_sBodyTexture = "NO_SUCH_BODY";
    struct Case {
        const CarData* pCar;
        const char* pMessage;
    };
    const Case cases[] = {
        {&noLayout, "Livery No_Layout_Car not found"},
        {&noTexture, "Livery texture NO_SUCH_BODY not found for car Volkswagen_Polo_R"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pMessage);
        Brenmor::Core::LogCapture capture;
        int iReady = 0;
        m_pLoader->LoadCar(Crew(c.pCar), Brenmor::CallbackPtr(new CountingCallback(iReady)), false, false);
        RunFrames();
        EXPECT_EQ(iReady, 1);
        EXPECT_EQ(m_pLoader->GetLoadStatus(), 0) << "a car without livery is still a car";
        EXPECT_TRUE(capture.Contains(c.pMessage, Brenmor::Core::LOG_WARNING));
        // An id of -1 means that no bake is under way, so there is nothing the loader could still
        // be waiting for.
        EXPECT_EQ(m_pLoader->GetBakeId(), -1);
        m_pLoader->UnloadCar();
    }
}

} // namespace
