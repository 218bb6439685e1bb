/*
 * Runs the repair screen: it reads the declared parts, holds a repair level for each of them, adds
 * up the minutes these levels cost and asks for confirmation before closing. One index stands for
 * a part throughout, in the list rows, the entries and the damage slots. Create loads the
 * declaration before it builds the HUD, and Open settles the mechanic's pace before the first
 * Refresh. Left and right input goes through SetRepairLevel, which enforces the time limit, while
 * the automatic choice writes the levels itself. GetRepairResult turns the chosen levels into the
 * damage left and a time penalty.
 */
#include "game/career/QorRepairSubMenu.h"

#include "game/career/QorCareerData.h"
#include "game/career/QorCareerManager.h"
#include "game/hud/QorHudNodeDesc.h"
#include "game/hud/QorLuaFieldReaders.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/profile/QorProfile.h"
#include "game/sound/QorMenuSoundPlayer.h"
#include "platform/audio/IAudioDriver.h"
#include "platform/core/Log.h"
#include "platform/core/WString.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/locale/LocaleManager.h"
#include "platform/lua/LuaObject.h"
#include "platform/lua/LuaSandbox.h"
#include "platform/lua/LuaScript.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace Brenmor;

namespace {

constexpr uint32_t kTutorialInput = 9; // the button shown as %%Y%%
constexpr const char* kTimeLabels[] = {"TXT_Temps00", "TXT_Temps15", "TXT_Temps30", "TXT_Temps45", "TXT_Temps60"};
// Paired by index with kTimeLabels. CreateTimeline loops over the size of that array, so both need
// the same number of entries.
constexpr const char16_t* kTimeTexts[] = {u"00'", u"15'", u"30'", u"45'", u"60'"};

// An index other than 0 or 1 reads z, so callers keep it within 0..2: GetRepairTime checks the
// level, and Open and SetMechanic bound the skill.
float Component(const Math::Vector3& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }

WString Text(int iId)
{
    Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance();
    return pLocale ? pLocale->GetString16(iId) : WString();
}

void PlaySound(QorGuiSound::Value eSound) { QorMenuSoundPlayer::Play(QorMenuSoundPlayer::s_pInstance, eSound); }

// Without a message box manager nothing is shown and pYes is not handed on, so whatever it would
// have started does not happen.
void Pop(const char* pBox, CallbackPtr pYes = nullptr)
{
    if (Game::MessageBoxManager* pBoxes = Game::MessageBoxManager::GetInstance())
        pBoxes->PopMessageBox(StringId(pBox), std::move(pYes));
}

} // namespace

QorRepairSubMenu::QorRepairSubMenu() = default;

QorRepairSubMenu::~QorRepairSubMenu()
{
    // Open hangs the timeline under the GUI's root node, not under this screen, so it has to be
    // taken off here in case the screen goes away without a Close.
    if (m_pTimeline)
        m_pTimeline->Unlink();
    // the list cells outlive the screen: they must not keep its gauges
    DetachEntryNodes(m_aEntries);
    if (m_pSelectionGauge)
        m_pSelectionGauge->Unlink();
    if (m_pDescriptionPanel)
        m_pDescriptionPanel->Unlink();
}

// Returns 0 on success, otherwise the status of the first step that failed; the later steps are
// then not run.
int QorRepairSubMenu::Create(QorNavigationMenu* pOwner, Graphics::HudNode* pRoot)
{
    int iStatus = QorNavigationSubmenu::Create(pOwner, pRoot);
    if (iStatus != 0)
        return iStatus;
    if (m_pOwner) {
        // Done ahead of ReadDeclaration, because loading the entries already creates their icons
        // from kIconSkinset.
        for (const char* pSkinset : {kBackgroundSkinset, RepairData::kIconSkinset})
            if ((iStatus = m_pOwner->PreloadSkinset(pSkinset)) != 0)
                return iStatus;
    }
    // a player may edit the declaration: it runs as plain data in the sandbox, never in the
    // game's own Lua state
    Core::LuaObject result;
    if (Core::LuaSandbox::RunFile(Core::VirtualPath(kDeclarationFile), result, {"QorRepairType"}) !=
        Core::LuaSandbox::kOk) {
        QMU_LOG(Core::LOG_ERROR, 0, "%s could not be run; the repair screen is not available", kDeclarationFile);
        return kFailure;
    }
    iStatus = ReadDeclaration(result.GetByName(kDeclarationTable));
    if (iStatus != 0)
        return iStatus;
    BindInput(kTutorialInput, QorMakeGuardedCallback(m_pLife, &QorRepairSubMenu::ShowTutorial, this));
    if ((iStatus = CreateSelectionGauge()) != 0 || (iStatus = CreateTimeline()) != 0)
        return iStatus;
    return CreateDescription();
}

