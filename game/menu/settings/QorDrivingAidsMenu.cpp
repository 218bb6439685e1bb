/*
 * Offers the driving styles as a strip of items and keeps the player's pick, or an edited custom
 * set, in the profile. Highlighting an item sends that style's aid block through FillLines to the
 * option lines; the custom item then opens the same lines for editing. GetEditedCustomAids is the
 * way back from lines to block and serves both the change test and the store. The flag
 * m_bStyleChanged is set anew on each highlight and cleared by both stores, and it decides whether
 * Cancel asks before leaving. Create has to return 0 before the lines can be used.
 */
#include "game/menu/settings/QorDrivingAidsMenu.h"

#include <algorithm>

#include "game/menu/framework/QorMenuTextIds.h"
#include "game/menu/framework/QorPopBackCallback.h"
#include "game/profile/QorProfile.h"
#include "game/sound/QorMenuSoundPlayer.h"
#include "platform/core/Log.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/locale/LocaleManager.h"

namespace {

// The aid bytes the lines show (the others belong to the presets and travel unseen).
constexpr int kDamageLevelByte = 1;
// These positions index the aid block both in FillLines and in GetEditedCustomAids, so a change
// here moves the reading and the writing together.
constexpr int kBrakingHelpByte = 3;
constexpr int kStabilityHelpByte = 4;
constexpr int kDamageImpactByte = 5; // 1 visual only, 0 affects the driving
constexpr int kGearboxByte = 7;      // 1 manual

// The stored style; a new profile's (SemiPro) while none is loaded. A damaged byte past the
// styles reads as SemiPro, as the aids in force do, so the menu opens on what races use.
int StoredStyle()
{
    const QorProfile* pProfile = QorProfile::Get();
    const int eStyle = pProfile ? pProfile->GetRecord().m_uDrivingStyle : static_cast<int>(QorDrivingStyle::SemiPro);
    // Custom is the highest valid style, so a stored byte of 9 comes back as SemiPro while Custom
    // itself passes unchanged.
    return eStyle <= QorDrivingStyle::Custom ? eStyle : static_cast<int>(QorDrivingStyle::SemiPro);
}

// The stored custom set; a new profile's (a copy of the Simulation preset) while none is loaded.
const QorDrivingAidBlock& StoredCustomAids()
{
    const QorProfile* pProfile = QorProfile::Get();
    return pProfile ? pProfile->GetRecord().m_CustomAids : QorProfile::GetDrivingAidPreset(QorDrivingStyle::Simulation);
}

// The aids of a style: the stored custom set for the custom style, else the style's preset.
const QorDrivingAidBlock& AidsOfStyle(int eStyle)
{
    return eStyle == QorDrivingStyle::Custom ? StoredCustomAids() : QorProfile::GetDrivingAidPreset(eStyle);
}

void SaveProfile(QorProfile& profile) { profile.AutoSave(0, true); }

QorOptionsSubmenu::Text Choice(const char* pKey) { return {QorMenuTextId(pKey), std::u16string()}; }

} // namespace

int QorDrivingStyleCallback::Invoke()
{
    // An unset menu or function turns the call into a no-op that still answers 0.
    if (m_pMenu && m_pFunction)
        (m_pMenu->*m_pFunction)(m_eStyle.GetIntValue());
    return 0;
}

QorDrivingAidsMenu::QorDrivingAidsMenu()
{
    m_iTitle = QorMenuTextId(kTitle);
    SetDepthLevel(3); // under the gameplay menu
}

QorDrivingAidsMenu::~QorDrivingAidsMenu()
{
    // the lines' callbacks point at this menu: they go with the submenu, before the base
    m_Options.SetValueChangedCallback(nullptr);
    m_Options.SetCallbacks(nullptr, nullptr, nullptr, nullptr);
}

