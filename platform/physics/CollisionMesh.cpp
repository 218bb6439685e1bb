/*
 * Turns the text of a mesh file, or ready arrays, into a Bullet triangle shape with a physical
 * material for each triangle. LoadFile reads the file and hands its text to Parse, which gathers
 * materials, vertices and triangles in that order and passes them to Create. Create checks the
 * arrays as a whole, moves them into a new mesh and calls Build. The Bullet objects point into
 * buffers the mesh owns, so those buffers must not be resized or refilled while the shape is in
 * use.
 */
#include "platform/physics/CollisionMesh.h"

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/core/Log.h"
#include "platform/core/WordLineReader.h"
#include "platform/engine/LevelFile.h"
#include "platform/files/DiskFile.h"
#include "platform/physics/PhysicalMaterial.h"

namespace Brenmor::Physics {

namespace {

// Upper bounds that keep a hostile file from asking for absurd allocations.
constexpr uint32_t kMaxVertices = 4u * 1024u * 1024u;
constexpr uint32_t kMaxTriangles = 4u * 1024u * 1024u;
constexpr uint32_t kMaxMaterials = 256u;
// m: a vertex farther out on any axis is refused, as a level refuses an actor placed there.
// Beyond it a float's step is too coarse for the physics, and one far-flung vertex makes
// the collision tree of the whole mesh so coarse that cars fall through the road.
constexpr float kMaxCoordinate = Game::LevelFile::kMaxCoordinate;

// The limit itself is still inside. A NaN fails these comparisons and so counts as outside.
bool WithinWorld(const Math::Vector3& v)
{
    return std::fabs(v.x) <= kMaxCoordinate && std::fabs(v.y) <= kMaxCoordinate && std::fabs(v.z) <= kMaxCoordinate;
}

bool ParseFloat(const std::string& s, float& f)
{
    // The whole word must be a number: "1.5x" stops at the x and is refused. A value too large for
    // a float, such as "1e50", becomes infinite and fails the finite check.
    char* pEnd = nullptr;
    f = std::strtof(s.c_str(), &pEnd);
    return pEnd && *pEnd == '\0' && !s.empty() && std::isfinite(f);
}

// Decimal (leading zeros allowed, never octal); with bHex also 0x hexadecimal.
bool ParseUnsigned(const std::string& s, uint32_t uMax, uint32_t& u, bool bHex = false)
{
    // strtoull accepts a sign and wraps negative values, so "-18446744073709551615" would come
    // back as 1; signs are therefore refused up front.
    if (s.empty() || s[0] == '-' || s[0] == '+')
        return false;
    // The base is given explicitly because base 0 would read "010" as octal 8 instead of 10. A
    // bare "0x" is too short to count as hexadecimal and fails as decimal at the x.
    const bool bIsHex = bHex && s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    char* pEnd = nullptr;
    const unsigned long long v = std::strtoull(s.c_str(), &pEnd, bIsHex ? 16 : 10);
    // On overflow strtoull returns its largest value, which exceeds any 32-bit uMax, so errno need
    // not be read. On failure u keeps its old value.
    if (!pEnd || *pEnd != '\0' || v > uMax)
        return false;
    u = static_cast<uint32_t>(v);
    return true;
}

} // namespace

// Defined here, where the Bullet types are complete; the header only declares them, and the
// unique_ptr members need the full types to delete them.
CollisionMesh::CollisionMesh() = default;
CollisionMesh::~CollisionMesh() = default;

// Goes from triangle to material slot to material. The slot needs no check here because Create
// refuses slots beyond the material list.
const PhysicalMaterial* CollisionMesh::GetTriangleMaterial(int32_t iTriangle) const
{
    if (iTriangle < 0 || static_cast<size_t>(iTriangle) >= m_triangleMaterials.size())
        return nullptr;
    return m_materials[m_triangleMaterials[static_cast<size_t>(iTriangle)]];
}

bool CollisionMesh::Build()
{
    // Bullet gets plain packed floats, so the layout of Vector3 does not matter to it: vertex 2
    // fills elements 6 to 8.
    m_btVertices.resize(m_vertices.size() * 3);
    for (size_t i = 0; i < m_vertices.size(); ++i) {
        m_btVertices[i * 3 + 0] = m_vertices[i].x;
        m_btVertices[i * 3 + 1] = m_vertices[i].y;
        m_btVertices[i * 3 + 2] = m_vertices[i].z;
    }
    m_btIndices.assign(m_indices.begin(), m_indices.end());
    // Keeps pointers to the two buffers, not copies, so both must be filled before this. The
    // strides are 12 bytes, three ints per triangle and three floats per vertex.
    m_pArray = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(m_triangleMaterials.size()), m_btIndices.data(), 3 * static_cast<int>(sizeof(int)),
        static_cast<int>(m_vertices.size()), m_btVertices.data(), 3 * static_cast<int>(sizeof(float)));
    // The flags ask for quantized tree boxes and for the tree to be built at once, so the vertices
    // must be final here. The shape refers to m_pArray and is declared after it in the class, so
    // it is destroyed first.
    m_pShape = std::make_unique<btBvhTriangleMeshShape>(m_pArray.get(), true, true);
    return true;
}

