// The progress bar: five sector gauges (passed sectors won or lost against the leader, the
// current one filling as the car drives), the snapshot marks, and up to eight arrows showing
// where the ghost, the earlier hot-seat players or the other network cars are on the stage.
#include "game/hud/QorHUD.h"
#include "game/common/QorTypeCast.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "game/enums/QorGameEnums.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorVehicleRaceStats.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/engine/GameEngine.h"
#include "platform/gui/GuiResources.h"
#include "platform/locale/LocaleManager.h"
#include "platform/math/CatmullSpline.h"
#include "platform/object/Actor.h"
#include "platform/online/NetworkManager.h"
#include "runtime/racing/paths/Va2Geometry.h"
#include "runtime/racing/race/Va2PortalAction.h"
#include "runtime/racing/race/Va2RacePath.h"

using namespace Brenmor;
using Brenmor::Graphics::FlashRenderer;
using Brenmor::Graphics::HudNode;

namespace {

// One scene serves for all the arrows: BuildProgressBar loads it once and creates the arrow nodes
// from that resource.
constexpr const char* kArrowScenePath = "DATA:/GUI_QOR5/Flash/HUD/HUD_HS_Arrow.fls";
constexpr Graphics::Pivot kArrowAnchor = Graphics::PIVOT_RIGHT;
constexpr Graphics::Pivot kArrowPivot = Graphics::PIVOT_BOTTOM_LEFT;

// Checks the kind before the static_cast, so a null node or a node of another kind gives null.
// Callers can pass the result of a child lookup straight in and test once.
FlashRenderer* AsFlash(HudNode* pNode)
{
    return pNode && pNode->GetKind() == HudNode::Kind::Flash ? static_cast<FlashRenderer*>(pNode) : nullptr;
}

// Numbers count from 1 in the scene, so callers pass index + 1: index 0 with "Gauge_" looks up
// "Gauge_1". A null parent, a missing child or a child of another kind gives null.
FlashRenderer* FindFlash(const HudNode* pParent, const char* pBase, int iNumber)
{
    char acName[32];
    std::snprintf(acName, sizeof(acName), "%s%d", pBase, iNumber);
    return pParent ? AsFlash(pParent->GetChild(acName)) : nullptr;
}

// Label of a player's frame in the arrow and panel scenes. The number counts from 1, so a player
// with key 2 is passed as 3 and gets "J3".
std::string PlayerLabel(int iNumber)
{
    char acLabel[16];
    std::snprintf(acLabel, sizeof(acLabel), "J%d", iNumber);
    return acLabel;
}

bool IsHotSeat(const QorRaceManager* pRaces) { return pRaces && pRaces->m_GameMode == QorGameMode::MODE_HOTSEAT; }

// Returns null unless a session is running, which lets callers use the pointer itself as the test
// for a network race.
const Game::NetworkManager* ActiveNetwork()
{
    const Game::GameEngine* pEngine = Game::GameEngine::s_pInstance;
    const Game::NetworkManager* pNetwork = pEngine ? pEngine->GetNetworkManager() : nullptr;
    return pNetwork && pNetwork->IsSessionActive() ? pNetwork : nullptr;
}

bool IsLocalSpectator(const Game::NetworkManager& network)
{
    const Game::NetworkManager::Slot* pSlot = network.GetSlot(network.GetLocalSlotIndex());
    return pSlot && pSlot->bSpectator;
}

// The car's distance along its stage spline; false without a spline.
bool CarSplineDistance(const QorVehicle* pCar, float& fDistance)
{
    // On false fDistance is left untouched, so callers must check the result before they use it.
    // The result is measured along this car's own m_pRacingLine and can be compared with
    // checkpoint distances taken on that same line.
    if (!pCar || !pCar->m_pRacingLine || pCar->m_pRacingLine->GetSegmentCount() == 0 || !pCar->GetOwner())
        return false;
    fDistance = pCar->ProjectOnLine(*pCar->m_pRacingLine).fDistance;
    return true;
}

// Distance along the spline of race-path entry i (0 the start line, then the checkpoints and
// the end line); false when the entry does not resolve.
bool CheckpointDistance(const QorRace& race, const GameServices::CatmullSpline& line, int i, float& fDistance)
{
    const Va2RacePath* pPath = race.GetRacePath();
    // The sign of i is tested before the cast, because -1 turned into size_t would become a huge
    // index.
    const Va2PortalAction* pPortal = pPath && i >= 0 ? pPath->GetCheckPoint(static_cast<size_t>(i)) : nullptr;
    if (!pPortal || !pPortal->GetOwner() || line.GetSegmentCount() == 0)
        return false;
    // Portals stand still and the bar asks for the same two every frame: the last few
    // answers are kept by curve (its build id is never reused) and position.
    struct Spot {
        // An empty entry has a null pLine, which can't equal the address of a real spline, so
        // unused entries don't match.
        const GameServices::CatmullSpline* pLine = nullptr;
        uint32_t uBuild = 0;
        Math::Vector3 vPosition;
        float fDistance = 0.f;
    };
    // Static, so the entries are shared by every caller, whichever car or curve it asks for. The
    // curve is part of the key because the same portal has a different distance on another spline.
    static std::array<Spot, 8> s_aSpots;
    static size_t s_uNextSpot = 0;
    const Math::Vector3 vPosition = pPortal->GetOwner()->GetPos();
    for (const Spot& spot : s_aSpots) {
        // Exact float comparison is enough here: a portal that stands still gives the same three
        // values on each call, and one that has moved misses and is projected again.
        if (spot.pLine == &line && spot.uBuild == line.GetBuildId() && spot.vPosition.x == vPosition.x &&
            spot.vPosition.y == vPosition.y && spot.vPosition.z == vPosition.z) {
            fDistance = spot.fDistance;
            return true;
        }
    }
    fDistance = line.GetPositionOnSpline(vPosition).fDistance;
    // The array is used as a ring: after entry 7 the index goes back to 0 and the oldest answer is
    // overwritten. A stale entry therefore needs no clearing; it stops matching and is replaced in
    // time.
    s_aSpots[s_uNextSpot] = {&line, line.GetBuildId(), vPosition, fDistance};
    s_uNextSpot = (s_uNextSpot + 1) % s_aSpots.size();
    return true;
}

// Where a car stands on the stage from its validated checkpoints and spline distance, as
// the ghost's arrow shows it; negative when it has no position yet.
float CarStageProgress(const QorRace& race, const QorVehicle* pCar)
{
    // The count of validated checkpoints doubles as the index of the race-path entry where the
    // current sector begins. With 2 validated, the car is between entries 2 and 3. Entry 0 is the
    // start line, so 0 validated also has a valid beginning.
    const Va2VehicleRaceStats* pStats = pCar ? pCar->m_pRaceStats : nullptr;
    const int iCount = race.GetNbCheckPoints();
    float fDistance = 0.f, fFrom = 0.f, fTo = 0.f;
    if (!pStats || pStats->m_iRunningTime < 0)
        return -1.f;
    const int iValidated = pStats->m_iNbCheckPointValidated;
    // The range test comes first, so the two lookups run with an index inside the stage.
    // CarSplineDistance comes before them as well, because it proves that pCar->m_pRacingLine,
    // dereferenced in the next calls, isn't null.
    if (iValidated < 0 || iValidated >= iCount || !CarSplineDistance(pCar, fDistance) ||
        !CheckpointDistance(race, *pCar->m_pRacingLine, iValidated, fFrom) ||
        !CheckpointDistance(race, *pCar->m_pRacingLine, iValidated + 1, fTo))
        return -1.f;
    return QorHUD::StageProgress(fDistance, fFrom, fTo, iValidated, iCount);
}

// Position of the car in the race manager's vehicles (its race player in a network race).
int VehiclePosition(const QorRaceManager* pRaces, const Va2Vehicle* pVehicle)
{
    if (!pRaces || !pVehicle)
        return -1;
    // Searches by pointer first and by network index second. The result is an index into
    // m_aVehicles, or -1 when neither search finds the car.
    const auto it = std::find(pRaces->m_aVehicles.begin(), pRaces->m_aVehicles.end(), pVehicle);
    if (it != pRaces->m_aVehicles.end())
        return static_cast<int>(it - pRaces->m_aVehicles.begin());
    // a network car a spectator's full model stands in for: the place of its session slot
    for (size_t i = 0; pVehicle->m_iNetworkIndex >= 0 && i < pRaces->m_aVehicles.size(); ++i)
        if (pRaces->m_aVehicles[i] && pRaces->m_aVehicles[i]->m_iNetworkIndex == pVehicle->m_iNetworkIndex)
            return static_cast<int>(i);
    return -1;
}

// A checkpoint time of a race player; indices past the table count as -1.
int PlayerCheckpointTime(const QorRacePlayer& player, int i)
{
    return i >= 0 && i < QorRacePlayer::kCheckpointCount ? player.m_aiCheckpointTimes[i] : -1;
}

// Progress goes into the fourth coordinate with its sign turned, while the other three stay 0:
// 0.25 is passed as -0.25. The callers that can hold -1 for "no position" test for it first, since
// here it would be placed like any other value.
void PlaceArrow(FlashRenderer* pArrow, float fProgress)
{
    if (pArrow)
        pArrow->SetPosition(Graphics::HudCoords(0.f, 0.f, 0.f, -fProgress));
}

} // namespace

