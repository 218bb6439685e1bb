/*
 * Turns the player's current input device into the input filter that drives the local player's
 * car, and gives other cars a null or neutral filter. Create builds the handler, loads the tuning
 * tables and subscribes to input and race notices; those notices and Update then decide which
 * filter sits on which car. The device choice is remembered apart from what is attached, so a race
 * hold or a menu can put a special filter on the car and the choice comes back afterwards. Cars,
 * race managers and input devices can vanish between frames, so stored pointers are checked
 * against the live lists before they are followed. Detach undoes the links and has to run before
 * the filters are freed.
 */
#include "game/race/QorDrivingInputHandler.h"

#include "game/profile/QorProfile.h"
#include "game/profile/QorSaveRecord.h"
#include "game/race/QorDriveLineLua.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/rallyschool/QorRallySchool.h"
#include "game/vehicle/QorHumanController.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/core/Log.h"
#include "platform/debug/MenuDebug.h"
#include "platform/engine/GameEngine.h"
#include "platform/files/VirtualPath.h"
#include "platform/object/Actor.h"
#include "platform/input/InputManager.h"
#include "platform/lua/LuaSandbox.h"
#include "platform/lua/LuaScript.h"
#include "platform/online/NetworkManager.h"
#include "platform/physics/PhysicActor.h"
#include "platform/physics/RigidBody.h"
#include "platform/vehicle/VehicleDrive4W.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "runtime/racing/race/Va2Race.h"
#include "runtime/racing/race/Va2RaceManager.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

#include <algorithm>
#include <cmath>

using namespace Brenmor;

// Set by Create before anything is loaded; while it is set, a further Create fails.
QorDrivingInputHandler* QorDrivingInputHandler::s_pInstance = nullptr;

namespace {

// The status for a failed load; 0 is success, and callers keep the first value that is not 0.
constexpr int kFailure = 0x10000;

using HandlerCallback = Va2RaceManager::MemberCallback<QorDrivingInputHandler>;

bool IsWheelFamily(int iFamily)
{
    return iFamily == QorDrivingInputHandler::kFamilyWheelA || iFamily == QorDrivingInputHandler::kFamilyWheelB ||
           iFamily == QorDrivingInputHandler::kFamilyWheelC;
}

// The car input object is still one of a live car; a car may go with its level at any time.
bool IsLiveInputObject(const VA2VehicleSDK* pSDK)
{
    if (!pSDK)
        return false;
    // Only addresses are compared and pSDK itself is never followed, so a pointer to a car that is
    // already gone may be passed in.
    for (const Va2Vehicle* pVehicle : Va2Vehicle::GetVehicleList())
        if (pVehicle && pVehicle->m_pVehicleSDK == pSDK)
            return true;
    return false;
}

// The car is still alive: the race manager's and the cameras' links may outlive a car for a frame.
bool IsLiveVehicle(const Va2Vehicle* pVehicle)
{
    // As above, the pointer is looked up and not followed, so a stale one simply yields false.
    const std::vector<Va2Vehicle*>& list = Va2Vehicle::GetVehicleList();
    return pVehicle && std::find(list.begin(), list.end(), pVehicle) != list.end();
}

// The way back from an input object to its car. It returns null for a stale pointer, which makes
// it a liveness test as well.
Va2Vehicle* VehicleOf(const VA2VehicleSDK* pSDK)
{
    if (!pSDK)
        return nullptr;
    for (Va2Vehicle* pVehicle : Va2Vehicle::GetVehicleList())
        if (pVehicle && pVehicle->m_pVehicleSDK == pSDK)
            return pVehicle;
    return nullptr;
}

// The lists Detach sweeps. They must stay the same ones SubscribeRaceManager fills, or a notice
// would go on pointing at a deleted handler.
constexpr Va2RaceManager::CallbackList Va2RaceManager::*kRaceLists[] = {
    &Va2RaceManager::m_resetCallbacks, &Va2RaceManager::m_countdownCallbacks, &Va2RaceManager::m_racingCallbacks,
    &Va2RaceManager::m_raceEndCallbacks};

// False without a race too, so callers that treat "no race" differently from "race not running"
// must test GetCurrent themselves.
bool IsRacing()
{
    const Va2Race* pRace = Va2Race::GetCurrent();
    return pRace && pRace->GetState() == Va2Race::STATE_RACING;
}

// A profile value the player never set reads -1; a damaged one may be anything.
bool IsUsableSetting(float fValue, const char* pName, int iBlock)
{
    // 0 and above passes; -1 is refused silently as unset; -0.5, NaN or an infinity is refused and
    // logged. The caller leaves the old value in place whenever this returns false.
    if (std::isfinite(fValue) && fValue >= 0.f)
        return true;
    if (fValue != -1.f)
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorDrivingInputHandler::ApplyProfileSettings",
                   "Controller setting %s of device block %d is %g; the filter keeps its value", pName, iBlock,
                   static_cast<double>(fValue));
    return false;
}

} // namespace

QorDrivingInputHandler::QorDrivingInputHandler(const char* pFilteringFile, const char* pForceFeedbackFile)
    : m_sFilteringFile(pFilteringFile ? pFilteringFile : ""),
      m_sForceFeedbackFile(pForceFeedbackFile ? pForceFeedbackFile : "")
{
    // -1 marks a slot without a default, the same value GetDefaultSetting returns for an index out
    // of range.
    m_afDefaultSettings.fill(-1.f);
}

QorDrivingInputHandler::~QorDrivingInputHandler()
{
    // a handler deleted without Destroy must still leave no notice pointing at it
    Detach();
}

