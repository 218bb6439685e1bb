#include "game/race/QorDrivingInputHandler.h"

#include "game/profile/QorSaveRecord.h"
#include "game/race/QorDriveLineLua.h"
#include "platform/core/Log.h"
#include "platform/engine/GameEngine.h"
#include "platform/input/InputManager.h"
#include "platform/lua/LuaSandbox.h"
#include "platform/vehicle/VehicleDrive4W.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

#include <utility>

using namespace Brenmor;

QorDrivingInputHandler* QorDrivingInputHandler::s_pInstance = nullptr;

int QorDrivingInputHandler::Create()
{
    if (s_pInstance)
        return 0x10000;
    s_pInstance = new QorDrivingInputHandler();
    const int iResult = s_pInstance->LoadTuning();
    Core::LuaScript* pLua = Core::LuaScript::GetInstance();
    if (pLua && pLua->CreateTable("QorDriving", true)) {
        RegisterLuaMemberFunction(pLua, s_pInstance, &QorDrivingInputHandler::ManualGearbox, "ManualGearbox");
        RegisterLuaMemberFunction(pLua, s_pInstance, &QorDrivingInputHandler::AutomaticGearbox, "AutomaticGearbox");
        pLua->CloseTable();
    }
    QorDriveLineLua::Bind(pLua);
    return iResult;
}

int QorDrivingInputHandler::LoadTuning()
{
    m_pPadFilter->m_pDigitalSteering = m_pPadDigitalFilter.get();
    // the tuning stays live-editable from the debug menu, loaded or not
    for (Va2InputFilter* pFilter : {static_cast<Va2InputFilter*>(m_pKeyboardFilter.get()),
                                    static_cast<Va2InputFilter*>(m_pPadFilter.get()),
                                    static_cast<Va2InputFilter*>(m_pPadDigitalFilter.get()),
                                    static_cast<Va2InputFilter*>(m_pWheelFilter.get())})
        pFilter->AddDebugMenu();
    int iResult = 0;
    Core::LuaObject filters;
    if (Core::LuaSandbox::RunFile(Core::VirtualPath(kFilterFile), filters) != 0) {
        iResult = 0x10000; // the sandbox logged why
    } else {
        const std::pair<const char*, Va2InputFilter*> aFilters[] = {{"Keyboard", m_pKeyboardFilter.get()},
                                                                    {"Pad", m_pPadFilter.get()},
                                                                    {"PadDigital", m_pPadDigitalFilter.get()},
                                                                    {"Wheel", m_pWheelFilter.get()}};
        for (auto [pName, pFilter] : aFilters) {
            if (LoadFilterKeys(*pFilter, filters.GetByName(pName), true) != 0) {
                QMU_LOG_FN(Core::LOG_ERROR, 0, "QorDrivingInputHandler::Create",
                           "%s: the %s table misses a tuning key; the rest of it keeps its defaults", kFilterFile,
                           pName);
                iResult = 0x10000;
            }
        }
    }
    InitForceFeedback(m_forceFeedback);
    Core::LuaObject feedback;
    if (Core::LuaSandbox::RunFile(Core::VirtualPath(kForceFeedbackFile), feedback) != 0) {
        iResult = 0x10000;
    } else if (LoadForceFeedbackKeys(feedback.GetByName("ForceFeedBack"), m_forceFeedback) != 0) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorDrivingInputHandler::Create",
                   "%s: the ForceFeedBack table misses a tuning key", kForceFeedbackFile);
        iResult = 0x10000;
    }
    return iResult;
}

int QorDrivingInputHandler::Destroy()
{
    m_carMonitor.LogFinalState();
    // a car that outlives the handler must not keep pointing at its filters
    if (VA2VehicleSDK* pCar = FindPlayerCar()) {
        for (Va2InputFilter* pFilter : {static_cast<Va2InputFilter*>(m_pKeyboardFilter.get()),
                                        static_cast<Va2InputFilter*>(m_pPadFilter.get()),
                                        static_cast<Va2InputFilter*>(m_pWheelFilter.get())})
            if (pCar->m_pInputFilter == pFilter)
                pCar->m_pInputFilter = nullptr;
    }
    return 0;
}