int QorDrivingAidsMenu::Create(const char*, const char*)
{
    m_iTitle = QorMenuTextId(kTitle);
    m_pCancelCallback = Brenmor::CallbackPtr(new QorPopBackCallback());

    // Emptying the list first keeps a second Create from doubling the items.
    m_aItems.clear();
    // Items are added in style order, so an item's index is its style value. Open,
    // OnSelectionChanged and the title table all rely on this and convert nothing.
    for (int eStyle = QorDrivingStyle::Amateur; eStyle <= QorDrivingStyle::Custom; ++eStyle) {
        QorNavigationMenuItem item;
        item.m_iTitle = QorMenuTextId(kStyleTitles[eStyle]);
        item.m_iInformation = QorMenuTextId("EMPTY");
        // the lock id stays eMenuEntryUndef: every style is always open
        if (eStyle == QorDrivingStyle::Custom)
            item.m_pCallback = Brenmor::CallbackPtr(new QorMemberCallbackBound<QorNavigationMenu, QorNavigationSubmenu*>(
                &QorNavigationMenu::PlayOpenAnimation, this, &m_Options));
        else
            item.m_pCallback = Brenmor::CallbackPtr(
                new QorDrivingStyleCallback(this, &QorDrivingAidsMenu::ChoosePreset, QorDrivingStyle(eStyle)));
        m_aItems.push_back(std::move(item));
    }

    // A failure stops here with the style items already built but no aid lines; the non-zero
    // status goes to the caller.
    if (const int iStatus = m_Options.Create(this, QorNavigationMenu::GetOptionsInfoFlash()))
        return iStatus;

    struct LineDesc {
        const char* pTitle;
        std::vector<const char*> choices;
    };
    // The rows must follow the order of QorDrivingAid, because FillLines and the tips address
    // lines by that enum. The order of the choices matters too: their index is the line's value,
    // so "on" is 0 for both help lines.
    static const LineDesc kLines[eDSCount] = {
        {"MENU_GPSETTINGS_BRAKINGHELP", {"GUI_ON", "GUI_OFF"}},
        {"MENU_GPSETTINGS_STABILITYHELP", {"GUI_ON", "GUI_OFF"}},
        {"MENU_GPSETTINGS_PHYSICALDAMAGE",
         {"MENU_GPSETTINGS_PHYSICALDAMAGE_LIGHT", "MENU_GPSETTINGS_PHYSICALDAMAGE_MEDIUM",
          "MENU_GPSETTINGS_PHYSICALDAMAGE_HIGH"}},
        {"MENU_GPSETTINGS_DAMAGEIMPACT", {"MENU_GPSETTINGS_DAMAGEIMPACT_VISUAL", "MENU_GPSETTINGS_DAMAGEIMPACT_GAMEPLAY"}},
        {"MENU_GPSETTINGS_GEARBOX", {"MENU_GPSETTINGS_AUTOMATIC", "MENU_GPSETTINGS_MANUAL"}},
    };
    std::vector<QorOptionsSubmenu::Line> lines;
    for (const LineDesc& desc : kLines) {
        QorOptionsSubmenu::Line line;
        line.m_sTitle = QorMenuText(desc.pTitle);
        line.m_iKind = QorOptionsSubmenu::LINE_CHOICES;
        // Only a starting value; FillLines replaces it before the lines are shown.
        line.m_iValue = 0;
        for (const char* pChoice : desc.choices)
            line.m_aChoices.push_back(Choice(pChoice));
        lines.push_back(std::move(line));
    }
    m_Options.SetLines(lines);

    // In order: validate, selection changed, cancel, and a fourth callback this menu does not use.
    m_Options.SetCallbacks(QorMakeMemberCallback(this, &QorDrivingAidsMenu::StoreCustomAids),
                           QorMakeMemberCallback(this, &QorDrivingAidsMenu::ShowLineTip),
                           QorMakeMemberCallback(this, &QorDrivingAidsMenu::RestoreCustomLines), nullptr);
    m_Options.SetValueChangedCallback(QorMakeMemberCallback(this, &QorDrivingAidsMenu::TestCustomChange));
    return 0;
}

