/*
 * Turns the co-driver's calls into a queue of signs and shows the next ones in the HUD's slots.
 * BuildPaceNotes has to run first, since it ties the slots to the scene's nodes. A call enters
 * through OnPaceNoteTriggered or ShowPaceNotes, is recorded, and goes on to QueuePaceNotes, which
 * stores the place of its signs as distances along the followed car's racing line. UpdatePaceNotes
 * compares the car's own distance with the sign at the cursor and moves the cursor on. Wear hides
 * the slots without touching the queue, which goes on advancing meanwhile.
 */
#include "game/hud/QorHUDPaceNotes.h"
#include "game/common/QorTypeCast.h"

#include <algorithm>
#include <cstdio>

#include "game/app/QorGameEngine.h"
#include "game/copilot/QorCopilotData.h"
#include "game/hud/QorHUD.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorVehicleRaceStats.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/core/Log.h"
#include "platform/math/CatmullSpline.h"
#include "platform/object/Actor.h"
#include "platform/render/RenderUtils.h"

using namespace Brenmor;
using Graphics::FlashRenderer;
using Graphics::HudPanel;

namespace {

// Must differ from 0, which BuildPaceNotes returns on success.
constexpr int kStatusFailed = 0x10000;
constexpr int kPassedSlot = QorHUDPaceNotes::kSlotCount - 1; // the sign being passed
// Equal to kPassedSlot in value, but a count and not an index: slots 0 to 4 take the signs still
// ahead.
constexpr int kUpcomingSlots = QorHUDPaceNotes::kSlotCount - 1;
constexpr float kPaceNoteWearSilenced = 1.f; // wear ratio of worn-out electronics
constexpr float kPaceNoteWearRestored = 0.5f; // below it the signs show again

// The followed car's stage spline, or null (no car, no spline, an empty spline).
const GameServices::CatmullSpline* FollowedLine(const QorHUD& hud, const GameServices::Actor*& pCarActor)
{
    const QorVehicleRaceStats* pStats = hud.GetFollowedStats();
    const QorVehicle* pCar = QorTypeCast<QorVehicle>(pStats ? pStats->GetVehicle() : nullptr);
    if (!pCar || !pCar->m_pRacingLine || pCar->m_pRacingLine->GetSegmentCount() == 0 || !pCar->GetOwner())
        return nullptr;
    // Written only on success; callers therefore start with a null pointer.
    pCarActor = pCar->GetOwner();
    return pCar->m_pRacingLine;
}

// Projects the car on the same spline that QueuePaceNotes uses for the trigger, so both distances
// have one origin and can be compared. On false, fDistance keeps its old value.
bool FollowedCarDistance(const QorHUD& hud, float& fDistance)
{
    const QorVehicleRaceStats* pStats = hud.GetFollowedStats();
    const QorVehicle* pCar = QorTypeCast<QorVehicle>(pStats ? pStats->GetVehicle() : nullptr);
    const GameServices::Actor* pCarActor = nullptr;
    const GameServices::CatmullSpline* pLine = FollowedLine(hud, pCarActor);
    if (!pLine || !pCar)
        return false;
    fDistance = pCar->ProjectOnLine(*pLine).fDistance;
    return true;
}

// Keeps the call for the overlay and tools; the oldest leave past the limit.
void RecordCall(QorHUD& hud, QorPaceNoteCall call)
{
    std::vector<QorPaceNoteCall>& calls = hud.m_paceNoteCalls;
    calls.push_back(std::move(call));
    // With 65 calls the erased range ends at begin + 1, so just the oldest goes. The size test
    // also keeps end() - 64 from falling before the start of the list.
    if (calls.size() > QorHUDPaceNotes::kMaxCalls)
        calls.erase(calls.begin(), calls.end() - static_cast<std::ptrdiff_t>(QorHUDPaceNotes::kMaxCalls));
}

bool ShowsPaceNoteText()
{
    return g_pQorGameEngine && g_pQorGameEngine->GetDebugSettings().m_bShowPaceNoteText;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Building

StrongPtr<HudPanel> QorHUD::CreatePaceNotePanel() const
{
    HudPanel::Desc desc;
    desc.position = Graphics::HC_HUDCOORDS_0;
    desc.eAnchor = Graphics::PIVOT_CENTER;
    desc.ePivot = Graphics::PIVOT_CENTER;
    StrongPtr<HudPanel> pPanel(new HudPanel());
    pPanel->Create(desc);
    // the sign's picture is set when a sign fills the slot
    const Graphics::SkinDefinition empty{QorHUDPaceNotes::kDefaultSkin};
    pPanel->SetSkin(m_pNavigationSkinset, empty);
    return pPanel;
}

int QorHUD::BuildPaceNotes()
{
    m_paceNotes.pRoot = m_pHudRoot ? m_pHudRoot->GetSymbol(QorHUDPaceNotes::kRootNode) : nullptr;
    if (!m_paceNotes.pRoot) {
        QMU_LOG(Core::LOG_ERROR, 0, "QorHUD::BuildPaceNotes : no %s node", QorHUDPaceNotes::kRootNode);
        return kStatusFailed;
    }
    for (int i = 0; i < QorHUDPaceNotes::kSlotCount; ++i) {
        char sSign[32], sBackground[32];
        std::snprintf(sSign, sizeof sSign, QorHUDPaceNotes::kSignNodePattern, i);
        std::snprintf(sBackground, sizeof sBackground, QorHUDPaceNotes::kBackgroundNodePattern, i);
        Graphics::HudNode* pIndication = m_paceNotes.pRoot->GetChild(sSign);
        // A missing sign node ends the build with the earlier slots already filled. A missing
        // background is accepted: pBackground is then null, and the slot methods test it before
        // use.
        if (!pIndication) {
            QMU_LOG(Core::LOG_ERROR, 0, "QorHUD::BuildPaceNotes : no %s node", sSign);
            return kStatusFailed;
        }
        // Adding kSlotCount - 1 instead of subtracting 1 keeps the remainder from going negative:
        // node 0 gives (0 + 5) % 6 = slot 5, node 1 gives 6 % 6 = slot 0.
        QorHUDPaceNotes::Slot& slot = m_paceNotes.slots[static_cast<size_t>((i + QorHUDPaceNotes::kSlotCount - 1) %
                                                                            QorHUDPaceNotes::kSlotCount)];
        slot.pSign = CreatePaceNotePanel();
        pIndication->AddNode(slot.pSign.Get());
        slot.pBackground = m_paceNotes.pRoot->GetSymbol(sBackground);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------
// Slots

void QorHUD::SetPaceNoteSlotVisible(int iSlot, bool bVisible)
{
    if (iSlot < 0 || iSlot >= QorHUDPaceNotes::kSlotCount)
        return;
    QorHUDPaceNotes::Slot& slot = m_paceNotes.slots[static_cast<size_t>(iSlot)];
    if (slot.pSign)
        slot.pSign->SetVisible(bVisible);
    // Only hiding touches the background here. The label for a visible sign depends on its queue
    // entry, so ShowPaceNoteSlot starts it.
    if (!bVisible && slot.pBackground)
        slot.pBackground->AutoPlay("idle");
}

// Makes a slot's sign visible and plays the background label of queue entry uIndex. While the
// slots are disabled it hides the slot instead, so callers need not test bSlotsEnabled themselves.
void QorHUD::ShowPaceNoteSlot(int iSlot, size_t uIndex)
{
    const bool bEnabled = m_paceNotes.bSlotsEnabled;
    SetPaceNoteSlotVisible(iSlot, bEnabled);
    if (!bEnabled || iSlot < 0 || iSlot >= QorHUDPaceNotes::kSlotCount || uIndex >= m_paceNotes.queue.skins.size())
        return;
    if (const Graphics::FlashRendererPtr& pBackground = m_paceNotes.slots[static_cast<size_t>(iSlot)].pBackground)
        pBackground->AutoPlay(m_paceNotes.queue.skins[uIndex].c_str());
}

// Sets the sign's picture from queue entry uIndex, then leaves visibility to ShowPaceNoteSlot. The
// picture changes even while the slots are disabled. An index outside the queue leaves the slot as
// it was, so callers hide unused slots separately.
void QorHUD::FillPaceNoteSlot(int iSlot, size_t uIndex)
{
    if (iSlot < 0 || iSlot >= QorHUDPaceNotes::kSlotCount || uIndex >= m_paceNotes.queue.skins.size())
        return;
    if (HudPanel* pSign = m_paceNotes.slots[static_cast<size_t>(iSlot)].pSign.Get()) {
        const std::string& sSkin = m_paceNotes.queue.skins[uIndex];
        const Graphics::SkinDefinition* pSkin =
            m_pNavigationSkinset ? m_pNavigationSkinset->Get()->FindSkin(sSkin) : nullptr;
        // The fallback replaces only the sign's picture; the background is still asked for the
        // label named in the queue.
        const Graphics::SkinDefinition fallback{QorHUDPaceNotes::kDefaultSkin};
        pSign->SetSkin(m_pNavigationSkinset, pSkin ? *pSkin : fallback);
    }
    ShowPaceNoteSlot(iSlot, uIndex);
}

void QorHUD::HidePaceNoteSlots()
{
    for (int i = 0; i < QorHUDPaceNotes::kSlotCount; ++i)
        SetPaceNoteSlotVisible(i, false);
}

// Redraws the slots from the queue. With 8 signs and the cursor at 3, five remain: slots 0 to 4
// show entries 3 to 7 and slot 5 is hidden. With six or more remaining, slot 5 holds an upcoming
// sign too.
void QorHUD::ShowPaceNoteSlotsFromCursor()
{
    const QorHUDPaceNotes::Queue& queue = m_paceNotes.queue;
    const int n = static_cast<int>(std::min<size_t>(QorHUDPaceNotes::kSlotCount, queue.Remaining()));
    for (int i = 0; i < n; ++i)
        FillPaceNoteSlot(i, queue.uCursor + static_cast<size_t>(i));
    for (int i = n; i < QorHUDPaceNotes::kSlotCount; ++i)
        SetPaceNoteSlotVisible(i, false);
}

void QorHUD::DisablePaceNoteSlots()
{
    QorHUD* pHud = GetInstance();
    if (!pHud)
        return;
    pHud->m_paceNotes.bSlotsEnabled = false;
    pHud->HidePaceNoteSlots();
}

// Only lifts the block and redraws nothing: signs appear again when a slot is next filled, by a
// new call, a passed sign or ShowPaceNoteSlotsFromCursor.
void QorHUD::EnablePaceNoteSlots()
{
    if (QorHUD* pHud = GetInstance())
        pHud->m_paceNotes.bSlotsEnabled = true;
}

// Two thresholds keep the signs from flickering around one value. After a ratio of 1 has hidden
// them, 0.7 changes nothing and 0.49 allows them again; on the way up, 0.7 leaves them showing.
void QorHUD::OnPaceNoteWear(float fWearRatio)
{
    const QorHUD* pHud = GetInstance();
    if (!pHud)
        return;
    // once when the ratio reaches 1: the slots are already hidden after that
    if (fWearRatio >= kPaceNoteWearSilenced && pHud->m_paceNotes.bSlotsEnabled)
        DisablePaceNoteSlots();
    else if (fWearRatio < kPaceNoteWearRestored)
        EnablePaceNoteSlots();
}

// ---------------------------------------------------------------------------------------
// The co-driver's calls

void QorHUD::OnPaceNoteTriggered(QorHUD* pHud, const std::vector<float>& distances, const Math::Vector3& triggerPos,
                                 int iNoteIndex)
{
    if (!pHud)
        return;
    // Recorded before the checks below, so a call that ends up showing nothing is still in the
    // list. Signs and texts stay empty here because the index identifies the note.
    RecordCall(*pHud, {{}, {}, distances, triggerPos, iNoteIndex});
    const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    // A negative index has to stop here: the cast to uint32_t below would turn it into a huge
    // position.
    if (!pManager || iNoteIndex < 0)
        return;
    const QorCopilotData* pNote = pManager->GetCopilotDataByIndex(static_cast<uint32_t>(iNoteIndex));
    if (!pNote || pNote->signs.size() != distances.size())
        return;
    pHud->QueuePaceNotes(pNote->signs, triggerPos, pNote->texts, distances);
}

void QorHUD::ShowPaceNotes(const std::vector<std::string>& signs, const Math::Vector3& triggerPos, QorHUD* pHud,
                           const std::vector<std::string>& texts, const std::vector<float>& distances)
{
    if (!pHud)
        return;
    // The -1 marks a call that brings its own signs instead of a table index.
    RecordCall(*pHud, {signs, texts, distances, triggerPos, -1});
    pHud->QueuePaceNotes(signs, triggerPos, texts, distances);
}

// Appends a call's signs behind those still ahead and redraws the slots from the start of the
// list. With the pace-note option off, or with lists of different length, the queue stays exactly
// as it was.
void QorHUD::QueuePaceNotes(const std::vector<std::string>& signs, const Math::Vector3& triggerPos,
                            const std::vector<std::string>& texts, const std::vector<float>& distances)
{
    if (!IsOptionOn(eHudOptionItemPaceNotes))
        return;
    // a note whose distances do not match its signs cannot place them: it shows nothing
    if (signs.size() != distances.size())
        return;
    QorHUDPaceNotes::Queue& queue = m_paceNotes.queue;

    // Keep the signs not passed yet; r of them are still on screen with absolute distances.
    size_t r = 0;
    if (queue.uCursor < queue.skins.size()) {
        // With 5 signs and the cursor at 2, r is 3: the first two entries go and the three left
        // become 0 to 2. The minimum keeps the subtraction from wrapping below zero.
        r = queue.distances.size() - std::min(queue.uCursor, queue.distances.size());
        // Clamps the count for each list by itself, as texts can be shorter than the cursor.
        const auto drop = [n = queue.uCursor](auto& list) {
            list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(std::min(n, list.size())));
        };
        drop(queue.texts);
        drop(queue.skins);
        drop(queue.distances);
        drop(queue.triggerDistances);
    } else {
        queue.Clear();
    }
    // The passed entries are gone from the front, so the next sign is now entry 0. This has to
    // happen before the early return below, or the cursor would skip signs that are still ahead.
    queue.uCursor = 0;

    const GameServices::Actor* pCarActor = nullptr;
    const GameServices::CatmullSpline* pLine = FollowedLine(*this, pCarActor);
    if (!pLine)
        return;
    const float fTrigger = pLine->GetPositionOnSpline(triggerPos).fDistance;

    for (size_t i = 0; i < signs.size(); ++i) {
        if (i < texts.size() && !texts[i].empty())
            queue.texts.push_back(texts[i]);
        // An entry without a sign is left out of all three lists below, which keeps them the same
        // length. Its text, if it has one, was already added, so texts need not line up with them.
        if (signs[i].empty())
            continue;
        queue.skins.push_back(signs[i]);
        queue.distances.push_back(distances[i]);
        // Kept per sign so that DropUnreachedPaceNotes can tell which signs came from a trigger
        // beyond the car.
        queue.triggerDistances.push_back(fTrigger);
    }
    // every new sign becomes absolute, also those past the six slots (they are passed later)
    for (size_t j = r; j < queue.distances.size(); ++j)
        queue.distances[j] += fTrigger;

    const int iShown = static_cast<int>(std::min<size_t>(QorHUDPaceNotes::kSlotCount, queue.distances.size()));
    for (int j = 0; j < iShown; ++j)
        FillPaceNoteSlot(j, static_cast<size_t>(j));
    for (int j = iShown; j < QorHUDPaceNotes::kSlotCount; ++j)
        SetPaceNoteSlotVisible(j, false);
    // Played only when no earlier sign was pending, so a call that arrives among others does not
    // restart the animation.
    if (r == 0 && m_paceNotes.pRoot)
        m_paceNotes.pRoot->AutoPlay("arrivee");
}

// ---------------------------------------------------------------------------------------
// Frame, reset, respawn

int QorHUD::UpdatePaceNotes()
{
    float fCar = 0.f;
    if (!FollowedCarDistance(*this, fCar))
        return 0;
    QorHUDPaceNotes::Queue& queue = m_paceNotes.queue;
    // At most one sign is passed per call, so a car already beyond two signs needs two updates.
    // The comparison is strict: a car exactly at the sign's distance has not passed it yet.
    if (queue.uCursor < queue.skins.size() && queue.uCursor < queue.distances.size() &&
        fCar > queue.distances[queue.uCursor]) {
        // Has to come before the cursor moves, while it still points at the sign just passed.
        FillPaceNoteSlot(kPassedSlot, queue.uCursor);
        ++queue.uCursor;
        const int n = static_cast<int>(std::min<size_t>(kUpcomingSlots, queue.Remaining()));
        SetPaceNoteSlotVisible(n, false);
        for (int i = 0; i < n; ++i)
            FillPaceNoteSlot(i, queue.uCursor + static_cast<size_t>(i));
        if (m_paceNotes.pRoot)
            m_paceNotes.pRoot->AutoPlay("change");
    }

    if (ShowsPaceNoteText() && queue.uCursor < queue.skins.size()) {
        using Graphics::RenderUtils::Printf2D;
        // the texts list holds only the signs that have one: it may be shorter than the signs
        if (queue.uCursor < queue.texts.size())
            Printf2D(100.f, 300.f, Graphics::O_RED, 1.f, "%s", queue.texts[queue.uCursor].c_str());
        if (queue.uCursor + 1 < queue.skins.size() && queue.uCursor + 1 < queue.texts.size())
            Printf2D(100.f, 320.f, Graphics::O_WHITE, 1.f, "next (%s)", queue.texts[queue.uCursor + 1].c_str());
    }
    return 0;
}

void QorHUD::ResetPaceNotes()
{
    QorHUD* pHud = GetInstance();
    if (!pHud)
        return;
    // Clears the queue only: bSlotsEnabled and the recorded calls outlast the reset, so worn
    // electronics still hide the signs of the next run.
    pHud->m_paceNotes.queue.Clear();
    // the queue is empty: no slot keeps a sign of the last run
    pHud->HidePaceNoteSlots();
    if (const Graphics::FlashRendererPtr& pRoot = pHud->m_paceNotes.pRoot) {
        if (IsOptionOn(eHudOptionItemPaceNotes))
            pRoot->AutoPlay("idle");
        else
            pRoot->Stop();
    }
}

// Removes the signs whose trigger lies further along the line than the car, for a car that has
// been set back. Signs called by a trigger at or behind the car stay, and the slots are redrawn
// from the result.
void QorHUD::DropUnreachedPaceNotes()
{
    QorHUD* pHud = GetInstance();
    if (!pHud)
        return;
    pHud->ResetGearLabel();
    float fCar = 0.f;
    if (!FollowedCarDistance(*pHud, fCar))
        return;
    QorHUDPaceNotes::Queue& queue = pHud->m_paceNotes.queue;
    // Texts can be filtered by index only when their count matches the signs; otherwise they are
    // all left out, which affects just the debug overlay.
    const bool bTextsAligned = queue.texts.size() == queue.skins.size();
    QorHUDPaceNotes::Queue kept;
    kept.uCursor = queue.uCursor;
    for (size_t i = 0; i < queue.skins.size() && i < queue.distances.size() && i < queue.triggerDistances.size();
         ++i) {
        // With triggers at 100, 100, 300 and 300 m, the cursor at 3 and the car at 200 m, entries
        // 2 and 3 go. Entry 2 lies before the cursor, which drops to 2, the end of the kept list:
        // nothing is left to pass.
        if (queue.triggerDistances[i] > fCar) {
            // the cursor stays on the same next sign
            if (i < queue.uCursor)
                --kept.uCursor;
            continue;
        }
        kept.skins.push_back(queue.skins[i]);
        kept.distances.push_back(queue.distances[i]);
        kept.triggerDistances.push_back(queue.triggerDistances[i]);
        if (bTextsAligned)
            kept.texts.push_back(queue.texts[i]);
    }
    if (kept.uCursor > kept.skins.size())
        kept.uCursor = kept.skins.size();
    queue = std::move(kept);
    // the dropped signs leave the screen with the queue
    pHud->ShowPaceNoteSlotsFromCursor();
}
