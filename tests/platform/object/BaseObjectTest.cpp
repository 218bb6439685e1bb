/*
 * Checks that a BaseObjectStack makes objects by registered type name, lists them as its own and
 * drops them on destroy or on a failed create. Manager appends each successful create, and every
 * destroy and manage call, to the shared g_events, so the lifecycle test can compare the call
 * order of a parent and its child. Both tests reset the engine's single stack first, because its
 * contents outlast a test.
 */
#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/object/BaseObject.h"

using namespace Brenmor;
using namespace Brenmor::Game;

namespace {

// Shared by both tests. The first one also makes and destroys a Manager, so the lifecycle test has
// to clear the list before it compares.
std::vector<std::string> g_events;

class Manager : public BaseObject {
    QMU_DECLARE_TYPE(Manager)
public:
    int Create(BaseObject* pParent, const Desc* pDesc) override
    {
        // A failing base returns before the event is logged, so "create" stands for a finished
        // creation.
        if (int iStatus = BaseObject::Create(pParent, pDesc))
            return iStatus;
        g_events.push_back(std::string("create ") + GetName().c_str());
        return 0;
    }
    int Destroy() override
    {
        g_events.push_back(std::string("destroy ") + GetName().c_str());
        return 0;
    }
    int OnManage(GameContext*) override
    {
        g_events.push_back(std::string("manage ") + GetName().c_str());
        return m_iManageStatus;
    }
    int m_iManageStatus = 0;
};
QMU_IMPLEMENT_ROOT_TYPE(Manager, "Manager")

class Failing : public BaseObject {
public:
    // Any nonzero status counts as failure: CreateObject then gives null and the object count
    // stays as it was.
    int Create(BaseObject*, const Desc*) override { return 0x10000; }
};

} // namespace

TEST(BaseObjectStack, ObjectsStayOnTheStackThatMadeThem)
{
    BaseObjectStack::ResetInstance();
    BaseObjectStack stack;
    stack.RegisterCreator("Manager", &CreateBaseObject<Manager>);
    BaseObject* pObject = stack.CreateObject("Manager");
    ASSERT_NE(pObject, nullptr);
    EXPECT_EQ(stack.GetObjects().size(), 1u);
    EXPECT_TRUE(BaseObjectStack::GetInstance()->GetObjects().empty());
    EXPECT_EQ(pObject->GetStack(), &stack);

    Core::LogCapture log;
    EXPECT_EQ(stack.CreateObject("Unknown"), nullptr);
    EXPECT_TRUE(log.Contains("no engine object type named \"Unknown\"", Core::LOG_ERROR));
    EXPECT_FALSE(stack.HasCreator("Unknown"));
    EXPECT_EQ(stack.DestroyObject(pObject), 0);
    EXPECT_TRUE(stack.GetObjects().empty());
}

TEST(BaseObjectStack, EngineStackLifecycle)
{
    g_events.clear();
    BaseObjectStack::ResetInstance();
    BaseObjectStack* pStack = BaseObjectStack::GetInstance();
    pStack->RegisterCreator("Manager", &CreateBaseObject<Manager>);
    pStack->RegisterCreator("Failing", &CreateBaseObject<Failing>);

    BaseObject::Desc a, b;
    a.name = "A";
    b.name = "B";
    auto pA = static_cast<Manager*>(pStack->CreateObject("Manager", nullptr, &a));
    auto pB = static_cast<Manager*>(pStack->CreateObject("Manager", pA, &b));
    ASSERT_NE(pA, nullptr);
    ASSERT_NE(pB, nullptr);
    EXPECT_EQ(pB->GetParent(), pA);
    EXPECT_EQ(pA->GetTypeInfo(), Manager::GetStaticTypeInfo());
    EXPECT_EQ(pStack->FindObject("B"), pB);

    Core::LogCapture log;
    EXPECT_EQ(pStack->CreateObject("Failing"), nullptr);
    EXPECT_TRUE(log.Contains("failed to create", Core::LOG_ERROR));
    EXPECT_EQ(pStack->GetObjects().size(), 2u);

    pA->m_iManageStatus = 0x10000;
    pB->m_iManageStatus = 0x20000;
    // A's status wins over B's 0x20000, yet the events show B was managed too: the first failure
    // is kept but doesn't end the walk.
    EXPECT_EQ(pStack->CallAll(&BaseObject::OnManage, nullptr), 0x10000);

    EXPECT_EQ(pStack->DestroyObject(pA), 0);
    EXPECT_EQ(pStack->GetObjects().size(), 1u);
    // B is still on the stack here. The reset destroys it, which gives the last event, so the
    // comparison must come after.
    BaseObjectStack::ResetInstance();
    EXPECT_EQ(g_events, (std::vector<std::string>{"create A", "create B", "manage A", "manage B", "destroy A",
                                                  "destroy B"}));
}