// Turns a distance into a fraction of the whole bar: first the fraction of the current sector,
// then the sectors already passed are added. The sectors weigh the same on the bar, whatever their
// length on the road.
float QorHUD::StageProgress(float fDistance, float fFrom, float fTo, int iValidated, int iCheckpointCount)
{
    // a sector of no length counts as passed; a stage of one sector runs on its fraction alone
    const float fSector = fTo != fFrom ? (fDistance - fFrom) / (fTo - fFrom) : 1.f;
    // With a distance of 150 between 100 and 200, one checkpoint validated and a count of 5, the
    // sector fraction is 0.5 and the result (0.5 + 1) / 4 = 0.375. The clamp below holds cars
    // before the start line at 0 and larger sums at 1.
    const float fProgress = iCheckpointCount > 1 ? (fSector + static_cast<float>(iValidated)) /
                                                       static_cast<float>(iCheckpointCount - 1)
                                                 : fSector;
    return std::clamp(fProgress, 0.f, 1.f);
}

// Replays an earlier player's run from the recorded times: the arrow stands where that player was
// when the clock showed iRaceTime. No car position is involved, so within a sector the arrow moves
// evenly between two checkpoint times.
float QorHUD::HotSeatProgress(int iRaceTime, const QorRacePlayer& player, int iCheckpointCount)
{
    const int iFinal = QorRaceManager::GetRacePlayerTime(player);
    // A total of 0 means there is no time to replay and the arrow stays at the start. This must be
    // tested before the next comparison, which a total of 0 would pass at once and so send the
    // arrow to the end.
    if (iFinal == 0)
        return 0.f;
    if (iRaceTime >= iFinal)
        return 1.f;
    if (iCheckpointCount <= 0)
        return 0.f;
    // The last sector ends at the player's total and not at the table's entry, which makes the
    // arrow arrive at the same moment as the iRaceTime >= iFinal test above.
    const auto timeAt = [&](int j) { return j == iCheckpointCount - 1 ? iFinal : PlayerCheckpointTime(player, j); };
    int iSector = 0;
    // Keeps the last sector whose starting time has been reached. With times 30000 and 70000, a
    // total of 100000 and a clock of 50000, sectors 0 and 1 have started and 2 has not, so iSector
    // is 1.
    for (int j = 0; j < iCheckpointCount; ++j)
        if (iRaceTime >= (j == 0 ? 0 : timeAt(j - 1)))
            iSector = j;
    const float fFrom = static_cast<float>(iSector == 0 ? 0 : timeAt(iSector - 1));
    const float fTo = static_cast<float>(timeAt(iSector));
    // Continuing that example, 50000 lies halfway between 30000 and 70000, so the fraction is 0.5
    // and the result is (0.5 + 1) / 3 = 0.5.
    const float fSector = RemapRange(fFrom, 0.f, fTo, 1.f, static_cast<float>(iRaceTime), true);
    return (fSector + static_cast<float>(iSector)) / static_cast<float>(iCheckpointCount);
}

