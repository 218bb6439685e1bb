/*
 * Runs the display settings menu: four items, each with a page of choice lines drawn in one shared
 * options panel. Highlighting an item reloads its page from the profile or the graphics settings
 * and shows it. HUD and camera choices stay in the lines until they are stored in the profile.
 * Video and graphics choices go straight into the settings' current values, and validating applies
 * them. The applied values are the fallback: KeepGraphics overwrites them with the current ones,
 * and RestoreConfirmed copies them back.
 */
#include "game/menu/settings/QorDisplaySettingsMenu.h"

#include "game/app/QorGraphicsSettings.h"
#include "game/hud/QorHUD.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/menu/framework/QorPopBackCallback.h"
#include "game/profile/QorProfile.h"
#include "game/profile/QorSaveRecord.h"
#include "platform/core/WString.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/render/VideoDevice.h"
#include "runtime/racing/hud/Va2BaseHUD.h"

using Line = QorOptionsSubmenu::Line;

namespace {

// Six options give (1 << 6) - 1 = 0x3F. Bit i belongs to entry i of the title and tip tables below
// and to line i of the HUD page, so all of them must keep one order.
constexpr uint32_t kHudOptionMask = (1u << eHudOptionItemCount) - 1u;

constexpr const char* kHudTitles[eHudOptionItemCount] = {
    "MENU_HUD_SHOW_SPEEDOMETER",    "MENU_HUD_SHOW_TIMER",      "MENU_HUD_SHOW_DAMAGES",
    "MENU_HUD_SHOW_PROGRESS_BAR",   "MENU_HUD_SHOW_PACE_NOTES", "MENU_HUD_SHOW_COUNTDOWN",
};
constexpr const char* kHudTips[eHudOptionItemCount] = {
    "MENU_HUD_MAPPING_SPEED_TIPS",          "MENU_HUD_MAPPING_TIMER_TIPS",     "MENU_HUD_MAPPING_DAMAGEINDIC_TIPS",
    "MENU_HUD_MAPPING_PROGRESSIONBAR_TIPS", "MENU_HUD_MAPPING_PACENOTES_TIPS", "MENU_HUD_MAPPING_COUNTDOWN_TIPS",
};
// The position in this table is the number stored in the profile, 0 for very close to 4 for very
// far, so reordering it would change what existing profiles mean.
constexpr const char* kDistances[5] = {"MENU_CAMERA_DISTANCE_VERY_CLOSE", "MENU_CAMERA_DISTANCE_CLOSE",
                                       "MENU_CAMERA_DISTANCE_DEFAULT", "MENU_CAMERA_DISTANCE_FAR",
                                       "MENU_CAMERA_DISTANCE_VERY_FAR"};

QorProfile* Profile() { return QorProfile::Get(); }
QorGraphicsSettings* Graphics() { return QorGraphicsSettings::s_pInstance; }

void ShowTip(const char* pTip)
{
    if (Brenmor::Graphics::HudNode* pInfo = QorNavigationMenu::GetNavigationInfo())
        pInfo->FillSublabel("TXT_Info", QorMenuTextId(pTip));
}

// A line's value is an index into its choices, so the order of the list given here decides what
// each stored number means. These choices carry a text id and an empty string; choices with
// literal text, such as resolutions, use -1 as the id.
Line ChoiceLine(const char* pTitle, std::initializer_list<const char*> choices, int iValue = 0)
{
    Line line;
    line.m_sTitle = QorMenuText(pTitle);
    line.m_iKind = QorOptionsSubmenu::LINE_CHOICES;
    line.m_iValue = iValue;
    for (const char* pChoice : choices)
        line.m_aChoices.push_back({QorMenuTextId(pChoice), std::u16string()});
    return line;
}

// A missing line reads as 0, the same as a line set to its first choice.
int Value(const QorOptionsSubmenu& page, int iLine)
{
    const Line* pLine = page.GetLine(iLine);
    return pLine ? pLine->m_iValue : 0;
}

// The line under the highlight (hidden lines skipped) and its value.
int SelectedLine(const QorOptionsSubmenu& page) { return page.GetLineIndex(page.GetSelectedIndex()); }

void Reshow(QorOptionsSubmenu& page)
{
    // The index is taken before the lines are redrawn and set again afterwards, so the highlight
    // stays where the player had it.
    const int iSelected = page.GetSelectedIndex();
    page.ShowLines();
    page.SetSelection(iSelected);
}

} // namespace

