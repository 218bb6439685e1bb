// One frame of a running level, hook by hook: a crate falls onto a ground mesh while every
// kind of frame participant writes down when it runs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LevelTestComponents.h"
#include "platform/camera/QMUCamera.h"
#include "platform/core/Callback.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/QMUGameEngine.h"
#include "platform/engine/QMUScriptEventManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/gui/QMUMenuBase.h"
#include "platform/input/InputManager.h"
#include "platform/object/ComponentCreator.h"
#include "platform/object/ObjectFactory.h"
#include "platform/physics/PhysicsManager.h"
#include "platform/physics/RigidBody.h"
#include "platform/profile/ProfileBase.h"
#include "platform/render/SceneGraph.h"

using Brenmor::Game::BaseObject;
using Brenmor::Game::FrameLoop;
using Brenmor::Game::GameContext;
using namespace Brenmor::GameServices;

namespace {

std::vector<std::string> g_order; // participants in the order they ran

int Note(const char* pWhat)
{
    g_order.push_back(pWhat);
    return 0;
}

// A component on the crate: every per-frame hook, and the collision reports of its body.
class FrameOrderRecorder : public Component {
    QMU_DECLARE_COMPONENT_NO_MEMBERS(FrameOrderRecorder)
public:
    FrameOrderRecorder(Actor& owner, CreationDesc& desc) : Component(owner, desc) {}
    int PostObjectInit(CreationDesc&) override
    {
        for (CallbackType eKind : {CALLBACK_MANAGE, CALLBACK_POST_MANAGE, CALLBACK_POST_UPDATE,
                                   CALLBACK_BEFORE_PHYSICS_STEP, CALLBACK_AFTER_PHYSICS_STEP})
            RegisterCallback(eKind);
        return 0;
    }
    int BeforePhysicsStep(GameContext&) override { return Note("component BeforePhysicsStep"); }
    int AfterPhysicsStep(GameContext&) override { return Note("component AfterPhysicsStep"); }
    int Manage(GameContext&) override { return Note("component Manage"); }
    int PostManage(GameContext&) override { return Note("component PostManage"); }
    int PostUpdate(GameContext&) override { return Note("component PostUpdate"); }
    void OnCollisionGameplay(const CollisionInfo&) override
    {
        ++s_iCollisions;
        Note("component OnCollisionGameplay");
    }
    static inline int s_iCollisions = 0;
};

// An engine-managed object that follows the crate's body after each physics step.
class BodyFollower : public BaseObject {
public:
    int OnAfterPhysicsStep(GameContext*) override
    {
        Actor* pCrate = ObjectFactory::GetInstance()->GetActorByName(Brenmor::StringId("Crate"));
        RigidBody* pBody = pCrate ? Brenmor::GetComponent<RigidBody>(pCrate) : nullptr;
        if (pBody && pBody->GetPhysicActor()) {
            m_vPosition = pBody->GetPhysicActor()->GetGlobalPose().translation;
            ++m_iFollowed;
        }
        return Note("object OnAfterPhysicsStep");
    }
    int OnManage(GameContext*) override { return Note("object OnManage"); }
    int OnPostManage(GameContext*) override { return Note("object OnPostManage"); }
    int OnUpdate(GameContext*) override { return Note("object OnUpdate"); }
    int OnPostUpdate(GameContext*) override { return Note("object OnPostUpdate"); }
    Brenmor::Math::Vector3 m_vPosition{0.f, 0.f, -100.f}; // m; far from anything the crate reaches
    int m_iFollowed = 0;
};

// A render entity of the scene graph: it notes its preparation under its own name.
class RecordingNode : public Brenmor::Graphics::GraphNode {
public:
    explicit RecordingNode(const char* pName) : m_pName(pName) {}
    bool PrepareRender(uint64_t uFrameIndex) override
    {
        m_uLastFrame = uFrameIndex;
        Note(m_pName);
        return true;
    }
    const char* m_pName;
    uint64_t m_uLastFrame = 0;
};

class RecordingProfile : public Brenmor::Game::ProfileBase {
public:
    int Update() override
    {
        Note("profile Update");
        return ProfileBase::Update();
    }
};

class RecordingEngine : public QMUGameEngine {
public:
    int OnManage(GameContext*) override { return Note("engine OnManage"); }
    void RegisterComponents(ObjectFactory* pFactory) override
    {
        QMUGameEngine::RegisterComponents(pFactory);
        RegisterComponent<FrameOrderRecorder>(pFactory);
    }
};

// The current input handler hears the inputs in the input step; the top menu is managed
// in the GUI step.
class RecordingMenu : public QMUMenuBase {
public:
    void UpdateInputs() override { Note("input handler"); }
    int Manage() override { return Note("menu Manage"); }
};

class RecordingCameraMode : public QMUCameraMode {
public:
    RecordingCameraMode() : QMUCameraMode("FrameOrderTest") {}
    void Update(QMUCamera*, float) override { Note("camera mode Update"); }
};

// A timed event that asks for itself again: it runs in the timed-event step of every frame.
class RepeatingEvent : public Brenmor::CallbackBase {
public:
    int Invoke() override
    {
        Note("timed event");
        QMUScriptEventManager::AddTimedEvent(0.f, Brenmor::CallbackPtr(this));
        return 0;
    }
};

class FrameOrderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_order.clear();
        FrameOrderRecorder::s_iCollisions = 0;
        LevelTest::ResetEngineForLevelTest();
        Brenmor::Physics::PhysicsManager::ResetInstance();
        Brenmor::Input::InputManager::ResetInstance();
        QMUGuiManager::ResetInstance();
        QMUCamera::ResetInstances();
    }
    void TearDown() override
    {
        QMUScriptEventManager::GetInstance().Clear();
        QMUGuiManager::ResetInstance();
        Brenmor::Input::InputManager::ResetInstance();
        QMUCamera::ResetInstances();
        LevelTest::ReleaseEngineAfterLevelTest();
        Brenmor::Physics::PhysicsManager::ResetInstance();
    }
};