// Returns 0, or the first failure met. A failed load does not stop the setup: the handler stays
// installed and subscribed, and its filters work with whatever tuning they have.
int QorDrivingInputHandler::Create(const char* pFilteringFile, const char* pForceFeedbackFile)
{
    if (s_pInstance)
        return kFailure;
    auto* pHandler = new QorDrivingInputHandler(pFilteringFile, pForceFeedbackFile);
    s_pInstance = pHandler;
    pHandler->AddDebugMenu();

    // Has to come before the LoadFilterSettings calls, which read the tables this one fills.
    int iResult = pHandler->LoadFilteringFile();
    // These two go in before the filter's keys are read below; placed after, they would overwrite
    // whatever the tuning file sets for them.
    pHandler->m_pPadDigitalFilter->m_fAccSpeedLimitIncrease = 1.5f;
    pHandler->m_pPadDigitalFilter->m_fBrakeSpeedLimitIncrease = 2.f;
    // The pad filter borrows the digital filter, which this handler owns. No device family selects
    // the digital filter directly.
    pHandler->m_pPadFilter->m_pDigitalSteering = pHandler->m_pPadDigitalFilter.get();
    // The digital pad filter and the keyboard filter read the same key, so an edit to
    // KeyboardFiltering in the tuning file changes both.
    const std::pair<Va2InputFilter*, const char*> aLoads[] = {{pHandler->m_pPadFilter.get(), "PadFiltering"},
                                                              {pHandler->m_pPadDigitalFilter.get(), "KeyboardFiltering"},
                                                              {pHandler->m_pKeyboardFilter.get(), "KeyboardFiltering"}};
    for (auto [pFilter, pKey] : aLoads) {
        const int iStatus = pHandler->LoadFilterSettings(*pFilter, pKey);
        // Every load runs, and only the first bad status is kept: 0, 0x10000, 0 gives 0x10000.
        if (iResult == 0)
            iResult = iStatus;
    }
    if (const int iStatus = pHandler->LoadWheelFiltering(); iResult == 0)
        iResult = iStatus;
    // Must come after the loads and before any profile is applied, so the defaults are the tuned
    // values and not the player's own.
    pHandler->StoreDefaultSettings();
    // the tuning stays live-editable from the debug menu, loaded or not
    for (Va2InputFilter* pFilter : {static_cast<Va2InputFilter*>(pHandler->m_pKeyboardFilter.get()),
                                    static_cast<Va2InputFilter*>(pHandler->m_pPadFilter.get()),
                                    static_cast<Va2InputFilter*>(pHandler->m_pWheelFilter.get())})
        pFilter->AddDebugMenu();

    // The same pair of flags that OnRaceReset followed by OnCountdownStart leaves: car held,
    // accelerator let through.
    pHandler->m_pStopFilter->m_bStopped = true;
    pHandler->m_pStopFilter->m_bAcceleratorAllowed = true;
    InitForceFeedback(pHandler->m_forceFeedback);
    // Takes over the device's own state, because OnWheelTypeChanged starts a new device only if
    // this flag says the old one was running.
    pHandler->m_bForceFeedbackRunning = pHandler->m_forceFeedback.m_pDevice && pHandler->m_forceFeedback.m_pDevice->bRunning;
    if (const int iStatus = pHandler->LoadForceFeedbackFile(); iResult == 0)
        iResult = iStatus;
    if (const int iStatus = pHandler->LoadForceFeedbackParameters(); iResult == 0)
        iResult = iStatus;

    // A headless run has no device that announces itself before the first input: the
    // keyboard filter drives until the player uses another family.
    pHandler->m_pActiveFilter = pHandler->m_pKeyboardFilter.get();
    pHandler->Subscribe();
    pHandler->m_fAdditiveBrakeFactor = kDefaultAdditiveBrakeFactor;

    Core::LuaScript* pLua = Core::LuaScript::GetInstance();
    // The functions land in the table opened here, so they must be registered before CloseTable.
    // Without a script state the table is skipped and the handler still works.
    if (pLua && pLua->CreateTable("QorDriving", true)) {
        RegisterLuaMemberFunction(pLua, pHandler, &QorDrivingInputHandler::ManualGearbox, "ManualGearbox");
        RegisterLuaMemberFunction(pLua, pHandler, &QorDrivingInputHandler::AutomaticGearbox, "AutomaticGearbox");
        pLua->CloseTable();
    }
    QorDriveLineLua::Bind(pLua);
    return iResult;
}

// ---- Tuning files ---------------------------------------------------------------------------

int QorDrivingInputHandler::LoadFilteringFile()
{
    // Both tables are emptied first, so a reload that fails cannot leave half of the old tuning
    // behind.
    m_filteringTable = Core::LuaObject();
    m_deviceFilteringTable = Core::LuaObject();
    // No file name is a valid setup and counts as success.
    if (m_sFilteringFile.empty())
        return 0;
    Core::LuaObject globals;
    // a user-editable file: it runs in the sandbox, and a failure there changes nothing
    if (Core::LuaSandbox::RunFile(Core::VirtualPath(m_sFilteringFile.c_str()), globals) != 0)
        return kFailure; // the sandbox logged why
    const Core::LuaObject table = globals.GetByName("FilteringInputs");
    // A file that runs but lacks the table is logged and still returns 0; only a failed run is
    // reported to the caller.
    if (!table.IsTable()) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorDrivingInputHandler::LoadFilteringFile",
                   "%s: no FilteringInputs table; the filters keep their built-in tuning", m_sFilteringFile.c_str());
        return 0;
    }
    m_filteringTable = table;
    // This subtable is optional. LoadFilterSettings applies it to each filter it loads, ahead of
    // the filter's own entry.
    const Core::LuaObject device = table.GetByName("DeviceFiltering");
    if (device.IsTable())
        m_deviceFilteringTable = device;
    return 0;
}

// Tuning goes on in two layers: the shared DeviceFiltering keys first, then the entry named sKey,
// so where both set a key the entry wins. Only the entry's status is returned; the shared layer's
// is dropped, and a missing entry is no error.
int QorDrivingInputHandler::LoadFilterSettings(Va2InputFilter& filter, const std::string& sKey)
{
    if (m_deviceFilteringTable.IsTable())
        LoadFilterKeys(filter, m_deviceFilteringTable, false);
    if (!m_filteringTable.IsTable())
        return 0;
    const Core::LuaObject entry = m_filteringTable.GetByName(sKey.c_str());
    if (entry.IsTable())
        return LoadFilterKeys(filter, entry, false);
    return 0;
}

// The wheel type picks the entry: type 2 reads SteeringWheelFiltering_Logitech. OnWheelTypeChanged
// calls this again, so it works from the tables in memory and does not run the file a second time.
int QorDrivingInputHandler::LoadWheelFiltering()
{
    const int iType = Input::InputManager::GetInstance()->GetDriver().GetWheelType();
    return LoadFilterSettings(*m_pWheelFilter, std::string("SteeringWheelFiltering_") + GetWheelBrandName(iType));
}

int QorDrivingInputHandler::LoadForceFeedbackFile()
{
    // Emptied first for the same reason as the filtering tables: LoadForceFeedbackParameters must
    // not read an older file's values after a failure.
    m_forceFeedbackTable = Core::LuaObject();
    if (m_sForceFeedbackFile.empty())
        return 0;
    Core::LuaObject globals;
    if (Core::LuaSandbox::RunFile(Core::VirtualPath(m_sForceFeedbackFile.c_str()), globals) != 0)
        return kFailure;
    // A missing table is logged but is not a failure; LoadForceFeedbackParameters then finds no
    // table and changes nothing.
    const Core::LuaObject table = globals.GetByName("ForceFeedBack_Config");
    if (!table.IsTable()) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorDrivingInputHandler::LoadForceFeedbackFile",
                   "%s: no ForceFeedBack_Config table; the force feedback keeps its built-in tuning",
                   m_sForceFeedbackFile.c_str());
        return 0;
    }
    m_forceFeedbackTable = table;
    return 0;
}

