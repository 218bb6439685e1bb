// The race manager's car spawning: the player's car (or the network players' cars, or the
// leaderboard ghost) made from its car archetype, put on its own start position of the
// race's grid and set up from the race player (tyres, driving aids, wear, ghost flag), and
// the level hooks that frame a spawn pass.
#include "game/race/QorRaceManager.h"

#include "runtime/racing/vehicle/Va2VehicleBreakables.h"

#include "game/race/QorDrivingInputHandler.h"

#include <algorithm>
#include <cstdio>

#include "game/enums/QorEnumerations.h"
#include "game/enums/QorVehicleEnums.h"
#include "game/leaderboard/QorLeaderBoardHandler.h"
#include "game/online/QorEventPictureFetcher.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorDrivingInputHandler.h"
#include "game/race/QorRace.h"
#include "game/race/QorReplayManager.h"
#include "game/vehicle/QorVehicleBreakables.h"
#include "game/vehicle/QorDebugVehicleLoader.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/wear/QorWearAndTearManager.h"
#include "game/world/QorTunnel.h"
#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/engine/GameEngine.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "platform/online/NetworkManager.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/SceneGraph.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "runtime/racing/paths/Va2FastPath.h"
#include "runtime/racing/paths/Va2MultiPath.h"
#include "runtime/racing/race/Va2RacePath.h"
#include "runtime/racing/race/Va2StartPos.h"
#include "runtime/racing/vehicle/Va2GarageSetupInfos.h"
#include "runtime/racing/vehicle/Va2InputFilter.h"

using namespace Brenmor;

namespace {

constexpr uint32_t kActorFlagHidden = 0x08;

// Replaces the first occurrence of the pattern; false, text unchanged, when there is none.
bool StringReplaceFirst(std::string& sText, const std::string& sPattern, const std::string& sReplacement)
{
    const size_t uAt = sText.find(sPattern);
    if (uAt == std::string::npos)
        return false;
    sText.replace(uAt, sPattern.size(), sReplacement);
    return true;
}

bool IsWearForced(int eMode)
{
    return eMode == QorGameMode::MODE_ONLINE || eMode == QorGameMode::MODE_WEEKLY_CHALLENGE;
}

// The local player races with the driving aids the profile has in force (the chosen style's
// preset or the custom set); without a profile the entry keeps the aids it holds.
void TakeProfileDrivingAids(QorRacePlayer& player)
{
    if (const QorProfile* pProfile = QorProfile::Get()) {
        const QorDrivingAidBlock& aids = pProfile->GetDrivingAidSettings();
        std::copy(aids.begin(), aids.end(), player.m_auDrivingAids);
    }
}

// The grid actor of the race: the one its race path names, else the level's first grid.
GameServices::Actor* FindGrid(const QorRace* pRace)
{
    if (pRace)
        if (const Va2RacePath* pPath = GameServices::GetComponent<Va2RacePath>(pRace->m_path.GetEntity()))
            if (const Va2StartRace* pGrid = pPath->GetStartRace())
                return pGrid->GetOwner();
    for (GameServices::Actor* pActor : GameServices::Actor::GetActorList())
        if (GameServices::GetComponent<Va2StartRace>(pActor))
            return pActor;
    return nullptr;
}

// The start positions of the grid in the order the race puts cars on them (ascending "Id").
std::vector<const Va2StartPos*> CollectGrid(const QorRace* pRace)
{
    std::vector<const Va2StartPos*> positions;
    if (pRace && pRace->GetStartPositionCount() > 0) {
        for (int i = 0; i < pRace->GetStartPositionCount(); ++i)
            positions.push_back(pRace->GetStartPosition(i));
        return positions;
    }
    if (const GameServices::Actor* pGrid = FindGrid(pRace))
        for (const GameServices::Actor* pChild : pGrid->GetChildren())
            if (const Va2StartPos* pPos = GameServices::GetComponent<Va2StartPos>(pChild))
                positions.push_back(pPos);
    std::stable_sort(positions.begin(), positions.end(),
                     [](const Va2StartPos* a, const Va2StartPos* b) { return a->GetId() < b->GetId(); });
    return positions;
}

const GameServices::CatmullSpline* FindStageRacingLine()
{
    const Va2MultiPath* pRoute = FindFirstVa2MultiPath();
    const Va2MultiPathSection* pFirst = pRoute ? pRoute->GetSection(0) : nullptr;
    const Va2FastPath* pPath = pFirst ? pFirst->GetPath() : nullptr;
    return pPath ? pPath->GetSpline() : nullptr;
}

// The slider value at a ratio whose middle (0.5) is the slider's reference: below it the
// range from the minimum to the reference, above it the range from the reference to the maximum.
void SetRatioUsingMid(Core::RelativeRangedFloat& slider, float fRatio)
{
    fRatio = std::clamp(fRatio, 0.f, 1.f);
    slider.m_fValue = fRatio < 0.5f ? slider.m_fMin + (slider.m_fReference - slider.m_fMin) * (fRatio * 2.f)
                                    : slider.m_fReference + (slider.m_fMax - slider.m_fReference) * (fRatio * 2.f - 1.f);
}

} // namespace

