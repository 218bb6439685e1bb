#include "game/race/QorDrivingInputHandler.h"

#include "game/profile/QorSaveRecord.h"
#include "platform/input/InputManager.h"

#include <utility>

QorDrivingInputHandler* QorDrivingInputHandler::s_pInstance = nullptr;

int QorDrivingInputHandler::Create()
{
    if (s_pInstance)
        return 0x10000;
    s_pInstance = new QorDrivingInputHandler();
    return 0;
}

int QorDrivingInputHandler::Destroy() { return 0; }

void QorDrivingInputHandler::Update() {}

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
