// The pause menu and its options built over the sample data without a race: the items by
// game mode, the panel's fixed texts and markers, the car condition's slots and gauges, the
// give-up prompt by game mode, the weekly event's panel, and the options menu's flag and way
// back.
#include <gtest/gtest.h>

#include <array>
#include <ctime>
#include <string>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "game/enums/QorGameEnums.h"
#include "game/enums/QorOnlineEnums.h"
#include "game/enums/QorVehicleEnums.h"
#include "game/locale/QorLocalisationIds.h"
#include "game/menu/settings/QorDisplaySettingsMenu.h"
#include "game/menu/settings/QorInputMenu.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/menu/race/QorPauseMenu.h"
#include "game/menu/race/QorPauseOptionsMenu.h"
#include "game/menu/settings/QorSoundSettingsMenu.h"
#include "game/vehicle/wear/QorWearAndTearManager.h"
#include "tests/game/vehicle/wear/WearTestSupport.h"
#include "platform/core/WString.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/GuiResources.h"
#include "platform/gui/HudWidgets.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/input/InputManager.h"
#include "platform/locale/LocaleManager.h"
#include "platform/lua/LuaScript.h"
#include "support/MenuServices.h"
#include "tests/support/LeaderboardLive.h"

using namespace Brenmor;

namespace {

// Fixture for the pause menu tests. It holds one race manager per test. The tests set the game
// mode on it before they call Create on a menu, since the item list they check right afterwards
// depends on that mode.
class PauseMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The singletons are reset before the services are built on the sample data. The other way
        // round, the reset would throw away what the services had just set up.
        Core::LuaScript::ResetInstance();
        Core::FileSystemController::ResetInstance();
        m_pRaces = TestSupport::MakeMenuServicesOnSampleData();
    }
    void TearDown() override
    {
        // The services go first, while the resource managers and the file system they were built
        // on still exist. Those are reset after them, so the next test starts from new ones.
        TestSupport::ReleaseMenuServices(m_pRaces);
        Graphics::ResetResourceManagers();
        Core::FileSystemController::ResetInstance();
    }

    static std::string Key(int iId)
    {
        const char* pName = QorGetLocalisationIdName(iId);
        return pName ? pName : "<none>";
    }
    static std::string TopPrompt()
    {
        const QMUMessageBoxContainer* pBox = Game::MessageBoxManager::GetInstance()->GetTopMessageBox();
        return pBox ? pBox->GetId().c_str() : "<none>";
    }
    // Null has two meanings here: no node at that path, or a node there that is not a text label.
    // The dynamic_cast passes a null child through as null.
    static const Graphics::HudTextLabel* Text(const Graphics::HudNode& scene, const char* pPath)
    {
        return dynamic_cast<const Graphics::HudTextLabel*>(scene.GetChild(pPath));
    }

    // Held for the whole test and handed to ReleaseMenuServices in TearDown.
    StrongPtr<QorRaceManager> m_pRaces;
};

} // namespace

