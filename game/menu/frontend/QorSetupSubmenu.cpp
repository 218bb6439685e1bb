/*
 * Lets the player pick the car's setup before a stage, from the last validated setup of each
 * offered tyre type, the saved slots on those tyres, or the garage menu. m_Setup is the working
 * copy: choosing a preset changes it and the car preview, and the profile's current setup is
 * written on validation, or when a stored setup does not suit. LoadSavedSetup brings the preview
 * and the stage, and Open then reads the record again and rebuilds the choices for that stage. The
 * garage starts from m_Setup and reports back through two callbacks, one keeping its edited setup
 * and one returning to the stored one. GiveRacePlayerTheProfileSetup uses the same tyre rule to
 * hand the stored setup to a race player.
 */
#include "game/menu/frontend/QorSetupSubmenu.h"

#include <algorithm>
#include <cstdio>

#include "game/enums/QorVehicleEnums.h"
#include "game/menu/frontend/QorMenuCarPreview.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRacePlayer.h"
#include "game/race/data/RallyData.h"
#include "game/sound/QorVoiceOver.h"
#include "platform/core/Log.h"
#include "platform/gui/QMUGuiManager.h"

using namespace Brenmor;

namespace {

// Indexed by tyre type value, as is kTyreTextures below: both must keep the same order, or a
// choice would show one tyre's text with another's picture.
constexpr const char* kTyreTexts[QorSetupSubmenu::kTyreTypeCount] = {
    "CAR_PARAMETER_TYRE_TARMAC", "CAR_PARAMETER_TYRE_GRAVEL", "CAR_PARAMETER_TYRE_SNOWICE"};
constexpr const char* kTyreTextures[QorSetupSubmenu::kTyreTypeCount] = {"Tarmac", "Gravel", "Snow"};
// Highest part level handed to a race player: a stored 11 becomes 8, and 5 stays 5.
constexpr uint8_t kMaxLevel = 8;

// Null without a profile, so callers test the result before using it.
QorSaveRecord* Record()
{
    QorProfile* pProfile = QorProfile::Get();
    return pProfile ? &pProfile->GetRecord() : nullptr;
}

// Saved slots in use; a damaged count never reaches past the six slots.
int UsedSlots(const QorSaveRecord& record)
{
    // The field is read as a count: 2 means slots 0 and 1 hold setups, and a stored 9 is cut to
    // kSlotCount.
    return std::min<int>(record.m_uSelectedSlot, QorSaveRecord::kSlotCount);
}

bool IsTyreType(int eTyre) { return eTyre >= 0 && eTyre < QorSetupSubmenu::kTyreTypeCount; }

// The last validated setup of a tyre type, always on that tyre type (a damaged tyre byte in
// the block would otherwise fit other tyres than the preset names).
QorCarSetup LastValidated(const QorSaveRecord& record, int eTyre)
{
    // Works on a copy, so correcting the tyre byte leaves the record alone. eTyre is used as an
    // index without a test; callers pass values from GetOfferedTyres, which are valid tyre types.
    QorCarSetup setup = record.m_aTyreSetups[static_cast<size_t>(eTyre)];
    setup.m_uTyreType = static_cast<uint8_t>(eTyre);
    return setup;
}

} // namespace

QorSetupSubmenu::QorSetupSubmenu() : m_pGarage(std::make_unique<QorGarageMenu>()) {}

// The body runs before the members are destroyed, so m_pGarage still points to a live menu here.
QorSetupSubmenu::~QorSetupSubmenu()
{
    // the GUI manager must not keep a garage that goes with us
    if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance())
        pGui->ForgetMenu(m_pGarage.get());
}

