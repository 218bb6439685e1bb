/*
 * Drives the HUD's race clock, the gap shown at each checkpoint, the penalty text and the network
 * countdowns. BuildChrono finds the labels once and keeps them in m_chrono, and BuildNetworkChrono
 * must follow it because it reuses the time node. The gap, the penalty and the end-of-race
 * countdown share one label and one timeline, so each has to give way to the next: a split's end
 * callback brings the penalty back, and the countdown waits for the timeline to come to rest.
 * Checkpoint times gathered on the way are offered to the profile as a best run at the finish.
 */
#include "game/hud/QorHUD.h"

#include "game/enums/QorGameEnums.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorReplayManager.h"
#include "game/race/QorVehicleRaceStats.h"
#include "platform/core/Log.h"
#include "platform/engine/GameEngine.h"
#include "platform/engine/QMUScriptEventManager.h"
#include "platform/engine/QMUUtils.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/locale/LocaleManager.h"
#include "platform/math/MathHelpers.h"
#include "platform/online/NetworkManager.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace Brenmor;

namespace {

// The build steps return 0 on success and pass any other status up as a failure.
constexpr int kStatusFailed = 0x10000;
constexpr int kNetworkStateRacePlaying = 13;
constexpr int kNetworkStateRaceGameResults = 15;

// Widens byte by byte, which is right for ASCII only; translated text comes from the locale
// manager as 16-bit strings instead.
std::u16string Widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// A format with a single conversion leaves b unused, which printf allows. Text past 63 characters
// would be cut, not overrun the buffer.
std::u16string Printf(const char* pFormat, int a, int b = 0)
{
    char acText[64];
    std::snprintf(acText, sizeof(acText), pFormat, a, b);
    return Widen(acText);
}

// Gives -1 in place of a text id when there is no locale manager.
int LocaId(const char* pKey)
{
    Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance();
    return pLocale ? pLocale->GetLocaId(pKey) : -1;
}

// Gives the network manager only while a session is active, so callers use a null result as the
// test for a race played offline.
const Game::NetworkManager* Network()
{
    const Game::GameEngine* pEngine = Game::GameEngine::s_pInstance;
    const Game::NetworkManager* pNetwork = pEngine ? pEngine->GetNetworkManager() : nullptr;
    return pNetwork && pNetwork->IsSessionActive() ? pNetwork : nullptr;
}

Graphics::HudTextLabel* FindLabel(const Graphics::HudNode* pParent, const char* pName)
{
    // The cast gives null both when there is no such child and when the child is not a text label,
    // so one null test covers the two cases.
    return pParent ? dynamic_cast<Graphics::HudTextLabel*>(pParent->GetChild(pName)) : nullptr;
}

// The frame halfway between two labels' first frames.
float HalfwayFrame(const Graphics::FlashRenderer& flash, const char* pFrom, const char* pTo)
{
    // Frames 40 and 60 give 50; the result is a float because an odd sum such as 101 falls between
    // two frames.
    return 0.5f * static_cast<float>(flash.GetLabelFrame(pFrom) + flash.GetLabelFrame(pTo));
}

} // namespace

// Worked through, -1.234 gives a whole part of 1 and a fraction of 0.23399997; times 1000 plus the
// slack that is 234.00097, so the text is " 1.234". A gap of 12.34 seconds gives "12.3".
std::u16string QorHUD::FormatSplit(float fGapSeconds)
{
    // The gap is shown without its sign (that goes to "TXT_PlusMinus"): thousandths under
    // ten seconds, tenths above.
    const float a = std::fabs(fGapSeconds);
    // Clamping matters here because converting a float outside the range of int directly is
    // undefined in C++.
    const int iWhole = Math::ToIntegerClamped<int>(a); // a gap from a damaged record may be any float
    const float fFraction = a - static_cast<float>(iWhole);
    // a gap of whole milliseconds is not exact in float seconds (1.234 is 1.23399997): a
    // thousandth of slack keeps its last digit, never past the digit's range
    if (a < 10.f)
        return Printf("%2d.%03d", iWhole, std::min(999, Math::ToIntegerClamped<int>(fFraction * 1000.f + 1e-3f)));
    return Printf("%2d.%01d", iWhole, std::min(9, Math::ToIntegerClamped<int>(fFraction * 10.f + 1e-3f)));
}

