/*
 * Builds the race HUD from Flash scenes and drives it frame by frame. PostObjectInit loads the
 * scenes and finds their nodes, Start picks the car to follow, and Manage then runs the countdown,
 * racing, finish or replay step that fits the race state. These steps share m_pRaceStats, the
 * statistics of the followed car; FollowStats switches it and drops the old in-car anchor.
 * OnRaceReset puts counters and flags back for another run, and Stop unlinks the scenes.
 */
#include "game/hud/QorHUD.h"
#include "game/common/QorTypeCast.h"

#include "platform/gui/HudList3D.h"

#include "game/app/QorGameEngine.h"
#include "game/enums/QorGameEnums.h"
#include "game/inputs/QorBindingManager.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorVehicleRaceStats.h"
#include "game/rallyschool/QorRallySchool.h"
#include "game/sound/QorMenuSoundPlayer.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/core/Log.h"
#include "platform/engine/GameEngine.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/input/QMUInputManager.h"
#include "platform/online/NetworkManager.h"
#include "platform/object/MemberMap.h"
#include "runtime/racing/camera/Va2CameraMode.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "runtime/racing/vehicle/Va2BreakableDescription.h"
#include "platform/object/Actor.h"
#include "platform/render/MeshComponent.h"

#include <algorithm>
#include <cstdio>

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(QorHUD, "QorHUD", Va2BaseHUD)

namespace {

// Non-zero, as the callers take 0 for success and pass other values up. Used where a scene lacks a
// required node or the followed player has no car.
constexpr int kStatusFailed = 0x10000;

const Game::NetworkManager* Network()
{
    const Game::GameEngine* pEngine = Game::GameEngine::s_pInstance;
    return pEngine ? pEngine->GetNetworkManager() : nullptr;
}

bool IsNetworkRace()
{
    const Game::NetworkManager* pNetwork = Network();
    return pNetwork && pNetwork->IsSessionActive();
}

// Without a race manager the mode reads as MODE_NONE, so comparisons with a real mode simply fail.
int GameMode()
{
    const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    return pManager ? pManager->GetGameMode() : QorGameMode::MODE_NONE;
}

QorDebugSettings* DebugSettings() { return g_pQorGameEngine ? &g_pQorGameEngine->GetDebugSettings() : nullptr; }

// Null statistics are turned into a null vehicle before the cast; callers test the result, since
// the HUD can run without a followed car.
QorVehicle* CarOf(const QorVehicleRaceStats* pStats)
{
    return QorTypeCast<QorVehicle>(pStats ? pStats->GetVehicle() : nullptr);
}

QorVehicleRaceStats* StatsOf(Va2Vehicle* pVehicle)
{
    return QorTypeCast<QorVehicleRaceStats>(pVehicle ? pVehicle->m_pRaceStats : nullptr);
}

// The first registered statistics of the race (the player's car on a stage).
QorVehicleRaceStats* FirstStats(const QorRace& race)
{
    // Walks all the slots, because a registered entry may sit behind an empty one; null means that
    // no slot holds QorVehicleRaceStats.
    for (int i = 0; i < Va2Race::kMaxVehicles; ++i)
        if (auto* pStats = QorTypeCast<QorVehicleRaceStats>(race.GetRegisteredStats(i)))
            return pStats;
    return nullptr;
}

// The car the camera follows, when the camera-mode manager has one.
Va2Vehicle* CameraTarget()
{
    const Va2CameraModeMgr* pCameras = Va2CameraModeMgr::s_pInstance;
    return pCameras ? pCameras->GetTargetVehicle() : nullptr;
}

} // namespace

// A callback that reaches the HUD through its instance pointer when it runs: the HUD may be
// gone by then (a timed event outlives a level), and the callback then does nothing.
class QorHUD::InstanceCallback : public CallbackBase {
public:
    using Action = void (*)(QorHUD&);
    // The action is a plain function pointer, so it cannot capture a HUD pointer that might go
    // stale; the live HUD is passed in at the call.
    explicit InstanceCallback(Action action) : m_action(action) {}
    size_t SizeOf() const override { return sizeof(InstanceCallback); }
    int Invoke() override
    {
        if (QorHUD* pHud = QorHUD::GetInstance())
            m_action(*pHud);
        // Returns 0 whether or not a HUD was found, so a late call is not reported as an error.
        return 0;
    }

private:
    Action m_action;
};

CallbackPtr QorHUD::MakeCallback(void (*action)(QorHUD&)) { return CallbackPtr(new InstanceCallback(action)); }

