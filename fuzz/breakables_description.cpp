// Breakable part descriptions ("Breakables File" of a car, which users edit): the bytes
// are the file, read by the part factory as a car reads it, then every part is checked
// against the bounds of the damage record it fills, and a record captured from nothing is
// repaired and written. The same bytes, when long enough, are also read as a saved damage
// record (the career keeps one in the save file) and repaired.
//
// The factories run the file once, in the Lua sandbox, from the game's own Lua state.
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/files/FileSystemController.h"
#include "platform/lua/LuaScript.h"
#include "runtime/factory/QMUFactory.h"
#include "runtime/racing/vehicle/Va2BreakableDescription.h"
#include "runtime/racing/vehicle/Va2BreakablesDamageRecord.h"

namespace {

// A part the reader kept must fit the record: a side of the car, at most four states and
// four anchors.
void CheckPart(const BreakableData& part)
{
    if (part.states.size() > static_cast<size_t>(kBreakableMaxStates) ||
        part.anchorNames.size() > static_cast<size_t>(kBreakableMaxAnchors))
        std::abort();
    if (part.bEnabled && (part.eLocation < CollisionLocation::Right || part.eLocation > CollisionLocation::RearRight))
        std::abort();
    for (const BreakableState& state : part.states)
        if (state.pOwner != &part || state.eType < BreakableType::Clean || state.eType > BreakableType::eTypeCount)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::QuietLogging();
    Brenmor::Core::FileSystemController::GetInstance()->SetDataRoot(FuzzSupport::ScratchDir());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    FuzzSupport::WriteScratchFile("BREAKABLES.LUA", pData, uSize);
    FuzzSupport::PrepareGameLua();
    QMUFactory<BreakableData> parts;
    if (parts.MorphLoadFromFile("DATA:/BREAKABLES.LUA", "Breakables", false)) {
        for (uint32_t i = 0; i < parts.GetCount(); ++i) {
            const BreakableData* pPart = parts.GetElementAt(i);
            CheckPart(*pPart);
            (void)pPart->GetElementNames();
        }
    }
    QMUFactory<BreakableFXDesc> debris;
    debris.MorphLoadFromFile("DATA:/BREAKABLES.LUA", "BreakablesFX", false);

    Va2BreakablesDamageState record;
    record.Reset();
    if (record.Read(pData, uSize)) {
        (void)record.GetHealth();
        record.Recover();
        record.RepairFraction(uSize % 2 ? 0.5f : 1.f);
        std::vector<uint8_t> out(Va2BreakablesDamageState::kBytes);
        record.Write(out.data());
    }
    return 0;
}
