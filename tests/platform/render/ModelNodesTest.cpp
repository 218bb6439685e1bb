// Model node files: lines read into named nodes under their parents, hostile files refused
// whole with one logged error, and a mesh whose model has such a file giving its actor that
// node tree, which follows the actor and goes with the mesh.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/files/FileSystemController.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "platform/render/MeshComponent.h"
#include "platform/render/ModelNodes.h"
#include "platform/render/SceneGraph.h"

using namespace Brenmor;

// Parsing is checked first on plain strings, with no file or scene involved; the fixture tests
// below then go the whole way from a model path through a mesh component to nodes linked in the
// global scene graph. The parser reports its result three ways, and each is checked: the returned
// bool, the logged error and the caller's list. A refusal carries the number of the line at fault,
// counted from 1.
TEST(ModelNodes, GoodLinesBecomeNodesAndAnyBadLineRefusesTheFile)
{
    struct Case {
        const char* pWhat;
        std::string sText;
        size_t uNodes;              // nodes read; 0 with a message: refused
        const char* pMessage;       // logged error, null when none
    };
    // One character past the 64 a name may have, so the length alone gets that line refused.
    const std::string sLong(65, 'n');
    const Case cases[] = {
        {"comments and blank lines", "# a comment\n\nA - 1 2 3\n  B A 0 0 0\n", 2, nullptr},
        {"parent after child", "B A 0 0 0\nA - 0 0 0\n", 0, "line 1: a parent not declared on an earlier line"},
        {"own parent", "A A 0 0 0\n", 0, "line 1: a parent not declared on an earlier line"},
        {"name twice", "A - 0 0 0\nA - 1 1 1\n", 0, "line 2: a node name used twice"},
        {"missing coordinate", "A - 0 0\n", 0, "line 1: expected NAME PARENT X Y Z"},
        {"text for a number", "A - 0 x 0\n", 0, "line 1: expected NAME PARENT X Y Z"},
        {"extra field", "A - 0 0 0 9\n", 0, "line 1: more than NAME PARENT X Y Z"},
        {"not a number", "A - nan 0 0\n", 0, "line 1: expected NAME PARENT X Y Z"},
        {"too far", "A - 0 0 100.5\n", 0, "line 1: a coordinate that is not a number within 100 m"},
        {"long name", sLong + " - 0 0 0\n", 0, "line 1: a name longer than 64 characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        // The list starts with one entry so both outcomes show: a refusal leaves that entry alone,
        // while a good text replaces it. The first case must end with 2 nodes, not 3.
        std::vector<Graphics::ModelNodeDesc> nodes = {{"kept", "", {}}};
        // A fresh capture for each case, so a message logged by an earlier case can't satisfy this
        // one.
        Core::LogCapture capture;
        const bool bRead = Graphics::ParseModelNodes(c.sText, "test.mdl", nodes);
        EXPECT_EQ(c.pMessage == nullptr, bRead);
        if (c.pMessage) {
            EXPECT_TRUE(capture.Contains(c.pMessage, Core::LOG_ERROR));
            EXPECT_EQ(1u, nodes.size()); // the caller's list is untouched
            continue;
        }
        EXPECT_EQ(c.uNodes, nodes.size());
    }
    // one node past the bound of a file
    std::string sMany;
    for (int i = 0; i <= 512; ++i) {
        sMany += "N";
        sMany += std::to_string(i);
        sMany += " - 0 0 0\n";
    }
    std::vector<Graphics::ModelNodeDesc> nodes;
    Core::LogCapture capture;
    EXPECT_FALSE(Graphics::ParseModelNodes(sMany, "many.mdl", nodes));
    EXPECT_TRUE(capture.Contains("line 513: more than 512 nodes", Core::LOG_ERROR));
}

// Puts one actor in an empty scene, with the test fixtures as data root. The file system and the
// scene are global, so both are reset before and after each test.
class MeshModelNodes : public ::testing::Test {
protected:
    MeshModelNodes()
    {
        Core::FileSystemController::ResetInstance();
        Core::FileSystemController::GetInstance()->SetDataRoot(QorTestSourcePath("/tests/fixtures"));
        Graphics::Scene::GetInstance().Reset();
        m_pActor = m_factory.CreateActor("Car");
    }
    ~MeshModelNodes() override
    {
        // Actors go first, while the scene their meshes linked nodes into is still as the test
        // left it.
        m_factory.DestroyAllActors();
        Graphics::Scene::GetInstance().Reset();
        Core::FileSystemController::ResetInstance();
    }
    // The model path is set before PostObjectInit, after which the tests expect the nodes to be
    // there. The mesh is then the actor's, so callers must not delete it. The checks are EXPECT
    // because gtest's ASSERT macros can't be used in a function that returns a value.
    GameServices::Mesh* AddMesh(const char* pModel)
    {
        auto* pMesh = new GameServices::Mesh(*m_pActor, m_desc);
        pMesh->SetModelPath(pModel);
        m_pActor->AddComponent(pMesh);
        EXPECT_EQ(0, pMesh->PostObjectInit(m_desc));
        return pMesh;
    }

    GameServices::ObjectFactory m_factory;
    GameServices::CreationDesc m_desc;
    GameServices::Actor* m_pActor = nullptr;
};

TEST_F(MeshModelNodes, TheActorGetsTheModelsNodesWhichFollowIt)
{
    Math::Matrix34 start;
    start.translation = Math::Vector3(10.f, 20.f, 3.f);
    // Placed before the mesh exists, so the root must pick up the actor's position during setup,
    // with no Manage call.
    m_pActor->SetWorldTransform(start);
    GameServices::Mesh* pMesh = AddMesh("render/two_level_model.mdl");
    Graphics::GraphNode* pRoot = m_pActor->GetNode();
    ASSERT_NE(nullptr, pRoot);
    EXPECT_EQ(pRoot, pMesh->GetModelNodes());
    EXPECT_EQ(Graphics::Scene::GetInstance().GetSceneGraph(), pRoot->GetParentNode());
    Graphics::GraphNode* pPart = pRoot->FindChildNode(StringId("Part_Root"));
    ASSERT_NE(nullptr, pPart);
    ASSERT_NE(nullptr, pRoot->FindChildNode(StringId("Lamp")));
    // Searched from Part_Root, not from the root, to prove the anchor hangs below its parent.
    Graphics::GraphNode* pAnchor = pPart->FindChildNode(StringId("Part_Anchor"));
    ASSERT_NE(nullptr, pAnchor);
    // Translations stay relative to the parent: the anchor reads 0.1 in x, not the 0.6 it would
    // have from the root.
    EXPECT_EQ(Math::Vector3(0.5f, -2.f, 0.25f), pPart->GetLocalMatrix().translation);
    EXPECT_EQ(Math::Vector3(0.1f, 0.f, 0.f), pAnchor->GetLocalMatrix().translation);
    EXPECT_EQ(start.translation, pRoot->GetLocalMatrix().translation);

    // the root takes the actor's place each frame and at a teleport
    Math::Matrix34 moved;
    moved.translation = Math::Vector3(-4.f, 7.f, 1.f);
    m_pActor->SetWorldTransform(moved);
    Game::GameContext context;
    // After SetWorldTransform the root is checked once Manage has run; Teleport further down must
    // move it without one.
    pMesh->Manage(context);
    EXPECT_EQ(moved.translation, pRoot->GetLocalMatrix().translation);
    Math::Matrix34 jumped;
    jumped.translation = Math::Vector3(100.f, 0.f, 0.f);
    m_pActor->Teleport(jumped);
    EXPECT_EQ(jumped.translation, pRoot->GetLocalMatrix().translation);

    // the mesh gone, the actor no longer points at its nodes and the scene lets them go
    ASSERT_TRUE(m_pActor->RemoveComponent(pMesh));
    EXPECT_EQ(nullptr, m_pActor->GetNode());
    // The scene was empty before this mesh, so no child at all may remain under its root.
    EXPECT_EQ(nullptr, Graphics::Scene::GetInstance().GetSceneGraph()->GetChildNode());
}

TEST_F(MeshModelNodes, AModelWithoutANodeFileOrAnActorWithANodeKeepsWhatItHad)
{
    // A model with no node file is no error: AddMesh still expects PostObjectInit to return 0.
    AddMesh("render/no_such_model.mdl");
    EXPECT_EQ(nullptr, m_pActor->GetNode());

    StrongPtr<Graphics::GraphNode> pOwn(new Graphics::GraphNode(StringId("Own")));
    m_pActor->SetNode(pOwn.Get());
    GameServices::Mesh* pMesh = AddMesh("render/two_level_model.mdl");
    EXPECT_EQ(pOwn.Get(), m_pActor->GetNode());
    EXPECT_EQ(nullptr, pMesh->GetModelNodes());
    // pOwn is released when this body ends, before the fixture's destructor destroys the actor, so
    // the actor must let go of the node first.
    m_pActor->SetNode(nullptr);
}
