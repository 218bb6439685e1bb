// Nodes that outlive their parent (pooled effects under a car that is gone) can be linked
// under a new parent without dragging their old siblings along.
#include <gtest/gtest.h>

#include "platform/render/SceneGraph.h"

using Brenmor::StrongPtr;
using Brenmor::StringId;
using Brenmor::Graphics::GraphNode;

namespace {
int CountChildren(const GraphNode& node)
{
    int i = 0;
    for (const GraphNode* p = node.GetChildNode(); p && i < 100; p = p->GetSiblingNode())
        ++i;
    return i;
}
} // namespace

TEST(SceneGraphOrphan, ChildrenOfAGoneParentStartAfreshUnderTheNext)
{
    StrongPtr<GraphNode> pA = new GraphNode(StringId("A"));
    StrongPtr<GraphNode> pB = new GraphNode(StringId("B"));
    StrongPtr<GraphNode> pC = new GraphNode(StringId("C"));
    {
        StrongPtr<GraphNode> pOld = new GraphNode(StringId("Old"));
        pOld->AddChild(pA.Get());
        pOld->AddChild(pB.Get());
        pOld->AddChild(pC.Get());
    }
    for (GraphNode* p : {pA.Get(), pB.Get(), pC.Get()}) {
        EXPECT_EQ(p->GetParentNode(), nullptr);
        ASSERT_EQ(p->GetSiblingNode(), nullptr) << "a stale sibling link would close a loop below";
    }
    StrongPtr<GraphNode> pNew = new GraphNode(StringId("New"));
    pNew->AddChild(pA.Get());
    pNew->AddChild(pB.Get()); // would close a loop through A's old link to B
    pNew->AddChild(pC.Get());
    EXPECT_EQ(CountChildren(*pNew), 3);
}
