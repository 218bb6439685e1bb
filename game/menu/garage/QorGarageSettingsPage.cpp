/*
 * Draws one garage page of setup parts as gauges and moves the selected gauge one step at a time.
 * Create collects the parts of the page's category from the race manager's factory, and their
 * pointers then serve as keys to the step and step-count maps. FillItem places a cell's gauge
 * directly at its step, while MoveLeft and MoveRight store the new step and let
 * AnimateSelectedGauge move the highlighted gauge there. The category must be set before Create,
 * and a part's step count before its step, because SetStep clamps against the count.
 */
#include "game/menu/garage/QorGarageSettingsPage.h"

#include <algorithm>
#include <cstdio>

#include "game/race/QorRaceManager.h"
#include "game/race/data/CarData.h"
#include "game/sound/QorMenuSoundPlayer.h"
#include "platform/core/WString.h"
#include "platform/engine/GameEngine.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/locale/LocaleManager.h"

using namespace Brenmor;
using Graphics::FlashRenderer;
using Graphics::HudNode;

namespace {

constexpr int kSpecialistAchievement = 29; // ACHIEVEMENT_SPECIALIST
// Steps count from 0, so 4 is the fifth position and the middle of nine.
constexpr uint8_t kDefaultStep = 4;

// A null node or a child that is not a FlashRenderer gives null, so callers need a single test.
FlashRenderer* SceneAt(HudNode* pNode, const char* pPath)
{
    return pNode ? dynamic_cast<FlashRenderer*>(pNode->GetChild(pPath)) : nullptr;
}

std::u16string Text(int iLocalisationId)
{
    return Core::LocaleManager::GetInstance()->GetString16(iLocalisationId);
}

// "Contenu.<path>" or "ContenuP.<path>".
std::string ContentPath(bool bPrevious, const char* pPath)
{
    return std::string(bPrevious ? "ContenuP." : "Contenu.") + pPath;
}

} // namespace

QorGarageSettingsPage::QorGarageSettingsPage()
{
    m_apParts.reserve(5);
    // Every part of the game data starts at the middle step until the garage fills the page.
    if (const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance) {
        const auto& factory = pRaces->GetCarParameterFactory();
        // Written straight into the map, for parts of all categories: no counts are known yet, and
        // SetStep would clamp the 4 to 0.
        for (uint32_t u = 0; u < factory.GetCount(); ++u)
            m_Steps[factory.GetElementAt(u)] = kDefaultStep;
    }
}

QorGarageSettingsPage::~QorGarageSettingsPage() = default;

int QorGarageSettingsPage::Create(QorNavigationMenu* pOwner, HudNode* pRoot)
{
    if (const int iStatus = QorNavigationSubmenu::Create(pOwner, pRoot))
        return iStatus;
    // The highlight has two content clips, "ContenuP" and "Contenu", and both gauges need the
    // selection look.
    if (FlashRenderer* pSelection = GetSelectionNode()) {
        pSelection->SubAutoplay("ContenuP.Jauge", "selection");
        pSelection->SubAutoplay("Contenu.Jauge", "selection");
        pSelection->StopSubFlash("FlecheG");
        pSelection->StopSubFlash("FlecheD");
    }
    // A page without a category keeps its part list as it is. Setting the category after Create
    // does not collect the parts.
    if (m_eCategory == kNoCategory)
        return 0;
    // Emptied first, so that a second Create does not list each part twice.
    m_apParts.clear();
    if (const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance) {
        const auto& factory = pRaces->GetCarParameterFactory();
        for (uint32_t u = 0; u < factory.GetCount(); ++u) {
            const CarParameter* pPart = factory.GetElementAt(u);
            // Only the pointer is kept, so the factory's elements must outlive the page.
            if (pPart && pPart->m_eCategory == m_eCategory)
                m_apParts.push_back(pPart);
        }
    }
    return 0;
}

const CarParameter* QorGarageSettingsPage::GetSelectedPart() const
{
    return m_iSelected >= 0 && m_iSelected < GetItemCount() ? m_apParts[static_cast<size_t>(m_iSelected)] : nullptr;
}

Brenmor::StringId QorGarageSettingsPage::GetWantedCamera() const
{
    const CarParameter* pPart = GetSelectedPart();
    return pPart && !pPart->m_Camera.IsEmpty() ? pPart->m_Camera : QorNavigationSubmenu::GetWantedCamera();
}

uint8_t QorGarageSettingsPage::GetStep(const CarParameter* pPart) const
{
    // A lookup with find does not add an entry for an unknown part, as operator[] would.
    const auto it = m_Steps.find(pPart);
    return it != m_Steps.end() ? it->second : 0;
}

uint8_t QorGarageSettingsPage::GetStepCount(const CarParameter* pPart) const
{
    const auto it = m_StepCounts.find(pPart);
    return it != m_StepCounts.end() ? it->second : 0;
}

