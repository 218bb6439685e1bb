// The gameplay settings over the sample data with a signed-in profile, driven through their
// input slots and read from the options panel the way a player sees it: the driving-aids
// menu previewing each style, the leaving prompt, presets and custom aids stored and saved,
// the difficulty line, the aids a race's car gets afterwards, and the Lua openers.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "game/enums/QorEnumerations.h"
#include "game/enums/QorGameEnums.h"
#include "game/menu/frontend/QorDriverProfileMenu.h"
#include "game/menu/settings/QorDrivingAidsMenu.h"
#include "game/menu/settings/QorGameplayMenu.h"
#include "game/menu/frontend/QorMain.h"
#include "game/menu/frontend/QorMenuLua.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/profile/QorProfile.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/wear/QorWearAndTearManager.h"
#include "platform/audio/AudioDriver.h"
#include "platform/core/Log.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/HudWidgets.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/lua/LuaScript.h"
#include "platform/object/ComponentCreator.h"
#include "platform/object/ObjectFactory.h"
#include "support/MenuServices.h"
#include "tests/game/menu/settings/QorOptionsMenuTestFixture.h"
#include "tests/game/profile/ProfileTestSupport.h"

using namespace Brenmor;
using Graphics::FlashRenderer;
using Graphics::HudNode;
using Graphics::HudTextLabel;

namespace {

using Aids = QorDrivingAidBlock;

// The built-in presets, byte by byte: Amateur, SemiPro, Pro, Simulation.
constexpr Aids kAmateur{9, 0, 0, 1, 1, 0, 0, 0, 0};
// Read against the expected texts below, byte 1 is the damage level (0 light, 1 medium, 2 high),
// byte 3 braking help, byte 4 stability help, byte 5 the damage impact (1 is visual only) and byte
// 7 the manual gearbox. SemiPro's 1 in bytes 1 and 3 therefore shows as medium damage with braking
// help on.
constexpr Aids kSemiPro{0, 1, 0, 1, 0, 0, 0, 0, 0};
constexpr Aids kPro{0, 2, 1, 0, 0, 0, 1, 0, 1};
// Differs from Pro in bytes 2 and 7, but only byte 7, the gearbox, has a line on the panel. A new
// profile's custom set starts as a copy of these values.
constexpr Aids kSimulation{0, 2, 2, 0, 0, 0, 1, 1, 1};

// What the five aid lines show: braking help, stability help, damage, damage impact, gearbox.
using Shown = std::array<std::string, 5>;
// The strings are text ids, which is what the panel's labels hold in these tests, so no
// translation can break the comparison.
const Shown kShownAmateur{"GUI_ON", "GUI_ON", "MENU_GPSETTINGS_PHYSICALDAMAGE_LIGHT",
                          "MENU_GPSETTINGS_DAMAGEIMPACT_GAMEPLAY", "MENU_GPSETTINGS_AUTOMATIC"};
const Shown kShownSemiPro{"GUI_ON", "GUI_OFF", "MENU_GPSETTINGS_PHYSICALDAMAGE_MEDIUM",
                          "MENU_GPSETTINGS_DAMAGEIMPACT_GAMEPLAY", "MENU_GPSETTINGS_AUTOMATIC"};
const Shown kShownPro{"GUI_OFF", "GUI_OFF", "MENU_GPSETTINGS_PHYSICALDAMAGE_HIGH",
                      "MENU_GPSETTINGS_DAMAGEIMPACT_GAMEPLAY", "MENU_GPSETTINGS_AUTOMATIC"};
const Shown kShownSimulation{"GUI_OFF", "GUI_OFF", "MENU_GPSETTINGS_PHYSICALDAMAGE_HIGH",
                             "MENU_GPSETTINGS_DAMAGEIMPACT_GAMEPLAY", "MENU_GPSETTINGS_MANUAL"};

class GameplayMenuTest : public OptionsMenuTesting::Fixture<QorGameplayMenu> {
protected:
    void SetUp() override
    {
        OptionsMenuTesting::Fixture<QorGameplayMenu>::SetUp();
        // A failed assertion in the base SetUp only returns from that function. Without this check
        // the next line would go on to use a menu that may not have been created.
        if (HasFatalFailure())
            return;
        m_pAids = m_pMenu->GetDrivingAidsMenu();
        ASSERT_NE(m_pAids, nullptr);
    }
    int CreateMenu(QorGameplayMenu& menu) override { return menu.Create("", ""); }

    static QMUMenuBase* Top() { return QMUGuiManager::GetInstance()->GetTopMenu(); }

