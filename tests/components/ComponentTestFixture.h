#pragma once
// Set-up shared by the component tests: the game context with its component-skip flag, the
// racing setting tree, components added to test actors, and property reads and writes by
// text. Each scope puts back what it found when it goes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/core/StringId.h"
#include "platform/engine/GameContext.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "platform/object/ObjectFactory.h"
#include "runtime/racing/settings/Va2SettingMgr.h"

namespace QorTest {

// A game context for the test (its own one when none exists) with the component-skip flag
// clear; the flag's earlier state comes back at the end.
class EditModeScope {
public:
    EditModeScope()
    {
        if (!Brenmor::Game::GameContext::s_pInstance)
            m_pOwnContext = std::make_unique<Brenmor::Game::GameContext>();
        m_bWasSet = Context().IsComponentSkip();
        Set(false);
    }
    ~EditModeScope() { Set(m_bWasSet); }
    EditModeScope(const EditModeScope&) = delete;
    EditModeScope& operator=(const EditModeScope&) = delete;

    static Brenmor::Game::GameContext& Context() { return *Brenmor::Game::GameContext::s_pInstance; }
    static void Set(bool bSet) { Context().SetFlag(Brenmor::Game::GC_FLAG_EDIT_MODE, bSet); }

private:
    std::unique_ptr<Brenmor::Game::GameContext> m_pOwnContext;
    bool m_bWasSet = false;
};

// The racing setting tree for the test: created when none exists, and then destroyed again.
class SettingTreeScope {
public:
    // Creating answers a failure, and changes nothing, when a tree is already there.
    SettingTreeScope() : m_iCreateStatus(Va2SettingMgr::Create()) {}
    ~SettingTreeScope()
    {
        if (m_iCreateStatus == 0)
            Va2SettingMgr::Destroy();
    }
    SettingTreeScope(const SettingTreeScope&) = delete;
    SettingTreeScope& operator=(const SettingTreeScope&) = delete;

    // What creating the tree answered: 0 when this scope made it.
    int GetCreateStatus() const { return m_iCreateStatus; }
    static Va2SettingMgr& Tree() { return *Va2SettingMgr::GetInstance(); }

private:
    int m_iCreateStatus;
};

// A test actor (under the parent when one is given), destroyed with its children when the
// scope goes.
class ActorScope {
public:
    explicit ActorScope(const char* pName, Brenmor::GameServices::Actor* pParent = nullptr)
        : m_pActor(Brenmor::GameServices::ObjectFactory::GetInstance()->CreateActor(Brenmor::StringId(pName), 0,
                                                                                     pParent))
    {
    }
    ~ActorScope() { Brenmor::GameServices::ObjectFactory::GetInstance()->DestroyActor(m_pActor); }
    ActorScope(const ActorScope&) = delete;
    ActorScope& operator=(const ActorScope&) = delete;

    Brenmor::GameServices::Actor* Get() const { return m_pActor; }
    Brenmor::GameServices::Actor& operator*() const { return *m_pActor; }

private:
    Brenmor::GameServices::Actor* m_pActor;
};

// A new component of type T on the actor, as the level loader makes it.
template <typename T>
T* AddComponent(Brenmor::GameServices::Actor& actor, Brenmor::GameServices::CreationDesc& desc)
{
    T* p = new T(actor, desc);
    actor.AddComponent(p);
    return p;
}

template <typename T>
T* AddComponent(Brenmor::GameServices::Actor& actor)
{
    Brenmor::GameServices::CreationDesc desc;
    return AddComponent<T>(actor, desc);
}

// A property written from its text through the table, the write expected to succeed.
inline void WriteText(Brenmor::Core::MemberRegistry& object, const char* pName, const char* pText)
{
    const Brenmor::Core::MemberTraitsInterface* pMember = object.FindMember(Brenmor::StringId(pName));
    ASSERT_NE(pMember, nullptr) << pName;
    EXPECT_EQ(pMember->WriteFromText(object, pText), 0) << pName << " = " << pText;
}

// A property's text through the table (empty, and a failure, when the table has no such row).
inline std::string ReadText(const Brenmor::Core::MemberRegistry& object, const char* pName)
{
    std::string text;
    const Brenmor::Core::MemberTraitsInterface* pMember = object.FindMember(Brenmor::StringId(pName));
    EXPECT_NE(pMember, nullptr) << pName;
    if (pMember)
        pMember->ReadAsText(object, text);
    return text;
}

} // namespace QorTest