// A race's pause menu reads as a race's in every mode that races a stage; the rally
// school's own texts (its lesson, leaving the school) stay the school's.
TEST_F(PauseMenuTest, EveryRaceModeShowsTheRacesOwnTexts)
{
    // This test reads the words themselves, not just the ids, so the English texts have to be
    // loaded first. A failed load stops the test, as the checks below would have nothing
    // meaningful to read.
    ASSERT_EQ(Core::LocaleManager::GetInstance()->LoadText("DATA:/LOCALISATION/LOCALISATION_%LOCALE%.PLOC", "EN", false), 0);
    const Core::LocaleManager* pTexts = Core::LocaleManager::GetInstance();
    // Converted to UTF-8 so that the tips can be searched as plain std::string and printed in
    // failure messages.
    auto english = [pTexts](int iId) { return Core::WideToUtf8(pTexts->GetString16(iId)); };
    for (int eMode : {QorGameMode::MODE_QUICKRACE, QorGameMode::MODE_CAREER, QorGameMode::MODE_SEASON,
                      QorGameMode::MODE_HOTSEAT, QorGameMode::MODE_WEEKLY_CHALLENGE}) {
        SCOPED_TRACE(eMode);
        // The mode is set before the menu is created, and each mode gets a new menu, so no items
        // are carried over from the previous round.
        m_pRaces->SetGameMode(eMode);
        QorPauseMenu menu;
        ASSERT_EQ(menu.Create(), 0);
        for (int i = 0; i < menu.GetItemCount(); ++i) {
            const QorNavigationMenuItem* pItem = menu.GetItem(i);
            if (Key(pItem->m_iInformation) == "EMPTY")
                continue; // the weekly event's item has its panel instead
            const std::string sTip = english(pItem->m_iInformation);
            SCOPED_TRACE(Key(pItem->m_iInformation) + ": " + sTip);
            EXPECT_FALSE(sTip.empty());
            // A tip that contains its own key anywhere fails, which catches a lookup that hands
            // back the key in place of a translation.
            EXPECT_EQ(sTip.find(Key(pItem->m_iInformation)), std::string::npos) << "a text of its own, not its key";
            // The search is case-sensitive, so each word is tried both as it stands inside a
            // sentence and as it would open one.
            for (const char* pSchool : {"lesson", "rally school", "Lesson", "Rally school"})
                EXPECT_EQ(sTip.find(pSchool), std::string::npos) << pSchool;
        }
    }
    // The other half of the rule: the school's own tips must still speak of a lesson or the rally
    // school. It also shows that the words searched for above are ones the school's texts really
    // use.
    for (const char* pKey : {"MENU_PAUSE_RALLYSCHOOL_CONTINUE_TIPS", "MENU_PAUSE_RALLYSCHOOL_EXITMAIN_TIPS"}) {
        const std::string sTip = english(QorMenuTextId(pKey));
        EXPECT_TRUE(sTip.find("lesson") != std::string::npos || sTip.find("rally school") != std::string::npos)
            << pKey << ": " << sTip;
    }
}

TEST_F(PauseMenuTest, ItemsFollowTheGameModeAndTheFixedTextsAndMarkersAreBuilt)
{
    // What one game mode should build. The two indices are positions in the item list, and -1
    // stands for a mode without an event item.
    struct Case {
        int eMode;
        std::vector<std::string> items;
        int iEventItem;
        int iRestartItem;
    };
    // The weekly challenge puts its event item at position 1, right after the continue item.
    // Everything behind it moves down by one, so the restart item goes from 2 to 3.
    const Case cases[] = {
        {QorGameMode::MODE_QUICKRACE,
         {"MENU_PAUSE_CONTINUE", "MENU_PAUSE_OPTIONS", "MENU_PAUSE_RESTARTSTAGE", "GUI_GIVE_UP", "MENU_PAUSE_EXITMAIN"},
         -1, 2},
        {QorGameMode::MODE_WEEKLY_CHALLENGE,
         {"MENU_PAUSE_CONTINUE", "WEEKLY_CHALLENGE_INFO", "MENU_PAUSE_OPTIONS", "MENU_PAUSE_RESTARTSTAGE", "GUI_GIVE_UP",
          "MENU_PAUSE_EXITMAIN"},
         1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.eMode);
        m_pRaces->SetGameMode(c.eMode);
        QorPauseMenu menu;
        ASSERT_EQ(menu.Create(), 0);
        EXPECT_EQ(Key(menu.m_iTitle), "MENU_PAUSE_TITLE");
        // The keys are gathered into one list and compared as a whole, so a missing, extra or
        // misplaced item fails, and the message prints both lists.
        std::vector<std::string> items;
        for (int i = 0; i < menu.GetItemCount(); ++i)
            items.push_back(Key(menu.GetItem(i)->m_iTitle));
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(menu.GetEventItem(), c.iEventItem);
        EXPECT_EQ(menu.GetRestartItem(), c.iRestartItem);
        EXPECT_EQ(Key(menu.GetItem(0)->m_iInformation), "MENU_PAUSE_CONTINUE_TIPS");
        EXPECT_TRUE(menu.FindBinding(Input::INPUT_MENU_PAUSE)) << "the pause button resumes";

        const Graphics::FlashRenderer* pScene = menu.GetScene();
        ASSERT_NE(pScene, nullptr);
        struct Fixed {
            const char* pPath;
            const char* pKey;
        };
        // These labels are compared by text id, not by their words, so the result does not depend
        // on the language loaded.
        const Fixed fixed[] = {{"Pause.Time.TXT_Time_Titre", "MENU_INGAME_INFO_STAGE_TIME"},
                               {"Pause.Penalties.TXT_Penalties_Titre", "MENU_INGAME_INFO_PENALTY"},
                               {"Pause.Snapshots.TXT_Snapshots", "MENU_INGAME_INFO_SNAPSHOTS"},
                               {"Pause.Restart.TXT_Restart", "MENU_INGAME_INFO_RESTARTS"}};
        for (const Fixed& f : fixed) {
            const Graphics::HudTextLabel* pLabel = Text(*pScene, f.pPath);
            ASSERT_NE(pLabel, nullptr) << f.pPath;
            EXPECT_EQ(Key(pLabel->GetTextId()), f.pKey) << f.pPath;
        }
        for (const char* pPath : {"Pause.Snapshots.TXT_x", "Pause.Restart.TXT_x"}) {
            ASSERT_NE(Text(*pScene, pPath), nullptr) << pPath;
            EXPECT_EQ(Text(*pScene, pPath)->GetTextUtf8(), "+") << pPath;
        }
        // Markers are indexed from 0 but named from 1: marker 0 is "Player_1" and stands on the
        // label "J1".
        for (int i = 0; i < QorPauseMenu::kMarkerCount; ++i) {
            const Graphics::FlashRenderer* pMarker = menu.GetMarker(i);
            ASSERT_NE(pMarker, nullptr);
            const std::string sNumber = std::to_string(i + 1);
            std::string sName = "Player_";
            sName += sNumber;
            std::string sLabel = "J";
            sLabel += sNumber;
            EXPECT_EQ(pMarker->GetName(), sName);
            EXPECT_EQ(pMarker->GetParent(), pScene->GetChild("ProgressBar")) << "on the mirrored progress bar";
            EXPECT_FALSE(pMarker->IsVisible()) << "hidden until the HUD places it";
            EXPECT_EQ(pMarker->GetCurrentLabel(), sLabel);
        }
    }
}