int QorSetupSubmenu::Create(QorNavigationMenu* pOwner, Graphics::HudNode* pRoot)
{
    if (pOwner)
        if (const int iStatus = pOwner->PreloadSkinset(kPresetSkinset))
            return iStatus;
    if (const int iStatus = QorPagedSubmenu::Create(pOwner, pRoot))
        return iStatus;

    // The highlight carries a validate button with the setup icon.
    if (Graphics::FlashRenderer* pSelection = m_pSelectionNode.Get()) {
        // Either content may lack the icon or the button, so each child is looked up before it is
        // filled.
        for (const std::string sContent : {"Contenu", "ContenuP"}) {
            const std::string sIcon = sContent + ".Bouton.Icone";
            if (pSelection->GetChild(sIcon.c_str())) {
                pSelection->ClearDummy(sIcon.c_str());
                pSelection->AddSkin(sIcon.c_str(), kEditionSkinset, "Reglage", Graphics::HC_HUDCOORDS_1,
                                    Graphics::PIVOT_TOP_LEFT, Graphics::PIVOT_TOP_LEFT);
            }
            const std::string sButton = sContent + ".Bouton.TXT_Bouton";
            if (pSelection->GetChild(sButton.c_str()))
                pSelection->FillSublabel(sButton.c_str(), u"%%Validate%%");
        }
    }

    // The line starts without choices: they depend on the stage and the record, and RebuildPresets
    // fills them at each Open.
    Line presets;
    presets.m_sTitle = QorMenuText("MENU_CARSETUP_PRESET");
    presets.m_aChoices.reserve(kReservedChoices);
    presets.m_sAnimationName = "reglage_prereglage";
    presets.m_sElementName = "Prereglage";
    presets.m_pChangeCallback = QorMakeGuardedCallback(m_pLife, &QorSetupSubmenu::ApplyChosenPreset, this);
    Line advanced;
    advanced.m_sTitle = QorMenuText("MENU_CARSETUP_ADVANCED");
    advanced.m_sAnimationName = "reglage_avance";
    advanced.m_sElementName = "Categorie_Fond";
    advanced.m_sSkinset = kPresetSkinset;
    advanced.m_sTexture = "Preset6";
    advanced.m_pChangeCallback = QorMakeGuardedCallback(m_pLife, &QorSetupSubmenu::OpenGarage, this);
    SetLines({presets, advanced}, kPresetLine);

    // The garage is created last and its status becomes the result, so a failure there fails the
    // whole submenu.
    return m_pGarage->Create(QorGarageMenu::kTableName, QorGarageMenu::kLuaFile);
}

void QorSetupSubmenu::OnStart() { m_pGarage->OnStart(); }

// Gives the tyres in the stage's order, without duplicates: a list of 1, 7, 1, 0 gives 1, 0. The
// result is never empty, since without a usable list it holds the setup's own tyre type, or tarmac
// when that is no tyre type either. Callers rely on this when they take front().
std::vector<int> QorSetupSubmenu::GetOfferedTyres(const SpecialData* pStage, const QorCarSetup& setup)
{
    std::vector<int> offered;
    if (pStage) {
        for (const int eTyre : pStage->m_aAllowedTyres) {
            // a value that names no tyre type offers nothing, and would shift the choices
            // after it onto the wrong presets
            if (IsTyreType(eTyre) && std::find(offered.begin(), offered.end(), eTyre) == offered.end())
                offered.push_back(eTyre);
        }
    }
    // a stage without a list of tyres keeps the car on its own tyres
    if (offered.empty())
        offered.push_back(IsTyreType(setup.m_uTyreType) ? int{setup.m_uTyreType} : int{QorTyreType::TYPE_TARMAC});
    return offered;
}

void QorSetupSubmenu::ShowOnPreview(const QorCarSetup& setup)
{
    if (m_pCarPreview)
        m_pCarPreview->RequestSetup(setup);
}

void QorSetupSubmenu::LoadSavedSetup(QorMenuCarPreview* pPreview, const SpecialData* pStage)
{
    // Both are kept before the profile test, so the submenu knows its preview and stage even when
    // no setup can be loaded.
    m_pCarPreview = pPreview;
    m_pStage = pStage;
    QorProfile* pProfile = QorProfile::Get();
    if (!pProfile) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorSetupSubmenu::LoadSavedSetup", "No profile: the setup stays as it is");
        return;
    }
    QorSaveRecord& record = pProfile->GetRecord();
    m_Setup = record.m_CurrentSetup;
    // A stored setup with a real tyre type is taken as it is, even if the stage does not offer it;
    // RebuildPresets deals with that case.
    if (IsTyreType(m_Setup.m_uTyreType))
        return;
    m_Setup = LastValidated(record, GetOfferedTyres(m_pStage, m_Setup).front());
    // Stored at once because Open reads the current setup from the record again and would
    // otherwise bring back the one without a tyre type.
    pProfile->SetCurrentSetup(m_Setup);
    ShowOnPreview(m_Setup);
}