QorHUD::QorHUD(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Va2BaseHUD(owner, desc)
{
    // Both lists are made here because the build steps use them without a null check:
    // BuildHotSeatLoader adds its scene to m_pLoaderList, and PostObjectInit hands pInCarList to
    // the gui.
    m_speedo.pInCarList = StrongPtr<Graphics::HudList3D>(new Graphics::HudList3D());
    m_pLoaderList = StrongPtr<Graphics::HudList3D>(new Graphics::HudList3D());
}

QorHUD::~QorHUD()
{
    ReleaseNameTags();
    if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance())
        if (Graphics::HudItemList* pList = pGui->GetHudItemList(0)) {
            // The lists leave item list 0 by raw pointer, while the HUD's own members still hold
            // them: members are destroyed after this body has run.
            pList->Remove3DList(m_pLoaderList.Get());
            pList->Remove3DList(m_speedo.pInCarList.Get());
        }
    if (m_chrono.pPenaltyMessage)
        m_chrono.pPenaltyMessage->Unlink();
    // Stop has already cleared these two when it ran; this covers a HUD destroyed without it, for
    // example after a build step failed.
    if (m_pCountdown)
        m_pCountdown->Unlink();
    if (m_pHudRoot)
        m_pHudRoot->Unlink();
}

QorHUD* QorHUD::GetInstance() { return QorTypeCast<QorHUD>(Va2BaseHUD::s_pInstance); }

void QorHUD::RegisterMembers()
{
    Core::MemberTable<QorHUD> t; // no rows
}

QorRace* QorHUD::GetCurrentRace()
{
    QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    return pManager ? pManager->GetCurrentRace() : nullptr;
}

// ---------------------------------------------------------------------------------------
// Building

int QorHUD::PostObjectInit(GameServices::CreationDesc&)
{
    // Asks for the two per-frame calls: Manage, and PostUpdate, which moves the in-car display.
    RegisterCallback(GameServices::CALLBACK_MANAGE);
    RegisterCallback(GameServices::CALLBACK_POST_UPDATE);
    if (int iStatus = Graphics::GetSkinsetManager()->Load(kNavigationSkinset, m_pNavigationSkinset))
        return iStatus;
    // No post-process manager runs headless: the fade keeps its state where tests read it.
    m_iFadePostProcess = 0;
    // The order from here matters: BuildHudScene sets m_pHudRoot, which the ranking takes as its
    // parent and BuildWrongWay searches. The first step that fails ends the build with its status,
    // and what was already attached is unlinked by the destructor.
    if (int iStatus = Graphics::GetFontManager()->Load(kFontPath, m_pFont))
        return iStatus;
    if (int iStatus = BuildCountdown())
        return iStatus;
    if (int iStatus = BuildHudScene())
        return iStatus;
    if (int iStatus = m_ranking.Init(m_pHudRoot.Get()))
        return iStatus;
    if (int iStatus = BuildSpeedometer())
        return iStatus;
    if (int iStatus = BuildChrono())
        return iStatus;
    if (int iStatus = BuildProgressBar())
        return iStatus;
    if (int iStatus = BuildCarSchematic())
        return iStatus;
    if (int iStatus = BuildPaceNotes())
        return iStatus;
    if (int iStatus = BuildWrongWay())
        return iStatus;
    // Decided once, at build time: a session that becomes active later does not get the network
    // chrono from here.
    if (IsNetworkRace())
        if (int iStatus = BuildNetworkChrono())
            return iStatus;
    // Without a race player yet (a level opened on its own) the in-car display waits for
    // the race manager's next player change.
    if (Build3DSpeedChronoList() == 0 && m_speedo.pInCar)
        if (QMUGuiManager* pGui = QMUGuiManager::GetInstance())
            pGui->GetHudItemList(0)->Add3DList(m_speedo.pInCarList.Get());
    if (int iStatus = BuildHotSeatLoader())
        return iStatus;
    PreloadResources();
    if (int iStatus = BuildBonusMalusPanels())
        return iStatus;
    // The bonus/malus mutex is a member. Last the
    // podium: every rally's small plate, "SeasonRalliesStack" and the plates scene.
    return BuildPodium();
}