// Collects the gauges and marks that the HUD scene already holds, then creates the arrows, which
// it doesn't. Returns 0 on success, 0x10000 when a node is missing, or the status of the failed
// load or creation. A failure stops the work at once, so the nodes stored before it stay in
// m_progress.
int QorHUD::BuildProgressBar()
{
    FlashRenderer* pBar = m_pHudRoot ? AsFlash(m_pHudRoot->GetChild("ProgressBar")) : nullptr;
    if (!pBar)
        return 0x10000;
    m_progress.pBar = FlashPtr(pBar);
    // The option decides what is played, not what is built. The nodes are needed with the bar
    // switched off too, because MirrorProgressBar copies them to another renderer.
    const bool bShown = IsOptionOn(eHudOptionItemProgressBar);
    for (int i = 0; i < kSectorCount; ++i) {
        FlashRenderer* pGauge = FindFlash(pBar, "Gauge_", i + 1);
        FlashRenderer* pMark = FindFlash(pBar, "SnapshotMark_", i + 1);
        if (!pGauge || !pMark)
            return 0x10000;
        m_progress.apGauges[i] = FlashPtr(pGauge);
        m_progress.apMarks[i] = FlashPtr(pMark);
        if (bShown) {
            pMark->SetVisible(true);
            pMark->AutoPlay("idle");
        } else {
            pMark->Stop();
        }
    }

    FlashRenderer::Desc desc;
    // The description is filled once and reused; in the loop just the name changes from one arrow
    // to the next.
    if (const int iStatus = Graphics::GetFlashResourceManager()->Load(kArrowScenePath, desc.pResource))
        return iStatus;
    desc.eAnchor = kArrowAnchor;
    desc.ePivot = kArrowPivot;
    for (int j = 0; j < kArrowCount; ++j) {
        char acName[16];
        std::snprintf(acName, sizeof(acName), "Player_%d", j + 1);
        desc.sName = acName;
        FlashPtr pArrow(new FlashRenderer());
        if (const int iStatus = pArrow->Create(desc))
            return iStatus;
        pBar->AddNode(pArrow.Get());
        // Arrows start hidden and without a position: -1 tells MirrorProgressBar to leave the
        // arrow where it is. StartProgressBar or UpdateProgress shows the ones that have a car or
        // player.
        pArrow->SetVisible(false);
        m_progress.apArrows[j] = pArrow;
        m_progress.afArrowProgress[j] = -1.f;
    }
    if (!bShown)
        pBar->Stop();
    return 0;
}