std::shared_ptr<CollisionMesh> CollisionMesh::Create(std::vector<Math::Vector3> vertices,
                                                     std::vector<uint32_t> indices,
                                                     std::vector<uint16_t> triangleMaterials,
                                                     std::vector<PhysicalMaterial*> materials)
{
    // The material list sets the triangle count: 2 entries call for exactly 6 indices. The first
    // failed check ends the chain, and nothing is moved from the arguments until all have passed.
    const size_t uTriangles = triangleMaterials.size();
    bool bOk = !vertices.empty() && uTriangles > 0 && indices.size() == uTriangles * 3 && !materials.empty();
    for (size_t i = 0; bOk && i < indices.size(); ++i)
        bOk = indices[i] < vertices.size();
    for (size_t i = 0; bOk && i < uTriangles; ++i)
        bOk = triangleMaterials[i] < materials.size();
    for (size_t i = 0; bOk && i < materials.size(); ++i)
        bOk = materials[i] != nullptr;
    // Stricter than Parse: a single vertex out of the world refuses the whole mesh. Parse gets
    // past this because it has already replaced such vertices.
    for (size_t i = 0; bOk && i < vertices.size(); ++i)
        bOk = std::isfinite(vertices[i].x) && std::isfinite(vertices[i].y) && std::isfinite(vertices[i].z) &&
              WithinWorld(vertices[i]);
    if (!bOk) {
        QMU_LOG(Core::LOG_ERROR, 0, "collision mesh: inconsistent arrays");
        return nullptr;
    }
    auto pMesh = std::make_shared<CollisionMesh>();
    pMesh->m_vertices = std::move(vertices);
    pMesh->m_indices = std::move(indices);
    pMesh->m_triangleMaterials = std::move(triangleMaterials);
    pMesh->m_materials = std::move(materials);
    pMesh->Build();
    return pMesh;
}

