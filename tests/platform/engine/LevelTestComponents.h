#pragma once
// A component type for the level and engine tests: moves its actor along X each frame
// by Speed x a random factor from the engine's source x the game step.
#include <functional>
#include <string>
#include <vector>

#include "platform/object/Component.h"
#include "platform/object/ObjectFactory.h"

namespace LevelTest {

class LevelTestMover : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(LevelTestMover, Brenmor::GameServices::Component)

public:
    LevelTestMover(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc)
        : Component(owner, desc)
    {
    }

    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    int Start(Brenmor::Game::GameContext& context) override;
    int Manage(Brenmor::Game::GameContext& context) override;
    int Stop(Brenmor::Game::GameContext& context) override;

    float m_fSpeed = 1.0f; // m/s
    int m_iCount = 0;
    std::string m_sLabel;
    int m_iManaged = 0;

    // Calls seen by every mover, in order ("Start CarA", "Manage CarA", ...).
    static std::vector<std::string> s_calls;
    // World X of each mover's actor when it stopped, in stop order.
    static std::vector<std::string> s_stoppedTransforms;
    // Called by every Manage first when set.
    static std::function<void(LevelTestMover&)> s_onManage;
};

// Registers LevelTestMover with the object factory.
void RegisterLevelTestComponents();

// Fresh engine singletons for a level test: the file system rooted at the engine fixtures, an
// empty object factory and object stack, the frame loop reset and no script events pending.
void ResetEngineForLevelTest();
// Releases what ResetEngineForLevelTest set up.
void ReleaseEngineAfterLevelTest();

} // namespace LevelTest