TEST_F(PauseMenuTest, TheGaugeShowsTheBarsLeftOfSixAndAnIntactPartFull)
{
    struct Case {
        float fDamage;
        const char* pLabel;
    };
    // The level is the whole part of (1 - damage) x 6.1. The extra 0.1 keeps a barely worn part on
    // the full gauge: level 6 holds up to a damage of about 0.016, so 0.01 still reads full and
    // 0.05 does not. At the other end, the zero level begins at a damage of about 0.84, before the
    // part is completely broken.
    const Case cases[] = {
        {0.f, "idle"},       // (1 - 0) x 6.1 = 6.1: level 6, the full gauge
        {0.01f, "idle"},     // 6.039: still level 6
        {0.05f, "five_end"}, // 5.795
        {0.2f, "four_end"},  // 4.88
        {0.5f, "three_end"}, // 3.05
        {0.6f, "two_end"},   // 2.44
        {0.8f, "one_end"},   // 1.22
        {0.9f, "zero_end"},  // 0.61
        {1.f, "zero_end"},   // a broken part
    };
    // EXPECT_STREQ compares the characters. EXPECT_EQ on two C strings would compare their
    // addresses.
    for (const Case& c : cases)
        EXPECT_STREQ(QorPauseMenu::GetGaugeLabel(c.fDamage), c.pLabel) << c.fDamage;
    // -1 is the unlimited count and becomes an icon tag instead of a number. 0 is a real count and
    // must stay "0".
    EXPECT_EQ(QorPauseMenu::FormatCount(-1), u"%%Infinite%%");
    EXPECT_EQ(QorPauseMenu::FormatCount(0), u"0");
    EXPECT_EQ(QorPauseMenu::FormatCount(5), u"5");
}

