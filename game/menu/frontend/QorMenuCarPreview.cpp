/*
 * Shows one car on the menu's stage, with a loading animation and an "unavailable" text in the
 * same 3D list. Requests are only recorded; PostUpdate compares the pending car with the current
 * one and moves one step per pass: destroy the old actor, load the new car, start its actor, apply
 * its setup. Most of these steps are queued through Schedule and find their actor again by its UID
 * when they run. m_currentCar names the car loaded or loading, and m_bSetupApplied and m_bReady
 * tell what the running actor has already received.
 */
#include "game/menu/frontend/QorMenuCarPreview.h"

#include "game/career/QorContractTeam.h"
#include "game/common/QorGameHelpers.h"
#include "game/race/QorRaceManager.h"
#include "game/race/data/CarData.h"
#include "game/vehicle/QorGarageSetupInfosMenu.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/QorVehicleShaders.h"
#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/engine/PACLoader.h"
#include "platform/engine/QMUScriptEventManager.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/HudList3D.h"
#include "platform/gui/HudWidgets.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/gui/QMUMenuBase.h"
#include "platform/locale/LocaleManager.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/SceneGraph.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/vehicle/Va2Controller.h"
#include "runtime/racing/vehicle/Va2GarageSetupInfos.h"
#include "runtime/racing/vehicle/Va2VehicleBreakables.h"

using namespace Brenmor;

namespace {

// The two actor flags that keep a car archetype out of the scene until it is placed.
constexpr uint32_t kActorFlagHidden = 0x08;
constexpr uint32_t kActorFlagInactive = 0x10;

constexpr Math::Color32 kUnavailableColor = Graphics::MakeColor32(204, 204, 204, 255);

Graphics::HudItemList* HudItemList0()
{
    QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance();
    return pGui ? pGui->GetHudItemList(0) : nullptr;
}

// Looked up by name at each use and never kept, so callers must cope with null in a level that has
// no such actor.
GameServices::Actor* FindCarPosition()
{
    GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
    return pFactory ? pFactory->GetActorByName(StringId(QorMenuCarPreview::kCarPositionName)) : nullptr;
}

// A setup part's slider on the setup component, in QorCarSetupPart order; the heights are
// inverted: a higher level lowers the car.
struct SetupSlider {
    // A pointer to member, so that the loop in ApplySetup can reach any slider of whichever setup
    // component the car has.
    Core::RelativeRangedFloat Va2GarageSetupInfos::*pSlider;
    bool bInverted;
};
// The position in this table is the part number. A list that is too short still compiles and
// leaves null member pointers, which ApplySetup would then use, so a new part needs its row here.
constexpr SetupSlider kSliders[QorCarSetup::kPartCount] = {
    {&Va2GarageSetupInfos::m_frontSpring, false},      {&Va2GarageSetupInfos::m_frontCompression, false},
    {&Va2GarageSetupInfos::m_frontExtension, false},   {&Va2GarageSetupInfos::m_frontAntiroll, false},
    {&Va2GarageSetupInfos::m_frontHeight, true},       {&Va2GarageSetupInfos::m_rearSpring, false},
    {&Va2GarageSetupInfos::m_rearCompression, false},  {&Va2GarageSetupInfos::m_rearExtension, false},
    {&Va2GarageSetupInfos::m_rearAntiroll, false},     {&Va2GarageSetupInfos::m_rearHeight, true},
    {&Va2GarageSetupInfos::m_frontDifferential, false}, {&Va2GarageSetupInfos::m_maxSpeedKph, false},
    {&Va2GarageSetupInfos::m_rearDifferential, false}, {&Va2GarageSetupInfos::m_handbrakeTorque, false},
    {&Va2GarageSetupInfos::m_brakeBias, false},
};

} // namespace