QorDisplaySettingsMenu::QorDisplaySettingsMenu()
{
    m_iTitle = QorMenuTextId(kTitle);
    SetDepthLevel(2);
}

QorDisplaySettingsMenu::~QorDisplaySettingsMenu()
{
    // The pages' callbacks are bound to this menu, so they are cleared before its members are
    // destroyed and none is left to call into it.
    for (QorOptionsSubmenu* pPage : {&m_Hud, &m_Camera, &m_Video, &m_Graphics}) {
        pPage->SetValueChangedCallback(nullptr);
        pPage->SetCallbacks(nullptr, nullptr, nullptr, nullptr);
    }
}

int QorDisplaySettingsMenu::Create(const char* pTableName, const char* pLuaFile)
{
    if (const int iStatus = QorNavigationMenu::Create(pTableName, pLuaFile))
        return iStatus;
    m_iTitle = QorMenuTextId(kTitle);
    m_pCancelCallback = Brenmor::CallbackPtr(new QorPopBackCallback());
    SetWantedCamera(Brenmor::StringId(kWantedCamera));

    struct Entry {
        const char* pTitle;
        const char* pInfo;
        void (QorDisplaySettingsMenu::*pOpen)();
    };
    // The order must match the eItem values, because OnSelectionChanged switches on the selected
    // index to find the page.
    static const Entry kEntries[] = {
        {"MENU_DISPLAY_SETTINGS_ITEM_HUD", "MENU_DISPLAY_SETTINGS_ITEM_HUD_DESC", &QorDisplaySettingsMenu::OpenHud},
        {"MENU_DISPLAY_SETTINGS_ITEM_CAMERA", "MENU_DISPLAY_SETTINGS_ITEM_CAMERA_DESC", &QorDisplaySettingsMenu::OpenCamera},
        {"MENU_DISPLAY_SETTINGS_ITEM_VIDEO", "MENU_DISPLAY_SETTINGS_ITEM_VIDEO_DESC", &QorDisplaySettingsMenu::OpenVideo},
        {"MENU_DISPLAY_SETTINGS_ITEM_GRAPHICS", "MENU_DISPLAY_SETTINGS_ITEM_GRAPHICS_DESC",
         &QorDisplaySettingsMenu::OpenGraphics},
    };
    m_aItems.clear();
    for (const Entry& entry : kEntries) {
        QorNavigationMenuItem item;
        item.m_iTitle = QorMenuTextId(entry.pTitle);
        item.m_iInformation = QorMenuTextId(entry.pInfo);
        item.m_pCallback = QorMakeMemberCallback(this, entry.pOpen);
        m_aItems.push_back(std::move(item));
    }
    // The pages are built in turn and the first failing status ends Create, leaving the later
    // pages unbuilt.
    if (const int iStatus = BuildHudPage())
        return iStatus;
    if (const int iStatus = BuildCameraPage())
        return iStatus;
    if (const int iStatus = BuildVideoPage())
        return iStatus;
    return BuildGraphicsPage();
}

void QorDisplaySettingsMenu::Close()
{
    // The panel is shared through QorNavigationMenu and not owned by this menu, so it is only
    // unlinked here.
    if (Brenmor::Graphics::FlashRenderer* pPanel = QorNavigationMenu::GetOptionsInfoFlash())
        pPanel->Unlink();
    QorNavigationMenu::Close();
}

void QorDisplaySettingsMenu::OnSelectionChanged()
{
    // The page is reloaded from stored values each time its item is highlighted, so HUD or camera
    // choices changed but not stored are replaced.
    switch (m_iSelected) {
    case eItemHud: {
        const uint32_t uMask = GetHudOptions();
        for (int i = 0; i < eHudOptionItemCount; ++i)
            QorOptionsSubmenu::SetLineValue(i, (uMask >> i) & 1u ? 0 : 1, &m_Hud);
        m_Hud.ShowLines();
        break;
    }
    case eItemCamera: {
        const QorProfile* pProfile = Profile();
        for (int i = 0; i < 2; ++i)
            QorOptionsSubmenu::SetLineValue(
                i, pProfile ? pProfile->GetRecord().m_Options.m_aiCameraDistance[static_cast<size_t>(i)] : 2, &m_Camera);
        m_Camera.ShowLines();
        break;
    }
    case eItemVideo:
        if (QorGraphicsSettings* pSettings = Graphics()) {
            // RefreshVideo follows this call, so the lines show the settings as the call leaves
            // them.
            pSettings->FindCurrentVideoMode();
            RefreshVideo();
            m_Video.ShowLines();
        }
        break;
    case eItemGraphics:
        // Without graphics settings the page was built with no lines, so there is nothing to show.
        if (Graphics()) {
            RefreshGraphics();
            m_Graphics.ShowLines();
        }
        break;
    default:
        break;
    }
}