void QorRaceManager::ApplySetupLevels(Va2GarageSetupInfos& setup, const QorRacePlayer& player) const
{
    if (!setup.m_bInitialised)
        setup.ReadFromVehicle();
    using Setter = void (Va2GarageSetupInfos::*)(const Core::RelativeRangedFloat&);
    using Getter = Core::RelativeRangedFloat (Va2GarageSetupInfos::*)() const;
    struct Part {
        Getter pGet;
        Setter pSet;
        bool bInverted; // a higher level lowers the car
    };
    static const Part kParts[15] = {
        {&Va2GarageSetupInfos::GetFrontSpring, &Va2GarageSetupInfos::SetFrontSpring, false},
        {&Va2GarageSetupInfos::GetFrontCompression, &Va2GarageSetupInfos::SetFrontCompression, false},
        {&Va2GarageSetupInfos::GetFrontExtension, &Va2GarageSetupInfos::SetFrontExtension, false},
        {&Va2GarageSetupInfos::GetFrontAntiroll, &Va2GarageSetupInfos::SetFrontAntiroll, false},
        {&Va2GarageSetupInfos::GetFrontHeight, &Va2GarageSetupInfos::SetFrontHeight, true},
        {&Va2GarageSetupInfos::GetRearSpring, &Va2GarageSetupInfos::SetRearSpring, false},
        {&Va2GarageSetupInfos::GetRearCompression, &Va2GarageSetupInfos::SetRearCompression, false},
        {&Va2GarageSetupInfos::GetRearExtension, &Va2GarageSetupInfos::SetRearExtension, false},
        {&Va2GarageSetupInfos::GetRearAntiroll, &Va2GarageSetupInfos::SetRearAntiroll, false},
        {&Va2GarageSetupInfos::GetRearHeight, &Va2GarageSetupInfos::SetRearHeight, true},
        {&Va2GarageSetupInfos::GetFrontDifferential, &Va2GarageSetupInfos::SetFrontDifferential, false},
        {&Va2GarageSetupInfos::GetMaxSpeedKph, &Va2GarageSetupInfos::SetMaxSpeedKph, false},
        {&Va2GarageSetupInfos::GetRearDifferential, &Va2GarageSetupInfos::SetRearDifferential, false},
        {&Va2GarageSetupInfos::GetHandbrakeTorque, &Va2GarageSetupInfos::SetHandbrakeTorque, false},
        {&Va2GarageSetupInfos::GetBrakeBias, &Va2GarageSetupInfos::SetBrakeBias, false},
    };
    // the order in which the sliders are set: the handbrake comes before the rear differential
    static constexpr int kOrder[15] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 12, 14};
    const QorSetupContext context = GetSetupContext();
    // a car-setup block: the tyre byte, then the 15 levels
    uint8_t auBlock[kNetworkCarBytes];
    auBlock[0] = player.m_uTyreType;
    std::copy(std::begin(player.m_auSetupLevels), std::end(player.m_auSetupLevels), auBlock + 1);
    for (int iPart : kOrder) {
        const Part& part = kParts[iPart];
        const float fValue = GetNormalisedSetupValue(auBlock, iPart, context);
        Core::RelativeRangedFloat slider = (setup.*part.pGet)();
        SetRatioUsingMid(slider, part.bInverted ? 1.f - fValue : fValue);
        (setup.*part.pSet)(slider);
    }
}