// Members are initialised in the order of their declaration, so m_pLife has to be declared before
// m_pOnCarLoaded, whose callback is built from it.
QorMenuCarPreview::QorMenuCarPreview()
    : m_pList(new Graphics::HudList3D(Math::Matrix34::Identity())),
      m_pOnCarLoaded(QorMakeGuardedCallback(m_pLife, &QorMenuCarPreview::CreateCarActor, this)),
      m_pCarLoader(std::make_unique<QorCarLoader>())
{
    // 1. The 3D list where the car will stand.
    m_pList->SetName(kListName);
    m_pList->SetProjectionMode(kListProjectionMode);
    if (Graphics::HudItemList* pHud = HudItemList0())
        pHud->Add3DList(m_pList.Get());

    // 2. The loading animation, stopped until a car loads.
    m_pLoadingAnimation = StrongPtr<Graphics::FlashRenderer>(new Graphics::FlashRenderer());
    // A failure is only logged: the renderer object stays in the list, because later steps call
    // Stop and AutoPlay on it without a test.
    if (m_pLoadingAnimation->CreateFromFile(kLoadingScene) != 0)
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorMenuCarPreview::QorMenuCarPreview", "Loading animation %s not loaded",
                   kLoadingScene);
    m_pList->AddNode(m_pLoadingAnimation.Get());
    m_pLoadingAnimation->SetColor(Math::Color{0.f, 0.f, 0.f, 1.f});
    m_pLoadingAnimation->SetPivots(Graphics::PIVOT_CENTER, Graphics::PIVOT_CENTER);
    m_pLoadingAnimation->Stop();

    // 4. The unavailable text, hidden until a car cannot be shown.
    Graphics::HudTextLabel::Desc desc;
    desc.sName = kUnavailableNode;
    desc.sFontPath = kUnavailableFont;
    desc.fFontSize = kUnavailableTextHeight;
    desc.uColor = kUnavailableColor;
    desc.eAnchor = Graphics::PIVOT_CENTER;
    desc.ePivot = Graphics::PIVOT_CENTER;
    if (const Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance())
        desc.sText = pLocale->GetString16(kUnavailableText);
    m_pUnavailableLabel = StrongPtr<Graphics::HudTextLabel>(new Graphics::HudTextLabel());
    if (m_pUnavailableLabel->Create(desc) != 0)
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorMenuCarPreview::QorMenuCarPreview", "Unavailable text not built");
    m_pUnavailableLabel->SetVisible(false);
    m_pList->AddNode(m_pUnavailableLabel.Get());
}

QorMenuCarPreview::~QorMenuCarPreview()
{
    m_pLife.reset(); // whatever is still scheduled finds the preview gone
    m_pUnavailableLabel->Unlink();
    // The actor goes before the car it was built from is unloaded.
    DestroyCarActor();
    if (Graphics::HudItemList* pHud = HudItemList0())
        pHud->Remove3DList(m_pList.Get());
    // UnloadCurrentCar still uses the loading animation and the loader, so both are released after
    // it.
    if (m_currentCar.pCar)
        UnloadCurrentCar();
    m_pLoadingAnimation->Unlink();
    m_pCarLoader.reset();
}

// Only the UID is kept, not a pointer; 0 means that no actor has been created.
GameServices::Actor* QorMenuCarPreview::GetCarActor() const
{
    if (m_uCarActorUID == 0)
        return nullptr;
    GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
    return pFactory ? pFactory->GetActorByUID(m_uCarActorUID) : nullptr;
}

// Queues a step with no delay instead of running it inside PostUpdate. Things may change before it
// runs, and a later pass may queue it again, so DestroyCarActor, OnCarReady and ApplySetup look at
// the actor afresh.
void QorMenuCarPreview::Schedule(void (QorMenuCarPreview::*pStep)())
{
    QMUScriptEventManager::AddTimedEvent(0.f, QorMakeGuardedCallback(m_pLife, pStep, this), true, false);
}

// Loads nothing itself: PostUpdate notices the difference from m_currentCar. Clearing
// m_bUnavailable lets SetCar work again after ShowUnavailable. A request without a car empties the
// stage.
void QorMenuCarPreview::RequestCar(const QorLiveryInfo& car)
{
    m_pendingCar = car;
    m_bUnavailable = false;
    m_pUnavailableLabel->SetVisible(false);
}

// Clearing the flag makes PostUpdate queue ApplySetup once the requested car is the current one
// and runs.
void QorMenuCarPreview::RequestSetup(const QorCarSetup& setup)
{
    m_setup = setup;
    m_bSetupApplied = false;
}

void QorMenuCarPreview::UnloadCurrentCar()
{
    m_pLoadingAnimation->Stop();
    m_pCarLoader->UnloadCar();
    // An empty m_currentCar stands for "nothing loaded", which the tests of pCar elsewhere rely
    // on.
    m_currentCar = QorLiveryInfo();
}