int QorRepairSubMenu::ReadDeclaration()
{
    Core::LuaScript* pScript = Core::LuaScript::GetInstance();
    // A missing table is passed on as an empty object, so that the other overload reports it and
    // returns the failure.
    if (!pScript->OpenTable(kDeclarationTable))
        return ReadDeclaration(Core::LuaObject());
    lua_State* L = pScript->GetState();
    // Taken while the table is open, since the index refers to the currently open table.
    const Core::LuaObject table(L, pScript->GetCurrentTableIndex());
    pScript->CloseTable();
    return ReadDeclaration(table);
}

// Works in two phases: the entries and the mesh list are read into locals and checked, and only
// when all checks have passed do they replace m_aEntries and m_MenuMeshes.
int QorRepairSubMenu::ReadDeclaration(const Core::LuaObject& table)
{
    if (!table.IsTable()) {
        QMU_LOG(Core::LOG_ERROR, 0, "No repair declaration table '%s'", kDeclarationTable);
        return kFailure;
    }
    // Read into new records: a broken declaration leaves what the screen had.
    const Core::LuaObject entries = table["RepairData"];
    // The count must match exactly because the position in this list is also the index into
    // m_afDamages.
    if (!entries.IsTable() || entries.GetCount() != kPartCount) {
        QMU_LOG(Core::LOG_ERROR, 0, "%s: RepairData must list the %d parts of the car, it lists %d", kDeclarationTable,
                kPartCount, entries.IsTable() ? entries.GetCount() : 0);
        return kFailure;
    }
    std::vector<RepairData> aEntries(static_cast<size_t>(kPartCount));
    for (int k = 0; k < kPartCount; ++k) {
        RepairData& entry = aEntries[static_cast<size_t>(k)];
        if (!entry.LoadFrom(entries.GetByIndex(k + 1)) || !entry.m_bLoaded) {
            QMU_LOG(Core::LOG_ERROR, 0, "%s: repair entry %d has no valid '%s'", kDeclarationTable, k + 1,
                    entry.m_sMissingKey.c_str());
            return kFailure;
        }
        // Row, entry and damage slot are one index: an entry for another part would repair
        // the wrong part of the car.
        if (entry.m_RepairType.GetIntValue() != k) {
            // The message counts entries from 1 but parts from 0: a third entry that names part 4
            // is logged as entry 3, part 4, in the place of part 2.
            QMU_LOG(Core::LOG_ERROR, 0, "%s: repair entry %d names part %d, not the part %d of its place",
                    kDeclarationTable, k + 1, entry.m_RepairType.GetIntValue(), k);
            return kFailure;
        }
    }
    GarageMeshList meshes;
    if (!meshes.LoadFrom(table)) {
        QMU_LOG(Core::LOG_ERROR, 0, "%s: no 'Meshes' list of the repair car", kDeclarationTable);
        return kFailure;
    }
    StringId sCamera;
    if (LuaTryGetStringId(table["Camera"], sCamera))
        SetWantedCamera(sCamera);
    // A part shown on the car must be among the car's meshes the screen shows at all:
    // otherwise selecting it would light nothing.
    for (int k = 0; k < kPartCount; ++k)
        for (const StringId& mesh : aEntries[static_cast<size_t>(k)].m_Meshes.m_aMeshes)
            if (!meshes.Contains(mesh)) {
                QMU_LOG(Core::LOG_ERROR, 0, "%s: repair entry %d names the mesh '%s', which is not among its Meshes",
                        kDeclarationTable, k + 1, mesh.c_str());
                return kFailure;
            }
    if (!CanShowEntries())
        return kFailure;
    // Levels chosen before are kept for the parts: the declaration only describes them.
    for (size_t k = 0; k < m_aEntries.size() && k < aEntries.size(); ++k)
        aEntries[k].m_iLevel = m_aEntries[k].m_iLevel;
    // The old records stay alive in aOld until the function returns, so their nodes still exist
    // when DetachEntryNodes takes them out; the new ones are attached only after that.
    std::vector<RepairData> aOld = std::move(m_aEntries);
    m_aEntries = std::move(aEntries);
    m_MenuMeshes = std::move(meshes);
    DetachEntryNodes(aOld);
    AttachEntryNodes();
    // the list's rows are the parts
    m_aLines.clear();
    // One row per entry in the same order, which lets m_iSelected index m_aEntries directly.
    for (const RepairData& entry : m_aEntries) {
        Line line;
        line.sTitle = Text(entry.m_iName);
        m_aLines.push_back(std::move(line));
    }
    return 0;
}