int QorHUD::BuildHotSeatPlayer()
{
    FlashRenderer* pPanel = m_pHudRoot ? AsFlash(m_pHudRoot->GetChild("HS_Player")) : nullptr;
    HudNode* pText = pPanel ? pPanel->GetChild("TXT_Players") : nullptr;
    // The kind must be tested before the static_cast to HudTextLabel below, since GetChild returns
    // a plain HudNode.
    if (!pPanel || !pText || pText->GetKind() != HudNode::Kind::Text)
        return 0x10000;
    m_progress.pHotSeatPlayer = FlashPtr(pPanel);
    m_progress.pHotSeatText = LabelPtr(static_cast<Graphics::HudTextLabel*>(pText));
    m_progress.pHotSeatText->SetText(u"");
    return 0;
}

void QorHUD::ShowSectorArrow(int iCompetitor, int iSector)
{
    // the bar has five gauges: later sectors of a longer stage show no arrow
    if (iSector < 0 || iSector >= kSectorCount || !m_progress.apGauges[iSector])
        return;
    FlashRenderer* pArrow = m_progress.apGauges[iSector]->GetSymbol("Arrow");
    if (!pArrow)
        return;
    QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    const QorRacePlayer* pPlayer = pRaces ? pRaces->GetRacePlayerByIndex(iCompetitor) : nullptr;
    // iCompetitor is an index into the race players, but the label follows the player's key, which
    // need not be the same number. The index stands in when there is no such player.
    const int iKey = pPlayer ? pPlayer->m_iKey : iCompetitor;
    if (iKey < 0 || iKey >= kArrowCount)
        return; // nobody's arrow: the scene has one label per player
    pArrow->AutoPlay(PlayerLabel(iKey + 1).c_str());
}