int QorHUD::BuildCountdown()
{
    Graphics::FlashRenderer::Desc desc;
    desc.sName = "Countdown";
    if (int iStatus = Graphics::GetFlashResourceManager()->Load(kCountdownScene, desc.pResource))
        return iStatus;
    FlashPtr pCountdown(new Graphics::FlashRenderer());
    if (int iStatus = pCountdown->Create(desc))
        return iStatus;
    if (QMUGuiManager* pGui = QMUGuiManager::GetInstance())
        pGui->GetHudRootNode()->AddNode(pCountdown.Get());
    // Stored before the checks below, so that the destructor can still unlink the attached scene
    // when one of them fails.
    m_pCountdown = pCountdown;
    m_pCountdownPoints = pCountdown->GetSymbol("Points");
    m_pCountdownPointsS = pCountdown->GetSymbol("Points_S");
    if (!m_pCountdownPoints || !m_pCountdownPointsS) {
        QMU_LOG(Core::LOG_ERROR, 0, "QorHUD::BuildCountdown : missing Points or Points_S in %s", kCountdownScene);
        return kStatusFailed;
    }
    // The points stay hidden until UpdateCountdown starts the count.
    m_pCountdownPoints->SetVisible(false);
    static const char* const kLabels[4][2] = {
        {"TXT_Countdown_1", "01"}, {"TXT_Countdown_2", "02"}, {"TXT_Countdown_3", "03"}, {"TXT_Countdown_GO", "GO"}};
    for (const auto& label : kLabels) {
        // The child must exist and be a text label; a node of another kind fails the cast and is
        // reported as missing too.
        auto* pText = dynamic_cast<Graphics::HudTextLabel*>(pCountdown->GetChild(label[0]));
        if (!pText) {
            QMU_LOG(Core::LOG_ERROR, 0, "QorHUD::BuildCountdown : missing %s in %s", label[0], kCountdownScene);
            return kStatusFailed;
        }
        // Copies exactly two characters, widening each one, so every label in the table must be
        // two plain ASCII characters long.
        pText->SetText(std::u16string(label[1], label[1] + 2));
    }
    // UpdateCountdown does not start while this scene is playing, so it is left stopped here.
    m_pCountdown->Stop();
    m_pCountdownPoints->Stop();
    m_pCountdownPointsS->Stop();
    return 0;
}

int QorHUD::BuildHudScene()
{
    // UpdateRewind recognises a root by its address. Without this reset a new root that happens to
    // get the old one's address would keep empty labels.
    m_rewindShown = {}; // a new root shows nothing yet
    Graphics::FlashRenderer::Desc desc;
    desc.sName = "Hud";
    if (int iStatus = Graphics::GetFlashResourceManager()->Load(kHudScene, desc.pResource))
        return iStatus;
    FlashPtr pRoot(new Graphics::FlashRenderer());
    if (int iStatus = pRoot->Create(desc))
        return iStatus;
    if (QMUGuiManager* pGui = QMUGuiManager::GetInstance())
        pGui->GetHudRootNode()->AddNode(pRoot.Get());
    m_pHudRoot = pRoot;
    return 0;
}

int QorHUD::BuildWrongWay()
{
    m_pWrongWay = m_pHudRoot ? m_pHudRoot->GetSymbol("WrongWay") : nullptr;
    if (!m_pWrongWay) {
        QMU_LOG(Core::LOG_ERROR, 0, "QorHUD::BuildWrongWay : no WrongWay node");
        return kStatusFailed;
    }
    m_pWrongWay->Stop();
    return 0;
}

int QorHUD::BuildHotSeatLoader()
{
    FlashPtr pLoader(new Graphics::FlashRenderer());
    if (int iStatus = pLoader->CreateFromFile(kLoaderScene, "HotSeat car Loader"))
        return iStatus;
    // The same scene is loaded a second time as a black, centred child of the first, and the pair
    // goes into the list as one node.
    FlashPtr pInner(new Graphics::FlashRenderer());
    if (int iStatus = pInner->CreateFromFile(kLoaderScene))
        return iStatus;
    pInner->SetPivots(Graphics::PIVOT_CENTER, Graphics::PIVOT_CENTER);
    pInner->SetColorMode(2);
    pInner->SetColor(Math::Color{0.f, 0.f, 0.f, 1.f});
    pLoader->AddNode(pInner.Get());
    m_pLoaderList->AddNode(pLoader.Get());
    m_pLoaderList->SetValue(2.f); // projection mode 2
    m_pHotSeatLoader = pLoader;
    return 0;
}

void QorHUD::PreloadResources()
{
    // What the bonus and malus panels show is preloaded when it is there; a missing file
    // only means the panel loads it when it needs it.
    Core::FileSystemController* pFiles = Core::FileSystemController::GetInstance();
    // Without a file system controller a file counts as absent, so preloading is skipped instead
    // of failing the build.
    auto exists = [pFiles](const std::string& sPath) { return pFiles && pFiles->Exists(Core::VirtualPath(sPath)); };
    Graphics::FlashResourcePtr pScene;
    if (exists(kMalusBonusScene) && Graphics::GetFlashResourceManager()->Load(kMalusBonusScene, pScene) == 0)
        m_keepFlash.push_back(pScene);
    Graphics::SkinsetPtr pSkinset;
    if (exists(kModifiersSkinset) && Graphics::GetSkinsetManager()->Load(kModifiersSkinset, pSkinset) == 0)
        m_keepSkinsets.push_back(pSkinset);
}

// ---------------------------------------------------------------------------------------
// Life cycle

