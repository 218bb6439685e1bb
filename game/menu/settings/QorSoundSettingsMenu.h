#pragma once
// The sound settings menu of the options, reached from the front end or, over a paused
// stage, from the pause options (the first flag of the menu base: 1 from the pause). Two
// items, each opening an option page on the shared options panel: the five volumes (master,
// ambience, vehicle, co-driver voice, music; percent, steps of 10) and the co-driver's
// timing of the pace notes. Values are kept in the profile and saved on validate; while the
// volumes page is open the audio driver plays the gauges' values, and leaving the page by
// any path puts it back on the stored volumes.
//
// Use: construct, Create(nullptr, nullptr) once, open through the GUI manager.
#include <array>

#include "game/menu/framework/QorNavigationMenu.h"
#include "game/menu/framework/QorOptionsSubmenu.h"

class QorSoundSettingsMenu : public QorNavigationMenu {
public:
    enum Item : int { eItemVolumes = 0, eItemPaceNotes = 1 };
    static constexpr const char* kTitle = "MAIN_OPTIONSEXTRAS_OPTIONS_SOUND";
    static constexpr const char* kWantedCamera = "Main_OnLine_2";
    static constexpr int kVolumeStep = 10; // percent per move

    QorSoundSettingsMenu();
    // Releases both pages' callbacks.
    ~QorSoundSettingsMenu() override;

    // Unlinks the shared options panel, then closes the strip.
    void Close() override;
    // The declaration (none over a paused stage), then title, items and the two pages in
    // code. 0 or the first failing status (the base's, then a page's).
    int Create(const char* pTableName = nullptr, const char* pLuaFile = nullptr) override;
    // Fills the highlighted item's page from the profile.
    void OnSelectionChanged() override;

    // Sends five volumes (percent, QorVolumeOption order) to the audio driver when there is one.
    static void ApplyVolumes(const std::array<int, 5>& aiVolumes);

    QorOptionsSubmenu& GetVolumesPage() { return m_Volumes; }
    QorOptionsSubmenu& GetPaceNotesPage() { return m_PaceNotes; }

    // Item actions.
    void OpenVolumes() { PlayOpenAnimation(&m_Volumes); }
    void OpenPaceNotes() { PlayOpenAnimation(&m_PaceNotes); }

private:
    std::array<int, 5> LineVolumes() const;
    void StoreVolumes();
    void PreviewVolumes();
    void ApplyStoredVolumes();
    void ShowVolumeTip();
    void StoreTiming();
    void TestTimingChange();
    void ShowTimingTip();

    QorOptionsSubmenu m_Volumes;
    QorOptionsSubmenu m_PaceNotes;
};