int QorDrivingInputHandler::LoadForceFeedbackParameters()
{
    if (!m_forceFeedbackTable.IsTable())
        return 0;
    const int iType = Input::InputManager::GetInstance()->GetDriver().GetWheelType();
    // Type 3, for example, reads ForceFeedBack_Parameters_ThrustMaster. A wheel without an entry
    // keeps the current parameters and returns 0.
    const std::string sKey = std::string("ForceFeedBack_Parameters_") + GetWheelBrandName(iType);
    const Core::LuaObject entry = m_forceFeedbackTable.GetByName(sKey.c_str());
    if (!entry.IsTable())
        return 0;
    const int iStatus = LoadForceFeedbackKeys(entry, m_forceFeedback);
    if (iStatus != 0)
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorDrivingInputHandler::LoadForceFeedbackParameters",
                   "%s: %s misses a tuning key; the rest keeps its values", m_sForceFeedbackFile.c_str(),
                   sKey.c_str());
    return iStatus;
}

// The names are the tail of the keys looked up in both tuning files, so their spelling and case
// must match those files.
const char* QorDrivingInputHandler::GetWheelBrandName(int iWheelType)
{
    switch (iWheelType) {
    case 0:
    case 1:
        return "Default";
    case 2:
        return "Logitech";
    case 3:
        return "ThrustMaster";
    case 4:
        return "Fanatech";
    default:
        return "";
    }
}

void QorDrivingInputHandler::StoreDefaultSettings()
{
    // The defaults are one flat array, a run of kSettingsPerDevice slots for each device block.
    // The lambda returns a reference so the lines below can assign through it, and it does no
    // range check.
    auto slot = [this](int iBlock, int iSlot) -> float& {
        return m_afDefaultSettings[static_cast<size_t>(iBlock * kSettingsPerDevice + iSlot)];
    };
    // The keyboard block fills slots 0, 2 and 4 only. Its dead-zone slots 1, 3 and 5 stay at -1,
    // which readers must take as "no default".
    slot(BLOCK_KEYBOARD, 0) = m_pKeyboardFilter->GetAccSensitivity();
    slot(BLOCK_KEYBOARD, 2) = m_pKeyboardFilter->GetBrakeSensitivity();
    slot(BLOCK_KEYBOARD, 4) = m_pKeyboardFilter->GetSteerSensitivity();
    const std::pair<int, const Va2InputFilter*> aBlocks[] = {{BLOCK_PAD, m_pPadFilter.get()},
                                                             {BLOCK_WHEEL, m_pWheelFilter.get()}};
    // Slots 0 to 5 alternate sensitivity and dead zone for accelerator, brake and steering, in
    // that order.
    for (auto [iBlock, pFilter] : aBlocks) {
        slot(iBlock, 0) = pFilter->GetAccSensitivity();
        slot(iBlock, 1) = pFilter->GetAccDeadZone();
        slot(iBlock, 2) = pFilter->GetBrakeSensitivity();
        slot(iBlock, 3) = pFilter->GetBrakeDeadZone();
        slot(iBlock, 4) = pFilter->GetSteerSensitivity();
        slot(iBlock, 5) = pFilter->GetDeadZone();
    }
    // No filter holds this setting, so its default is written here as a fixed number.
    slot(BLOCK_WHEEL, 11) = 0.5f;
}

float QorDrivingInputHandler::GetDefaultSetting(int iBlock, int iSlot) const
{
    // Out-of-range indexes answer -1, as do valid slots that were never filled; a caller cannot
    // tell the two apart.
    if (iBlock < 0 || iBlock > BLOCK_WHEEL || iSlot < 0 || iSlot >= kSettingsPerDevice)
        return -1.f;
    return m_afDefaultSettings[static_cast<size_t>(iBlock * kSettingsPerDevice + iSlot)];
}

// The menu is given the addresses of members of this handler, which is why Detach has to remove
// the entries before the handler goes.
void QorDrivingInputHandler::AddDebugMenu()
{
    Core::MenuDebug::OpenDirectory("QOR");
    Core::MenuDebug::OpenDirectory("DeviceFiltering");
    Core::MenuDebug::AddBool("Display debug", &m_bDisplayDebug);
    Core::MenuDebug::OpenDirectory("EndRace");
    Core::MenuDebug::AddFloat("Additive Brake Factor", &m_fAdditiveBrakeFactor, 0.f, 1.f, 0.01f);
    // One close for each directory opened above, so that whatever registers next starts from the
    // level it expects.
    for (int i = 0; i < 3; ++i)
        Core::MenuDebug::CloseDirectory();
}

// ---- Notices --------------------------------------------------------------------------------

void QorDrivingInputHandler::Subscribe()
{
    Input::InputManager* pInput = Input::InputManager::GetInstance();
    // The manager is remembered along with the handles, since a handle means something only to the
    // manager that issued it.
    m_pSubscribedInput = pInput;
    // Both lambdas capture this, so they must be removed before the handler is deleted; Detach
    // does that with the stored handles.
    m_iFamilyCallback = pInput->AddDeviceFamilyChangedCallback([this](int iFamily) { OnDeviceFamilyChanged(iFamily); });
    m_iWheelCallback = pInput->GetDriver().AddWheelTypeChangedCallback(
        [this](int iSlot, int iType) { OnWheelTypeChanged(iSlot, iType); });
    // The race manager may not exist yet. Update makes the same attempt each frame, so one that
    // appears later is picked up.
    if (Va2RaceManager* pManager = Va2RaceManager::s_pSingletonInstance)
        SubscribeRaceManager(*pManager);
}

bool QorDrivingInputHandler::IsSubscribed(const Va2RaceManager& manager, const QorDrivingInputHandler* pHandler)
{
    // Looking in the reset list is enough, because SubscribeRaceManager adds to its four lists
    // together and Detach clears the same four. The cast skips callbacks of other types, and the
    // target check skips other handlers.
    for (const auto& pCallback : manager.m_resetCallbacks) {
        const auto* pMember = dynamic_cast<const HandlerCallback*>(pCallback.get());
        if (pMember && pMember->GetTarget() == pHandler)
            return true;
    }
    return false;
}

