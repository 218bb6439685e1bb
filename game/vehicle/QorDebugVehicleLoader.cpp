/*
 * In a test car level, takes the placed cars out of play and spawns the one car picked by a
 * setting. PostObjectInit declares the setting, has UpdateSettingValue read its value back, and
 * gives the car at that position to the spawner; Start repeats the clearing and Manage prints the
 * car's name. A later change of the setting asks for a restart instead of swapping the car in
 * place. The car choice and the spawner are shared by all loaders: the choice must be given before
 * a loader is constructed, the spawner before its PostObjectInit.
 */
#include "game/vehicle/QorDebugVehicleLoader.h"

#include <algorithm>
#include <cctype>

#include "game/race/QorRaceManager.h"
#include "game/race/data/CarData.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/engine/GameEngine.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "platform/object/ObjectFactory.h"
#include "platform/render/RenderUtils.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "runtime/racing/settings/Va2SettingMgr.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(QorDebugVehicleLoader, "QorDebugVehicleLoader", GameServices::Component)

namespace {

Core::DynamicStringEnum& CarChoice()
{
    // Built on first use, so a setter that runs during static initialisation still finds a
    // complete object.
    static Core::DynamicStringEnum s_choice;
    return s_choice;
}

QorDebugVehicleLoader::PlayerSpawner& Spawner()
{
    static QorDebugVehicleLoader::PlayerSpawner s_spawner;
    return s_spawner;
}

bool IsToolLoad()
{
    const Game::GameContext* pContext = Game::GameContext::s_pInstance;
    return pContext && pContext->IsSecondFlag();
}

// The car of the race manager's list at the position, null outside it.
const CarData* CarAt(int iPosition)
{
    const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    if (!pManager || iPosition < 0)
        return nullptr;
    return pManager->GetCarDataByIndex(static_cast<uint32_t>(iPosition));
}

// Flags the actor and its direct children; deeper descendants are not visited.
void TakeOutOfPlay(GameServices::Actor& actor)
{
    actor.AddFlags(QorDebugVehicleLoader::kOutOfPlayFlags);
    for (GameServices::Actor* pChild : actor.GetChildren())
        if (pChild)
            pChild->AddFlags(QorDebugVehicleLoader::kOutOfPlayFlags);
}

// Every car of the level but those the race spawned is taken out of play; answers how many
// were put out now.
int TakePlacedCarsOutOfPlay(const QorRaceManager& manager)
{
    int iTaken = 0;
    GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
    for (size_t i = 0; pFactory && i < pFactory->GetActorCount(); ++i) {
        GameServices::Actor* pCarActor = pFactory->GetActorAt(i);
        const QorVehicle* pCar = pCarActor ? GameServices::GetComponent<QorVehicle>(pCarActor) : nullptr;
        // Only a car with all of the out-of-play bits counts as done. This lets PostObjectInit and
        // Start both run the pass while each car is logged and counted once.
        if (!pCar || (pCarActor->GetFlags() & QorDebugVehicleLoader::kOutOfPlayFlags) ==
                         QorDebugVehicleLoader::kOutOfPlayFlags)
            continue;
        // Spares the race's own cars, so the pass in Start does not put out the car spawned in
        // PostObjectInit once the manager lists it.
        if (std::find(manager.m_aVehicles.begin(), manager.m_aVehicles.end(), pCar) != manager.m_aVehicles.end())
            continue;
        TakeOutOfPlay(*pCarActor);
        ++iTaken;
        QMU_LOG(Core::LOG_INFO, 1, "QorDebugVehicleLoader: the placed car %s is out of play",
                pCarActor->GetName().c_str());
    }
    return iTaken;
}

} // namespace

void QorDebugVehicleLoader::SetCarChoice(const Core::DynamicStringEnum& choice)
{
    CarChoice() = choice;
}