// Lists the tyre choices first and the slots after them, an order ApplyChosenPreset counts on.
// With tyres 0 and 2 offered and three slots on tyres 2, 1 and 0, the line holds four choices:
// tyre 0, tyre 2, slot 0 and slot 2. m_aOfferedSlots is then 0, 2, which leads a choice back to
// its slot.
void QorSetupSubmenu::RebuildPresets()
{
    Line* pLine = GetLine(kPresetLine);
    const QorSaveRecord* pRecord = Record();
    if (!pLine || !pRecord)
        return;
    m_aOfferedTyres = GetOfferedTyres(m_pStage, m_Setup);
    m_aOfferedSlots.clear();
    pLine->m_aChoices.clear();
    pLine->m_abLocked.clear();
    // Stays 0, the first offered tyre, when the setup's own tyre type is not among the choices.
    pLine->m_iSelectedChoice = 0;
    for (const int eTyre : m_aOfferedTyres) {
        Choice choice = MakeChoice(QorMenuText(kTyreTexts[eTyre]), kPresetSkinset, kTyreTextures[eTyre], CHOICE_PLAIN);
        choice.m_iValue = eTyre;
        // Read before the push, the size is the index this choice is about to get.
        if (eTyre == m_Setup.m_uTyreType)
            pLine->m_iSelectedChoice = static_cast<int>(pLine->m_aChoices.size());
        pLine->m_aChoices.push_back(std::move(choice));
    }
    const QorProfile* pProfile = QorProfile::Get();
    for (int n = 0; n < UsedSlots(*pRecord); ++n) {
        const int eTyre = pRecord->m_aSlots[static_cast<size_t>(n)].m_uTyreType;
        // Setups on tyres the stage does not offer are left out, so slot numbers and choice
        // positions can differ.
        if (std::find(m_aOfferedTyres.begin(), m_aOfferedTyres.end(), eTyre) == m_aOfferedTyres.end())
            continue;
        char acTexture[16];
        std::snprintf(acTexture, sizeof(acTexture), "Preset%d", n % QorSaveRecord::kSlotCount + 1);
        // pProfile needs no test here: Record() gave a record above, which it does only when there
        // is a profile.
        pLine->m_aChoices.push_back(MakeChoice(pProfile->GetSetupSlotName(n), kPresetSkinset, acTexture, CHOICE_PLAIN));
        m_aOfferedSlots.push_back(n);
    }
    // What the line shows is what validating stores: a setup on tyres the stage does not
    // offer takes the preset of the tyre choice the line starts on.
    if (std::find(m_aOfferedTyres.begin(), m_aOfferedTyres.end(), m_Setup.m_uTyreType) == m_aOfferedTyres.end()) {
        // Changes the working copy and the preview only; the record keeps its setup until the
        // player validates.
        m_Setup = LastValidated(*pRecord, m_aOfferedTyres.front());
        ShowOnPreview(m_Setup);
    }
}

void QorSetupSubmenu::Open()
{
    m_iSelected = kPresetLine;
    // Starts again from the stored setup, dropping a preset that was shown but not validated. This
    // must come before RebuildPresets, which picks the starting choice from m_Setup's tyre type.
    if (const QorSaveRecord* pRecord = Record())
        m_Setup = pRecord->m_CurrentSetup;
    QorVoiceOver::Play(QorVoiceOver::s_pInstance, kVoiceOver);
    RebuildPresets();
    QorPagedSubmenu::Open();
}

// Turns the line's selected choice into a setup, previewed but not yet stored. Choices below the
// number of offered tyres are tyre types and the rest index m_aOfferedSlots: with two tyres,
// choice 3 is entry 1 of that list.
void QorSetupSubmenu::ApplyChosenPreset()
{
    const Line* pLine = GetLine(kPresetLine);
    const QorSaveRecord* pRecord = Record();
    if (!pLine || !pRecord)
        return;
    const int iChoice = pLine->m_iSelectedChoice;
    const int iTyreChoices = static_cast<int>(m_aOfferedTyres.size());
    if (iChoice >= 0 && iChoice < iTyreChoices) {
        m_Setup = LastValidated(*pRecord, m_aOfferedTyres[static_cast<size_t>(iChoice)]);
    } else {
        const int iSlotChoice = iChoice - iTyreChoices;
        const int iSlot = iSlotChoice >= 0 && iSlotChoice < static_cast<int>(m_aOfferedSlots.size())
                              ? m_aOfferedSlots[static_cast<size_t>(iSlotChoice)]
                              : -1;
        // The list of slots dates from the last rebuild, so the slot is checked against the
        // present count too. On failure m_Setup and the preview stay as they were.
        if (iSlot < 0 || iSlot >= UsedSlots(*pRecord)) {
            QMU_LOG_FN(Core::LOG_ERROR, 0, "QorSetupSubmenu::ApplyChosenPreset", "Choice %d names no preset", iChoice);
            return;
        }
        m_Setup = pRecord->m_aSlots[static_cast<size_t>(iSlot)];
    }
    ShowOnPreview(m_Setup);
}