void QorDrivingInputHandler::SubscribeRaceManager(Va2RaceManager& manager)
{
    // Makes the call repeatable. Update comes here every frame, and without this test each frame
    // would add four more notices.
    if (IsSubscribed(manager, this))
        return;
    manager.m_resetCallbacks.push_back(std::make_unique<HandlerCallback>(this, &QorDrivingInputHandler::OnRaceReset));
    manager.m_countdownCallbacks.push_back(
        std::make_unique<HandlerCallback>(this, &QorDrivingInputHandler::OnCountdownStart));
    manager.m_racingCallbacks.push_back(std::make_unique<HandlerCallback>(this, &QorDrivingInputHandler::OnRacingStart));
    // The end of a race is handled by the same method that stops the car, so changes to
    // StopPlayerCar also change what happens at the finish.
    manager.m_raceEndCallbacks.push_back(std::make_unique<HandlerCallback>(this, &QorDrivingInputHandler::StopPlayerCar));
}

int QorDrivingInputHandler::Destroy()
{
    // Comes before Detach, which cuts the handler's links to the car.
    m_carMonitor.LogFinalState();
    Detach();
    return 0;
}

// May run twice, from Destroy and then from the destructor. The second pass finds no callbacks of
// this handler and a null m_pSubscribedInput, so no handle is given back twice.
void QorDrivingInputHandler::Detach()
{
    // the filters go with the handler: one that last drove a car gone since (the level was
    // unloaded first) must not reach for that car as it goes
    ForgetDeadDrives();
    if (Va2RaceManager* pManager = Va2RaceManager::s_pSingletonInstance) {
        for (auto pList : kRaceLists) {
            // Matching on the target removes only this handler's entries; callbacks that others
            // put in the same lists stay.
            std::erase_if(pManager->*pList, [this](const std::unique_ptr<Va2RaceManager::Callback>& pCallback) {
                const auto* pMember = dynamic_cast<const HandlerCallback*>(pCallback.get());
                return pMember && pMember->GetTarget() == this;
            });
        }
    }
    // the handles belong to the input manager they were taken from; a newer one never saw them
    if (m_pSubscribedInput && m_pSubscribedInput == Input::InputManager::GetInstance()) {
        m_pSubscribedInput->RemoveDeviceFamilyChangedCallback(m_iFamilyCallback);
        m_pSubscribedInput->GetDriver().RemoveWheelTypeChangedCallback(m_iWheelCallback);
    }
    m_pSubscribedInput = nullptr;
    // a car that outlives the handler must not keep pointing at its filters
    for (Va2Vehicle* pVehicle : Va2Vehicle::GetVehicleList()) {
        VA2VehicleSDK* pSDK = pVehicle ? pVehicle->m_pVehicleSDK : nullptr;
        if (!pSDK)
            continue;
        // ForgetDeadDrives cut the links from filters to dead cars; this cuts those from live cars
        // to our filters. A car driven by a filter that is not ours is left alone.
        for (const Va2InputFilter* pFilter :
             {static_cast<const Va2InputFilter*>(m_pKeyboardFilter.get()), static_cast<const Va2InputFilter*>(m_pPadFilter.get()),
              static_cast<const Va2InputFilter*>(m_pPadDigitalFilter.get()), static_cast<const Va2InputFilter*>(m_pWheelFilter.get()),
              static_cast<const Va2InputFilter*>(m_pNeutralFilter.get()), static_cast<const Va2InputFilter*>(m_pNullFilter.get()),
              static_cast<const Va2InputFilter*>(m_pStopFilter.get())})
            if (pSDK->m_pInputFilter == pFilter)
                pSDK->m_pInputFilter = nullptr;
    }
    m_pInputTarget = nullptr;
    m_forceFeedback.m_pVehicleSDK = nullptr;
    Core::MenuDebug::RemoveEntry({"QOR", "DeviceFiltering", "Display debug"});
    Core::MenuDebug::RemoveEntry({"QOR", "DeviceFiltering", "EndRace"});
}

// ---- Filter choice --------------------------------------------------------------------------

bool QorDrivingInputHandler::IsSpecialFilter(const Va2InputFilter* pFilter) const
{
    // Special filters are put on a car for a situation and are never stored as the player's device
    // choice.
    return pFilter == m_pNullFilter.get() || pFilter == m_pNeutralFilter.get() || pFilter == m_pStopFilter.get();
}

// Reports the remembered choice, not what is on the car: while a race holds the car with the stop
// filter, a pad player still reads FILTER_PAD. Anything that is neither pad nor wheel counts as
// keyboard.
QorDrivingInputHandler::FilterKind QorDrivingInputHandler::GetActiveFilterKind() const
{
    if (m_pActiveFilter == m_pPadFilter.get())
        return FILTER_PAD;
    if (m_pActiveFilter == m_pWheelFilter.get())
        return FILTER_WHEEL;
    return FILTER_KEYBOARD;
}

// Goes through SetActiveFilter, so during a hold the kind is only remembered. A value outside the
// enum selects the keyboard.
void QorDrivingInputHandler::SetActiveFilterKind(FilterKind eKind)
{
    switch (eKind) {
    case FILTER_PAD:
        SetActiveFilter(m_pPadFilter.get());
        break;
    case FILTER_WHEEL:
        SetActiveFilter(m_pWheelFilter.get());
        break;
    default:
        SetActiveFilter(m_pKeyboardFilter.get());
        break;
    }
}

// Sets the links in both directions, the current target and the force-feedback car together, so
// they cannot disagree. The filter that drove the car before keeps its own link to it, which is
// why ForgetDeadDrives goes through all the filters.
void QorDrivingInputHandler::AttachToTarget(Va2InputFilter& filter, VA2VehicleSDK& target)
{
    filter.SetVehicle(&target);
    target.m_pInputFilter = &filter;
    m_pInputTarget = &target;
    m_forceFeedback.m_pVehicleSDK = &target;
}

// Chooses by who controls the car. The local player's car gets the stop filter during a hold, the
// active filter while this handler is active, and otherwise the null filter; an AI car gets the
// neutral filter, and the rest get the null one. It returns 0 in every case, including when there
// is nothing to do.
int QorDrivingInputHandler::SelectFilterForVehicle(Va2Vehicle* pVehicle)
{
    if (!pVehicle || !pVehicle->m_pVehicleSDK)
        return 0;
    // A car whose human controller has this flag set keeps whatever filter it already has.
    const auto* pHuman = GameServices::GetComponent<QorHumanController>(pVehicle->GetOwner());
    if (pHuman && pHuman->m_bIsAControllerMenu)
        return 0;
    VA2VehicleSDK& sdk = *pVehicle->m_pVehicleSDK;
    Va2InputFilter* pFilter = m_pNullFilter.get();
    switch (pVehicle->GetControl().GetIntValue()) {
    case Va2ControlKind::Human:
        // another human car (the waiting seat of a hot-seat pair) drives through the null
        // filter: taking the player's would make it the target, and the player's keys its own
        if (&sdk != FindLocalPlayerInputTarget())
            break;
        // a car that arrives while the race holds its cars is held with them
        if (m_bStopped)
            pFilter = m_pStopFilter.get();
        else if (IsActive() && m_pActiveFilter)
            pFilter = m_pActiveFilter;
        // Only this branch makes the car the input target; the path at the end links filter and
        // car and leaves m_pInputTarget as it was.
        AttachToTarget(*pFilter, sdk);
        return 0;
    case Va2ControlKind::AI:
        pFilter = m_pNeutralFilter.get();
        break;
    default:
        break;
    }
    pFilter->SetVehicle(&sdk);
    sdk.m_pInputFilter = pFilter;
    return 0;
}

