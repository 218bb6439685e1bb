#pragma once
// Livery manager: generates car liveries (paint, numbers, driver names) from the crew
// descriptions. Engine-managed object created by the game-engine object under the
// name "QorLiveryManager" when Game.LiveryManager is true.
#include <string>
#include <vector>

#include "platform/object/BaseObject.h"

struct QorLiveryInfo;

class QorLiveryManager : public Brenmor::Game::BaseObject {
    QMU_DECLARE_TYPE(QorLiveryManager)

public:
    QorLiveryManager() = default;
    // Releases the two resource references and frees the livery list.
    ~QorLiveryManager() override = default;

    int Create(Brenmor::Game::BaseObject* pParent, const Desc* pDesc) override;

    size_t GetLiveryCount() const { return m_vLiveries.size(); }
    // Paints the livery of the crew's car. Headless there is no texture to bake; the
    // count of generated liveries is kept for tests. Returns 0.
    int Generate(const QorLiveryInfo& crew);
    int GetGeneratedCount() const { return m_iGenerated; }

private:
    std::vector<std::string> m_vLiveries; // livery declarations, loaded by Create
    int m_iGenerated = 0;
};