// ---- Lines and records ---------------------------------------------------------------------

void QorDrivingAidsMenu::FillLines(const QorDrivingAidBlock& aids)
{
    // "On" is the first choice, so the byte is turned round: byte 1 selects choice 0, byte 0
    // selects choice 1. Any other non-zero byte also counts as on.
    QorOptionsSubmenu::SetLineValue(eDSBrakingHelp, aids[kBrakingHelpByte] != 0 ? 0 : 1, &m_Options);
    QorOptionsSubmenu::SetLineValue(eDSStabilityHelp, aids[kStabilityHelpByte] != 0 ? 0 : 1, &m_Options);
    // The damage level needs no conversion: 0, 1 and 2 are the indices of light, medium and high.
    QorOptionsSubmenu::SetLineValue(eDSPhysicalDamage, aids[kDamageLevelByte], &m_Options);
    QorOptionsSubmenu::SetLineValue(eDSDamageImpact, aids[kDamageImpactByte] != 0 ? 0 : 1, &m_Options);
    // Unlike the help lines this one is not turned round, since manual is both byte 1 and choice
    // 1.
    QorOptionsSubmenu::SetLineValue(eDSGearbox, aids[kGearboxByte] != 0 ? 1 : 0, &m_Options);
}

// Undoes the conversions of FillLines on a copy of the stored custom set. Line values 0, 1, 2, 0,
// 1 (braking, stability, damage, impact, gearbox) give byte 3 = 1, byte 4 = 0, byte 1 = 2, byte 5
// = 1 and byte 7 = 1.
QorDrivingAidBlock QorDrivingAidsMenu::GetEditedCustomAids() const
{
    auto value = [this](int iLine) {
        const QorOptionsSubmenu::Line* pLine = m_Options.GetLine(iLine);
        // A line that does not exist reads as its first choice.
        return pLine ? pLine->m_iValue : 0;
    };
    // the bytes the lines do not show keep what the custom set holds
    QorDrivingAidBlock aids = StoredCustomAids();
    // The clamp holds the level within the three choices before it is narrowed to a byte.
    aids[kDamageLevelByte] = static_cast<uint8_t>(std::clamp(value(eDSPhysicalDamage), 0, 2));
    aids[kBrakingHelpByte] = value(eDSBrakingHelp) == 0 ? 1 : 0;
    aids[kStabilityHelpByte] = value(eDSStabilityHelp) == 0 ? 1 : 0;
    aids[kDamageImpactByte] = value(eDSDamageImpact) == 0 ? 1 : 0;
    aids[kGearboxByte] = value(eDSGearbox) == 1 ? 1 : 0;
    return aids;
}

// Works without this menu being open: the gameplay menu calls it to preview the aids while its
// driving style item is highlighted.
void QorDrivingAidsMenu::ShowCurrentSettings()
{
    FillLines(AidsOfStyle(StoredStyle()));
    m_Options.ShowLines();
}

// ---- Strip ---------------------------------------------------------------------------------

void QorDrivingAidsMenu::Open()
{
    // Without items the upper bound would be -1, below the lower one, which std::clamp does not
    // allow. The selection has to be set before the base opens the strip.
    if (GetItemCount() > 0)
        m_iSelected = std::clamp(StoredStyle(), 0, GetItemCount() - 1);
    QorNavigationMenu::Open();
}

void QorDrivingAidsMenu::OnSelectionChanged()
{
    const int iHighlighted = m_iSelected;
    FillLines(AidsOfStyle(iHighlighted));
    m_Options.ShowLines();
    // Compared with the profile each time, so moving back to the stored style clears the flag
    // again.
    m_bStyleChanged = iHighlighted != StoredStyle();
}