    void OpenGameplay()
    {
        // The menu keeps its highlighted item between openings, so a test that leaves it on the
        // difficulty must move it back before relying on OpenAids.
        QMUGuiManager::GetInstance()->OpenMenu(m_pMenu.get());
        Settle();
    }
    // The gameplay menu, then its driving style item.
    void OpenAids()
    {
        OpenGameplay();
        // Validate opens the highlighted item, so this works only while the driving style item is
        // the selected one. The assertion below catches any other start.
        m_pMenu->Validate();
        Settle();
        ASSERT_EQ(Top(), m_pAids);
    }
    // Left or right until the item is highlighted.
    static void MoveTo(QorNavigationMenu& menu, int iItem)
    {
        // Steps one item at a time through the same input slots a player uses, so each item passed
        // on the way is highlighted and previewed. There is no step limit: iItem must be an item
        // the menu has, or the loop does not end.
        while (menu.GetSelectedIndex() < iItem)
            menu.MoveRight();
        while (menu.GetSelectedIndex() > iItem)
            menu.MoveLeft();
    }
    // The custom item's lines, open.
    void OpenCustomLines()
    {
        // Goes through the driving-aids menu to its last item, whose Validate opens the option
        // lines instead of storing a preset.
        OpenAids();
        MoveTo(*m_pAids, QorDrivingStyle::Custom);
        m_pAids->Validate();
        Settle();
        ASSERT_TRUE(m_pAids->GetOptions().IsOpen());
    }

    // Option line k (1-based cell) of the shared panel.
    static HudNode* Cell(int iNumber)
    {
        // The options panel is shared by the menus, so a cell shows whatever the last highlighted
        // item put there. The result is null when there is no panel or no such cell.
        FlashRenderer* pPanel = QorNavigationMenu::GetOptionsInfoFlash();
        return pPanel ? pPanel->GetDirectChild(("Ligne_" + std::to_string(iNumber)).c_str()) : nullptr;
    }
    // The text of the choice a cell shows selected: its line content plays "choix_<n>_<v>"
    // and shows choice v in "TXT_Choix_<n>_<v>".
    static std::string ShownChoice(int iNumber)
    {
        HudNode* pCell = Cell(iNumber);
        auto* pContent = pCell ? dynamic_cast<FlashRenderer*>(pCell->GetChild("Ligne_Contenu")) : nullptr;
        // The failures below come back as readable text rather than a crash, so a mismatch report
        // says which stage went wrong: cell, label or text field.
        if (!pContent)
            return "<no cell>";
        int iCount = 0, iChoice = 0;
        // The label alone tells which choice is selected. For "choix_3_1" the count is 3 and the
        // choice 1, so the text is read from "TXT_Choix_3_1". A label that does not give both
        // numbers is returned as it is.
        if (std::sscanf(pContent->GetCurrentLabel().c_str(), "choix_%d_%d", &iCount, &iChoice) != 2)
            return "<label " + pContent->GetCurrentLabel() + ">";
        const std::string sPath = "Ligne_Contenu.TXT_Choix_" + std::to_string(iCount) + "_" + std::to_string(iChoice);
        auto* pText = dynamic_cast<HudTextLabel*>(pCell->GetChild(sPath.c_str()));
        return pText ? pText->GetTextUtf8() : "<no text>";
    }
    static Shown ShownAids()
    {
        Shown shown;
        // The array counts from 0 and the panel's cells from 1.
        for (int k = 0; k < 5; ++k)
            shown[static_cast<size_t>(k)] = ShownChoice(k + 1);
        return shown;
    }
    static std::string InfoLine()
    {
        HudNode* pInfo = QorNavigationMenu::GetNavigationInfo();
        auto* pText = pInfo ? dynamic_cast<HudTextLabel*>(pInfo->GetChild("TXT_Info")) : nullptr;
        return pText ? pText->GetTextUtf8() : "<none>";
    }

    std::vector<std::string> Sounds() const
    {
        const std::vector<std::string> all = Audio::AudioDriver::GetInstance()->GetStartedEvents();
        // Skips what had been started before the last ClearSounds. The minimum keeps the start
        // iterator inside the list if the driver's list has become shorter than the remembered
        // count.
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(std::min(m_uHeard, all.size())), all.end());
    }
    // The driver's list is left untouched: only the position is remembered, and Sounds() starts
    // from there.
    void ClearSounds() { m_uHeard = Audio::AudioDriver::GetInstance()->GetStartedEvents().size(); }

    std::filesystem::path SavePath() const { return m_folder / "Save.sav"; }
    // Whether the profile was saved since the last ForgetSave.
    bool Saved()
    {
        // Waits for queued saves to reach the disk, since the file's existence is the only sign
        // looked at.
        m_pProfile->FlushTasks();
        return std::filesystem::exists(SavePath());
    }
    void ForgetSave()
    {
        // Flushes before removing, so that a save queued earlier cannot bring the file back and
        // pass for the one under test.
        m_pProfile->FlushTasks();
        std::filesystem::remove(SavePath());
    }

    // Borrowed from m_pMenu, which hands it out in SetUp. It must not be used after that menu is
    // gone.
    QorDrivingAidsMenu* m_pAids = nullptr;
    // How many started sound events the test has already accounted for.
    size_t m_uHeard = 0;
};

} // namespace