VA2VehicleSDK* QorDrivingInputHandler::FindPlayerCar()
{
    for (Va2Vehicle* pVehicle : Va2Vehicle::GetVehicleList()) {
        if (!pVehicle || pVehicle->GetControl().GetIntValue() != Va2ControlKind::Human)
            continue;
        VA2VehicleSDK* pCar = pVehicle->m_pVehicleSDK;
        if (pCar && pCar->m_pVehicle)
            return pCar;
    }
    return nullptr;
}

Va2InputFilter* QorDrivingInputHandler::GetActiveFilter() const
{
    switch (m_eActiveFilter) {
    case FILTER_PAD:
        return m_pPadFilter.get();
    case FILTER_WHEEL:
        return m_pWheelFilter.get();
    default:
        return m_pKeyboardFilter.get();
    }
}

void QorDrivingInputHandler::Update()
{
    // Found again every frame: no pointer to a car is kept past the frame, so a level
    // that unloads its car leaves nothing dangling here.
    VA2VehicleSDK* pCar = FindPlayerCar();
    Va2InputFilter* pActive = GetActiveFilter();
    for (Va2InputFilter* pFilter : {static_cast<Va2InputFilter*>(m_pKeyboardFilter.get()),
                                    static_cast<Va2InputFilter*>(m_pPadFilter.get()),
                                    static_cast<Va2InputFilter*>(m_pWheelFilter.get())})
        pFilter->SetVehicle(pFilter == pActive ? pCar : nullptr);
    m_forceFeedback.m_pVehicleSDK = pCar;
    Game::GameEngine* pEngine = Game::GameEngine::s_pInstance;
    const double dClock = pEngine ? pEngine->GetContext().GetClock() : 0.0;
    if (!pCar) {
        m_carMonitor.Update(nullptr, dClock);
        return;
    }
    pCar->m_pInputFilter = pActive;
    pCar->m_driveInputs.m_bManualGearbox = m_bManualGearbox;
    pCar->m_bUseAutoGears = !m_bManualGearbox;
    pCar->m_pVehicle->mDriveDynData.setUseAutoGears(!m_bManualGearbox);
    HandleGearEvents(*pActive);
    UpdateForceFeedback(m_forceFeedback);
    m_carMonitor.Update(pCar, dClock);
}

void QorDrivingInputHandler::ApplyProfileSettings(const QorProfileOptions& options)
{
    using Options = QorProfileOptions;
    const auto& keyboard = options.m_afTuning[Options::eKeyboard];
    m_KeyboardTuning.fAccSensitivity = keyboard[Options::eAccSensitivity];
    m_KeyboardTuning.fBrakeSensitivity = keyboard[Options::eBrakeSensitivity];
    m_KeyboardTuning.fSteerSensitivity = keyboard[Options::eSteerSensitivity];
    const std::pair<FilterTuning*, int> aPages[] = {{&m_PadTuning, Options::ePad}, {&m_WheelTuning, Options::eWheel}};
    for (auto [pTuning, eDevice] : aPages) {
        const auto& page = options.m_afTuning[eDevice];
        *pTuning = FilterTuning{page[Options::eAccSensitivity],   page[Options::eAccDeadZone],
                                page[Options::eBrakeSensitivity], page[Options::eBrakeDeadZone],
                                page[Options::eSteerSensitivity], page[Options::eSteerDeadZone]};
    }
    const auto& wheel = options.m_afTuning[Options::eWheel];
    m_fForceFeedbackLevel = wheel[Options::eForceFeedbackLevel];
    m_fForceFeedbackVibration = wheel[Options::eForceFeedbackVibration];
    m_fWheelRotation = wheel[Options::eWheelRotation];
    Brenmor::Input::InputManager::GetInstance()->GetDriver().SetWheelRotation(m_fWheelRotation);
}
