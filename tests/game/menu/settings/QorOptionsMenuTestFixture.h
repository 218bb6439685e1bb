#pragma once
// An option menu of the front end over the sample data with a signed-in profile: the menu
// services, a recording engine with its profile, the list menus' shared scenes, and the menu
// created. Tests reach the profile's record through Record() and settle animations with
// Settle(). A fixture that needs more before the menu exists overrides BeforeMenu; one whose
// menu is created another way overrides CreateMenu.
#include <gtest/gtest.h>

#include <memory>

#include "game/menu/framework/QorNavigationMenu.h"
#include "game/profile/QorProfile.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "support/MenuServices.h"
#include "tests/game/profile/ProfileTestSupport.h"

namespace OptionsMenuTesting {

template <class Menu>
class Fixture : public ProfileTest::Fixture {
protected:
    void SetUp() override
    {
        ProfileTest::Fixture::SetUp();
        m_pRaces = TestSupport::MakeMenuServicesOnSampleData();
        BeforeMenu();
        m_pEngine = std::make_unique<ProfileTest::RecordingEngine>();
        m_pProfile = MakeProfile(m_pEngine.get());
        ASSERT_EQ(m_pProfile->SignInUser(0, u"Player"), 0);
        m_pProfile->FlushTasks();
        ASSERT_EQ(QorNavigationMenu::InitFlashResources(), 0);
        m_pMenu = std::make_unique<Menu>();
        ASSERT_EQ(CreateMenu(*m_pMenu), 0);
    }
    void TearDown() override
    {
        Brenmor::Game::MessageBoxManager::GetInstance()->HideMessageBox();
        QMUGuiManager::GetInstance()->CloseAllMenus();
        m_pMenu.reset();
        QorNavigationMenu::ReleaseFlashResources();
        m_pEngine.reset();
        TestSupport::ReleaseMenuServices(m_pRaces);
        ProfileTest::Fixture::TearDown();
    }

    virtual void BeforeMenu() {}
    virtual int CreateMenu(Menu& menu) { return menu.Create(nullptr, nullptr); }

    // Lets every animation run to its end and the due callbacks run.
    static void Settle()
    {
        for (int i = 0; i < 10; ++i)
            QMUGuiManager::GetInstance()->Update(0.5f);
    }
    QorSaveRecord& Record() { return m_pProfile->GetRecord(); }

    Brenmor::StrongPtr<QorRaceManager> m_pRaces;
    std::unique_ptr<ProfileTest::RecordingEngine> m_pEngine;
    QorProfile* m_pProfile = nullptr;
    std::unique_ptr<Menu> m_pMenu;
};

} // namespace OptionsMenuTesting