// ---- HUD ----

uint32_t QorDisplaySettingsMenu::GetHudOptions()
{
    const QorProfile* pProfile = Profile();
    // Without a profile all six options count as on.
    return pProfile ? pProfile->GetRecord().m_Options.m_uHudMask : kHudOptionMask;
}

void QorDisplaySettingsMenu::StoreHudOptions(uint32_t uOptions)
{
    // only the six HUD bits are the menu's: whatever else the stored mask holds stays
    uint32_t uMask = (GetHudOptions() & ~kHudOptionMask) | (uOptions & kHudOptionMask);
    // With a stored mask of 0x1C1 and new options 0x05, the mask becomes 0x1C0 | 0x05 = 0x1C5.
    // Without a profile nothing is kept, but a HUD that exists still takes the mask.
    if (QorProfile* pProfile = Profile())
        pProfile->GetRecord().m_Options.m_uHudMask = uMask;
    if (Va2BaseHUD::s_pInstance)
        QorHUD::ApplyHudOptions(uMask);
}

void QorDisplaySettingsMenu::ToggleHudOption(int iItem)
{
    // The range test also keeps the shift below valid, since shifting by a negative count or by 32
    // or more is undefined.
    if (iItem < 0 || iItem >= eHudOptionItemCount)
        return;
    // Flips one bit in the profile's record and in any live HUD. Unlike StoreHud, it does not
    // start a save.
    StoreHudOptions(GetHudOptions() ^ (1u << iItem));
}

int QorDisplaySettingsMenu::BuildHudPage()
{
    if (const int iStatus = m_Hud.Create(this, QorNavigationMenu::GetOptionsInfoFlash()))
        return iStatus;
    std::vector<Line> aLines;
    for (const char* pTitle : kHudTitles)
        aLines.push_back(ChoiceLine(pTitle, {"GUI_ON", "GUI_OFF"}));
    m_Hud.SetLines(aLines);
    m_Hud.SetCallbacks(QorMakeMemberCallback(this, &QorDisplaySettingsMenu::StoreHud),
                       QorMakeMemberCallback(this, &QorDisplaySettingsMenu::ShowHudTip), nullptr, nullptr);
    m_Hud.SetValueChangedCallback(QorMakeMemberCallback(this, &QorDisplaySettingsMenu::TestHudChange));
    return 0;
}

uint32_t QorDisplaySettingsMenu::HudLinesMask() const
{
    uint32_t uMask = 0;
    for (int i = 0; i < eHudOptionItemCount; ++i)
        if (Value(m_Hud, i) == 0) // "GUI_ON"
            uMask |= 1u << i;
    return uMask;
}

void QorDisplaySettingsMenu::StoreHud()
{
    // The record is updated before AutoSave, so the save carries the new mask.
    StoreHudOptions(HudLinesMask());
    m_Hud.m_bChanges = 0;
    if (QorProfile* pProfile = Profile())
        pProfile->AutoSave(0, true);
}

void QorDisplaySettingsMenu::TestHudChange()
{
    // Compared with the stored mask rather than just set, so switching an option and back again
    // clears the flag. The stored mask is cut to the six HUD bits, as any other bit in it would
    // otherwise count as a change.
    m_Hud.m_bChanges = HudLinesMask() != (GetHudOptions() & kHudOptionMask) ? 1 : 0;
}

void QorDisplaySettingsMenu::ShowHudTip()
{
    // The highlight index is turned into a line index first, and a line with no entry in the tip
    // table leaves the text as it is.
    const int iLine = SelectedLine(m_Hud);
    if (iLine >= 0 && iLine < eHudOptionItemCount)
        ShowTip(kHudTips[iLine]);
}

// ---- Camera ----