void QorMenuCarPreview::SetCar(const QorLiveryInfo& car)
{
    if (m_bUnavailable)
        return;
    const QorLiveryInfo request = car; // the caller may hand us our own request
    // The animation and the text are nodes of this list, so moving it puts them where the car will
    // stand.
    if (const GameServices::Actor* pPosition = FindCarPosition())
        m_pList->SetMatrix(pPosition->GetWorldTransform());

    if (!Game::PACLoader::m_bUseCustomPAC) {
        // every car is in memory already: no loading to wait for
        m_currentCar = request;
        // CreateCarActor reads m_currentCar, so that is set first; the livery follows once the
        // actor has been created.
        CreateCarActor();
        m_pCarLoader->ApplyLivery(request);
        return;
    }
    DestroyCarActor();
    if (m_currentCar.pCar)
        UnloadCurrentCar();
    // The animation starts and m_currentCar is set before LoadCar, because CreateCarActor may run
    // inside that call: it stops the animation and reads the current car. Started afterwards, the
    // animation would go on playing after a load that ended at once.
    m_pLoadingAnimation->AutoPlay(kLoadingLabel, nullptr, false);
    m_currentCar = request;
    // the loader calls back once the car is in memory, or at once when it cannot be loaded
    m_pCarLoader->LoadCar(request, m_pOnCarLoaded, false, false);
}

// Takes no argument so that Schedule can queue it, and reads m_pendingCar only when it runs: a
// request made in the meantime is the one loaded.
void QorMenuCarPreview::SetRequestedCar() { SetCar(m_pendingCar); }

void QorMenuCarPreview::ShowUnavailable()
{
    if (Game::PACLoader::m_bUseCustomPAC && m_currentCar.pCar)
        UnloadCurrentCar();
    m_pLoadingAnimation->Stop();
    m_pUnavailableLabel->SetVisible(true);
    // Until the next RequestCar, SetCar returns at once, so the attempts PostUpdate keeps queueing
    // for the pending car load nothing.
    m_bUnavailable = true;
}

void QorMenuCarPreview::CreateCarActor()
{
    // Stopped before any test, so the animation also ends when no actor can be made.
    m_pLoadingAnimation->Stop();
    const CarData* pCar = m_currentCar.pCar;
    if (!pCar)
        return;
    if (Game::PACLoader::m_bUseCustomPAC && m_pCarLoader->GetLoadStatus() != QorCarLoader::kStatusOk) {
        // the loader logged which archive is missing; the stage stays empty
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorMenuCarPreview::CreateCarActor", "Car %s could not be loaded",
                   pCar->GetName().c_str());
        // m_currentCar stays set on failure. It still equals the request, so PostUpdate does not
        // try the same car again on each pass.
        return;
    }
    GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
    GameServices::Actor* pActor =
        pFactory->CreateActorFromArchetype(StringId(pCar->m_sArchetypeName), StringId(pCar->m_sSkin), nullptr);
    if (!pActor) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorMenuCarPreview::CreateCarActor", "Car %s has no actor %s",
                   pCar->GetName().c_str(), pCar->m_sArchetypeName.c_str());
        return;
    }
    // The actor is left unstarted here; PostUpdate queues OnCarReady for it once the preview is
    // visible and the game is not paused.
    pActor->AddFlags(GameServices::Actor::ACTOR_FLAG_NOT_STARTED);
    m_uCarActorUID = pActor->GetUID();
    m_bSetupApplied = false;
}

void QorMenuCarPreview::DestroyCarActor()
{
    GameServices::Actor* pActor = GetCarActor();
    // Cleared before the null test, so the UID of an actor that is already gone is forgotten too.
    // With m_bReady false, the next car to run gets its career state.
    m_uCarActorUID = 0;
    m_bReady = false;
    if (!pActor)
        return;
    if (pActor->IsRunning())
        if (Game::GameContext* pContext = Game::GameContext::s_pInstance)
            pActor->Stop(*pContext);
    // The actor was found through the factory, so the factory exists here.
    GameServices::ObjectFactory::GetInstance()->DestroyActor(pActor);
}

void QorMenuCarPreview::ReleaseCurrentCar()
{
    if (m_currentCar.pCar)
        UnloadCurrentCar();
}

