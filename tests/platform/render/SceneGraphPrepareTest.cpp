// The frame's preparation walk over the scene graph: render entities are prepared in the
// graph's order, parents before children, hidden subtrees left out; plain nodes, once found
// to have nothing to prepare, are no longer visited, and an entity linked or moved anywhere
// (under plain nodes too) is prepared from the next frame on.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/render/SceneGraph.h"

using Brenmor::StrongPtr;
using Brenmor::StringId;
using Brenmor::Graphics::GraphNode;
using Brenmor::Graphics::Scene;

namespace {

std::vector<std::string>& Prepared()
{
    static std::vector<std::string> s_aPrepared;
    return s_aPrepared;
}

// A render entity that notes its preparation under its name.
class Entity : public GraphNode {
public:
    explicit Entity(const char* pName) : GraphNode(StringId(pName)), m_sName(pName) {}
    bool PrepareRender(uint64_t) override
    {
        Prepared().push_back(m_sName);
        return true;
    }
    std::string m_sName;
};

// One frame's walk; the entities it prepared, in order.
std::string Frame(uint64_t uFrame)
{
    Prepared().clear();
    Scene::GetInstance().PrepareRender(uFrame);
    std::string s;
    for (const std::string& sName : Prepared())
        s += (s.empty() ? "" : " ") + sName;
    return s;
}

} // namespace

TEST(SceneGraphPrepare, EntitiesArePreparedWhereverTheyAreLinkedAndPlainSubtreesAreLeftOut)
{
    Scene::GetInstance().Reset();
    GraphNode* pRoot = Scene::GetInstance().GetSceneGraph();
    // root: plain A (plain A1, plain A2 with entity E1), entity E2, hidden plain H (entity E3)
    StrongPtr<GraphNode> pA = new GraphNode(StringId("A"));
    StrongPtr<GraphNode> pA1 = new GraphNode(StringId("A1"));
    StrongPtr<GraphNode> pA2 = new GraphNode(StringId("A2"));
    StrongPtr<GraphNode> pH = new GraphNode(StringId("H"));
    StrongPtr<GraphNode> pE1 = new Entity("E1"), pE2 = new Entity("E2"), pE3 = new Entity("E3"),
                         pE4 = new Entity("E4");
    pRoot->AddChild(pA.Get());
    pA->AddChild(pA1.Get());
    pA->AddChild(pA2.Get());
    pA2->AddChild(pE1.Get());
    pRoot->AddChild(pE2.Get());
    pRoot->AddChild(pH.Get());
    pH->AddChild(pE3.Get());
    pH->SetVisible(false);

    struct Step {
        const char* pName;
        void (*change)(GraphNode& root, GraphNode& a, GraphNode& a1, GraphNode& h, GraphNode& e1, GraphNode& e4);
        const char* pPrepared;   // the entities prepared by the step's frame, in order
        uint32_t uRootPreparing; // the root's nodes that may still prepare after that frame
        uint32_t uA1Preparing;   // the same for the plain subtree A1
    };
    const Step steps[] = {
        // H and E3 are not visited while H is hidden: they still count
        {"first frame", [](GraphNode&, GraphNode&, GraphNode&, GraphNode&, GraphNode&, GraphNode&) {}, "E1 E2", 4, 0},
        {"second frame", [](GraphNode&, GraphNode&, GraphNode&, GraphNode&, GraphNode&, GraphNode&) {}, "E1 E2", 4, 0},
        {"third frame", [](GraphNode&, GraphNode&, GraphNode&, GraphNode&, GraphNode&, GraphNode&) {}, "E1 E2", 4, 0},
        {"an entity linked under the plain A1",
         [](GraphNode&, GraphNode&, GraphNode& a1, GraphNode&, GraphNode&, GraphNode& e4) { a1.AddChild(&e4); },
         "E4 E1 E2", 5, 1},
        {"E1 moved from A2 to the root's end",
         [](GraphNode& root, GraphNode&, GraphNode&, GraphNode&, GraphNode& e1, GraphNode&) { root.AddChild(&e1); },
         "E4 E2 E1", 5, 1},
        {"E4 hidden", [](GraphNode&, GraphNode&, GraphNode&, GraphNode&, GraphNode&, GraphNode& e4) { e4.SetVisible(false); },
         "E2 E1", 5, 1},
        {"nothing changed", [](GraphNode&, GraphNode&, GraphNode&, GraphNode&, GraphNode&, GraphNode&) {}, "E2 E1", 5, 1},
        {"E4 shown", [](GraphNode&, GraphNode&, GraphNode&, GraphNode&, GraphNode&, GraphNode& e4) { e4.SetVisible(true); },
         "E4 E2 E1", 5, 1},
        {"H shown", [](GraphNode&, GraphNode&, GraphNode&, GraphNode& h, GraphNode&, GraphNode&) { h.SetVisible(true); },
         "E4 E2 E3 E1", 4, 1},
        {"nothing changed again", [](GraphNode&, GraphNode&, GraphNode&, GraphNode&, GraphNode&, GraphNode&) {},
         "E4 E2 E3 E1", 4, 1},
        {"A unlinked with E4 below it",
         [](GraphNode&, GraphNode& a, GraphNode&, GraphNode&, GraphNode&, GraphNode&) { a.Unlink(); }, "E2 E3 E1", 3, 1},
        {"E4 taken off A1 and linked under E3",
         [](GraphNode& root, GraphNode&, GraphNode& a1, GraphNode& h, GraphNode&, GraphNode& e4) {
             e4.Unlink();
             root.AddChild(&a1); // A1 back under the root, empty
             h.GetChildNode()->AddChild(&e4);
         },
         "E2 E3 E4 E1", 4, 0},
    };
    uint64_t uFrame = 1;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.pName);
        step.change(*pRoot, *pA, *pA1, *pH, *pE1, *pE4);
        EXPECT_EQ(Frame(uFrame++), step.pPrepared);
        EXPECT_EQ(pRoot->GetPreparingNodeCount(), step.uRootPreparing);
        EXPECT_EQ(pA1->GetPreparingNodeCount(), step.uA1Preparing);
    }
    Scene::GetInstance().Reset();
}

