#pragma once
// Co-driver triggers: a trigger volume along the stage and, on the same actor, the pace
// note it calls at each of the three complexity levels (Simple, Elaborated, Advanced),
// with the distances after the trigger at which each sign of the note applies.
#include <cstdint>
#include <utility>
#include <vector>

#include "game/copilot/QorCopilotData.h"
#include "platform/math/Vector.h"
#include "platform/object/ComponentBases.h"

class Va2Race;

class QorCopilotTrigger : public Brenmor::GameServices::TriggerBase {
    QMU_DECLARE_COMPONENT_NO_MEMBERS(QorCopilotTrigger)

public:
    QorCopilotTrigger(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorCopilotTrigger() override;

    // Place in the stage's list of co-driver triggers.
    QorCopilotTrigger* m_pListPrevious = nullptr;
    QorCopilotTrigger* m_pListNext = nullptr;
    void* m_pListOwner = nullptr;
    Va2Race* m_pRace = nullptr; // the stage's race, found on first use
};

class QorCopilotTriggerAction : public Brenmor::GameServices::TriggerAction {
    QMU_DECLARE_COMPONENT(QorCopilotTriggerAction, Brenmor::GameServices::TriggerAction)

public:
    enum Level { LEVEL_SIMPLE = 0, LEVEL_ELABORATED = 1, LEVEL_ADVANCED = 2, LEVEL_COUNT = 3 };
    static constexpr float kRepassDistance = 15.f; // m from where an actor last set the trigger off

    QorCopilotTriggerAction(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorCopilotTriggerAction() override;

    // Binds the note of the same name when the trigger stands under a pace-note builder.
    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    // An actor entered the trigger: when it is the player's car (or the pace-note box running
    // ahead of it), the co-driver calls the note. Always true.
    bool OnTriggered(Brenmor::GameServices::Actor* pActor, uint32_t uKind);
    void OnTriggered(const Brenmor::GameServices::TriggerInfo& info) override;
    void OnTriggerPhysics(const Brenmor::GameServices::TriggerInfo& info) override;
    // NO_PACENOTES while the race manager's online event silences the co-driver, else
    // ALL_PACENOTES (a QorPaceNoteMode value).
    static int GetPaceNoteMode();

    // Choosing a note sizes its distance list to the note's sign count (kept values first,
    // new ones 0). A choice outside the pace-note table changes nothing.
    Brenmor::Core::DynamicStringEnum GetSimpleInfo() const { return m_aInfo[LEVEL_SIMPLE]; }
    void SetSimpleInfo(const Brenmor::Core::DynamicStringEnum& info) { SetInfo(LEVEL_SIMPLE, info); }
    Brenmor::Core::DynamicStringEnum GetElaboratedInfo() const { return m_aInfo[LEVEL_ELABORATED]; }
    void SetElaboratedInfo(const Brenmor::Core::DynamicStringEnum& info) { SetInfo(LEVEL_ELABORATED, info); }
    Brenmor::Core::DynamicStringEnum GetAdvancedInfo() const { return m_aInfo[LEVEL_ADVANCED]; }
    void SetAdvancedInfo(const Brenmor::Core::DynamicStringEnum& info) { SetInfo(LEVEL_ADVANCED, info); }

    // The simple list is taken whatever its length; the elaborated and advanced lists only
    // when their length is the chosen note's sign count (otherwise the old list stays).
    std::vector<float> GetSimpleDistances() const { return m_aDistances[LEVEL_SIMPLE]; }
    void SetSimpleDistances(const std::vector<float>& distances) { m_aDistances[LEVEL_SIMPLE] = distances; }
    std::vector<float> GetElaboratedDistances() const { return m_aDistances[LEVEL_ELABORATED]; }
    void SetElaboratedDistances(const std::vector<float>& distances) { SetCheckedDistances(LEVEL_ELABORATED, distances); }
    std::vector<float> GetAdvancedDistances() const { return m_aDistances[LEVEL_ADVANCED]; }
    void SetAdvancedDistances(const std::vector<float>& distances) { SetCheckedDistances(LEVEL_ADVANCED, distances); }

    // Editor refreshes asked for by the note choices (the editor's actor-modified notice).
    int GetEditorRefreshCount() const { return m_iEditorRefreshes; }

    const QorCopilotData* m_pBoundNote = nullptr;                 // set when a builder owns the trigger
    Brenmor::Core::DynamicStringEnum m_aInfo[LEVEL_COUNT];        // over the pace-note table
    std::vector<float> m_aDistances[LEVEL_COUNT];                 // m after the trigger, one per sign
    bool m_abShowDistances[LEVEL_COUNT] = {false, false, false};  // editor drawing of the distances

private:
    // The call itself; true when the actor counted for the player's car (a note or silence).
    bool Call(Brenmor::GameServices::Actor* pActor, uint32_t uKind);
    void SetInfo(int iLevel, const Brenmor::Core::DynamicStringEnum& info);
    void SetCheckedDistances(int iLevel, const std::vector<float>& distances);

    int m_iEditorRefreshes = 0;
    // Actors that set the trigger off, where they were then and on which of the player's passes
    // along the stage (its box's restarts; compared, never followed); an actor that did not count
    // (the car behind its box) is not one of them.
    struct Pass {
        const Brenmor::GameServices::Actor* pActor = nullptr;
        Brenmor::Math::Vector3 position;
        uint32_t uRun = 0;
    };
    std::vector<Pass> m_passes;
};