int QorMenuCarPreview::PostUpdate()
{
    // 1. The level's stage for the car.
    if (!FindCarPosition()) {
        QMU_LOG(Core::LOG_WARNING, 0, "No actor Car_Position to create the car preview!");
        // Requests stay recorded meanwhile and are taken up once the level has the stage actor.
        return 0;
    }
    Game::GameContext* pContext = Game::GameContext::s_pInstance;

    // 2. Shown only under the shallow menus.
    if (m_bAutomaticVisibility)
        if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance())
            if (const QMUMenuBase* pTop = pGui->GetTopMenu())
                m_bVisible = pTop->GetDepthLevel() <= kMaxVisibleDepthLevel;
    // Without a top menu, or with automatic visibility off, m_bVisible keeps its last value.
    m_pList->SetVisible(m_bVisible);

    // 3. A car shown comes into the scene; a hidden one stops where it stands.
    GameServices::Actor* pActor = GetCarActor();
    if (pActor) {
        // A pause holds back only the start; a car that gets hidden is stopped even then. Its
        // actor is kept, so showing it again needs no loading.
        const bool bPaused = pContext && pContext->IsPaused();
        if (m_bVisible && !pActor->IsRunning() && !bPaused)
            Schedule(&QorMenuCarPreview::OnCarReady);
        else if (!m_bVisible && pActor->IsRunning() && pContext)
            pActor->Stop(*pContext);
    }

    // 4. The contract car's state once the car runs.
    const bool bReady = pActor && pActor->IsRunning();
    // m_bReady holds the result of the previous pass, so the state is applied when the car goes
    // from not running to running, not on each pass. A car that was hidden and restarted gets it
    // again.
    if (bReady && !m_bReady)
        ApplyCareerCarState();
    m_bReady = bReady;

    // 5. Requests.
    if (!(m_pendingCar == m_currentCar)) {
        // Replacing car A with B takes several passes: while A's actor exists, only its removal is
        // queued; a later pass finds no actor and queues the load of B. SetCar makes B the current
        // car at once, so this branch rests while B loads.
        if (pActor)
            Schedule(&QorMenuCarPreview::DestroyCarActor);
        else if (m_pendingCar.pCar)
            Schedule(&QorMenuCarPreview::SetRequestedCar);
        else
            ReleaseCurrentCar();
    } else if (!m_bSetupApplied && CanApplySetup()) {
        // Reached only when the current car is the requested one, so no setup is spent on a car
        // about to be replaced.
        Schedule(&QorMenuCarPreview::ApplySetup);
    }

    // 6. The light pod for night stages.
    if (QorVehicleShaders* pShaders = GameServices::GetComponent<QorVehicleShaders>(pActor)) {
        // Written on each pass, so a change of m_bNight shows without restarting the car.
        pShaders->m_bLightpodVisible = m_bNight;
        if (pShaders->m_pLightpod)
            pShaders->m_pLightpod->SetVisible(m_bNight);
    }
    return 0;
}

// Must run before the actor starts: it lifts the flags that hold the car back, including the one
// CreateCarActor added, and moves it to the stage. Without a stage actor the car keeps its own
// transform.
void QorMenuCarPreview::PlaceCar()
{
    GameServices::Actor* pActor = GetCarActor();
    const GameServices::Actor* pPosition = FindCarPosition();
    if (!pActor)
        return;
    pActor->RemoveFlags(kActorFlagHidden | kActorFlagInactive | GameServices::Actor::ACTOR_FLAG_NOT_STARTED);
    pActor->SetStatic(false);
    if (pPosition)
        pActor->SetWorldTransform(pPosition->GetWorldTransform());
}

void QorMenuCarPreview::OnCarReady()
{
    Game::GameContext* pContext = Game::GameContext::s_pInstance;
    GameServices::Actor* pActor = GetCarActor();
    // If two passes queued this step before it ran, the second call finds the car running and
    // leaves it alone.
    if (!pActor || !pContext || pActor->IsRunning())
        return;
    PlaceCar();
    QorVehicle* pVehicle = GameServices::GetComponent<QorVehicle>(pActor);
    // The index is set before Start, so the vehicle already has it when it starts.
    if (pVehicle && m_currentCar.pCar)
        if (const QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance)
            pVehicle->m_iCarType = pRaceManager->GetCarIndex(m_currentCar.pCar);
    pActor->Start(*pContext);

    // Intangible: nothing in the menu scene may push the car, nor break its parts.
    if (pVehicle) {
        if (pVehicle->m_pRigidBody)
            pVehicle->m_pRigidBody->SetDisableCollision(true);
        pVehicle->m_fCollisionGraceTimer = kIntangibleTime;
    }
    if (Va2VehicleBreakables* pBreakables = GameServices::GetComponent<Va2VehicleBreakables>(pActor))
        pBreakables->m_bActivateBreakable = false;
    // A car on show is nobody's to drive: the player's held keys must not move it.
    if (Va2HumanController* pController = GameServices::GetComponent<Va2HumanController>(pActor))
        pController->SetControlEnabled(false);
    m_bSetupApplied = false; // a restarted car is built as it came: set it up again
    // Comes after Start because CanApplySetup demands a running actor. If the setup is refused,
    // the flag stays false and PostUpdate keeps checking.
    ApplySetup();
}