int QorDisplaySettingsMenu::BuildCameraPage()
{
    if (const int iStatus = m_Camera.Create(this, QorNavigationMenu::GetOptionsInfoFlash()))
        return iStatus;
    // Both lines offer the same five distances and start on 2, the default, until
    // OnSelectionChanged loads the profile's values.
    const auto Distances = [](const char* pTitle) {
        return ChoiceLine(pTitle, {kDistances[0], kDistances[1], kDistances[2], kDistances[3], kDistances[4]}, 2);
    };
    m_Camera.SetLines({Distances("MENU_CAMERA_DISTANCE_COCKPIT"), Distances("MENU_CAMERA_DISTANCE_THIRD")});
    m_Camera.SetCallbacks(QorMakeMemberCallback(this, &QorDisplaySettingsMenu::StoreCamera),
                          QorMakeMemberCallback(this, &QorDisplaySettingsMenu::ShowCameraTip),
                          nullptr, nullptr);
    m_Camera.SetValueChangedCallback(QorMakeMemberCallback(this, &QorDisplaySettingsMenu::PreviewCamera));
    return 0;
}

void QorDisplaySettingsMenu::StoreCamera()
{
    if (QorProfile* pProfile = Profile()) {
        // The line values are stored unconverted, since the choice index is the distance number.
        pProfile->GetRecord().m_Options.m_aiCameraDistance = {Value(m_Camera, 0), Value(m_Camera, 1)};
        pProfile->AutoSave(0, true);
    }
    m_Camera.m_bChanges = 0;
}

void QorDisplaySettingsMenu::PreviewCamera()
{
    // the live follow camera takes the distances when a stage's camera modes exist; the
    // front end has none, so the preview is the lines themselves
    const QorProfile* pProfile = Profile();
    // One arm is a record member and the other a temporary, so the conditional yields a copy, and
    // the const reference keeps that copy alive to the end of the function.
    const auto& aiStored = pProfile ? pProfile->GetRecord().m_Options.m_aiCameraDistance : std::array<int32_t, 2>{2, 2};
    // The flag drops back to 0 when both lines return to their stored distances.
    m_Camera.m_bChanges = Value(m_Camera, 0) != aiStored[0] || Value(m_Camera, 1) != aiStored[1] ? 1 : 0;
}

void QorDisplaySettingsMenu::ShowCameraTip()
{
    ShowTip(SelectedLine(m_Camera) == 0 ? "MENU_CAMERA_ADJUSTMENTFIRST_TIPS" : "MENU_CAMERA_ADJUSTMENTTHIRD_TIPS");
}

// ---- Video ----

int QorDisplaySettingsMenu::BuildVideoPage()
{
    if (const int iStatus = m_Video.Create(this, QorNavigationMenu::GetOptionsInfoFlash()))
        return iStatus;
    // Validating can raise a confirmation box whose refusal redraws this page, so the page has to
    // stay open.
    m_Video.SetCloseOnValidate(false);
    QorGraphicsSettings* pSettings = Graphics();
    // No settings is not an error: the page stays without lines or callbacks, and
    // OnSelectionChanged does not show it.
    if (!pSettings)
        return 0;
    std::vector<Line> aLines;
    // ChangeVideo writes the choice index straight into iWindowMode, so these choices must stand
    // in the order of the window mode values.
    aLines.push_back(ChoiceLine("MENU_GRAPHICS_WINDOW_STYLE", {"MENU_GRAPHICS_WINDOW_STYLE_WINDOWED",
                                                               "MENU_GRAPHICS_WINDOW_STYLE_FULLSCREEN",
                                                               "MENU_GRAPHICS_WINDOW_STYLE_THIN_BORDERS"}));
    Line resolution;
    resolution.m_sTitle = QorMenuText("MENU_GRAPHICS_RESOLUTION");
    resolution.m_iKind = QorOptionsSubmenu::LINE_MULTIPLE;
    // One choice per display mode, in the same order, so the chosen index is also the index into
    // GetDisplayModes().
    for (const QorDisplayMode& mode : pSettings->GetDisplayModes())
        resolution.m_aChoices.push_back({-1, mode.sName});
    aLines.push_back(resolution);
    // Left without choices here because the rates depend on the selected display mode;
    // RefreshVideo fills them in.
    Line refresh;
    refresh.m_sTitle = QorMenuText("MENU_GRAPHICS_REFRESH_RATE");
    refresh.m_iKind = QorOptionsSubmenu::LINE_MULTIPLE;
    aLines.push_back(refresh);
    aLines.push_back(ChoiceLine("MENU_GRAPHICS_VSYNC", {"GUI_OFF", "MENU_GRAPHICS_VSYNC_MODE_A", "MENU_GRAPHICS_VSYNC_MODE_B"}));
    Line version;
    // the renderer the game runs on, as the player reports it
    const Brenmor::Graphics::VideoDevice* pDevice = Brenmor::Graphics::VideoDevice::GetInstance();
    // Only a device reporting version 9 gets the DX9 title; any other version, or no device, gets
    // DX11.
    version.m_sTitle = pDevice && pDevice->GetDirectXVersion() == 9 ? u"Build (DX9)" : u"Build (DX11)";
    version.m_iKind = QorOptionsSubmenu::LINE_VALIDATE;
    aLines.push_back(version);
    m_Video.SetLines(aLines);
    m_Video.SetCallbacks(QorMakeMemberCallback(this, &QorDisplaySettingsMenu::ValidateVideo),
                         QorMakeMemberCallback(this, &QorDisplaySettingsMenu::RefreshVideo),
                         QorMakeMemberCallback(this, &QorDisplaySettingsMenu::RevertVideo), nullptr);
    m_Video.SetValueChangedCallback(QorMakeMemberCallback(this, &QorDisplaySettingsMenu::ChangeVideo));
    // Comes after SetLines because it edits copies of the page's existing lines and gives up when
    // there are fewer than five.
    RefreshVideo();
    return 0;
}