void QorGarageSettingsPage::SetStep(const CarParameter* pPart, uint8_t uStep)
{
    // clamp: a gauge never shows a step past its last one, whatever the caller computed
    const uint8_t uCount = std::max<uint8_t>(GetStepCount(pPart), 1);
    // With 5 steps, a wanted 6 becomes 4. With no count set yet the result is 0, so the count has
    // to come first.
    m_Steps[pPart] = std::min<uint8_t>(uStep, static_cast<uint8_t>(uCount - 1));
}

void QorGarageSettingsPage::SetStepCount(const CarParameter* pPart, uint8_t uCount) { m_StepCounts[pPart] = uCount; }

std::string QorGarageSettingsPage::GetBrakeBiasLabel(int iStep, int& iFrameOffset)
{
    // Step 0 gives "Left_4" with offset 0, step 1 gives "Left_3" with offset 1, step 5 gives
    // "Right_2". A negative step is treated as 0, and anything above 7 gives "_END".
    iFrameOffset = iStep >= 1 && iStep <= 3 ? 1 : 0;
    char acLabel[16];
    // Tested before the ranges, since the last one would turn step 4 into "Right_1".
    if (iStep == 4)
        return "Etape0";
    if (iStep <= 3) {
        std::snprintf(acLabel, sizeof(acLabel), "Left_%d", 4 - std::max(iStep, 0));
        return acLabel;
    }
    if (iStep <= 7) {
        std::snprintf(acLabel, sizeof(acLabel), "Right_%d", iStep - 3);
        return acLabel;
    }
    return "_END";
}

void QorGarageSettingsPage::FillItem(HudNode* pCell, int iIndex, bool bPrevious)
{
    if (!pCell)
        return;
    // The way out for a cell without a part; it has to come before the index is used on m_apParts.
    if (!ShowCell(pCell, iIndex >= 0 && iIndex < GetItemCount()))
        return;
    const CarParameter& part = *m_apParts[static_cast<size_t>(iIndex)];
    // The highlight uses its own variants of the same clips, such as "reglage_S" in place of
    // "reglage".
    const bool bSelection = pCell == GetSelectionNode();
    const bool bBrakeBias = IsBrakeBias(part);
    const uint8_t uStep = GetStep(&part);
    const int iCount = GetStepCount(&part);

    pCell->FillSublabel(ContentPath(bPrevious, "TXT_Content").c_str(), u"");
    pCell->SubAutoplay(bPrevious ? "ContenuP" : "Contenu",
                       bBrakeBias ? (bSelection ? "freins_S" : "freins") : (bSelection ? "reglage_S" : "reglage"));
    // The piece and its shadow play the same label, so the two always match.
    const std::string sPieceAnim = part.m_sAnim + "_b";
    pCell->SubAutoplay(ContentPath(bPrevious, "Piece").c_str(), sPieceAnim.c_str());
    pCell->SubAutoplay(ContentPath(bPrevious, "Pieces_Ombres").c_str(), sPieceAnim.c_str());
    pCell->FillSublabel(bPrevious ? "TXT_TitreP" : "TXT_Titre", Text(part.m_iNameId).c_str());

    // Only the part's own gauge is drawn: a cell drawn before with the other kind of gauge
    // must not keep showing that gauge's end labels.
    pCell->StopSubFlash(ContentPath(bPrevious, bBrakeBias ? "Jauge" : "JaugeFreins").c_str());
    if (!bBrakeBias) {
        char acGauge[24];
        // The step count picks the gauge drawing: nine steps give "selection_9" on the highlight
        // and "base_9" elsewhere.
        std::snprintf(acGauge, sizeof(acGauge), bSelection ? "selection_%d" : "base_%d", iCount);
        pCell->SubAutoplay(bSelection ? ContentPath(bPrevious, "Jauge").c_str() : "Contenu.Jauge", acGauge);
        pCell->FillSublabel(ContentPath(bPrevious, "Jauge.TXT_InfoG").c_str(), Text(part.m_iLowerId).c_str());
        pCell->FillSublabel(ContentPath(bPrevious, "Jauge.TXT_InfoD").c_str(), Text(part.m_iUpperId).c_str());
        // GotoTime is given frames here: step 4 is 4 x 0.125 = 0.5 on the clock, which is frame 15
        // at 30 frames a second.
        for (const char* pChild : {"Jauge.Barre", "Jauge.Fleches"}) {
            if (FlashRenderer* pGauge = SceneAt(pCell, ContentPath(bPrevious, pChild).c_str()))
                pGauge->GotoTime(uStep * kClockPerStep * pGauge->GetFrameRate());
        }
        return;
    }
    pCell->SubAutoplay(ContentPath(bPrevious, "JaugeFreins").c_str(), bSelection ? "selection" : "idle");
    pCell->SubAutoplay(ContentPath(bPrevious, "JaugeFreins.Nom").c_str(), "Freins");
    pCell->FillSublabel(ContentPath(bPrevious, "JaugeFreins.Nom.TXT_Arriere").c_str(), Text(part.m_iLowerId).c_str());
    pCell->FillSublabel(ContentPath(bPrevious, "JaugeFreins.Nom.TXT_Avant").c_str(), Text(part.m_iUpperId).c_str());
    int iOffset = 0;
    // Bar and arrows share the label, but only the bar adds the offset: at step 2 it stands one
    // frame after "Left_2" and the arrows exactly on it.
    const std::string sLabel = GetBrakeBiasLabel(uStep, iOffset);
    if (FlashRenderer* pBar = SceneAt(pCell, ContentPath(bPrevious, "JaugeFreins.Barre").c_str()))
        pBar->GotoTime(static_cast<float>(pBar->GetLabelFrame(sLabel.c_str()) + iOffset));
    if (FlashRenderer* pArrows = SceneAt(pCell, ContentPath(bPrevious, "JaugeFreins.Fleches").c_str()))
        pArrows->GotoTime(static_cast<float>(pArrows->GetLabelFrame(sLabel.c_str())));
}

