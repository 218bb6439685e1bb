#pragma once
// Livery manager: generates car liveries (paint, numbers, driver names) from the crew
// descriptions. Engine-managed object created by the game-engine object under the
// name "QorLiveryManager" when Game.LiveryManager is true.
#include <string>
#include <vector>

#include "platform/object/BaseObject.h"

class QorLiveryManager : public Brenmor::Game::BaseObject {
    QMU_DECLARE_TYPE(QorLiveryManager)

public:
    QorLiveryManager() = default;
    // Releases the two resource references and frees the livery list.
    ~QorLiveryManager() override = default;

    int Create(Brenmor::Game::BaseObject* pParent, const Desc* pDesc) override;

    size_t GetLiveryCount() const { return m_vLiveries.size(); }

private:
    std::vector<std::string> m_vLiveries; // livery declarations, loaded by Create
};