int QorRepairSubMenu::CreateTimeline()
{
    m_pTimeline = new Graphics::FlashRenderer();
    const int iStatus = m_pTimeline->CreateFromFile(kTimelineScene);
    if (iStatus != 0) {
        QMU_LOG(Core::LOG_ERROR, 0, "The repair timeline %s could not be read", kTimelineScene);
        // Open, Close and the destructor test this pointer, so clearing it makes them skip a
        // timeline that was not read.
        m_pTimeline = nullptr;
        return iStatus;
    }
    Graphics::HudCoords position;
    position.vOffset = Math::Vector2(570.f, -150.f);
    m_pTimeline->SetPivots(Graphics::PIVOT_BOTTOM_LEFT, Graphics::PIVOT_BOTTOM_LEFT);
    m_pTimeline->SetPosition(position);
    for (size_t i = 0; i < std::size(kTimeLabels); ++i)
        m_pTimeline->FillSublabel(kTimeLabels[i], kTimeTexts[i]);
    QorHudStackDesc desc;
    desc.sName = "RepairHudStack";
    desc.size = Graphics::HC_HUDCOORDS_1; // the hour: each block spans its share of it
    m_pTimelineStack = new Graphics::HudStack();
    if (const int iStatus = m_pTimelineStack->Create(desc))
        return iStatus;
    if (const int iStatus = m_pTimeline->AddSubNode("Jauges", m_pTimelineStack.Get())) {
        QMU_LOG(Core::LOG_ERROR, 0, "The repair timeline %s has no 'Jauges'", kTimelineScene);
        return iStatus;
    }
    // The cast gives null both when the child is missing and when it is some other kind of node,
    // so the single test below covers both.
    m_pPenaltyLabel = dynamic_cast<Graphics::HudTextLabel*>(m_pTimeline->GetChild("Penalites.TXT_Penalite_Temps"));
    if (!m_pPenaltyLabel) {
        QMU_LOG(Core::LOG_ERROR, 0, "The repair timeline %s has no penalty text", kTimelineScene);
        return kFailure;
    }
    m_pTimeline->FillSublabel("Penalites.TXT_Penalite_Titre", kTextPenaltyTitle);
    return CreateTotal();
}

void QorRepairSubMenu::Open()
{
    // Values given through SetMechanic win: once it has been called, opening the screen no longer
    // looks at the career.
    if (!m_bMechanicSet) {
        // The chief mechanic of the contract and the team's morale set the pace.
        m_iSkill = 0;
        m_fMoraleRatio = 1.f;
        if (g_pQorCareerManager) {
            if (const QorCareerData* pRecord = g_pQorCareerManager->GetActiveRecord()) {
                const int iSkill = pRecord->m_Contract.m_ChiefMechanic.m_uSkill;
                // The skill picks one of three SkillRatios, so it must be 0..2. A value outside
                // falls back to 0 here, whereas SetMechanic clamps: 7 becomes 0 here and 2 there.
                m_iSkill = iSkill >= 0 && iSkill < RepairData::kLevelCount ? iSkill : 0;
            }
            m_fMoraleRatio = g_pQorCareerManager->GetMoraleRepairRatio();
        }
    }
    // The instance is remembered in the sound player so that Close can stop it; 0 there means that
    // none is held.
    if (QorMenuSoundPlayer* pSounds = QorMenuSoundPlayer::s_pInstance)
        pSounds->m_uHeldInstance = static_cast<uint32_t>(QorMenuSoundPlayer::Play(pSounds, QorGuiSound::XRay));
    if (m_pTimeline) {
        if (QMUGuiManager* pGui = QMUGuiManager::GetInstance())
            pGui->GetRootNode()->AddNode(m_pTimeline.Get());
    }
    // The flag sits in the profile's record, so the tutorial comes up by itself only while it is
    // still 0. The bound button shows it again at any time.
    if (QorProfile* pProfile = QorProfile::Get(); pProfile && pProfile->GetRecord().m_uRepairInfoShown == 0) {
        ShowTutorial();
        pProfile->GetRecord().m_uRepairInfoShown = 1;
    }
    if (Graphics::HudNode* pInfo = QorNavigationMenu::GetNavigationInfo())
        pInfo->FillSublabel("TXT_Info", u""); // the description panel tells about the part
    QorChecklistSubmenu::Open();
    // Comes after the skill and morale are settled, because both scale every repair time.
    Refresh();
}

