#pragma once
// Headless stand-ins for the renderer's materials and the mesh nodes that carry them. A
// material keeps its shader effect's name and a definition: the named float and
// four-float parameters its shader reads. Nothing is drawn; code that drives shaders sets
// the parameters and tests read them back.
//
// Materials load from small text files (docs/materials.md) named by the model node files
// (docs/model-nodes.md). A file is loaded once and shared by every model that names it,
// as the renderer shares material resources: code that changes one car's look must give
// that car a private copy first.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Intrusive.h"
#include "platform/core/StringId.h"
#include "platform/gui/GuiResources.h"
#include "platform/math/Vector.h"
#include "platform/render/SceneGraph.h"

namespace Brenmor::Graphics {

// Bounds of a material file: what a shader declares, with room to spare.
constexpr size_t kMaterialParametersMax = 64;
constexpr size_t kMaterialNameMax = 64;
constexpr float kMaterialValueReach = 1.0e6f; // |value| at most
constexpr size_t kMaterialFileBytesMax = 64 * 1024;
constexpr size_t kMaterialTexturesMax = 8;
constexpr size_t kMaterialTexturePathMax = 256;
constexpr size_t kMeshLodsMax = 8;

// The render passes a material is drawn in, as the renderer derives them from its blending.
constexpr uint32_t kRenderPassOpaque = 0x1;
constexpr uint32_t kRenderPassTransparent = 0x2;

// The parameters a material's shader reads. A parameter exists only when the material
// declares it: setting one it does not declare changes nothing, as on the real renderer
// where the shader has no slot for it.
class MaterialDefinition {
public:
    enum class Kind { Float, Vector };
    struct Parameter {
        StringId name;
        Kind eKind = Kind::Float;
        Math::Vector4 value; // a float parameter keeps its value in x
    };

    // False when the definition has no float parameter of that name (f untouched).
    bool GetFloat(StringId id, float& f) const;
    // False, and nothing changes, when there is no float parameter of that name.
    bool SetFloat(StringId id, float f);
    bool GetVector(StringId id, Math::Vector4& v) const;
    bool SetVector(StringId id, const Math::Vector4& v);
    bool HasParameter(StringId id) const { return Find(id) != nullptr; }
    // Declares a parameter (a second declaration of a name changes its kind and value).
    void AddFloat(StringId id, float f);
    void AddVector(StringId id, const Math::Vector4& v);
    const std::vector<Parameter>& GetParameters() const { return m_parameters; }
    // A number that changes (to one no definition had before) whenever a parameter is
    // declared or the definition is assigned, and only then: the same number twice means
    // the same names and kinds in the same places (values may differ). Code that sets a
    // parameter on every frame keeps where it was found, or that it was not, under it.
    uint64_t GetLayoutStamp() const { return m_uLayout; }

    MaterialDefinition() : m_uLayout(NextLayoutStamp()) {}
    MaterialDefinition(const MaterialDefinition& other);
    MaterialDefinition(MaterialDefinition&& other) noexcept;
    MaterialDefinition& operator=(const MaterialDefinition& other);
    MaterialDefinition& operator=(MaterialDefinition&& other) noexcept;

private:
    static uint64_t NextLayoutStamp();
    const Parameter* Find(StringId id) const;
    Parameter* Find(StringId id);

    std::vector<Parameter> m_parameters; // declaration order
    uint64_t m_uLayout;
};

// A texture slot of a material: the sampler its shader reads and the texture file in it.
// Headless a texture is only loaded when the game puts one in the slot.
struct MaterialTextureSlot {
    StringId name;
    std::string sPath;   // the texture file the slot names
    TexturePtr pTexture; // null until a texture was put in the slot
};

class Material : public Core::Intrusive {
    QMU_DECLARE_TYPE(Material)

public:
    Material() = default;

    // Becomes a copy of the other's effect, name and parameters (the copy is independent).
    void CopyFrom(const Material& other);
    MaterialDefinition& GetDefinition() { return m_definition; }
    const MaterialDefinition& GetDefinition() const { return m_definition; }
    StringId GetEffectName() const { return m_effect; }
    void SetEffectName(StringId effect) { m_effect = effect; }
    // The path of the file it came from (a copy keeps its source's name).
    const std::string& GetName() const { return m_sName; }
    void SetName(const std::string& sName) { m_sName = sName; }

    // Texture slots in declaration order.
    const std::vector<MaterialTextureSlot>& GetTextureSlots() const { return m_textures; }
    // Null when the material has no slot of that name.
    const MaterialTextureSlot* FindTextureSlot(StringId name) const;
    // Declares a slot naming a texture file (a second declaration of a name replaces it).
    void AddTextureSlot(StringId name, const std::string& sPath);
    // Puts the texture loaded from that path in the slot; false, and nothing changes, when
    // the material has no slot of that name.
    bool SetTexture(StringId name, const std::string& sPath, const TexturePtr& pTexture);

