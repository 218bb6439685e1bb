// The game-engine object's part of level loading: the archive step that adds a stage's
// extra archives (roads, light probes, the player's car, the ghost car, dirt textures,
// the loading-screen pictures) to the level's own, and the level loaded, ready and
// unloaded hooks that spawn the cars, settle the scene and release every archive again.
#include "game/app/QorGameEngine.h"

#include "game/app/QorLoadingScreen.h"
#include "game/career/QorCareerData.h"
#include "game/career/QorCareerManager.h"
#include "game/enums/QorGameEnums.h"
#include "game/enums/QorNationality.h"
#include "game/enums/QorWeatherEnums.h"
#include "game/profile/QorCareerPlayerInfo.h"
#include "game/race/QorRaceManager.h"
#include "game/vehicle/QorCarLoader.h"
#include "game/vehicle/QorVehicleShaders.h"
#include "game/vehicle/fx/QorVehicleFxPool.h"
#include "platform/audio/IAudioDriver.h"
#include "platform/core/Log.h"
#include "platform/core/RunOutcome.h"
#include "platform/core/VirtualPlatform.h"
#include "platform/engine/PACLoader.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/QMUFadeToColor.h"
#include "platform/object/Actor.h"
#include "platform/online/NetworkManager.h"
#include "game/network/QorNetworkManager.h"
#include "platform/object/ObjectFactory.h"
#include "platform/render/SceneGraph.h"
#include "platform/render/WeatherRenderer.h"

#include <algorithm>
#include <cstdio>

using Brenmor::Game::PACLoader;

namespace {

// QueueCarAndGhost requests this archive in solo play and in network sessions alike, and
// OnLevelUnLoaded gives it back by the same path.
constexpr const char* kGhostPac = "DATA:/PAC/CUSTOMPAC/GHOST.PAC";
constexpr const char* kPatchPac = "DATA:/PAC/CUSTOMPAC/LEVELS/PATCH.PAC";
constexpr const char* kIntroLevel = "DATA:/LEVELS/INTROMOVIE.PLM";
constexpr uint32_t kActorFlagDisabled = 0x10;
constexpr uint32_t kActorFlagRemote = 0x20;

// The level name serves as both folder and file prefix, and iSpecial counts from 1: level "ABC"
// with special 3 gives DATA:/PAC/CUSTOMPAC/ROADS/ABC/ABC_SS3.PAC. A path longer than 255
// characters would be cut by snprintf.
std::string RoadPac(const std::string& sLevel, int iSpecial)
{
    char acPath[256];
    std::snprintf(acPath, sizeof(acPath), "DATA:/PAC/CUSTOMPAC/ROADS/%s/%s_SS%d.PAC", sLevel.c_str(), sLevel.c_str(),
                  iSpecial);
    return acPath;
}

// Built like the road path, with the time suffix at the end: "ABC", special 3 and suffix "12.15"
// give PROBES/ABC/ABC_SS3_12.15.PAC under the custom archive folder.
std::string ProbePac(const std::string& sLevel, int iSpecial, const std::string& sSuffix)
{
    char acPath[256];
    std::snprintf(acPath, sizeof(acPath), "DATA:/PAC/CUSTOMPAC/PROBES/%s/%s_SS%d_%s.PAC", sLevel.c_str(),
                  sLevel.c_str(), iSpecial, sSuffix.c_str());
    return acPath;
}

// Depth-first pre-order walk over the sub-tree of a root, one node per step; nodes
// outside the sub-tree (the root's siblings and above) are never reached.
Brenmor::Graphics::GraphNode* NextNode(Brenmor::Graphics::GraphNode* pNode, Brenmor::Graphics::GraphNode* pRoot)
{
    if (Brenmor::Graphics::GraphNode* pChild = pNode->GetChildNode())
        return pChild;
    // This test has to come before the sibling test: a root without children would otherwise hand
    // the walk over to its own sibling and leave the sub-tree.
    if (pNode == pRoot)
        return nullptr;
    if (Brenmor::Graphics::GraphNode* pSibling = pNode->GetSiblingNode())
        return pSibling;
    // At a leaf with no sibling, climb until an ancestor has one. The climb stops at the root
    // without asking for its sibling, which ends the walk once the last branch is done.
    for (Brenmor::Graphics::GraphNode* pUp = pNode->GetParentNode(); pUp && pUp != pRoot; pUp = pUp->GetParentNode())
        if (Brenmor::Graphics::GraphNode* pSibling = pUp->GetSiblingNode())
            return pSibling;
    return nullptr;
}

// Every skinned mesh of the sub-tree, the root first when it is one.
void CollectSkinMeshes(Brenmor::Graphics::GraphNode* pRoot, std::vector<Brenmor::Graphics::SkinMesh*>& vOut)
{
    // Matches are appended and vOut is not cleared, so the calls made for several cars build up
    // one list. A null root adds nothing. IsKindOf also accepts derived types, and it is what
    // makes the static_cast below valid.
    const Brenmor::Core::TYPE_INFO* pSkinType = Brenmor::Graphics::SkinMesh::GetStaticTypeInfo();
    for (Brenmor::Graphics::GraphNode* pNode = pRoot; pNode; pNode = NextNode(pNode, pRoot))
        if (pNode->GetTypeInfo()->IsKindOf(pSkinType))
            vOut.push_back(static_cast<Brenmor::Graphics::SkinMesh*>(pNode));
}

} // namespace

