#pragma once
// Editor tool of a special stage: loads the stage's own pace notes and binds them to the
// co-driver trigger actors under the builder's actor (by actor name); in the editor it
// places those trigger actors again, evenly along the stage spline.
#include <string>

#include "game/copilot/QorCopilotData.h"
#include "platform/object/Component.h"
#include "platform/object/ValueTypes.h"
#include "runtime/factory/QMUFactory.h"

class QorRaceManager;

class QorPaceNotesBuilder : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(QorPaceNotesBuilder, Brenmor::GameServices::Component)

public:
    static constexpr const char* kStageFilePattern = "TUNING:/Factories/Pacenotes/%s/SS%d.cfg";
    static constexpr const char* kDefaultFile = "TUNING:/Factories/Pacenotes/default.cfg";
    static constexpr const char* kTriggerArchetype = "ARCHETYPES:/GAMEPLAY/PACENOTE.PPF";
    static constexpr float kDefaultSignDistance = 10.f; // m after the trigger, each sign of a rebuilt note

    QorPaceNotesBuilder(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorPaceNotesBuilder() override;

    // Loads the stage's notes; logs and fails (0x10000) when there are none.
    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;

    // The stage's pace-note file for the level being played: the file of the rally whose
    // level it is and of "SS", else the default file.
    std::string GetStageFilePath(const QorRaceManager* pRaceManager, const std::string& sLevelPath) const;
    // Empties the notes and reads the stage's file again (the engine's current level): 0, or
    // 0x10000 when the file does not load or holds no note.
    int LoadFile();
    int LoadFileForLevel(const std::string& sLevelPath);
    // The builder's note named like the actor, null when none (or without a builder).
    static const QorCopilotData* FindNoteForActor(const Brenmor::GameServices::Actor* pActor,
                                                  const QorPaceNotesBuilder* pBuilder);

    // Editor actions. Reload: read the file again and bind every child trigger to its note
    // by name, leaving the triggers where they are. Rebuild: replace the child triggers by
    // one per note, in note order, evenly spaced along the spline, the last at its end.
    void Rebuild();
    void Reload();

    const QMUFactory<QorCopilotData>& GetNotes() const { return m_notes; }
    // Editor refreshes asked for by Rebuild (the editor's actor-modified notice).
    int GetEditorRefreshCount() const { return m_iEditorRefreshes; }

    int m_iSS = 0;                                  // number of the special stage
    QMUFactory<QorCopilotData> m_notes;             // the stage's own notes, empty until loaded
    Brenmor::GameServices::EntityProperty m_spline; // actor with the stage spline (its racing line)

private:
    int m_iEditorRefreshes = 0;
};
