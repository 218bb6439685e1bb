#pragma once
// A front-end menu over the sample data with a signed-in profile: the menu services, the menu
// sounds, the navigation menus' shared scenes and a car preview the menu shows its cars on.
// The menu is constructed with the preview; creating and opening it is the test's.
#include <memory>

#include <gtest/gtest.h>

#include "game/menu/frontend/QorMenuCarPreview.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRaceManager.h"
#include "game/sound/QorMenuSoundPlayer.h"
#include "platform/audio/AudioDriver.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "support/MenuServices.h"
#include "tests/game/profile/ProfileTestSupport.h"

template <class Menu>
class FrontEndMenuFixture : public ProfileTest::Fixture {
protected:
    void SetUp() override
    {
        ProfileTest::Fixture::SetUp();
        m_pRaces = TestSupport::MakeMenuServicesOnSampleData();
        m_pEngine = std::make_unique<ProfileTest::RecordingEngine>();
        m_pProfile = MakeProfile(m_pEngine.get());
        ASSERT_EQ(m_pProfile->SignInUser(0, u"Player"), 0);
        m_pProfile->FlushTasks();
        Brenmor::Audio::AudioDriver::ResetInstance(true);
        QorMenuSoundPlayer::s_pInstance = &m_soundPlayer;
        ASSERT_EQ(QorNavigationMenu::InitFlashResources(), 0);
        m_pPreview = std::make_unique<QorMenuCarPreview>();
        m_pMenu = std::make_unique<Menu>();
        m_pMenu->SetCarPreview(m_pPreview.get());
    }
    void TearDown() override
    {
        Brenmor::Game::MessageBoxManager::GetInstance()->HideMessageBox();
        QMUGuiManager::GetInstance()->CloseAllMenus();
        m_pMenu.reset();
        m_pPreview.reset();
        QorNavigationMenu::ReleaseFlashResources();
        QorMenuSoundPlayer::s_pInstance = nullptr;
        m_pEngine.reset();
        TestSupport::ReleaseMenuServices(m_pRaces);
        ProfileTest::Fixture::TearDown();
    }

    QorSaveRecord& Record() { return m_pProfile->GetRecord(); }
    // Lets the menus' animations run to their ends (5 s of GUI time), the sounds stopped.
    void Settle()
    {
        for (int i = 0; i < 20; ++i) {
            QMUGuiManager::GetInstance()->Update(0.25f);
            m_soundPlayer.StopAll();
        }
    }

    Brenmor::StrongPtr<QorRaceManager> m_pRaces;
    std::unique_ptr<ProfileTest::RecordingEngine> m_pEngine;
    QorProfile* m_pProfile = nullptr;
    QorMenuSoundPlayer m_soundPlayer;
    std::unique_ptr<QorMenuCarPreview> m_pPreview;
    std::unique_ptr<Menu> m_pMenu;
};