std::string QorGameEngine::GetProbeTimeSuffix(int eTimeOfDay, int eWeather, bool bHasNight)
{
    // Noon is the default: a time of day other than Dawn or Evening is treated as 12.
    int iHour = 12;
    if (eTimeOfDay == QorTimeofDay::Dawn)
        iHour = 9;
    else if (eTimeOfDay == QorTimeofDay::Evening)
        iHour = 18;
    // Clear weather uses the whole hour and other weather the ".15" variant, except on evenings of
    // a rally that has a night. Dawn and Clear give "9", Noon and Cloudy "12.15", Evening and
    // Cloudy "18.15" without a night but "18" with one.
    const bool bWholeHour = eWeather == QorWeather::Clear || (eTimeOfDay == QorTimeofDay::Evening && bHasNight);
    char acSuffix[32];
    std::snprintf(acSuffix, sizeof(acSuffix), bWholeHour ? "%d" : "%d.15", iHour);
    return acSuffix;
}

std::string QorGameEngine::GetLoadingScreenPac() const
{
    // The choice goes from the most specific to the most general: a level known as a rally uses
    // its own file stem, then the path is searched for two known names, and the rest get MAIN.PAC.
    // Without a race manager the rally lookup is skipped and the path alone decides.
    std::string sName;
    const QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance;
    const RallyData* pRally = pRaceManager ? pRaceManager->GetRallyDataByName(GetLevelPath()) : nullptr;
    const std::string& sPath = GetLevelPath();
    if (pRally) {
        sName = Brenmor::Core::VirtualPath::GetFileStem(pRally->m_sLevel) + ".PAC";
    } else if (sPath.find("RALLYSCHOOL") != std::string::npos) {
        sName = QorCareerManager::IsCareerOrSeasonMode() ? "HeadQuarters.PAC" : "ALL_RALLYSCHOOL.PAC";
    } else if (sPath.find("MOTORHOMES") != std::string::npos) {
        sName = "MOTORHOMES.PAC";
    } else {
        sName = "MAIN.PAC";
    }
    return "DATA:/PAC/CUSTOMPAC/LOADINGSCREENS/LOADING_" + sName;
}

void QorGameEngine::LoadCustomPacInto(std::vector<std::string>& vList, const std::string& sPath)
{
    // The list is the record OnLevelUnLoaded releases from, so a stage archive loaded without
    // going through here would not be unloaded with the others.
    vList.push_back(sPath);
    PACLoader::LoadCustomPac(sPath.c_str());
}

