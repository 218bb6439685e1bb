/*
 * Polls the network session and drives one Flash symbol per slot through a show, hold and hide
 * cycle. Create loads the scene and collects the symbols, RefreshPlayers copies names and
 * presence, and Update lets UpdateTalkers compare the session with the stored talkers at
 * intervals. A hidden symbol is stopped; a shown one plays from "idle_start" to "talk_end" and
 * pauses there, and hiding plays it back to "idle_start". The symbols belong to the renderer, so
 * Release drops those pointers before it lets the renderer go.
 */
#include "game/hud/QorMultiTalkOverlay.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/WString.h"
#include "platform/engine/GameContext.h"
#include "platform/engine/GameEngine.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/online/NetworkManager.h"

using namespace Brenmor;

namespace {

// Null while there is no engine; both users test the result.
const Game::NetworkManager* Network()
{
    const Game::GameEngine* pEngine = Game::GameEngine::s_pInstance;
    return pEngine ? pEngine->GetNetworkManager() : nullptr;
}

// A symbol "plays" while it is shown at all: one paused on its talk_end pose still counts.
bool IsShowing(const Graphics::FlashRenderer& symbol) { return !symbol.IsStopped(); }

bool StandsAtTalkEnd(const Graphics::FlashRenderer& symbol)
{
    // A negative label frame counts as "not there", so such a symbol is not sent into its closing
    // animation.
    const int iFrame = symbol.GetLabelFrame("talk_end");
    return iFrame >= 0 && symbol.GetCurrentFrame() == iFrame;
}

} // namespace

QorMultiTalkOverlay* QorMultiTalkOverlay::Create()
{
    auto* pOverlay = new QorMultiTalkOverlay();
    Graphics::FlashRenderer::Desc desc; // the engine's defaults but for the name and pivots
    desc.sName = "MULTITALK";
    desc.eAnchor = Graphics::PIVOT_TOP_RIGHT;
    desc.ePivot = Graphics::PIVOT_TOP_RIGHT;
    if (Graphics::GetFlashResourceManager()->Load(kScenePath, desc.pResource) != 0)
        return pOverlay; // no scene: the overlay stays without a renderer
    Graphics::FlashRendererPtr pRenderer(new Graphics::FlashRenderer());
    if (pRenderer->Create(desc) != 0)
        return pOverlay;
    pOverlay->m_pRenderer = pRenderer;
    if (Graphics::HudNode* pRoot = QMUGuiManager::GetInstance()->GetOverlayRootNode())
        pRoot->AddNode(pRenderer.Get());
    // Symbols count from 1 and slots from 0: "Mic_Player_1" serves slot 0 and "Mic_Player_8" slot
    // 7.
    for (int i = 1; i <= kTalkerCount; ++i) {
        char acName[32];
        std::snprintf(acName, sizeof(acName), "%s%d", "Mic_Player_", i);
        Graphics::FlashRenderer* pSymbol = pRenderer->GetSymbol(acName);
        pOverlay->m_aTalkers[i - 1].pSymbol = pSymbol;
        if (pSymbol)
            pSymbol->Stop();
    }
    return pOverlay;
}

void QorMultiTalkOverlay::Release()
{
    for (Talker& talker : m_aTalkers) {
        if (!talker.pSymbol)
            continue;
        talker.pSymbol = nullptr;
        talker.sName.clear();
        talker.bPresent = false;
        talker.iState = TALK_NONE;
        talker.fHoldTimer = 0.f;
    }
    if (m_pRenderer) {
        m_pRenderer->Unlink();
        m_pRenderer = nullptr;
    }
    // RefreshPlayers also names slots that have no symbol, and the loop above skips those, so
    // their names are emptied here.
    for (Talker& talker : m_aTalkers)
        talker.sName = std::u16string();
}

void QorMultiTalkOverlay::RefreshPlayers()
{
    const Game::NetworkManager* pNetwork = Network();
    for (int iSlot = 0; iSlot < kTalkerCount; ++iSlot) {
        Talker& talker = m_aTalkers[iSlot];
        const Game::NetworkManager::Slot* pSlot = pNetwork ? pNetwork->GetSlot(iSlot) : nullptr;
        talker.sName = pSlot ? Core::Utf8ToWide(pSlot->sPlayerName) : std::u16string();
        talker.bPresent = pSlot != nullptr;
        talker.iState = TALK_NONE;
        talker.fHoldTimer = 0.f;
    }
}