TEST_F(PauseMenuTest, TheListedPartsFillTheSlotsInRepairOrderAndTheOthersStop)
{
    // What one slot should show after the fill: the part's name and the label its gauge stands on.
    struct Slot {
        const char* pTextKey; // nullptr: the slot is stopped
        const char* pGauge;
    };
    // The parts are repair type numbers, and the same numbers index the damages below.
    struct Case {
        const char* pName;
        std::vector<int> parts;
        std::array<Slot, 8> slots;
    };
    // damages by repair type: Engine 1, Steering 0.5, Gearbox 0, Brakes 0.8, Tyres 0.2, others 0
    const std::array<float, 8> afDamages{1.f, 0.5f, 0.f, 0.8f, 0.2f, 0.f, 0.f, 0.f};
    // Slots are filled from the first one on, whatever the part. In the second case part 3 (damage
    // 0.8, 1.22 bars) lands in slot 0 as "one_end". Part 42 is skipped without leaving a gap, so
    // part 4 (damage 0.2, 4.88 bars) takes slot 1 as "four_end". The six slots after them must be
    // stopped.
    const Case cases[] = {
        {"three parts",
         {0, 1, 2},
         {{{"MENU_REPAIR_ENGINE", "zero_end"},
           {"MENU_REPAIR_STEERING", "three_end"},
           {"MENU_REPAIR_GEARBOX", "idle"},
           {nullptr, nullptr},
           {nullptr, nullptr},
           {nullptr, nullptr},
           {nullptr, nullptr},
           {nullptr, nullptr}}}},
        {"brakes and tyres take the first slots; a part that is no repair type is left out",
         {3, 42, 4},
         {{{"MENU_REPAIR_BRAKES", "one_end"},
           {"MENU_REPAIR_TYRES", "four_end"},
           {nullptr, nullptr},
           {nullptr, nullptr},
           {nullptr, nullptr},
           {nullptr, nullptr},
           {nullptr, nullptr},
           {nullptr, nullptr}}}},
    };
    // Names of the slots in the scene, in fill order. They do not say which part a slot shows: in
    // the second case the brakes appear in the slot named "Engine".
    static const char* const kSlots[] = {"Engine", "Steering",   "Gearbox",     "Brakes",
                                         "Tyres",  "Suspension", "Electronics", "Bodywork"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        // The fill needs just a scene, a part list and the damages, so it is tested on a scene
        // loaded by itself, without a menu. A new scene for each case keeps the icons of one case
        // out of the next.
        Graphics::FlashRendererPtr pScene(new Graphics::FlashRenderer());
        ASSERT_EQ(pScene->CreateFromFile(QorPauseMenu::kSceneFile), 0);
        // every slot shows before the fill, as after an earlier opening
        for (const char* pSlot : kSlots)
            pScene->SubAutoplay(("Pause.CS.Parts_" + std::string(pSlot)).c_str(), "idle");
        // filled at each refresh: twice, as two frames of the open menu
        QorPauseMenu::FillCarCondition(*pScene, c.parts, afDamages);
        // The second fill must give the same picture as the first. An icon added without clearing
        // the one before would leave two children under Icon_Repair, which the count at the end of
        // the loop catches.
        QorPauseMenu::FillCarCondition(*pScene, c.parts, afDamages);
        for (size_t k = 0; k < 8; ++k) {
            const std::string sSlot = std::string("Pause.CS.Parts_") + kSlots[k];
            SCOPED_TRACE(sSlot);
            const auto* pSlot = dynamic_cast<const Graphics::FlashRenderer*>(pScene->GetChild(sSlot.c_str()));
            ASSERT_NE(pSlot, nullptr);
            // Being stopped is all that is asked of an unused slot. Its text and gauge may hold
            // anything, so they are not read.
            if (!c.slots[k].pTextKey) {
                EXPECT_TRUE(pSlot->IsStopped());
                continue;
            }
            EXPECT_FALSE(pSlot->IsStopped());
            EXPECT_EQ(Key(Text(*pScene, (sSlot + ".TXT_Part").c_str())->GetTextId()), c.slots[k].pTextKey);
            const auto* pGauge = dynamic_cast<const Graphics::FlashRenderer*>(pScene->GetChild((sSlot + ".Gauge").c_str()));
            ASSERT_NE(pGauge, nullptr);
            EXPECT_EQ(pGauge->GetCurrentLabel(), c.slots[k].pGauge);
            const Graphics::HudNode* pIcon = pScene->GetChild((sSlot + ".Icon_Repair").c_str());
            ASSERT_NE(pIcon, nullptr);
            EXPECT_EQ(pIcon->GetChildren().size(), 1u) << "one icon, the earlier one cleared";
        }
    }
}