// Whole seconds, with the rest dropped by the integer division: 5000 ms gives "+05" and 12500 ms
// gives "+12".
std::u16string QorHUD::FormatPenalty(int iPenaltyMs) { return Printf("+%02d", iPenaltyMs / 1000); }

// Looks up the time node's labels and creates the red penalty message. The node, the clock label
// and the check-in label are required, and a scene without one of them fails the build. Errors
// return at once, leaving in m_chrono what was found so far.
int QorHUD::BuildChrono()
{
    m_chrono.pTime = m_pHudRoot ? m_pHudRoot->GetSymbol("Time") : nullptr;
    if (!m_chrono.pTime) {
        QMU_LOG(Core::LOG_ERROR, 0, "QorHUD::BuildChrono : no Time node");
        return kStatusFailed;
    }
    Graphics::FlashRenderer& time = *m_chrono.pTime;
    time.FillSublabel("TXT_Time", LocaId("GAMEHUD_TIME"));
    time.FillSublabel("TXT_Penalty", LocaId("MENU_INGAME_INFO_PENALTY"));
    m_chrono.pChrono = FindLabel(&time, "TXT_Chrono");
    if (!m_chrono.pChrono) {
        QMU_LOG(Core::LOG_ERROR, 0, "QorHUD::BuildChrono : no TXT_Chrono label");
        return kStatusFailed;
    }
    m_chrono.pChrono->SetText(Widen(kZeroTime));
    time.FillSublabel("TXT_Seconds", u"s");
    m_chrono.pCheckIn = FindLabel(&time, "TXT_TCCheckIn");
    if (!m_chrono.pCheckIn) {
        QMU_LOG(Core::LOG_ERROR, 0, "QorHUD::BuildChrono : no TXT_TCCheckIn label");
        return kStatusFailed;
    }
    m_chrono.pCheckIn->SetText(u"00.00");
    // Optional, unlike the two labels above: the build goes on without it, and the code that
    // writes the sign tests the pointer first.
    m_chrono.pPlusMinus = FindLabel(&time, "TXT_PlusMinus");

    Graphics::FlashRenderer::Desc desc;
    if (int iStatus = Graphics::GetFlashResourceManager()->Load(kPenaltyMessageScene, desc.pResource))
        return iStatus;
    desc.eAnchor = Graphics::PIVOT_TOP_LEFT;
    desc.ePivot = Graphics::PIVOT_TOP_LEFT;
    FlashPtr pMessage(new Graphics::FlashRenderer());
    if (int iStatus = pMessage->Create(desc))
        return iStatus;
    pMessage->SetColor(Math::Color{1.f, 0.f, 0.f, 1.f});
    m_chrono.pPenaltyText = FindLabel(pMessage.Get(), "TXT_Content");
    if (m_chrono.pPenaltyText)
        m_chrono.pPenaltyText->SetColorMode(2);
    // Left stopped until ShowRespawnPenalty plays it.
    pMessage->Stop();
    if (QMUGuiManager* pGui = QMUGuiManager::GetInstance())
        pGui->GetHudItemList(0)->AddNode(pMessage.Get());
    m_chrono.pPenaltyMessage = pMessage;
    return 0;
}