void QorMultiTalkOverlay::Update()
{
    m_fUpdateTimer += QMUGameContext::GetUnmodifiedTime();
    if (m_fUpdateTimer < kUpdatePeriod)
        return;
    // The overshoot is dropped, not carried over: with frames of 0.5 s the looks come 1.0 s apart.
    m_fUpdateTimer = 0.f;
    UpdateTalkers();
}

void QorMultiTalkOverlay::UpdateTalkers()
{
    const Game::NetworkManager* pNetwork = Network();
    // State 0 stands for "no network manager"; it lies outside the active states, so the else
    // branch can use pNetwork without a test.
    const int iState = pNetwork ? pNetwork->GetNetworkState() : 0;
    const Game::GameEngine* pEngine = Game::GameEngine::s_pInstance;
    const bool bActive = (iState >= kStateRaceLoading && iState <= kStateRaceGameResults) ||
                         (iState == kStateInLobby && pEngine && pEngine->GetMode() == 0);

    if (!bActive) {
        for (Talker& talker : m_aTalkers) {
            // Only a symbol resting on "talk_end" is closed; one still opening is left to reach
            // that pose and is closed by a later look.
            if (talker.pSymbol && IsShowing(*talker.pSymbol) && StandsAtTalkEnd(*talker.pSymbol))
                talker.pSymbol->PlayThenStop("talk_end", "idle_start");
        }
    } else {
        for (int iSlot = 0; iSlot < kTalkerCount; ++iSlot) {
            Talker& talker = m_aTalkers[iSlot];
            Graphics::FlashRenderer* pSymbol = talker.pSymbol;
            if (!pSymbol)
                continue;
            // Each look takes off one period, so a hold of 4 s lasts about 4 / 0.8 = five looks.
            talker.fHoldTimer = std::max(0.f, talker.fHoldTimer - kUpdatePeriod);
            const bool bAssigned = pNetwork->IsSlotUsed(iSlot);
            // a dropped player stays marked as gone until the next refresh, whatever the slot says
            const bool bSpeaking = bAssigned && talker.iState != TALK_DISCONNECTED && pNetwork->IsSlotTalking(iSlot);
            const bool bLeaving = !bAssigned && talker.bPresent;
            if (bSpeaking) {
                // The opening starts only from a hidden symbol; while the player keeps talking it
                // stays paused and is not restarted.
                if (!IsShowing(*pSymbol)) {
                    pSymbol->SubAutoplay("Element_Mic", "speak_selection");
                    pSymbol->FillSublabel("TXT_Name", talker.sName.c_str());
                    pSymbol->PlayThenPause("idle_start", "talk_end");
                    talker.fHoldTimer = 0.f;
                    talker.iState = TALK_TALKING;
                }
            } else if (bLeaving) {
                pSymbol->SubAutoplay("Element_Mic", "deco");
                pSymbol->FillSublabel("TXT_Name", talker.sName.c_str());
                pSymbol->PlayThenPause("idle_start", "talk_end");
                // Clearing the flag makes this branch run once per drop-out; it restarts the
                // symbol even if it was showing the player talking.
                talker.bPresent = false;
                talker.fHoldTimer = kLeaveHold;
                talker.iState = TALK_DISCONNECTED;
            } else if (IsShowing(*pSymbol) && talker.fHoldTimer <= 0.f && StandsAtTalkEnd(*pSymbol)) {
                pSymbol->PlayThenStop("talk_end", "idle_start");
                if (talker.iState == TALK_TALKING) {
                    pSymbol->SubAutoplay("Element_Mic", "idle_selection");
                    talker.iState = TALK_NONE;
                }
            }
        }
    }

    // Anchor and pivot get the same corner, so a spectator in states 13 to 15 sees the overlay in
    // the top left instead of the top right.
    if (m_pRenderer) {
        const bool bSpectating = (iState == kStateRacePlaying || iState == kStateRaceFinished ||
                                  iState == kStateRaceGameResults) &&
                                 pNetwork && pNetwork->IsLocalSpectator();
        const Graphics::Pivot ePivot = bSpectating ? Graphics::PIVOT_TOP_LEFT : Graphics::PIVOT_TOP_RIGHT;
        m_pRenderer->SetPivots(ePivot, ePivot);
    }
}
