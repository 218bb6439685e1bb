/*
 * Lets the player set five volumes and the timing of the co-driver's pace notes, each on its own
 * option page. Highlighting an item copies the profile's values into its page, so the lines are
 * only a working copy until validated. Moving a volume gauge plays the new mix at once without
 * storing it; validating writes all five to the profile and saves, while the other ways out send
 * the stored mix back to the audio driver. The timing has no such preview and is only compared
 * with the stored choice. Create must run first, as it makes the items, lines and callbacks.
 */
#include "game/menu/settings/QorSoundSettingsMenu.h"

#include "game/common/QorMemberCallback.h"
#include "game/enums/QorMenuEnums.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/menu/framework/QorPopBackCallback.h"
#include "game/profile/QorProfile.h"
#include "game/profile/QorSaveRecord.h"
#include "platform/audio/IAudioDriver.h"

namespace {

// A row's place in the table below is also its line on the page and its index in the profile's
// m_aiVolumes. Moving a row would put a gauge's value into another volume.
struct VolumeLine {
    const char* pTitle;
    const char* pTip;
};
// QorVolumeOption order: master, ambience, vehicle, voice, music.
constexpr VolumeLine kVolumeLines[5] = {
    {"MENU_SOUND_MASTER_VOLUME", "MENU_AUDIO_VOLUME_TIPS"},
    {"MENU_SOUND_AMBIANCE_VOLUME", "MENU_AUDIO_SFX_TIPS"},
    {"MENU_SOUND_VEHICLE_VOLUME", "MENU_AUDIO_ENGINE_TIPS"},
    {"MENU_AUDIO_CODRIVER", "MENU_AUDIO_CODRIVER_TIPS"},
    {"MENU_SOUND_MUSIC_VOLUME", "MENU_AUDIO_MUSIC_TIPS"},
};
// The index of a choice is what the profile stores as m_iPaceNoteDistance. A new order would
// change the meaning of values already saved; 2, the normal timing, is the default throughout.
constexpr const char* kTimings[5] = {"MENU_GPSETTINGS_CODRIVERVERYEARLY", "MENU_GPSETTINGS_CODRIVEREARLY",
                                     "MENU_GPSETTINGS_CODRIVERNORMAL", "MENU_GPSETTINGS_CODRIVERDELAYED",
                                     "MENU_GPSETTINGS_CODRIVERVERYDELAYED"};

void ShowTip(const char* pTip)
{
    if (Brenmor::Graphics::HudNode* pInfo = QorNavigationMenu::GetNavigationInfo())
        pInfo->FillSublabel("TXT_Info", QorMenuTextId(pTip));
}

// Falls back on iDefault when the page has no such line; callers pass 100 for a volume and 2 for
// the timing.
int LineValue(const QorOptionsSubmenu& page, int iLine, int iDefault)
{
    const QorOptionsSubmenu::Line* pLine = page.GetLine(iLine);
    return pLine ? pLine->m_iValue : iDefault;
}

} // namespace

QorSoundSettingsMenu::QorSoundSettingsMenu()
{
    m_iTitle = QorMenuTextId(kTitle);
    SetDepthLevel(2);
}

// The callbacks hold a plain pointer to this menu, and the pages are members that are destroyed
// only after this body. Clearing them first keeps a page from calling into a menu that is already
// gone.
QorSoundSettingsMenu::~QorSoundSettingsMenu()
{
    for (QorOptionsSubmenu* pPage : {&m_Volumes, &m_PaceNotes}) {
        pPage->SetValueChangedCallback(nullptr);
        pPage->SetCallbacks(nullptr, nullptr, nullptr, nullptr);
    }
}