// A device filter is remembered first and attached only if the handler is active and no hold is
// on. A special filter is attached at once and not remembered. Example: the player picks up a pad
// during the countdown, so m_pActiveFilter becomes the pad filter while the car keeps the stop
// filter, and OnRacingStart then attaches the pad.
void QorDrivingInputHandler::SetActiveFilter(Va2InputFilter* pFilter)
{
    if (!pFilter)
        return;
    if (!IsSpecialFilter(pFilter)) {
        m_pPreviousFilter = m_pActiveFilter;
        m_pActiveFilter = pFilter;
        // the choice waits for the handler to come to the front or the race to let go
        if (!IsActive() || m_bStopped)
            return;
    }
    VA2VehicleSDK* pTarget = FindLocalPlayerInputTarget();
    if (pTarget)
        AttachToTarget(*pFilter, *pTarget);
}

// Sources are tried in a fixed order: the local slot of a network session, player 0 of a race, the
// camera's target, and last the first human-controlled car in the list.
VA2VehicleSDK* QorDrivingInputHandler::FindLocalPlayerInputTarget() const
{
    Va2Vehicle* pVehicle = nullptr;
    Game::GameEngine* pEngine = Game::GameEngine::s_pInstance;
    const Game::NetworkManager* pNetwork = pEngine ? pEngine->GetNetworkManager() : nullptr;
    Va2RaceManager* pRaceManager = Va2RaceManager::s_pSingletonInstance;
    if (pNetwork && pNetwork->IsSessionActive()) {
        const int iSlot = pNetwork->GetLocalSlotIndex();
        // In a session without a local slot there is no fallback: any other car found could belong
        // to a remote player.
        if (iSlot < 0 || !pRaceManager)
            return nullptr;
        pVehicle = pRaceManager->GetVehicleByPlayerIndex(iSlot);
    } else if (QorRaceManager::s_pSingletonInstance && pRaceManager && pRaceManager->m_pRace) {
        pVehicle = pRaceManager->GetVehicleByPlayerIndex(0);
    } else if (Va2CameraModeMgr::s_pInstance) {
        pVehicle = Va2CameraModeMgr::s_pInstance->GetTargetVehicle();
    }
    // Also reached when a session or race is there but has no car for that index yet.
    if (!pVehicle) {
        // a level loaded outside the game (debug car loader, tests) has neither race nor cameras
        if (VA2VehicleSDK* pSDK = FindPlayerCar())
            return pSDK;
        return nullptr;
    }
    // The links above can be stale, so both the car and its input object are looked up in the live
    // list. A dead car gives null and does not fall back to another one.
    return IsLiveVehicle(pVehicle) && IsLiveInputObject(pVehicle->m_pVehicleSDK) ? pVehicle->m_pVehicleSDK : nullptr;
}

VA2VehicleSDK* QorDrivingInputHandler::FindPlayerCar()
{
    for (Va2Vehicle* pVehicle : Va2Vehicle::GetVehicleList()) {
        if (!pVehicle || pVehicle->GetControl().GetIntValue() != Va2ControlKind::Human)
            continue;
        VA2VehicleSDK* pCar = pVehicle->m_pVehicleSDK;
        // A car whose input object has no m_pVehicle yet is passed over, and the search goes on to
        // the next human car.
        if (pCar && pCar->m_pVehicle)
            return pCar;
    }
    return nullptr;
}

// ---- Handler stack --------------------------------------------------------------------------

void QorDrivingInputHandler::Activate()
{
    GenericInputHandler::Activate();
    // Effects start only if the wheel is the remembered device. LiveDevice also makes sure the
    // record still exists before Start is called on it.
    if (m_pActiveFilter == m_pWheelFilter.get() && LiveDevice()) {
        m_forceFeedback.m_pDevice->Start();
        m_bForceFeedbackRunning = true;
        m_forceFeedback.m_bEnabled = true;
    }
    m_bFilterUpdateActive = true;
    // Update uses up this flag on its next pass with a car, so gear events of that frame are not
    // handled.
    m_bSkipOneFilterUpdate = true;
    // The car may have been unloaded while another handler was in front; Update then looks for a
    // new target.
    if (!IsLiveInputObject(m_pInputTarget)) {
        m_pInputTarget = nullptr;
        return;
    }
    // With a race that is not running, the car keeps the filter it has, so coming back from a menu
    // cannot release a car held for the start or finish.
    if (m_pActiveFilter && (!Va2Race::GetCurrent() || IsRacing()))
        AttachToTarget(*m_pActiveFilter, *m_pInputTarget);
}

void QorDrivingInputHandler::Deactivate()
{
    GenericInputHandler::Deactivate();
    // Stopped here so that the wheel does not keep playing effects while a menu is in front.
    if (LiveDevice())
        m_forceFeedback.m_pDevice->Stop();
    m_bForceFeedbackRunning = false;
    m_forceFeedback.m_bEnabled = false;
    m_bFilterUpdateActive = false;
    m_bSkipOneFilterUpdate = false;
    if (!IsLiveInputObject(m_pInputTarget)) {
        m_pInputTarget = nullptr;
        return;
    }
    // A menu in front takes the car from the player: whatever keys stay held, they no longer
    // drive it. In the rally school the car stands held where it is (a car the school's end
    // of lesson is braking keeps braking to rest, then holds).
    if (g_pQorRallySchool) {
        // If the stop filter is already on the car its flag is left alone, because StopPlayerCar
        // may have set it to false to let the car brake first.
        if (m_pInputTarget->m_pInputFilter != m_pStopFilter.get())
            m_pStopFilter->m_bStopped = true;
        m_pStopFilter->m_bAcceleratorAllowed = false;
        AttachToTarget(*m_pStopFilter, *m_pInputTarget);
        return;
    }
    // Before the start and after the finish the car's filter is not touched; only the device
    // restriction is lifted.
    if (Va2Race::GetCurrent() && !IsRacing()) {
        Input::InputManager::GetInstance()->ClearDeviceFamilyRestrictions();
        return;
    }
    // Elsewhere the car coasts. The neutral filter is the AI's: it reads the player's keys
    // unshaped, so it stays only on a car its AI driver drives.
    const Va2Vehicle* pVehicle = VehicleOf(m_pInputTarget);
    const bool bAiDriven = pVehicle && pVehicle->GetControl().GetIntValue() == Va2ControlKind::AI;
    AttachToTarget(bAiDriven ? static_cast<Va2InputFilter&>(*m_pNeutralFilter) : *m_pNullFilter, *m_pInputTarget);
    // Reached only without a race or with one that is running, so no hold applies and a later
    // filter choice must not be kept waiting.
    m_bStopped = false;
}