void QorRepairSubMenu::Close(CallbackPtr pCallback)
{
    // Only taken out of the GUI tree; the pointer is kept so that the next Open can add the same
    // timeline again.
    if (m_pTimeline)
        m_pTimeline->Unlink();
    if (QorMenuSoundPlayer* pSounds = QorMenuSoundPlayer::s_pInstance; pSounds && pSounds->m_uHeldInstance != 0) {
        if (Audio::IAudioDriver* pDriver = Audio::GetAudioDriver()) {
            uint32_t uInstance = pSounds->m_uHeldInstance;
            pDriver->ControlInstance(&uInstance, Audio::AUDIO_CMD_STOP, nullptr, nullptr);
        }
        // Cleared even when there is no audio driver, so a second Close does not try to stop the
        // same instance again.
        pSounds->m_uHeldInstance = 0;
    }
    QorChecklistSubmenu::Close(std::move(pCallback));
}

void QorRepairSubMenu::SetDamage(int iPart, float fDamage)
{
    // NaN is refused rather than clamped, because std::clamp would return it unchanged. Other
    // values are brought into range: 1.4 is stored as 1.
    if (iPart < 0 || iPart >= kPartCount || std::isnan(fDamage)) {
        QMU_LOG(Core::LOG_ERROR, 0, "Repair screen: damage %f for part %d refused", static_cast<double>(fDamage), iPart);
        return;
    }
    m_afDamages[static_cast<size_t>(iPart)] = std::clamp(fDamage, 0.f, 1.f);
}

float QorRepairSubMenu::GetDamage(int iPart) const
{
    // An index that is no part reads as undamaged, which makes MoveLeft and MoveRight do nothing
    // for it.
    return iPart >= 0 && iPart < kPartCount ? m_afDamages[static_cast<size_t>(iPart)] : 0.f;
}

void QorRepairSubMenu::SetMechanic(int iSkill, float fMoraleRatio)
{
    m_iSkill = std::clamp(iSkill, 0, RepairData::kLevelCount - 1);
    // A ratio of 0 would make every repair take no time, and Validate reads a total of 0 as
    // nothing chosen; such values are replaced by the neutral 1.
    m_fMoraleRatio = std::isfinite(fMoraleRatio) && fMoraleRatio > 0.f ? fMoraleRatio : 1.f;
    m_bMechanicSet = true;
}

float QorRepairSubMenu::GetRepairTime(int iPart, int iLevel) const
{
    if (!IsPart(iPart) || iLevel < 0 || iLevel >= RepairData::kLevelCount)
        return 0.f;
    const RepairData& entry = m_aEntries[static_cast<size_t>(iPart)];
    // With a morale ratio of 1.2, a skill ratio of 1.5 and a declared time of 10 the repair takes
    // 1.2 * 1.5 * 10 = 18 minutes. kLevelNone has already returned 0 above.
    return m_fMoraleRatio * Component(entry.m_SkillRatios, m_iSkill) * Component(entry.m_RepairTimes, iLevel);
}

int QorRepairSubMenu::GetRepairLevel(int iPart) const
{
    return IsPart(iPart) ? m_aEntries[static_cast<size_t>(iPart)].m_iLevel : RepairData::kLevelNone;
}