// One step of the archive stage. A return of 0 covers both "still waiting" and "finished": only
// NextLoadingState moves the loading on, and a non-zero result is an error passed up. The guards
// below let the step run again without repeating requests already recorded.
int QorGameEngine::UpdateLoadPac(float& fProgress)
{
    Brenmor::Audio::IAudioDriver* pAudio = Brenmor::Audio::GetAudioDriver();
    if (pAudio && pAudio->IsBusy())
        return 0; // banks still loading: wait

    const bool bRallyLevel = IsRallyLevel(GetLevelPath());
    // A handle of -1 means the level's archive has not been requested yet. Once SetLevelPacHandle
    // has stored one, later steps skip this block.
    if (GetLevelPacHandle() == -1) {
        Brenmor::Core::FileSystemController* pFiles = Brenmor::Core::FileSystemController::GetInstance();
        pFiles->CachedFilePurge();
        // The cast gives null when there is no loading screen or it is of another type; no picture
        // archive is requested then.
        QorLoadingScreen* pScreen = dynamic_cast<QorLoadingScreen*>(GetLoadingScreen());
        if (pScreen && pScreen->IsShown()) {
            // The name is kept in a member because OnLevelUnLoaded needs the same path, and
            // working it out again later could give another answer if the level path or career
            // mode had changed.
            m_sLoadingScreenPac = GetLoadingScreenPac();
            PACLoader::LoadCustomPac(m_sLoadingScreenPac.c_str(), nullptr,
                                     pScreen->CreateBackgroundLoadedCallback(m_sLoadingScreenPac));
        }
        if (bRallyLevel)
            m_iLevelPatchPac = PACLoader::LoadPAC(kPatchPac, nullptr, true);
        const Brenmor::Core::VirtualPath levelPath(GetLevelPath());
        SetLevelPacHandle(PACLoader::LoadPAC(("DATA:/PAC/" + levelPath.GetDriveRelative() + ".PAC").c_str(), nullptr, true));
        pFiles->SetCurrentLevelLogFile(levelPath);
    }

    // Progress is read from the level's archive alone; the wait for custom archives further down
    // does not feed it.
    fProgress = PACLoader::GetPACProgression(GetLevelPacHandle());
    if (PACLoader::GetPACState(GetLevelPacHandle()) != PACLoader::PAC_STATE_LOADED)
        return 0;

    const bool bToolLoad = GetContext().HasFlag(Brenmor::Game::GC_FLAG_7);
    if (!bToolLoad && bRallyLevel && PACLoader::m_bUseCustomPAC) {
        // An empty road list doubles as the "not queued yet" mark, which is why OnLevelUnLoaded
        // must clear it.
        if (m_vRoadPacs.empty())
            QueueStageArchives();
        // A non-null m_pLoadedCar marks the car as already queued. Either state flag keeps both
        // the car and the ghost out of the load.
        if (!m_pLoadedCar && !GetStateFlag2() && !GetStateFlag3())
            QueueCarAndGhost();
    }

    // The rally school is not handled by the stage branch's lists; its two dirt textures have
    // their own, again with emptiness as the guard against queuing them on each step.
    if (!bToolLoad && PACLoader::m_bUseCustomPAC && GetLevelName() == "ALL_RALLYSCHOOL" && m_vDirtTexturePacs.empty()) {
        LoadCustomPacInto(m_vDirtTexturePacs, "DATA:/PAC/CUSTOMPAC/DIRTTEXTURE/Citroen_DS3_R3/MUD.PAC");
        LoadCustomPacInto(m_vDirtTexturePacs, "DATA:/PAC/CUSTOMPAC/DIRTTEXTURE/QOR_Concept/MUD.PAC");
    }

    // This check follows the queuing so that archives requested during this very step are waited
    // for too.
    if (PACLoader::GetPendingCustomPacCount() != 0)
        return 0;
    // LoadAudioBanks returns 0 at once when its bank list is already filled, so calling it on each
    // step while the effects pool is still loading does not load the banks again.
    int iResult = LoadAudioBanks();
    if (iResult != 0)
        return iResult;
    // The intro may be named without its mount ("Levels\INTROMOVIE.PLM"): compare as paths.
    if (Brenmor::Core::VirtualPath(GetLevelPath()) == Brenmor::Core::VirtualPath(kIntroLevel)) {
        NextLoadingState();
        return 0;
    }
    // Starts true so that a game without an effects pool advances at once; with a pool, the value
    // left by LoadStep decides.
    bool bDone = true;
    if (QorVehicleFxPool* pPool = QorVehicleFxPool::s_pInstance) {
        iResult = pPool->LoadStep(bDone);
        if (iResult != 0)
            return iResult;
    }
    if (bDone)
        NextLoadingState();
    return 0;
}