TEST_F(GameplayMenuTest, TheMenuIsBuiltInCodeWithItsTitleItemsAndCamera)
{
    EXPECT_EQ(m_pMenu->GetWantedCamera(), StringId("Main_OnLine_2"));
    OpenGameplay();
    // GetItemLines marks the highlighted item with "> <" and indents the others, so one comparison
    // checks titles, order and selection together.
    EXPECT_EQ(m_pMenu->GetItemLines(),
              (std::vector<std::u16string>{u"> MENU_GPSETTINGS_DRIVINGSTYLE <", u"  INFO_DIFFICULTY"}));
    EXPECT_EQ(InfoLine(), "MENU_GPSETTINGS_DRIVINGSTYLE_TIPS");
    m_pMenu->MoveRight();
    EXPECT_EQ(InfoLine(), "MENU_SOLOQUICKSTAGE_DIFFICULTY_TIPS");
    EXPECT_EQ(m_pMenu->GetWantedCamera(), StringId("Main_OnLine_2"));

    // the driving style item previews the aids in force on the shared panel
    m_pMenu->MoveLeft();
    EXPECT_EQ(ShownAids(), kShownSemiPro);
    ASSERT_NE(QorNavigationMenu::GetOptionsInfoFlash()->GetParent(), nullptr);
    // leaving takes the panel down with the menu
    m_pMenu->Cancel();
    EXPECT_EQ(Top(), nullptr);
    // The panel object outlives the menu and is only detached. A parent left in place would keep
    // it on screen with no menu open.
    EXPECT_EQ(QorNavigationMenu::GetOptionsInfoFlash()->GetParent(), nullptr);

    OpenAids();
    EXPECT_EQ(m_pAids->GetItemLines(),
              (std::vector<std::u16string>{u"  MENU_DRIVINGSTYLE_AMATEUR", u"> MENU_DRIVINGSTYLE_SEMIPRO <",
                                           u"  MENU_DRIVINGSTYLE_PRO", u"  MENU_DRIVINGSTYLE_SIMULATION",
                                           u"  MENU_DRIVINGSTYLE_CUSTOM"}));
}

TEST_F(GameplayMenuTest, ANewProfileOpensOnSemiProAndEachStylePreviewsItsAids)
{
    OpenAids();
    EXPECT_EQ(m_pAids->GetSelectedIndex(), QorDrivingStyle::SemiPro);
    EXPECT_EQ(ShownAids(), kShownSemiPro);
    EXPECT_FALSE(m_pAids->IsStyleChanged());

    struct Case {
        int iItem;
        Shown shown;
    };
    // Ends on Amateur again, reached from Custom at the far end, so a preview must also replace
    // the one shown by a custom set and not only that of a neighbouring preset.
    const Case kCases[] = {
        {QorDrivingStyle::Amateur, kShownAmateur},
        {QorDrivingStyle::SemiPro, kShownSemiPro},
        {QorDrivingStyle::Pro, kShownPro},
        {QorDrivingStyle::Simulation, kShownSimulation},
        // a new profile's custom set is a copy of the Simulation preset
        {QorDrivingStyle::Custom, kShownSimulation},
        {QorDrivingStyle::Amateur, kShownAmateur},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.iItem);
        MoveTo(*m_pAids, c.iItem);
        EXPECT_EQ(ShownAids(), c.shown);
        // Changed means different from the stored style, not moved at some point: returning to
        // SemiPro makes it false again.
        EXPECT_EQ(m_pAids->IsStyleChanged(), c.iItem != QorDrivingStyle::SemiPro);
    }
    EXPECT_EQ(Record().m_uDrivingStyle, QorDrivingStyle::SemiPro) << "moving only previews";
}

TEST_F(GameplayMenuTest, LeavingOffTheStoredStyleAsksFirst)
{
    struct Case {
        const char* pWhat;
        std::vector<int> moves; // items highlighted in turn
        bool bPrompt;
        bool bAnswer;           // yes or no, when asked
        bool bLeaves;
    };
    // The prompt depends on where the highlight ends, not on whether it moved. Going to Custom and
    // back to SemiPro leaves without a question, just like not moving.
    const Case kCases[] = {
        {"off the style, no", {QorDrivingStyle::Pro}, true, false, false},
        {"off the style, yes", {QorDrivingStyle::Amateur}, true, true, true},
        {"back to the style first", {QorDrivingStyle::Custom, QorDrivingStyle::SemiPro}, false, false, true},
        {"never moved", {}, false, false, true},
    };
    Game::MessageBoxManager* pBoxes = Game::MessageBoxManager::GetInstance();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pWhat);
        OpenAids();
        for (int iItem : c.moves)
            MoveTo(*m_pAids, iItem);
        // Taken before Cancel, so that the refused case can prove that the highlight stayed on Pro
        // rather than jumping back to the stored style.
        const int iHighlighted = m_pAids->GetSelectedIndex();
        // Cleared after the moves, whose own sounds would otherwise be counted with those of
        // leaving.
        ClearSounds();

        m_pAids->Cancel();
        EXPECT_EQ(pBoxes->IsMessagePoped(StringId("PromptCancel")), c.bPrompt);
        if (c.bPrompt) {
            // The back sound belongs to leaving, not to pressing Cancel, so nothing may be heard
            // while the question is open.
            EXPECT_TRUE(Sounds().empty()) << "nothing before the answer";
            EXPECT_EQ(Top(), m_pAids);
            ASSERT_EQ(pBoxes->AnswerTopMessageBox(c.bAnswer), 0);
        }
        Settle();
        // The cast gives both branches of the conditional one type. The two menus are different
        // classes with QMUMenuBase in common.
        EXPECT_EQ(Top(), c.bLeaves ? static_cast<QMUMenuBase*>(m_pMenu.get()) : m_pAids);
        EXPECT_EQ(Sounds(), c.bLeaves ? std::vector<std::string>{"GUI/Back"} : std::vector<std::string>{});
        if (!c.bLeaves) {
            EXPECT_EQ(m_pAids->GetSelectedIndex(), iHighlighted) << "refusing keeps the highlight";
        }
        EXPECT_EQ(Record().m_uDrivingStyle, QorDrivingStyle::SemiPro) << "leaving stores nothing";
        // The refused case leaves the driving-aids menu open, so everything is closed here for the
        // next case to start from the gameplay menu.
        QMUGuiManager::GetInstance()->CloseAllMenus();
    }
}