void QorRaceManager::InstallDebugSpawner()
{
    QorDebugVehicleLoader::SetPlayerSpawner(
        [](int iPlayerIndex, const CarData* pCar, const char* pName, QorTyreType eTyre) -> QorVehicle* {
            QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
            if (!pManager)
                return nullptr;
            return pManager->SpawnCar(iPlayerIndex, pCar, Core::Utf8ToWide(pName ? pName : ""), eTyre.GetIntValue());
        });
}

namespace {
constexpr int kNoTyre = QorTyreType::kEntryCount - 1; // a race player's tyre byte when no tyre is chosen
} // namespace

const SpecialData* QorRaceManager::GetLoadedSpecialData() const
{
    const Game::GameEngine* pEngine = Game::GameEngine::s_pInstance;
    const RallyData* pLoaded = pEngine ? GetRallyDataByName(pEngine->GetLevelPath()) : nullptr;
    if (!pLoaded)
        return nullptr; // not a rally level: no stage to take a tyre from
    if (GetCurrentRallyData())
        return GetCurrentSpecialData();
    // a stage loaded without a selection: the special its selective-load mask picked
    const GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
    const uint32_t uMask = pFactory ? pFactory->GetSelectiveLoadMask() : 0u;
    for (int iBit = 0; iBit < 32; ++iBit)
        if (uMask & (1u << iBit))
            return pLoaded->GetSpecialData(iBit);
    return nullptr;
}

std::string QorRaceManager::BuildCarArchetypeName(const std::string& sBase, int eTyre) const
{
    if (eTyre == kNoTyre) {
        eTyre = QorTyreType::TYPE_TARMAC;
        // a special whose list of allowed tyres is empty keeps tarmac
        if (const SpecialData* pSpecial = GetLoadedSpecialData(); pSpecial && !pSpecial->m_aAllowedTyres.empty())
            eTyre = pSpecial->m_aAllowedTyres.front();
    }
    static constexpr const char* kSuffixes[3] = {"_TARMAC", "_GRAVEL", "_SNOW"};
    std::string sName = sBase;
    if (eTyre >= QorTyreType::TYPE_TARMAC && eTyre <= QorTyreType::TYPE_SNOW)
        StringReplaceFirst(sName, "_MENU", kSuffixes[eTyre]);
    return sName;
}

QorVehicle* QorRaceManager::SpawnCar(int iPlayerIndex, const CarData* pCar, const Brenmor::WString& sName, int eTyre,
                                     const char* pActorName)
{
    GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
    if (!pCar || !pFactory) {
        QMU_LOG(Core::LOG_ERROR, 0, "QorRaceManager::SpawnCar: no car for player %d", iPlayerIndex);
        return nullptr;
    }
    GameServices::Actor* pMain = pFactory->GetActorByName(StringId("Main"));
    char acActorName[32];
    if (pActorName)
        std::snprintf(acActorName, sizeof(acActorName), "%s", pActorName);
    else
        std::snprintf(acActorName, sizeof(acActorName), "PlayerCarActor_%i", iPlayerIndex);
    const std::string sArchetype = BuildCarArchetypeName(pCar->m_sArchetypeName, eTyre);
    GameServices::Actor* pActor = pFactory->CreateActorFromArchetype(StringId(sArchetype), StringId(acActorName), pMain);
    if (!pActor)
        return nullptr; // the factory logged the unknown archetype
    pActor->RemoveFlags(kActorFlagHidden | Va2RaceManager::kActorFlagInactive);
    QorVehicle* pVehicle = GameServices::GetComponent<QorVehicle>(pActor);
    if (!pVehicle) {
        QMU_LOG(Core::LOG_ERROR, 0, "QorRaceManager::SpawnCar: archetype %s has no car", sArchetype.c_str());
        pFactory->DestroyActor(pActor);
        return nullptr;
    }
    // the car's own file name, without folder and extension
    std::string sFile = sArchetype.substr(sArchetype.find_last_of(":/") + 1);
    pVehicle->m_sCarName = sFile.substr(0, sFile.rfind('.'));
    pVehicle->m_iCarType = GetCarIndex(pCar);

    const size_t uPosition = m_aVehicles.size();
    m_aVehicles.push_back(pVehicle);
    pVehicle->m_uPlayerIndex = static_cast<uint8_t>(iPlayerIndex);
    pVehicle->m_sPlayerName = sName;
    // each car on its own start position: the first car on the first one
    const std::vector<const Va2StartPos*> grid = CollectGrid(GetCurrentRace());
    if (uPosition < grid.size() && grid[uPosition]->GetOwner())
        pActor->SetWorldTransform(grid[uPosition]->GetOwner()->GetWorldTransform());
    pVehicle->m_pRacingLine = FindStageRacingLine();
    return pVehicle;
}

