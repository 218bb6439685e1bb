// Scripted input files: the bytes are loaded as the --input file of a run and every frame
// that has a line is applied to the game's input manager, menu bindings included.
#include <set>
#include <string>

#include "FuzzSupport.h"
#include "platform/input/InputManager.h"
#include "platform/input/QMUInputManager.h"

using Brenmor::Input::InputManager;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::QuietLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    InputManager::ResetInstance();
    QMUInputManager* pInput = QMUInputManager::GetInstance();
    pInput->RegisterDeviceInputBindings();
    const std::string sPath = FuzzSupport::WriteScratchFile("input.txt", pData, uSize);
    if (pInput->LoadScript(sPath) != 0)
        return 0;
    std::set<uint32_t> frames;
    for (const auto& line : pInput->GetScript().GetLines())
        frames.insert(line.uFrame);
    for (uint32_t uFrame : frames) {
        pInput->Update(uFrame);
        pInput->Update(uFrame + 1); // the frame after: pulses end, held values stay
    }
    return 0;
}