TEST_F(GameplayMenuTest, ChoosingAPresetStoresItsStyleAndKeepsTheCustomSet)
{
    struct Case {
        int eStyle;
        Aids inForce;
        Shown shown;
    };
    // SemiPro comes last because a new profile already has it. Tried first, it would prove nothing
    // about storing.
    const Case kCases[] = {
        {QorDrivingStyle::Pro, kPro, kShownPro},
        {QorDrivingStyle::Amateur, kAmateur, kShownAmateur},
        {QorDrivingStyle::Simulation, kSimulation, kShownSimulation},
        {QorDrivingStyle::SemiPro, kSemiPro, kShownSemiPro},
    };
    // Equal to none of the presets, so a preset copied over the custom set by mistake would be
    // noticed.
    const Aids kOwnSet{1, 0, 2, 1, 1, 1, 0, 1, 2};
    Record().m_CustomAids = kOwnSet;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.eStyle);
        OpenAids();
        MoveTo(*m_pAids, c.eStyle);
        // Called after the menus are open and the item is highlighted, so a save found below was
        // caused by Validate.
        ForgetSave();
        ClearSounds();

        m_pAids->Validate();
        Settle();
        EXPECT_EQ(Record().m_uDrivingStyle, c.eStyle);
        EXPECT_EQ(Record().m_CustomAids, kOwnSet) << "a preset leaves the custom set alone";
        // The aids in force follow the stored style. The presets come from their own tables, while
        // the record's custom set counts only when the style is Custom.
        EXPECT_EQ(m_pProfile->GetDrivingAidSettings(), c.inForce);
        EXPECT_TRUE(Saved());
        // Exactly one sound: the return to the gameplay menu adds no back sound to the
        // confirmation.
        EXPECT_EQ(Sounds(), std::vector<std::string>{"GUI/Valid"});
        // back on the gameplay menu, whose driving style item shows the aids now in force
        EXPECT_EQ(Top(), m_pMenu.get());
        EXPECT_EQ(m_pMenu->GetSelectedIndex(), QorGameplayMenu::eItemDrivingStyle);
        EXPECT_EQ(ShownAids(), c.shown);
        QMUGuiManager::GetInstance()->CloseAllMenus();
    }
    // the driving-aids menu opens on the stored style
    OpenAids();
    EXPECT_EQ(m_pAids->GetSelectedIndex(), QorDrivingStyle::SemiPro);
}

TEST_F(GameplayMenuTest, TheCustomLinesShowTheStoredSetAndEachLinesTip)
{
    // Only bytes 4 and 5 are set, a mix that no preset has: stability help without braking help,
    // and damage that is visual only. The lines can therefore match only by reading the stored
    // custom set.
    Record().m_CustomAids = Aids{0, 0, 0, 0, 1, 1, 0, 0, 0};
    OpenCustomLines();
    EXPECT_EQ(ShownAids(), (Shown{"GUI_OFF", "GUI_ON", "MENU_GPSETTINGS_PHYSICALDAMAGE_LIGHT",
                                  "MENU_GPSETTINGS_DAMAGEIMPACT_VISUAL", "MENU_GPSETTINGS_AUTOMATIC"}));
    const char* const kTips[] = {"MENU_GPSETTINGS_BRAKINGHELP_TIPS", "MENU_GPSETTINGS_STABILITYHELP_TIPS",
                                 "MENU_GPSETTINGS_PHYSICALDAMAGE_TIPS", "MENU_GPSETTINGS_DAMAGEIMPACT_TIPS",
                                 "MENU_GPSETTINGS_GEARBOX_TIPS"};
    QorOptionsSubmenu& lines = m_pAids->GetOptions();
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        // Checks the row before each step down, starting from the first line on opening. The step
        // after the fifth line is not checked.
        EXPECT_EQ(lines.GetSelectedIndex(), k);
        EXPECT_EQ(InfoLine(), kTips[k]);
        lines.MoveDown();
    }
}