bool QorRepairSubMenu::CanSetRepairLevel(int iPart, int iLevel) const
{
    if (!IsPart(iPart))
        return false;
    // Filling the service to the last minute is allowed; Validate uses the same limit and refuses
    // only what lies above it.
    return GetTotalTimeWith(iPart, iLevel) <= kServiceMinutes;
}

// Gives the total as it would be with iPart at iLevel and all other parts at their current levels.
// The part's present level is replaced, not added to, so nothing has to be changed to try a level
// out.
float QorRepairSubMenu::GetTotalTimeWith(int iPart, int iLevel) const
{
    // summed afresh in part order, as the timeline sums it: a total kept up by adding and
    // taking away could drift a hair past a limit the timeline then shows as exceeded
    float fTotal = 0.f;
    for (int i = 0; i < static_cast<int>(m_aEntries.size()); ++i)
        fTotal += GetRepairTime(i, i == iPart ? iLevel : GetRepairLevel(i));
    return fTotal;
}

void QorRepairSubMenu::SetRepairLevel(int iLevel)
{
    const int iPart = m_iSelected;
    if (!IsPart(iPart) || iLevel < RepairData::kLevelNone || iLevel > RepairData::kLevelFull)
        return;
    RepairData& entry = m_aEntries[static_cast<size_t>(iPart)];
    // Leaves before the sound and the refresh when nothing would change.
    if (entry.m_iLevel == iLevel)
        return;
    // Checked when lowering too, since the declared times are not required to grow with the level.
    if (!CanSetRepairLevel(iPart, iLevel)) {
        Pop(kTooLongBox);
        return;
    }
    entry.m_iLevel = iLevel;
    PlaySound(iLevel == RepairData::kLevelNone ? QorGuiSound::Back : QorGuiSound::Tweak);
    Refresh();
}

void QorRepairSubMenu::MoveLeft()
{
    const int iPart = m_iSelected;
    const int iLevel = GetRepairLevel(iPart);
    // One step down from level 0 gives -1, which is kLevelNone, so the last step left removes the
    // repair.
    if (GetDamage(iPart) > 0.f && iLevel != RepairData::kLevelNone)
        SetRepairLevel(iLevel - 1);
}

void QorRepairSubMenu::MoveRight()
{
    const int iPart = m_iSelected;
    const int iLevel = GetRepairLevel(iPart);
    const float fDamage = GetDamage(iPart);
    // A higher level is refused once the current one removes all damage. Damage 0.5 at level 0
    // leaves 0.2 and may go up; at level 1 nothing is left, so level 2 cannot be reached.
    if (fDamage > 0.f && RepairData::GetDamageLeft(fDamage, iLevel) > 0.f && iLevel != RepairData::kLevelFull)
        SetRepairLevel(iLevel + 1);
}

// Gives the free time to the parts in list order: each damaged part takes the highest useful level
// that still fits beside the parts before it. An early part can therefore use up time that a
// later, worse damaged one would need.
void QorRepairSubMenu::SelectAutomaticRepairs()
{
    // All levels are cleared before the first part is tried; otherwise earlier choices of later
    // parts would count against the free time.
    for (RepairData& entry : m_aEntries)
        entry.m_iLevel = RepairData::kLevelNone;
    for (int t = 0; t < static_cast<int>(m_aEntries.size()); ++t) {
        RepairData& entry = m_aEntries[static_cast<size_t>(t)];
        const float fDamage = GetDamage(t);
        if (!(fDamage > 0.f))
            continue;
        for (int iLevel = 0; iLevel < RepairData::kLevelCount; ++iLevel) {
            // the part's cheaper level gives its time back: a full repair that fits the free
            // time alone is taken even when the fast one was taken first
            if (GetTotalTimeWith(t, iLevel) <= kFreeMinutes)
                entry.m_iLevel = iLevel;
            // Stops as soon as the part is whole, so no time goes into a level that removes more
            // than there is. Damage 0.5 stops at level 1 if that fits. When a level does not fit,
            // the loop still tries the next one.
            if (!(RepairData::GetDamageLeft(fDamage, entry.m_iLevel) > 0.f))
                break;
        }
    }
    SetSelection(m_iSelected);
    UpdatePenalty();
    Refresh();
}