void QorDisplaySettingsMenu::RefreshVideo()
{
    QorGraphicsSettings* pSettings = Graphics();
    if (!pSettings)
        return;
    const QorGraphicsSettings::Values& values = pSettings->GetCurrentValues();
    // The lines are copied out, edited and set again as a whole, because their choices and
    // visibility change along with their values. GetLine returning null ends the copy.
    std::vector<Line> aLines = {};
    for (int i = 0; const Line* pLine = m_Video.GetLine(i); ++i)
        aLines.push_back(*pLine);
    if (aLines.size() < 5)
        return;
    aLines[eVideoWindow].m_iValue = values.iWindowMode;
    aLines[eVideoResolution].m_iValue = values.iDisplayMode;
    aLines[eVideoRefresh].m_aChoices.clear();
    const auto& modes = pSettings->GetDisplayModes();
    // A mode index outside the list, -1 for instance, leaves the refresh line with no rates
    // instead of reading past the modes.
    if (values.iDisplayMode >= 0 && static_cast<size_t>(values.iDisplayMode) < modes.size())
        for (int iRate : modes[static_cast<size_t>(values.iDisplayMode)].refreshRates)
            aLines[eVideoRefresh].m_aChoices.push_back({-1, Brenmor::WSprintf(u"%d Hz", iRate)});
    aLines[eVideoRefresh].m_iValue = values.iRefreshRate;
    // Smart vsync is tested first because choosing it sets both flags: both give 2, bVSync alone
    // gives 1, neither gives 0.
    aLines[eVideoVSync].m_iValue = values.bSmartVSync ? 2 : values.bVSync ? 1 : 0;
    // Windowed shows the resolution but no refresh rate, fullscreen shows both, and thin borders
    // shows neither.
    aLines[eVideoResolution].m_bShown = values.iWindowMode != kWindowThinBorders;
    aLines[eVideoRefresh].m_bShown = values.iWindowMode == kWindowFullscreen;
    m_Video.SetLines(aLines);
    for (int i = 0; i < 4; ++i) // clamp to the rebuilt choices
        QorOptionsSubmenu::SetLineValue(i, aLines[static_cast<size_t>(i)].m_iValue, &m_Video);
}

void QorDisplaySettingsMenu::ChangeVideo()
{
    QorGraphicsSettings* pSettings = Graphics();
    if (!pSettings)
        return;
    m_Video.m_bChanges = 1;
    QorGraphicsSettings::Values& values = pSettings->GetCurrentValues();
    const int iLine = SelectedLine(m_Video);
    const int b = Value(m_Video, iLine);
    switch (iLine) {
    case eVideoWindow:
        // Only the current values change here; the device keeps its mode until ValidateVideo
        // applies them.
        values.iWindowMode = b;
        break;
    case eVideoResolution:
        values.iDisplayMode = b;
        values.iRefreshRate = 0; // the new mode's rates differ: its first one
        break;
    case eVideoRefresh:
        values.iRefreshRate = b;
        break;
    case eVideoVSync:
        // Choice 0 clears both flags, 1 sets bVSync alone and 2 sets both, which RefreshVideo
        // turns back into the same index.
        values.bVSync = b != 0;
        values.bSmartVSync = b == 2;
        break;
    default:
        break;
    }
    // Rebuilds the rates for a newly chosen resolution and hides or shows lines for a new window
    // style before the page is redrawn. Visibility changes only with the window line, which is
    // first, so its own highlight index is not shifted.
    RefreshVideo();
    Reshow(m_Video);
}