// The base is created first and its failure ends the call before any item is made. A page that
// fails also ends it, leaving the steps after it undone.
int QorSoundSettingsMenu::Create(const char* pTableName, const char* pLuaFile)
{
    if (const int iStatus = QorNavigationMenu::Create(pTableName, pLuaFile))
        return iStatus;
    m_iTitle = QorMenuTextId(kTitle);
    m_pCancelCallback = Brenmor::CallbackPtr(new QorPopBackCallback());
    SetWantedCamera(Brenmor::StringId(kWantedCamera));

    // Starts from an empty list so a repeated call does not double the items. The two must be
    // added in the order of Item, because OnSelectionChanged compares m_iSelected with those
    // values.
    m_aItems.clear();
    QorNavigationMenuItem volumes;
    volumes.m_iTitle = QorMenuTextId("MAIN_OPTIONSEXTRAS_OPTIONS_SOUND");
    volumes.m_iInformation = QorMenuTextId("MENU_SOUND_SETTINGS_ITEM_AUDIO_DESC");
    volumes.m_pCallback = QorMakeMemberCallback(this, &QorSoundSettingsMenu::OpenVolumes);
    m_aItems.push_back(std::move(volumes));
    QorNavigationMenuItem paceNotes;
    paceNotes.m_iTitle = QorMenuTextId("MENU_GPSETTINGS_PACENOTES");
    paceNotes.m_iInformation = QorMenuTextId("MENU_GPSETTINGS_CODRIVERTIMING_TIPS");
    paceNotes.m_pCallback = QorMakeMemberCallback(this, &QorSoundSettingsMenu::OpenPaceNotes);
    m_aItems.push_back(std::move(paceNotes));

    if (const int iStatus = m_Volumes.Create(this, QorNavigationMenu::GetOptionsInfoFlash()))
        return iStatus;
    std::vector<QorOptionsSubmenu::Line> aLines;
    for (const VolumeLine& volume : kVolumeLines) {
        QorOptionsSubmenu::Line line;
        line.m_sTitle = QorMenuText(volume.pTitle);
        line.m_iKind = QorOptionsSubmenu::LINE_PERCENT_GAUGE;
        line.m_iStep = kVolumeStep;
        // Only a starting value: OnSelectionChanged replaces it with the stored volume.
        line.m_iValue = 100;
        aLines.push_back(std::move(line));
    }
    m_Volumes.SetLines(aLines);
    // One callback serves both ways out without validating, so that the stored volumes replace
    // whatever PreviewVolumes was last playing.
    const Brenmor::CallbackPtr pRestore = QorMakeMemberCallback(this, &QorSoundSettingsMenu::ApplyStoredVolumes);
    m_Volumes.SetCallbacks(QorMakeMemberCallback(this, &QorSoundSettingsMenu::StoreVolumes),
                           QorMakeMemberCallback(this, &QorSoundSettingsMenu::ShowVolumeTip), pRestore, pRestore);
    m_Volumes.SetValueChangedCallback(QorMakeMemberCallback(this, &QorSoundSettingsMenu::PreviewVolumes));

    if (const int iStatus = m_PaceNotes.Create(this, QorNavigationMenu::GetOptionsInfoFlash()))
        return iStatus;
    QorOptionsSubmenu::Line timing;
    timing.m_sTitle = QorMenuText("MENU_GPSETTINGS_CODRIVERTIMING");
    timing.m_iKind = QorOptionsSubmenu::LINE_CHOICES;
    timing.m_iValue = 2;
    for (const char* pChoice : kTimings)
        timing.m_aChoices.push_back({QorMenuTextId(pChoice), std::u16string()});
    m_PaceNotes.SetLines({timing});
    // The last two callbacks are null because moving the choice changes nothing outside the page,
    // so there is nothing to undo.
    m_PaceNotes.SetCallbacks(QorMakeMemberCallback(this, &QorSoundSettingsMenu::StoreTiming),
                             QorMakeMemberCallback(this, &QorSoundSettingsMenu::ShowTimingTip), nullptr, nullptr);
    m_PaceNotes.SetValueChangedCallback(QorMakeMemberCallback(this, &QorSoundSettingsMenu::TestTimingChange));
    return 0;
}

// The options panel is shared with other menus, so it is unlinked here and not destroyed.
void QorSoundSettingsMenu::Close()
{
    if (Brenmor::Graphics::FlashRenderer* pPanel = QorNavigationMenu::GetOptionsInfoFlash())
        pPanel->Unlink();
    QorNavigationMenu::Close();
}

// Fills the page when its item is highlighted, before it is opened. This also replaces values left
// on the lines by an earlier visit that was not validated. Without a profile the volumes show 100
// and the timing 2.
void QorSoundSettingsMenu::OnSelectionChanged()
{
    const QorProfile* pProfile = QorProfile::Get();
    switch (m_iSelected) {
    case eItemVolumes:
        for (int i = 0; i < 5; ++i)
            QorOptionsSubmenu::SetLineValue(
                i, pProfile ? pProfile->GetRecord().m_Options.m_aiVolumes[static_cast<size_t>(i)] : 100, &m_Volumes);
        m_Volumes.ShowLines();
        break;
    case eItemPaceNotes:
        QorOptionsSubmenu::SetLineValue(0, pProfile ? pProfile->GetRecord().m_iPaceNoteDistance : 2, &m_PaceNotes);
        m_PaceNotes.ShowLines();
        break;
    default:
        break;
    }
}

