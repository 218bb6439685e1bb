// The driving-input tuning files ("DATA:/TUNING/FilteringInputs.cfg" and
// "DATA:/TUNING/ForceFeedBack_Parameters.cfg", which users edit): the first byte picks the
// file the rest replaces (even: the input filtering, odd: the force feedback; the other is
// the sample's). The handler is created over them, each filter is read once, the wheel
// brand is changed to every type and one unknown (each change reloads the brand entries),
// then the handler is destroyed.
#include <string>

#include "FuzzSupport.h"
#include "game/race/QorDrivingInputHandler.h"
#include "platform/input/InputManager.h"
#include "platform/lua/LuaScript.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::StartOnSampleData();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    if (uSize < 1)
        return 0;
    Brenmor::Core::LuaScript::ResetInstance();
    const bool bFeedback = (pData[0] & 1) != 0;
    FuzzSupport::WriteScratchFile("tuning.cfg", pData + 1, uSize - 1);
    const char* pFiltering = bFeedback ? QorDrivingInputHandler::kFilterFile : "FUZZ:/tuning.cfg";
    const char* pFeedback = bFeedback ? "FUZZ:/tuning.cfg" : QorDrivingInputHandler::kForceFeedbackFile;
    QorDrivingInputHandler::Create(pFiltering, pFeedback);
    QorDrivingInputHandler* pHandler = QorDrivingInputHandler::s_pInstance;
    if (!pHandler)
        __builtin_trap(); // Create always builds the handler
    for (Va2InputFilter* pFilter : {static_cast<Va2InputFilter*>(&pHandler->GetPadFilter()),
                                    static_cast<Va2InputFilter*>(&pHandler->GetKeyboardFilter()),
                                    static_cast<Va2InputFilter*>(&pHandler->GetWheelFilter())}) {
        (void)pFilter->GetSteering();
        (void)pFilter->GetAccelerator();
        (void)pFilter->GetBrake();
    }
    Brenmor::Input::InputDriver& driver = Brenmor::Input::InputManager::GetInstance()->GetDriver();
    for (int iType : {1, 2, 3, 4, 9, 0})
        driver.SetWheelType(iType);
    pHandler->Update();
    pHandler->Destroy();
    delete pHandler;
    QorDrivingInputHandler::s_pInstance = nullptr;
    return 0;
}