void QorDisplaySettingsMenu::ValidateVideo()
{
    ApplyAndConfirm(&QorDisplaySettingsMenu::RevertVideo);
    // Cleared without waiting for an answer to the confirmation box; a refusal puts the values and
    // lines back through RevertVideo.
    m_Video.m_bChanges = 0;
}

void QorDisplaySettingsMenu::RevertVideo()
{
    // Must come first, since RefreshVideo fills the lines from the current values that this call
    // restores.
    RestoreConfirmed();
    RefreshVideo();
    Reshow(m_Video);
}

// ---- Graphics ----

int QorDisplaySettingsMenu::BuildGraphicsPage()
{
    if (const int iStatus = m_Graphics.Create(this, QorNavigationMenu::GetOptionsInfoFlash()))
        return iStatus;
    m_Graphics.SetCloseOnValidate(false);
    if (!Graphics())
        return 0;
    // The position of each line is its number in ChangeGraphics and in the value array of
    // RefreshGraphics, so a line added or moved here must be changed in both. The choice order is
    // likewise the stored number: shadow quality 0 is off, while texture filtering 0 is low.
    m_Graphics.SetLines({
        ChoiceLine("MENU_CARSETUP_PRESET", {"MENU_DRIVINGSTYLE_CUSTOM", "GUI_OPTION_LOW", "GUI_OPTION_MEDIUM",
                                            "GUI_OPTION_HIGH", "GUI_OPTION_VERY_HIGH"}),
        ChoiceLine("MENU_GRAPHICS_FXAA", {"GUI_OFF", "GUI_ON"}),
        ChoiceLine("MENU_GRAPHICS_SHADOW_QUALITY",
                   {"GUI_OFF", "GUI_OPTION_LOW", "GUI_OPTION_MEDIUM", "GUI_OPTION_HIGH", "GUI_OPTION_VERY_HIGH"}),
        ChoiceLine("MENU_GRAPHICS_SSAO", {"GUI_OFF", "GUI_ON"}),
        ChoiceLine("MENU_GRAPHICS_TEXTURE_FILTERING",
                   {"GUI_OPTION_LOW", "GUI_OPTION_MEDIUM", "GUI_OPTION_HIGH", "GUI_OPTION_VERY_HIGH"}),
        ChoiceLine("MENU_GRAPHICS_VEGETATION_DENSITY", {"GUI_OPTION_LOW", "GUI_OPTION_MEDIUM", "GUI_OPTION_HIGH"}),
        ChoiceLine("MENU_GRAPHICS_TERRAIN_QUALITY", {"GUI_OPTION_LOW", "GUI_OPTION_MEDIUM", "GUI_OPTION_HIGH"}),
        ChoiceLine("MENU_GRAPHICS_CROWN_DENSITY", {"GUI_OPTION_LOW", "GUI_OPTION_MEDIUM", "GUI_OPTION_HIGH"}),
    });
    m_Graphics.SetCallbacks(QorMakeMemberCallback(this, &QorDisplaySettingsMenu::ValidateGraphics),
                            QorMakeMemberCallback(this, &QorDisplaySettingsMenu::RefreshGraphics),
                            QorMakeMemberCallback(this, &QorDisplaySettingsMenu::RevertGraphics), nullptr);
    m_Graphics.SetValueChangedCallback(QorMakeMemberCallback(this, &QorDisplaySettingsMenu::ChangeGraphics));
    RefreshGraphics();
    return 0;
}

void QorDisplaySettingsMenu::RefreshGraphics()
{
    QorGraphicsSettings* pSettings = Graphics();
    if (!pSettings)
        return;
    const QorGraphicsSettings::Values& values = pSettings->GetCurrentValues();
    // Listed in line order, with the preset first. The choices on this page are fixed, so setting
    // the values is enough and the lines need no rebuilding as in RefreshVideo.
    const int aiValues[8] = {pSettings->GetPresetIndex(), values.bFXAA ? 1 : 0, values.iShadow, values.bSSAO ? 1 : 0,
                             values.iFiltering, values.iVegetation, values.iTerrain, values.iCrowd};
    for (int i = 0; i < 8; ++i)
        QorOptionsSubmenu::SetLineValue(i, aiValues[i], &m_Graphics);
}

