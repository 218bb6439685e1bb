/*
 * Drives an actor along X in random steps and records, in static lists, which movers started and
 * where each one stopped, so a test can read the results after the actors are gone. The same place
 * swaps the engine singletons before and after a test. Neither the reset nor the release touches
 * the static lists or the hook, so their contents carry over to the next test in the process
 * unless a test clears them.
 */
#include "LevelTestComponents.h"

#include <cstdio>

#include "platform/engine/FrameLoop.h"
#include "platform/engine/GameContext.h"
#include "platform/engine/QMUScriptEventManager.h"
#include "platform/files/FileSystemController.h"
#include "platform/math/Random.h"
#include "platform/object/BaseObject.h"
#include "platform/object/ComponentCreator.h"
#include "platform/object/MemberMap.h"

namespace LevelTest {

QMU_IMPLEMENT_TYPE(LevelTestMover, "LevelTestMover", Brenmor::GameServices::Component)

std::vector<std::string> LevelTestMover::s_calls;
std::vector<std::string> LevelTestMover::s_stoppedTransforms;
std::function<void(LevelTestMover&)> LevelTestMover::s_onManage;

void LevelTestMover::RegisterMembers()
{
    Brenmor::Core::MemberTable<LevelTestMover> t;
    // The fields are added only while the table is new, so calling this again adds nothing twice.
    if (!t.IsNew())
        return;
    t.Field("Speed", &LevelTestMover::m_fSpeed);
    t.Field("Count", &LevelTestMover::m_iCount);
    t.Field("Label ", &LevelTestMover::m_sLabel);
}

int LevelTestMover::PostObjectInit(Brenmor::GameServices::CreationDesc& desc)
{
    RegisterCallback(Brenmor::GameServices::CALLBACK_MANAGE);
    return 0;
}

int LevelTestMover::Start(Brenmor::Game::GameContext& context)
{
    s_calls.push_back(std::string("Start ") + GetOwner()->GetName().c_str());
    return 0;
}

int LevelTestMover::Manage(Brenmor::Game::GameContext& context)
{
    ++m_iManaged;
    // The hook runs before the position is read, so a move or a new speed it sets already counts
    // in this step.
    if (s_onManage)
        s_onManage(*this);
    Brenmor::Math::Vector3 pos = GetOwner()->GetPos();
    // With Speed 10 and a step of 0.02 the actor moves between 0.1 and 0.3. Each call draws one
    // random number, so the order in which movers run decides which of them gets which factor.
    pos.x += m_fSpeed * Brenmor::Math::RandomFloatInRange(0.5f, 1.5f) * context.GetTime();
    GetOwner()->SetPos(pos);
    return 0;
}

int LevelTestMover::Stop(Brenmor::Game::GameContext& context)
{
    char ac[128];
    const Brenmor::Math::Vector3 pos = GetOwner()->GetPos();
    // Nine significant digits tell any two different 32-bit floats apart, so equal strings mean
    // equal positions. Text beyond 127 characters is cut.
    std::snprintf(ac, sizeof(ac), "%s %.9g %.9g %.9g", GetOwner()->GetName().c_str(), pos.x, pos.y, pos.z);
    s_stoppedTransforms.push_back(ac);
    return 0;
}

void RegisterLevelTestComponents()
{
    Brenmor::GameServices::RegisterComponent<LevelTestMover>(Brenmor::GameServices::ObjectFactory::GetInstance());
}

void ResetEngineForLevelTest()
{
    Brenmor::Core::FileSystemController::ResetInstance();
    Brenmor::Core::FileSystemController::GetInstance()->SetDataRoot(QorTestSourcePath("/tests/fixtures/engine"));
    // Component types are registered after this reset, because the factory starts out empty again.
    Brenmor::GameServices::ObjectFactory::ResetInstance();
    Brenmor::Game::BaseObjectStack::ResetInstance();
    Brenmor::Game::FrameLoop::Reset();
    QMUScriptEventManager::GetInstance().Clear();
}

void ReleaseEngineAfterLevelTest()
{
    Brenmor::GameServices::ObjectFactory::ResetInstance();
    Brenmor::Game::BaseObjectStack::ResetInstance();
    Brenmor::Core::FileSystemController::ResetInstance();
}

} // namespace LevelTest