int QorHUD::Start(Game::GameContext& context)
{
    if (context.IsEditMode())
        return 0;
    if (int iStatus = m_replayElement.Start())
        return iStatus;
    if (int iStatus = BuildNameTags())
        return iStatus;
    if (GameMode() == QorGameMode::MODE_HOTSEAT)
        if (int iStatus = BuildHotSeatPlayer())
            return iStatus;
    // The HUD starts hidden; OnCountdownStart shows it when the race enters its countdown.
    if (m_pHudRoot)
        m_pHudRoot->SetVisible(false);
    if (QorRace* pRace = GetCurrentRace()) {
        // The camera's target is preferred; the first registered statistics serve when there is no
        // camera target or it has no race statistics.
        QorVehicleRaceStats* pStats = StatsOf(CameraTarget());
        FollowStats(pStats ? pStats : FirstStats(*pRace));
    }
    if (m_pHudRoot) {
        m_pFeedback = m_pHudRoot->GetSymbol("Feedback");
        m_pFeedbackRewind = m_pHudRoot->GetSymbol("Feedback.Rewind");
        m_pSnapshot = m_pHudRoot->GetSymbol("Snapshot");
    }
    if (m_pSnapshot) {
        // The snapshot node follows the progress-bar option; it has none of its own here.
        if (IsOptionOn(eHudOptionItemProgressBar))
            m_pSnapshot->AutoPlay("normal");
        else
            m_pSnapshot->Stop();
    }
    ResetPaceNotes();
    return 0;
}

int QorHUD::Stop(Game::GameContext& context)
{
    if (context.IsEditMode())
        return 0;
    if (m_pCountdown)
        m_pCountdown->Unlink();
    // The pointers are cleared after unlinking, so a later Manage finds null and skips these
    // nodes.
    m_pCountdown = nullptr;
    m_pCountdownPoints = nullptr;
    m_pCountdownPointsS = nullptr;
    if (m_pHudRoot)
        m_pHudRoot->Unlink();
    m_pHudRoot = nullptr;
    Release3DSpeedChronoList();
    SetFadeEnabled(false);
    return m_replayElement.Stop();
}

void QorHUD::FollowStats(QorVehicleRaceStats* pStats)
{
    // Following the same car again keeps its anchor and avoids another search of its model.
    if (pStats == m_pRaceStats)
        return;
    m_pRaceStats = pStats;
    m_speedo.pAnchor = nullptr;
    // Lets Manage look for the anchor once more, this time in the new car's model.
    m_speedo.bAnchorSearched = false;
}

int QorHUD::PostUpdate(Game::GameContext&)
{
    // Keeps the in-car display on the car's anchor node. Without an anchor the list keeps the
    // matrix that OnRaceReset gave it from the car's transform.
    if (m_speedo.pAnchor && m_speedo.pInCarList)
        m_speedo.pInCarList->SetMatrix(BreakableNodeWorldMatrix(m_speedo.pAnchor));
    return 0;
}