// Picks one of three sources, in this order: every special when the state flag is set and no mask
// is given, the race manager's current rally, or else the stage named by the mask. The road and
// probe lists it fills are released in OnLevelUnLoaded.
void QorGameEngine::QueueStageArchives()
{
    const QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance;
    if (!pRaceManager)
        return;
    const std::string sLevel = GetLevelName();
    Brenmor::GameServices::ObjectFactory* pFactory = Brenmor::GameServices::ObjectFactory::GetInstance();
    const uint32_t uMask = pFactory->GetSelectiveLoadMask();

    // Both conditions matter: a non-zero mask names particular stages, so it falls through to the
    // narrower cases below.
    if (GetStateFlag2() && uMask == 0) {
        // All specials: whatever the data holds of every stage, at every time and weather.
        const RallyData* pRally = pRaceManager->GetRallyDataByName(GetLevelPath());
        if (!pRally)
            return;
        for (int iSpecial = 1; iSpecial <= 6; ++iSpecial) {
            const std::string sRoad = RoadPac(sLevel, iSpecial);
            // The loops only propose names, up to 6 roads and 36 probe combinations, and a rally
            // need not have them all, so each path is tested before it is requested.
            if (PACLoader::Exists(sRoad.c_str()))
                LoadCustomPacInto(m_vRoadPacs, sRoad);
            for (int eTime : {QorTimeofDay::Dawn, QorTimeofDay::Noon, QorTimeofDay::Evening})
                for (int eWeather : {QorWeather::Clear, QorWeather::Cloudy}) {
                    const std::string sProbe =
                        ProbePac(sLevel, iSpecial, GetProbeTimeSuffix(eTime, eWeather, pRally->m_bHasNight));
                    if (PACLoader::Exists(sProbe.c_str()))
                        LoadCustomPacInto(m_vProbePacs, sProbe);
                }
        }
        return;
    }

    if (const RallyData* pRally = pRaceManager->GetCurrentRallyData()) {
        // The selected special, at the selected time and weather.
        const SpecialData* pSpecial = pRaceManager->GetCurrentSpecialData();
        // Both indices count from 0 while archive names count from 1: a load id of 2 selects SS3.
        // The race manager's own index stands in when there is no current special.
        const int iSpecial = pSpecial ? pSpecial->m_iSelectiveLoadId + 1 : pRaceManager->m_iSpecialIndex + 1;
        LoadCustomPacInto(m_vRoadPacs, RoadPac(sLevel, iSpecial));
        LoadCustomPacInto(m_vProbePacs, ProbePac(sLevel, iSpecial,
                                                 GetProbeTimeSuffix(pRaceManager->m_TimeOfDay, pRaceManager->m_Weather,
                                                                    pRally->m_bHasNight)));
        return;
    }

    // No rally selected: the stage the level's subset mask names.
    int iSpecial = 1;
    // The lowest set bit wins: mask 0x14 has bits 2 and 4 set, so special 3 is loaded. An empty
    // mask leaves special 1. The unsigned 1u keeps the shift to bit 31 well defined.
    for (int iBit = 0; iBit < 32; ++iBit)
        if (uMask & (1u << iBit)) {
            iSpecial = iBit + 1;
            break;
        }
    LoadCustomPacInto(m_vRoadPacs, RoadPac(sLevel, iSpecial));
    if (Brenmor::Core::GetVirtualPlatform() != Brenmor::Core::GetHardwarePlatform()) {
        QMU_LOG_FN(Brenmor::Core::LOG_WARNING, 0, "QorGameEngine::UpdateLoadPac",
                   "Probe/Road Special hack, loading one pac of probe/Road");
        pFactory->UnregisterComponent(Brenmor::StringId("Brenmor::GameServices::Probe"));
        pFactory->UnregisterComponent(Brenmor::StringId("Brenmor::GameServices::Sky"));
        // No rally record exists in this branch, so the night flag is passed as false and a cloudy
        // evening gives "18.15". Special 1 is used here whatever the mask named.
        LoadCustomPacInto(m_vProbePacs,
                          ProbePac(sLevel, 1, GetProbeTimeSuffix(pRaceManager->m_TimeOfDay, pRaceManager->m_Weather, false)));
        pFactory->UnregisterComponent(Brenmor::StringId("Brenmor::GameServices::RoadComponent"));
        LoadCustomPacInto(m_vRoadPacs, RoadPac(sLevel, 1));
    }
}