// Runs after BuildChrono, whose time node it takes over for the end-of-race countdown. The results
// countdown has a node of its own, and only that one is required here.
int QorHUD::BuildNetworkChrono()
{
    m_chrono.pNetworkTime = m_chrono.pTime;
    if (m_chrono.pNetworkTime)
        m_chrono.pNetworkTime->FillSublabel("TXT_Seconds", u"s");
    m_chrono.pElementChrono = m_pHudRoot ? m_pHudRoot->GetSymbol("Element_Chrono") : nullptr;
    if (!m_chrono.pElementChrono) {
        QMU_LOG(Core::LOG_ERROR, 0, "QorHUD::BuildNetworkChrono : no Element_Chrono node");
        return kStatusFailed;
    }
    m_chrono.pElementChrono->FillSublabel("TXT_Second", u"s");
    m_chrono.pElementChrono->Stop();
    return 0;
}

// While a replay runs, the clock follows the replay's time; otherwise it follows the running time
// of the followed car, or shows 0 when there are no race statistics.
void QorHUD::UpdateChrono()
{
    const QorReplayManager* pReplay = QorReplayManager::s_pSingletonInstance;
    if (pReplay && pReplay->IsReplaying())
        ShowChronoTime(Math::ToIntegerClamped<int>(pReplay->GetReplayTime()));
    else
        ShowChronoTime(m_pRaceStats ? m_pRaceStats->m_iRunningTime : 0);
}

void QorHUD::ShowChronoTime(int iTimeMs)
{
    // Shown every frame: written and widened in place, nothing allocated.
    char acNarrow[QMUUtils::kTimeTextSize];
    // Times below 1 ms, negative ones included, are shown as zero.
    const size_t uLength = QMUUtils::FormatTimeMs(iTimeMs >= 1 ? iTimeMs : 0, acNarrow);
    char16_t acText[QMUUtils::kTimeTextSize];
    // The loop runs up to and including uLength so that the terminator is copied too. Going
    // through unsigned char keeps a byte above 127 from being sign-extended into a wrong
    // character.
    for (size_t u = 0; u <= uLength; ++u)
        acText[u] = static_cast<char16_t>(static_cast<unsigned char>(acNarrow[u]));
    if (m_chrono.pChrono)
        m_chrono.pChrono->SetText(acText);
    if (m_speedo.pInCarChrono)
        m_speedo.pInCarChrono->SetText(acText);
}

// The pointer leads into the profile's own record, so it is for immediate use and not for keeping.
// It is null in a network session and when the stage has no best run yet.
const int* QorHUD::GetBestRunTimes() const
{
    const QorProfile* pProfile = QorProfile::Get();
    const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    if (!pProfile || !pManager || Network())
        return nullptr;
    const QorProfile::BestRun* pRun = pProfile->GetBestRun(pManager->m_iRallyIndex, pManager->m_iSpecialIndex);
    return pRun ? pRun->aiCheckpointTimes.data() : nullptr;
}

void QorHUD::KeepFinishedRun()
{
    if (m_bRunKept || !m_pRaceStats || !m_pRaceStats->IsFinished())
        return;
    // Set before the checks below, so a finished run is considered once, even when it is then
    // refused.
    m_bRunKept = true;
    const QorRace* pRace = GetCurrentRace();
    QorProfile* pProfile = QorProfile::Get();
    const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    // only the local driver's own finish is a best run: not a given-up run, nor a car
    // watched in a network race
    if (!pRace || !pProfile || !pManager || Network() || m_pRaceStats->m_bAbandoned ||
        pRace->GetLocalPlayerRaceStats() != m_pRaceStats)
        return;
    QorProfile::BestRun run;
    run.iTotalTime = m_pRaceStats->GetTotalTime();
    // These times were collected by CrossCheckpoint as the run went on, and they become the
    // reference for later runs through GetBestRunTimes.
    std::copy(m_aiRunCheckpointTimes.begin(), m_aiRunCheckpointTimes.end(), run.aiCheckpointTimes.begin());
    if (pProfile->KeepBestRun(pManager->m_iRallyIndex, pManager->m_iSpecialIndex, run))
        QMU_LOG(Core::LOG_INFO, 1, "QorHUD : best run of the stage kept (%d ms)", run.iTotalTime);
}

