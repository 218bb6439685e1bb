#pragma once
// The first node of a model's tree with a name, depth first, the node itself included:
// how a car's parts find the dummies of their model.
#include "platform/core/StringId.h"
#include "platform/render/SceneGraph.h"

inline Brenmor::Graphics::GraphNode* QorFindNode(Brenmor::Graphics::GraphNode* pNode, Brenmor::StringId name)
{
    if (!pNode)
        return nullptr;
    if (pNode->GetName() == name)
        return pNode;
    for (Brenmor::Graphics::GraphNode* pChild = pNode->GetChildNode(); pChild; pChild = pChild->GetSiblingNode())
        if (Brenmor::Graphics::GraphNode* pFound = QorFindNode(pChild, name))
            return pFound;
    return nullptr;
}
