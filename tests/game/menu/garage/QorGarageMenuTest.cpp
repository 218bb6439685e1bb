// The garage over the sample data with a signed-in profile: the steps a gauge shows for a
// level (career windows and damaged step counts included), a setup edited part by part and
// handed back to its owner, the reset and cancel prompts, saved setups that survive a profile
// reload, and a damaged declaration that is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "game/enums/QorGameEnums.h"
#include "game/menu/garage/QorGarageMenu.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/profile/QorProfile.h"
#include "game/race/data/CarData.h"
#include "game/race/data/RallyData.h"
#include "platform/core/WString.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUFreeEditableLabel.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/lua/LuaScript.h"
#include "support/CountingCallback.h"
#include "support/MenuServices.h"
#include "tests/game/menu/garage/QorGarageMenuTestFixture.h"

using namespace Brenmor;

namespace {

using GarageMenuTest = TestSupport::GarageMenuFixture;

// Levels and steps: the window of levels a count reaches is centred on level 4.
TEST(GarageStepsTest, LevelsMapToStepsInAWindowCentredOnTheMiddle)
{
    struct Case {
        int iCount;
        int iLevel;
        int iStep;      // shown
        int iStoredBack; // level written back from that step
    };
    // The window starts at level 4 - count / 2 in whole numbers, and the step is the level less
    // that start, held within 0 to count - 1. With count 4 the start is 2: level 5 gives step 3,
    // and level 8 gives 6, held to 3.
    const Case kCases[] = {
        {9, 0, 0, 0}, {9, 8, 8, 8}, {9, 5, 5, 5},
        {5, 2, 0, 2}, {5, 6, 4, 6}, {5, 0, 0, 2}, {5, 8, 4, 6},
        {4, 2, 0, 2}, {4, 5, 3, 5}, {4, 8, 3, 5},
        {3, 3, 0, 3}, {3, 4, 1, 4}, {3, 5, 2, 5}, {3, 8, 2, 5}, {3, 0, 0, 3},
        {1, 4, 0, 4}, {1, 0, 0, 4},
        // a damaged count is clamped to 1..9: no step past the gauge, no level past 8
        {0, 4, 0, 4}, {12, 8, 8, 8},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE("count " + std::to_string(c.iCount) + ", level " + std::to_string(c.iLevel));
        const int iStep = QorGarageMenu::LevelToStep(c.iLevel, c.iCount);
        EXPECT_EQ(iStep, c.iStep);
        // The way back adds the start of the window again, so a level outside the window does not
        // survive the round trip. With count 3, level 8 becomes step 2 and returns as 5.
        EXPECT_EQ(QorGarageMenu::StepToLevel(iStep, c.iCount), c.iStoredBack);
    }
}

TEST_F(GarageMenuTest, CareerStepCountsComeFromTheTeamMentalityAndDamagedOnesAreClamped)
{
    CarParameter* pPart = m_pRaces->GetCarParameterFactory().GetElementAt(0);
    ASSERT_NE(pPart, nullptr);
    pPart->m_afMentality[QorMentality::Balanced] = 3.7f; // truncated
    // The mentality value is already 3.7 here, so this also shows that it is ignored until the
    // mode is career.
    EXPECT_EQ(QorGarageMenu::GetStepCount(*pPart), 9) << "outside a career every part has 9 steps";
    m_pRaces->SetGameMode(QorGameMode::MODE_CAREER);
    EXPECT_EQ(QorGarageMenu::GetStepCount(*pPart), 3);
    // 0.5 is positive but truncates to 0, so the lower limit has to apply after the truncation.
    for (const float fBad : {0.f, -2.f, 0.5f}) {
        pPart->m_afMentality[QorMentality::Balanced] = fBad;
        EXPECT_EQ(QorGarageMenu::GetStepCount(*pPart), 1) << fBad;
    }
    pPart->m_afMentality[QorMentality::Balanced] = 40.f;
    // Nine is the upper limit because levels run from 0 to 8.
    EXPECT_EQ(QorGarageMenu::GetStepCount(*pPart), 9);
}

TEST_F(GarageMenuTest, CareerPartWithThreeStepsShowsLevelsThreeToFiveAndStoresTheEdge)
{
    // Mode and step counts are in place before the garage opens, so its pages are filled with
    // three steps from the start.
    m_pRaces->SetGameMode(QorGameMode::MODE_CAREER);
    for (uint32_t u = 0; u < m_pRaces->GetCarParameterFactory().GetCount(); ++u)
        m_pRaces->GetCarParameterFactory().GetElementAt(u)->m_afMentality[QorMentality::Balanced] = 3.f;
    QorCarSetup setup = QorCarSetup::Neutral(1);
    // With three steps the window starts at level 3. Level 8 lies 5 above that and is held to step
    // 2, and level 0 lies 3 below and is held to step 0.
    setup.m_auLevels[0] = 8; // FrontSprings, past the window
    setup.m_auLevels[1] = 0; // FrontCompression, below it
    OpenGarage(setup);
    QorGarageSettingsPage& page = m_pGarage->GetPage(0);
    // MoveRight below acts on the selected part, the first on the page, so the test depends on
    // part 0 being in front.
    ASSERT_EQ(page.GetParts().front(), Part(0));
    EXPECT_EQ(page.GetStepCount(Part(0)), 3);
    EXPECT_EQ(page.GetStep(Part(0)), 2) << "level 8 is shown as the last step";
    EXPECT_EQ(page.GetStep(Part(1)), 0);
    EXPECT_EQ(page.GetStep(Part(2)), 1) << "level 4 is the middle step";

    m_pGarage->EditFrontSuspension();
    page.MoveRight(); // refused: already at the last step
    EXPECT_EQ(page.GetStep(Part(0)), 2);
    // Validate writes back every part of the page, not just the one that was moved. Part 1 goes
    // from level 0 to 3 though nobody touched it.
    page.Validate();
    Settle();
    EXPECT_EQ(m_pGarage->GetEditSetup().m_auLevels[0], 5);
    EXPECT_EQ(m_pGarage->GetEditSetup().m_auLevels[1], 3);
    // Step 1 plus the window's start of 3 is level 4 again, so a level inside the window is stored
    // unchanged.
    EXPECT_EQ(m_pGarage->GetEditSetup().m_auLevels[2], 4);
}

TEST_F(GarageMenuTest, PagesEditTheSetupPartByPartAndTheOwnerKeepsWhatWasConfirmed)
{
    EXPECT_EQ(m_pGarage->GetPage(0).GetItemCount(), 5);
    EXPECT_EQ(m_pGarage->GetPage(2).GetItemCount(), 3);
    EXPECT_EQ(m_pGarage->GetPage(3).GetItemCount(), 2);
    // Plays the garage's owner. The profile's current setup is written here, in the confirm
    // callback, from the garage's edited copy.
    struct Keep : CallbackBase {
        QorGarageMenu* pGarage;
        QorProfile* pProfile;
        int iCalls = 0;
        size_t SizeOf() const override { return sizeof(Keep); }
        int Invoke() override
        {
            ++iCalls;
            pProfile->SetCurrentSetup(pGarage->GetEditSetup());
            return 0;
        }
    };
    // The plain pointer is kept to read iCalls after the confirmation, so the callback object must
    // still be alive then, held through the pointer given to the garage.
    auto* pKeep = new Keep();
    pKeep->pGarage = m_pGarage.get();
    pKeep->pProfile = m_pProfile;
    m_pGarage->SetConfirmCallback(CallbackPtr(pKeep));
    // Neutral(1) is gravel with every level at 4. Outside a career there are nine steps, so step
    // and level are the same number in this test.
    OpenGarage(QorCarSetup::Neutral(1));

    // front suspension: springs two steps softer
    m_pGarage->EditFrontSuspension();
    ASSERT_EQ(m_pGarage->GetActiveSubmenu(), &m_pGarage->GetPage(0));
    // Each move changes the page's gauge by one step, 4 to 3 to 2, and the setup takes the result
    // at Validate.
    m_pGarage->GetPage(0).MoveLeft();
    m_pGarage->GetPage(0).MoveLeft();
    m_pGarage->GetPage(0).Validate();
    Settle();
    // brake: the bias (second part) to the front end, then the change cancelled
    m_pGarage->EditBrake();
    QorGarageSettingsPage& brake = m_pGarage->GetPage(3);
    brake.MoveDown();
    // Four moves go from step 4 to 8, and the last two have to be refused.
    for (int i = 0; i < 6; ++i)
        brake.MoveRight();
    EXPECT_EQ(brake.GetStep(Part(14)), 8) << "the gauge stops at its last step";
    // The setup still holds level 4 for the bias, which is why the expected setup below has no
    // entry for part 14.
    brake.Cancel();
    Settle();
    EXPECT_EQ(brake.GetStep(Part(14)), 4) << "cancelling refills the page from the setup";
    // transmission: gearing one step longer
    m_pGarage->EditTransmission();
    QorGarageSettingsPage& transmission = m_pGarage->GetPage(2);
    // Down from the page's first part reaches the gearing, which is level 11 in the setup.
    transmission.MoveDown();
    transmission.MoveRight();
    transmission.Validate();
    Settle();
    // tyres: the stage allows gravel and tarmac; page to tarmac
    m_pGarage->EditTyres();
    // One page to the right goes from gravel, type 1, to tarmac, type 0.
    m_pGarage->GetTyres().MoveRight();
    m_pGarage->GetTyres().Validate();
    Settle();

    // The confirmation goes through the Lua binding, so the binding and the callback are tested
    // together.
    ASSERT_EQ(Core::LuaScript::GetInstance()->DoString("QorGarageMenu.Confirm()"), 0);
    EXPECT_EQ(pKeep->iCalls, 1);
    // The base is Neutral(0) because the tyre choice was confirmed as well, and just the two
    // validated levels differ from it.
    QorCarSetup expected = QorCarSetup::Neutral(0);
    expected.m_auLevels[0] = 2;  // FrontSprings
    expected.m_auLevels[11] = 5; // GearingRatio
    EXPECT_EQ(m_pGarage->GetEditSetup(), expected);
    EXPECT_EQ(m_pProfile->GetRecord().m_CurrentSetup, expected);
}

TEST_F(GarageMenuTest, OneAllowedTyreLeavesTheTyresItemWithoutAction)
{
    // The stage has to be narrowed before the garage opens, since the Tyres item gets its action
    // according to the number of allowed types.
    m_stage.m_aAllowedTyres = {2};
    OpenGarage(QorCarSetup::Neutral(2));
    EXPECT_EQ(m_pGarage->GetItem(0)->m_pCallback, nullptr);
    m_stage.m_aAllowedTyres = {0, 2};
    // Filling an open garage again decides the item's action anew, so a callback that was null can
    // come back.
    m_pGarage->InitFromSetup(QorCarSetup::Neutral(2), &m_stage, &m_car);
    EXPECT_NE(m_pGarage->GetItem(0)->m_pCallback, nullptr);
}

TEST_F(GarageMenuTest, CancelAsksFirstAndNoLeavesEverythingAsItWas)
{
    int iCancels = 0;
    m_pGarage->SetGarageCancelCallback(CallbackPtr(new TestSupport::CountingCallback(iCancels)));
    QorCarSetup setup = QorCarSetup::Neutral(1);
    // One level off the middle makes the setup differ from a neutral one, so a refusal that reset
    // it would show.
    setup.m_auLevels[3] = 7;
    OpenGarage(setup);
    m_pGarage->Cancel();
    EXPECT_TRUE(Game::MessageBoxManager::GetInstance()->IsMessagePoped(StringId("PromptCancel")));
    EXPECT_EQ(iCancels, 0) << "nothing happens before the answer";
    Game::MessageBoxManager::GetInstance()->AnswerTopMessageBox(false);
    EXPECT_EQ(iCancels, 0);
    EXPECT_EQ(m_pGarage->GetEditSetup(), setup);
    // The refused prompt must not block a second one, and the count must rise by exactly one after
    // the yes.
    m_pGarage->Cancel();
    Game::MessageBoxManager::GetInstance()->AnswerTopMessageBox(true);
    EXPECT_EQ(iCancels, 1);
}

TEST_F(GarageMenuTest, ResetAsksThenSetsEveryLevelToTheMiddleAndTheStagesFirstTyre)
{
    QorCarSetup setup = QorCarSetup::Neutral(0);
    // The levels repeat 0 to 8 and the tyre is type 0, so both the levels and the tyre have
    // something to lose in a reset.
    for (size_t u = 0; u < setup.m_auLevels.size(); ++u)
        setup.m_auLevels[u] = static_cast<uint8_t>(u % 9);
    OpenGarage(setup);
    m_pGarage->Secondary();
    // The answer goes to whatever message box is on top, so the right prompt has to be confirmed
    // as present first.
    ASSERT_TRUE(Game::MessageBoxManager::GetInstance()->IsMessagePoped(StringId("PromptResetCarSetup")));
    Game::MessageBoxManager::GetInstance()->AnswerTopMessageBox(false);
    EXPECT_EQ(m_pGarage->GetEditSetup(), setup);
    m_pGarage->Secondary();
    Game::MessageBoxManager::GetInstance()->AnswerTopMessageBox(true);
    EXPECT_EQ(m_pGarage->GetEditSetup(), QorCarSetup::Neutral(1)) << "gravel is the stage's first tyre type";
    // The reset has to refill the pages too. This part was at level 0 before, so an old gauge
    // would show step 0.
    EXPECT_EQ(m_pGarage->GetPage(0).GetStep(Part(0)), 4);
}

TEST_F(GarageMenuTest, SavedSetupsAreSavedNamedAndDeletedAndSurviveAReload)
{
    OpenGarage(QorCarSetup::Neutral(1));
    QorNavigationMenuItem* pLoad = m_pGarage->FindLoadItem();
    ASSERT_NE(pLoad, nullptr);
    EXPECT_EQ(pLoad->m_pCallback, nullptr) << "no saved setup: nothing to load";

    // Three setups saved through the new line; the list stays open on it.
    ASSERT_EQ(Core::LuaScript::GetInstance()->DoString("QorGarageMenu.OpenSave()"), 0);
    QorChecklistSubmenu& save = m_pGarage->GetSaveList();
    // The first level marks each setup, 1, 2 and 3 for slots 0, 1 and 2, so the checks after the
    // deletion can tell which slot moved where.
    for (uint8_t uLevel : {1, 2, 3}) {
        QorCarSetup setup = QorCarSetup::Neutral(1);
        setup.m_auLevels[0] = uLevel;
        m_pGarage->InitFromSetup(setup, &m_stage, &m_car);
        // The new line is the last one and moves down with each save, so its index is worked out
        // again on every pass.
        save.SetSelection(save.GetItemCount() - 1);
        save.Validate();
    }
    // Despite its name, m_uSelectedSlot holds the number of used slots here: 3 after three saves
    // and 2 after the deletion.
    EXPECT_EQ(m_pProfile->GetRecord().m_uSelectedSlot, 3);
    EXPECT_EQ(save.GetItemCount(), 4) << "three slots and the new line";
    EXPECT_NE(pLoad->m_pCallback, nullptr);

    // Name slot 1, leave the others with their numbers.
    save.SetSelection(1);
    // Naming applies to the line selected in the given list, so the selection has to be set before
    // this call.
    m_pGarage->StartNaming(&save);
    QMUFreeEditableLabel* pEditor = m_pGarage->GetNameEditor(&save);
    ASSERT_NE(pEditor, nullptr);
    ASSERT_TRUE(pEditor->IsEditing());
    // 23 characters are typed. The first 14 end with the space after "sprint", which is kept and
    // not trimmed.
    for (char16_t c : std::u16string(u"Gravel sprint long name"))
        pEditor->AddCharacter(c);
    pEditor->Validate();
    EXPECT_EQ(m_pProfile->GetSetupSlotName(1), u"Gravel sprint ") << "names keep 14 characters";

    // Delete slot 0 after the prompt: slots 1 and 2 move down with their names.
    save.SetSelection(0);
    m_pGarage->AskDeleteSlot();
    ASSERT_TRUE(Game::MessageBoxManager::GetInstance()->IsMessagePoped(StringId("ConfirmDeleteSetup")));
    Game::MessageBoxManager::GetInstance()->AnswerTopMessageBox(true);
    EXPECT_EQ(m_pProfile->GetRecord().m_uSelectedSlot, 2);
    save.Cancel();
    Settle();

    ReloadProfile();
    // The record is fetched only after the reload, so the checks read what came back from storage.
    const QorSaveRecord& record = m_pProfile->GetRecord();
    ASSERT_EQ(record.m_uSelectedSlot, 2);
    // Slot 0 now holds level 2, which was saved in slot 1, and its name has to have moved with it.
    EXPECT_EQ(record.m_aSlots[0].m_auLevels[0], 2);
    EXPECT_EQ(record.m_aSlots[1].m_auLevels[0], 3);
    EXPECT_EQ(m_pProfile->GetSetupSlotName(0), u"Gravel sprint ");
    EXPECT_EQ(record.m_aSlots[2], QorCarSetup()) << "the freed position takes the unused slot that followed it";
    // A first character of 0 is an empty name. Name and number are cleared with the setup, or the
    // next save into this slot could show old ones.
    EXPECT_EQ(record.m_aacSlotNames[2][0], 0);
    EXPECT_EQ(record.m_auSlotNumbers[2], 0);

    // Loaded back into the garage after the reload.
    QMUGuiManager::GetInstance()->CloseAllMenus();
    OpenGarage(QorCarSetup::Neutral(0));
    m_pGarage->FillLoadList();
    // The load list has no new line, so two used slots give two lines where the save list would
    // give three.
    ASSERT_EQ(m_pGarage->GetLoadList().GetItemCount(), 2);
    m_pGarage->LoadSlot(1);
    EXPECT_EQ(m_pGarage->GetEditSetup().m_auLevels[0], 3);
    EXPECT_EQ(m_pGarage->GetPage(0).GetStep(Part(0)), 3);
}

// The garage's legends, as the player reads them in the setup pages and the saved-setup
// lists: every button is one "%%Name%%" token the labels draw, never a token escaped twice.
TEST_F(GarageMenuTest, EveryLegendShowsItsButtonsAsTokensTheLabelsDraw)
{
    // The picture names a label draws; the rest of the text is words.
    auto badToken = [](const std::u16string& sText) -> std::string {
        static const std::set<std::string> kButtons = {"Up", "Down", "Left", "Right", "Validate", "Cancel",
                                                       "Secondary", "Y", "LB", "RB", "LT", "RT"};
        const std::string sUtf8 = Core::WideToUtf8(sText);
        size_t uPos = 0;
        while ((uPos = sUtf8.find("%%", uPos)) != std::string::npos) {
            // The search starts behind the opening mark, or it would find that same mark as its
            // own end.
            const size_t uEnd = sUtf8.find("%%", uPos + 2);
            if (uEnd == std::string::npos)
                return "an unclosed mark in \"" + sUtf8 + "\"";
            const std::string sName = sUtf8.substr(uPos + 2, uEnd - uPos - 2);
            // A token escaped twice, such as "%%%%Up%%%%", has its second mark directly after the
            // first. The name between them is empty, is not in the set and is reported.
            if (!kButtons.count(sName))
                return "\"%%" + sName + "%%\" in \"" + sUtf8 + "\"";
            // Continuing behind the closing mark keeps the marks in pairs, so the next one found
            // is an opening mark again.
            uPos = uEnd + 2;
        }
        return "";
    };
    OpenGarage(QorCarSetup::Neutral(1));
    ASSERT_EQ(Core::LuaScript::GetInstance()->DoString("QorGarageMenu.OpenSave()"), 0);
    QorChecklistSubmenu& save = m_pGarage->GetSaveList();
    // The new line's legend is read before Validate, because saving turns the list's first line
    // into a slot with other buttons.
    save.SetSelection(save.GetItemCount() - 1);
    const std::u16string sNewLineLegend = save.GetButtonLegend();
    save.Validate(); // one slot saved: its line has the rename and delete buttons
    save.SetSelection(0);
    const std::u16string sSlotLegend = save.GetButtonLegend();
    save.Cancel();
    Settle();
    // The list is filled after the save above, so it has a slot line whose legend can be read.
    m_pGarage->FillLoadList();
    struct Legend {
        const char* pWhere;
        std::u16string sText;
        size_t uButtons;
    };
    const Legend kLegends[] = {
        {"setup pages", m_pGarage->m_sLegend, 3},
        {"save list, new line", sNewLineLegend, 2},
        {"save list, a slot", sSlotLegend, 4},
        {"load list", m_pGarage->GetLoadList().GetButtonLegend(), 4},
    };
    for (const Legend& legend : kLegends) {
        SCOPED_TRACE(legend.pWhere);
        EXPECT_EQ(badToken(legend.sText), "");
        size_t uTokens = 0;
        // Counts marks, not tokens. Each token has two, so a legend with 4 buttons must give 8.
        for (size_t uPos = 0; (uPos = legend.sText.find(u"%%", uPos)) != std::u16string::npos; uPos += 2)
            ++uTokens;
        EXPECT_EQ(uTokens, 2 * legend.uButtons) << Core::WideToUtf8(legend.sText);
    }
}

TEST_F(GarageMenuTest, SlotsForTyresTheStageRefusesAreLockedAndDeletingTheLastClosesTheLoadList)
{
    QorSaveRecord& record = m_pProfile->GetRecord();
    // The slot is written straight into the record, since a garage on this stage offers no snow
    // tyres to save. Count and slot must agree for the line to appear.
    record.m_uSelectedSlot = 1;
    record.m_aSlots[0] = QorCarSetup::Neutral(2); // snow on a gravel and tarmac stage
    OpenGarage(QorCarSetup::Neutral(1));
    m_pGarage->OpenLoadList();
    QorChecklistSubmenu& load = m_pGarage->GetLoadList();
    ASSERT_EQ(load.GetItemCount(), 1);
    EXPECT_EQ(load.m_aLines[0].iState, QorChecklistSubmenu::STATE_LOCKED);
    // Validating a locked line raises the message and nothing else: the list stays open and the
    // edited setup keeps its gravel tyres.
    load.Validate();
    EXPECT_TRUE(Game::MessageBoxManager::GetInstance()->IsMessagePoped(StringId("CannotLoadInvalidTyres")));
    EXPECT_TRUE(load.IsOpen());
    Game::MessageBoxManager::GetInstance()->HideMessageBox();
    EXPECT_EQ(m_pGarage->GetEditSetup(), QorCarSetup::Neutral(1));

    // Deleting the only slot brings the count to 0, which also has to close the list and take the
    // action from the Load item.
    m_pGarage->DeleteSlot(0);
    EXPECT_EQ(record.m_uSelectedSlot, 0);
    EXPECT_FALSE(load.IsOpen());
    EXPECT_EQ(m_pGarage->FindLoadItem()->m_pCallback, nullptr);
}

TEST_F(GarageMenuTest, DamagedCountByteNeverReachesPastTheSixSlots)
{
    m_pProfile->GetRecord().m_uSelectedSlot = 200; // a damaged save
    OpenGarage(QorCarSetup::Neutral(1));
    m_pGarage->FillSaveList();
    // The count is held to the six slots that exist. The new line appears only while a slot is
    // free, so a full list has six lines and not seven.
    EXPECT_EQ(m_pGarage->GetSaveList().GetItemCount(), 6) << "six used lines, no new line";
    m_pGarage->FillLoadList();
    EXPECT_EQ(m_pGarage->GetLoadList().GetItemCount(), 6);
    m_pGarage->DeleteSlot(5);
    // The count has to be held to 6 before one is taken off. Subtracting from the damaged byte
    // itself would leave 199.
    EXPECT_EQ(m_pProfile->GetRecord().m_uSelectedSlot, 5);
}

TEST_F(GarageMenuTest, DamagedDeclarationIsRefusedAndChangesNothing)
{
    const std::filesystem::path folder = m_folder / "tuning";
    std::filesystem::create_directories(folder);
    // The mount lets Create reach the test's own folder through a game path, so the damaged files
    // stay apart from the sample data.
    Core::FileSystemController::GetInstance()->Mount("GARAGETEST:/", m_folder.string());
    const int iItems = m_pGarage->GetItemCount();
    // A copy, not a reference, so the later comparison is with the list as it was before the first
    // bad file.
    const auto meshes = m_pGarage->GetMeshList();
    struct Case {
        const char* pName;
        const char* pText;
    };
    // The third case has a valid Meshes table beside its bad Items, so it would show a mesh list
    // taken over before the items were checked. The endless case returns only if Create stops the
    // script itself.
    const Case kCases[] = {
        {"syntax", "GarageMenu = { Items = { "},
        {"no table", "Garage = {}"},
        {"items not a table", "GarageMenu = { Items = 3, Meshes = { \"X\" } }"},
        {"too few items", "GarageMenu = { Meshes = { \"X\" }, Items = { {}, {}, {} } }"},
        {"item not a table", "GarageMenu = { Items = { {}, {}, 7, {}, {}, {}, {} } }"},
        {"endless", "while true do end"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pName);
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // Create reads it. Each case overwrites the file of the one before.
        std::ofstream(folder / "GarageMenu.LUA") << c.pText;
        EXPECT_EQ(m_pGarage->Create("GarageMenu", "GARAGETEST:/tuning/GarageMenu.LUA"), 0x10000);
        EXPECT_EQ(m_pGarage->GetItemCount(), iItems);
        EXPECT_EQ(m_pGarage->GetMeshList(), meshes);
    }
    // Lua's assert raises an error if either global exists, which would make DoString return
    // something other than 0. Both names are checked because one case declares Garage instead of
    // GarageMenu.
    EXPECT_EQ(Core::LuaScript::GetInstance()->DoString("assert(GarageMenu == nil and Garage == nil)"), 0)
        << "the file ran in the sandbox, not in the game's state";
}

} // namespace