TEST_F(GameplayMenuTest, ValidatingTheCustomLinesStoresTheCustomStyleEvenWhenTheyMatchAPreset)
{
    OpenCustomLines();
    QorOptionsSubmenu& lines = m_pAids->GetOptions();
    // from the Simulation copy to the SemiPro values: braking help on, medium damage, automatic
    lines.MoveLeft(); // braking help on
    // The flag compares the lines with their stored values, so it goes up with the first step and
    // down again when the step is undone.
    EXPECT_EQ(lines.m_bChanges, 1) << "an edit asks before a cancel drops it";
    lines.MoveRight();
    EXPECT_EQ(lines.m_bChanges, 0) << "back to the stored value: nothing to lose";
    lines.MoveLeft();
    lines.MoveDown();
    lines.MoveDown();
    // One step left from high gives medium, byte 1 going from 2 to 1.
    lines.MoveLeft(); // medium damage
    lines.MoveDown();
    lines.MoveDown();
    lines.MoveLeft(); // automatic
    lines.MoveUp();   // the cell of the line left behind shows its new value
    EXPECT_EQ(ShownAids(), kShownSemiPro);
    ForgetSave();

    lines.Validate();
    Settle();
    // The style is Custom although the visible lines equal SemiPro: the menu does not look for a
    // matching preset, so the player's set remains the one in force.
    EXPECT_EQ(Record().m_uDrivingStyle, QorDrivingStyle::Custom);
    const Aids& custom = Record().m_CustomAids;
    // Only the five bytes that the lines edit are compared. The others have no line, and the
    // Simulation copy differs from SemiPro there, for example 2 against 0 in byte 2, so comparing
    // whole blocks would fail.
    for (int iByte : {1, 3, 4, 5, 7})
        EXPECT_EQ(custom[static_cast<size_t>(iByte)], kSemiPro[static_cast<size_t>(iByte)]) << "byte " << iByte;
    EXPECT_EQ(m_pProfile->GetDrivingAidSettings(), custom);
    EXPECT_EQ(lines.m_bChanges, 0);
    EXPECT_TRUE(Saved());
    EXPECT_EQ(Top(), m_pMenu.get()) << "validating the lines leaves the driving-aids menu";

    // and the menu opens on the custom item with the stored set
    m_pMenu->Validate();
    Settle();
    // The stored style now decides the opening item, so the menu no longer starts on SemiPro as it
    // does for a new profile.
    EXPECT_EQ(m_pAids->GetSelectedIndex(), QorDrivingStyle::Custom);
    EXPECT_EQ(ShownAids(), kShownSemiPro);
}

TEST_F(GameplayMenuTest, CancellingEditedCustomLinesAsksThenShowsTheStoredSetAgain)
{
    OpenCustomLines();
    QorOptionsSubmenu& lines = m_pAids->GetOptions();
    lines.MoveLeft(); // braking help on
    Game::MessageBoxManager* pBoxes = Game::MessageBoxManager::GetInstance();
    lines.Cancel();
    ASSERT_TRUE(pBoxes->IsMessagePoped(StringId("PromptCancel")));
    // Yes means dropping the edit. The lines close, but the driving-aids menu stays open on its
    // custom item.
    ASSERT_EQ(pBoxes->AnswerTopMessageBox(true), 0);
    Settle();
    EXPECT_FALSE(lines.IsOpen());
    EXPECT_EQ(Top(), m_pAids) << "the lines close, the menu stays";
    // The panel had shown braking help on while editing. It must go back to the stored set, or the
    // preview would promise aids that are not kept.
    EXPECT_EQ(ShownAids(), kShownSimulation);
    EXPECT_EQ(Record().m_uDrivingStyle, QorDrivingStyle::SemiPro);
    EXPECT_EQ(Record().m_CustomAids, kSimulation);
}

TEST_F(GameplayMenuTest, TheDifficultyItemShowsTheStoredParLevel)
{
    struct Case {
        int iStored; // -1: a new profile's
        const char* pShown;
    };
    // The record is not reset between cases, so the new profile's level has to be tested first,
    // before any case writes one.
    const Case kCases[] = {
        {-1, "INFO_DIFFICULTY_MEDIUM"},
        {QorParLevel::EASY, "INFO_DIFFICULTY_EASY"},
        {QorParLevel::EXPERT, "INFO_DIFFICULTY_EXPERT"},
        {QorParLevel::HARD, "INFO_DIFFICULTY_HARD"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pShown);
        if (c.iStored >= 0)
            Record().m_uParLevel = static_cast<uint8_t>(c.iStored);
        OpenGameplay();
        MoveTo(*m_pMenu, QorGameplayMenu::eItemDifficulty);
        // The difficulty item has a single line and uses the first cell of the shared panel, the
        // cell that braking help fills for the driving style item.
        EXPECT_EQ(ShownChoice(1), c.pShown);
        QMUGuiManager::GetInstance()->CloseAllMenus();
        m_pMenu->m_iSelected = QorGameplayMenu::eItemDrivingStyle; // the next opening starts there
    }
}