// ---- Race phases ----------------------------------------------------------------------------

void QorDrivingInputHandler::SetRaceCarsStopped(bool bStopped)
{
    // The cast gives null both without a race and for a race of another type; the call then does
    // nothing.
    if (auto* pRace = dynamic_cast<QorRace*>(Va2Race::GetCurrent()))
        pRace->SetCarsStopped(bStopped, false);
}

void QorDrivingInputHandler::OnRaceReset()
{
    SetRaceCarsStopped(true);
    // From here on, device changes are only remembered, and a player car that arrives gets the
    // stop filter, until OnRacingStart clears the flag.
    m_bStopped = true;
    m_pStopFilter->m_bStopped = true;
    m_pStopFilter->m_bAcceleratorAllowed = false;
    // The stop filter is a special one, so m_pActiveFilter still names the player's device for the
    // start.
    SetActiveFilter(m_pStopFilter.get());
    m_bFilterUpdateActive = false;
    m_bSkipOneFilterUpdate = false;
}

void QorDrivingInputHandler::OnCountdownStart()
{
    // Only the accelerator is released. m_bStopped stays set and the stop filter stays on the car,
    // so the car is still held during the countdown.
    m_pStopFilter->m_bAcceleratorAllowed = true;
    m_bFilterUpdateActive = true;
    m_bSkipOneFilterUpdate = true;
    if (QorProfile* pProfile = QorProfile::Get())
        pProfile->ApplyInputDeviceRestriction();
}

void QorDrivingInputHandler::OnRacingStart()
{
    SetRaceCarsStopped(false);
    // Must be cleared before SetActiveFilter, which returns without attaching a device filter
    // while the flag is set; in the other order the car would start the race on the stop filter.
    m_bStopped = false;
    SetActiveFilter(m_pActiveFilter);
    m_bRestrictDevices = true;
    if (QorProfile* pProfile = QorProfile::Get())
        pProfile->ApplyInputDeviceRestriction();
}

void QorDrivingInputHandler::StopPlayerCar()
{
    SetRaceCarsStopped(true);
    m_bStopped = true;
    // False here, unlike in OnRaceReset: the car may still be moving, and the filter brakes it to
    // rest before holding it.
    m_pStopFilter->m_bStopped = false;
    SetActiveFilter(m_pStopFilter.get());
    // SetActiveFilter leaves the old target in place when it finds no car, so that target may be
    // dead by now.
    if (!IsLiveInputObject(m_pInputTarget))
        m_pInputTarget = nullptr;
    if (Va2Vehicle* pVehicle = VehicleOf(m_pInputTarget)) {
        Physics::PhysicActor* pActor = pVehicle->m_pRigidBody ? pVehicle->m_pRigidBody->GetPhysicActor() : nullptr;
        if (pActor) {
            const float fMass = pActor->GetMass();
            const Math::Vector3 vVelocity = pActor->GetLinearVelocity();
            // An impulse J changes the speed by J / mass, so the mass cancels and the car loses
            // the fraction m_fAdditiveBrakeFactor of its velocity at once. With a factor of 0.25,
            // a 1200 kg car at 20 m/s gets -6000 kg m/s and goes on at 15 m/s. A factor of 1 would
            // cancel its linear velocity, and more would push it backwards.
            pActor->AddForce(vVelocity * (-fMass * m_fAdditiveBrakeFactor), Physics::ForceMode::Impulse);
        }
    }
    Input::InputManager::GetInstance()->ClearDeviceFamilyRestrictions();
    m_bRestrictDevices = false;
}

// ---- Devices --------------------------------------------------------------------------------

void QorDrivingInputHandler::OnDeviceFamilyChanged(int iFamily)
{
    // The pad filter is the default, so a family that matches none of the tests below is treated
    // as a pad.
    Va2InputFilter* pFilter = m_pPadFilter.get();
    if (iFamily == kFamilyNone)
        pFilter = m_pNullFilter.get();
    else if (iFamily == kFamilyKeyboard || iFamily == kFamilyMouse)
        pFilter = m_pKeyboardFilter.get();
    else if (IsWheelFamily(iFamily))
        pFilter = m_pWheelFilter.get();
    if (Input::ForceFeedbackRecord* pDevice = LiveDevice()) {
        const int iCurrent = Input::InputManager::GetInstance()->GetCurrentDeviceFamily();
        // Effects start only while this handler holds the top input priority; a wheel that is
        // touched in a menu must not start them.
        if (IsWheelFamily(iFamily) && Input::InputHandler::GetCurrentPriority() == kPriority) {
            pDevice->Start();
            m_bForceFeedbackRunning = true;
            m_forceFeedback.m_bEnabled = true;
        } else if (iCurrent == kFamilyWheelA || iCurrent == kFamilyWheelB || iFamily == kFamilyWheelC ||
                   !IsWheelFamily(iFamily)) {
            // leaving the wheel for another device also stops its effects
            pDevice->Stop();
            m_bForceFeedbackRunning = false;
            m_forceFeedback.m_bEnabled = false;
        }
    }
    // Runs with or without a force-feedback device. During a hold, or behind a menu, a device
    // filter chosen here is only remembered.
    SetActiveFilter(pFilter);
}

void QorDrivingInputHandler::OnWheelTypeChanged(int iSlot, int iWheelType)
{
    Input::InputDriver& driver = Input::InputManager::GetInstance()->GetDriver();
    // If the slot has no record, the previous device is kept. A new record is started only if
    // effects were running on the old one.
    if (Input::ForceFeedbackRecord* pDevice = driver.GetForceFeedback(iSlot)) {
        m_forceFeedback.m_pDevice = pDevice;
        if (m_bForceFeedbackRunning)
            pDevice->Start();
    }
    (void)iWheelType; // the driver already reports the new type
    // Both calls pick their entry by the type the driver reports now, from tables already in
    // memory. A failure is not passed on, since a notice has no caller to tell.
    LoadWheelFiltering();
    LoadForceFeedbackParameters();
}

// ---- Blocked events -------------------------------------------------------------------------

