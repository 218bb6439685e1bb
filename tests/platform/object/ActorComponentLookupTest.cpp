// An actor's component of a type (or of a type derived from it): the answer follows every
// change of the actor's components, however often the same types were asked for before,
// and also while a component that is going asks for another.
#include <gtest/gtest.h>

#include <memory>

#include "platform/object/Actor.h"
#include "platform/object/Component.h"

using namespace Brenmor;
using namespace Brenmor::GameServices;

namespace {

class LookupBase : public Component {
    QMU_DECLARE_COMPONENT_NO_MEMBERS(LookupBase)
public:
    LookupBase(Actor& owner, CreationDesc& desc) : Component(owner, desc) {}
};

class LookupDerived : public LookupBase {
    QMU_DECLARE_COMPONENT_NO_MEMBERS(LookupDerived)
public:
    LookupDerived(Actor& owner, CreationDesc& desc) : LookupBase(owner, desc) {}
};

// On its way out it asks its actor for a LookupBase, as a component letting go of a
// sibling's listener does.
class LookupAsker : public Component {
    QMU_DECLARE_COMPONENT_NO_MEMBERS(LookupAsker)
public:
    LookupAsker(Actor& owner, CreationDesc& desc) : Component(owner, desc), m_pActor(&owner) {}
    ~LookupAsker() override { m_pSeenOnTheWayOut = GetComponent<LookupBase>(m_pActor); }
    Actor* m_pActor;
    static inline LookupBase* m_pSeenOnTheWayOut = nullptr;
};

} // namespace

QMU_IMPLEMENT_TYPE(LookupBase, "LookupBase", Brenmor::GameServices::Component)
QMU_IMPLEMENT_TYPE(LookupDerived, "LookupDerived", LookupBase)
QMU_IMPLEMENT_TYPE(LookupAsker, "LookupAsker", Brenmor::GameServices::Component)

TEST(ActorComponentLookup, TheAnswerFollowsEveryChangeOfTheComponents)
{
    Actor actor(StringId("LookupActor"), 0);
    CreationDesc desc;
    StrongPtr<LookupDerived> pDerived = new LookupDerived(actor, desc);
    StrongPtr<LookupBase> pBase = new LookupBase(actor, desc);

    struct Step {
        const char* pName;
        void (*change)(Actor& actor, LookupBase& base, LookupDerived& derived);
        bool bBaseAnswersBase;       // else the derived one answers for the base, or nobody
        bool bDerivedFound;
        bool bBaseFound;
    };
    const Step steps[] = {
        {"no components", [](Actor&, LookupBase&, LookupDerived&) {}, false, false, false},
        {"the derived one comes", [](Actor& a, LookupBase&, LookupDerived& d) { a.AddComponent(&d); }, false, true, true},
        {"the base one comes after it", [](Actor& a, LookupBase& b, LookupDerived&) { a.AddComponent(&b); }, true, true,
         true},
        {"the derived one goes", [](Actor& a, LookupBase&, LookupDerived& d) { a.RemoveComponent(&d); }, true, false,
         true},
        {"the base one goes", [](Actor& a, LookupBase& b, LookupDerived&) { a.RemoveComponent(&b); }, false, false,
         false},
        {"the derived one comes back", [](Actor& a, LookupBase&, LookupDerived& d) { a.AddComponent(&d); }, false,
         true, true},
    };
    for (const Step& step : steps) {
        step.change(actor, *pBase, *pDerived);
        for (int iAsked = 0; iAsked < 3; ++iAsked) { // asked again: the same answer
            LookupBase* pFoundBase = GetComponent<LookupBase>(&actor);
            LookupDerived* pFoundDerived = GetComponent<LookupDerived>(&actor);
            EXPECT_EQ(pFoundDerived, step.bDerivedFound ? pDerived.Get() : nullptr) << step.pName;
            LookupBase* pExpectedBase = nullptr;
            if (step.bBaseFound)
                pExpectedBase = step.bBaseAnswersBase ? pBase.Get() : pDerived.Get();
            EXPECT_EQ(pFoundBase, pExpectedBase) << step.pName;
            EXPECT_EQ(GetComponent<LookupAsker>(&actor), nullptr) << step.pName;
        }
    }
    actor.RemoveComponent(pDerived.Get());
}

TEST(ActorComponentLookup, AComponentGoingAwayFindsWhatIsLeft)
{
    auto pActor = std::make_unique<Actor>(StringId("LookupActor"), 0);
    CreationDesc desc;
    LookupBase* pBase = new LookupBase(*pActor, desc);
    pActor->AddComponent(new LookupAsker(*pActor, desc));
    pActor->AddComponent(pBase);
    ASSERT_EQ(GetComponent<LookupBase>(pActor.get()), pBase);
    // The actor lets its components go last first: the base one is gone when the asker asks.
    LookupAsker::m_pSeenOnTheWayOut = pBase;
    pActor.reset();
    EXPECT_EQ(LookupAsker::m_pSeenOnTheWayOut, nullptr);
}