TEST_F(PauseMenuTest, GivingUpPromptsByGameMode)
{
    // One game mode and the id of the prompt that giving up should raise in it.
    struct Case {
        int eMode;
        const char* pPrompt; // "<none>": nothing is asked
    };
    const Case cases[] = {
        {QorGameMode::MODE_QUICKRACE, "GuiGiveUp"},
        {QorGameMode::MODE_CAREER, "GuiCareerGiveUp"},
        {QorGameMode::MODE_SEASON, "GuiGiveUp"},
        {QorGameMode::MODE_HOTSEAT, "GuiGiveUp"},
        {QorGameMode::MODE_ONLINE, "<none>"}, // outside a session
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.eMode);
        m_pRaces->SetGameMode(c.eMode);
        QorPauseMenu menu;
        ASSERT_EQ(menu.Create(), 0);
        // Asked directly on a menu that was created but never opened: the prompt depends on the
        // game mode, not on the menu being shown.
        menu.AskGiveUp();
        EXPECT_EQ(TopPrompt(), c.pPrompt);
        // Takes the prompt down before the next case. One left up would be read as the next mode's
        // answer, and the online case expects none at all.
        Game::MessageBoxManager::GetInstance()->HideMessageBox();
    }
    // The game mode is still the online one from the last case. The prompt for returning to the
    // main menu must come up there too, although giving up asked nothing.
    QorPauseMenu menu;
    ASSERT_EQ(menu.Create(), 0);
    menu.AskReturnMain();
    EXPECT_EQ(TopPrompt(), "PromptReturnMain");
    // Answering false is the cancel. The box must then be gone, with no second prompt behind it.
    ASSERT_EQ(Game::MessageBoxManager::GetInstance()->AnswerTopMessageBox(false), 0);
    EXPECT_EQ(TopPrompt(), "<none>") << "cancelling only hides the prompt";
}

