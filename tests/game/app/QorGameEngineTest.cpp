#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/app/QorConfigScript.h"
#include "game/app/QorContentLockManager.h"
#include "game/app/QorGameEngine.h"
#include "game/app/QorGraphicsSettings.h"
#include "game/app/QorInstallationManager.h"
#include "game/hud/QorMultiTalkOverlay.h"
#include "game/leaderboard/QorLeaderBoardHandler.h"
#include "game/online/QorAnalytics.h"
#include "game/race/QorDrivingInputHandler.h"
#include "game/sound/QorMenuSoundPlayer.h"
#include "game/sound/QorVoiceOver.h"
#include "game/vehicle/fx/QorVehicleFxPool.h"
#include "platform/core/Log.h"
#include "runtime/racing/paths/Va2RecordedPathStore.h"

namespace {

// Tears down whatever a partial creation left, so each case starts from nothing.
void DestroyLeftovers()
{
    Va2RecordedPathStore::Destroy();
    QorVehicleFxPool::DestroyInstance();
    QorInstallationManager::Destroy();
    QorVoiceOver::Destroy();
    QorContentLockManager::Destroy();
    QorLeaderBoardHandler::Destroy();
    if (QorDrivingInputHandler::s_pInstance) {
        delete QorDrivingInputHandler::s_pInstance;
        QorDrivingInputHandler::s_pInstance = nullptr;
    }
    QorAnalytics::Destroy();
    QorGraphicsSettings::Destroy();
}

class QorGameEngineManagers : public ::testing::Test {
protected:
    void SetUp() override { DestroyLeftovers(); }
    void TearDown() override
    {
        QorGameEngine::SetCreateStepFailureForTests(0, 0);
        DestroyLeftovers();
    }
};

// Which creation step leaves which manager behind.
struct Probe {
    int iStep;
    const char* pName;
    std::function<bool(QorGameEngine&)> exists;
};

std::vector<Probe> Probes()
{
    return {
        {3, "Va2RecordedPathStore", [](QorGameEngine&) { return Va2RecordedPathStore::s_pInstance != nullptr; }},
        {4, "QorVehicleFxPool", [](QorGameEngine&) { return QorVehicleFxPool::s_pInstance != nullptr; }},
        {5, "QorInstallationManager", [](QorGameEngine&) { return QorInstallationManager::s_pInstance != nullptr; }},
        {6, "QorVoiceOver", [](QorGameEngine&) { return QorVoiceOver::s_pInstance != nullptr; }},
        {7, "QorCarLoader", [](QorGameEngine& e) { return e.GetCarLoader() != nullptr; }},
        {12, "QorContentLockManager", [](QorGameEngine&) { return QorContentLockManager::s_pInstance != nullptr; }},
        {19, "QorLeaderBoardHandler", [](QorGameEngine&) { return QorLeaderBoardHandler::s_pInstance != nullptr; }},
        {20, "QorDrivingInputHandler", [](QorGameEngine&) { return QorDrivingInputHandler::s_pInstance != nullptr; }},
        {21, "QorMultiTalkOverlay", [](QorGameEngine& e) { return e.GetMultiTalkOverlay() != nullptr; }},
        {23, "QorAnalytics", [](QorGameEngine&) { return QorAnalytics::s_pInstance != nullptr; }},
        {25, "QorGraphicsSettings", [](QorGameEngine&) { return QorGraphicsSettings::s_pInstance != nullptr; }},
    };
}

} // namespace

TEST_F(QorGameEngineManagers, AFailingStepStopsTheSequenceWithItsCode)
{
    for (int iStep = 2; iStep <= 25; ++iStep) {
        SCOPED_TRACE(iStep);
        DestroyLeftovers();
        const int iCode = 0x20000 + iStep;
        QorGameEngine::SetCreateStepFailureForTests(iStep, iCode);
        QorGameEngine engine;
        EXPECT_EQ(engine.CreateGameManagers(), iCode);
        for (const Probe& probe : Probes())
            EXPECT_EQ(probe.exists(engine), probe.iStep < iStep) << probe.pName;
        delete engine.GetCarLoader(); // owned by the engine; a failed sequence leaves it for destruction
        if (engine.GetMultiTalkOverlay())
            delete engine.GetMultiTalkOverlay();
    }
}