// Each section states its count and must then hold that many lines. A malformed line rejects the
// whole file, while a well-formed vertex that is merely too far out costs only the triangles using
// it.
std::shared_ptr<CollisionMesh> CollisionMesh::Parse(const std::string& sText, const std::string& sSourceName)
{
    Core::WordLineReader reader(sText);
    auto fail = [&](const char* pWhat) -> std::shared_ptr<CollisionMesh> {
        QMU_LOG(Core::LOG_ERROR, 0, "collision mesh %s line %d: %s", sSourceName.c_str(), reader.GetLineNumber(),
                pWhat);
        return nullptr;
    };

    std::vector<std::string> words;
    if (!reader.NextWords(words) || words.size() != 2 || words[0] != "qormesh" || words[1] != "1")
        return fail("expected header 'qormesh 1'");

    // Materials are made only once the whole file has been read: a rejected file leaves
    // nothing behind in the material manager.
    struct MaterialLine {
        std::string sName;
        float fFriction, fRestitution;
        uint32_t uFlags;
    };
    std::vector<MaterialLine> materialLines;
    std::vector<Math::Vector3> vertices;
    std::vector<uint32_t> indices;
    std::vector<uint16_t> triangleMaterials;
    uint32_t uCount = 0;

    // ParseUnsigned checks only the upper bound, so zero is refused separately.
    if (!reader.NextWords(words) || words.size() != 2 || words[0] != "materials" ||
        !ParseUnsigned(words[1], kMaxMaterials, uCount) || uCount == 0)
        return fail("expected 'materials N' with 1 <= N <= 256");
    for (uint32_t i = 0; i < uCount; ++i) {
        float fFriction = 0.f, fRestitution = 0.f;
        uint32_t uFlags = 0;
        if (!reader.NextWords(words) || words.size() < 4 || words.size() > 5 || words[0] != "material")
            return fail("expected 'material NAME FRICTION RESTITUTION [FLAGS]'");
        if (!ParseFloat(words[2], fFriction) || fFriction < 0.f || !ParseFloat(words[3], fRestitution) ||
            fRestitution < 0.f || fRestitution > 1.f)
            return fail("bad friction or restitution");
        // The flag word is optional and stays 0 when absent. It is the one number that may be
        // hexadecimal: "0x10" gives 16.
        if (words.size() == 5 && !ParseUnsigned(words[4], 0xFFFFFFFFu, uFlags, true))
            return fail("bad flag word");
        materialLines.push_back({words[1], fFriction, fRestitution, uFlags});
    }

    if (!reader.NextWords(words) || words.size() != 2 || words[0] != "vertices" ||
        !ParseUnsigned(words[1], kMaxVertices, uCount) || uCount < 3)
        return fail("expected 'vertices N' with 3 <= N <= 4194304");
    // The stated count is not trusted for the reservation: a file announcing four million vertices
    // gets room for 65536, and the vector grows only as lines really arrive.
    vertices.reserve(std::min(uCount, 65536u));
    // A vertex out of the world is refused alone (logged with its line), and with it every
    // triangle that uses it; the rest of the mesh loads, as a level loads without an actor
    // placed out of the world.
    std::vector<char> refusedVertices;
    uint32_t uRefusedVertices = 0;
    for (uint32_t i = 0; i < uCount; ++i) {
        Math::Vector3 v;
        if (!reader.NextWords(words) || words.size() != 3 || !ParseFloat(words[0], v.x) || !ParseFloat(words[1], v.y) ||
            !ParseFloat(words[2], v.z))
            return fail("expected a vertex 'X Y Z'");
        const bool bRefused = !WithinWorld(v);
        if (bRefused) {
            // The marks are allocated at the first refusal, so an empty list means no vertex was
            // refused, which the triangle loop relies on.
            if (refusedVertices.empty())
                refusedVertices.assign(uCount, 0);
            refusedVertices[i] = 1;
            ++uRefusedVertices;
            QMU_LOG(Core::LOG_ERROR, 0,
                    "collision mesh %s line %d: vertex %u refused: farther than 1000 km from the origin (%g %g %g)",
                    sSourceName.c_str(), reader.GetLineNumber(), i, v.x, v.y, v.z);
            v = Math::Vector3(0.f, 0.f, 0.f); // kept only so that later indices stay in place
        }
        vertices.push_back(v);
    }

    if (!reader.NextWords(words) || words.size() != 2 || words[0] != "triangles" ||
        !ParseUnsigned(words[1], kMaxTriangles, uCount) || uCount == 0)
        return fail("expected 'triangles N' with 1 <= N <= 4194304");
    indices.reserve(std::min(uCount, 65536u) * 3u);
    triangleMaterials.reserve(std::min(uCount, 65536u));
    // Neither subtraction can wrap, as at least three vertices and one material have been read by
    // now.
    const uint32_t uLastVertex = static_cast<uint32_t>(vertices.size()) - 1u;
    const uint32_t uLastMaterial = static_cast<uint32_t>(materialLines.size()) - 1u;
    uint32_t uLeftOut = 0;
    for (uint32_t i = 0; i < uCount; ++i) {
        uint32_t a = 0, b = 0, c = 0, m = 0;
        if (!reader.NextWords(words) || words.size() != 4 || !ParseUnsigned(words[0], uLastVertex, a) ||
            !ParseUnsigned(words[1], uLastVertex, b) || !ParseUnsigned(words[2], uLastVertex, c) ||
            !ParseUnsigned(words[3], uLastMaterial, m))
            return fail("expected a triangle 'A B C MATERIAL' with indices in range");
        // The line has been parsed and its indices checked first, so a malformed triangle still
        // fails the file even if it names a refused vertex.
        if (!refusedVertices.empty() && (refusedVertices[a] || refusedVertices[b] || refusedVertices[c])) {
            // Later triangles move down: if the second of three is left out, the third gets index
            // 1, so triangle indices in the mesh can differ from the order in the file.
            ++uLeftOut;
            continue;
        }
        indices.push_back(a);
        indices.push_back(b);
        indices.push_back(c);
        // The cast loses nothing, since at most 256 materials keep the index at 255 or below.
        triangleMaterials.push_back(static_cast<uint16_t>(m));
    }
    // Catches a stated triangle count that is smaller than the number of lines present.
    if (reader.NextWords(words))
        return fail("unexpected text after the last triangle");
    if (uRefusedVertices > 0)
        QMU_LOG(Core::LOG_ERROR, 0, "collision mesh %s: %u vertex(es) refused, %u triangle(s) using them left out",
                sSourceName.c_str(), uRefusedVertices, uLeftOut);
    if (triangleMaterials.empty())
        return fail("no triangle left once those using refused vertices are left out");
    // Filled in file order, so the material index stored with each triangle selects the right
    // entry.
    std::vector<PhysicalMaterial*> materials;
    for (const MaterialLine& m : materialLines)
        materials.push_back(GetPhysicalMaterialManager()->GetOrCreate(m.sName, m.fFriction, m.fRestitution, m.uFlags));
    return Create(std::move(vertices), std::move(indices), std::move(triangleMaterials), std::move(materials));
}

std::shared_ptr<CollisionMesh> CollisionMesh::LoadFile(const std::string& sPath)
{
    std::string sText;
    if (!Core::DiskFile::ReadWhole(sPath, sText)) {
        QMU_LOG(Core::LOG_ERROR, 0, "collision mesh %s: cannot open", sPath.c_str());
        return nullptr;
    }
    return Parse(sText, sPath);
}

} // namespace Brenmor::Physics