float QorRaceManager::GetSpawnDamageScale(const QorRacePlayer& player) const
{
    if (IsWearForced(m_GameMode))
        return 0.5f;
    float fScale = player.m_auDrivingAids[1] == 0 ? 0.2f : player.m_auDrivingAids[1] == 1 ? 0.5f : 0.9f;
    if (m_GameMode == QorGameMode::MODE_CAREER) {
        const QorSetupContext setup = GetSetupContext();
        fScale += setup.iMentality == QorMentality::Aggressive ? 0.25f
                  : setup.iMentality == QorMentality::Reliable ? -0.25f
                                                               : 0.f;
    }
    return fScale;
}

QorVehicle* QorRaceManager::SpawnAndSetupCar(int iPosition, int iPlayerIndex, bool bRemote,
                                             const Brenmor::WString& sName)
{
    const QorRacePlayer* pPlayer = GetRacePlayerByIndex(iPosition);
    if (!pPlayer)
        return nullptr;
    const QorRacePlayer player = *pPlayer; // the list may grow while the car is made
    m_fDamageScale = GetSpawnDamageScale(player);
    const CarData* pCar = bRemote ? GetCarDataByIndex(static_cast<uint32_t>(m_iGhostCarIndex)) : player.m_pCar;
    const Brenmor::WString sDriver = sName.empty() ? Core::Utf8ToWide(player.m_sName) : sName;
    QorVehicle* pVehicle = SpawnCar(iPlayerIndex, pCar, sDriver, GetTyreType(player));
    if (!pVehicle)
        return nullptr;

    pVehicle->m_bGhost = bRemote;
    if ((player.m_auDrivingAids[4] != 0) != pVehicle->m_bStabilityHelp)
        pVehicle->SwitchStabilityHelp();
    if ((player.m_auDrivingAids[7] != 0) != pVehicle->m_bSequentialShift)
        pVehicle->SwitchShiftMode();
    pVehicle->m_fDistanceRespawnMargin = kSpawnRespawnMargin;

    if (QorWearAndTearManager* pWear = GameServices::GetComponent<QorWearAndTearManager>(pVehicle->GetOwner())) {
        const bool bWear = player.m_auDrivingAids[5] == 0 || IsWearForced(m_GameMode);
        pWear->m_bApplyDamages = bWear;
        pWear->m_bApplyWat = bWear;
        if (pWear->m_bSettingsDeclared)
            pWear->PushApplySettings(); // the car reads its settings back when it starts
    }
    if (Va2GarageSetupInfos* pSetup = GameServices::GetComponent<Va2GarageSetupInfos>(pVehicle->GetOwner()))
        ApplySetupLevels(*pSetup, player);
    return pVehicle;
}