int QorHUD::Manage(Game::GameContext& context)
{
    if (context.IsEditMode())
        return 0;
    const float fDelta = context.GetTime();
    ScrollSeasonRallies(fDelta);

    // The followed car: the camera's target when it changes.
    if (QorVehicleRaceStats* pTarget = StatsOf(CameraTarget()); pTarget && pTarget != m_pRaceStats) {
        FollowStats(pTarget);
        if (IsNetworkRace()) {
            QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
            // the followed car's player: the race player of its session slot
            if (pManager && pTarget->GetVehicle())
                if (const QorRacePlayer* pOwner = pManager->FindRacePlayerBySlot(pTarget->GetVehicle()->m_iNetworkIndex))
                    pManager->m_iCurrentPlayer = static_cast<unsigned>(pOwner - pManager->m_aRacePlayers.data());
            // The old in-car display belongs to the previous player, so it is released before one
            // is built for the new player. A remote player gets none.
            Release3DSpeedChronoList();
            QorRacePlayer* pPlayer = pManager ? pManager->GetCurrentRacePlayer() : nullptr;
            // This also covers a missing race manager, since pPlayer is null then; the use of
            // pManager further down relies on it.
            if (!pPlayer || !pPlayer->m_pCar)
                return kStatusFailed;
            if (!pPlayer->m_bRemote && Build3DSpeedChronoList() == 0 && m_speedo.pInCar)
                if (QMUGuiManager* pGui = QMUGuiManager::GetInstance())
                    pGui->GetHudItemList(0)->Add3DList(m_speedo.pInCarList.Get());
            // A car that holds all its checkpoints has no next sector to point at, so the mark and
            // the arrow are left alone. With 2 of 5 validated, sector index 2 is shown.
            if (pTarget->m_iNbCheckPointValidated < pTarget->m_iCheckPointCount) {
                m_iDisplayedSector = pTarget->m_iNbCheckPointValidated;
                if (IsOptionOn(eHudOptionItemProgressBar) && m_iDisplayedSector < kSectorCount &&
                    m_progress.apMarks[m_iDisplayedSector])
                    m_progress.apMarks[m_iDisplayedSector]->AutoPlay("appear");
                ShowSectorArrow(static_cast<int>(pManager->m_iCurrentPlayer), m_iDisplayedSector);
            }
        }
    }

    UpdateInCarDisplay();
    if (!m_speedo.bAnchorSearched && m_pRaceStats) {
        // Set before the search, so a car without a mesh or a HUD_INT node is not searched again
        // on each frame; FollowStats clears it for another car.
        m_speedo.bAnchorSearched = true;
        const QorVehicle* pCar = CarOf(m_pRaceStats);
        if (pCar && pCar->m_pMesh)
            if (Graphics::GraphNode* pModel = pCar->m_pMesh->GetModelNodes())
                m_speedo.pAnchor = BreakableFindNode(pModel, "HUD_INT");
    }

    if (QorRace* pRace = GetCurrentRace()) {
        if (m_pCountdown)
            m_pCountdown->SetVisible(IsOptionOn(eHudOptionItemCountdown));
        UpdateRewind();
        const int iState = pRace->GetState();
        int iStatus = 0;
        switch (iState) {
        case Va2Race::STATE_COUNTDOWN:
            // The previous state limits the set-up to the frame in which the countdown begins;
            // UpdateCountdown then runs on each frame of that state.
            if (m_iPreviousRaceState != Va2Race::STATE_COUNTDOWN)
                OnCountdownStart();
            UpdateCountdown();
            UpdateSpeedGearRpm();
            break;
        case Va2Race::STATE_RACING:
            ShowNameTags();
            iStatus = UpdateRacing(fDelta);
            break;
        case Va2Race::STATE_FINISHED:
            UpdateFinished();
            break;
        case QorRace::STATE_REPLAY:
            // A replay uses the racing step first, and UpdateReplay then takes back the fade that
            // step may have switched on.
            iStatus = UpdateRacing(fDelta);
            if (iStatus == 0)
                UpdateReplay();
            break;
        default:
            break;
        }
        if (iStatus)
            return iStatus;
        // Recorded only after a step that succeeded: a failing one returns above and leaves the
        // old state in place.
        m_iPreviousRaceState = iState;
        UpdateNameTags();
        if (IsNetworkRace())
            UpdateNetworkCountdowns();
        return 0;
    }

    // The rally school has no race: the HUD follows the lesson.
    if (const QorRallySchool* pSchool = g_pQorRallySchool) {
        // Hidden first, then shown again for lesson states 2, 3 and 4; in other states the HUD
        // stays off.
        if (m_pHudRoot)
            m_pHudRoot->SetVisible(false);
        const int iLesson = pSchool->m_iFlowState;
        // States 3 and 4 run the speedometer and, with a car followed, the damage schematic. State
        // 2 stops both but keeps the pace notes going.
        if (iLesson == 3 || iLesson == 4) {
            if (m_speedo.pStgt)
                m_speedo.pStgt->AutoPlay("idle");
            if (m_pHudRoot) {
                m_pHudRoot->SetVisible(true);
                m_pHudRoot->AutoPlay("rallyschool");
            }
            if (m_pRaceStats) {
                UpdateCarSchematicTimer(fDelta);
                UpdateSpeedGearRpm();
            }
            return UpdatePaceNotes();
        }
        if (iLesson == 2) {
            if (m_schematic.pNode)
                m_schematic.pNode->Stop();
            if (m_speedo.pStgt)
                m_speedo.pStgt->Stop();
            if (m_pHudRoot) {
                m_pHudRoot->SetVisible(true);
                m_pHudRoot->AutoPlay("rallyschool");
            }
            return UpdatePaceNotes();
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------------------
// Countdown

void QorHUD::OnCountdownStart()
{
    if (m_pHudRoot) {
        m_pHudRoot->SetVisible(true);
        m_pHudRoot->AutoPlay("idle");
    }
    if (m_chrono.pTime) {
        // Each part obeys its own option here: one that is switched off is stopped rather than
        // left in its last animation.
        if (IsOptionOn(eHudOptionItemTimer))
            m_chrono.pTime->AutoPlay("idle");
        else
            m_chrono.pTime->Stop();
    }
    StartProgressBar();
    ShowScorePanel();
    if (IsOptionOn(eHudOptionItemDamages))
        ShowCarSchematic(this, true);
    if (m_speedo.pStgt) {
        if (IsOptionOn(eHudOptionItemSpeedometer))
            m_speedo.pStgt->AutoPlay("idle");
        else
            m_speedo.pStgt->Stop();
    }
}

float QorHUD::GetCountdownLength() const
{
    // Falls back to the race's own constant when the scene is absent, as it is after Stop.
    return m_pCountdown ? m_pCountdown->GetAnimDuration("") : Va2Race::kCountdownTime;
}

// Polled on each countdown frame and returns until the conditions are met, then starts the count a
// single time. m_bCountdownStarted prevents a second start once the scene has finished;
// OnRaceReset clears it.
void QorHUD::UpdateCountdown()
{
    QorRace* pRace = GetCurrentRace();
    if (!pRace || m_bCountdownStarted || (m_pCountdown && m_pCountdown->IsPlaying()))
        return;
    // The countdown is seen from the chase camera: it waits while another camera mode
    // (an intro flight) is on.
    if (const Va2CameraModeMgr* pCameras = Va2CameraModeMgr::s_pInstance)
        if (const Va2CameraMode* pMode = pCameras->GetMode(pCameras->GetCurrentModeIndex()))
            if (pMode->GetName() != StringId("Chase"))
                return;
    if (Game::NetworkManager* pNetwork = Game::GameEngine::s_pInstance ? Game::GameEngine::s_pInstance->GetNetworkManager()
                                                                         : nullptr)
        if (pNetwork->IsSessionActive() && !pNetwork->Network_RacingWaitingForPlayers())
            return;
    const float fLength = GetCountdownLength();
    // The race timer gets the length of the animation, so the race's countdown and the one on
    // screen run for the same time.
    pRace->SetTimer(fLength);
    pRace->SetCountdownRunning(true);
    if (QMUGuiManager* pGui = QMUGuiManager::GetInstance()) {
        pGui->CloseCurrentMenu();
        pGui->SetBlockInGameMenu(true);
    }
    // The countdown's length comes from its scene whether or not it is seen.
    if (IsOptionOn(eHudOptionItemCountdown) && m_pCountdown) {
        m_pCountdown->PlayThenStop("count", "");
        if (m_pCountdownPoints) {
            m_pCountdownPoints->SetVisible(true);
            m_pCountdownPoints->PlayThenLoop("count_end", "count_start", "");
        }
        if (m_pCountdownPointsS)
            m_pCountdownPointsS->PlayThenStop("count", "");
    }
    // Set with the countdown option off as well: the timer, the menu block and the sound do not
    // depend on the count being visible.
    m_bCountdownStarted = true;
    QorMenuSoundPlayer::Play(QorMenuSoundPlayer::s_pInstance, QorGuiSound::Countdown321Go);
}

// ---------------------------------------------------------------------------------------
// Racing, finish and replay

int QorHUD::UpdateRacing(float fDeltaSeconds)
{
    if (!GetCurrentRace() || !m_pRaceStats)
        return 0;
    UpdateCarSchematicTimer(fDeltaSeconds);
    if (const QMUInputManager* pInput = QMUInputManager::GetInstance())
        if (pInput->IsEventPressed(kSnapshotInputEvent))
            ShowCarSchematic(this, m_schematic.fTimer <= 0.f);
    UpdateSpeedGearRpm();
    UpdateChrono();
    // Until it reaches its start line a car on the grid holds every checkpoint as validated
    // (so that the line's crossing counts its lap): its sectors start at the line.
    const bool bBeforeStartLine = m_pRaceStats->m_iLapsCounted <= 0 &&
                                  m_pRaceStats->m_iNbCheckPointValidated >= m_pRaceStats->m_iCheckPointCount;
    // A count that jumps by several in one frame still leads to one CrossCheckpoint call, because
    // the displayed sector is set straight to the new count.
    if (!bBeforeStartLine && m_pRaceStats->m_iNbCheckPointValidated > m_iDisplayedSector) {
        CrossCheckpoint();
        m_iDisplayedSector = m_pRaceStats->m_iNbCheckPointValidated;
        // At the crossing the chrono shows the race's own checkpoint time, the time the
        // split is measured at, not the running time a frame or two later.
        const int c = m_iDisplayedSector - 1;
        // When the count goes from 1 to 2, c is 1 and the time shown is m_iLapStart plus split 1.
        // It must come after UpdateChrono, whose running time it replaces for this frame. A
        // finished car keeps what UpdateChrono wrote.
        if (!m_pRaceStats->IsFinished() && c >= 0 && c < Va2VehicleRaceStats::kMaxCheckPoints)
            ShowChronoTime(m_pRaceStats->m_iLapStart + m_pRaceStats->m_aiCheckPointSplits[c]);
    }
    UpdateWrongWay(fDeltaSeconds);
    const QorVehicle* pCar = CarOf(m_pRaceStats);
    // Pace notes and progress are updated for a car that has a racing line; without one the rest
    // of the HUD still runs.
    if (pCar && pCar->m_pRacingLine) {
        if (int iStatus = UpdatePaceNotes())
            return iStatus;
        UpdateProgress();
    }
    return 0;
}

void QorHUD::SetFadeEnabled(bool bEnabled)
{
    // A negative post-process index means there is no fade to drive, so the request is refused.
    // PostObjectInit sets 0, which counts as present.
    m_bFadeEnabled = bEnabled && m_iFadePostProcess >= 0;
    if (!m_bFadeEnabled)
        m_fFadeBlend = 1.f;
}

void QorHUD::UpdateWrongWay(float fDeltaSeconds)
{
    const QorVehicle* pCar = CarOf(m_pRaceStats);
    const QorDebugSettings* pDebug = DebugSettings();
    const bool bSuppressed = pDebug && pDebug->m_bHideWrongWay;
    // The test above 0 matters when the alert time is 0: a car with no wrong-way time would
    // otherwise pass 0 >= 0 and raise the sign.
    const bool bWrongWay = pCar && pCar->m_fWrongWayTime >= pCar->m_fWrongWayAlertTime && pCar->m_fWrongWayTime > 0.f;
    if (bWrongWay && !bSuppressed) {
        // The playing test keeps the sign from restarting on each frame. The pace-note slots give
        // way to it and come back when it stops.
        if (m_pWrongWay && !m_pWrongWay->IsPlaying()) {
            m_pWrongWay->SetVisible(true);
            HidePaceNoteSlots();
            m_pWrongWay->PlayThenLoop("wrongway_loop", "wrongway_start", "");
        }
        // The fade time climbs while the sign is due and falls at the same rate afterwards,
        // clamped between 0 and kWrongWayFadeMax, so a short correction reverses the fade instead
        // of cutting it.
        m_fWrongWayFadeTime = std::min(kWrongWayFadeMax, m_fWrongWayFadeTime + fDeltaSeconds);
    } else {
        if (m_pWrongWay && m_pWrongWay->IsPlaying()) {
            m_pWrongWay->Stop();
            m_pWrongWay->SetVisible(false);
            ShowPaceNoteSlotsFromCursor();
        }
        m_fWrongWayFadeTime = std::max(0.f, m_fWrongWayFadeTime - fDeltaSeconds);
    }
    // Without debug settings the HUD counts as shown.
    const bool bHudShown = !pDebug || pDebug->m_bShowHud;
    if (m_fWrongWayFadeTime > 0.f && bHudShown) {
        if (!m_bFadeEnabled)
            SetFadeEnabled(true);
        // The blend runs from 1 down to 0 as the time fills: at half of kWrongWayFadeMax it is
        // 0.5.
        m_fFadeBlend = 1.f - m_fWrongWayFadeTime / kWrongWayFadeMax;
    } else if (m_bFadeEnabled) {
        SetFadeEnabled(false);
    }
}

void QorHUD::UpdateFinished()
{
    if (m_pHudRoot && !m_pHudRoot->IsVisible())
        m_pHudRoot->SetVisible(true);
    // behind the results the chrono shows the run's own time: a replay left early would
    // otherwise leave the replay's clock there (00'00"000 just after it started)
    UpdateChrono();
    // Raising the displayed sector breaks the equality, so later finished frames with the same
    // count do not cross again: 5 against 5 crosses, then 6 against 5 does not.
    if (m_pRaceStats && m_pRaceStats->m_iNbCheckPointValidated == m_iDisplayedSector) {
        CrossCheckpoint();
        ++m_iDisplayedSector;
    }
    KeepFinishedRun();
    if (m_bFadeEnabled)
        SetFadeEnabled(false);
}

void QorHUD::UpdateReplay()
{
    if (m_bFadeEnabled)
        SetFadeEnabled(false);
}

void QorHUD::UpdateRewind()
{
    QorRace* pRace = GetCurrentRace();
    if (!pRace || !m_pHudRoot)
        return;
    const int iRemaining = pRace->GetRemainingRestarts();
    std::string sButton;
    bool bHasButton = false;
    if (const QorBindingManager* pBindings = QorBindingManager::s_pInstance) {
        int iFamily = 0;
        if (const QMUInputManager* pInput = QMUInputManager::GetInstance())
            iFamily = pInput->GetLastCaptureDeviceFamily();
        if (iFamily == 32 || iFamily == 64 || iFamily == 128)
            iFamily = 4; // a wheel shows the pad's button
        int iControl = -1;
        // iControl is an output, filled by the lookup and read only when it reports a binding.
        bHasButton = pBindings->GetSnapshotBinding(iFamily, iControl);
        if (bHasButton)
            sButton = QorBindingManager::GetControlDisplayName(iControl, iFamily);
    }
    // the counters change a few times a stage: the labels are only looked up when they do
    if (m_rewindShown.pRoot != m_pHudRoot.Get() || m_rewindShown.iRemaining != iRemaining ||
        (bHasButton && m_rewindShown.sButton != sButton)) {
        // The widened string is a temporary that lasts until the end of this call, so its c_str()
        // must not be kept. Widening by character suits ASCII names.
        if (bHasButton)
            m_pHudRoot->FillSublabel("Snapshot.TXT_BtnSnapshot", std::u16string(sButton.begin(), sButton.end()).c_str());
        // A negative count stands for unlimited restarts and keeps this text; 0 and above are
        // written as digits.
        std::u16string sCount = u"%%Infinite%%";
        if (iRemaining >= 0) {
            const std::string s = std::to_string(iRemaining);
            sCount.assign(s.begin(), s.end());
        }
        m_pHudRoot->FillSublabel("Snapshot.TXT_NbSnapshot", sCount.c_str());
        m_pHudRoot->FillSublabel("Snapshot.TXT_NbSnapshot_S", sCount.c_str());
        m_pHudRoot->FillSublabel("Snapshot.TXT_x", u"x");
        // Without a binding the old button name is kept, since that is the text still on the
        // label.
        m_rewindShown = {m_pHudRoot.Get(), iRemaining, bHasButton ? sButton : m_rewindShown.sButton};
    }

    const QorVehicle* pCar = CarOf(m_pRaceStats);
    if (!pCar || !m_pFeedback)
        return;
    // A held respawn (1) or checkpoint restart (2) fills over the second it must be held.
    const float p = std::min(1.f, pCar->m_iHoldAction != 0 ? pCar->m_fHoldTimer : 0.f);
    if (p > 0.f) {
        if (pCar->m_iHoldAction == 2)
            m_pFeedback->GotoBlend("snapshot_start", "snapshot_end", p);
        else if (pCar->m_iHoldAction == 1)
            m_pFeedback->GotoBlend("respawn_start", "respawn_end", p);
        if (m_pFeedbackRewind)
            m_pFeedbackRewind->GotoBlend("gauge_start", "gauge_end", p);
    } else {
        // Releasing the control brings p back to 0, which stops the feedback animation.
        m_pFeedback->Stop();
    }
}

void QorHUD::OnRaceReset()
{
    // Also covers a HUD that found no car in Start: by now the race may have registered one.
    QorRace* pRace = GetCurrentRace();
    if (!m_pRaceStats && pRace)
        FollowStats(FirstStats(*pRace));
    // Places the in-car display by the car itself when no anchor has been found; with an anchor,
    // PostUpdate sets the matrix.
    if (const QorVehicle* pCar = CarOf(m_pRaceStats); pCar && pCar->GetOwner() && m_speedo.pInCarList && !m_speedo.pAnchor)
        m_speedo.pInCarList->SetMatrix(pCar->GetOwner()->GetWorldTransform());
    ResetPaceNotes();
    HideNameTags();
    const bool bProgress = IsOptionOn(eHudOptionItemProgressBar);
    for (int i = 0; i < kSectorCount; ++i)
        for (const FlashPtr& p : {m_progress.apMarks[i], m_progress.apGauges[i]}) {
            if (!p)
                continue;
            if (bProgress)
                p->AutoPlay("idle");
            else
                p->Stop();
        }
    if (m_pHudRoot) {
        // Hidden until the next countdown begins and OnCountdownStart shows it.
        m_pHudRoot->SetVisible(false);
        if (QMUGuiManager* pGui = QMUGuiManager::GetInstance())
            pGui->GetHudRootNode()->AddNode(m_pHudRoot.Get());
    }
    // Goes back to 0 along with the run's results and times, so that the new run's first
    // checkpoint counts as a crossing again.
    m_iDisplayedSector = 0;
    m_abSectorResults.fill(true);
    m_aiRunCheckpointTimes.fill(0);
    m_bRunKept = false;
    if (m_pWrongWay)
        m_pWrongWay->AutoPlay("idle");
    if (m_bFadeEnabled)
        SetFadeEnabled(false);
    // At 0 the schematic counts as hidden, so the next snapshot input shows it.
    m_schematic.fTimer = 0.f;
    m_fWrongWayFadeTime = 0.f;
    // Lets UpdateCountdown start the count again for the new run.
    m_bCountdownStarted = false;
    // Takes nine characters, the length of a time such as 00'00"000, so kZeroTime must hold at
    // least that many.
    const std::u16string sZero(kZeroTime, kZeroTime + 9);
    if (m_chrono.pChrono)
        m_chrono.pChrono->SetText(sZero);
    if (m_speedo.pInCarChrono)
        m_speedo.pInCarChrono->SetText(sZero);
    if (m_speedo.pInCarGear)
        m_speedo.pInCarGear->SetText(u"N");
    for (const LabelPtr& p : {m_speedo.pSpeed, m_speedo.pSpeedS})
        if (p) {
            p->SetText(u"0");
            p->SetVisible(true);
        }
    ResetGearLabel();
}