namespace {

// The career's identity on the crew: the driver's names and the flag of the nationality
// (none for a value that names no nationality).
void DressCareerDriver(const QorCareerPlayerInfo& identity, QorLiveryInfo& crew)
{
    crew.sDriverFirstName = QorCareerPlayerInfo::GetFirstName(identity);
    crew.sDriverLastName = QorCareerPlayerInfo::GetLastName(identity);
    QorNationality nationality;
    nationality.SetValue(identity.m_uNationality);
    // GetName is reached only when the number is below 80 and the enum accepts it. Otherwise the
    // field is emptied, so the nationality that came with the team's crew is not left beside the
    // career driver's name.
    crew.sDriverNationality =
        identity.m_uNationality < 80 && nationality.CheckEnumIsValid() ? std::string(nationality.GetName()) : std::string();
}

} // namespace

// Chooses the car and crew, records the car in m_pLoadedCar and asks the car loader for it. That
// pointer later tells UpdateLoadPac not to queue again and OnLevelUnLoaded that there is a car to
// unload.
void QorGameEngine::QueueCarAndGhost()
{
    QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance;
    if (!pRaceManager || !m_pCarLoader)
        return;
    Brenmor::Game::NetworkManager* pNetwork = GetNetworkManager();
    if (!pNetwork || !pNetwork->IsSessionActive()) {
        PACLoader::LoadCustomPac(kGhostPac);
        QorLiveryInfo crew;
        const QorRacePlayer* pFirst = pRaceManager->GetRacePlayerByIndex(0);
        // The team counts only when player 0 exists and has a tyre type set; otherwise pTeam is
        // null and the default car below is used.
        const TeamData* pTeam = pFirst && QorRaceManager::IsTyreTypeSet(*pFirst)
                                    ? pRaceManager->GetTeamDataByIndex(static_cast<uint32_t>(pFirst->m_iTeamIndex))
                                    : nullptr;
        if (pTeam) {
            m_pLoadedCar = pTeam->m_pCar;
            crew = QorLiveryInfo::FromTeam(*pTeam);
            // a career car carries the career's driver, whatever team the player drives for
            if (pRaceManager->GetGameMode() == QorGameMode::MODE_CAREER && g_pQorCareerManager)
                if (const QorCareerData* pRecord = g_pQorCareerManager->GetActiveRecord())
                    DressCareerDriver(pRecord->m_PlayerInfo, crew);
        } else {
            m_pLoadedCar = pRaceManager->GetDefaultCarData();
            crew = QorLiveryInfo::DefaultForCar(m_pLoadedCar);
        }
        m_pCarLoader->LoadCar(crew, Brenmor::CallbackPtr(), true, false);
        return;
    }

    // In a session the car is the one of the local player's slot; a spectator loads none.
    const int iSlot = pNetwork->GetLocalSlotIndex();
    // A negative slot index means no slot, and it is tested before GetSlot is called with it.
    if (const Brenmor::Game::NetworkManager::Slot* pSlot = iSlot >= 0 ? pNetwork->GetSlot(iSlot) : nullptr) {
        const TeamData* pTeam = pRaceManager->GetTeamDataByIndex(static_cast<uint32_t>(pSlot->iTeamIndex));
        // The car is recorded for a spectator too, although none is loaded: the non-null pointer
        // stops UpdateLoadPac from coming back here on each step.
        m_pLoadedCar = pTeam ? pTeam->m_pCar : nullptr;
        if (pTeam && !pSlot->bSpectator)
            m_pCarLoader->LoadCar(QorLiveryInfo::FromTeam(*pTeam), Brenmor::CallbackPtr(), true, false);
    }
    PACLoader::LoadCustomPac(kGhostPac);
}

