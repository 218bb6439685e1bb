#pragma once
// The scene graph of the renderer: a tree of nodes (first child, next sibling, parent).
// Headless nothing is drawn; nodes keep what the game sets on them. Skinned meshes keep
// whether their bounding volumes are frozen (static) or follow their bones.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Intrusive.h"
#include "platform/core/StringId.h"
#include "platform/math/Matrix34.h"
#include "platform/math/Vector.h"
#include "platform/object/TypeInfo.h"

namespace Brenmor::Graphics {

class GraphNode : public Core::Intrusive {
    QMU_DECLARE_TYPE(GraphNode)

public:
    explicit GraphNode(StringId name = StringId());
    ~GraphNode() override;

    StringId GetName() const { return m_name; }
    GraphNode* GetParentNode() const { return m_pParent; }
    GraphNode* GetChildNode() const { return m_pFirstChild.Get(); }
    GraphNode* GetSiblingNode() const { return m_pNextSibling.Get(); }
    // Appends the node as the last child (it leaves its former parent first).
    void AddChild(GraphNode* pChild);
    // Leaves the parent; the node lives on while someone holds it.
    void Unlink();
    // The first direct child of that name, null when none.
    GraphNode* FindChildNode(StringId name) const;
    // Placement relative to the parent node; identity until set.
    const Math::Matrix34& GetLocalMatrix() const { return m_localMatrix; }
    void SetLocalMatrix(const Math::Matrix34& m)
    {
        m_localMatrix = m;
        MarkChanged();
    }
    // Placement in the scene: the local matrices of the node and its parents multiplied.
    // The last answer is kept and given again while neither the node's local matrix nor a
    // parent's, nor any parent link on the way up, changed since (a bone is asked for its
    // placement several times while its arm is solved).
    Math::Matrix34 GetWorldMatrix() const;
    // Changes (to a larger number) whenever the local matrix is set or the node is linked or
    // unlinked: the same number twice means the node's own placement did not change.
    uint64_t GetChangeStamp() const { return m_uChangedAt; }
    // Gives the node that world placement (its local matrix becomes the parent's inverse
    // times it); its children follow.
    void ForceWorldMatrix(const Math::Matrix34& world);
    // Whether the node is drawn (headless: only kept); shown until hidden.
    bool IsVisible() const { return m_bVisible; }
    void SetVisible(bool bVisible)
    {
        if (m_bVisible != bVisible) {
            m_bVisible = bVisible;
            if (m_uPreparingNodes != 0)
                MarkTreeChanged();
        }
    }
    // The render entity's per-frame preparation, asked once per view of a frame (headless:
    // one view) before anything is drawn; true when the node has something to draw. Plain
    // nodes have nothing of their own: the first time this one runs, the node is known to
    // be plain and the frame's walk stops visiting it (an override does not call it).
    virtual bool PrepareRender(uint64_t /*uFrameIndex*/);
    // Nodes of this subtree (the node included) that may have a preparation of their own:
    // those not yet found plain. The frame's walk skips a subtree that has none.
    uint32_t GetPreparingNodeCount() const { return m_uPreparingNodes; }
    // Changes whenever a node with preparing nodes in its subtree is linked, unlinked, shown,
    // hidden or destroyed, or such a count changes (a node found plain): the same number
    // twice means the frame's walk would visit the same nodes. (Plain subtrees come and go
    // as pooled effects are used: the walk never visits them.)
    static uint64_t GetTreeVersion() { return s_uTreeVersion.load(std::memory_order_relaxed); }

private:
    friend class Scene;
    static void MarkTreeChanged() { s_uTreeVersion.fetch_add(1, std::memory_order_relaxed); }
    // Adds (or takes) that many preparing nodes to this node and every parent above it.
    void AddPreparingNodes(int32_t iCount);
    // The node's local matrix or its parent link changed: a world matrix kept by it or by a
    // node below it no longer holds.
    void MarkChanged() { m_uChangedAt = s_uChangeClock.fetch_add(1, std::memory_order_relaxed) + 1; }
    // Whether the local matrix only shifts: its axes are exactly the unit axes (zeros of
    // either sign). Found once for each change of the node.
    bool IsShiftOnly() const;

    // Counts every change of any node: a node changed after a world matrix was kept has a
    // larger reading than the one kept with it.
    static inline std::atomic<uint64_t> s_uChangeClock{0};
    static inline std::atomic<uint64_t> s_uTreeVersion{0};

    StringId m_name;
    Math::Matrix34 m_localMatrix;
    uint64_t m_uChangedAt = 0;              // clock reading of the last change of this node
    mutable Math::Matrix34 m_keptWorld;     // the last world matrix found ...
    mutable uint64_t m_uKeptAt = UINT64_MAX; // ... and the clock reading then (UINT64_MAX: none)
    mutable uint64_t m_uShapeFoundAt = UINT64_MAX; // m_uChangedAt when m_bShiftOnly was found
    mutable bool m_bShiftOnly = false;
    bool m_bVisible = true;
    bool m_bFoundPlain = false;     // its own preparation ran once and has nothing to do
    uint32_t m_uPreparingNodes = 1; // see GetPreparingNodeCount
    GraphNode* m_pParent = nullptr;
    StrongPtr<GraphNode> m_pFirstChild;
    StrongPtr<GraphNode> m_pNextSibling;
};

class SkinMesh : public GraphNode {
    QMU_DECLARE_TYPE(SkinMesh)

public:
    using GraphNode::GraphNode;
    void ForceStaticBoundingVolumes(bool bStatic) { m_bStaticBoundingVolumes = bStatic; }
    bool HasStaticBoundingVolumes() const { return m_bStaticBoundingVolumes; }

private:
    bool m_bStaticBoundingVolumes = false;
};

// The engine's scene: the root of its graph.
class Scene {
public:
    static Scene& GetInstance();
    GraphNode* GetSceneGraph() { return m_pRoot.Get(); }
    // A fresh empty graph and the default render setting (level unload, tests).
    void Reset();
    // The frame's view: every shown node of the graph prepares its frame, parents before
    // children; a hidden node's subtree is not drawn and is skipped.
    void PrepareRender(uint64_t uFrameIndex);
    // The scene's four render setting values (their meaning is the renderer's).
    const Math::Vector4& GetRenderSetting() const { return m_vRenderSetting; }
    void SetRenderSetting(const Math::Vector4& v) { m_vRenderSetting = v; }

private:
    Scene();
    StrongPtr<GraphNode> m_pRoot;
    // The nodes the frame's walk prepares, in its order (shown, with a preparation of their
    // own or below them), as the walk found them at tree version m_uWalkVersion: most frames
    // change nothing in the graph, and a stage's root has thousands of plain children.
    std::vector<GraphNode*> m_apWalk; // (any change of the graph leaves it unused)
    uint64_t m_uWalkVersion = UINT64_MAX;
    Math::Vector4 m_vRenderSetting;
};

} // namespace Brenmor::Graphics
