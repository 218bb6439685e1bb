// The HUD's bonus and malus panels of a points challenge: one panel per kind of action,
// chained under the score panel while the action lasts; a commit moves the running points
// into the score and lets the panel leave. The race statistics of the followed car drive
// them; the HUD mutex guards the chain because the panels' end callbacks come from Flash.
#include "game/hud/QorHUDBonusMalus.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "game/enums/QorGameEnums.h"
#include "game/hud/QorHUD.h"
#include "game/race/QorRaceManager.h"
#include "platform/core/Log.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/GuiResources.h"
#include "platform/locale/LocaleManager.h"
#include "platform/math/MathHelpers.h"

using namespace Brenmor;

namespace {

// The rows are indexed by QorHudEvent, so their order must follow the enumeration. Off-road
// carries its malus id in both title columns, as its modifier stays 0 and no bonus title can be
// chosen for it.
constexpr QorHudEventDesc kEvents[E_HUD_EVENT_COUNT] = {
    {"E_DRIFT", "Derapage", "EVENT_MODIFICATION_DRIFT_BONUS", "EVENT_MODIFICATION_DRIFT_MALUS"},
    {"E_JUMP", "Sauts", "EVENT_MODIFICATION_JUMP_BONUS", "EVENT_MODIFICATION_JUMP_MALUS"},
    {"E_DAMAGE", "Dommages", "EVENT_MODIFICATION_DAMAGE_BONUS", "EVENT_MODIFICATION_DAMAGE_MALUS"},
    {"E_OFF_ROAD", "HorsPiste", "EVENT_MODIFICATION_OFF_ROAD_MALUS", "EVENT_MODIFICATION_OFF_ROAD_MALUS"},
};

std::u16string NumberText(int iValue)
{
    // The longest int, -2147483648, takes 11 characters and a terminator, so 16 hold any value;
    // digits and sign are ASCII and widen one to one.
    char acText[16];
    std::snprintf(acText, sizeof(acText), "%d", iValue);
    const std::string s(acText);
    return std::u16string(s.begin(), s.end());
}

// The panels' end callbacks, one per kind (the callback type takes no argument).
void DriftDone(QorHUD& hud) { hud.OnBonusMalusPanelDone(E_DRIFT); }
void JumpDone(QorHUD& hud) { hud.OnBonusMalusPanelDone(E_JUMP); }
void DamageDone(QorHUD& hud) { hud.OnBonusMalusPanelDone(E_DAMAGE); }
void OffRoadDone(QorHUD& hud) { hud.OnBonusMalusPanelDone(E_OFF_ROAD); }
// Same order as the kinds: CommitBonusMalusPoints picks the end callback with the kind as index,
// and a swapped entry would take another kind's panel off the HUD.
void (*const kDoneActions[E_HUD_EVENT_COUNT])(QorHUD&) = {DriftDone, JumpDone, DamageDone, OffRoadDone};

} // namespace

const QorHudEventDesc* GetHudEventDesc(int iKind)
{
    // GetBonusMalusPanel relies on this range check before it indexes the panels, so a kind
    // outside the table becomes a null panel instead of a read past the array.
    return iKind >= 0 && iKind < E_HUD_EVENT_COUNT ? &kEvents[iKind] : nullptr;
}

// Reads the race manager's current event at each call, so the answer follows a change of event.
// Off-road and unknown kinds fall to the default of 0.
int GetHudEventModifier(int iKind)
{
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    if (!pRaces)
        return 0;
    const QorEvent& event = pRaces->m_CurrentEvent;
    switch (iKind) {
    case E_DRIFT:
        return event.m_iDriftDistancePoints;
    case E_JUMP:
        return event.m_iJumpDistancePoints;
    case E_DAMAGE:
        return event.m_iDamagePoints;
    default:
        return 0;
    }
}

const char* GetHudEventTitle(int iKind)
{
    const QorHudEventDesc* pDesc = GetHudEventDesc(iKind);
    if (!pDesc)
        return "";
    // A modifier of exactly 0 counts as a malus: 5 gives the bonus id, 0 and -5 give the malus id.
    return GetHudEventModifier(iKind) > 0 ? pDesc->pBonusTitle : pDesc->pMalusTitle;
}

