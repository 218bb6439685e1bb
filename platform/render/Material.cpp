/*
 * Holds materials and the meshes that carry them, and loads materials from text files. A load
 * looks in the shared map first; on a miss the file is read, parsed into a new material and kept
 * under its path, so later requests get the same object. A mesh that needs its own look swaps the
 * shared material for a copy. Definitions carry a layout stamp, renewed when parameters are
 * declared or the definition is assigned or moved from, so callers can remember where a parameter
 * sits.
 */
#include "platform/render/Material.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <sstream>
#include <utility>

#include "platform/core/Log.h"
#include "platform/files/FileSystemController.h"
#include "platform/files/VirtualPath.h"

namespace Brenmor::Graphics {

QMU_IMPLEMENT_ROOT_TYPE(Material, "Brenmor::Graphics::Material")
QMU_IMPLEMENT_TYPE(Mesh, "Brenmor::Graphics::Mesh", GraphNode)

uint64_t MaterialDefinition::NextLayoutStamp()
{
    // materials may load off the main thread
    static std::atomic<uint64_t> s_uClock{0};
    // fetch_add returns the value before the addition, so the first stamp is 1. Relaxed order is
    // enough because the stamps need to be distinct and order no other memory.
    return s_uClock.fetch_add(1, std::memory_order_relaxed) + 1;
}

MaterialDefinition::MaterialDefinition(const MaterialDefinition& other)
    : m_parameters(other.m_parameters), m_uLayout(NextLayoutStamp())
{
}

MaterialDefinition::MaterialDefinition(MaterialDefinition&& other) noexcept
    : m_parameters(std::move(other.m_parameters)), m_uLayout(NextLayoutStamp())
{
    // The source has given its parameters away, so a place remembered under its old stamp could
    // now lie past the end of its list.
    other.m_uLayout = NextLayoutStamp();
}

MaterialDefinition& MaterialDefinition::operator=(const MaterialDefinition& other)
{
    if (&other != this)
        m_parameters = other.m_parameters;
    // Renewed even on self-assignment, which costs callers one more lookup and nothing else.
    m_uLayout = NextLayoutStamp();
    return *this;
}

MaterialDefinition& MaterialDefinition::operator=(MaterialDefinition&& other) noexcept
{
    if (&other != this) {
        m_parameters = std::move(other.m_parameters);
        other.m_uLayout = NextLayoutStamp();
    }
    m_uLayout = NextLayoutStamp();
    return *this;
}

const MaterialDefinition::Parameter* MaterialDefinition::Find(StringId id) const
{
    // A linear search in declaration order; the first match is the sole one, because the Add
    // methods look a name up before they append it.
    for (const Parameter& p : m_parameters)
        if (p.name == id)
            return &p;
    return nullptr;
}

MaterialDefinition::Parameter* MaterialDefinition::Find(StringId id)
{
    for (Parameter& p : m_parameters)
        if (p.name == id)
            return &p;
    return nullptr;
}

bool MaterialDefinition::GetFloat(StringId id, float& f) const
{
    const Parameter* p = Find(id);
    if (!p || p->eKind != Kind::Float)
        return false;
    f = p->value.x;
    return true;
}

bool MaterialDefinition::SetFloat(StringId id, float f)
{
    Parameter* p = Find(id);
    // The kind must match too: a vector parameter is not changed through its x by this call.
    if (!p || p->eKind != Kind::Float)
        return false;
    p->value = Math::Vector4(f, 0.f, 0.f, 0.f);
    return true;
}

bool MaterialDefinition::GetVector(StringId id, Math::Vector4& v) const
{
    const Parameter* p = Find(id);
    if (!p || p->eKind != Kind::Vector)
        return false;
    v = p->value;
    return true;
}

bool MaterialDefinition::SetVector(StringId id, const Math::Vector4& v)
{
    Parameter* p = Find(id);
    if (!p || p->eKind != Kind::Vector)
        return false;
    p->value = v;
    return true;
}

void MaterialDefinition::AddFloat(StringId id, float f)
{
    // Renewed even when the name exists already, since the declaration may turn a vector into a
    // float in the same place.
    m_uLayout = NextLayoutStamp();
    Parameter* p = Find(id);
    if (!p) {
        m_parameters.push_back({});
        // Taken after the append, which may move the whole list; pointers to parameters obtained
        // earlier are then invalid.
        p = &m_parameters.back();
        p->name = id;
    }
    p->eKind = Kind::Float;
    p->value = Math::Vector4(f, 0.f, 0.f, 0.f);
}

void MaterialDefinition::AddVector(StringId id, const Math::Vector4& v)
{
    m_uLayout = NextLayoutStamp();
    Parameter* p = Find(id);
    if (!p) {
        m_parameters.push_back({});
        p = &m_parameters.back();
        p->name = id;
    }
    p->eKind = Kind::Vector;
    p->value = v;
}

void Material::CopyFrom(const Material& other)
{
    if (&other == this)
        return;
    m_sName = other.m_sName;
    m_effect = other.m_effect;
    m_definition = other.m_definition;
    m_textures = other.m_textures;
    m_bAlphaBlended = other.m_bAlphaBlended;
    // Copied as it stands, not derived from the blend flag: a source whose blending changed
    // without a recompute passes its old mask on.
    m_uRenderPassMask = other.m_uRenderPassMask;
}

const MaterialTextureSlot* Material::FindTextureSlot(StringId name) const
{
    for (const MaterialTextureSlot& slot : m_textures)
        if (slot.name == name)
            return &slot;
    return nullptr;
}

void Material::AddTextureSlot(StringId name, const std::string& sPath)
{
    for (MaterialTextureSlot& slot : m_textures)
        if (slot.name == name) {
            slot.sPath = sPath;
            // The texture held so far was loaded for the former path, so the slot goes back to
            // empty.
            slot.pTexture = nullptr;
            return;
        }
    m_textures.push_back({name, sPath, nullptr});
}

bool Material::SetTexture(StringId name, const std::string& sPath, const TexturePtr& pTexture)
{
    for (MaterialTextureSlot& slot : m_textures)
        if (slot.name == name) {
            slot.sPath = sPath;
            slot.pTexture = pTexture;
            return true;
        }
    return false;
}

void CollectMeshes(GraphNode* pNode, std::vector<Mesh*>& meshes)
{
    // Each mesh is added before the meshes below it, and the search goes on beneath meshes as well
    // as plain nodes. A leaf ends the recursion, as it has no first child.
    for (GraphNode* pChild = pNode ? pNode->GetChildNode() : nullptr; pChild; pChild = pChild->GetSiblingNode()) {
        if (pChild->GetTypeInfo()->IsKindOf(Mesh::GetStaticTypeInfo()))
            meshes.push_back(static_cast<Mesh*>(pChild));
        CollectMeshes(pChild, meshes);
    }
}

void Mesh::MakeOwnMaterial(size_t uIndex)
{
    const Material* pShared = GetMaterial(uIndex);
    if (!pShared)
        return;
    StrongPtr<Material> pOwn(new Material());
    pOwn->CopyFrom(*pShared);
    // Replaces the pointer in LOD 0 alone; the other LODs and the other meshes keep the shared
    // material.
    SetMaterial(uIndex, pOwn);
}

void Mesh::AddMaterial(const StrongPtr<Material>& pMaterial, size_t uLod)
{
    if (uLod < m_lods.size())
        m_lods[uLod].push_back(pMaterial);
}

void Mesh::SetLodCount(size_t uCount)
{
    // A count of 0 becomes 1 and 20 becomes 8. Shrinking drops the material lists of the LODs cut
    // off.
    m_lods.resize(std::clamp<size_t>(uCount, 1, kMeshLodsMax));
}

Material* Mesh::GetLodMaterial(size_t uLod, size_t uIndex) const
{
    return uLod < m_lods.size() && uIndex < m_lods[uLod].size() ? m_lods[uLod][uIndex].Get() : nullptr;
}

void Mesh::SetLodMaterial(size_t uLod, size_t uIndex, const StrongPtr<Material>& pMaterial)
{
    if (uLod < m_lods.size() && uIndex < m_lods[uLod].size())
        m_lods[uLod][uIndex] = pMaterial;
}

bool ParseMaterial(const std::string& sText, const std::string& sSourceName, Material& material)
{
    StringId effect;
    // Everything is parsed into locals and moved to the material after the last line has passed,
    // which is what leaves it unchanged on a refusal.
    MaterialDefinition definition;
    std::vector<MaterialTextureSlot> textures;
    bool bBlend = false;
    // Holds FLOAT and VECTOR names together, so one name cannot be declared as both. Texture slots
    // are checked apart and may share a parameter's name.
    std::map<std::string, bool> names;
    std::istringstream lines(sText);
    std::string sLine;
    int iLine = 0;
    auto refuse = [&](const char* pReason) {
        QMU_LOG(Core::LOG_ERROR, 0, "Material %s line %d: %s; the material is not loaded", sSourceName.c_str(), iLine,
                pReason);
        return false;
    };
    if (sText.size() > kMaterialFileBytesMax)
        return refuse("a file larger than 64 KiB");
    while (std::getline(lines, sLine)) {
        ++iLine;
        std::istringstream fields(sLine);
        std::string sKeyword;
        // Skips blank lines and lines whose first field starts with '#'. A '#' after a complete
        // entry is refused below as an extra field.
        if (!(fields >> sKeyword) || sKeyword[0] == '#')
            continue;
        std::string sName;
        if (!(fields >> sName))
            return refuse("a line without a name");
        if (sName.size() > kMaterialNameMax)
            return refuse("a name longer than 64 characters");
        // Zeros fill the places a FLOAT line does not set, so the range check can test all four
        // for either kind.
        float afValue[4] = {0.f, 0.f, 0.f, 0.f};
        int iValues = 0;
        if (sKeyword == "EFFECT") {
            if (!effect.IsEmpty())
                return refuse("a second EFFECT line");
            effect = StringId(sName);
        } else if (sKeyword == "TEXTURE") {
            std::string sPath;
            if (!(fields >> sPath))
                return refuse("expected TEXTURE NAME PATH");
            if (sPath.size() > kMaterialTexturePathMax)
                return refuse("a texture path longer than 256 characters");
            for (const MaterialTextureSlot& slot : textures)
                if (slot.name == StringId(sName))
                    return refuse("a texture slot declared twice");
            // Tested before the append: the eighth slot is accepted and the ninth refused.
            if (textures.size() >= kMaterialTexturesMax)
                return refuse("more than 8 texture slots");
            textures.push_back({StringId(sName), sPath, nullptr});
        } else if (sKeyword == "BLEND") {
            if (sName != "ALPHA")
                return refuse("a blending other than BLEND ALPHA");
            if (bBlend)
                return refuse("a second BLEND line");
            bBlend = true;
        } else if (sKeyword == "FLOAT" || sKeyword == "VECTOR") {
            iValues = sKeyword == "FLOAT" ? 1 : 4;
            for (int i = 0; i < iValues; ++i)
                if (!(fields >> afValue[i]))
                    return refuse(iValues == 1 ? "expected FLOAT NAME VALUE" : "expected VECTOR NAME X Y Z W");
            for (float f : afValue)
                if (!std::isfinite(f) || std::fabs(f) > kMaterialValueReach)
                    return refuse("a value that is not a number within 1e6");
            if (names.count(sName))
                return refuse("a parameter declared twice");
            if (names.size() >= kMaterialParametersMax)
                return refuse("more than 64 parameters");
            names[sName] = true;
            if (iValues == 1)
                definition.AddFloat(StringId(sName), afValue[0]);
            else
                definition.AddVector(StringId(sName), Math::Vector4(afValue[0], afValue[1], afValue[2], afValue[3]));
        } else {
            return refuse("a line that is not EFFECT, FLOAT, VECTOR, TEXTURE or BLEND");
        }
        // Shared by every kind of line: "BLEND ALPHA 1" gets this far and is refused for the 1.
        std::string sExtra;
        if (fields >> sExtra)
            return refuse("more fields than the line's kind takes");
    }
    material.SetEffectName(effect);
    material.GetDefinition() = definition;
    material.m_textures = std::move(textures);
    material.SetAlphaBlended(bBlend);
    // Must follow the blend flag it reads: a file with BLEND ALPHA gives mask 0x2, one without
    // gives 0x1.
    material.RecomputeRenderPassMask();
    return true;
}

namespace {
std::map<std::string, StrongPtr<Material>>& SharedMaterials()
{
    static std::map<std::string, StrongPtr<Material>> s_materials;
    return s_materials;
}
} // namespace

StrongPtr<Material> LoadSharedMaterial(const std::string& sPath)
{
    auto& shared = SharedMaterials();
    // The key is the path text exactly as given, so two spellings of one path are loaded as two
    // materials.
    if (auto it = shared.find(sPath); it != shared.end())
        return it->second;
    Core::FileSystemController* pFiles = Core::FileSystemController::GetInstance();
    const Core::VirtualPath path(sPath);
    if (sPath.empty() || !pFiles || !pFiles->Exists(path)) {
        QMU_LOG(Core::LOG_ERROR, 0, "Material %s: no such file", sPath.c_str());
        return nullptr;
    }
    std::string sText;
    if (pFiles->ReadWholeFile(path, sText) != 0) {
        QMU_LOG(Core::LOG_ERROR, 0, "Material %s: cannot be read", sPath.c_str());
        return nullptr;
    }
    StrongPtr<Material> pMaterial(new Material());
    // A failed load is not kept in the map, so the next request for the path reads the file and
    // logs again.
    if (!ParseMaterial(sText, sPath, *pMaterial))
        return nullptr;
    pMaterial->SetName(sPath);
    shared[sPath] = pMaterial;
    return pMaterial;
}

// Drops the map's references. A later load of the same path makes a new material, distinct from
// the one that existing meshes still hold.
void ClearSharedMaterials() { SharedMaterials().clear(); }

} // namespace Brenmor::Graphics