namespace {

// An entity whose preparation, once, changes the graph.
class Changer : public Entity {
public:
    Changer(const char* pName, std::function<void()> change) : Entity(pName), m_change(std::move(change)) {}
    bool PrepareRender(uint64_t uFrame) override
    {
        Entity::PrepareRender(uFrame);
        if (m_change)
            std::exchange(m_change, nullptr)();
        return true;
    }
    std::function<void()> m_change;
};

} // namespace

// Frames that change nothing in the graph are walked as the last one was; a preparation that
// changes the graph in the middle of such a frame is seen at once, as by a walk through the
// graph: an entity it takes out is not prepared, one it links after itself is, and none is
// prepared twice.
TEST(SceneGraphPrepare, APreparationThatChangesTheGraphIsSeenInTheSameFrame)
{
    struct Case {
        const char* pName;
        // what the changer (linked between E1 and E2) does, given E2, E3 and a new entity N
        void (*change)(GraphNode& root, GraphNode& e2, GraphNode& e3, GraphNode& n);
        const char* pPrepared; // the frame the change is made in
        const char* pAfter;    // the frame after it
    };
    const Case cases[] = {
        {"E2 unlinked", [](GraphNode&, GraphNode& e2, GraphNode&, GraphNode&) { e2.Unlink(); }, "E1 C E3", "E1 C E3"},
        {"E3 hidden", [](GraphNode&, GraphNode&, GraphNode& e3, GraphNode&) { e3.SetVisible(false); }, "E1 C E2",
         "E1 C E2"},
        {"N linked at the end", [](GraphNode& root, GraphNode&, GraphNode&, GraphNode& n) { root.AddChild(&n); },
         "E1 C E2 E3 N", "E1 C E2 E3 N"},
        {"E3 moved under E2", [](GraphNode&, GraphNode& e2, GraphNode& e3, GraphNode&) { e2.AddChild(&e3); },
         "E1 C E2 E3", "E1 C E2 E3"},
        {"E1 (already prepared) moved to the end",
         [](GraphNode& root, GraphNode&, GraphNode&, GraphNode&) { root.AddChild(root.GetChildNode()); }, "E1 C E2 E3",
         "C E2 E3 E1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        Scene::GetInstance().Reset();
        GraphNode* pRoot = Scene::GetInstance().GetSceneGraph();
        StrongPtr<GraphNode> pE1 = new Entity("E1"), pE2 = new Entity("E2"), pE3 = new Entity("E3"),
                             pN = new Entity("N");
        std::function<void()> change = [&c, pRoot, &pE2, &pE3, &pN] { c.change(*pRoot, *pE2, *pE3, *pN); };
        StrongPtr<GraphNode> pC = new Changer("C", nullptr);
        pRoot->AddChild(pE1.Get());
        pRoot->AddChild(pC.Get());
        pRoot->AddChild(pE2.Get());
        pRoot->AddChild(pE3.Get());
        // two frames with nothing changed: the walk is then the kept one
        EXPECT_EQ(Frame(1), "E1 C E2 E3");
        EXPECT_EQ(Frame(2), "E1 C E2 E3");
        static_cast<Changer*>(pC.Get())->m_change = change;
        EXPECT_EQ(Frame(3), c.pPrepared);
        EXPECT_EQ(Frame(4), c.pAfter);
        EXPECT_EQ(Frame(5), c.pAfter);
    }
    Scene::GetInstance().Reset();
}
