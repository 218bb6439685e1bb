// The service park's repair declaration ("DATA:/TUNING/REPAIRMENU.LUA", which players may
// edit): the bytes run in the Lua sandbox as the repair screen runs the file, with the part
// names published, and the screen reads the RepairMenu table they leave. A declaration it
// keeps is then used as the player would: every part damaged, the automatic choice, each
// part stepped through its levels and the result read back. A kept declaration never lets
// the automatic choice past the free 45 minutes nor any choice past the hour, and the
// result stays within the damage and the penalty's range (at most 15 minutes over, 150 s).
#include "FuzzSupport.h"
#include "game/career/QorRepairSubMenu.h"
#include "game/enums/QorLuaEnumerations.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/lua/LuaSandbox.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::StartOnSampleData();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    QorPublishLuaEnumerations(FuzzSupport::PrepareGameLua());
    Brenmor::Game::MessageBoxManager::ResetInstance();
    Brenmor::Core::LuaObject result;
    if (Brenmor::Core::LuaSandbox::Run(reinterpret_cast<const char*>(pData), uSize, "=REPAIRMENU.LUA", result,
                                       {"QorRepairType"}) != Brenmor::Core::LuaSandbox::kOk)
        return 0;
    QorRepairSubMenu repairs;
    if (repairs.ReadDeclaration(result.GetByName(QorRepairSubMenu::kDeclarationTable)) != 0)
        return 0;
    for (int i = 0; i < QorRepairSubMenu::kPartCount; ++i)
        repairs.SetDamage(i, 0.15f * static_cast<float>(i));
    repairs.SelectAutomaticRepairs();
    if (!(repairs.GetTotalTime() <= QorRepairSubMenu::kFreeMinutes))
        __builtin_trap(); // the automatic choice stays within the free time
    for (int i = 0; i < repairs.GetItemCount(); ++i) {
        repairs.SetSelection(i);
        for (int iStep = 0; iStep < 3; ++iStep)
            repairs.MoveRight();
        repairs.MoveLeft();
        (void)repairs.GetWantedCamera();
    }
    if (!(repairs.GetTotalTime() <= QorRepairSubMenu::kServiceMinutes))
        __builtin_trap();
    float afLeft[QorRepairSubMenu::kPartCount] = {};
    const float fPenalty = repairs.GetRepairResult(afLeft);
    if (!(fPenalty >= 0.f && fPenalty <= 150.f))
        __builtin_trap();
    for (int i = 0; i < QorRepairSubMenu::kPartCount; ++i) {
        const int iLevel = repairs.GetRepairLevel(i);
        if (iLevel < -1 || iLevel > 2 || !(afLeft[i] >= 0.f && afLeft[i] <= repairs.GetDamage(i)))
            __builtin_trap();
    }
    repairs.Validate();
    Brenmor::Game::MessageBoxManager::ResetInstance();
    return 0;
}