// Compares the split just made with a leader's, shows the gap, settles the sector's result and
// moves the progress bar on. For splits of 30000 and 65000 ms against 31000 and 64000, the gap is
// +1000 ms, shown as "+" and " 1.000"; the section took 35000 ms against 33000, so the sector is
// marked as lost.
void QorHUD::CrossCheckpoint()
{
    QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    if (pManager && pManager->GetGameMode() == QorGameMode::MODE_ONLINE) {
        // Online every entry's checkpoint times are those its car has made so far.
        for (QorRacePlayer& player : pManager->m_aRacePlayers) {
            Va2Vehicle* pVehicle = pManager->GetVehicleByPlayerIndex(player.m_iKey);
            if (const Va2VehicleRaceStats* pStats = pVehicle ? pVehicle->m_pRaceStats : nullptr)
                std::copy(std::begin(pStats->m_aiCheckPointSplits), std::end(pStats->m_aiCheckPointSplits),
                          player.m_aiCheckpointTimes);
        }
    }
    const int s = m_iDisplayedSector;
    if (m_pRaceStats && !m_pRaceStats->IsFinished()) {
        const int n = m_pRaceStats->m_iNbCheckPointValidated;
        // The checkpoint's index is one less than the number validated, so it is -1 before the
        // first one.
        const int c = n - 1;
        auto split = [this, n](int i) {
            // Reads outside the validated splits give 0, so the first section is measured from the
            // start of the race.
            return i >= 0 && i < n && i < Va2VehicleRaceStats::kMaxCheckPoints ? m_pRaceStats->m_aiCheckPointSplits[i] : 0;
        };
        const int iCheckpointTime = split(c);
        if (c >= 0 && c < static_cast<int>(m_aiRunCheckpointTimes.size()))
            m_aiRunCheckpointTimes[static_cast<size_t>(c)] = iCheckpointTime;
        const int iSectionTime = iCheckpointTime - split(c - 1);
        const QorRacePlayer* pLeader =
            pManager ? pManager->GetLeadingPlayerAtCheckpoint(c, static_cast<int>(pManager->m_iCurrentPlayer)) : nullptr;
        // Without another driver at the checkpoint the player races their own best run.
        const int* piReference = pLeader ? pLeader->m_aiCheckpointTimes : GetBestRunTimes();
        if (piReference) {
            auto leaderTime = [piReference](int i) {
                // The -1 for an index out of range fails the "above 0" test below, so no gap is
                // shown against a time that does not exist.
                return i >= 0 && i < QorRacePlayer::kCheckpointCount ? piReference[i] : -1;
            };
            const int iLeaderTime = leaderTime(c);
            // the gap at the checkpoint's own time: the running time has moved on by the
            // frame the HUD sees the crossing
            const int iGap = iCheckpointTime - iLeaderTime;
            const float h = static_cast<float>(iGap) / 1000.f;
            // A tie counts as ahead and gets the minus sign.
            const bool bAhead = h <= 0.f;
            if (iLeaderTime > 0) {
                if (m_chrono.pCheckIn)
                    m_chrono.pCheckIn->SetText(FormatSplit(h));
                if (m_chrono.pPlusMinus)
                    m_chrono.pPlusMinus->SetText(bAhead ? u"-" : u"+");
                // The texts are already written at this point; with the timer option off the time
                // node is stopped instead of animated.
                if (IsOptionOn(eHudOptionItemTimer))
                    PlaySplitResult(bAhead);
                else if (m_chrono.pTime)
                    m_chrono.pTime->Stop();
            }
            const int iLeaderSection = c - 1 >= 0 ? iLeaderTime - leaderTime(c - 1) : 0;
            QMU_LOG(Core::LOG_INFO, 1, "QorHUD::CrossCheckpoint : iCheckpointTime = %d / iBestSectionTime = %d",
                    iSectionTime, iLeaderSection);
            // A sector can only be turned to lost here; an equal section time leaves its result as
            // it was.
            if (iLeaderSection > 0 && iLeaderSection < iSectionTime && s >= 0 && s < kSectorCount)
                m_abSectorResults[s] = false;
        }
    }
    const bool bProgress = IsOptionOn(eHudOptionItemProgressBar);
    // Played after the comparison above, because the gauge reads the sector result that the
    // comparison may have changed.
    if (bProgress && s >= 0 && s < kSectorCount) {
        if (m_progress.apGauges[s])
            m_progress.apGauges[s]->AutoPlay(m_abSectorResults[s] ? "success" : "fail");
        if (m_progress.apMarks[s])
            m_progress.apMarks[s]->AutoPlay("idle");
    }
    // After the last sector there is no next mark to bring in and no arrow to show.
    if (!m_pRaceStats || s + 1 >= m_pRaceStats->m_iCheckPointCount)
        return;
    if (bProgress && s + 1 < kSectorCount && m_progress.apMarks[s + 1])
        m_progress.apMarks[s + 1]->AutoPlay("appear");
    const int iMode = pManager ? pManager->GetGameMode() : QorGameMode::MODE_NONE;
    if (iMode == QorGameMode::MODE_HOTSEAT || Network())
        ShowSectorArrow(pManager ? static_cast<int>(pManager->m_iCurrentPlayer) : 0, s + 1);
}