// Sets the bar up before the car drives. Arrow j means a different thing in each mode: the vehicle
// at place j in a network race, the player at index j in hot-seat, and for arrow 0 the ghost
// otherwise. UpdateProgress relies on the same pairing.
void QorHUD::StartProgressBar()
{
    const bool bShown = IsOptionOn(eHudOptionItemProgressBar);
    const int s = m_iDisplayedSector;
    if (bShown && s >= 0 && s < kSectorCount && m_progress.apMarks[s])
        m_progress.apMarks[s]->AutoPlay("appear");

    QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    const bool bHotSeat = IsHotSeat(pRaces);
    const Game::NetworkManager* pNetwork = ActiveNetwork();
    if (pRaces && (bHotSeat || pNetwork)) {
        const int iCurrent = static_cast<int>(pRaces->m_iCurrentPlayer);
        if (bHotSeat && m_progress.pHotSeatText && m_progress.pHotSeatPlayer) {
            const QorRacePlayer* pPlayer = pRaces->GetCurrentRacePlayer();
            // A negative key is raised to 0, so that the text id and the label below don't fall
            // before those of the first player.
            const int iKey = pPlayer ? std::max(pPlayer->m_iKey, 0) : 0;
            const Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance();
            const int iFirst = pLocale ? pLocale->GetLocaId("STD_PLAYER_1_SHORT") : -1;
            // Adding the key to the first id works as long as the players' short names have
            // consecutive ids. A failed lookup leaves the text alone.
            if (iFirst >= 0)
                m_progress.pHotSeatText->SetTextId(iFirst + iKey);
            const std::string sLabel = PlayerLabel(iKey + 1);
            m_progress.pHotSeatPlayer->PlayThenPause(sLabel.c_str(), sLabel.c_str());
        }
        ShowSectorArrow(iCurrent, 0);
        if (m_progress.apGauges[0])
            m_progress.apGauges[0]->GotoLabel("current_start");
        if (pNetwork && bShown) {
            const int iLocal = pNetwork->GetLocalSlotIndex();
            const int iVehicles = std::min(static_cast<int>(pRaces->m_aVehicles.size()), kArrowCount);
            for (int i = 0; i < iVehicles; ++i) {
                const Va2Vehicle* pVehicle = pRaces->m_aVehicles[static_cast<size_t>(i)];
                const int iSlot = pVehicle ? pVehicle->m_iNetworkIndex : -1;
                // Skips empty places, cars without a session slot and the local car. The arrow
                // isn't made visible here: UpdateProgress does that on its next pass, once it has
                // checked the slot for a spectator.
                if (!pVehicle || !pNetwork->GetSlot(iSlot) || iSlot == iLocal || !m_progress.apArrows[i])
                    continue;
                const std::string sLabel = PlayerLabel(i + 1);
                m_progress.apArrows[i]->PlayThenPause(sLabel.c_str(), sLabel.c_str());
                m_progress.afArrowProgress[i] = 0.f;
                PlaceArrow(m_progress.apArrows[i].Get(), 0.f);
            }
        }
        // Players below the current index have had their turn and have times to replay. The first
        // player has nobody to race against; with iCurrent at 2, arrows 0 and 1 are shown.
        if (bHotSeat && iCurrent > 0 && bShown) {
            for (int j = 0; j < std::min(iCurrent, kArrowCount); ++j) {
                const QorRacePlayer* pPlayer = pRaces->GetRacePlayerByIndex(j);
                FlashRenderer* pArrow = m_progress.apArrows[j].Get();
                if (!pArrow)
                    continue;
                pArrow->SetVisible(true);
                const std::string sLabel = PlayerLabel((pPlayer ? pPlayer->m_iKey : j) + 1);
                pArrow->PlayThenPause(sLabel.c_str(), sLabel.c_str());
                m_progress.afArrowProgress[j] = 0.f;
                PlaceArrow(pArrow, 0.f);
            }
        }
    }

    // The ghost borrows arrow 0, which in hot-seat belongs to the first player, hence the mode
    // test here and in UpdateProgress.
    if (pRaces && pRaces->m_pGhostCar && m_progress.apArrows[0] && bShown && !bHotSeat) {
        FlashRenderer* pArrow = m_progress.apArrows[0].Get();
        pArrow->SetVisible(true);
        const std::string sLabel = PlayerLabel(pRaces->m_iGhostPlayerIndex + 1);
        pArrow->PlayThenPause(sLabel.c_str(), sLabel.c_str());
        m_progress.afArrowProgress[0] = 0.f;
        PlaceArrow(pArrow, 0.f);
    }
}

