// A special stage's pace notes ("TUNING:/Factories/Pacenotes/<rally>/SS<n>.cfg", or the
// default file, which users edit): the bytes are the default file, read by the stage's
// pace-note builder (the file runs once, in the Lua sandbox, from the game's own Lua state).
// The load succeeds exactly when a note was kept; each note is found again by the name of
// an actor, and a name no note has finds nothing.
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "game/copilot/QorPaceNotesBuilder.h"
#include "platform/engine/GameContext.h"
#include "platform/files/FileSystemController.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::StartOnScratchData();
    Brenmor::Core::FileSystemController::GetInstance()->Mount("TUNING:/", FuzzSupport::ScratchDir() + "/tuning");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    FuzzSupport::WriteScratchFile("tuning/Factories/Pacenotes/default.cfg", pData, uSize);
    FuzzSupport::PrepareGameLua();
    Brenmor::GameServices::ObjectFactory* pFactory = Brenmor::GameServices::ObjectFactory::GetInstance();
    Brenmor::GameServices::Actor* pNotes = pFactory->CreateActor(Brenmor::StringId("FuzzNotes"));
    auto* pBuilder = FuzzSupport::AddComponent<QorPaceNotesBuilder>(*pNotes);
    // a level that is no rally's reads the default file
    const int iStatus = pBuilder->LoadFileForLevel("");
    const QMUFactory<QorCopilotData>& notes = pBuilder->GetNotes();
    if ((iStatus == 0) != (notes.GetCount() > 0))
        std::abort();
    for (const auto& entry : notes.GetElements()) {
        Brenmor::GameServices::Actor* pTrigger = pFactory->CreateActor(entry.first);
        const QorCopilotData* pFound = QorPaceNotesBuilder::FindNoteForActor(pTrigger, pBuilder);
        if (pFound != entry.second.get() || pFound->sName != entry.first.c_str())
            std::abort();
        pFactory->DestroyActor(pTrigger);
    }
    Brenmor::GameServices::Actor* pStranger = pFactory->CreateActor(Brenmor::StringId("<no note has this name>"));
    if (QorPaceNotesBuilder::FindNoteForActor(pStranger, pBuilder))
        std::abort();
    pFactory->DestroyActor(pStranger);
    pFactory->DestroyActor(pNotes);
    return 0;
}