// Turns percent into the driver's factor, so 70 becomes 0.7. Values are not clamped here. Master
// and music have their own setters, and the other three go to buses found by name.
void QorSoundSettingsMenu::ApplyVolumes(const std::array<int, 5>& aiVolumes)
{
    Brenmor::Audio::IAudioDriver* pAudio = Brenmor::Audio::GetAudioDriver();
    if (!pAudio)
        return;
    using namespace QorVolumeOption;
    pAudio->SetMasterVolume(aiVolumes[eVolumeMaster] / 100.f);
    pAudio->SetMusicVolume(aiVolumes[eVolumeMusic] / 100.f);
    pAudio->SetBusVolume("VOICE", aiVolumes[eVolumeVoice] / 100.f);
    pAudio->SetBusVolume("AMBIENCES", aiVolumes[eVolumeAmbiance] / 100.f);
    pAudio->SetBusVolume("VEHICLE", aiVolumes[eVolumeVehicle] / 100.f);
}

std::array<int, 5> QorSoundSettingsMenu::LineVolumes() const
{
    std::array<int, 5> aiVolumes{};
    for (int i = 0; i < 5; ++i)
        aiVolumes[static_cast<size_t>(i)] = LineValue(m_Volumes, i, 100);
    return aiVolumes;
}

// Writes the whole set to the record before saving, so one save covers all five. Without a profile
// the volumes are still applied to the sound, but nothing is kept.
void QorSoundSettingsMenu::StoreVolumes()
{
    const std::array<int, 5> aiVolumes = LineVolumes();
    QorProfile* pProfile = QorProfile::Get();
    if (pProfile)
        for (size_t i = 0; i < 5; ++i)
            pProfile->GetRecord().m_Options.m_aiVolumes[i] = aiVolumes[i];
    ApplyVolumes(aiVolumes);
    if (pProfile)
        pProfile->AutoSave(0, true);
    m_Volumes.m_bChanges = 0;
}

// Plays the gauges' values and marks the page changed only if one differs from the profile, so
// moving a gauge from 70 to 80 and back clears the mark. Without a profile the page counts as
// changed.
void QorSoundSettingsMenu::PreviewVolumes()
{
    const std::array<int, 5> aiVolumes = LineVolumes();
    ApplyVolumes(aiVolumes);
    const QorProfile* pProfile = QorProfile::Get();
    m_Volumes.m_bChanges = 0;
    for (size_t i = 0; i < 5; ++i)
        if (!pProfile || aiVolumes[i] != pProfile->GetRecord().m_Options.m_aiVolumes[i]) {
            m_Volumes.m_bChanges = 1;
            break;
        }
}

// Puts back the sound only; the lines keep their values until OnSelectionChanged fills them again.
// Without a profile there is nothing to go back to and the current mix plays on.
void QorSoundSettingsMenu::ApplyStoredVolumes()
{
    const QorProfile* pProfile = QorProfile::Get();
    if (!pProfile || !Brenmor::Audio::GetAudioDriver())
        return;
    std::array<int, 5> aiVolumes{};
    for (size_t i = 0; i < 5; ++i)
        aiVolumes[i] = pProfile->GetRecord().m_Options.m_aiVolumes[i];
    ApplyVolumes(aiVolumes);
}

void QorSoundSettingsMenu::ShowVolumeTip()
{
    const int iLine = m_Volumes.GetLineIndex(m_Volumes.GetSelectedIndex());
    // Keeps a selection that is no volume line from reading outside the table.
    if (iLine >= 0 && iLine < 5)
        ShowTip(kVolumeLines[iLine].pTip);
}

void QorSoundSettingsMenu::StoreTiming()
{
    if (QorProfile* pProfile = QorProfile::Get()) {
        pProfile->GetRecord().m_iPaceNoteDistance = LineValue(m_PaceNotes, 0, 2);
        pProfile->AutoSave(0, true);
    }
    m_PaceNotes.m_bChanges = 0;
}

// Checks against the stored choice, so returning to it leaves no change pending.
void QorSoundSettingsMenu::TestTimingChange()
{
    const QorProfile* pProfile = QorProfile::Get();
    const int iStored = pProfile ? pProfile->GetRecord().m_iPaceNoteDistance : 2;
    m_PaceNotes.m_bChanges = LineValue(m_PaceNotes, 0, 2) != iStored ? 1 : 0;
}

void QorSoundSettingsMenu::ShowTimingTip() { ShowTip("MENU_GPSETTINGS_CODRIVERTIMING_TIPS"); }
