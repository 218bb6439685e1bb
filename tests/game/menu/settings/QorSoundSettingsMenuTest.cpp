// The sound settings over the sample data with a signed-in profile: the two pages' lines,
// the gauges previewed on the audio driver and put back on the stored volumes by any way
// out, volumes and co-driver timing stored and saved on validate, and the changes flag.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>

#include "game/menu/framework/QorMenuTextIds.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/menu/settings/QorSoundSettingsMenu.h"
#include "game/profile/QorProfile.h"
#include "platform/audio/AudioDriver.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "support/MenuServices.h"
#include "tests/game/menu/settings/QorOptionsMenuTestFixture.h"
#include "tests/game/profile/ProfileTestSupport.h"

using namespace Brenmor;

namespace {

// Steers the sound menu by its navigation calls and compares three places: the values on the
// page's lines, the profile record and the audio driver. Tests put volumes in the record before
// OpenPage, because the page takes its values on opening, not when the menu is created. ForgetSave
// clears the save file ahead of a validate, so that Saved() can only report a file written after
// it. Opening, validating and answering a prompt are followed by Settle, which runs the menu
// updates they depend on.
class SoundSettingsMenuTest : public OptionsMenuTesting::Fixture<QorSoundSettingsMenu> {
protected:
    void BeforeMenu() override { Audio::AudioDriver::ResetInstance(true); }
    // The menu open on an item, and that item's page open.
    QorOptionsSubmenu& OpenPage(int iItem)
    {
        QMUGuiManager::GetInstance()->OpenMenu(m_pMenu.get());
        Settle();
        // The walk goes right only, so it counts on the menu opening at or before iItem; for item
        // 0 it makes no move.
        while (m_pMenu->GetSelectedIndex() < iItem)
            m_pMenu->MoveRight();
        m_pMenu->Validate();
        Settle();
        return iItem == 0 ? m_pMenu->GetVolumesPage() : m_pMenu->GetPaceNotesPage();
    }
    // Down to the volume line (0 master .. 4 music).
    static void SelectLine(QorOptionsSubmenu& page, int iLine)
    {
        // Moves down only: a caller visiting several lines must take them in rising order, as a
        // line above the selection is never reached.
        while (page.GetSelectedIndex() < iLine)
            page.MoveDown();
    }
    static Audio::IAudioDriver& Driver() { return *Audio::GetAudioDriver(); }
    bool Saved()
    {
        // A save may still be queued as a profile task, so the queue is run before the file is
        // looked for.
        m_pProfile->FlushTasks();
        return std::filesystem::exists(m_folder / "Save.sav");
    }
    void ForgetSave()
    {
        // Flushed before the removal; otherwise a save queued earlier could write the file again
        // and make Saved() true for the wrong reason.
        m_pProfile->FlushTasks();
        std::filesystem::remove(m_folder / "Save.sav");
    }

};

TEST_F(SoundSettingsMenuTest, TwoItemsOpenTheVolumeGaugesAndTheTimingLine)
{
    ASSERT_EQ(m_pMenu->GetItemCount(), 2);
    EXPECT_EQ(m_pMenu->GetItem(0)->m_iTitle, QorMenuTextId("MAIN_OPTIONSEXTRAS_OPTIONS_SOUND"));
    EXPECT_EQ(m_pMenu->GetItem(1)->m_iTitle, QorMenuTextId("MENU_GPSETTINGS_PACENOTES"));
    EXPECT_EQ(m_pMenu->GetDepthLevel(), 2);
    for (int i = 0; i < 5; ++i) {
        const QorOptionsSubmenu::Line* pLine = m_pMenu->GetVolumesPage().GetLine(i);
        ASSERT_NE(pLine, nullptr);
        EXPECT_EQ(pLine->m_iKind, QorOptionsSubmenu::LINE_PERCENT_GAUGE);
        EXPECT_EQ(pLine->m_iStep, 10);
    }
    const QorOptionsSubmenu::Line* pTiming = m_pMenu->GetPaceNotesPage().GetLine(0);
    ASSERT_NE(pTiming, nullptr);
    ASSERT_EQ(pTiming->m_aChoices.size(), 5u);
    EXPECT_EQ(pTiming->m_aChoices[4].m_iLocaId, QorMenuTextId("MENU_GPSETTINGS_CODRIVERVERYDELAYED"));
}

TEST_F(SoundSettingsMenuTest, MovingTheMusicGaugeToZeroSilencesItAndLeavingRestoresIt)
{
    // Five different values, so a line filled from another line's volume would show.
    Record().m_Options.m_aiVolumes = {80, 70, 60, 50, 40};
    QorOptionsSubmenu& page = OpenPage(QorSoundSettingsMenu::eItemVolumes);
    ASSERT_TRUE(page.IsOpen());
    EXPECT_EQ(page.GetLine(4)->m_iValue, 40); // filled from the profile
    SelectLine(page, 4);
    // Steps of 10 reach 0 after four moves; the last two must be held there.
    for (int i = 0; i < 6; ++i)
        page.MoveLeft(); // 40 -> 0, and no lower
    EXPECT_EQ(page.GetLine(4)->m_iValue, 0);
    // The driver already follows the gauge here, though nothing has been validated.
    EXPECT_FLOAT_EQ(Driver().GetMusicVolume(), 0.f);
    EXPECT_EQ(page.m_bChanges, 1);
    page.Cancel(); // asks first
    Game::MessageBoxManager* pBoxes = Game::MessageBoxManager::GetInstance();
    ASSERT_TRUE(pBoxes->IsMessagePoped(StringId("PromptCancel")));
    ASSERT_EQ(pBoxes->AnswerTopMessageBox(true), 0);
    Settle();
    EXPECT_FALSE(page.IsOpen());
    // The stored 40 is a percentage and the driver takes a fraction, hence 0.4.
    EXPECT_FLOAT_EQ(Driver().GetMusicVolume(), 0.4f);
    EXPECT_EQ(Record().m_Options.m_aiVolumes[4], 40);
}

TEST_F(SoundSettingsMenuTest, ValidatingStoresSavesAndAppliesTheFiveVolumes)
{
    Record().m_Options.m_aiVolumes = {100, 100, 100, 100, 100};
    QorOptionsSubmenu& page = OpenPage(QorSoundSettingsMenu::eItemVolumes);
    ForgetSave();
    // master -10, ambience -20, vehicle -30, voice -40, music -50
    for (int iLine = 0; iLine < 5; ++iLine) {
        // Line iLine goes down iLine + 1 steps from 100: master one step to 90, music five steps
        // to 50.
        SelectLine(page, iLine);
        for (int k = 0; k <= iLine; ++k)
            page.MoveLeft();
    }
    page.MoveRight(); // music back up to 60
    page.Validate();
    Settle();
    EXPECT_FALSE(page.IsOpen());
    EXPECT_EQ(Record().m_Options.m_aiVolumes, (std::array<int32_t, 5>{90, 80, 70, 60, 60}));
    EXPECT_TRUE(Saved());
    EXPECT_EQ(page.m_bChanges, 0);
    EXPECT_FLOAT_EQ(Driver().GetMasterVolume(), 0.9f);
    EXPECT_FLOAT_EQ(Driver().GetBusVolume("AMBIENCES"), 0.8f);
    EXPECT_FLOAT_EQ(Driver().GetBusVolume("VEHICLE"), 0.7f);
    EXPECT_FLOAT_EQ(Driver().GetBusVolume("VOICE"), 0.6f);
    EXPECT_FLOAT_EQ(Driver().GetMusicVolume(), 0.6f);
}

TEST_F(SoundSettingsMenuTest, AGaugeMovedBackToItsStoredValueLeavesWithoutAPrompt)
{
    Record().m_Options.m_aiVolumes = {50, 50, 50, 50, 50};
    QorOptionsSubmenu& page = OpenPage(QorSoundSettingsMenu::eItemVolumes);
    SelectLine(page, 2);
    page.MoveRight();
    // The flag compares with the stored value: 60 against 50 sets it, and coming back to 50 clears
    // it.
    EXPECT_EQ(page.m_bChanges, 1);
    page.MoveLeft();
    EXPECT_EQ(page.m_bChanges, 0);
    page.Cancel();
    EXPECT_FALSE(Game::MessageBoxManager::GetInstance()->IsMessagePoped(StringId("PromptCancel")));
    // gauges stop at 100
    Record().m_Options.m_aiVolumes = {100, 100, 100, 100, 100};
    // Lets the cancelled page finish closing before the menu is opened again.
    Settle();
    QorOptionsSubmenu& again = OpenPage(QorSoundSettingsMenu::eItemVolumes);
    again.MoveRight();
    EXPECT_EQ(again.GetLine(0)->m_iValue, 100);
}

TEST_F(SoundSettingsMenuTest, TheCoDriverTimingIsStoredOnValidate)
{
    QorOptionsSubmenu& page = OpenPage(QorSoundSettingsMenu::eItemPaceNotes);
    ASSERT_TRUE(page.IsOpen());
    EXPECT_EQ(page.GetLine(0)->m_iValue, 2); // a new profile: normal
    page.MoveLeft();
    page.MoveLeft();
    EXPECT_EQ(page.m_bChanges, 1);
    // Called after the moves, so the file found later comes from Validate and not from moving the
    // line.
    ForgetSave();
    page.Validate();
    Settle();
    EXPECT_EQ(Record().m_iPaceNoteDistance, 0);
    EXPECT_TRUE(Saved());
}

TEST_F(SoundSettingsMenuTest, WithoutAnAudioDriverTheValuesAreStillStored)
{
    QorOptionsSubmenu& page = OpenPage(QorSoundSettingsMenu::eItemVolumes);
    // Removed with the page already open, so both the preview in MoveLeft and the validate run
    // without a driver.
    Audio::AudioDriver::ResetInstance(false);
    page.MoveLeft();
    page.Validate();
    Settle();
    EXPECT_EQ(Record().m_Options.m_aiVolumes[0], 90);
    // The driver is a shared instance, so it is put back before the fixture tears the menu down.
    Audio::AudioDriver::ResetInstance(true);
}

} // namespace