// A level may equal kMaxSetupLevel, but a tyre type must be below kTyreTypeCount. A setup out of
// range is never applied, not even in part; it waits, without a message, until RequestSetup
// replaces it.
bool QorMenuCarPreview::CanApplySetup() const
{
    for (uint8_t uLevel : m_setup.m_auLevels)
        if (uLevel > kMaxSetupLevel)
            return false;
    const GameServices::Actor* pActor = GetCarActor();
    return m_setup.m_uTyreType < kTyreTypeCount && pActor && pActor->IsRunning();
}

void QorMenuCarPreview::ApplySetup()
{
    if (!CanApplySetup())
        return;
    GameServices::Actor* pActor = GetCarActor();
    const int eTyre = m_setup.m_uTyreType;
    if (QorVehicle* pVehicle = GameServices::GetComponent<QorVehicle>(pActor)) {
        pVehicle->SetFrontTyres(eTyre);
        pVehicle->SetRearTyres(eTyre);
    }
    // Set before the component is looked up: a car without one counts as done, otherwise
    // PostUpdate would queue this step again on each pass.
    m_bSetupApplied = true;

    Va2GarageSetupInfos* pSetup = nullptr;
    if (QorGarageSetupInfosMenu* pMenuSetup = GameServices::GetComponent<QorGarageSetupInfosMenu>(pActor)) {
        QorTyreType tyre;
        tyre.SetValue(eTyre);
        // The preset comes first, so the requested levels written below have the last word.
        pMenuSetup->ApplyPreset(tyre);
        pSetup = pMenuSetup;
    } else {
        pSetup = GameServices::GetComponent<Va2GarageSetupInfos>(pActor);
    }
    if (!pSetup)
        return; // the tyres are fitted; the car keeps its own setup
    // Has to precede the slider loop, or values read from the vehicle could replace the levels
    // written there.
    if (!pSetup->m_bInitialised)
        pSetup->ReadFromVehicle();

    const QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance;
    const QorSetupContext context = pRaceManager ? pRaceManager->GetSetupContext() : QorSetupContext();
    // GetNormalisedSetupValue takes the setup as bytes: the tyre type at 0, then the level of part
    // i at 1 + i. The front height, row 4 of kSliders, is therefore byte 5. The block must hold at
    // least 1 + kPartCount bytes.
    uint8_t auBlock[kQorCarSetupBlockSize];
    auBlock[0] = m_setup.m_uTyreType;
    for (int i = 0; i < QorCarSetup::kPartCount; ++i)
        auBlock[1 + i] = m_setup.m_auLevels[i];
    for (int iPart = 0; iPart < QorCarSetup::kPartCount; ++iPart) {
        // If the value is 0.75, a spring slider gets 0.75 and a height slider 0.25.
        const float fValue = GetNormalisedSetupValue(auBlock, iPart, context);
        (pSetup->*kSliders[iPart].pSlider).SetRatioUsingMid(kSliders[iPart].bInverted ? 1.f - fValue : fValue);
    }
    // Done once after the loop, so that the vehicle is rebuilt with all the sliders in place.
    if (VA2VehicleSDK* pSDK = GameServices::GetComponent<VA2VehicleSDK>(pActor))
        pSDK->RecreatePhysXVehicle(pSetup);
}

// PostUpdate calls this when the car is first seen running. Without a race manager or a career
// state the car stays as it started.
void QorMenuCarPreview::ApplyCareerCarState()
{
    if (!QorRaceManager::s_pSingletonInstance)
        return;
    if (const QorCareerCarState* pState = QorGetCareerCarState())
        pState->ApplyToVehicle(GetCarActor());
}