TEST_F(PauseMenuTest, OptionsOpenTheSettingsWithTheOpenedFromPauseFlagAndCancelGoesBack)
{
    // Declared before the pause menu that points to it, so it is destroyed after that menu.
    QorPauseOptionsMenu options;
    ASSERT_EQ(options.Create(), 0);
    // Stops the test on a wrong count, because the loop and the cases below use the positions 0 to
    // 2 directly.
    ASSERT_EQ(options.GetItemCount(), 3);
    const char* const kItems[] = {"MAIN_OPTIONSEXTRAS_OPTIONS_CONTROLLER", "MAIN_OPTIONSEXTRAS_OPTIONS_SOUND",
                                  "MAIN_OPTIONSEXTRAS_OPTIONS_DISPLAY"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Key(options.GetItem(i)->m_iTitle), kItems[i]);
    // The three settings menus must exist once Create has run. The cases below write to their
    // flags, so a null has to stop the test here.
    ASSERT_NE(options.GetControllerMenu(), nullptr);
    ASSERT_NE(options.GetSoundMenu(), nullptr);
    ASSERT_NE(options.GetDisplayMenu(), nullptr);

    m_pRaces->SetGameMode(QorGameMode::MODE_QUICKRACE);
    QorPauseMenu pause;
    ASSERT_EQ(pause.Create(), 0);
    // The link is set by hand and must be in place before OpenOptions, which brings up the options
    // menu through it.
    pause.m_pOptionsMenu = &options;
    QMUGuiManager* pGui = QMUGuiManager::GetInstance();

    // One way through the menus: how the options are opened, which item is chosen and which
    // settings menu should come up.
    struct Case {
        const char* pName;
        uint8_t uFlag; // the opener's opened-from-pause flag
        int iItem;
        QMUMenuBase* pSubMenu;
    };
    // The case with flag 0 runs first on purpose of the check: the next case then starts from a 0
    // in the options, so the 1 it expects must come from OpenOptions.
    const Case cases[] = {
        {"display from the stage information", 0, 2, options.GetDisplayMenu()},
        {"controller from the pause", 1, 0, options.GetControllerMenu()},
        {"sound from the pause", 1, 1, options.GetSoundMenu()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        // The pause menu is opened first on both routes, so that there is a menu underneath for
        // the options to go back to.
        pGui->OpenMenu(&pause);
        if (c.uFlag) {
            pause.OpenOptions();
        } else {
            options.m_abFlags[0] = 0; // as the stage-information menu opens it
            pGui->OpenMenu(&options);
        }
        ASSERT_EQ(pGui->GetTopMenu(), &options);
        EXPECT_EQ(options.m_abFlags[0], c.uFlag);
        // 7 is neither of the expected values, so a flag that was not handed on shows up whether
        // the case expects 0 or 1.
        c.pSubMenu->m_abFlags[0] = 7; // whatever it had
        options.ChangeSelection(c.iItem);
        // Validate opens the settings menu of the item selected just before, and copies the
        // options' flag into it.
        options.Validate();
        ASSERT_EQ(pGui->GetTopMenu(), c.pSubMenu);
        EXPECT_EQ(c.pSubMenu->m_abFlags[0], c.uFlag) << "the flag is handed on";
        // Each Cancel goes back exactly one menu: from the settings to the options, and from there
        // to the pause menu.
        c.pSubMenu->Cancel();
        EXPECT_EQ(pGui->GetTopMenu(), &options) << "the settings go back to the options";
        options.Cancel();
        EXPECT_EQ(pGui->GetTopMenu(), &pause) << "the options go back to the menu that opened them";
        EXPECT_TRUE(pause.IsOpen());
        // The pause menu is still open at this point. Closing everything lets the next case start
        // with no menu open.
        pGui->CloseAllMenus();
    }
}

TEST_F(PauseMenuTest, TheCarsWearPartsNameTheRepairTypesShownInRepairOrder)
{
    QorTest::ActorScope car("Car");
    auto* pWear = QorTest::AddComponent<QorWearAndTearManager>(*car);
    // a part per corner for the brakes and tyres, a part no repair type covers
    WearTest::AddPart(*pWear, "Gearbox", 100.f, QorRepairType::Gearbox);
    // The parts are added out of repair order, with the engine after the gearbox and brakes. The
    // two brake parts differ only by corner and must give a single entry.
    WearTest::AddPart(*pWear, "Brake_T_L", 100.f, QorRepairType::Brakes, 0);
    WearTest::AddPart(*pWear, "Brake_T_R", 100.f, QorRepairType::Brakes, 1);
    WearTest::AddPart(*pWear, "Engine", 100.f, QorRepairType::Engine);
    WearTest::AddPart(*pWear, "Intercooler", 100.f, MechaPartLife::kNoRepairType);
    WearTest::AddPart(*pWear, "Tyre_B_L", 100.f, QorRepairType::Tyres, 2);
    // The list follows the repair types (0, 2, 3, 4), not the order of adding. Steering is absent
    // because no part has it, and the intercooler because it has no repair type. The extra
    // parentheses keep the macro from splitting the list at its commas.
    EXPECT_EQ(QorPauseMenu::GetListedRepairParts(*pWear),
              (std::vector<int>{QorRepairType::Engine, QorRepairType::Gearbox, QorRepairType::Brakes,
                                QorRepairType::Tyres}));
    pWear->m_MechaPartLifeFactory.Clear();
    EXPECT_TRUE(QorPauseMenu::GetListedRepairParts(*pWear).empty()) << "no wear rules read: no part shown";
}

TEST_F(PauseMenuTest, SelectingTheWeeklyEventSwapsThePanelAndTheLegend)
{
    // The weekly challenge is needed here because its menu has an event item to select. In a quick
    // race GetEventItem gives -1.
    m_pRaces->SetGameMode(QorGameMode::MODE_WEEKLY_CHALLENGE);
    QorPauseMenu menu;
    ASSERT_EQ(menu.Create(), 0);
    QMUGuiManager* pGui = QMUGuiManager::GetInstance();
    pGui->OpenMenu(&menu);
    // A panel counts as shown when its parent is the HUD root, and as hidden when it has no
    // parent. The checks below rely on this to prove that one of the two panels is up, never both.
    const Graphics::HudNode* pHudRoot = pGui->GetHudRootNode();
    ASSERT_EQ(menu.GetScene()->GetParent(), pHudRoot) << "the pause panel shows with the menu";
    // The expected legend is built from the same text lookups as the menu's, so the test holds in
    // any language.
    const std::u16string sBack = Core::LocaleManager::GetInstance()->GetString16(QorMenuTextId("GUI_BACK")).c_str();
    const std::u16string sSelect =
        Core::LocaleManager::GetInstance()->GetString16(QorMenuTextId("GUI_SELECT")).c_str();

    menu.ChangeSelection(menu.GetEventItem());
    EXPECT_EQ(menu.GetScene()->GetParent(), nullptr);
    EXPECT_EQ(menu.GetEventPanel()->GetParent(), pHudRoot);
    // The event item only shows information, so its legend offers the way back and no select.
    EXPECT_EQ(menu.m_sLegend, u"%%Cancel%% " + sBack);

    // The item after the event is the options item. Moving there must bring back the pause panel
    // and the select entry in the legend.
    menu.ChangeSelection(menu.GetEventItem() + 1);
    EXPECT_EQ(menu.GetScene()->GetParent(), pHudRoot);
    EXPECT_EQ(menu.GetEventPanel()->GetParent(), nullptr);
    EXPECT_EQ(menu.m_sLegend, u"%%Cancel%% " + sBack + u" %%Validate%% " + sSelect);

    pGui->CloseCurrentMenu();
    EXPECT_EQ(menu.GetScene()->GetParent(), nullptr) << "closing takes the panel away";
}

// The weekly event's panel is the event's, as the weekly menu shows it: its title, its days,
// and a countdown running to the event's end while its item is selected.
TEST_F(PauseMenuTest, TheWeeklyEventPanelShowsTheEventAndCountsDownToItsEnd)
{
    const int64_t iNow = 1767225600; // 2026-01-01 00:00:00 UTC
    // The event's clock is fixed, so that the countdown can be checked to the second.
    QorEvent::s_iClockForTests = iNow;
    // The event is filled in before the menu is created, because its title and last day are
    // already on the panel right after Create.
    QorEvent& event = m_pRaces->m_CurrentEvent;
    event.m_iId = 3;
    event.m_bIsEventActive = true;
    // With no offset, the event's time is the fixed clock itself.
    event.m_iServerTimeOffset = 0;
    event.m_aTitles = {u"Frozen lakes"};
    event.m_bLimitedTryPerDay = false;
    // ends in 2 days, 3 h, 4 min and 5 s
    const int64_t iEnd = iNow + ((2 * 24 + 3) * 60 + 4) * 60 + 5;
    const std::time_t tEnd = static_cast<std::time_t>(iEnd);
    // The end is 183845 seconds after the start of 1 January, that is 3 January at 03:04:05. It is
    // split into UTC fields, so the day shown does not depend on the machine's time zone.
    gmtime_r(&tEnd, &event.m_DateEnd);
    m_pRaces->SetGameMode(QorGameMode::MODE_WEEKLY_CHALLENGE);
    QorPauseMenu menu;
    ASSERT_EQ(menu.Create(), 0);
    const Graphics::FlashRenderer& panel = *menu.GetEventPanel();
    ASSERT_NE(Text(panel, "TXT_Titre_TimeAttack"), nullptr);
    EXPECT_EQ(Text(panel, "TXT_Titre_TimeAttack")->GetTextUtf8(), "Frozen lakes");
    ASSERT_NE(Text(panel, "Compteur_Jours.Case4.TXT_Numero"), nullptr);
    EXPECT_EQ(Text(panel, "Compteur_Jours.Case4.TXT_Numero")->GetTextUtf8(), "3") << "the last day, 3 January";

    QMUGuiManager* pGui = QMUGuiManager::GetInstance();
    pGui->OpenMenu(&menu);
    // The menu is open but another item is selected, so this update must leave the countdown
    // empty.
    menu.Manage();
    EXPECT_EQ(Text(panel, "Compteur_Restant.Jours.TXT_Jours_N")->GetTextUtf8(), "") << "counted only while shown";
    menu.ChangeSelection(menu.GetEventItem());
    menu.Manage();
    // Days are written without padding, while hours, minutes and seconds take two digits.
    EXPECT_EQ(Text(panel, "Compteur_Restant.Jours.TXT_Jours_N")->GetTextUtf8(), "2");
    EXPECT_EQ(Text(panel, "Compteur_Restant.Heures.TXT_Heures_N")->GetTextUtf8(), "03");
    EXPECT_EQ(Text(panel, "Compteur_Restant.Minutes.TXT_Minutes_Num")->GetTextUtf8(), "04");
    EXPECT_EQ(Text(panel, "Compteur_Restant.Secondes.TXT_Secondes_Num")->GetTextUtf8(), "05");
    // Six seconds on, 183839 seconds remain: 2 days, 3 h, 3 min and 59 s. Passing the 5 seconds
    // left in the minute checks that the minutes go down along with the seconds.
    QorEvent::s_iClockForTests = iNow + 6;
    menu.Manage();
    EXPECT_EQ(Text(panel, "Compteur_Restant.Secondes.TXT_Secondes_Num")->GetTextUtf8(), "59");
    EXPECT_EQ(Text(panel, "Compteur_Restant.Minutes.TXT_Minutes_Num")->GetTextUtf8(), "03");
    pGui->CloseCurrentMenu();
    // The clock is static and outlives the test, so it is put back to keep the fixed time out of
    // later tests.
    QorEvent::s_iClockForTests = 0;
}

// Selecting the event's item asks the event's board for its best score and the player's own,
// and the panel shows both once the board answers.
TEST_F(PauseMenuTest, TheWeeklyEventPanelShowsTheBoardsBestAndThePlayersOwn)
{
    using T = QorLeaderboardTable;
    // Declared before the menu, so the board outlives the menu that sends it requests.
    TestSupport::LeaderboardLive live;
    ASSERT_TRUE(live.Start()) << live.GetError();
    // The rival's 41000 is the better score, since a lower time wins, and the player's own is
    // 60000. Being different, they show up if the panel swaps the two. The values are
    // milliseconds: 41000 reads 00'41"000 and 60000 reads 01'00"000.
    ASSERT_TRUE(live.PostScore("rival1", T::eWeeklyChallenge30, 0, 41000, 1, true));
    ASSERT_TRUE(live.PostScore(live.LocalUserName(), T::eWeeklyChallenge30, 0, 60000, 1, true));
    m_pRaces->m_CurrentEvent.m_iId = 3;
    m_pRaces->m_CurrentEvent.m_eLeaderboardTableID = QorLeaderboardTable(T::eWeeklyChallenge30);
    m_pRaces->m_CurrentEvent.m_bTimeAttack = true;
    m_pRaces->SetGameMode(QorGameMode::MODE_WEEKLY_CHALLENGE);
    QorPauseMenu menu;
    ASSERT_EQ(menu.Create(), 0);
    QMUGuiManager* pGui = QMUGuiManager::GetInstance();
    pGui->OpenMenu(&menu);
    EXPECT_FALSE(live.Handler().IsWeeklyScoreRequestPending()) << "nothing asked before the item is selected";
    menu.ChangeSelection(menu.GetEventItem());
    // The request is checked on both sides: the handler has it pending, and the menu knows that it
    // is waiting.
    EXPECT_TRUE(live.Handler().IsWeeklyScoreRequestPending());
    EXPECT_TRUE(menu.IsWaitingForScores());
    // Manage runs inside the wait because the menu takes in the board's answer during its own
    // update. The panel is read only once the menu has stopped waiting.
    ASSERT_TRUE(live.PumpUntil([&] {
        menu.Manage();
        return !menu.IsWaitingForScores();
    }));
    const Graphics::FlashRenderer& panel = *menu.GetEventPanel();
    // The panel has two labels for the best score and two for the player's own, and both of each
    // pair must be filled.
    for (const char* pBest : {"TXT_TempsOnline", "TXT_ScoreOnline"})
        EXPECT_EQ(Text(panel, pBest)->GetTextUtf8(), "00'41\"000") << pBest;
    for (const char* pOwn : {"TXT_TempsPersonnel", "TXT_ScorePersonnel"})
        EXPECT_EQ(Text(panel, pOwn)->GetTextUtf8(), "01'00\"000") << pOwn;
    pGui->CloseCurrentMenu();
}