TEST_F(GameplayMenuTest, TheDifficultyIsStoredOnValidateAndAnEditAsksBeforeCancel)
{
    OpenGameplay();
    MoveTo(*m_pMenu, QorGameplayMenu::eItemDifficulty);
    m_pMenu->Validate();
    Settle();
    QorOptionsSubmenu& line = m_pMenu->GetOptions();
    ASSERT_TRUE(line.IsOpen());
    Game::MessageBoxManager* pBoxes = Game::MessageBoxManager::GetInstance();

    line.MoveRight(); // HARD
    EXPECT_EQ(line.m_bChanges, 1);
    line.Cancel();
    ASSERT_TRUE(pBoxes->IsMessagePoped(StringId("PromptCancel")));
    // No keeps the line open with its edit intact, which is why the Validate further down can
    // still store HARD without another step.
    ASSERT_EQ(pBoxes->AnswerTopMessageBox(false), 0);
    EXPECT_TRUE(line.IsOpen());
    EXPECT_EQ(Record().m_uParLevel, QorParLevel::MEDIUM);
    // Placed after the refused cancel, so the save found later can only be the one Validate makes.
    ForgetSave();

    line.Validate();
    Settle();
    EXPECT_EQ(Record().m_uParLevel, QorParLevel::HARD);
    EXPECT_EQ(line.m_bChanges, 0);
    EXPECT_TRUE(Saved());
    // Unlike the custom lines, which take their whole menu down when validated, this one closes
    // alone and leaves the gameplay menu on top.
    EXPECT_FALSE(line.IsOpen());
    EXPECT_EQ(Top(), m_pMenu.get()) << "validating the difficulty only closes its line";
    EXPECT_EQ(ShownChoice(1), "INFO_DIFFICULTY_HARD");

    // an edit put back needs no prompt
    m_pMenu->Validate();
    Settle();
    // Starts from HARD, the value just stored: one step to MEDIUM and one back. The flag is
    // measured against the new value, so it ends at 0.
    line.MoveLeft();
    line.MoveRight();
    EXPECT_EQ(line.m_bChanges, 0);
    line.Cancel();
    EXPECT_FALSE(pBoxes->IsMessagePoped(StringId("PromptCancel")));
    Settle();
    EXPECT_FALSE(line.IsOpen());
}

TEST_F(GameplayMenuTest, ADamagedSaveOpensOnWhatRacesReadAndStoresNothingUnasked)
{
    // bytes no menu writes: a style past the styles reads as SemiPro, a par level past the
    // levels as EXPERT, as races read them
    Record().m_uDrivingStyle = 9;
    // Both bytes are kept as they are in the record. The menus only map them to something they can
    // show.
    Record().m_uParLevel = 200;
    Game::MessageBoxManager* pBoxes = Game::MessageBoxManager::GetInstance();
    OpenGameplay();
    EXPECT_EQ(ShownAids(), kShownSemiPro);
    MoveTo(*m_pMenu, QorGameplayMenu::eItemDifficulty);
    EXPECT_EQ(ShownChoice(1), "INFO_DIFFICULTY_EXPERT");
    m_pMenu->Validate();
    Settle();
    m_pMenu->GetOptions().Cancel();
    // The line shows EXPERT while the record holds 200. The comparison must use the level shown on
    // opening, since one with the raw byte would report an edit nobody made.
    EXPECT_FALSE(pBoxes->IsMessagePoped(StringId("PromptCancel"))) << "no edit, no prompt";
    Settle();

    MoveTo(*m_pMenu, QorGameplayMenu::eItemDrivingStyle);
    m_pMenu->Validate();
    Settle();
    ASSERT_EQ(Top(), m_pAids);
    EXPECT_EQ(m_pAids->GetSelectedIndex(), QorDrivingStyle::SemiPro);
    // The same rule for the style: SemiPro is highlighted and 9 is stored, yet this does not count
    // as a change, so Cancel leaves without a question.
    EXPECT_FALSE(m_pAids->IsStyleChanged());
    m_pAids->Cancel();
    EXPECT_FALSE(pBoxes->IsMessagePoped(StringId("PromptCancel")));
    Settle();
    EXPECT_EQ(Top(), m_pMenu.get());
    // Opening, looking and leaving must not repair the record on the player's behalf. Only a
    // Validate that stores a choice may replace these bytes.
    EXPECT_EQ(Record().m_uDrivingStyle, 9);
    EXPECT_EQ(Record().m_uParLevel, 200);
}