TEST_F(QorGameEngineManagers, AnExistingSingletonAnswers0x10000AndStopsThere)
{
    struct Case {
        const char* pName;
        std::function<void()> precreate;
        int iStep;
    };
    const Case cases[] = {
        {"path store", [] { Va2RecordedPathStore::Create(); }, 3},
        {"effect pool", [] { QorVehicleFxPool::CreateInstance(); }, 4},
        {"voice-over", [] { QorVoiceOver::Create(); }, 6},
        {"graphics settings", [] { QorGraphicsSettings::Create(); }, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        DestroyLeftovers();
        c.precreate();
        QorGameEngine engine;
        EXPECT_EQ(engine.CreateGameManagers(), 0x10000);
        for (const Probe& probe : Probes())
            if (probe.iStep > c.iStep)
                EXPECT_FALSE(probe.exists(engine)) << probe.pName;
        delete engine.GetCarLoader();
        if (engine.GetMultiTalkOverlay())
            delete engine.GetMultiTalkOverlay();
    }
}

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
    Brenmor::Core::LogCapture capture;
    {
        QorGameEngine engine;
        ASSERT_EQ(engine.CreateGameManagers(), 0);
        for (const Probe& probe : Probes())
            EXPECT_TRUE(probe.exists(engine)) << probe.pName;
        EXPECT_EQ(engine.GetServerVersion(), u"Error"); // no Engine table here
        EXPECT_EQ(engine.GetOnlineImagePath(), u"/qor5-storage/Error/images/");
        EXPECT_EQ(engine.DestroyGameManagers(), 0);
        for (const Probe& probe : Probes())
            EXPECT_FALSE(probe.exists(engine)) << probe.pName;
        EXPECT_EQ(engine.DestroyGameManagers(), 0x10000) << "nothing left to destroy";
    }
    std::vector<std::string> lines;
    for (const Brenmor::Core::LogRecord& record : capture.Records())
        if (record.sMessage.find(" created") != std::string::npos || record.sMessage.find(" destroyed") != std::string::npos)
            lines.push_back(record.sMessage);
    const std::vector<std::string> expected = {
        "Va2SettingMgr created", "Va2RecordedPathStore created", "QorVehicleFxPool created",
        "QorInstallationManager created", "QorVoiceOver created", "QorCarLoader created",
        "QorContentLockManager created", "QorLeaderBoardHandler created", "QorDrivingInputHandler created",
        "QorMultiTalkOverlay created", "QorAnalytics created", "QorGraphicsSettings created",
        "QorGraphicsSettings destroyed", "QorAnalytics destroyed", "QorMultiTalkOverlay destroyed",
        "QorDrivingInputHandler destroyed", "QorLeaderBoardHandler destroyed", "QorVehicleFxPool destroyed",
        "Va2RecordedPathStore destroyed", "QorInstallationManager destroyed", "QorVoiceOver destroyed",
        "QorContentLockManager destroyed", "QorCarLoader destroyed"};
    EXPECT_EQ(lines, expected);
}

TEST(QorGameEngine, ConstructionPublishesItselfAndTheMenuSoundPlayer)
{
    {
        QorGameEngine engine;
        EXPECT_EQ(g_pQorGameEngine, &engine);
        EXPECT_EQ(Brenmor::Game::GameEngine::s_pInstance, &engine);
        EXPECT_EQ(QorMenuSoundPlayer::s_pInstance, &engine.GetMenuSoundPlayer());
        EXPECT_EQ(engine.m_fFadeRespawn, 0.0f);
        EXPECT_EQ(engine.GetActiveInputDeviceKind(), 0);
    }
    EXPECT_EQ(QorMenuSoundPlayer::s_pInstance, nullptr);
    EXPECT_NE(g_pQorGameEngine, nullptr) << "the global keeps its value after destruction";
}

TEST(QorGameEngine, PromptLabelsFollowTheForceFlagsExceptNavigation)
{
    QorGameEngine engine;
    EXPECT_TRUE(QorGameEngine::HasToShowGUIWin32("TXT_Prompt")); // kind 0: shown
    engine.SetForceHidePrompts(true);
    EXPECT_FALSE(QorGameEngine::HasToShowGUIWin32("TXT_Prompt"));
    EXPECT_TRUE(QorGameEngine::HasToShowGUIWin32("TXT_Navigation")); // device kind alone decides
    EXPECT_FALSE(QorGameEngine::HasToShowGUIWin32(nullptr));
    engine.SetForceHidePrompts(false);
    engine.SetForceShowPrompts(true);
    EXPECT_TRUE(QorGameEngine::HasToShowGUIWin32("TXT_Prompt"));
}

TEST(QorConfigScript, TextIsCrLfAndShipsNoServerAddress)
{
    const std::string sText = QorGetConfigScript();
    EXPECT_EQ(sText.size(), QorGetConfigScriptSize());
    EXPECT_EQ(sText.substr(0, 2), "\r\n");
    EXPECT_EQ(sText.substr(sText.size() - 3), "}\r\n");
    for (size_t i = sText.find('\n'); i != std::string::npos; i = sText.find('\n', i + 1))
        ASSERT_EQ(sText[i - 1], '\r') << "at byte " << i;
    EXPECT_NE(sText.find("ServerAddress = \"\","), std::string::npos);
    EXPECT_NE(sText.find("ServerPort = 5430"), std::string::npos);
}
