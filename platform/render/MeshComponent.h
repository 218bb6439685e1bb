#pragma once
// The engine's mesh component: the drawn model of an actor. Headless it keeps the model's
// path and, through the render entity, whether the model is shown. When the model has a
// node file beside it (docs/model-nodes.md), its named nodes become the actor's scene node,
// which follows the actor.
#include <string>

#include "platform/object/ComponentBases.h"
#include "platform/render/SceneGraph.h"

namespace Brenmor::GameServices {

class Mesh : public RenderEntity {
    QMU_DECLARE_COMPONENT(Mesh, RenderEntity)

public:
    Mesh(Actor& owner, CreationDesc& desc) : RenderEntity(owner, desc) {}
    ~Mesh() override;

    // Builds the model's nodes (when it has a node file and the actor has no node yet).
    int PostObjectInit(CreationDesc& desc) override;
    int Start(Game::GameContext& context) override;
    int Manage(Game::GameContext& context) override;
    int PostManage(Game::GameContext& context) override;
    void OnTeleport(const Math::Matrix34& transform) override;
    // Root of the nodes this mesh built; null when it built none.
    Graphics::GraphNode* GetModelNodes() const { return m_pModelNodes.Get(); }

    // Path of the model file; empty when the mesh has no model.
    const std::string& GetModelPath() const { return m_sModel; }
    void SetModelPath(const std::string& sModel) { m_sModel = sModel; }
    bool HasModel() const { return !m_sModel.empty(); }

    // The drawn body's rotation over the actor's placement (a car's body tilt). Headless it is
    // only kept: the actor's node, which the model's parts and dummies hang from, keeps the
    // actor's own placement.
    void SetBodyTilt(const Math::Matrix34& m) { m_mBodyTilt = m; }
    const Math::Matrix34& GetBodyTilt() const { return m_mBodyTilt; }

private:
    // The model's root takes the actor's world placement.
    void FollowOwner();

    std::string m_sModel;
    StrongPtr<Graphics::GraphNode> m_pModelNodes; // in the scene graph while the mesh lives
    // The actor move clock when the root last took the owner's placement, and the root's
    // change stamp right after: while the owner has not moved and nobody else placed the
    // root since, the root already holds the owner's placement.
    uint64_t m_uFollowedAt = UINT64_MAX; // UINT64_MAX: never
    uint64_t m_uFollowedStamp = 0;
    Math::Matrix34 m_mBodyTilt;                   // rotation only; identity until set
};

} // namespace Brenmor::GameServices