void QorDrivingAidsMenu::Cancel()
{
    if (!m_bStyleChanged) {
        QorMenuSoundPlayer::Play(QorMenuSoundPlayer::s_pInstance, QorGuiSound::Back);
        OnCancel();
        return;
    }
    // The function returns with the menu still open; leaving happens only in ConfirmLeave. The
    // null second callback means that a no does nothing here.
    if (Brenmor::Game::MessageBoxManager* pBoxes = Brenmor::Game::MessageBoxManager::GetInstance())
        pBoxes->PopMessageBox(Brenmor::StringId("PromptCancel"),
                              QorMakeGuardedCallback(m_pLife, &QorDrivingAidsMenu::ConfirmLeave, this), nullptr);
}

void QorDrivingAidsMenu::ConfirmLeave()
{
    // Nothing is written to the profile, so the highlighted style is dropped and the stored one
    // stays in force.
    QorMenuSoundPlayer::Play(QorMenuSoundPlayer::s_pInstance, QorGuiSound::Back);
    OnCancel();
}

// ---- Storing -------------------------------------------------------------------------------

void QorDrivingAidsMenu::ChoosePreset(int eStyle)
{
    // Custom is refused along with values out of range: it has no preset and is stored through
    // StoreCustomAids.
    if (eStyle < QorDrivingStyle::Amateur || eStyle > QorDrivingStyle::Simulation) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorDrivingAidsMenu::ChoosePreset", "No preset for driving style %d",
                   eStyle);
        return;
    }
    QorProfile* pProfile = QorProfile::Get();
    if (!pProfile) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorDrivingAidsMenu::ChoosePreset",
                   "No profile to store driving style %d in", eStyle);
        return;
    }
    // Only the style changes. The custom set stays in the record, so the player finds it again
    // after trying a preset.
    pProfile->GetRecord().m_uDrivingStyle = static_cast<uint8_t>(eStyle);
    SaveProfile(*pProfile);
    // Cleared before going back, so IsStyleChanged already answers false while the menu is being
    // left.
    m_bStyleChanged = false;
    if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance())
        pGui->PopBack();
}

void QorDrivingAidsMenu::StoreCustomAids()
{
    QorProfile* pProfile = QorProfile::Get();
    if (!pProfile) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorDrivingAidsMenu::StoreCustomAids",
                   "No profile to store the custom driving aids in");
        return;
    }
    // The edited set must be taken before the record is overwritten, as its unseen bytes come from
    // the stored custom set.
    const QorDrivingAidBlock aids = GetEditedCustomAids();
    QorSaveRecord& record = pProfile->GetRecord();
    record.m_CustomAids = aids;
    // the custom style even when the lines equal a preset: the player chose to set them
    record.m_uDrivingStyle = QorDrivingStyle::Custom;
    SaveProfile(*pProfile);
    m_bStyleChanged = false;
    if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance())
        pGui->PopBack();
    // The lines now equal the stored set, so no edit is left to ask about.
    m_Options.m_bChanges = 0;
}

void QorDrivingAidsMenu::ShowLineTip()
{
    // The selected index is first mapped to a line; a result outside the five lines leaves the tip
    // as it was and keeps the table access in bounds.
    const int iLine = m_Options.GetLineIndex(m_Options.GetSelectedIndex());
    if (iLine < 0 || iLine >= eDSCount)
        return;
    if (Brenmor::Graphics::HudNode* pInfo = QorNavigationMenu::GetNavigationInfo())
        pInfo->FillSublabel("TXT_Info", QorMenuTextId(kLineTips[iLine]));
}

void QorDrivingAidsMenu::RestoreCustomLines()
{
    // Takes the custom set whatever style is stored, because only the custom item opens these
    // lines.
    FillLines(StoredCustomAids());
    m_Options.ShowLines();
}

void QorDrivingAidsMenu::TestCustomChange()
{
    // Whole blocks are compared, yet only the five shown bytes can differ, the rest being copied
    // from the stored set. With a stored gearbox byte of 0, choosing manual sets the flag and
    // going back to automatic clears it.
    m_Options.m_bChanges = GetEditedCustomAids() != StoredCustomAids() ? 1 : 0;
}