// The documented order of one frame of a running level with one physics step
// (docs/frame-order.md), as each participant of this test sees it.
const std::vector<std::string> kDocumentedFrame = {
    "input handler",                                                             // 1. input
    "timed event",                                                               // 2. timed events
    "component BeforePhysicsStep", "component AfterPhysicsStep", "object OnAfterPhysicsStep", // 4. physics
    "component Manage", "object OnManage", "component PostManage", "object OnPostManage",     // 5. updates
    "object OnUpdate", "component PostUpdate", "object OnPostUpdate",
    "engine OnManage", "profile Update", "camera mode Update",                   // 6. game, profile, cameras
    "menu Manage",                                                               // 7. GUI
    "render node", "render child",                                               // 9. render
};

// The recorded frame with repeated reports of one step folded into one entry.
std::vector<std::string> FoldRepeats(const std::vector<std::string>& order)
{
    std::vector<std::string> out;
    for (const std::string& s : order)
        if (out.empty() || out.back() != s)
            out.push_back(s);
    return out;
}

} // namespace

QMU_IMPLEMENT_TYPE(FrameOrderRecorder, "FrameOrderRecorder", Brenmor::GameServices::Component)

TEST_F(FrameOrderTest, EveryParticipantRunsInTheDocumentedOrderAndObjectsFollowTheirBodies)
{
    RecordingEngine engine;
    engine.RegisterComponents(ObjectFactory::GetInstance());
    engine.SetProfile(std::make_unique<RecordingProfile>());
    BodyFollower* pFollower = new BodyFollower();
    pFollower->Create(&engine, nullptr);
    pFollower->Register();
    RecordingMenu menu;
    QMUGuiManager::GetInstance()->OpenMenu(&menu);
    RecordingCameraMode cameraMode;
    QMUCamera::GetInstance()->AddMode(&cameraMode);
    QMUCamera::GetInstance()->EnterMode(&cameraMode);

    engine.SetNextLevel("DATA:/LEVELS/PHYSICS_DROP.PLM");
    for (int i = 0; i < 20 && !engine.IsLevelRunning(); ++i)
        FrameLoop::RunFrame(engine, 0.01f);
    ASSERT_TRUE(engine.IsLevelRunning());
    ASSERT_FALSE(engine.HasLastLevelLoadFailed());
    // a shown render entity with a child, and a hidden one whose subtree is not drawn
    Brenmor::Graphics::GraphNode* pRoot = Brenmor::Graphics::Scene::GetInstance().GetSceneGraph();
    Brenmor::StrongPtr<RecordingNode> pNode(new RecordingNode("render node"));
    Brenmor::StrongPtr<RecordingNode> pChild(new RecordingNode("render child"));
    Brenmor::StrongPtr<RecordingNode> pHidden(new RecordingNode("hidden node"));
    Brenmor::StrongPtr<RecordingNode> pHiddenChild(new RecordingNode("hidden node's child"));
    pRoot->AddChild(pNode.Get());
    pNode->AddChild(pChild.Get());
    pRoot->AddChild(pHidden.Get());
    pHidden->AddChild(pHiddenChild.Get());
    pHidden->SetVisible(false);
    QMUScriptEventManager::AddTimedEvent(0.f, Brenmor::CallbackPtr(new RepeatingEvent()));
    FrameLoop::RunFrame(engine, 0.01f); // the event asked for now runs from the next frame

    // A quiet frame (the crate still in the air), then frames until the crate lands.
    g_order.clear();
    FrameLoop::RunFrame(engine, 0.01f);
    EXPECT_EQ(g_order, kDocumentedFrame);
    EXPECT_EQ(pChild->m_uLastFrame, engine.GetContext().GetFrameIndex()) << "prepared with the frame's index";
    std::vector<std::string> landing;
    for (int i = 0; i < 200 && FrameOrderRecorder::s_iCollisions == 0; ++i) {
        g_order.clear();
        FrameLoop::RunFrame(engine, 0.01f);
        landing = g_order;
    }
    ASSERT_GT(FrameOrderRecorder::s_iCollisions, 0) << "the crate's landing reaches its listener";
    // The report arrives inside the step that found it, after the world step and before
    // the components' after-step hook.
    std::vector<std::string> expected = kDocumentedFrame;
    expected.insert(expected.begin() + 3, "component OnCollisionGameplay");
    EXPECT_EQ(FoldRepeats(landing), expected);

    // The crate came down from 2 m and rests on the ground (its half size 0.5 m above it);
    // the engine-managed object kept up with its body step by step.
    for (int i = 0; i < 100; ++i)
        FrameLoop::RunFrame(engine, 0.01f);
    Actor* pCrate = ObjectFactory::GetInstance()->GetActorByName(Brenmor::StringId("Crate"));
    ASSERT_NE(pCrate, nullptr);
    const Brenmor::Math::Vector3 vBody =
        Brenmor::GetComponent<RigidBody>(pCrate)->GetPhysicActor()->GetGlobalPose().translation;
    EXPECT_NEAR(vBody.z, 0.5f, 0.05f);
    EXPECT_NEAR(pCrate->GetPos().z, vBody.z, 1e-5f) << "the actor follows its body";
    EXPECT_NEAR(pFollower->m_vPosition.z, vBody.z, 1e-5f) << "the engine-managed object follows the body";
    EXPECT_NEAR(pFollower->m_vPosition.x, vBody.x, 1e-5f);
    EXPECT_EQ(static_cast<uint64_t>(pFollower->m_iFollowed), FrameLoop::GetPhysicsStepCount())
        << "once per physics step";

    QMUCamera::GetInstance()->RemoveMode(&cameraMode);
    QMUGuiManager::GetInstance()->CloseCurrentMenu();
    engine.UnloadLevel();
}