// Makes one stopped panel per kind without adding it to the HUD; UpdateBonusMalusPoints does that
// when the action starts. The titles are chosen here from the current event, so the event must be
// set before this runs. The first failure returns its status and leaves the later kinds unbuilt.
int QorHUD::BuildBonusMalusPanels()
{
    const Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance();
    for (int iKind = 0; iKind < E_HUD_EVENT_COUNT; ++iKind) {
        FlashPtr pPanel(new Graphics::FlashRenderer());
        if (int iStatus = pPanel->CreateFromFile(kMalusBonusScene, kEvents[iKind].pName)) {
            QMU_LOG(Core::LOG_ERROR, 0, "QorHUD::BuildBonusMalusPanels : cannot build %s", kMalusBonusScene);
            return iStatus;
        }
        pPanel->Stop();
        pPanel->AddSkin("Defis_Modificateurs", kModifiersSkinset, kEvents[iKind].pSkin, Graphics::HC_HUDCOORDS_0,
                        Graphics::PIVOT_CENTER, Graphics::PIVOT_CENTER);
        if (pLocale) {
            const std::u16string sTitle = pLocale->GetString16(GetHudEventTitle(iKind));
            pPanel->FillSublabel("TXT_MalusBonus_Titre", (sTitle + u" :").c_str());
        }
        m_bonusMalus.apPanels[static_cast<size_t>(iKind)] = pPanel;
    }
    // The chain starts empty, so the first panel to be attached goes into the score panel's dummy.
    m_bonusMalus.pLast = nullptr;
    return 0;
}

void QorHUD::ShowScorePanel()
{
    // The score panel appears only in a weekly challenge whose event keeps a score, and starts
    // from the event's initial score.
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    if (!m_pHudRoot || !pRaces || pRaces->GetGameMode() != QorGameMode::MODE_WEEKLY_CHALLENGE ||
        pRaces->m_CurrentEvent.m_bNoScore)
        return;
    m_pHudRoot->SubAutoplay("HUD_Pts", "appear");
    m_pHudRoot->FillSublabel("HUD_Pts.TXT_Points_Titre", u"Score");
    m_pHudRoot->FillSublabel("HUD_Pts.TXT_Points", NumberText(pRaces->m_CurrentEvent.m_iInitialScore).c_str());
}

int QorHUD::SetScorePoints(float fScore)
{
    if (m_pHudRoot)
        m_pHudRoot->FillSublabel("HUD_Pts.TXT_Points", NumberText(Math::ToIntegerClamped<int>(fScore)).c_str());
    return 0;
}

Graphics::FlashRenderer* QorHUD::GetBonusMalusPanel(QorHudEvent eKind) const
{
    return GetHudEventDesc(eKind) ? m_bonusMalus.apPanels[static_cast<size_t>(eKind)].Get() : nullptr;
}

bool QorHUD::IsBonusMalusAttached(QorHudEvent eKind) const
{
    const Graphics::FlashRenderer* pPanel = GetBonusMalusPanel(eKind);
    // Having a parent is what marks a panel as on show: attaching gives it one and
    // OnBonusMalusPanelDone takes it away, so there is no separate flag to keep in step.
    return pPanel && pPanel->GetParent() != nullptr;
}

// The first call of an action attaches its panel, later ones refresh the number. The sign picks
// bonus or malus, with 0 as malus, and the label shows the size alone: -120 reads "120" on a malus
// panel.
void QorHUD::UpdateBonusMalusPoints(float fPoints, QorHudEvent eKind)
{
    std::lock_guard<std::mutex> lock(m_bonusMalusMutex);
    Graphics::FlashRenderer* pPanel = GetBonusMalusPanel(eKind);
    if (!pPanel)
        return;
    if (!pPanel->GetParent())
        AttachBonusMalusPanel(eKind, fPoints > 0.f);
    else if (pPanel->IsPlaying())
        pPanel->SmoothGoto(fPoints > 0.f ? "bonus_disappear_start" : "malus_disappear_start");
    pPanel->FillSublabel("TXT_MalusBonus_Points", NumberText(Math::ToIntegerClamped<int>(std::fabs(fPoints))).c_str());
}