// Moves the gauge and the arrows to match the cars. The positions are stored in m_progress whether
// or not the bar is shown, because MirrorProgressBar reads them; the option guards the drawing.
// Without a spline under the HUD's car nothing is updated, the other players' arrows included.
void QorHUD::UpdateProgress()
{
    QorRace* pRace = GetCurrentRace();
    const QorVehicle* pCar = QorTypeCast<QorVehicle>(m_pRaceStats ? m_pRaceStats->GetVehicle() : nullptr);
    float fCarDistance = 0.f;
    if (!pRace || !CarSplineDistance(pCar, fCarDistance))
        return;
    const bool bShown = IsOptionOn(eHudOptionItemProgressBar);
    const int iCount = pRace->GetNbCheckPoints();
    const int s = m_iDisplayedSector;

    // the current sector's gauge fills between its two checkpoints
    float fFrom = 0.f, fTo = 0.f;
    FlashRenderer* pGauge = s >= 0 && s < kSectorCount ? m_progress.apGauges[s].Get() : nullptr;
    if (s < iCount && pGauge && CheckpointDistance(*pRace, *pCar->m_pRacingLine, s, fFrom) &&
        CheckpointDistance(*pRace, *pCar->m_pRacingLine, s + 1, fTo)) {
        const float fFirst = static_cast<float>(pGauge->GetLabelFrame("current_start"));
        const float fLast = static_cast<float>(pGauge->GetLabelFrame("current_end"));
        // Maps road distance to an animation frame. With the sector from 100 to 200, labels at
        // frames 10 and 50 and the car at 150, the gauge goes to frame 30.
        m_progress.fGaugeFrame = RemapRange(fFrom, fFirst, fTo, fLast, fCarDistance, true);
        if (bShown)
            pGauge->GotoTime(m_progress.fGaugeFrame);
    }

    QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    if (!pRaces)
        return;
    const bool bHotSeat = IsHotSeat(pRaces);
    const QorVehicle* pGhost = pRaces->m_pGhostCar;
    if (pGhost && pGhost->m_pRacingLine && !bHotSeat) {
        const float fProgress = CarStageProgress(*pRace, pGhost);
        // a ghost not yet started keeps the place it was given at the countdown
        if (fProgress >= 0.f) {
            m_progress.afArrowProgress[0] = fProgress;
            if (bShown)
                PlaceArrow(m_progress.apArrows[0].Get(), fProgress);
        }
    }

    const Game::NetworkManager* pNetwork = ActiveNetwork();
    if (bHotSeat) {
        // Capped at the number of arrows, since j also indexes apArrows and afArrowProgress.
        const int iCurrent = std::min(static_cast<int>(pRaces->m_iCurrentPlayer), kArrowCount);
        for (int j = 0; j < iCurrent; ++j) {
            const QorRacePlayer* pPlayer = pRaces->GetRacePlayerByIndex(j);
            if (!pPlayer)
                continue;
            // The current run's clock is set against the times the earlier players recorded, so
            // their arrows move as if all had started together.
            const float fProgress = HotSeatProgress(pRace->GetRaceTime(), *pPlayer, iCount);
            m_progress.afArrowProgress[j] = fProgress;
            if (bShown)
                PlaceArrow(m_progress.apArrows[j].Get(), fProgress);
        }
    } else if (pNetwork) {
        const int iLocal = pNetwork->GetLocalSlotIndex();
        const int iVehicles = std::min(static_cast<int>(pRaces->m_aVehicles.size()), kArrowCount);
        for (int i = 0; i < iVehicles; ++i) {
            FlashRenderer* pArrow = m_progress.apArrows[i].Get();
            // The list holds base-class pointers. An empty place or a vehicle of another type
            // gives null here and is skipped.
            const auto* pVehicle = dynamic_cast<const QorVehicle*>(pRaces->m_aVehicles[static_cast<size_t>(i)]);
            if (!pArrow || !pVehicle)
                continue;
            const int iSlot = pVehicle->m_iNetworkIndex;
            if (iSlot == iLocal) {
                // the local car has no arrow of its own; a spectator's is hidden
                if (IsLocalSpectator(*pNetwork))
                    pArrow->SetVisible(false);
                continue;
            }
            const Game::NetworkManager::Slot* pSlot = pNetwork->GetSlot(iSlot);
            // A player who left the session or only watches loses the position, so a mirrored bar
            // no longer places that arrow either.
            if (!pSlot || pSlot->bSpectator) {
                m_progress.afArrowProgress[i] = -1.f;
                pArrow->Stop();
                continue;
            }
            pArrow->SetVisible(bShown);
            const float fProgress = CarStageProgress(*pRace, pVehicle);
            // Unlike the ghost's, a negative value is stored here. The arrow on the HUD stays at
            // its last place, while MirrorProgressBar skips placing its copy.
            m_progress.afArrowProgress[i] = fProgress;
            if (fProgress >= 0.f && bShown)
                PlaceArrow(pArrow, fProgress);
        }
    }
}