void QorRepairSubMenu::Secondary() { SelectAutomaticRepairs(); }

// Sorts the total into four cases: zero closes at once as a cancel, above the service time is
// refused, within the free time asks a plain confirmation, and in between the box comes with the
// overtime penalty.
void QorRepairSubMenu::Validate()
{
    const float fTotal = m_fTotalTime;
    // The exact comparison works because a part at kLevelNone adds precisely 0 to the sum.
    if (fTotal == 0.f) {
        PlaySound(QorGuiSound::Back);
        Close(m_pCancelCallback); // nothing chosen: nothing to apply
        return;
    }
    if (fTotal > kServiceMinutes) {
        PlaySound(QorGuiSound::Back);
        Pop(kTooLongBox);
        return;
    }
    PlaySound(QorGuiSound::Tweak);
    // Both confirmation boxes get the same callback: it closes the screen with
    // m_pValidateCallback, whereas the cancel paths pass m_pCancelCallback.
    const CallbackPtr pConfirm = QorMakeGuardedCallback(m_pLife, &QorRepairSubMenu::Close, this, m_pValidateCallback);
    if (fTotal <= kFreeMinutes) {
        Pop(kPromptRepairBox, pConfirm);
        return;
    }
    // The box has no text of its own here: the screen keeps what it asks for the GUI to show.
    Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance();
    // Title and message are set before the box is requested, so they are in place when it comes
    // up.
    m_sOvertimeTitle = Text(kTextOvertimeTitle);
    m_sOvertimeMessage = pLocale ? pLocale->PrintString16(kTextOvertimeBody, GetPenaltySeconds(fTotal)) : WString();
    Pop(kOvertimeBox, pConfirm);
}

void QorRepairSubMenu::Cancel()
{
    Pop(kCancelBox, QorMakeGuardedCallback(m_pLife, &QorRepairSubMenu::Close, this, m_pCancelCallback));
}

void QorRepairSubMenu::OnSelectionChanged()
{
    QorChecklistSubmenu::OnSelectionChanged();
    // The legend and the description are built from the selected part, so each change of selection
    // needs a refresh.
    Refresh();
}

StringId QorRepairSubMenu::GetWantedCamera() const
{
    return IsPart(m_iSelected) ? m_aEntries[static_cast<size_t>(m_iSelected)].m_sCamera
                               : QorChecklistSubmenu::GetWantedCamera();
}

// Adds the times up again from the levels instead of using m_fTotalTime, so it does not depend on
// a Refresh having run. The return value is the penalty in seconds.
float QorRepairSubMenu::GetRepairResult(float afDamageLeft[kPartCount]) const
{
    float fTotal = 0.f;
    for (int i = 0; i < kPartCount; ++i) {
        const int iLevel = GetRepairLevel(i);
        fTotal += GetRepairTime(i, iLevel);
        // The array may be null when only the penalty is wanted; otherwise it must have room for
        // kPartCount values.
        if (afDamageLeft)
            afDamageLeft[i] = RepairData::GetDamageLeft(GetDamage(i), iLevel);
    }
    return static_cast<float>(GetPenaltySeconds(fTotal));
}

int QorRepairSubMenu::GetOvertimeMinutes(float fTotalMinutes)
{
    const float fOver = fTotalMinutes - kFreeMinutes;
    // Written as a negated comparison so that NaN also ends here and never reaches the conversion
    // to int.
    if (!(fOver > 0.f))
        return 0;
    // every started minute counts: 45:01 is one minute over
    return static_cast<int>(std::ceil(std::min(fOver, kServiceMinutes)));
}

std::string QorRepairSubMenu::FormatPenalty(int iSeconds)
{
    char acText[32];
    // Seconds are padded to two digits: 65 becomes 1'05 and 130 becomes 2'10.
    std::snprintf(acText, sizeof(acText), "%d'%02d", iSeconds / 60, iSeconds % 60);
    return acText;
}