TEST_F(GameplayMenuTest, ARaceSpawnedAfterChoosingAStyleGetsItsAidsOnTheCar)
{
    QorTest::EditModeScope editMode;
    QorTest::ActorScope main("Main");
    GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
    // The factory is shared by all tests. Whether a creator was already there is remembered, so
    // that the end of the test unregisters only what it added itself.
    const bool bOwnVehicle = pFactory->FindCreator(StringId("QorVehicle")) == nullptr;
    if (bOwnVehicle)
        GameServices::RegisterComponent<QorVehicle>(pFactory);
    const bool bOwnWear = pFactory->FindCreator(StringId("QorWearAndTearManager")) == nullptr;
    if (bOwnWear)
        GameServices::RegisterComponent<QorWearAndTearManager>(pFactory);
    // the player's car as a car component with its wear, under the archetype the spawn asks for
    QorRacePlayer* pPlayer = m_pRaces->GetCurrentRacePlayer();
    ASSERT_NE(pPlayer, nullptr);
    // The tyre type is part of the archetype name built below. It must be settled before that name
    // is registered, or the spawn would ask for another one.
    ASSERT_TRUE(QorRaceManager::IsTyreTypeSet(*pPlayer));
    GameServices::ActorDesc car;
    car.name = StringId("Car");
    car.uFlags = 0x08 | 0x10;
    for (const char* pType : {"QorVehicle", "QorWearAndTearManager"}) {
        GameServices::ComponentDesc component;
        component.typeName = StringId(pType);
        car.components.push_back(component);
    }
    pFactory->RegisterArchetype(
        StringId(m_pRaces->BuildCarArchetypeName(pPlayer->m_pCar->m_sArchetypeName, pPlayer->m_uTyreType)), car);
    m_pRaces->SetGameMode(QorGameMode::MODE_QUICKRACE);

    struct Case {
        int eStyle;
        bool bStabilityHelp;
        bool bManualGearbox;
        float fDamageScale;
    };
    // The expected values follow the preset bytes: damage levels 0, 1 and 2 give scales of 0.2,
    // 0.5 and 0.9, only Amateur has stability help and only Simulation the manual gearbox.
    const Case kCases[] = {
        {QorDrivingStyle::Pro, false, false, 0.9f},
        {QorDrivingStyle::Amateur, true, false, 0.2f},
        {QorDrivingStyle::Simulation, false, true, 0.9f},
        {QorDrivingStyle::SemiPro, false, false, 0.5f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.eStyle);
        OpenAids();
        MoveTo(*m_pAids, c.eStyle);
        m_pAids->Validate();
        Settle();
        // The choice is complete before the cars are spawned. The race has to read the aids from
        // the profile, not from an open menu.
        QMUGuiManager::GetInstance()->CloseAllMenus();
        ASSERT_EQ(Record().m_uDrivingStyle, c.eStyle);

        // Spawned anew for each style, because the aids are checked as they reach the car at its
        // creation.
        ASSERT_EQ(m_pRaces->SpawnRaceCars(), 0);
        // One car only, the player's. The cast on the next line relies on it coming from the
        // archetype registered above, which holds a QorVehicle.
        ASSERT_EQ(m_pRaces->m_aVehicles.size(), 1u);
        auto* pVehicle = static_cast<QorVehicle*>(m_pRaces->m_aVehicles[0]);
        EXPECT_EQ(pVehicle->m_bStabilityHelp, c.bStabilityHelp);
        EXPECT_EQ(pVehicle->m_bSequentialShift, c.bManualGearbox);
        EXPECT_FLOAT_EQ(m_pRaces->m_fDamageScale, c.fDamageScale);
        const auto* pWear = GameServices::GetComponent<QorWearAndTearManager>(pVehicle->GetOwner());
        ASSERT_NE(pWear, nullptr);
        EXPECT_TRUE(pWear->m_bApplyDamages) << "every preset lets damage affect the driving";
        const Aids& inForce = m_pProfile->GetDrivingAidSettings();
        // The race entry holds the aids as a plain array, so the bytes are compared one by one
        // over the full length of the profile's block, including those no option line shows.
        EXPECT_TRUE(std::equal(inForce.begin(), inForce.end(), pPlayer->m_auDrivingAids))
            << "the race entry holds the aids in force";
        // The actor is destroyed here, which leaves the race manager's pointer stale. Clearing the
        // list drops it and lets the next case expect exactly one car again.
        pFactory->DestroyActor(pVehicle->GetOwner());
        m_pRaces->m_aVehicles.clear();
    }
    if (bOwnVehicle)
        pFactory->UnregisterComponent(StringId("QorVehicle"));
    // Mirrors the registration: a creator that was there before the test stays for the others.
    if (bOwnWear)
        pFactory->UnregisterComponent(StringId("QorWearAndTearManager"));
}