void QorDrivingInputHandler::BlockInputEvent(int iEvent)
{
    for (Va2InputFilter* pFilter : {static_cast<Va2InputFilter*>(m_pPadFilter.get()),
                                    static_cast<Va2InputFilter*>(m_pKeyboardFilter.get()),
                                    static_cast<Va2InputFilter*>(m_pWheelFilter.get())}) {
        // Each filter has its own list, and all three get the event so that the block survives a
        // change of device. The check keeps an event from being listed twice.
        std::vector<int32_t>& blocked = pFilter->m_aiBlockedEvents;
        if (std::find(blocked.begin(), blocked.end(), iEvent) == blocked.end())
            blocked.push_back(iEvent);
    }
}

void QorDrivingInputHandler::UnblockInputEvent(int iEvent)
{
    // Blocks are not counted: one call lifts the event however often it was blocked, and an event
    // that is not blocked is ignored.
    for (Va2InputFilter* pFilter : {static_cast<Va2InputFilter*>(m_pPadFilter.get()),
                                    static_cast<Va2InputFilter*>(m_pKeyboardFilter.get()),
                                    static_cast<Va2InputFilter*>(m_pWheelFilter.get())})
        std::erase(pFilter->m_aiBlockedEvents, iEvent);
}

void QorDrivingInputHandler::ClearBlockedEvents()
{
    for (Va2InputFilter* pFilter : {static_cast<Va2InputFilter*>(m_pPadFilter.get()),
                                    static_cast<Va2InputFilter*>(m_pKeyboardFilter.get()),
                                    static_cast<Va2InputFilter*>(m_pWheelFilter.get())})
        pFilter->m_aiBlockedEvents.clear();
}

// ---- Per frame ------------------------------------------------------------------------------

Input::ForceFeedbackRecord* QorDrivingInputHandler::LiveDevice()
{
    // the record lives in the input manager's driver: a new manager no longer holds it
    Input::InputDriver& driver = Input::InputManager::GetInstance()->GetDriver();
    // The stored record is looked for by address among the current driver's slots and is not
    // followed until it is found. With no record stored, the loop does not run.
    for (int iSlot = 0; m_forceFeedback.m_pDevice && iSlot < Input::kMaxControllers; ++iSlot)
        if (driver.GetForceFeedback(iSlot) == m_forceFeedback.m_pDevice)
            return m_forceFeedback.m_pDevice;
    // Once dropped, the device stays null until OnWheelTypeChanged supplies a new one.
    m_forceFeedback.m_pDevice = nullptr;
    return nullptr;
}

void QorDrivingInputHandler::ForgetDeadDrives()
{
    // All seven filters are checked, not just the active one, because a filter keeps its link to
    // the last car it drove after another has taken over.
    for (Va2InputFilter* pFilter :
         {static_cast<Va2InputFilter*>(m_pKeyboardFilter.get()), static_cast<Va2InputFilter*>(m_pPadFilter.get()),
          static_cast<Va2InputFilter*>(m_pPadDigitalFilter.get()), static_cast<Va2InputFilter*>(m_pWheelFilter.get()),
          static_cast<Va2InputFilter*>(m_pNeutralFilter.get()), static_cast<Va2InputFilter*>(m_pNullFilter.get()),
          static_cast<Va2InputFilter*>(m_pStopFilter.get())})
        if (pFilter && pFilter->m_pVehicleSDK && !IsLiveInputObject(pFilter->m_pVehicleSDK))
            pFilter->m_pVehicleSDK = nullptr;
}

void QorDrivingInputHandler::DropDeadCars()
{
    // Must run before the rest of Update, which follows m_pInputTarget without testing again
    // whether it is alive.
    ForgetDeadDrives();
    if (!IsLiveInputObject(m_pInputTarget))
        m_pInputTarget = nullptr;
    if (!IsLiveInputObject(m_forceFeedback.m_pVehicleSDK))
        m_forceFeedback.m_pVehicleSDK = nullptr;
    // Called for its side effect: it clears the stored device if the driver no longer holds it.
    LiveDevice();
}

void QorDrivingInputHandler::Update()
{
    // Catches a race manager that was created, or replaced, after this handler subscribed.
    if (Va2RaceManager* pManager = Va2RaceManager::s_pSingletonInstance)
        SubscribeRaceManager(*pManager);
    DropDeadCars();

    // The local player's car, and every other car that has no filter of ours yet or whose
    // control changed, gets one (cars come and go with levels and respawns).
    VA2VehicleSDK* pTarget = FindLocalPlayerInputTarget();
    // Covers a change of player car, such as a respawn, which brings a new input object. A car
    // that is still the target is handled further down.
    if (pTarget && pTarget != m_pInputTarget)
        SelectFilterForVehicle(VehicleOf(pTarget));
    for (Va2Vehicle* pVehicle : Va2Vehicle::GetVehicleList()) {
        if (!pVehicle || !pVehicle->m_pVehicleSDK || pVehicle->m_pVehicleSDK == m_pInputTarget)
            continue;
        // Works out the filter the car should have and acts only on a difference, so a settled car
        // costs one comparison. A car that goes from AI to human control still has the neutral
        // filter, differs from the null filter wanted now, and is selected again.
        const Va2InputFilter* pCurrent = pVehicle->m_pVehicleSDK->m_pInputFilter;
        const Va2InputFilter* pWanted = pVehicle->GetControl().GetIntValue() == Va2ControlKind::AI
                                            ? static_cast<const Va2InputFilter*>(m_pNeutralFilter.get())
                                            : m_pNullFilter.get();
        if (pCurrent != pWanted)
            SelectFilterForVehicle(pVehicle);
    }
    // The target can lose its filter without being replaced. The loop above skips it, so it is
    // handled here.
    if (m_pInputTarget && m_pInputTarget->m_pInputFilter == nullptr)
        SelectFilterForVehicle(VehicleOf(m_pInputTarget));

    VA2VehicleSDK* pCar = m_pInputTarget;
    if (pCar && m_pActiveFilter && m_bFilterUpdateActive) {
        // Gear events count only when the remembered filter is really the one on the car, so a car
        // on the stop or null filter does not change gear. The skip flag drops one frame after the
        // updates are switched on.
        if (m_bSkipOneFilterUpdate)
            m_bSkipOneFilterUpdate = false;
        else if (pCar->m_pInputFilter == m_pActiveFilter)
            HandleGearEvents(*m_pActiveFilter);
    }
    // a held car stays in neutral; the player's gearbox comes back when the race lets go
    if (pCar && pCar->m_pVehicle && !m_bStopped) {
        // The gearbox choice is kept in three places, and the last two hold its inverse; they must
        // be written together or the inputs and the drive simulation would disagree.
        pCar->m_driveInputs.m_bManualGearbox = m_bManualGearbox;
        pCar->m_bUseAutoGears = !m_bManualGearbox;
        pCar->m_pVehicle->mDriveDynData.setUseAutoGears(!m_bManualGearbox);
    }
    UpdateForceFeedback(m_forceFeedback);
    Game::GameEngine* pEngine = Game::GameEngine::s_pInstance;
    // Without an engine the monitor gets a clock of 0; the car passed with it may be null as well.
    const double dClock = pEngine ? pEngine->GetContext().GetClock() : 0.0;
    m_carMonitor.Update(pCar, dClock);
}