// Brings everything shown into line with the levels and the selection; the methods here that
// change either of them end with it. The legend text is rebuilt before the owner is asked to
// refresh its own.
void QorRepairSubMenu::Refresh()
{
    UpdatePenalty();
    UpdateLegend();
    UpdateSelectionSteps();
    if (m_pOwner)
        m_pOwner->RefreshButtonLegend();
    if (m_pDescription)
        m_pDescription->SetText(IsPart(m_iSelected) ? Text(m_aEntries[static_cast<size_t>(m_iSelected)].m_iDesc)
                                                    : WString());
    UpdateRepairCar();
}

void QorRepairSubMenu::UpdateLegend()
{
    const int iPart = m_iSelected;
    const int iLevel = GetRepairLevel(iPart);
    const float fDamage = GetDamage(iPart);
    const bool bLeft = RepairData::GetDamageLeft(fDamage, iLevel) > 0.f;
    const WString sTuto = Text(kTextTutorial);
    const WString sAuto = Text(kTextAutomatic);
    const WString sBack = Text(kTextBack);
    const WString sValidate = Text(kTextValidate);
    static const int kLevelTexts[] = {kTextRepairNone, kTextRepairFast, kTextRepairMedium, kTextRepairFull};
    // The texts of one level lower and one level higher than the current one.
    const WString sLower = iLevel >= 0 ? Text(kLevelTexts[iLevel]) : WString();
    const WString sHigher = iLevel < RepairData::kLevelFull ? Text(kLevelTexts[iLevel + 2]) : WString();
    const bool bCanLower = iLevel != RepairData::kLevelNone;
    // The same conditions as in MoveRight, so the legend offers the button only when pressing it
    // would try a higher level.
    const bool bCanRaise = fDamage > 0.f && bLeft && iLevel != RepairData::kLevelFull;
    // Formatting halves the percent signs: %%%%Y%%%% comes out as %%Y%%, the mark that stands for
    // the button. The number of arguments differs in each branch and must match its format string.
    if (bCanLower && bCanRaise)
        m_sLegend = WSprintf(u"%%%%Y%%%% %ls   %%%%Secondary%%%% %ls   %%%%Left%%%% %ls   %%%%Right%%%% %ls   "
                             u"%%%%Cancel%%%% %ls   %%%%Validate%%%% %ls",
                             sTuto.c_str(), sAuto.c_str(), sLower.c_str(), sHigher.c_str(), sBack.c_str(),
                             sValidate.c_str());
    else if (bCanLower)
        m_sLegend = WSprintf(u"%%%%Y%%%% %ls   %%%%Secondary%%%% %ls   %%%%Left%%%% %ls   %%%%Cancel%%%% %ls   "
                             u"%%%%Validate%%%% %ls",
                             sTuto.c_str(), sAuto.c_str(), sLower.c_str(), sBack.c_str(), sValidate.c_str());
    else if (bCanRaise)
        m_sLegend = WSprintf(u"%%%%Y%%%% %ls   %%%%Secondary%%%% %ls   %%%%Right%%%% %ls   %%%%Cancel%%%% %ls   "
                             u"%%%%Validate%%%% %ls",
                             sTuto.c_str(), sAuto.c_str(), sHigher.c_str(), sBack.c_str(), sValidate.c_str());
    else
        m_sLegend = WSprintf(u"%%%%Y%%%% %ls   %%%%Secondary%%%% %ls   %%%%Cancel%%%% %ls   %%%%Validate%%%% %ls",
                             sTuto.c_str(), sAuto.c_str(), sBack.c_str(), sValidate.c_str());
}

// Starts a chain of four boxes in which each one's callback opens the next; the fourth passes no
// callback, which ends it. Both Open and the bound button enter here.
void QorRepairSubMenu::ShowTutorial()
{
    Pop("RepairTutoPart1", QorMakeGuardedCallback(m_pLife, &QorRepairSubMenu::TutorialPart2, this));
}

void QorRepairSubMenu::TutorialPart2()
{
    Pop("RepairTutoPart2", QorMakeGuardedCallback(m_pLife, &QorRepairSubMenu::TutorialPart3, this));
}

void QorRepairSubMenu::TutorialPart3()
{
    Pop("RepairTutoPart3", QorMakeGuardedCallback(m_pLife, &QorRepairSubMenu::TutorialPart4, this));
}

void QorRepairSubMenu::TutorialPart4() { Pop("RepairTutoPart4"); }
