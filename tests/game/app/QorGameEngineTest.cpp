/*
 * Drives QorGameEngine through the creation and destruction of its managers, then through prompts,
 * localisation, configuration, level restarts and the frame update. CreateGameManagers runs
 * numbered steps and stops at the first that fails; Probes pairs step numbers with checks for what
 * they leave behind, so a test can compare what exists with where the sequence stopped. Most
 * managers are process-wide singletons, and one left over can make a later creation answer
 * 0x10000. The QorGameEngineManagers fixture therefore clears them before and after its cases,
 * while the plain tests reset the shared state they rely on themselves. Scripts that feed the
 * managers must run before CreateGameManagers, which reads them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/app/QorConfigScript.h"
#include "game/app/QorContentLockManager.h"
#include "game/app/QorGameEngine.h"
#include "game/app/QorGraphicsSettings.h"
#include "game/app/QorInstallationManager.h"
#include "game/career/QorCareerManager.h"
#include "game/inputs/QorBindingManager.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorReplayManager.h"
#include "game/vehicle/QorCarLoader.h"
#include "game/vehicle/QorLiveryManager.h"
#include "game/hud/QorMultiTalkOverlay.h"
#include "game/leaderboard/QorLeaderBoardHandler.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/network/QorNetworkManager.h"
#include "game/online/QorAnalytics.h"
#include "game/race/QorDrivingInputHandler.h"
#include "game/sound/QorMenuSoundPlayer.h"
#include "game/sound/QorVoiceOver.h"
#include "game/vehicle/fx/QorVehicleFxPool.h"
#include "platform/core/Log.h"
#include "platform/debug/MenuDebug.h"
#include "platform/engine/FrameLoop.h"
#include "platform/files/FileSystemController.h"
#include "platform/input/InputManager.h"
#include "platform/locale/LocaleManager.h"
#include "platform/lua/LuaScript.h"
#include "platform/physics/PhysicalMaterial.h"
#include "runtime/racing/paths/Va2RecordedPathStore.h"
#include "runtime/racing/settings/Va2SettingMgr.h"
#include "runtime/online/LeaderBoardService.h"
#include "runtime/online/SteamManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/core/TaskManager.h"
#include "platform/online/SteamWrapper.h"
#include "platform/profile/ProfileBase.h"
#include "tests/support/WaitFor.h"

using TestSupport::WaitFor;

namespace {

// Tears down whatever a partial creation left, so each case starts from nothing.
void DestroyLeftovers()
{
    // These calls are made whether or not the singleton exists, because a sequence stopped early
    // has made only some of them. Their results are ignored on purpose.
    Va2SettingMgr::Destroy();
    Va2RecordedPathStore::Destroy();
    QorVehicleFxPool::DestroyInstance();
    QorInstallationManager::Destroy();
    QorVoiceOver::Destroy();
    QorContentLockManager::Destroy();
    QorLeaderBoardHandler::Destroy();
    // Destroy is called through the pointer here, so it is checked first; the object is then
    // deleted as a separate step.
    if (LeaderBoardService::s_pInstance) {
        LeaderBoardService::s_pInstance->Destroy();
        delete LeaderBoardService::s_pInstance;
    }
    QorNavigationMenu::ReleaseFlashResources();
    if (QorDrivingInputHandler::s_pInstance) {
        delete QorDrivingInputHandler::s_pInstance;
        QorDrivingInputHandler::s_pInstance = nullptr;
    }
    QorAnalytics::Destroy();
    QorGraphicsSettings::Destroy();
    // The race manager has no call of its own above. It belongs to the object stack, so the stack
    // is reset as well, or the next creation would meet the old objects.
    Brenmor::Game::BaseObjectStack::ResetInstance();
}

// Cleaning on both sides makes a case independent of what ran before it, including a test that
// ended early at a failed assertion.
class QorGameEngineManagers : public ::testing::Test {
protected:
    void SetUp() override
    {
        DestroyLeftovers();
        Brenmor::Core::LuaScript::ResetInstance(); // no Engine table unless a test runs one
        Brenmor::Core::FileSystemController::GetInstance()->SetDataRoot(QorTestSourcePath("/data")); // the game data
    }
    void TearDown() override
    {
        // The forced failure is static and outlives the engine. Step 0 with code 0 switches it
        // off; otherwise the last round of the failing-step test, step 25, would also break the
        // next test.
        QorGameEngine::SetCreateStepFailureForTests(0, 0);
        DestroyLeftovers();
    }
};

// Which creation step leaves which manager behind.
struct Probe {
    // Several probes may share a step: the leaderboard handler and the leaderboard service both
    // come with step 19.
    int iStep;
    const char* pName;
    // The engine is passed in for the car loader and the talk overlay, which are reached through
    // its getters; the other probes look at statics or globals and ignore it.
    std::function<bool(QorGameEngine&)> exists;
};

std::vector<Probe> Probes()
{
    // Rows are in step order. Steps without a row, such as 8 to 11, leave nothing that is checked
    // here, but the failing-step test still runs through them. A manager added to the sequence
    // needs a row with its step, and later numbers may have to move.
    return {
        {2, "Va2SettingMgr", [](QorGameEngine&) { return Va2SettingMgr::GetInstance() != nullptr; }},
        {3, "Va2RecordedPathStore", [](QorGameEngine&) { return Va2RecordedPathStore::s_pInstance != nullptr; }},
        {4, "QorVehicleFxPool", [](QorGameEngine&) { return QorVehicleFxPool::s_pInstance != nullptr; }},
        {5, "QorInstallationManager", [](QorGameEngine&) { return QorInstallationManager::s_pInstance != nullptr; }},
        {6, "QorVoiceOver", [](QorGameEngine&) { return QorVoiceOver::s_pInstance != nullptr; }},
        {7, "QorCarLoader", [](QorGameEngine& e) { return e.GetCarLoader() != nullptr; }},
        {12, "QorContentLockManager", [](QorGameEngine&) { return QorContentLockManager::s_pInstance != nullptr; }},
        {14, "QorRaceManager", [](QorGameEngine&) { return QorRaceManager::s_pSingletonInstance != nullptr; }},
        {15, "QorCareerManager", [](QorGameEngine&) { return g_pQorCareerManager != nullptr; }},
        {16, "QorReplayManager", [](QorGameEngine&) { return QorReplayManager::s_pSingletonInstance != nullptr; }},
        {18, "QorBindingManager", [](QorGameEngine&) { return QorBindingManager::s_pInstance != nullptr; }},
        {19, "QorLeaderBoardHandler", [](QorGameEngine&) { return QorLeaderBoardHandler::s_pInstance != nullptr; }},
        {19, "LeaderBoardService", [](QorGameEngine&) { return LeaderBoardService::s_pInstance != nullptr; }},
        {20, "QorDrivingInputHandler", [](QorGameEngine&) { return QorDrivingInputHandler::s_pInstance != nullptr; }},
        {21, "QorMultiTalkOverlay", [](QorGameEngine& e) { return e.GetMultiTalkOverlay() != nullptr; }},
        {23, "QorAnalytics", [](QorGameEngine&) { return QorAnalytics::s_pInstance != nullptr; }},
        {24, "navigation resources", [](QorGameEngine&) { return QorNavigationMenu::GetNavigationFlash() != nullptr; }},
        {25, "QorGraphicsSettings", [](QorGameEngine&) { return QorGraphicsSettings::s_pInstance != nullptr; }},
    };
}

} // namespace

// Forces a failure at each step from 2 to 25. With step 12 failing, the car loader of step 7 must
// exist, while the content lock manager of step 12 and the race manager of step 14 must not.
TEST_F(QorGameEngineManagers, AFailingStepStopsTheSequenceWithItsCode)
{
    for (int iStep = 2; iStep <= 25; ++iStep) {
        SCOPED_TRACE(iStep);
        // The previous round left the managers made before its failing step; they would make this
        // round stop earlier, with 0x10000.
        DestroyLeftovers();
        // The code differs per step, so the answer shows which step ended the sequence: step 2
        // gives 0x20002 and step 25 gives 0x20019.
        const int iCode = 0x20000 + iStep;
        QorGameEngine::SetCreateStepFailureForTests(iStep, iCode);
        QorGameEngine engine;
        EXPECT_EQ(engine.CreateGameManagers(), iCode);
        // The comparison is strict, because a failing step must leave nothing of its own behind.
        for (const Probe& probe : Probes())
            EXPECT_EQ(probe.exists(engine), probe.iStep < iStep) << probe.pName;
        // With steps 2 to 7 failing, the loader was not made; the pointer is null and the delete
        // does nothing.
        delete engine.GetCarLoader(); // owned by the engine; a failed sequence leaves it for destruction
        // The overlay comes with step 21, so it is there to delete when the failing step is 22 or
        // later.
        if (engine.GetMultiTalkOverlay())
            delete engine.GetMultiTalkOverlay();
    }
}

// Here the stop comes from a real conflict instead of a forced failure: a singleton made
// beforehand causes the step that would create it to refuse.
TEST_F(QorGameEngineManagers, AnExistingSingletonAnswers0x10000AndStopsThere)
{
    struct Case {
        const char* pName;
        std::function<void()> precreate;
        int iStep;
    };
    // Each row gives the step at which its singleton is normally made. Analytics is absent because
    // its step accepts an existing instance, as a later test shows.
    const Case cases[] = {
        {"setting tree", [] { Va2SettingMgr::Create(); }, 2},
        {"path store", [] { Va2RecordedPathStore::Create(); }, 3},
        {"effect pool", [] { QorVehicleFxPool::CreateInstance(); }, 4},
        {"voice-over", [] { QorVoiceOver::Create(); }, 6},
        {"leaderboard service", [] { LeaderBoardService::Create(0, nullptr); }, 19},
        {"navigation resources", [] { QorNavigationMenu::InitFlashResources(); }, 24},
        {"graphics settings", [] { QorGraphicsSettings::Create(); }, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        DestroyLeftovers();
        // The order matters: clean first, so that nothing else can cause the refusal, then create
        // the one conflicting singleton, then run the sequence.
        c.precreate();
        QorGameEngine engine;
        EXPECT_EQ(engine.CreateGameManagers(), 0x10000);
        // Only later steps are checked. The object of the refusing step exists because the test
        // made it, and the earlier steps ran as usual.
        for (const Probe& probe : Probes())
            if (probe.iStep > c.iStep) {
                EXPECT_FALSE(probe.exists(engine)) << probe.pName;
            }
        delete engine.GetCarLoader();
        if (engine.GetMultiTalkOverlay())
            delete engine.GetMultiTalkOverlay();
    }
}

TEST_F(QorGameEngineManagers, CreatingTwiceAnswers0x10000AndChangesNothing)
{
    QorGameEngine engine;
    ASSERT_EQ(engine.CreateGameManagers(), 0);
    // The loader's address and the number of stacked objects are kept to show that the second call
    // neither replaced the loader nor pushed further objects before refusing.
    QorCarLoader* pLoader = engine.GetCarLoader();
    const size_t uObjects = Brenmor::Game::BaseObjectStack::GetInstance()->GetObjects().size();
    EXPECT_EQ(engine.CreateGameManagers(), 0x10000);
    EXPECT_EQ(engine.GetCarLoader(), pLoader);
    EXPECT_EQ(Brenmor::Game::BaseObjectStack::GetInstance()->GetObjects().size(), uObjects);
    // The refused second call must not spoil the first: the managers can still be taken down
    // normally.
    EXPECT_EQ(engine.DestroyGameManagers(), 0);
}

// The exception to the refusal rule: the analytics step goes on with the instance it finds, so the
// sequence still ends with 0 and the pointer stays the same.
TEST_F(QorGameEngineManagers, AnalyticsThatAlreadyExistIsKept)
{
    QorAnalytics::Create();
    QorAnalytics* pFirst = QorAnalytics::s_pInstance;
    QorGameEngine engine;
    EXPECT_EQ(engine.CreateGameManagers(), 0);
    EXPECT_EQ(QorAnalytics::s_pInstance, pFirst);
    EXPECT_EQ(engine.DestroyGameManagers(), 0);
}

TEST_F(QorGameEngineManagers, CreatedAndDestroyedInTheirOrders)
{
    // The capture has to begin before the engine exists, so that the log holds the whole life of
    // the managers.
    Brenmor::Core::LogCapture capture;
    {
        // The inner block ends the engine's life before the log is read, so a line written by its
        // destruction would be compared too.
        QorGameEngine engine;
        // Creating the network manager also provides the HTTP client. Without this call, the
        // client's line in the expected destruction order would be missing.
        ASSERT_EQ(engine.CreateNetworkManager(), 0);
        ASSERT_NE(engine.GetHttpClient(), nullptr);
        ASSERT_EQ(engine.CreateGameManagers(), 0);
        for (const Probe& probe : Probes())
            EXPECT_TRUE(probe.exists(engine)) << probe.pName;
        EXPECT_EQ(engine.GetServerVersion(), u"Error"); // no Engine table here
        EXPECT_EQ(engine.GetOnlineImagePath(), u"/qor5-storage/Error/images/");
        // The flag callback tells upper from lower case: $LINE in a material name gives 0x20000,
        // $line gives 0.
        EXPECT_EQ(Brenmor::Physics::GetPhysicalMaterialManager()->GetGenerateFlagCallback()("Road$LINE_01"), 0x20000u);
        EXPECT_EQ(Brenmor::Physics::GetPhysicalMaterialManager()->GetGenerateFlagCallback()("Road$line"), 0u);
        ASSERT_EQ(engine.GetAudioBanks().size(), 5u); // four common banks and the voice bank
        EXPECT_EQ(engine.LoadAudioBanks(), 0);
        EXPECT_EQ(engine.GetAudioBanks().size(), 5u) << "banks load once";
        // Banks and HTTP client go with this call, but the network manager and the race manager
        // outlive it, as the next checks show.
        EXPECT_EQ(engine.DestroyGameManagers(), 0);
        EXPECT_TRUE(engine.GetAudioBanks().empty());
        EXPECT_EQ(engine.GetHttpClient(), nullptr);
        EXPECT_NE(engine.GetNetworkManager(), nullptr) << "the network manager stays with the engine";
        EXPECT_NE(QorRaceManager::s_pSingletonInstance, nullptr) << "the engine's object stack destroys it later";
        // The stacked objects are removed by hand so that the probes can confirm nothing remains.
        // This must come after DestroyGameManagers, which was checked with the race manager still
        // alive.
        Brenmor::Game::BaseObjectStack::GetInstance()->DestroyAll();
        for (const Probe& probe : Probes())
            EXPECT_FALSE(probe.exists(engine)) << probe.pName;
        EXPECT_EQ(engine.DestroyGameManagers(), 0x10000) << "nothing left to destroy";
    }
    std::vector<std::string> lines;
    // Other messages are skipped. The leading space in both search words keeps the match to a
    // separate word, in the form "name created" or "name destroyed".
    for (const Brenmor::Core::LogRecord& record : capture.Records())
        if (record.sMessage.find(" created") != std::string::npos || record.sMessage.find(" destroyed") != std::string::npos)
            lines.push_back(record.sMessage);
    // Destruction is not creation reversed: the car loader is created sixth but destroyed last,
    // and Va2SettingMgr goes before Va2RecordedPathStore although it was also made first. The
    // race, career, replay and binding managers have no destroyed line, and the HTTP client has no
    // created one. Moving a step in either sequence means moving its line here.
    const std::vector<std::string> expected = {
        "Va2SettingMgr created", "Va2RecordedPathStore created", "QorVehicleFxPool created",
        "QorInstallationManager created", "QorVoiceOver created", "QorCarLoader created",
        "QorContentLockManager created", "QorRaceManager created", "QorCareerManager created",
        "QorReplayManager created", "QorBindingManager created", "QorLeaderBoardHandler created", "QorDrivingInputHandler created",
        "QorMultiTalkOverlay created", "QorAnalytics created", "QorNavigationMenu resources created",
        "QorGraphicsSettings created", "QorGraphicsSettings destroyed", "QorNavigationMenu resources destroyed",
        "QorAnalytics destroyed", "HttpClientWin32 destroyed", "QorMultiTalkOverlay destroyed",
        "QorDrivingInputHandler destroyed", "QorLeaderBoardHandler destroyed", "QorVehicleFxPool destroyed",
        "Va2SettingMgr destroyed",
        "Va2RecordedPathStore destroyed", "QorInstallationManager destroyed", "QorVoiceOver destroyed",
        "QorContentLockManager destroyed", "QorCarLoader destroyed"};
    EXPECT_EQ(lines, expected);
}

// The graphics settings are the first thing DestroyGameManagers takes down, so their absence must
// end the call while everything else is still untouched and the call can be repeated.
TEST_F(QorGameEngineManagers, DestroyingWithoutGraphicsSettingsStopsBeforeAnythingElse)
{
    QorGameEngine engine;
    ASSERT_EQ(engine.CreateGameManagers(), 0);
    QorGraphicsSettings::Destroy();
    EXPECT_EQ(engine.DestroyGameManagers(), 0x10000);
    // Step 25 is left out because the test destroyed those settings itself.
    for (const Probe& probe : Probes())
        if (probe.iStep != 25) {
            EXPECT_TRUE(probe.exists(engine)) << probe.pName << " was destroyed";
        }
    EXPECT_EQ(engine.GetAudioBanks().size(), 5u);
    // With the settings back the same call takes everything down.
    ASSERT_EQ(QorGraphicsSettings::Create(), 0);
    EXPECT_EQ(engine.DestroyGameManagers(), 0);
    EXPECT_EQ(engine.GetCarLoader(), nullptr);
}

TEST_F(QorGameEngineManagers, TheLiveryManagerFollowsGameLiveryManager)
{
    struct Case {
        const char* pScript;
        bool bLivery;
    };
    const Case cases[] = {{"Game = { LiveryManager = true }", true},
                          {"Game = { LiveryManager = false }", false},
                          {"Game = { LiveryManager = 1 }", false}, // not a boolean
                          {"Game = nil", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pScript);
        DestroyLeftovers();
        // The script has to run before the managers are created, since the value is read then. The
        // Lua state is shared by the rows, so each script replaces Game completely, and the last
        // one removes the table left by the row before.
        ASSERT_EQ(Brenmor::Core::LuaScript::GetInstance()->DoString(c.pScript), 0);
        QorGameEngine engine;
        ASSERT_EQ(engine.CreateGameManagers(), 0);
        EXPECT_EQ(engine.GetLiveryManager() != nullptr, c.bLivery);
        // The manager is also looked up by name on the object stack, to show that the engine's
        // pointer and the stacked object come and go together.
        const Brenmor::Game::BaseObject* pLivery =
            Brenmor::Game::BaseObjectStack::GetInstance()->FindObject(Brenmor::StringId("QorLiveryManager"));
        EXPECT_EQ(pLivery != nullptr, c.bLivery);
        // In three of the four rows there is no such object, so the parent can be checked only
        // when one was found.
        if (pLivery) {
            EXPECT_EQ(pLivery->GetParent(), &engine);
        }
        EXPECT_NE(QorBindingManager::s_pInstance, nullptr) << "the binding manager comes either way";
        EXPECT_EQ(engine.DestroyGameManagers(), 0);
        EXPECT_EQ(engine.GetLiveryManager(), nullptr);
    }
}

// The inner block destroys the engine before the last two checks, which need both globals to be
// cleared by its destruction.
TEST(QorGameEngine, ConstructionPublishesItselfAndTheMenuSoundPlayer)
{
    {
        QorGameEngine engine;
        EXPECT_EQ(g_pQorGameEngine, &engine);
        EXPECT_EQ(Brenmor::Game::GameEngine::s_pInstance, &engine);
        EXPECT_EQ(QorMenuSoundPlayer::s_pInstance, &engine.GetMenuSoundPlayer());
        // The fade times start at zero, which is what a missing key in the Lua table leaves in
        // place.
        EXPECT_EQ(engine.m_fFadeRespawn, 0.0f);
        EXPECT_EQ(engine.GetActiveInputDeviceKind(), 0);
    }
    EXPECT_EQ(QorMenuSoundPlayer::s_pInstance, nullptr);
    EXPECT_EQ(g_pQorGameEngine, nullptr) << "the global never points at a destroyed engine";
}

TEST(QorGameEngine, PromptLabelsFollowTheForceFlagsExceptNavigation)
{
    QorGameEngine engine;
    EXPECT_TRUE(QorGameEngine::HasToShowGUIWin32("TXT_Prompt")); // kind 0: shown
    // Hiding wins over the device kind for ordinary labels. The navigation label ignores the flag,
    // and a null name is answered with false.
    engine.SetForceHidePrompts(true);
    EXPECT_FALSE(QorGameEngine::HasToShowGUIWin32("TXT_Prompt"));
    EXPECT_TRUE(QorGameEngine::HasToShowGUIWin32("TXT_Navigation")); // device kind alone decides
    EXPECT_FALSE(QorGameEngine::HasToShowGUIWin32(nullptr));
    engine.SetForceHidePrompts(false);
    // With no device kind the label would show even without this flag; the next test shows the
    // flag overruling a pad.
    engine.SetForceShowPrompts(true);
    EXPECT_TRUE(QorGameEngine::HasToShowGUIWin32("TXT_Prompt"));
}

TEST(QorGameEngine, TheFirstReportedDeviceKindStaysForTheRun)
{
    using Brenmor::Input::InputManager;
    // A pad or keyboard reported in an earlier test would be taken as the first kind, so the input
    // manager starts anew.
    InputManager::ResetInstance();
    InputManager* pInput = InputManager::GetInstance();
    QorGameEngine engine;
    // Asking before a device has been used must not fix kind 0 for good: the pad used below still
    // becomes the cached kind.
    EXPECT_TRUE(QorGameEngine::HasToShowGUIWin32("TXT_Navigation")); // nothing reported yet
    EXPECT_EQ(engine.GetActiveInputDeviceKind(), 0);

    const int iPad = pInput->GetDriver().AddController(Brenmor::Input::DEVICE_FAMILY_PAD, "Pad");
    // An injected control takes effect at the next Update; the slot returned by AddController says
    // which pad it came from.
    pInput->InjectControl(Brenmor::Input::DEVICE_FAMILY_PAD, 1, 32768, iPad);
    pInput->Update();
    EXPECT_FALSE(QorGameEngine::HasToShowGUIWin32("TXT_Navigation")); // a pad hides prompts
    EXPECT_FALSE(QorGameEngine::HasToShowGUIWin32("TXT_Prompt"));
    engine.SetForceShowPrompts(true);
    EXPECT_TRUE(QorGameEngine::HasToShowGUIWin32("TXT_Prompt"));
    EXPECT_FALSE(QorGameEngine::HasToShowGUIWin32("TXT_Navigation")) << "the force flags do not reach navigation";
    engine.SetForceShowPrompts(false);

    // The keyboard used afterwards does not replace the kind cached first.
    pInput->InjectControl(Brenmor::Input::DEVICE_FAMILY_KEYBOARD, 57, 32768);
    pInput->Update();
    // Proves that the input manager really moved on to the keyboard. Without it, the checks below
    // could pass merely because no switch had happened.
    ASSERT_EQ(pInput->GetCurrentDeviceFamily(), Brenmor::Input::DEVICE_FAMILY_KEYBOARD);
    EXPECT_FALSE(QorGameEngine::HasToShowGUIWin32("TXT_Navigation"));
    EXPECT_EQ(engine.GetActiveInputDeviceKind(), Brenmor::Input::DEVICE_FAMILY_PAD);
    // The pad must not be left behind for later tests, whose engines would cache it.
    InputManager::ResetInstance();
}

// Prompts show for no kind yet and for the keyboard (kind 1) only; every other kind the
// input manager reports first hides them, navigation labels included.
TEST(QorGameEngine, OnlyTheKeyboardOrNoKindShowsThePrompts)
{
    using namespace Brenmor::Input;
    struct Case {
        int iFamily;
        bool bShown;
    };
    const Case cases[] = {{DEVICE_FAMILY_KEYBOARD, true},
                          {DEVICE_FAMILY_PAD, false},
                          {DEVICE_FAMILY_STEERING_WHEEL, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iFamily);
        // An engine keeps its first device kind for life, so each row needs a new engine as well
        // as a new input manager.
        InputManager::ResetInstance();
        InputManager* pInput = InputManager::GetInstance();
        QorGameEngine engine;
        // The keyboard needs no controller and is injected with slot -1; pad and wheel must be
        // added first to get a slot.
        const int iSlot = c.iFamily == DEVICE_FAMILY_KEYBOARD ? -1 : pInput->GetDriver().AddController(c.iFamily, "Device");
        pInput->InjectControl(c.iFamily, 1, 32768, iSlot);
        pInput->Update();
        ASSERT_EQ(pInput->GetCurrentDeviceFamily(), c.iFamily);
        EXPECT_EQ(QorGameEngine::HasToShowGUIWin32("TXT_Navigation"), c.bShown);
        EXPECT_EQ(QorGameEngine::HasToShowGUIWin32("TXT_Prompt"), c.bShown);
        // The cached kind is the family value itself, so the two can be compared without a
        // mapping.
        EXPECT_EQ(engine.GetActiveInputDeviceKind(), c.iFamily);
    }
    InputManager::ResetInstance();
}

TEST(QorGameEngine, LocalisationHandsOverTheTextIdsOnlyWhenTheTextsLoad)
{
    using Brenmor::Core::FileSystemController;
    using Brenmor::Core::LocaleManager;
    struct Case {
        const char* pDataRoot;
        int iResult;
        size_t uIds;
    };
    // The first row loads the real texts and expects exactly 2945 ids, so the number has to follow
    // the text table when entries are added or removed.
    const Case cases[] = {
        {QorTestSourcePath("/data"), 0, 2945},
        {QorTestSourcePath("/tests/fixtures/engine"), 0x10000, 0}, // no text table there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pDataRoot);
        // Both singletons are reset per row. If the locale manager kept the ids of the first row,
        // the second would see 2945 instead of 0.
        FileSystemController::ResetInstance();
        FileSystemController::GetInstance()->SetDataRoot(c.pDataRoot);
        LocaleManager::ResetInstance();
        QorGameEngine engine;
        EXPECT_EQ(engine.LoadLocalisation(), c.iResult);
        LocaleManager* pLocale = LocaleManager::GetInstance();
        EXPECT_EQ(pLocale->GetStringIdCount(), c.uIds);
        // Contents are checked only where texts were loaded. The name GUI_NEXT leads to id 7, and
        // id 7 leads to the text, so both directions of the lookup are covered.
        if (c.uIds != 0) {
            EXPECT_EQ(pLocale->GetLanguage(), "EN");
            EXPECT_EQ(pLocale->GetLocaId("GUI_NEXT"), 7);
            EXPECT_EQ(pLocale->GetString(7), "Next");
        }
    }
    LocaleManager::ResetInstance();
    FileSystemController::ResetInstance();
}

TEST(QorConfigScript, TextIsCrLfAndShipsNoServerAddress)
{
    const std::string sText = QorGetConfigScript();
    // The reported size counts the characters of the text without a terminator.
    EXPECT_EQ(sText.size(), QorGetConfigScriptSize());
    EXPECT_EQ(sText.substr(0, 2), "\r\n");
    EXPECT_EQ(sText.substr(sText.size() - 3), "}\r\n");
    // Looks at every line feed and wants a carriage return just before it. Because the text begins
    // with a carriage return, checked above, the first line feed is at index 1 and i - 1 cannot go
    // below zero.
    for (size_t i = sText.find('\n'); i != std::string::npos; i = sText.find('\n', i + 1))
        ASSERT_EQ(sText[i - 1], '\r') << "at byte " << i;
    // The key must be present with an empty value; removing it altogether would fail as well.
    EXPECT_NE(sText.find("ServerAddress = \"\","), std::string::npos);
    EXPECT_NE(sText.find("ServerPort = 5430"), std::string::npos);
}

namespace {

using Brenmor::Core::LuaScript;

// Reads one number two tables deep, and answers -1 when a table cannot be opened or the key gives
// no number. Callers must therefore not expect -1 as a real value.
float ReadPath(const char* pTable, const char* pSub, const char* pKey)
{
    LuaScript* pLua = LuaScript::GetInstance();
    float fValue = -1.0f;
    if (pLua->OpenTable(pTable)) {
        // CloseTable is called only for a table that was opened, inner before outer, so the shared
        // Lua state is left as it was found on each path.
        if (pLua->OpenTable(pSub)) {
            pLua->ReadFloat(pKey, fValue);
            pLua->CloseTable();
        }
        pLua->CloseTable();
    }
    return fValue;
}

} // namespace

TEST_F(QorGameEngineManagers, FadeTimesAndServerVersionComeFromTheEngineTable)
{
    // Running the shipped script gives the engine its Engine table. The version then reads 9,
    // where the same call without that table gives Error.
    ASSERT_EQ(LuaScript::GetInstance()->DoString(QorGetConfigScript()), 0);
    QorGameEngine engine;
    ASSERT_EQ(engine.CreateGameManagers(), 0);
    EXPECT_EQ(engine.GetServerVersion(), u"9");
    EXPECT_EQ(engine.GetOnlineImagePath(), u"/qor5-storage/9/images/");
    // The six times are compared one by one, as a fade and a black fade are easily swapped: the
    // race start has 1.75 and 0.25.
    EXPECT_FLOAT_EQ(engine.m_fFadeRespawn, 1.25f);
    EXPECT_FLOAT_EQ(engine.m_fBlackFadeRespawn, 0.0f);
    EXPECT_FLOAT_EQ(engine.m_fFadeStartRace, 1.75f);
    EXPECT_FLOAT_EQ(engine.m_fBlackFadeStartRace, 0.25f);
    EXPECT_FLOAT_EQ(engine.m_fFadeExitLoading, 1.0f);
    EXPECT_FLOAT_EQ(engine.m_fBlackFadeExitLoading, 0.0f);
    EXPECT_EQ(engine.DestroyGameManagers(), 0);
}

TEST_F(QorGameEngineManagers, AFadeKeyThatIsMissingOrNotANumberLeavesItsTime)
{
    // Engine.ServerVersion is not read: the version is fixed in code.
    ASSERT_EQ(LuaScript::GetInstance()->DoString(
                  "Engine = { ServerVersion = '12', FadeTime = { FadeRespawn = 'slow', FadeStartRace = 3 } }"),
              0);
    QorGameEngine engine;
    ASSERT_EQ(engine.CreateGameManagers(), 0);
    EXPECT_EQ(engine.GetServerVersion(), u"9");
    // Keys are read independently. The string 'slow' is not a number and leaves 0, the valid 3
    // next to it is still taken, and the missing FadeExitLoading keeps its 0.
    EXPECT_FLOAT_EQ(engine.m_fFadeRespawn, 0.0f);
    EXPECT_FLOAT_EQ(engine.m_fFadeStartRace, 3.0f);
    EXPECT_FLOAT_EQ(engine.m_fFadeExitLoading, 0.0f);
    EXPECT_EQ(engine.DestroyGameManagers(), 0);
}

TEST(QorConfigScript, RunsAndGivesTheDefaults)
{
    LuaScript::ResetInstance();
    QorGameEngine engine;
    Brenmor::Game::GameEngine::CoreInitDesc desc;
    // The test runs no script of its own, so the values read below are there because this call ran
    // the configuration.
    ASSERT_EQ(engine.CreateCoreManagers(desc), 0);
    EXPECT_EQ(ReadPath("Engine", "Device", "MaxFPS"), 1000.0f);
    LuaScript* pLua = LuaScript::GetInstance();
    // Tables are opened from the outside in, and each further OpenTable looks inside the one
    // opened last. The closes have to match, or the later lookups would start at the wrong level.
    ASSERT_TRUE(pLua->OpenTable("Engine"));
    ASSERT_TRUE(pLua->OpenTable("Device"));
    ASSERT_TRUE(pLua->OpenTable("PC"));
    // The starting values differ from the expected ones, so a read that changes nothing cannot
    // pass unnoticed.
    int iWidth = 0, iHeight = 0, iDirectX = 0;
    bool bFullscreen = false, bVSync = false;
    EXPECT_TRUE(pLua->ReadInt("Width", iWidth));
    EXPECT_TRUE(pLua->ReadInt("Height", iHeight));
    EXPECT_TRUE(pLua->ReadInt("DirectXVersion", iDirectX));
    EXPECT_TRUE(pLua->ReadBool("Fullscreen", bFullscreen));
    EXPECT_TRUE(pLua->ReadBool("VSync", bVSync));
    // Two closes leave PC and Device but keep Engine open, since PACLoader and Network are looked
    // up inside it.
    pLua->CloseTable();
    pLua->CloseTable();
    EXPECT_EQ(iWidth, 1920);
    EXPECT_EQ(iHeight, 1080);
    EXPECT_EQ(iDirectX, 11);
    EXPECT_TRUE(bFullscreen);
    EXPECT_TRUE(bVSync);
    ASSERT_TRUE(pLua->OpenTable("PACLoader"));
    int iBuffer = 0;
    EXPECT_TRUE(pLua->ReadInt("BufferSize", iBuffer));
    // The script holds a product; the number read is its result, 8388608.
    EXPECT_EQ(iBuffer, 8 * 1024 * 1024); // products are evaluated by Lua
    pLua->CloseTable();
    ASSERT_TRUE(pLua->OpenTable("Network"));
    // The expected address is empty, so the variable starts with another text to show that the
    // read really wrote to it.
    std::string sAddress = "unset";
    EXPECT_TRUE(pLua->ReadString("ServerAddress", sAddress));
    EXPECT_EQ(sAddress, "");
    pLua->CloseTable();
    // This closes Engine itself. Game is a global table beside it and is found only from the
    // outermost level.
    pLua->CloseTable();
    EXPECT_EQ(engine.GetMainLevelPath(), "DATA:/LEVELS/MAIN/MAIN.PLM");
    ASSERT_TRUE(pLua->OpenTable("Game"));
    bool bLivery = false;
    EXPECT_TRUE(pLua->ReadBool("LiveryManager", bLivery));
    EXPECT_TRUE(bLivery);
    pLua->CloseTable();
}

// Reads the published tables in two ways: through the table calls, and through a script whose
// failed asserts make DoString answer non-zero. In that script # gives the length of a list, and
// AvailableRallies[13] is the thirteenth entry because Lua lists count from 1.
TEST(QorGameEngine, CreateApplicationPublishesEnumerationsAndContentLocks)
{
    LuaScript::ResetInstance();
    QorGameEngine engine;
    ASSERT_EQ(engine.CreateApplication(), 0);
    LuaScript* pLua = LuaScript::GetInstance();
    ASSERT_TRUE(pLua->OpenTable("ContentLocksManager"));
    ASSERT_TRUE(pLua->OpenTable("ContentLocks"));
    bool bTiles = false;
    EXPECT_TRUE(pLua->ReadBool("ShowMainMenuOnlineTiles", bTiles));
    EXPECT_TRUE(bTiles);
    pLua->CloseTable();
    pLua->CloseTable();
    // The script's globals stay inside the namespace; the published tables are global.
    ASSERT_EQ(pLua->DoString("assert(ContentLocks == nil and QorNationality.GB == 8)\n"
                             "assert(QorMenuEntryId.eSubMenuQuickRaceGarage == 28)\n"
                             "assert(#ContentLocksManager.ContentLocks.AvailableMenu == 29)\n"
                             "assert(#ContentLocksManager.ContentLocks.AvailableTeams == 54)\n"
                             "assert(ContentLocksManager.ContentLocks.AvailableRallies[13].Country == QorNationality.GB)"),
              0);
}

TEST(QorGameEngine, ADebugRestartRestartsOnlyTestLevels)
{
    struct Case {
        const char* pLevel;
        bool bMenuEnabled;
        bool bComponentSkip;
        bool bRestarts;
    };
    // The first row meets all the conditions for a restart, and each of the others breaks just
    // one, so a failure points at the condition concerned.
    const Case cases[] = {
        {"DATA:/LEVELS/STAGETEST.PLM", false, false, true},
        {"DATA:/LEVELS/stagetest.plm", false, false, false}, // the word in lower case only
        {"DATA:/LEVELS/STAGETEST.PLM", true, false, false},  // the debug menu is open
        {"DATA:/LEVELS/STAGETEST.PLM", false, true, false},  // level being edited
    };
    Brenmor::Core::FileSystemController::ResetInstance();
    Brenmor::Core::FileSystemController::GetInstance()->SetDataRoot(QorTestSourcePath("/tests/fixtures/engine"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pLevel) + (c.bMenuEnabled ? " menu" : "") + (c.bComponentSkip ? " skip" : ""));
        QorGameEngine engine;
        engine.SetNextLevel(c.pLevel);
        // Loading is spread over frames, so the loop runs up to 20 of them and stops as soon as
        // the level is running; the assertion below catches a level that did not make it.
        for (int i = 0; i < 20 && !engine.IsLevelRunning(); ++i)
            Brenmor::Game::FrameLoop::RunFrame(engine, 0.02f);
        ASSERT_TRUE(engine.IsLevelRunning());
        // The menu and edit settings are made after loading and before the request, so they apply
        // in the frame that handles it.
        Brenmor::Core::MenuDebug::SetEnable(c.bMenuEnabled);
        engine.GetContext().SetFlag(Brenmor::Game::GC_FLAG_EDIT_MODE, c.bComponentSkip);
        Brenmor::Core::MenuDebug::SetNeedRestart(true);
        Brenmor::Game::FrameLoop::RunFrame(engine, 0.02f); // the restart is asked for in this frame
        Brenmor::Game::FrameLoop::RunFrame(engine, 0.02f); // and the load begins in the next
        EXPECT_EQ(engine.GetLoadingState() != Brenmor::Game::GameEngine::LOADING_NONE, c.bRestarts);
        // A request that was carried out is cleared, and one that was refused stays set.
        EXPECT_EQ(Brenmor::Core::MenuDebug::GetNeedRestart(), !c.bRestarts);
        // Both menu switches are static, so they would otherwise reach the next row and later
        // tests.
        Brenmor::Core::MenuDebug::SetNeedRestart(false);
        Brenmor::Core::MenuDebug::SetEnable(false);
        engine.UnloadLevel();
    }
    Brenmor::Core::FileSystemController::ResetInstance();
}

namespace {

// A profile that counts the start hook the game managers call.
class CountingProfile : public Brenmor::Game::ProfileBase {
public:
    void InitSaveTexts() override { ++m_iInitSaveTexts; }
    int m_iInitSaveTexts = 0;
};

// A leaderboard request that holds the worker until it is cancelled.
class BlockingTask : public Brenmor::Game::LeaderBoardTask {
public:
    // Created as a read request, so its progress appears in the service's read status, which the
    // test waits on.
    BlockingTask() : LeaderBoardTask(Brenmor::Game::E_TASK_READ) {}
    void Exec(Brenmor::Game::LeaderBoardBase*) override
    {
        // Polls once a millisecond and has no time limit: a test that pushes this task must have
        // it cancelled, or the worker stays in here.
        while (!m_bCancelled.load())
            Brenmor::Core::Thread::Sleep(1);
        // Written only after the cancel was seen, so an error status in the service proves that
        // the cancellation reached this task.
        m_iStatus = Brenmor::Game::LB_STATUS_ERROR;
        m_iError = Brenmor::Game::LB_ERROR_OTHER;
    }
    // Sets the flag and returns at once; the worker leaves its loop at the next poll.
    void Cancel() override { m_bCancelled.store(true); }
    // Atomic because the worker reads it while another thread sets it.
    std::atomic<bool> m_bCancelled{false};
};

} // namespace

TEST_F(QorGameEngineManagers, TheProfileStartHookRunsOnceWithTheManagers)
{
    QorGameEngine engine;
    auto pProfile = std::make_unique<CountingProfile>();
    // The raw pointer is taken before the move, which empties pProfile. The engine then owns the
    // profile, so the pointer may be used only while the engine lives.
    CountingProfile* pCounting = pProfile.get();
    engine.SetProfile(std::move(pProfile));
    ASSERT_EQ(engine.CreateGameManagers(), 0);
    EXPECT_EQ(pCounting->m_iInitSaveTexts, 1);
    EXPECT_EQ(engine.DestroyGameManagers(), 0);
    // The count is read again to show that taking the managers down does not run the hook a second
    // time.
    EXPECT_EQ(pCounting->m_iInitSaveTexts, 1);
}

TEST_F(QorGameEngineManagers, NetworkAndPlatformHooksFillTheEngineSlots)
{
    {
        // The block limits the engine's life so that the check after it can see what its
        // destruction removed.
        QorGameEngine engine;
        EXPECT_EQ(engine.CreateSteamWrapper(), 0);
        ASSERT_NE(engine.GetSteamWrapper(), nullptr);
        EXPECT_NE(SteamManager::s_pInstance, nullptr) << "the wrapper makes the platform-service manager";
        EXPECT_FALSE(engine.GetSteamWrapper()->IsStarted()) << "no platform service on this build";
        EXPECT_EQ(engine.CreateNetworkManager(), 0);
        ASSERT_NE(engine.GetGameNetworkManager(), nullptr);
        // Both getters lead to the same object, one typed for the game and one for the platform.
        EXPECT_EQ(engine.GetNetworkManager(), engine.GetGameNetworkManager());
        ASSERT_NE(engine.GetHttpClient(), nullptr);
        EXPECT_TRUE(engine.GetHttpClient()->IsCreated()) << "Init starts the client's worker";
    }
    EXPECT_EQ(SteamManager::s_pInstance, nullptr) << "the wrapper goes with the engine and takes the manager";
}

TEST_F(QorGameEngineManagers, TheFrameUpdateRunsTheLeaderboardService)
{
    QorGameEngine engine;
    ASSERT_EQ(engine.CreateGameManagers(), 0);
    LeaderBoardService* pService = LeaderBoardService::s_pInstance;
    ASSERT_NE(pService, nullptr);
    // The limit of 10 and the first board name show that the sequence set the service up with the
    // game's data, not merely created it.
    EXPECT_EQ(pService->GetGhostRankLimit(), 10);
    EXPECT_EQ(pService->GetBoardName(0), "RALLY_MC_SS1");
    // The service takes over the pushed task, so the test does not delete it. The pointer is read
    // again below only while the task is still held in its loop.
    auto* pTask = new BlockingTask();
    pService->PushTask(pTask);
    // Waits until the worker has really started the task, so that the cancellation meets a running
    // request and not one still queued.
    ASSERT_TRUE(WaitFor([&] { return pService->GetReadStatus() == Brenmor::Game::LB_STATUS_IN_PROGRESS; }));
    pService->RequestCancel();
    EXPECT_FALSE(pTask->m_bCancelled.load()) << "the cancel request waits for the frame update";
    // The frame update passes the pending cancel on to the task. The worker then ends it on its
    // own thread, which is why the result is waited for and not read at once.
    EXPECT_EQ(engine.OnManage(&engine.GetContext()), 0);
    EXPECT_TRUE(WaitFor([&] { return pService->GetReadStatus() == Brenmor::Game::LB_STATUS_ERROR; }));
    EXPECT_EQ(pService->GetReadError(), Brenmor::Game::LB_ERROR_OTHER);
    EXPECT_EQ(engine.DestroyGameManagers(), 0);
    EXPECT_EQ(LeaderBoardService::s_pInstance, nullptr);
}

TEST(QorGameEngine, InputPromptsShowTheKeyNameOfTheScanCode)
{
    struct Case {
        uint32_t uCode;
        const char16_t* pExpected;
    };
    // Codes without a name give an empty text: 0 below the range, 84 as a gap inside it, and 238
    // and 0xFFFFFFFF above it.
    const Case cases[] = {{1, u"ESCAPE"}, {11, u"TOUCH_0"}, {51, u"KEY_COMMA"}, {211, u"KEY_DELETE"},
                          {237, u"MEDIASELECT"}, {0, u""}, {84, u""}, {238, u""}, {0xFFFFFFFFu, u""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uCode);
        // Starts filled, so the rows without a name show that the old text is cleared and not left
        // standing.
        std::u16string sText = u"previous";
        QorGameEngine::GetStringFromInput(sText, c.uCode);
        EXPECT_EQ(sText, c.pExpected);
    }
}