int QorRaceManager::AddNetworkRacePlayer(int iKey, const NetworkPlayerEntry& entry)
{
    // these arrive from another machine: an index out of range is refused, never looked up
    if (entry.iTeamIndex < 0 || static_cast<uint32_t>(entry.iTeamIndex) >= GetTeamCount()) {
        QMU_LOG(Core::LOG_ERROR, 0, "QorRaceManager: network player %d names team %d of %u; refused", iKey,
                entry.iTeamIndex, GetTeamCount());
        return 0x10000;
    }
    if (entry.auCarBytes[0] > QorTyreType::TYPE_SNOW && entry.auCarBytes[0] != QorRacePlayer::kTyreNone) {
        QMU_LOG(Core::LOG_ERROR, 0, "QorRaceManager: network player %d has tyre type %u; refused", iKey,
                static_cast<unsigned>(entry.auCarBytes[0]));
        return 0x10000;
    }
    for (int i = 1; i < kNetworkCarBytes; ++i)
        if (entry.auCarBytes[i] > kMaxSetupLevel) {
            QMU_LOG(Core::LOG_ERROR, 0, "QorRaceManager: network player %d has setup level %u for part %d; refused",
                    iKey, static_cast<unsigned>(entry.auCarBytes[i]), i - 1);
            return 0x10000;
        }
    const TeamData* pTeam = GetTeamDataByIndex(static_cast<uint32_t>(entry.iTeamIndex));
    SetRacePlayer(iKey, pTeam ? pTeam->m_pCar : nullptr, entry.iTeamIndex, entry.sName, entry.bRemote,
                  entry.aiNetworkId);
    QorRacePlayer* pPlayer = FindRacePlayer(iKey);
    if (!pPlayer)
        return 0x10000;
    pPlayer->m_uTyreType = entry.auCarBytes[0];
    pPlayer->m_iNetworkSlot = entry.iSlot;
    std::copy(entry.auCarBytes + 1, entry.auCarBytes + kNetworkCarBytes, pPlayer->m_auSetupLevels);
    return 0;
}

int QorRaceManager::SpawnNetworkCars(const Brenmor::Game::NetworkManager& network)
{
    m_aRacePlayers.clear();
    int iSpawned = 0;
    for (int iSlot = 0; iSlot < kNetworkSlotCount; ++iSlot) {
        const Brenmor::Game::NetworkManager::Slot* pSlot = network.GetSlot(iSlot);
        if (!pSlot || pSlot->bSpectator)
            continue;
        NetworkPlayerEntry entry;
        entry.iTeamIndex = pSlot->iTeamIndex;
        entry.bRemote = iSlot != network.GetLocalSlotIndex();
        entry.iSlot = iSlot;
        char acName[24];
        std::snprintf(acName, sizeof(acName), "Player%d", iSlot + 1);
        // the name the player chose, as the lobby showed it
        entry.sName = Core::Utf8ToWide(pSlot->sPlayerName.empty() ? std::string(acName) : pSlot->sPlayerName);
        if (AddNetworkRacePlayer(iSpawned, entry) != 0)
            return 0x10000;
        if (!entry.bRemote)
            TakeProfileDrivingAids(m_aRacePlayers.back());
        QorVehicle* pVehicle = SpawnAndSetupCar(iSpawned, iSlot, entry.bRemote, Brenmor::WString());
        if (!pVehicle)
            return 0x10000;
        // the car's session slot: its messages and the session's views of it go by this index
        // (the player index is the engine's, and a change of control gives it up)
        pVehicle->m_iNetworkIndex = iSlot;
        if (entry.bRemote && pVehicle->m_pRigidBody)
            pVehicle->m_pRigidBody->SetCollisionGroup(kGhostCollisionGroup);
        ++iSpawned;
    }
    return 0;
}