void QorHUD::PlaySnapshotUsed()
{
    auto* pHud = dynamic_cast<QorHUD*>(Va2BaseHUD::s_pInstance);
    if (!pHud)
        return;
    // Comes before the option test, so the pace notes are reset even when the progress bar is
    // switched off.
    ResetPaceNotes();
    if (!IsOptionOn(eHudOptionItemProgressBar))
        return;
    FlashRenderer* pSnapshot = pHud->m_pSnapshot.Get();
    if (!pSnapshot && pHud->m_pHudRoot)
        pSnapshot = AsFlash(pHud->m_pHudRoot->GetChild("Snapshot"));
    if (pSnapshot)
        pSnapshot->PlayThenPause("use_start", "use_end");
}

// Copies the HUD's bar to another renderer with the same child names. apArrows may be null for a
// bar without arrows; otherwise it must hold kArrowCount pointers, and null entries are skipped.
void QorHUD::MirrorProgressBar(FlashRenderer* pRenderer, FlashRenderer* const* apArrows)
{
    const auto* pHud = dynamic_cast<const QorHUD*>(Va2BaseHUD::s_pInstance);
    if (!pHud || !pRenderer)
        return;
    const Progress& progress = pHud->m_progress;
    pRenderer->Mimic(progress.pBar.Get());
    // Past the last gauge no g equals m_iDisplayedSector, so all the gauges show their stored
    // results. A negative sector gives an empty loop.
    const int s = std::min(pHud->m_iDisplayedSector, kSectorCount - 1);
    for (int g = 0; g <= s; ++g) {
        FlashRenderer* pGauge = FindFlash(pRenderer, "Gauge_", g + 1);
        if (!pGauge)
            continue;
        if (g == pHud->m_iDisplayedSector)
            pGauge->GotoTime(progress.fGaugeFrame);
        else
            pGauge->AutoPlay(pHud->m_abSectorResults[g] ? "success" : "fail");
    }
    for (int j = 0; apArrows && j < kArrowCount; ++j) {
        FlashRenderer* pArrow = apArrows[j];
        const FlashRenderer* pHudArrow = progress.apArrows[j].Get();
        if (!pArrow || !pHudArrow)
            continue;
        pArrow->Mimic(pHudArrow);
        pArrow->SetVisible(pHudArrow->IsVisible());
        if (progress.afArrowProgress[j] >= 0.f)
            PlaceArrow(pArrow, progress.afArrowProgress[j]);
    }
    pRenderer->AutoPlay("idle");
}

