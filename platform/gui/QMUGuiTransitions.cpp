#include "platform/gui/QMUGuiTransitions.h"

#include "platform/gui/QMUGuiManager.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace QMUGuiTransitions {
namespace {

struct Transition {
    uint32_t uId;
    const QMUMenuBase* pOwner; // null: a level change
};

struct Registry {
    std::vector<Transition> running; // oldest first
    uint32_t uLastId = 0;
};

Registry& Get()
{
    static Registry s_registry;
    return s_registry;
}

// Takes the transitions the predicate picks off the list, and their counts off the manager.
template <class Pick>
void EndWhere(Pick pick)
{
    std::vector<Transition>& running = Get().running;
    const auto it = std::remove_if(running.begin(), running.end(), pick);
    const size_t uEnded = static_cast<size_t>(running.end() - it);
    running.erase(it, running.end());
    if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance())
        for (size_t u = 0; u < uEnded; ++u)
            pGui->EndTransition();
}

// The end callback of a transition: ends it when run, then runs what follows; dropped unrun
// (its animation stopped or replaced, its scene gone), it still ends the transition.
class TransitionEnd : public Brenmor::CallbackBase {
public:
    TransitionEnd(uint32_t uId, Brenmor::CallbackPtr pThen) : m_uId(uId), m_pThen(std::move(pThen)) {}
    ~TransitionEnd() override { End(m_uId); }
    size_t SizeOf() const override { return sizeof(TransitionEnd); }
    int Invoke() override
    {
        End(m_uId);
        m_uId = 0;
        return Brenmor::InvokeCallback(m_pThen);
    }

private:
    uint32_t m_uId;
    Brenmor::CallbackPtr m_pThen;
};

} // namespace

uint32_t Start(const QMUMenuBase* pOwner)
{
    QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance();
    if (!pGui)
        return 0;
    Registry& registry = Get();
    if (++registry.uLastId == 0)
        ++registry.uLastId; // 0 names no transition
    registry.running.push_back({registry.uLastId, pOwner});
    pGui->StartTransition();
    return registry.uLastId;
}

void End(uint32_t uId)
{
    if (uId != 0)
        EndWhere([uId](const Transition& t) { return t.uId == uId; });
}

Brenmor::CallbackPtr StartUntil(const QMUMenuBase* pOwner, Brenmor::CallbackPtr pThen)
{
    return Brenmor::CallbackPtr(new TransitionEnd(Start(pOwner), std::move(pThen)));
}

void EndAllOf(const QMUMenuBase* pOwner)
{
    if (pOwner)
        EndWhere([pOwner](const Transition& t) { return t.pOwner == pOwner; });
}

uint32_t StartLevelChange() { return Start(nullptr); }

void EndLatestLevelChange()
{
    const std::vector<Transition>& running = Get().running;
    for (auto it = running.rbegin(); it != running.rend(); ++it)
        if (!it->pOwner) {
            End(it->uId);
            return;
        }
}

void EndLevelChanges()
{
    EndWhere([](const Transition& t) { return t.pOwner == nullptr; });
}

size_t GetCount() { return Get().running.size(); }

void Forget() { Get().running.clear(); }

} // namespace QMUGuiTransitions