void QorHUD::PlaySplitResult(bool bAhead)
{
    // The split has overwritten the label that the penalty uses, so the end of the animation calls
    // RefreshPenaltyDisplay to write a standing penalty back.
    if (m_chrono.pTime)
        m_chrono.pTime->AutoPlay(bAhead ? "tcci_good" : "tcci_bad",
                                 MakeCallback([](QorHUD& hud) { hud.RefreshPenaltyDisplay(); }));
}

// Brings the penalty in with an animation: the timeline jumps to "penalty_start" and runs on to
// the middle of the penalty frames. UpdatePenaltyDisplay goes to the same middle frame without
// that run-in.
void QorHUD::RefreshPenaltyDisplay()
{
    // The penalty shows in whole seconds: under one second there is nothing to show.
    if (!m_pRaceStats || m_pRaceStats->m_iPenalty < 1000)
        return;
    // FormatPenalty writes its own plus sign, so the separate sign label is emptied.
    if (m_chrono.pPlusMinus)
        m_chrono.pPlusMinus->SetText(u"");
    if (m_chrono.pCheckIn)
        m_chrono.pCheckIn->SetText(FormatPenalty(m_pRaceStats->m_iPenalty));
    if (m_chrono.pTime) {
        m_chrono.pTime->GotoLabel("penalty_start");
        m_chrono.pTime->SmoothGotoTime(HalfwayFrame(*m_chrono.pTime, "penalty_start", "penalty_end"));
    }
}

// Sets the timeline straight to the state that fits the option and the penalty. It works on the
// HUD that GetInstance returns and does nothing without one.
void QorHUD::UpdatePenaltyDisplay()
{
    QorHUD* pHud = GetInstance();
    if (!pHud || !pHud->m_chrono.pTime)
        return;
    Graphics::FlashRenderer& time = *pHud->m_chrono.pTime;
    if (!IsOptionOn(eHudOptionItemTimer)) {
        time.Stop();
        return;
    }
    const int iPenalty = pHud->m_pRaceStats ? pHud->m_pRaceStats->m_iPenalty : 0;
    if (iPenalty >= 1000) {
        time.GotoTime(HalfwayFrame(time, "penalty_start", "penalty_end"));
        if (pHud->m_chrono.pPlusMinus)
            pHud->m_chrono.pPlusMinus->SetText(u"");
        if (pHud->m_chrono.pCheckIn)
            pHud->m_chrono.pCheckIn->SetText(FormatPenalty(iPenalty));
    } else {
        // Under one second there is no penalty to show, and "idle_end" is also a rest position
        // from which UpdateNetworkCountdowns can start the end-of-race animation.
        time.GotoLabel("idle_end");
    }
}

