// The home menu's voice-overs: the welcome when the top page opens, the one of an entry when
// its tile is validated (the quick stage's here), each asked of the audio layer once per
// profile and its flag kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/app/QorContentLockManager.h"
#include "game/app/QorInstallationManager.h"
#include "game/enums/QorLuaEnumerations.h"
#include "game/menu/frontend/QorMainMenu3d.h"
#include "game/sound/QorMenuSoundPlayer.h"
#include "game/sound/QorVoiceOver.h"
#include "platform/audio/AudioDriver.h"
#include "platform/engine/QMUScriptEventManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/input/InputManager.h"
#include "platform/input/InputTypes.h"
#include "platform/lua/LuaScript.h"
#include "support/MenuServices.h"
#include "game/profile/QorProfile.h"
#include "tests/game/profile/ProfileTestSupport.h"

using namespace Brenmor;

namespace {

// Runs the home menu frame by frame and counts, in the audio driver's list of started events, how
// often a voice-over was asked for. SetUp signs a user in and creates the voice-over singleton
// before the menu; Frame() then passes one tick through input, menus, script events and audio, in
// that order. The test compares the started events with the played flags in the profile's record,
// so both the request and its saved trace are checked.
class MainMenu3dVoiceOverTest : public ProfileTest::Fixture {
protected:
    void SetUp() override
    {
        ProfileTest::Fixture::SetUp();
        m_pRaces = TestSupport::MakeMenuServicesOnSampleData();
        // The engine comes before the profile, which is handed a raw pointer to it; the fixture
        // owns the engine until TearDown.
        m_pEngine = std::make_unique<ProfileTest::RecordingEngine>();
        m_pProfile = MakeProfile(m_pEngine.get());
        ASSERT_EQ(m_pProfile->SignInUser(0, u"Player"), 0);
        m_pProfile->FlushTasks();
        Audio::AudioDriver::ResetInstance(true);
        // The static pointer borrows a member of this fixture, so TearDown has to null it before
        // the fixture is destroyed.
        QorMenuSoundPlayer::s_pInstance = &m_soundPlayer;
        QorPublishLuaEnumerations();
        QorVoiceOver::Destroy();
        ASSERT_EQ(QorVoiceOver::Create(), 0);
        m_pMenu = std::make_unique<QorMainMenu3d>();
    }
    void TearDown() override
    {
        // The manager was given a raw pointer by OpenMenu, so the menus are closed while m_pMenu
        // still exists.
        QMUGuiManager::GetInstance()->CloseAllMenus();
        m_pMenu.reset();
        QorVoiceOver::Destroy();
        QorMenuSoundPlayer::s_pInstance = nullptr;
        m_pEngine.reset();
        TestSupport::ReleaseMenuServices(m_pRaces);
        ProfileTest::Fixture::TearDown();
    }
    QorSaveRecord& Record() { return m_pProfile->GetRecord(); }
    void Frame()
    {
        Input::InputManager::GetInstance()->Update();
        QMUGuiManager::GetInstance()->Update(1.f / 30.f);
        QMUScriptEventManager::GetInstance().Update(++m_uFrame, 1.f / 30.f, 1.f / 30.f);
        Audio::AudioDriver::GetInstance()->Update(1.f / 30.f);
    }
    // Counts over the driver's whole list, not just the last frame, by looking for the number
    // anywhere in an event's path: "01" matches a path containing "/Voice over/VOICEOVER_01",
    // whatever follows it.
    int VoiceOversStarted(const char* pNumber) const
    {
        const std::vector<std::string> all = Audio::AudioDriver::GetInstance()->GetStartedEvents();
        return static_cast<int>(std::count_if(all.begin(), all.end(), [&](const std::string& s) {
            return s.find(std::string("/Voice over/VOICEOVER_") + pNumber) != std::string::npos;
        }));
    }

    Brenmor::StrongPtr<QorRaceManager> m_pRaces;
    std::unique_ptr<ProfileTest::RecordingEngine> m_pEngine;
    QorProfile* m_pProfile = nullptr;
    QorMenuSoundPlayer m_soundPlayer;
    std::unique_ptr<QorMainMenu3d> m_pMenu;
    uint64_t m_uFrame = 0;
};

} // namespace

TEST_F(MainMenu3dVoiceOverTest, TheWelcomeAndAnEntrysVoiceOverAreAskedForOnce)
{
    ASSERT_EQ(m_pMenu->Create(QorMainMenu3d::kPagesFile), 0);
    QMUGuiManager::GetInstance()->OpenMenu(m_pMenu.get());
    Frame();
    EXPECT_EQ(VoiceOversStarted("01"), 1) << "the welcome, on the top page";
    // Flags are indexed from zero while event numbers start at one: "01" is flag 0 and "02" is
    // flag 1.
    EXPECT_EQ(Record().m_auVoiceOverPlayed[0], 1) << "its flag, saved with the profile";

    // the quick stage's tile is the top page's fourth
    m_pMenu->SelectTile(3);
    Input::InputManager::GetInstance()->PulseEvent(Input::INPUT_MENU_VALIDATE);
    Frame();
    Frame();
    EXPECT_EQ(VoiceOversStarted("02"), 1) << "the quick stage's, on validating its tile";
    EXPECT_EQ(Record().m_auVoiceOverPlayed[1], 1);

    // the top page again: the welcome was heard already
    QMUGuiManager::GetInstance()->CloseAllMenus();
    // The same menu object is reopened without a second Create, and flag 0 is still 1. The total
    // for "01" therefore has to stay at 1; a repeated welcome would make it 2.
    QMUGuiManager::GetInstance()->OpenMenu(m_pMenu.get());
    Frame();
    EXPECT_EQ(VoiceOversStarted("01"), 1);
}