const Core::DynamicStringEnum& QorDebugVehicleLoader::GetCarChoice()
{
    // Without a choice given, the cars of the race manager there is now are offered, its
    // default car chosen (none without a race manager).
    static Core::DynamicStringEnumeration s_cars;
    // Both objects are static because the choice is returned by reference and is built with the
    // address of s_cars.
    static Core::DynamicStringEnum s_managersChoice;
    const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    if (CarChoice().GetEnumeration() || !pManager)
        return CarChoice();
    // The list is rebuilt on each call that gets this far, so it follows the race manager of the
    // moment.
    s_cars.m_names.clear();
    // Stays 0, the first car, when the default car is not in the list.
    uint32_t uDefault = 0;
    // The loop relies on the manager answering null past its last car.
    for (uint32_t i = 0; const CarData* pCar = pManager->GetCarDataByIndex(i); ++i) {
        s_cars.m_names.push_back(pCar->GetName().c_str());
        if (pCar == pManager->GetDefaultCarData())
            uDefault = i;
    }
    s_managersChoice = s_cars.m_names.empty() ? Core::DynamicStringEnum() : Core::DynamicStringEnum(&s_cars, uDefault);
    return s_managersChoice;
}

void QorDebugVehicleLoader::SetPlayerSpawner(PlayerSpawner spawner)
{
    Spawner() = std::move(spawner);
}

