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
#include <string>
#include <vector>

#include "platform/core/Intrusive.h"
#include "platform/core/StringId.h"
#include "platform/math/Vector.h"
#include "platform/render/SceneGraph.h"

namespace Brenmor::Graphics {

// Bounds of a material file: what a shader declares, with room to spare.
constexpr size_t kMaterialParametersMax = 64;
constexpr size_t kMaterialNameMax = 64;
constexpr float kMaterialValueReach = 1.0e6f; // |value| at most
constexpr size_t kMaterialFileBytesMax = 64 * 1024;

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

private:
    const Parameter* Find(StringId id) const;
    Parameter* Find(StringId id);

    std::vector<Parameter> m_parameters; // declaration order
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

private:
    std::string m_sName;
    StringId m_effect;
    MaterialDefinition m_definition;
};

// A drawn mesh in the scene graph: a named node with its list of materials.
class Mesh : public GraphNode {
    QMU_DECLARE_TYPE(Mesh)

public:
    using GraphNode::GraphNode;

    size_t GetMaterialCount() const { return m_materials.size(); }
    // Null past the end of the list.
    Material* GetMaterial(size_t uIndex) const { return uIndex < m_materials.size() ? m_materials[uIndex].Get() : nullptr; }
    // Puts the material at that index; an index past the end changes nothing.
    void SetMaterial(size_t uIndex, const StrongPtr<Material>& pMaterial);
    // Appends a material (model loading).
    void AddMaterial(const StrongPtr<Material>& pMaterial) { m_materials.push_back(pMaterial); }

private:
    std::vector<StrongPtr<Material>> m_materials;
};

// Reads a material file's text into the material (effect and parameters); false (logged
// with the source name and line) on the first bad line, the material then unchanged.
bool ParseMaterial(const std::string& sText, const std::string& sSourceName, Material& material);
// The shared material of that file, loaded on first use; null (logged) when the file is
// missing, unreadable or refused.
StrongPtr<Material> LoadSharedMaterial(const std::string& sPath);
// Forgets the loaded materials (level unload, tests); meshes keep the ones they hold.
void ClearSharedMaterials();

} // namespace Brenmor::Graphics
