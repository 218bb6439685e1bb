#pragma once
// Replay manager: records the race, plays replays and ghosts back.
// Engine-managed object created by the game-engine object under the name "QorReplayManager".
#include "platform/object/BaseObject.h"

#include <vector>

class QorReplayableInterface;

class QorReplayManager : public Brenmor::Game::BaseObject {
    QMU_DECLARE_TYPE(QorReplayManager)

public:
    // The instance, from its creation to its destruction; null otherwise.
    static QorReplayManager* s_pSingletonInstance;

    // What the manager is doing; the car's effects and inputs fall silent while a replay plays.
    enum State { STATE_IDLE = 0, STATE_RECORD = 1, STATE_REPLAY = 2 };

    QorReplayManager();
    ~QorReplayManager() override;

    int Create(Brenmor::Game::BaseObject* pParent, const Desc* pDesc) override;

    // A recorded element and whether the manager drives it.
    struct ElementEntry {
        QorReplayableInterface* pElement = nullptr; // not owned: the element unregisters itself before it goes
        bool bEnabled = true;
    };

    // Appends an enabled entry to the recorded list, or to the extra (ghost) list. An element
    // listed already loses its old entry first, so it is never driven twice nor left behind
    // after it unregisters.
    void RegisterElement(QorReplayableInterface* pElement, bool bExtraList);
    // Finds the element in the recorded list, else in the extra list, gives its storage back
    // and removes the entry; nothing when absent or null.
    void UnregisterElement(QorReplayableInterface* pElement);
    const std::vector<ElementEntry>& GetRecordedList() const { return m_RecordedList; }
    const std::vector<ElementEntry>& GetExtraList() const { return m_ExtraList; }
    State GetState() const { return m_eState; }
    // Set by the record and replay controls.
    void SetState(State eState) { m_eState = eState; }

private:
    std::vector<ElementEntry> m_RecordedList; // the player's car and its companions, the controller, the HUD
    std::vector<ElementEntry> m_ExtraList;    // the ghost car's elements
    State m_eState = STATE_IDLE;
};