void QorDisplaySettingsMenu::ChangeGraphics()
{
    QorGraphicsSettings* pSettings = Graphics();
    if (!pSettings)
        return;
    m_Graphics.m_bChanges = 1;
    QorGraphicsSettings::Values& values = pSettings->GetCurrentValues();
    const int iLine = SelectedLine(m_Graphics);
    const int b = Value(m_Graphics, iLine);
    switch (iLine) {
    // A preset can affect the other lines, and a change to one of them can alter the preset index.
    // All eight lines are therefore read again below, whichever one was changed.
    case 0: pSettings->ApplyPreset(b); break;
    case 1: values.bFXAA = b != 0; break;
    case 2: values.iShadow = b; break;
    case 3: values.bSSAO = b != 0; break;
    case 4: values.iFiltering = b; break;
    case 5: values.iVegetation = b; break;
    case 6: values.iTerrain = b; break;
    case 7: values.iCrowd = b; break;
    default: break;
    }
    RefreshGraphics();
    Reshow(m_Graphics);
}

void QorDisplaySettingsMenu::ValidateGraphics()
{
    // Applying sends the whole set of values, including video choices made on the other page, so a
    // refusal goes to RevertAll, which refreshes both pages' lines.
    ApplyAndConfirm(&QorDisplaySettingsMenu::RevertAll);
    m_Graphics.m_bChanges = 0;
}

void QorDisplaySettingsMenu::RevertAll()
{
    RestoreConfirmed();
    RefreshVideo();
    RefreshGraphics();
    // Only the graphics page is redrawn, as the validation came from there; the video lines are
    // updated for when that page is next shown.
    Reshow(m_Graphics);
}

void QorDisplaySettingsMenu::RevertGraphics()
{
    // The restore covers the video values too, although just the graphics lines are refreshed.
    // Highlighting the video item reloads its own lines.
    RestoreConfirmed();
    RefreshGraphics();
    Reshow(m_Graphics);
}

// ---- Applying ----

void QorDisplaySettingsMenu::ApplyAndConfirm(void (QorDisplaySettingsMenu::*pRefuse)())
{
    QorGraphicsSettings* pSettings = Graphics();
    if (!pSettings)
        return;
    uint8_t uModeChanged = 0;
    pSettings->Apply(uModeChanged, pSettings->GetCurrentValues(), false);
    // A mode change has to be confirmed: the new values are kept if the player accepts, and
    // pRefuse runs if not. Until then the applied values still hold the previous set. Without a
    // mode change, such as when only shadow quality differs, the values are kept at once with no
    // question.
    if (uModeChanged) {
        Brenmor::Game::MessageBoxManager::GetInstance()->PopMessageBox(
            Brenmor::StringId(kValidationBox), QorMakeGuardedCallback(m_pLife, &QorDisplaySettingsMenu::KeepGraphics, this),
            QorMakeGuardedCallback(m_pLife, pRefuse, this));
        return;
    }
    KeepGraphics();
}

void QorDisplaySettingsMenu::KeepGraphics()
{
    QorGraphicsSettings* pSettings = Graphics();
    if (!pSettings)
        return;
    // From here on the new values are what RestoreConfirmed goes back to. Clearing the pending
    // state as well means that a later restore only copies values and does not apply them again.
    pSettings->GetAppliedValues() = pSettings->GetCurrentValues();
    pSettings->SetPending(false);
    pSettings->SaveUserSettings(true);
}

void QorDisplaySettingsMenu::RestoreConfirmed()
{
    QorGraphicsSettings* pSettings = Graphics();
    if (!pSettings)
        return;
    // Drops every edit made since the last kept set. If display mode 3 was kept and 5 was chosen,
    // the current mode is 3 again.
    pSettings->GetCurrentValues() = pSettings->GetAppliedValues();
    // Edits that were never applied need only the copy above. While the settings are pending, the
    // kept values are also applied again, and the mode-change result is ignored so that going back
    // asks no new question.
    if (pSettings->IsPending()) {
        uint8_t uModeChanged = 0;
        pSettings->Apply(uModeChanged, pSettings->GetAppliedValues(), true);
    }
}