void QorRaceManager::SpawnGhostCar()
{
    m_pGhostCar = SpawnCar(1, GetCarDataByIndex(static_cast<uint32_t>(m_iGhostCarIndex)), Core::Utf8ToWide("Ghost"),
                           QorTyreType::TYPE_TARMAC);
    if (!m_pGhostCar)
        return;
    if (m_pGhostCar->m_pRigidBody) {
        m_pGhostCar->m_pRigidBody->SetCollisionGroup(kGhostCollisionGroup);
        // a group alone filters nothing: the ghost's mask leaves out the groups cars and their
        // parts are in (driving 2, hanging part 3, loose part 5, parked 6, ghost or remote 8), so
        // it passes through every car, a hanging bumper included: the ghost drives where the
        // player drives, and a touch there would throw the player's car off its line
        constexpr unsigned long kCarGroups =
            (1ul << 2) | (1ul << 3) | (1ul << 5) | (1ul << 6) | (1ul << kGhostCollisionGroup);
        m_pGhostCar->m_pRigidBody->SetCollisionMask(m_pGhostCar->m_pRigidBody->GetCollisionMask() & ~kCarGroups);
        // nor do its hanging parts (a part torn off in the recorded run hangs on the ghost too)
        if (auto* pBreakables = GameServices::GetComponent<Va2VehicleBreakables>(m_pGhostCar->GetOwner()))
            pBreakables->LimitPartCollisions(static_cast<uint32_t>(~kCarGroups));
    }
    // the group a respawn or the race's start gives back: the ghost never touches a car
    m_pGhostCar->m_iSavedCollisionGroup = kGhostCollisionGroup;
    m_pGhostCar->m_bGhost = true;
    m_bGhostSpawned = true;
    // the ghost only plays its chassis track: its parts made at creation record nothing
    if (auto* pBreakables = GameServices::GetComponent<QorVehicleBreakables>(m_pGhostCar->GetOwner()))
        if (QorReplayManager* pReplay = QorReplayManager::s_pSingletonInstance)
            pReplay->UnregisterElement(pBreakables);
}

void QorRaceManager::DropGhostCar()
{
    // hidden, not stopped: the race keeps the cars it registered as they are, and this one
    // touches no car and, without a track, never moves
    if (m_pGhostCar)
        m_pGhostCar->SetVisible(false);
    if (QorReplayManager* pReplay = QorReplayManager::s_pSingletonInstance)
        pReplay->SetGhostLength(0.f);
    m_pGhostCar = nullptr;
    m_bGhostSpawned = false;
    m_bLeaderboardGhostReady = false;
}

void QorRaceManager::SpawnAiCars()
{
    const int iCount = std::clamp(m_iAiCarCount, 0, kMaxAiCars);
    for (int i = 0; i < iCount; ++i) {
        char acName[16], acActor[24];
        std::snprintf(acName, sizeof(acName), "AI %d", i + 1);
        std::snprintf(acActor, sizeof(acActor), "AiCarActor_%d", i + 1); // each its own settings group
        QorVehicle* pVehicle = SpawnCar(Va2Vehicle::kNoPlayer, GetDefaultCarData(), Core::Utf8ToWide(acName),
                                        QorTyreType::kEntryCount - 1, acActor);
        if (!pVehicle)
            return; // the factory logged it; the race runs with the cars it has
        pVehicle->SetControl(Va2ControlKind(Va2ControlKind::AI));
        // the AI drivers' cars take no wear: they keep no career, and a pack that bumps its way
        // down the stage would otherwise break its engines and gearboxes before the finish
        if (QorWearAndTearManager* pWear = GameServices::GetComponent<QorWearAndTearManager>(pVehicle->GetOwner())) {
            pWear->m_bApplyDamages = false;
            pWear->m_bApplyWat = false;
            if (pWear->m_bSettingsDeclared)
                pWear->PushApplySettings();
        }
    }
    if (iCount > 0)
        m_iNbVehicles = static_cast<int>(m_aVehicles.size());
}

void QorRaceManager::SetLeaderboardSelectionFromRace()
{
    if (const RallyData* pRally = GetCurrentRallyData()) {
        m_iLeaderboardTable = pRally->m_eLeaderboardTable;
        m_iLeaderboardBoard = m_iSpecialIndex;
    }
}