int QorGameEngine::UpdateLoadDone()
{
    if (m_iLevelPatchPac != -1)
        PACLoader::ReleasePAC(m_iLevelPatchPac);
    return QMUGameEngine::UpdateLoadDone();
}

void QorGameEngine::ShowRaceWeather(int eWeather)
{
    // Rain is all or nothing. Any weather but StrongPrecipitations writes 0 to both values, which
    // also dries a scene left wet by the previous level.
    const float fRain = eWeather == QorWeather::StrongPrecipitations ? 1.f : 0.f;
    Brenmor::Graphics::WeatherRenderer* pWeather = Brenmor::Graphics::WeatherRenderer::Create();
    pWeather->SetRainAmount(fRain);
    pWeather->SetWetness(fRain);
}

int QorGameEngine::OnLevelLoaded(Brenmor::Game::GameContext* pContext)
{
    int iResult = QMUGameEngine::OnLevelLoaded(pContext);
    if (iResult != 0)
        return iResult;
    // The pool is loaded by a single call here, unlike the LoadStep calls of UpdateLoadPac. It
    // comes before the cars are spawned, and an error ends the hook before any car exists.
    if (pContext && pContext->HasFlag(Brenmor::Game::GC_FLAG_7) && QorVehicleFxPool::s_pInstance) {
        if ((iResult = QorVehicleFxPool::s_pInstance->LoadAll()) != 0)
            return iResult;
    }
    QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance;
    ShowRaceWeather(pRaceManager ? pRaceManager->m_Weather : static_cast<int>(QorWeather::Clear));
    if (pContext && !pContext->IsComponentSkip() && pRaceManager && pRaceManager->GetCurrentRace()) {
        if ((iResult = pRaceManager->SpawnRaceCars()) != 0)
            return iResult;
    }
    // A rally's stage loaded for a race that holds no race loads as scenery: the player (or
    // a script) would wait in it for a start that never comes, so the run ends there and
    // fails with the reason. A stage's ground loaded without a race asked for is no such case.
    if (pContext && !pContext->IsComponentSkip() && pRaceManager && !pRaceManager->GetCurrentRace() &&
        pRaceManager->GetGameMode() != QorGameMode::MODE_NONE && IsRallyLevel(GetLevelPath())) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorGameEngine::OnLevelLoaded",
                   "Level %s holds no race: its race cannot start", GetLevelPath().c_str());
        // The reason is noted before the quit is requested. The hook then carries on and returns
        // 0, so the failure is reported through the run's outcome and not as a loading error.
        Brenmor::Core::NoteRunFailure("the race of " + GetLevelPath() + " cannot start: the level holds no race");
        RequestQuit();
    }
    // The request is cleared once the livery is applied, so it acts a single time. If no car is
    // present it stays set for a later level.
    if (m_pCarLoader && m_pCarLoader->HasCar() && m_pCarLoader->GetApplyLiveryAtLevelLoaded()) {
        m_pCarLoader->ApplyLivery();
        m_pCarLoader->SetApplyLiveryAtLevelLoaded(false);
    }
    return 0;
}