// Rebuilds the bar for the given car from its recorded splits: results for the sectors it has
// passed, a reset for the rest, then the displayed sector from which UpdateProgress goes on. A
// finished car leaves the bar as it was.
void QorHUD::ShowProgressForVehicle(const QorVehicleRaceStats* pStats)
{
    auto* pHud = dynamic_cast<QorHUD*>(Va2BaseHUD::s_pInstance);
    if (!pHud || !pStats || pStats->IsFinished())
        return;
    Progress& progress = pHud->m_progress;
    QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    const int iPlayer = VehiclePosition(pRaces, pStats->GetVehicle());
    const bool bShown = IsOptionOn(eHudOptionItemProgressBar);
    const int iValidated = std::clamp(pStats->m_iNbCheckPointValidated, 0, Va2VehicleRaceStats::kMaxCheckPoints);
    const int iTotal = pStats->m_iCheckPointCount;
    // Splits run from the start, so a sector's time is the difference of two of them. Returning 0
    // for index -1 makes the first sector's time equal to the first split: splits 30000 and 70000
    // give sectors of 30000 and 40000.
    const auto split = [&](int i) { return i >= 0 && i < iValidated ? pStats->m_aiCheckPointSplits[i] : 0; };

    for (int c = 0; c < iValidated; ++c) {
        const int iSection = split(c) - split(c - 1);
        const QorRacePlayer* pLeader = pRaces ? pRaces->GetLeadingPlayerAtCheckpoint(c, iPlayer) : nullptr;
        bool bSuccess = true;
        if (pLeader) {
            const int iLeaderSection = PlayerCheckpointTime(*pLeader, c) -
                                       (c - 1 >= 0 ? PlayerCheckpointTime(*pLeader, c - 1) : 0);
            // A tie counts as won, and so does a leader time of 0 or less, which can't be a driven
            // sector. A leader at 32000 and then 71000 took 39000 for the second sector, so a car
            // that needed 40000 loses it.
            bSuccess = iLeaderSection >= iSection || iLeaderSection <= 0;
        }
        // A stage may have more checkpoints than the bar has gauges, and the arrays end at
        // kSectorCount.
        if (c >= kSectorCount)
            continue;
        pHud->m_abSectorResults[c] = bSuccess;
        if (!bShown)
            continue;
        if (progress.apGauges[c])
            progress.apGauges[c]->AutoPlay(bSuccess ? "success" : "fail");
        if (progress.apMarks[c])
            progress.apMarks[c]->AutoPlay("idle");
        if (c + 1 < iTotal && c + 1 < kSectorCount && progress.apMarks[c + 1])
            progress.apMarks[c + 1]->AutoPlay("appear");
    }
    for (int g = iValidated; g < kSectorCount; ++g) {
        if (progress.apGauges[g])
            progress.apGauges[g]->Stop();
        if (g < iTotal && progress.apMarks[g])
            progress.apMarks[g]->AutoPlay("idle");
    }
    // Must be set before the next progress update, which uses it to pick the gauge to fill and the
    // two checkpoints to measure between.
    pHud->m_iDisplayedSector = iValidated;
    pHud->ShowSectorArrow(iPlayer, iValidated);
}