QorVehicle* QorRaceManager::AdoptPlacedCar()
{
    for (GameServices::Actor* pActor : GameServices::Actor::GetActorList()) {
        QorVehicle* pVehicle = GameServices::GetComponent<QorVehicle>(pActor);
        if (!pVehicle || (pActor->GetFlags() & Va2RaceManager::kActorFlagInactive) != 0)
            continue;
        if (std::find(m_aVehicles.begin(), m_aVehicles.end(), pVehicle) == m_aVehicles.end()) {
            m_aVehicles.push_back(pVehicle);
            pVehicle->m_uPlayerIndex = 0;
            pVehicle->m_sPlayerName = Core::Utf8ToWide(kDefaultDriverName);
            pVehicle->m_pRacingLine = FindStageRacingLine();
        }
        return pVehicle;
    }
    return nullptr;
}

int QorRaceManager::SpawnRaceCars()
{
    m_pGhostCar = nullptr;
    // Launched from the level editor, the car the designer placed is driven; a played level's
    // placed cars are scenery to the race, which spawns its own.
    const Game::GameContext* pContext = Game::GameContext::s_pInstance;
    const bool bEditorLaunch = pContext && pContext->IsEditorPresent();
    if (bEditorLaunch) {
        if (QorVehicle* pPlaced = AdoptPlacedCar()) {
            if (Va2CameraModeMgr::s_pInstance)
                Va2CameraModeMgr::s_pInstance->SetTarget(pPlaced);
            return 0;
        }
    }

    const Game::GameEngine* pEngine = Game::GameEngine::s_pInstance;
    const Game::NetworkManager* pNetwork = pEngine ? pEngine->GetNetworkManager() : nullptr;
    if (pNetwork && pNetwork->IsSessionActive())
        return SpawnNetworkCars(*pNetwork);

    QorVehicle* pVehicle = nullptr;
    QorRacePlayer* pCurrent = GetCurrentRacePlayer();
    if (pCurrent && IsTyreTypeSet(*pCurrent) && !bEditorLaunch) {
        TakeProfileDrivingAids(*pCurrent);
        pVehicle = SpawnAndSetupCar(static_cast<int>(m_iCurrentPlayer), 0, false, Brenmor::WString());
        if (!pVehicle)
            return 0x10000;
        pVehicle->SetControl(Va2ControlKind(Va2ControlKind::Human));
        if ((m_bLeaderboardGhostReady || !m_sDebugGhostFile.empty()) && !m_bWeeklyEventGhost) {
            SpawnGhostCar();
        } else {
            // no ghost to race: nothing of an earlier race against one carries over
            m_pGhostCar = nullptr;
            ResetLeaderboardSelection(LeaderboardReset::GhostRace);
        }
        SetLeaderboardSelectionFromRace();
    } else {
        pVehicle = SpawnCar(0, GetDefaultCarData(), Core::Utf8ToWide(kDefaultDriverName), QorTyreType::kEntryCount - 1);
        if (!pVehicle)
            return 0x10000;
    }
    SpawnAiCars();
    if (Va2CameraModeMgr::s_pInstance)
        Va2CameraModeMgr::s_pInstance->SetTarget(pVehicle);
    return 0;
}

void QorRaceManager::AssignRacingLines()
{
    const GameServices::CatmullSpline* pLine = FindStageRacingLine();
    for (Va2Vehicle* pVehicle : m_aVehicles)
        if (QorVehicle* pCar = dynamic_cast<QorVehicle*>(pVehicle))
            pCar->m_pRacingLine = pLine;
}

