// The input block of the save (a file the user can edit): 66 binding records of 12 bytes
// (reserved, device family, control) then the 36 controller parameters, as the save reader
// reads them. The binding manager takes the block as a profile load gives it, then the
// bindings a car binds from and the names the menus show are checked: every applied binding
// is one its kind can hold, every parameter is unset or within its slider's range.
#include <cmath>
#include <cstdlib>
#include <memory>

#include "FuzzSupport.h"
#include "game/inputs/QorBindingManager.h"
#include "game/profile/QorByteStream.h"
#include "game/profile/QorSaveRecord.h"
#include "platform/input/InputManager.h"

namespace {
std::unique_ptr<QorBindingManager> s_pManager;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::QuietLogging();
    s_pManager = std::make_unique<QorBindingManager>();
    Brenmor::Game::BaseObject::Desc desc;
    if (s_pManager->Create(nullptr, &desc) != 0)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    QorProfileOptions options;
    QorByteReader reader(pData, uSize); // reads past the end give zeros
    for (QorBindingCell& cell : options.m_aBindings) {
        reader.Pad(4);
        reader.U32(cell.m_uDeviceFamily);
        reader.I32(cell.m_iBinding);
    }
    for (auto& afPage : options.m_afTuning)
        for (float& f : afPage)
            reader.F32(f);

    QorBindingManager::SanitizeControllerParameters(options);
    s_pManager->LoadFromProfile(options);

    for (int iKind = 0; iKind < QorBindingManager::kKindCount; ++iKind) {
        for (int iSlot = 0; iSlot < QorProfileOptions::kTuningSlots; ++iSlot) {
            const float f = options.m_afTuning[iKind][iSlot];
            float fMin = 0.f, fMax = 0.f;
            const bool bSlider = QorBindingManager::GetControllerParameterRange(iKind, iSlot, fMin, fMax);
            if (f != -1.f && !(bSlider && f >= fMin && f <= fMax))
                std::abort();
        }
        for (int iActionId = 100; iActionId < 100 + QorBindingManager::kActionCount; ++iActionId) {
            const QorBindingEntry& entry = s_pManager->GetBinding(iKind, iActionId);
            const bool bCleared = entry.m_eFamily == 0 && entry.m_iControl == -1;
            if (!bCleared && (entry.m_eFamily != QorBindingManager::GetKindFamily(iKind) ||
                              !QorBindingManager::IsControlInKindRange(iKind, entry.m_iControl)))
                std::abort();
            (void)s_pManager->GetBindingDisplayName(iActionId, iKind);
        }
    }
    // what is saved again reads back the same
    QorProfileOptions saved;
    s_pManager->SaveToProfile(saved);
    s_pManager->LoadFromProfile(saved);
    for (int iEntry = 0; iEntry < QorBindingManager::kEntryCount; ++iEntry)
        if (s_pManager->GetBinding(iEntry).m_iControl != saved.m_aBindings[iEntry].m_iBinding)
            std::abort();
    Brenmor::Input::InputManager::GetInstance()->ResetState();
    return 0;
}