void QorHUD::ShowRespawnPenalty()
{
    QorHUD* pHud = GetInstance();
    if (!pHud)
        return;
    if (!IsOptionOn(eHudOptionItemTimer)) {
        if (pHud->m_chrono.pTime)
            pHud->m_chrono.pTime->Stop();
        return;
    }
    if (const FlashPtr& pMessage = pHud->m_chrono.pPenaltyMessage) {
        pMessage->AutoPlay("selection");
        if (pHud->m_chrono.pPenaltyText) {
            Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance();
            const std::u16string sPenalty =
                pLocale ? pLocale->GetString16("MENU_INGAME_INFO_PENALTY") : std::u16string();
            std::u16string sText = sPenalty + u"    +" + Widen(std::to_string(kRespawnPenaltySeconds)) + u" s";
            pHud->m_chrono.pPenaltyText->SetText(sText);
        }
        // The event fires later, so its callback looks the message up again in the HUD it is given
        // instead of capturing the pointer.
        QMUScriptEventManager::AddTimedEvent(kPenaltyMessageTime, MakeCallback([](QorHUD& hud) {
                                                 if (hud.m_chrono.pPenaltyMessage)
                                                     hud.m_chrono.pPenaltyMessage->Stop();
                                             }));
    }
    // The message is temporary; this also puts the total penalty beside the clock.
    pHud->RefreshPenaltyDisplay();
}

// Meant to be called repeatedly, as each call takes the timeline one step further. A negative
// countdown shows nothing.
void QorHUD::UpdateNetworkCountdowns()
{
    const Game::NetworkManager* pNetwork = Network();
    if (!pNetwork)
        return;
    const float fCountdown = pNetwork->GetNetworkCountdown();
    const int iState = pNetwork->GetNetworkState();
    if (iState == kNetworkStateRacePlaying && fCountdown >= 0.f && pNetwork->IsRaceTimeOut() && m_chrono.pNetworkTime) {
        Graphics::FlashRenderer& time = *m_chrono.pNetworkTime;
        const float t = time.GetCurrentTime();
        auto at = [&time](const char* pLabel) { return static_cast<float>(time.GetLabelFrame(pLabel)); };
        // The end-of-race animation starts only from the last frame of another one, so a split on
        // show is not cut short. A penalty rests mid-way, say at 50 of 40 to 60; it is first sent
        // on to 60, and a later call that finds it there starts "endRace".
        if (t == at("idle_end") || t == at("tcci_good_end") || t == at("tcci_bad_end") || t == at("penalty_end"))
            time.AutoPlay("endRace");
        else if (m_pRaceStats && m_pRaceStats->m_iPenalty > 0 && t >= at("penalty_start") && t < at("penalty_end"))
            time.SmoothGoto("penalty_end");
        // Uses the time read at the top, so the countdown takes over the shared label on a call
        // after the one that starts the animation.
        m_chrono.bEndRaceShown = t >= at("endRace_start") && t <= at("endRace_end");
        if (m_chrono.bEndRaceShown && m_chrono.pCheckIn)
            m_chrono.pCheckIn->SetText(Printf("%02d", Math::ToIntegerClamped<int>(fCountdown)));
    }
    if (iState == kNetworkStateRaceGameResults && fCountdown >= 0.f && m_chrono.pElementChrono) {
        // The flag makes the animation start once; without it each call would restart it, while
        // the number below has to be written every time.
        if (!m_chrono.bResultsCountdownStarted) {
            m_chrono.bResultsCountdownStarted = true;
            m_chrono.pElementChrono->AutoPlay("chrono");
        }
        m_chrono.pElementChrono->FillSublabel("TXT_Chrono",
                                              Printf("%02d", Math::ToIntegerClamped<int>(fCountdown)).c_str());
    }
}