// Stores the setup before the base class validates, so that whatever runs from there finds it in
// the profile.
void QorSetupSubmenu::Validate()
{
    if (QorProfile* pProfile = QorProfile::Get())
        pProfile->SetCurrentSetup(m_Setup); // a setup without tyre type stays out of the per-tyre blocks
    QorPagedSubmenu::Validate();
}

// The record still holds the last stored setup, so reading it back undoes the presets tried since,
// on the car as well.
void QorSetupSubmenu::Cancel()
{
    if (const QorSaveRecord* pRecord = Record())
        m_Setup = pRecord->m_CurrentSetup;
    ShowOnPreview(m_Setup);
    QorPagedSubmenu::Cancel();
}

void QorSetupSubmenu::Close(CallbackPtr pCallback)
{
    QorVoiceOver* pVoice = QorVoiceOver::s_pInstance;
    if (pVoice && pVoice->IsPlaying())
        QorVoiceOver::Stop(pVoice);
    QorPagedSubmenu::Close(std::move(pCallback));
}

// The callbacks and the setup are given on each opening, before the menu is shown. The garage
// starts from m_Setup, so a chosen preset not yet validated can be edited. The car is the
// preview's current one, else the pending one, and stays null without a preview.
void QorSetupSubmenu::OpenGarage()
{
    m_pGarage->SetGarageCancelCallback(QorMakeGuardedCallback(m_pLife, &QorSetupSubmenu::OnGarageCancelled, this));
    m_pGarage->SetConfirmCallback(QorMakeGuardedCallback(m_pLife, &QorSetupSubmenu::OnGarageConfirmed, this));
    const CarData* pCar = nullptr;
    if (m_pCarPreview)
        pCar = m_pCarPreview->GetCurrentCar().pCar ? m_pCarPreview->GetCurrentCar().pCar
                                                   : m_pCarPreview->GetPendingCar().pCar;
    m_pGarage->InitFromSetup(m_Setup, m_pStage, pCar);
    QMUGuiManager::GetInstance()->OpenMenu(m_pGarage.get());
}

void QorSetupSubmenu::OnGarageConfirmed()
{
    m_Setup = m_pGarage->GetEditSetup();
    QMUGuiManager::GetInstance()->PopBack();
    if (QorProfile* pProfile = QorProfile::Get()) {
        pProfile->SetCurrentSetup(m_Setup);
        pProfile->AutoSave(0, true); // the kept setup is there on the next start too
    }
    // Runs after the setup is stored, so the owner can read it from the profile. A result other
    // than 0 ends the method without touching the preview.
    if (m_pValidateCallback && m_pValidateCallback->Invoke() != 0)
        return; // the owner took over and shows what it wants
    ShowOnPreview(m_Setup);
}

// Takes the stored setup before the garage closes and writes it back afterwards, so a change made
// to the profile in between does not last. The final Cancel then shows it on the car and leaves
// this submenu as well.
void QorSetupSubmenu::OnGarageCancelled()
{
    QorProfile* pProfile = QorProfile::Get();
    if (pProfile)
        m_Setup = pProfile->GetRecord().m_CurrentSetup;
    QMUGuiManager::GetInstance()->PopBack();
    if (pProfile)
        pProfile->SetCurrentSetup(m_Setup);
    Cancel();
}

// Returns 0 once the player has tyres and levels, or 0x10000 without a profile, with the player
// unchanged.
int QorSetupSubmenu::GiveRacePlayerTheProfileSetup(QorRacePlayer& player, const SpecialData* pStage)
{
    QorProfile* pProfile = QorProfile::Get();
    if (!pProfile) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorSetupSubmenu::GiveRacePlayerTheProfileSetup",
                   "No profile: the race player keeps its setup");
        return 0x10000;
    }
    QorSaveRecord& record = pProfile->GetRecord();
    QorCarSetup setup = record.m_CurrentSetup;
    const std::vector<int> offered = GetOfferedTyres(pStage, setup);
    if (std::find(offered.begin(), offered.end(), setup.m_uTyreType) == offered.end()) {
        // no tyre type, or tyres the stage forbids: the stage's first tyres, as the menus show
        setup = LastValidated(record, offered.front());
        // The replacement goes into the profile as well, so the menus and the race agree on the
        // setup.
        pProfile->SetCurrentSetup(setup);
    }
    player.m_uTyreType = setup.m_uTyreType;
    // clamp: a damaged level drives the nearest level the garage reaches
    for (int i = 0; i < QorCarSetup::kPartCount; ++i)
        player.m_auSetupLevels[i] = std::min(setup.m_auLevels[static_cast<size_t>(i)], kMaxLevel);
    return 0;
}