// Hangs the panel inside the last attached one, or in the score panel when the chain is empty:
// drift then jump puts drift in "HUD_Pts" and jump inside drift. The caller must already hold the
// mutex, which is not recursive, so locking it here would block.
void QorHUD::AttachBonusMalusPanel(QorHudEvent eKind, bool bBonus)
{
    Graphics::FlashRenderer* pPanel = GetBonusMalusPanel(eKind);
    if (!pPanel)
        return;
    int iStatus = 0;
    if (m_bonusMalus.pLast)
        iStatus = m_bonusMalus.pLast->AddSubNode("Element_MalusBonus", pPanel);
    else if (m_pHudRoot)
        iStatus = m_pHudRoot->AddSubNode("HUD_Pts.Element_MalusBonus", pPanel);
    else
        return;
    // On failure pLast keeps its old value, so the chain stays intact and the next points update
    // tries to attach again.
    if (iStatus != 0 || !pPanel->GetParent()) {
        QMU_LOG(Core::LOG_ERROR, 0, "QorHUD::AttachBonusMalusPanel : no Element_MalusBonus to hold the %s panel",
                kEvents[eKind].pName);
        return;
    }
    m_bonusMalus.pLast = pPanel;
    pPanel->AutoPlay(bBonus ? "bonus_appear" : "malus_appear");
}

void QorHUD::CommitBonusMalusPoints(float fScore, bool bBonus, QorHudEvent eKind)
{
    std::lock_guard<std::mutex> lock(m_bonusMalusMutex);
    Graphics::FlashRenderer* pPanel = GetBonusMalusPanel(eKind);
    if (!pPanel || !pPanel->GetParent())
        return;
    if (m_pHudRoot) {
        m_pHudRoot->FillSublabel("HUD_Pts.TXT_Points", NumberText(Math::ToIntegerClamped<int>(fScore)).c_str());
        m_pHudRoot->SubAutoplay("HUD_Pts", "change");
    }
    // The panel stays in the chain while it plays its exit; the end callback then reaches
    // OnBonusMalusPanelDone, which unlinks it.
    pPanel->AutoPlay(bBonus ? "bonus_disappear" : "malus_disappear", MakeCallback(kDoneActions[eKind]));
}

// Takes a finished panel out and closes the gap. With jump inside drift, the end of drift moves
// jump into the score panel's dummy and jump stays last; the end of jump makes drift the last
// again. It locks the mutex itself, so a caller must not hold it.
void QorHUD::OnBonusMalusPanelDone(QorHudEvent eKind)
{
    std::lock_guard<std::mutex> lock(m_bonusMalusMutex);
    Graphics::FlashRenderer* pPanel = GetBonusMalusPanel(eKind);
    if (!pPanel)
        return;
    Graphics::HudNode* pHolder = pPanel->GetParent(); // the dummy the panel sits in
    if (!pHolder)
        return;
    FlashPtr pKeep(pPanel); // unlinking drops the holder's reference
    if (m_bonusMalus.pLast == pPanel) {
        // The panel the dummy belongs to, or none when it is the score panel's dummy.
        Graphics::HudNode* pOwner = pHolder->GetParent();
        // Cleared before the search, so that when no panel owns the dummy the chain counts as
        // empty.
        m_bonusMalus.pLast = nullptr;
        for (const FlashPtr& pOther : m_bonusMalus.apPanels)
            if (pOther.Get() == pOwner)
                m_bonusMalus.pLast = pOther.Get();
    } else {
        // The panel attached inside this one moves up into the dummy that held this one.
        for (const FlashPtr& pOther : m_bonusMalus.apPanels) {
            Graphics::HudNode* pOtherHolder = pOther ? pOther->GetParent() : nullptr;
            if (pOther.Get() != pPanel && pOtherHolder && pOtherHolder->GetParent() == pPanel) {
                // This reference keeps the inner panel alive while it changes parents.
                FlashPtr pMoved(pOther.Get());
                pHolder->AddNode(pMoved.Get());
                break;
            }
        }
    }
    // Unlinking comes after the inner panel has moved up; done first, it would take the rest of
    // the chain off the HUD too.
    pPanel->Unlink();
    pPanel->Stop();
}