// Every item the driver profile offers does something: its replays item (none is kept
// after a stage) says so with a prompt and a line in the log, instead of nothing at all.
TEST_F(GameplayMenuTest, TheDriverProfilesReplaysItemSaysThereIsNone)
{
    QorTest::EditModeScope editMode;
    Core::LuaScript* pLua = Core::LuaScript::GetInstance();
    // The front end runs with the menu functions bound in Lua, so the binding comes before QorMain
    // is created and started.
    QorMenuLua::Bind(pLua);
    QorTest::ActorScope frontEnd("FrontEnd");
    GameServices::CreationDesc desc;
    QorMain* pMain = QorTest::AddComponent<QorMain>(*frontEnd, desc);
    ASSERT_EQ(pMain->PostObjectInit(desc), 0);
    ASSERT_EQ(pMain->Start(QorTest::EditModeScope::Context()), 0);
    QorDriverProfileMenu* pProfile = pMain->GetDriverProfileMenu();
    ASSERT_NE(pProfile, nullptr);
    QMUGuiManager::GetInstance()->OpenMenu(pProfile);
    Settle();
    // Stays -1 if no item carries the replay title, which the assertion after the loop turns into
    // a failure before the index is used.
    int iReplays = -1;
    for (int i = 0; i < pProfile->GetItemCount(); ++i) {
        const QorNavigationMenuItem* pItem = pProfile->GetItem(i);
        if (pItem->m_iTitle == QorMenuTextId("MENU_DRIVER_PROFILE_REPLAY"))
            iReplays = i;
        // the statistics item shows its panel while highlighted and offers no Validate
        if (pItem->m_iTitle != QorMenuTextId("MENU_DRIVER_PROFILE_STATISTICS")) {
            EXPECT_TRUE(pItem->m_pCallback) << "item " << i << " offered with nothing to do";
        }
    }
    ASSERT_GE(iReplays, 0);
    // Jumps straight to the item by its index, so the test does not depend on where the replays
    // item stands in the menu.
    pProfile->ChangeSelection(iReplays);
    Settle();
    // Starts just before Validate, so the line looked for must come from this action and not from
    // the start of the front end.
    Core::LogCapture capture;
    pProfile->Validate();
    Settle();
    const QMUMessageBoxContainer* pBox = Game::MessageBoxManager::GetInstance()->GetTopMessageBox();
    ASSERT_NE(pBox, nullptr) << "the player is told";
    EXPECT_EQ(std::string(pBox->GetId().c_str()), QorMain::kNoSavedReplaysPrompt);
    EXPECT_TRUE(capture.Contains("replays: none saved", Core::LOG_INFO));
    // Dismisses the prompt, since a box left open would stay on top in the shared manager. The
    // profile menu must still be the top menu afterwards.
    Game::MessageBoxManager::GetInstance()->AnswerTopMessageBox(true);
    EXPECT_EQ(Top(), pProfile) << "the profile stays where it was";
    QMUGuiManager::GetInstance()->CloseAllMenus();
    ASSERT_EQ(pMain->Stop(QorTest::EditModeScope::Context()), 0);
}

TEST_F(GameplayMenuTest, ScriptsOpenTheFrontEndsGameplayMenu)
{
    QorTest::EditModeScope editMode;
    Core::LuaScript* pLua = Core::LuaScript::GetInstance();
    QorMenuLua::Bind(pLua);
    {
        // The inner block limits the front end's lifetime: its actor is gone when the block ends,
        // which the last part of the test depends on.
        QorTest::ActorScope frontEnd("FrontEnd");
        GameServices::CreationDesc desc;
        QorMain* pMain = QorTest::AddComponent<QorMain>(*frontEnd, desc);
        ASSERT_EQ(pMain->PostObjectInit(desc), 0);
        ASSERT_NE(pMain->GetGameplayMenu(), nullptr);
        ASSERT_EQ(pMain->Start(QorTest::EditModeScope::Context()), 0);

        // The first of two ways in: the QorMainMenu table exists only while the front end runs,
        // whereas the QorMenu table used next is also there without one.
        ASSERT_EQ(pLua->DoString("QorMainMenu.OpenGameplayMenu()"), 0);
        EXPECT_EQ(Top(), pMain->GetGameplayMenu());
        QMUGuiManager::GetInstance()->CloseAllMenus();

        ASSERT_EQ(pLua->DoString("opened = QorMenu.OpenGameplayMenu()"), 0);
        EXPECT_EQ(Top(), pMain->GetGameplayMenu());
        // The global written by the previous script is still there, because both run in the same
        // Lua state. A failed assert would make DoString return an error, which is how Lua values
        // are checked here.
        EXPECT_EQ(pLua->DoString("assert(opened == true)"), 0);
        // the menu's items work as they do on the menu itself
        pMain->GetGameplayMenu()->Validate();
        Settle();
        EXPECT_EQ(Top(), pMain->GetGameplayMenu()->GetDrivingAidsMenu());

        // Stop removes the QorMainMenu table, so it has to come before the check for nil.
        ASSERT_EQ(pMain->Stop(QorTest::EditModeScope::Context()), 0);
        EXPECT_EQ(pLua->DoString("assert(QorMainMenu == nil)"), 0) << "the table lives from Start to Stop";
        QMUGuiManager::GetInstance()->CloseAllMenus();
    }
    Core::LogCapture capture;
    // The call without a front end is not a script error: DoString still succeeds, and the refusal
    // is told by the returned false and the logged line. The assignment also replaces the true
    // left by the earlier call, so the check cannot read an old value.
    ASSERT_EQ(pLua->DoString("opened = QorMenu.OpenGameplayMenu()"), 0);
    EXPECT_EQ(pLua->DoString("assert(opened == false)"), 0) << "no front end, no menu";
    EXPECT_EQ(Top(), nullptr);
    EXPECT_TRUE(capture.Contains("QorMenu.OpenGameplayMenu: no front end is loaded", Core::LOG_ERROR));
}