QorDebugVehicleLoader::QorDebugVehicleLoader(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : Component(owner, desc), m_carType(GetCarChoice()), m_tyreType(QorTyreType::TYPE_TARMAC)
{
}

// a loader that goes without its stop must not stay a listener of the tree
QorDebugVehicleLoader::~QorDebugVehicleLoader()
{
    // Stop clears m_bListening, so a loader that was stopped properly is not removed a second time
    // here.
    if (m_bListening && Va2SettingMgr::GetInstance())
        Va2SettingMgr::GetInstance()->RemoveListener(this);
}

void QorDebugVehicleLoader::RegisterMembers()
{
    Core::MemberTable<QorDebugVehicleLoader> t;
    if (!t.IsNew())
        return;
    t.Field("Car Type", &QorDebugVehicleLoader::m_carType);
    t.Field("Tyre Type", &QorDebugVehicleLoader::m_tyreType);
}

// Gates PostObjectInit, Start, Manage and Stop: an idle loader answers 0 from each and leaves the
// cars and the setting alone.
bool QorDebugVehicleLoader::IsIdle() const
{
    return IsToolLoad() || (GetOwner() && (GetOwner()->GetFlags() & 0x10) != 0);
}

// Looks for the level word in the file name only, without folders or extension. "a.b/MyTrack.lvl"
// is searched as "MYTRACK".
bool QorDebugVehicleLoader::IsTestCarLevel(const std::string& sLevelPath)
{
    const size_t uSlash = sLevelPath.rfind('/');
    const size_t uStart = uSlash == std::string::npos ? 0 : uSlash + 1;
    const size_t uDot = sLevelPath.rfind('.');
    // A dot in front of the name belongs to a folder: in "a.b/track" it is ignored and the name
    // runs to the end of the path.
    const size_t uEnd = (uDot == std::string::npos || uDot < uStart) ? sLevelPath.size() : uDot;
    std::string sName = sLevelPath.substr(uStart, uEnd - uStart);
    // The name is put in capitals before the search, so the case of the path does not matter. The
    // unsigned char parameter keeps bytes above 127 within the range toupper accepts.
    std::transform(sName.begin(), sName.end(), sName.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return sName.find(kLevelWord) != std::string::npos;
}

int QorDebugVehicleLoader::PostObjectInit(GameServices::CreationDesc& desc)
{
    if (IsIdle())
        return 0;
    if (int iStatus = Component::PostObjectInit(desc))
        return iStatus;

    GameServices::Actor* pActor = GetOwner();
    GameServices::Actor* pParent = pActor ? pActor->GetParent() : nullptr;
    Va2SettingMgr* pTree = Va2SettingMgr::GetInstance();
    if (!m_bSettingDeclared && pTree && pParent && pActor->GetName().c_str()[0] != '\0' &&
        pParent->GetName().c_str()[0] != '\0') {
        const Core::DynamicStringEnumeration* pCars = m_carType.GetEnumeration();
        const size_t uCount = pCars ? pCars->m_names.size() : 0;
        // The setting holds a position in the list: 5 cars give the range 0 to 4, an empty list 0
        // to 0.
        const float fMax = uCount > 0 ? static_cast<float>(uCount - 1) : 0.f;
        if (pTree->AddSetting(kSettingPath, 1, static_cast<float>(m_carType.GetIndex()), 1.f, 0.f, fMax)) {
            pTree->AddListener(Va2SettingMgr::ComputeId(kSettingPath), this);
            m_bListening = true;
            // Must be set before the call below, which returns at once while the setting is
            // undeclared. That call fetches the value the tree really holds, which may be one kept
            // over a restart.
            m_bSettingDeclared = true;
            UpdateSettingValue(Va2SettingMgr::GetRereadAllId());
        }
    }

    RegisterCallback(GameServices::CALLBACK_MANAGE);

    const Game::GameEngine* pEngine = Game::GameEngine::s_pInstance;
    // By now the setting is declared and the manage callback registered, even for a level that is
    // refused here.
    if (!pEngine || !IsTestCarLevel(pEngine->GetLevelPath()))
        return 0x10000;

    QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    if (!pManager)
        return 0;
    TakePlacedCarsOutOfPlay(*pManager);
    QMU_LOG_FN(Core::LOG_INFO, 1, "QorDebugVehicleLoader::PostObjectInit", "QorDebugVehicleLoader::PostObjectInit : %s",
               m_carType.GetName());
    // Null when the value lies outside the list; it is still passed to the spawner.
    const CarData* pCar = CarAt(m_iLastSettingValue);
    // the chosen car is the only one in play, driven by the one player
    pManager->SetPlayAlone();
    // A spawner that was never set counts as a failed spawn.
    QorVehicle* pSpawned = Spawner() ? Spawner()(0, pCar, kDriverName, QorTyreType(QorTyreType::TYPE_TARMAC)) : nullptr;
    if (!pSpawned) {
        QMU_LOG_FN(Core::LOG_ERROR, 1, "QorDebugVehicleLoader::PostObjectInit", "Car %s could not be spawned",
                   pCar ? pCar->GetName().c_str() : "(none)");
        return 0x10000;
    }
    // The camera takes the last car of the manager's list, so the spawner has to append its car
    // there for it to be followed.
    if (Va2CameraModeMgr* pCameras = Va2CameraModeMgr::s_pInstance; pCameras && !pManager->m_aVehicles.empty())
        pCameras->SetTarget(pManager->m_aVehicles.back());
    return 0;
}

void QorDebugVehicleLoader::UpdateSettingValue(uint32_t uSettingId)
{
    Va2SettingMgr* pTree = Va2SettingMgr::GetInstance();
    GameServices::Actor* pActor = GetOwner();
    if (!m_bSettingDeclared || !pTree || !pActor || pActor->GetName().c_str()[0] == '\0')
        return;
    const int iValue = pTree->GetInt(pTree->GetID(kSettingPath));
    // Without this test every notification would ask for a restart, even with the same car chosen.
    if (iValue == m_iLastSettingValue)
        return;
    m_iLastSettingValue = iValue;
    // A negative value selects entry 0 here but is stored unchanged above, so CarAt answers null
    // for it.
    m_carType.SetIndex(iValue >= 0 ? static_cast<uint32_t>(iValue) : 0u);
    pTree->NotifyNeedRestart(uSettingId);
    // the restarted level declares the setting again and must find this value in it
    pTree->SetKeepValues(true);
}

int QorDebugVehicleLoader::Start(Game::GameContext& context)
{
    const Game::GameEngine* pEngine = Game::GameEngine::s_pInstance;
    const QorRaceManager* pManager = QorRaceManager::s_pSingletonInstance;
    if (IsIdle() || !pManager || !pEngine || !IsTestCarLevel(pEngine->GetLevelPath()))
        return 0;
    // Catches placed cars that were not yet in the object factory when PostObjectInit made its
    // pass.
    TakePlacedCarsOutOfPlay(*pManager);
    return 0;
}

// Prints the car of the last setting value, so after a change it names the one the restart will
// load, not the one being driven.
int QorDebugVehicleLoader::Manage(Game::GameContext& context)
{
    if (IsIdle())
        return 0;
    // a value outside the list prints nothing
    if (const CarData* pCar = CarAt(m_iLastSettingValue))
        Graphics::RenderUtils::Printf2D(0.4f, 0.9f, Math::Color{0.f, 1.f, 1.f, 1.f}, 1.f, "Car to load = %s",
                                        pCar->GetName().c_str());
    return 0;
}

int QorDebugVehicleLoader::Stop(Game::GameContext& context)
{
    if (IsIdle())
        return 0;
    if (Va2SettingMgr* pTree = Va2SettingMgr::GetInstance())
        pTree->RemoveListener(this);
    // Tells the destructor that the listener is already gone.
    m_bListening = false;
    return 0;
}
