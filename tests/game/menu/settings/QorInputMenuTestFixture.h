#pragma once
// The controls screen over the sample data with a signed-in profile and the binding manager
// the game engine makes, driven frame by frame: the input manager (scripted input lines),
// the binding manager's capture, the GUI manager (the menu's Manage and the animations).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "game/inputs/QorBindingManager.h"
#include "game/menu/settings/QorInputMenu.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/profile/QorProfile.h"
#include "platform/engine/GameContext.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/input/QMUInputManager.h"
#include "support/MenuServices.h"
#include "tests/game/profile/ProfileTestSupport.h"

namespace InputMenuTesting {

constexpr int kKeyboard = Brenmor::Input::DEVICE_FAMILY_KEYBOARD;
constexpr int kPad = Brenmor::Input::DEVICE_FAMILY_PAD;
constexpr int kWheel = Brenmor::Input::DEVICE_FAMILY_STEERING_WHEEL;

class Fixture : public ProfileTest::Fixture {
protected:
    void SetUp() override
    {
        ProfileTest::Fixture::SetUp();
        m_pRaces = TestSupport::MakeMenuServicesOnSampleData();
        Brenmor::Game::GameContext::s_pInstance = &m_context;
        StartGame();
    }
    void TearDown() override
    {
        StopGame();
        Brenmor::Game::GameContext::s_pInstance = nullptr;
        TestSupport::ReleaseMenuServices(m_pRaces);
        ProfileTest::Fixture::TearDown();
    }

    // What the game engine makes at start-up: the binding manager, the profile (signed in,
    // its save loaded when there is one), the menus' shared scenes; then the menu.
    void StartGame()
    {
        m_pBindings = std::make_unique<QorBindingManager>();
        Brenmor::Game::BaseObject::Desc desc;
        desc.name = Brenmor::StringId("QorBindingManager");
        ASSERT_EQ(m_pBindings->Create(nullptr, &desc), 0);
        m_pEngine = std::make_unique<ProfileTest::RecordingEngine>();
        m_pProfile = MakeProfile(m_pEngine.get());
        ASSERT_EQ(m_pProfile->SignInUser(0, u"Player"), 0);
        m_pProfile->FlushTasks();
        ASSERT_EQ(QorNavigationMenu::InitFlashResources(), 0);
        m_pMenu = std::make_unique<QorInputMenu>();
        ASSERT_EQ(m_pMenu->Create(nullptr, nullptr), 0);
    }
    void StopGame()
    {
        Brenmor::Game::MessageBoxManager::GetInstance()->HideMessageBox();
        QMUGuiManager::GetInstance()->CloseAllMenus();
        m_pMenu.reset();
        QorNavigationMenu::ReleaseFlashResources();
        if (m_pProfile)
            m_pProfile->FlushTasks();
        m_pEngine.reset();
        m_pProfile = nullptr;
        m_pBindings.reset();
    }

    static QMUInputManager& Input() { return *QMUInputManager::GetInstance(); }
    static Brenmor::Input::InputDriver& Driver() { return Input().GetDriver(); }
    static Brenmor::Game::MessageBoxManager& Boxes() { return *Brenmor::Game::MessageBoxManager::GetInstance(); }
    // The id of the box on top, "" when none is shown.
    static std::string TopBox()
    {
        QMUMessageBoxContainer* pBox = Boxes().GetTopMessageBox();
        return pBox ? pBox->GetId().c_str() : "";
    }

    // One 100 ms frame, as the game loop runs it.
    void Frame()
    {
        m_context.BeginFrame(0.1f);
        Input().Update(m_uFrame++);
        m_pBindings->OnManage(&m_context);
        QMUGuiManager::GetInstance()->Update(0.1f);
    }
    void Frames(int iCount)
    {
        for (int i = 0; i < iCount; ++i)
            Frame();
    }
    // A control goes down for one frame, then up (two scripted input lines).
    void Press(int iFamily, int iControl, int iSlot = -1)
    {
        if (iSlot >= 0) {
            Driver().SetControlValue(iSlot, iControl, Brenmor::Input::kEventScale);
            Frame();
            Driver().SetControlValue(iSlot, iControl, 0);
            Frame();
            return;
        }
        const std::string sControl = " control " + std::to_string(iFamily) + " " + std::to_string(iControl);
        ASSERT_EQ(Input().GetScript().Parse(std::to_string(m_uFrame) + sControl + " 32768\n" +
                                                std::to_string(m_uFrame + 1) + sControl + " 0\n",
                                            "capture"),
                  0);
        Frames(2);
    }

    void OpenMenu()
    {
        QMUGuiManager::GetInstance()->OpenMenu(m_pMenu.get());
        Frames(5);
    }
    // The item with this role highlighted; false when the list does not show it.
    bool SelectItem(int eRole)
    {
        for (int i = 0; i < m_pMenu->GetItemCount(); ++i) {
            if (m_pMenu->GetItemRole(i) != eRole)
                continue;
            while (m_pMenu->GetSelectedIndex() < i)
                m_pMenu->MoveRight();
            while (m_pMenu->GetSelectedIndex() > i)
                m_pMenu->MoveLeft();
            return true;
        }
        return false;
    }
    // From the device list, a kind's parameters page, then its binding list.
    void OpenBindingList(int eRole)
    {
        OpenMenu();
        ASSERT_TRUE(SelectItem(eRole));
        m_pMenu->Validate();
        Frames(5);
        QorOptionsSubmenu& page = m_pMenu->GetParametersPage(eRole - QorInputMenu::eItemKeyboard);
        ASSERT_TRUE(page.IsOpen());
        while (page.GetSelectedIndex() + 1 < page.GetItemCount())
            page.MoveDown();
        page.Validate();
        Frames(5);
        ASSERT_EQ(m_pMenu->GetMode(), QorInputMenu::eModeBindings);
    }
    // Moves the binding list's selection to a line.
    void SelectLine(int iLine)
    {
        while (m_pMenu->GetSelectedBindingLine() != iLine)
            m_pMenu->MoveDown();
    }
    // The control the list shows on a line.
    std::string ShownControl(int iLine) const
    {
        Brenmor::Graphics::HudNode* pLine = m_pMenu->GetMappingLine(iLine);
        auto* pText = pLine ? dynamic_cast<Brenmor::Graphics::HudTextLabel*>(pLine->GetChild("Ligne_Contenu.TXT_Mapping"))
                            : nullptr;
        return pText ? pText->GetTextUtf8() : "<none>";
    }

    Brenmor::StrongPtr<QorRaceManager> m_pRaces;
    Brenmor::Game::GameContext m_context;
    uint32_t m_uFrame = 1;
    std::unique_ptr<QorBindingManager> m_pBindings;
    std::unique_ptr<ProfileTest::RecordingEngine> m_pEngine;
    QorProfile* m_pProfile = nullptr;
    std::unique_ptr<QorInputMenu> m_pMenu;
};

} // namespace InputMenuTesting