int QorGameEngine::OnLevelReady(Brenmor::Game::GameContext* pContext)
{
    using Brenmor::GameServices::Actor;
    // Cars keep bounding volumes that follow their bones; everything else is frozen.
    std::vector<Brenmor::Graphics::SkinMesh*> vCarMeshes;
    const Brenmor::Core::TYPE_INFO* pShadersType = QorVehicleShaders::GetStaticTypeInfo();
    for (Actor* pActor : Actor::GetActorList()) {
        // A car counts here only if it has the shaders component and neither flag bit; a car with
        // either bit set is left out of the list, so its meshes are frozen with the scenery.
        if (!pActor->GetComponentIntern(pShadersType) || (pActor->GetFlags() & (kActorFlagDisabled | kActorFlagRemote)))
            continue;
        if (pActor->GetNode())
            CollectSkinMeshes(pActor->GetNode(), vCarMeshes);
    }
    std::vector<Brenmor::Graphics::SkinMesh*> vAllMeshes;
    // This walk finds the cars' meshes again along with the scenery, which is why the car list
    // must be complete first: meshes are matched by pointer, and one missing from it would get
    // static volumes.
    CollectSkinMeshes(Brenmor::Graphics::Scene::GetInstance().GetSceneGraph(), vAllMeshes);
    for (Brenmor::Graphics::SkinMesh* pMesh : vAllMeshes)
        if (std::find(vCarMeshes.begin(), vCarMeshes.end(), pMesh) == vCarMeshes.end())
            pMesh->ForceStaticBoundingVolumes(true);

    QMUFadeToColor::Activate(QMUFadeToColor::FADE_FROM_COLOR, m_fFadeExitLoading, m_fBlackFadeExitLoading,
                             Brenmor::Math::Color(0.f, 0.f, 0.f), 0, true);
    // a network race's stage is ready once its cars are (the race manager spawned them):
    // the session hands them out and waits for the other players
    if (m_pGameNetworkManager)
        m_pGameNetworkManager->OnLevelReady();
    return 0;
}

int QorGameEngine::OnLevelUnLoaded(Brenmor::Game::GameContext* pContext)
{
    if (m_pLoadedCar) {
        if (m_pCarLoader)
            m_pCarLoader->UnloadCar();
        // Resetting the pointer lets the next level queue its own car; left set, it would make
        // UpdateLoadPac skip QueueCarAndGhost.
        m_pLoadedCar = nullptr;
    }
    QMU_LOG_FN(Brenmor::Core::LOG_INFO, 0, "QorGameEngine::OnLevelUnLoaded", "Unloading car Ghost");
    PACLoader::UnloadCustomPac(kGhostPac);
    // The purge comes after the car and the ghost have been unloaded, so that it can take their
    // archives into account.
    if (m_pCarLoader)
        m_pCarLoader->PurgeUnloadedPacs();
    // One unload is issued per recorded entry, so a path queued twice is also unloaded twice.
    // Clearing matters as much as unloading: a road list still holding entries would make the next
    // rally level skip its stage archives.
    for (std::vector<std::string>* pList : {&m_vRoadPacs, &m_vProbePacs, &m_vDirtTexturePacs}) {
        for (const std::string& sPac : *pList)
            PACLoader::UnloadCustomPac(sPac.c_str());
        pList->clear();
    }
    if (!m_sLoadingScreenPac.empty()) {
        PACLoader::UnloadCustomPac(m_sLoadingScreenPac.c_str());
        m_sLoadingScreenPac.clear();
    }
    // The base class runs last here, after the game's own archives are released, whereas in
    // OnLevelLoaded it runs first.
    return QMUGameEngine::OnLevelUnLoaded(pContext);
}