std::u16string QorGarageSettingsPage::GetShownValue(int iEntry) const
{
    if (iEntry < 0 || iEntry >= GetItemCount())
        return std::u16string();
    const CarParameter* pPart = m_apParts[static_cast<size_t>(iEntry)];
    char acValue[24];
    // Steps are stored from 0 and shown from 1. A part without step or count reads "1/1".
    std::snprintf(acValue, sizeof(acValue), "%d/%d", GetStep(pPart) + 1, std::max<int>(GetStepCount(pPart), 1));
    return Core::Utf8ToWide(acValue);
}

// Aims at the same positions as FillItem, but with the smooth calls and only in the highlight's
// "Contenu" clip. Without a highlight it does nothing.
void QorGarageSettingsPage::AnimateSelectedGauge(const CarParameter& part, uint8_t uStep)
{
    FlashRenderer* pSelection = GetSelectionNode();
    if (IsBrakeBias(part)) {
        int iOffset = 0;
        const std::string sLabel = GetBrakeBiasLabel(uStep, iOffset);
        if (FlashRenderer* pBar = SceneAt(pSelection, "Contenu.JaugeFreins.Barre"))
            pBar->SmoothGotoTime(static_cast<float>(pBar->GetLabelFrame(sLabel.c_str()) + iOffset));
        if (FlashRenderer* pArrows = SceneAt(pSelection, "Contenu.JaugeFreins.Fleches"))
            pArrows->SmoothGotoTime(static_cast<float>(pArrows->GetLabelFrame(sLabel.c_str())));
        return;
    }
    for (const char* pChild : {"Contenu.Jauge.Barre", "Contenu.Jauge.Fleches"}) {
        // Takes the clock value itself, so the frame rate is not multiplied in as it is for
        // GotoTime.
        if (FlashRenderer* pGauge = SceneAt(pSelection, pChild))
            pGauge->SmoothGotoClock(uStep * kClockPerStep);
    }
}

void QorGarageSettingsPage::UnlockSpecialist()
{
    if (Game::GameEngine* pEngine = Game::GameEngine::s_pInstance)
        pEngine->UnlockAchievement(0, kSpecialistAchievement);
}

void QorGarageSettingsPage::MoveLeft()
{
    const CarParameter* pPart = GetSelectedPart();
    if (!pPart)
        return;
    const uint8_t uStep = GetStep(pPart);
    // Leaves before the sound and the achievement, and keeps the unsigned step from wrapping from
    // 0 to 255.
    if (uStep == 0)
        return;
    QorMenuSoundPlayer::Play(QorMenuSoundPlayer::s_pInstance, QorGuiSound::Tweak);
    m_Steps[pPart] = static_cast<uint8_t>(uStep - 1);
    AnimateSelectedGauge(*pPart, static_cast<uint8_t>(uStep - 1));
    // moving the brake bias towards the rear is not a tuning feat
    if (!IsBrakeBias(*pPart))
        UnlockSpecialist();
}

void QorGarageSettingsPage::MoveRight()
{
    const CarParameter* pPart = GetSelectedPart();
    if (!pPart)
        return;
    const uint8_t uStep = GetStep(pPart);
    // The last step is the count minus 1: with nine steps, step 8 is refused because 8 + 1 reaches
    // 9. A part without a count cannot move at all.
    if (uStep + 1 >= GetStepCount(pPart))
        return;
    QorMenuSoundPlayer::Play(QorMenuSoundPlayer::s_pInstance, QorGuiSound::Tweak);
    m_Steps[pPart] = static_cast<uint8_t>(uStep + 1);
    AnimateSelectedGauge(*pPart, static_cast<uint8_t>(uStep + 1));
    // Unlike MoveLeft, this makes no exception for the brake bias.
    UnlockSpecialist();
}