// ---- Player settings ------------------------------------------------------------------------

void QorDrivingInputHandler::ApplyProfileSettings(const QorProfileOptions& options)
{
    using Options = QorProfileOptions;
    const auto& keyboard = options.m_afTuning[Options::eKeyboard];
    // Each value is tested on its own, so one damaged setting does not stop the others. The
    // keyboard has no dead zones to set.
    if (IsUsableSetting(keyboard[Options::eAccSensitivity], "accelerator sensitivity", BLOCK_KEYBOARD))
        m_pKeyboardFilter->SetAccSensitivity(keyboard[Options::eAccSensitivity]);
    if (IsUsableSetting(keyboard[Options::eBrakeSensitivity], "brake sensitivity", BLOCK_KEYBOARD))
        m_pKeyboardFilter->SetBrakeSensitivity(keyboard[Options::eBrakeSensitivity]);
    if (IsUsableSetting(keyboard[Options::eSteerSensitivity], "steering sensitivity", BLOCK_KEYBOARD))
        m_pKeyboardFilter->SetSteerSensitivity(keyboard[Options::eSteerSensitivity]);

    // Here the second number is the page index into the profile's tuning, and it also names the
    // block in the log.
    const std::pair<Va2InputFilter*, int> aBlocks[] = {{m_pPadFilter.get(), Options::ePad},
                                                       {m_pWheelFilter.get(), Options::eWheel}};
    for (auto [pFilter, iBlock] : aBlocks) {
        const auto& page = options.m_afTuning[static_cast<size_t>(iBlock)];
        struct Setter {
            int iSlot;
            const char* pName;
            void (Va2InputFilter::*pfnSet)(float);
        };
        // Pairs each profile slot with its log name and its setter, so a new setting for pad and
        // wheel needs one more row here.
        static const Setter s_setters[] = {
            {Options::eAccSensitivity, "accelerator sensitivity", &Va2InputFilter::SetAccSensitivity},
            {Options::eAccDeadZone, "accelerator dead zone", &Va2InputFilter::SetAccDeadZone},
            {Options::eBrakeSensitivity, "brake sensitivity", &Va2InputFilter::SetBrakeSensitivity},
            {Options::eBrakeDeadZone, "brake dead zone", &Va2InputFilter::SetBrakeDeadZone},
            {Options::eSteerSensitivity, "steering sensitivity", &Va2InputFilter::SetSteerSensitivity},
            {Options::eSteerDeadZone, "steering dead zone", &Va2InputFilter::SetDeadZone},
        };
        for (const Setter& setter : s_setters) {
            const float fValue = page[static_cast<size_t>(setter.iSlot)];
            if (IsUsableSetting(fValue, setter.pName, iBlock))
                (pFilter->*setter.pfnSet)(fValue);
        }
    }

    const auto& wheel = options.m_afTuning[Options::eWheel];
    if (IsUsableSetting(wheel[Options::eWheelRotation], "wheel rotation", BLOCK_WHEEL)) {
        // Stored only when usable, so an unset profile value does not reach the driver.
        m_fWheelRotation = wheel[Options::eWheelRotation];
        Input::InputManager::GetInstance()->GetDriver().SetWheelRotation(m_fWheelRotation);
    }
    if (IsUsableSetting(wheel[Options::eForceFeedbackLevel], "force-feedback level", BLOCK_WHEEL))
        m_fForceFeedbackLevel = wheel[Options::eForceFeedbackLevel];
    if (IsUsableSetting(wheel[Options::eForceFeedbackVibration], "force-feedback vibration", BLOCK_WHEEL))
        m_fForceFeedbackVibration = wheel[Options::eForceFeedbackVibration];
    // The members are pushed even if this profile changed neither, so the device matches them
    // afterwards. Vibration becomes the effects' gain, and the level becomes the device's
    // strength.
    if (Input::ForceFeedbackRecord* pDevice = LiveDevice()) {
        m_forceFeedback.m_fGain = m_fForceFeedbackVibration;
        pDevice->fStrength = m_fForceFeedbackLevel;
    }
}

// The dead-zone fields are left as FilterTuning initialises them, because the keyboard filter has
// none to report.
QorDrivingInputHandler::FilterTuning QorDrivingInputHandler::GetKeyboardTuning() const
{
    FilterTuning tuning;
    tuning.fAccSensitivity = m_pKeyboardFilter->GetAccSensitivity();
    tuning.fBrakeSensitivity = m_pKeyboardFilter->GetBrakeSensitivity();
    tuning.fSteerSensitivity = m_pKeyboardFilter->GetSteerSensitivity();
    return tuning;
}

namespace {

QorDrivingInputHandler::FilterTuning TuningOf(const Va2InputFilter& filter)
{
    // The values are matched to FilterTuning's members by position and are all floats, so
    // reordering that struct would still compile and mix them up silently.
    return {filter.GetAccSensitivity(),   filter.GetAccDeadZone(),       filter.GetBrakeSensitivity(),
            filter.GetBrakeDeadZone(), filter.GetSteerSensitivity(), filter.GetDeadZone()};
}

} // namespace

QorDrivingInputHandler::FilterTuning QorDrivingInputHandler::GetPadTuning() const
{
    return TuningOf(*m_pPadFilter);
}

QorDrivingInputHandler::FilterTuning QorDrivingInputHandler::GetWheelTuning() const
{
    return TuningOf(*m_pWheelFilter);
}

void QorDrivingInputHandler::SetForceFeedbackLevel(float fLevel)
{
    // NaN and infinities are ignored and the old level stays; no range is imposed beyond that.
    if (!std::isfinite(fLevel))
        return;
    m_fForceFeedbackLevel = fLevel;
    // The strength lives in the device's record, so without a device only the member changes.
    if (Input::ForceFeedbackRecord* pDevice = LiveDevice())
        pDevice->fStrength = m_fForceFeedbackLevel;
}

void QorDrivingInputHandler::SetForceFeedbackVibration(float fLevel)
{
    if (!std::isfinite(fLevel))
        return;
    m_fForceFeedbackVibration = fLevel;
    // The gain belongs to this handler's own force-feedback state, so unlike the level it takes
    // effect without looking for a device.
    m_forceFeedback.m_fGain = m_fForceFeedbackVibration;
}