int QorRaceManager::OnLevelLoaded(Brenmor::Game::GameContext* pContext)
{
    if (pContext && pContext->IsEditMode())
        return 0;
    m_pCurrentRace = nullptr;
    std::vector<QorRace*> races;
    for (GameServices::Actor* pActor : GameServices::Actor::GetActorList())
        if (QorRace* pRace = GameServices::GetComponent<QorRace>(pActor))
            races.push_back(pRace);
    const GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
    if (pFactory && pFactory->GetSelectiveLoadMask() != 0 && races.size() >= 2) {
        QMU_LOG(Core::LOG_ERROR, 0, "QorRaceManager: the loaded level holds %zu races", races.size());
        return 0x10000;
    }
    m_pCurrentRace = races.empty() ? nullptr : races.front();
    const int iResult = Va2RaceManager::OnLevelLoaded(pContext);
    // a hot-seat hand-over loads the stage again for the player whose turn it is
    const bool bHandOver = m_bHotSeatTurnPending && m_GameMode == QorGameMode::MODE_HOTSEAT &&
                           m_iCurrentPlayer < m_aRacePlayers.size();
    m_bHotSeatTurnPending = false;
    if (!bHandOver) {
        m_iCurrentPlayer = 0;
        m_iGhostPlayerIndex = 1;
        m_iHotSeatFinishedTurns = 0;
        m_bHotSeatTurnCounted = false;
    }
    m_bCarInteraction = true;
    // an online event's brand pictures go on the stage's textures they name: only a level
    // that holds the race (the menus' level loaded after it has no banners to brand)
    if (m_GameMode == QorGameMode::MODE_WEEKLY_CHALLENGE && m_pCurrentRace && !m_CurrentEvent.m_aPictures.empty())
        QorEventPictureFetcher::ReplaceStageTextures(m_CurrentEvent.m_aPictures,
                                                     Brenmor::Graphics::Scene::GetInstance().GetSceneGraph());
    // an event driven without the handbrake: its input reaches no car until the level unloads
    if (m_GameMode == QorGameMode::MODE_WEEKLY_CHALLENGE && m_CurrentEvent.m_bHandBreakDisable)
        if (QorDrivingInputHandler* pInput = QorDrivingInputHandler::s_pInstance)
            pInput->BlockInputEvent(Va2InputFilter::EVENT_HANDBRAKE);
    if (QorRacePlayer* pFirst = GetRacePlayerByIndex(static_cast<int>(m_iCurrentPlayer))) {
        std::fill(std::begin(pFirst->m_aiCheckpointTimes), std::end(pFirst->m_aiCheckpointTimes), 0);
        pFirst->m_iFinalTime = 0;
        pFirst->m_bHasResult = false;
    }
    return iResult;
}

int QorRaceManager::OnLevelReady(Brenmor::Game::GameContext* pContext)
{
    // the route's lines are built when the level's components start, after the spawn
    AssignRacingLines();
    return Va2RaceManager::OnLevelReady(pContext);
}

int QorRaceManager::OnBeginLevelUnload(Brenmor::Game::GameContext* pContext)
{
    // the race and the cars are level actors: no link to them may outlive the unload
    m_bUnloadingRaceLevel = m_pCurrentRace != nullptr;
    m_pCurrentRace = nullptr;
    m_pGhostCar = nullptr;
    return Va2RaceManager::OnBeginLevelUnload(pContext);
}

int QorRaceManager::OnLevelUnLoaded(Brenmor::Game::GameContext* pContext)
{
    // a downloaded ghost is raced or watched on its own stage only: leaving that stage for
    // another level ends it. Leaving the menus for the stage keeps it (the request is made
    // there), and so does a restart of the stage.
    const Game::GameEngine* pEngine = Game::GameEngine::s_pInstance;
    if (m_bUnloadingRaceLevel && pEngine && pEngine->GetNextLevelPath() != pEngine->GetLevelPath()) {
        m_bWeeklyEventGhost = false;
        m_bWatchReplayStarted = false;
        if (QorLeaderBoardHandler* pBoards = QorLeaderBoardHandler::s_pInstance)
            pBoards->ClearDownloadedGhost();
    }
    m_bUnloadingRaceLevel = false;
    if (QorDrivingInputHandler* pInput = QorDrivingInputHandler::s_pInstance)
        pInput->ClearBlockedEvents();
    m_pCurrentRace = nullptr;
    m_pGhostCar = nullptr;
    m_pReplacedSpectatorCar = nullptr;
    for (QorVehicle*& pSubstitute : m_apSpectatorSubstitutes)
        pSubstitute = nullptr;
    m_apCountryStickers[0] = nullptr;
    return 0;
}