    // Alpha blending. The render passes follow only when recomputed, as on the renderer.
    bool IsAlphaBlended() const { return m_bAlphaBlended; }
    void SetAlphaBlended(bool bBlended) { m_bAlphaBlended = bBlended; }
    uint32_t GetRenderPassMask() const { return m_uRenderPassMask; }
    void RecomputeRenderPassMask() { m_uRenderPassMask = m_bAlphaBlended ? kRenderPassTransparent : kRenderPassOpaque; }

private:
    friend bool ParseMaterial(const std::string& sText, const std::string& sSourceName, Material& material);

    std::string m_sName;
    StringId m_effect;
    MaterialDefinition m_definition;
    std::vector<MaterialTextureSlot> m_textures;
    bool m_bAlphaBlended = false;
    uint32_t m_uRenderPassMask = kRenderPassOpaque;
};

// A drawn mesh in the scene graph: a named node with its levels of detail, each with its
// list of materials (LOD 0, the finest, is the one the plain accessors mean), and the
// render settings the renderer reads: render flag bits (their meaning is the renderer's;
// 16 is on from loading), the LOD whose shape casts the shadows, the scale of the LOD
// switching distances and the local bounding box.
class Mesh : public GraphNode {
    QMU_DECLARE_TYPE(Mesh)

public:
    static constexpr uint32_t kDefaultRenderFlags = 16;

    using GraphNode::GraphNode;

    size_t GetMaterialCount() const { return GetLodMaterialCount(0); }
    // Null past the end of the list.
    Material* GetMaterial(size_t uIndex) const { return GetLodMaterial(0, uIndex); }
    // Puts the material at that index; an index past the end changes nothing.
    void SetMaterial(size_t uIndex, const StrongPtr<Material>& pMaterial) { SetLodMaterial(0, uIndex, pMaterial); }
    // Meshes loaded from one file share their materials: this gives the mesh its own copy of
    // the material at that index, so that parameters set on it change this mesh alone
    // (nothing without a material there).
    void MakeOwnMaterial(size_t uIndex);
    // Appends a material to a LOD (model loading); a LOD past the last changes nothing.
    void AddMaterial(const StrongPtr<Material>& pMaterial, size_t uLod = 0);

    // At least one; SetLodCount keeps 1..kMeshLodsMax (new LODs start without materials).
    size_t GetLodCount() const { return m_lods.size(); }
    void SetLodCount(size_t uCount);
    size_t GetLodMaterialCount(size_t uLod) const { return uLod < m_lods.size() ? m_lods[uLod].size() : 0; }
    // Null past the end of either list.
    Material* GetLodMaterial(size_t uLod, size_t uIndex) const;
    // An index past the end of either list changes nothing.
    void SetLodMaterial(size_t uLod, size_t uIndex, const StrongPtr<Material>& pMaterial);

    uint32_t GetRenderFlags() const { return m_uRenderFlags; }
    bool HasRenderFlag(uint32_t uFlag) const { return (m_uRenderFlags & uFlag) == uFlag; }
    void SwitchRenderFlag(uint32_t uFlag, bool bOn) { m_uRenderFlags = bOn ? m_uRenderFlags | uFlag : m_uRenderFlags & ~uFlag; }
    // -1: each LOD casts its own shadow.
    int GetShadowLod() const { return m_iShadowLod; }
    void SetShadowLod(int iLod) { m_iShadowLod = iLod; }
    float GetLodDistanceScale() const { return m_fLodDistanceScale; }
    void SetLodDistanceScale(float fScale) { m_fLodDistanceScale = fScale; }
    // Half sizes (m) of the box around the mesh's origin that culling tests.
    const Math::Vector3& GetLocalBoundsExtents() const { return m_vBoundsExtents; }
    void SetLocalBoundsExtents(const Math::Vector3& vExtents) { m_vBoundsExtents = vExtents; }

private:
    std::vector<std::vector<StrongPtr<Material>>> m_lods{1};
    uint32_t m_uRenderFlags = kDefaultRenderFlags;
    int m_iShadowLod = -1;
    float m_fLodDistanceScale = 1.f;
    Math::Vector3 m_vBoundsExtents{0.5f, 0.5f, 0.5f};
};

// Reads a material file's text into the material (effect and parameters); false (logged
// with the source name and line) on the first bad line, the material then unchanged.
bool ParseMaterial(const std::string& sText, const std::string& sSourceName, Material& material);
// The shared material of that file, loaded on first use; null (logged) when the file is
// missing, unreadable or refused.
StrongPtr<Material> LoadSharedMaterial(const std::string& sPath);
// Forgets the loaded materials (level unload, tests); meshes keep the ones they hold.
void ClearSharedMaterials();
// Appends every mesh below the node (not the node itself), depth first; null adds nothing.
void CollectMeshes(GraphNode* pNode, std::vector<Mesh*>& meshes);

} // namespace Brenmor::Graphics
