/*
 * Gives garage tests a menu that is created but not yet open, over the sample race services, a
 * signed-in profile and one stage and car they may alter. SetUp builds these in order, and
 * OpenGarage then hands the stage and car to the menu and opens it through the GUI manager.
 * ReloadProfile swaps the engine and profile while the services and the menu stay. TearDown closes
 * what is open before it frees the menu and the services.
 */
#pragma once
// The garage over the sample data with a signed-in profile, created from its declaration and
// ready to open over a gravel-and-tarmac stage with a 1230 kg, 300 hp car.
#include <gtest/gtest.h>

#include <memory>

#include "game/menu/garage/QorGarageMenu.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/profile/QorProfile.h"
#include "game/race/data/CarData.h"
#include "game/race/data/RallyData.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "support/MenuServices.h"
#include "tests/game/profile/ProfileTestSupport.h"

namespace TestSupport {

class GarageMenuFixture : public ProfileTest::Fixture {
protected:
    void SetUp() override
    {
        ProfileTest::Fixture::SetUp();
        m_pRaces = TestSupport::MakeMenuServicesOnSampleData();
        SignIn();
        ASSERT_EQ(QorNavigationMenu::InitFlashResources(), 0);
        m_pGarage = std::make_unique<QorGarageMenu>();
        ASSERT_EQ(m_pGarage->Create("GarageMenu", "DATA:/TUNING/GarageMenu.LUA"), 0);
        m_stage.m_aAllowedTyres = {1, 0}; // gravel first, then tarmac
        m_car.m_iWeight = 1230;
        m_car.m_iHorsePower = 300;
    }
    void TearDown() override
    {
        Brenmor::Game::MessageBoxManager::GetInstance()->HideMessageBox();
        // OpenMenu was given a raw pointer, so the GUI manager has to let go of the menu before
        // m_pGarage frees it.
        QMUGuiManager::GetInstance()->CloseAllMenus();
        m_pGarage.reset();
        QorNavigationMenu::ReleaseFlashResources();
        m_pEngine.reset();
        TestSupport::ReleaseMenuServices(m_pRaces);
        ProfileTest::Fixture::TearDown();
    }
    void SignIn()
    {
        m_pEngine = std::make_unique<ProfileTest::RecordingEngine>();
        m_pProfile = MakeProfile(m_pEngine.get());
        ASSERT_EQ(m_pProfile->SignInUser(0, u"Player"), 0);
        m_pProfile->FlushTasks();
    }
    // A fresh profile over the same folder: what the game finds at its next start.
    void ReloadProfile()
    {
        // Pending profile tasks finish before the engine goes. SignIn then replaces m_pProfile, so
        // read it again after this call.
        m_pProfile->FlushTasks();
        m_pEngine.reset();
        SignIn();
    }
    static void Settle()
    {
        // Ten updates of 0.5 s give the menus 5 s of GUI time with no real waiting.
        for (int i = 0; i < 10; ++i)
            QMUGuiManager::GetInstance()->Update(0.5f);
    }
    void OpenGarage(const QorCarSetup& setup)
    {
        m_pGarage->InitFromSetup(setup, &m_stage, &m_car);
        QMUGuiManager::GetInstance()->OpenMenu(m_pGarage.get());
        Settle();
    }
    const CarParameter* Part(int iPart) const
    {
        return m_pRaces->GetCarParameterFactory().GetElementAt(static_cast<uint32_t>(iPart));
    }

    Brenmor::StrongPtr<QorRaceManager> m_pRaces;
    std::unique_ptr<ProfileTest::RecordingEngine> m_pEngine;
    QorProfile* m_pProfile = nullptr;
    std::unique_ptr<QorGarageMenu> m_pGarage;
    SpecialData m_stage;
    CarData m_car;
};

} // namespace TestSupport
