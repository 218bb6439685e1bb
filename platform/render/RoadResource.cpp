/*
 * Writes a road resource as little-endian bytes and reads it back under strict checks.
 * WriteRoadResource and ReadAll are two ends of one format: they must visit the same fields in the
 * same order and widths, so a change to one needs the same change to the other. A failed read step
 * records its reason and answers false up to ReadRoadResource, which logs it and leaves the
 * caller's resource as it was. RoadResourceManager ties this to files, and LoadMeshModel joins a
 * model's nodes with its mesh.
 */
#include "platform/render/RoadResource.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "platform/core/Log.h"
#include "platform/files/FileSystemController.h"
#include "platform/files/VirtualPath.h"

namespace Brenmor::Graphics {

namespace {

constexpr char kMagic[4] = {'Q', 'P', 'R', 'O'};
// ReadAll accepts just this number, so raise it whenever the layout changes; files with another
// value are then refused instead of misread.
constexpr uint32_t kVersion = 1;
// Save's answer on failure; success is 0.
constexpr int kFailure = 0x10000;

// Little-endian writer.
class Writer {
public:
    void U8(uint8_t v) { m_s.push_back(static_cast<char>(v)); }
    void U16(uint16_t v)
    {
        // Low byte first: 0x1234 goes out as 0x34, 0x12.
        U8(static_cast<uint8_t>(v));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v)
    {
        U16(static_cast<uint16_t>(v));
        U16(static_cast<uint16_t>(v >> 16));
    }
    void F32(float f)
    {
        // Copies the bits rather than converting the value, so a float comes back exactly as it
        // was stored.
        uint32_t u;
        std::memcpy(&u, &f, 4);
        U32(u);
    }
    void Vec(const Math::Vector3& v)
    {
        F32(v.x);
        F32(v.y);
        F32(v.z);
    }
    void Text(const std::string& s)
    {
        // The length goes first, in two bytes, and no terminator follows the characters.
        U16(static_cast<uint16_t>(s.size()));
        m_s.append(s);
    }
    void Bytes(const std::vector<uint8_t>& a) { m_s.append(reinterpret_cast<const char*>(a.data()), a.size()); }
    // Not const, so that the finished string can be moved out.
    std::string& Get() { return m_s; }

private:
    std::string m_s;
};

// Little-endian reader that remembers the first failure.
class Reader {
public:
    // Keeps a reference, not a copy: the string must outlive the reader.
    explicit Reader(const std::string& s) : m_s(s) {}
    bool Fail(const char* pWhy)
    {
        // Later failures do not replace the first reason, which is the one closest to the cause.
        // The false answer lets callers write "return in.Fail(...)".
        if (!m_pWhy)
            m_pWhy = pWhy;
        return false;
    }
    const char* Why() const { return m_pWhy ? m_pWhy : "damaged"; }
    // Cannot wrap below zero, because m_u moves forward only after a check that enough bytes
    // remain.
    size_t Left() const { return m_s.size() - m_u; }
    bool U8(uint8_t& v)
    {
        if (Left() < 1)
            return Fail("cut short");
        v = static_cast<uint8_t>(m_s[m_u++]);
        return true;
    }
    bool U16(uint16_t& v)
    {
        uint8_t a, b;
        if (!U8(a) || !U8(b))
            return false;
        // Bytes 0x34, 0x12 give 0x34 | 0x1200 = 0x1234.
        v = static_cast<uint16_t>(a | (b << 8));
        return true;
    }
    bool U32(uint32_t& v)
    {
        uint16_t a, b;
        if (!U16(a) || !U16(b))
            return false;
        // The cast comes before the shift because a uint16_t would be promoted to signed int,
        // which a high bit shifted by 16 can overflow.
        v = a | (static_cast<uint32_t>(b) << 16);
        return true;
    }
    bool F32(float& f)
    {
        uint32_t u;
        if (!U32(u))
            return false;
        std::memcpy(&f, &u, 4);
        // A NaN or infinity would spread into whatever is computed from the bounds, so it is
        // refused here.
        if (!std::isfinite(f))
            return Fail("a bound is not a finite number");
        return true;
    }
    bool Vec(Math::Vector3& v) { return F32(v.x) && F32(v.y) && F32(v.z); }
    bool Text(std::string& s, size_t uMax)
    {
        uint16_t uLength;
        if (!U16(uLength))
            return false;
        // The caller's limit is tested before any character is copied.
        if (uLength > uMax)
            return Fail("a name is too long");
        if (Left() < uLength)
            return Fail("cut short");
        s.assign(m_s, m_u, uLength);
        m_u += uLength;
        return true;
    }
    bool Bytes(std::vector<uint8_t>& a, size_t uCount)
    {
        // Checked before the copy, so a damaged count neither allocates memory nor reads past the
        // string.
        if (Left() < uCount)
            return Fail("cut short");
        a.assign(m_s.begin() + static_cast<std::ptrdiff_t>(m_u), m_s.begin() + static_cast<std::ptrdiff_t>(m_u + uCount));
        m_u += uCount;
        return true;
    }

private:
    const std::string& m_s;
    size_t m_u = 0;
    const char* m_pWhy = nullptr;
};

// Reads a vertex layout: element count, elements, then stride. On success there is at least one
// element, and each has a known usage and type and fits inside the stride.
bool ReadDeclaration(Reader& in, VertexDeclaration& decl)
{
    uint8_t uCount;
    if (!in.U8(uCount))
        return false;
    if (uCount == 0 || uCount > kRoadMaxElements)
        return in.Fail("a vertex layout has no element or too many");
    decl.elements.resize(uCount);
    for (VertexElement& element : decl.elements)
        if (!in.U8(element.uUsage) || !in.U8(element.uType) || !in.U16(element.uOffset))
            return false;
    if (!in.U16(decl.uStride))
        return false;
    if (decl.uStride == 0)
        return in.Fail("a vertex layout has no size");
    // The stride is stored after the elements, so their fit can only be checked in this second
    // pass.
    for (const VertexElement& element : decl.elements) {
        const uint32_t uSize = VertexTypeSize(element.uType);
        if (element.uUsage > VU_TEXCOORD || uSize == 0)
            return in.Fail("a vertex element has an unknown usage or type");
        // The sum is taken in 32 bits and cannot wrap. An 8-byte element at offset 12 ends at 20:
        // it fits a stride of 20 but not one of 16.
        if (element.uOffset + uSize > decl.uStride)
            return in.Fail("a vertex element lies past the vertex");
    }
    return true;
}

// Reads one geometry: counts, draw ranges, vertex bytes, then indices. Counts are compared with
// their limits before a list is sized from them, so damaged input cannot ask for huge allocations.
bool ReadGeometry(Reader& in, const VertexDeclaration& decl, MeshGeometry& g)
{
    uint8_t uIndexBytes;
    uint32_t uIndexCount, uRangeCount;
    if (!in.U32(g.uVertexCount) || !in.U8(uIndexBytes) || !in.U32(uIndexCount) || !in.U32(uRangeCount))
        return false;
    if (uIndexBytes != 2 && uIndexBytes != 4)
        return in.Fail("an index size is neither 2 nor 4");
    g.b32BitIndices = uIndexBytes == 4;
    // Geometries with 2-byte indices have the extra, 16-bit vertex limit to meet.
    if (g.uVertexCount > kRoadMaxVertices || (!g.b32BitIndices && g.uVertexCount > MeshGeometry::k16BitVertexLimit))
        return in.Fail("a geometry has too many vertices");
    if (uIndexCount > kRoadMaxIndices || uRangeCount > kRoadMaxRanges)
        return in.Fail("a geometry has too many indices or ranges");
    g.ranges.resize(uRangeCount);
    for (DrawRange& range : g.ranges) {
        if (!in.U32(range.uFirstIndex) || !in.U32(range.uIndexCount))
            return false;
        // Subtracting avoids the overflow that first + count could have. With 12 indices, first 6
        // and count 6 pass while count 7 fails; the first test keeps the subtraction from
        // wrapping.
        if (range.uFirstIndex > uIndexCount || range.uIndexCount > uIndexCount - range.uFirstIndex)
            return in.Fail("a draw range lies past the indices");
    }
    // Vertices stay raw bytes, sized by the subset's layout: 100 vertices of stride 20 take 2000
    // bytes.
    if (!in.Bytes(g.vertices, static_cast<size_t>(g.uVertexCount) * decl.uStride))
        return false;
    // The indices are checked as a whole first, so a file cut short fails before the list is
    // allocated.
    if (in.Left() < static_cast<size_t>(uIndexCount) * uIndexBytes)
        return in.Fail("cut short");
    g.indices.resize(uIndexCount);
    for (uint32_t& uIndex : g.indices) {
        // In memory indices are always 32 bits wide; 2-byte ones are read through this variable
        // and widened.
        uint16_t u16 = 0;
        if (g.b32BitIndices ? !in.U32(uIndex) : !in.U16(u16))
            return false;
        if (!g.b32BitIndices)
            uIndex = u16;
        // With 4 vertices the valid indices are 0 to 3; a geometry without vertices can have no
        // index at all.
        if (uIndex >= g.uVertexCount)
            return in.Fail("an index lies past the vertices");
    }
    return true;
}

// Fills r as it goes, so after a failure r is half read and must be thrown away; ReadRoadResource
// passes a local for that reason.
bool ReadAll(Reader& in, RoadResource& r)
{
    std::vector<uint8_t> magic;
    uint32_t uVersion;
    if (!in.Bytes(magic, 4) || !in.U32(uVersion))
        return false;
    // Bytes has delivered exactly four bytes by now, so the comparison stays inside the vector.
    if (std::memcmp(magic.data(), kMagic, 4) != 0 || uVersion != kVersion)
        return in.Fail("not a road resource of this version");

    uint32_t uMaterials;
    if (!in.U32(uMaterials))
        return false;
    if (uMaterials > kRoadMaxMaterials)
        return in.Fail("too many materials");
    r.materials.resize(uMaterials);
    for (std::string& sMaterial : r.materials)
        if (!in.Text(sMaterial, kRoadMaxPathLength))
            return false;

    MeshRscData& mesh = r.mesh;
    if (!in.Vec(mesh.vBoxMin) || !in.Vec(mesh.vBoxMax) || !in.Vec(mesh.vObbCentre) || !in.Vec(mesh.vObbHalfExtents) ||
        !in.Vec(mesh.vSphereCentre) || !in.F32(mesh.fSphereRadius) || !in.F32(mesh.fLength))
        return false;

    uint32_t uSubsets;
    if (!in.U32(uSubsets))
        return false;
    if (uSubsets > MeshRscData::kMaxSubsets)
        return in.Fail("too many subsets");
    mesh.subsets.resize(uSubsets);
    for (MeshSubset& subset : mesh.subsets) {
        uint32_t uGeometries;
        if (!in.U32(subset.uMaterial) || !ReadDeclaration(in, subset.declaration) || !in.U32(uGeometries))
            return false;
        // This needs the material list to be read before the subsets. With an empty list, any
        // subset is refused.
        if (subset.uMaterial >= uMaterials)
            return in.Fail("a subset names a material past the list");
        if (uGeometries > MeshSubset::kMaxGeometries)
            return in.Fail("a subset has too many geometries");
        subset.geometries.resize(uGeometries);
        for (MeshGeometry& geometry : subset.geometries)
            if (!ReadGeometry(in, subset.declaration, geometry))
                return false;
    }

    uint32_t uActors;
    if (!in.U32(uActors))
        return false;
    if (uActors > kRoadMaxPhysicsActors)
        return in.Fail("too many physics actors");
    r.physicsActors.resize(uActors);
    for (std::string& sName : r.physicsActors)
        if (!in.Text(sName, kRoadMaxNameLength))
            return false;
    // Leftover bytes mean the contents do not match the layout, even though each field could be
    // read.
    if (in.Left() != 0)
        return in.Fail("bytes follow the end");
    return true;
}

} // namespace

// Gives the byte size of a vertex type, with 0 meaning unknown. ReadDeclaration refuses files on
// that 0, so a new type needs its case here before it can be loaded.
uint32_t VertexTypeSize(uint8_t uType)
{
    switch (uType) {
    case VT_FLOAT3:
        return 12;
    case VT_HALF4:
        return 8;
    case VT_UBYTE4:
        return 4;
    case VT_SHORT2:
        return 4;
    case VT_SHORT4:
        return 8;
    default:
        return 0;
    }
}

// Answers the first element with the usage; later duplicates are not reached. The pointer lasts
// until the element list changes.
const VertexElement* VertexDeclaration::Find(uint8_t uUsage) const
{
    for (const VertexElement& element : elements)
        if (element.uUsage == uUsage)
            return &element;
    return nullptr;
}

// Takes the geometry by value so callers can move it in. When the subset is full the geometry is
// dropped and false tells the caller.
bool MeshSubset::AddGeometry(MeshGeometry geometry)
{
    if (geometries.size() >= kMaxGeometries)
        return false;
    geometries.push_back(std::move(geometry));
    return true;
}

// Only ever widens the box, and leaves the oriented box and sphere untouched: call
// BuildBoundsFromBox after the last point.
void MeshRscData::GrowBox(const Math::Vector3& v)
{
    vBoxMin = {std::min(vBoxMin.x, v.x), std::min(vBoxMin.y, v.y), std::min(vBoxMin.z, v.z)};
    vBoxMax = {std::max(vBoxMax.x, v.x), std::max(vBoxMax.y, v.y), std::max(vBoxMax.z, v.z)};
}

void MeshRscData::BuildBoundsFromBox()
{
    // A box from (0,0,0) to (4,2,4) gives centre (2,1,2), half extents (2,1,2) and radius
    // sqrt(4+1+4) = 3, so the sphere passes through the corners.
    vObbCentre = (vBoxMin + vBoxMax) * 0.5f;
    vObbHalfExtents = (vBoxMax - vBoxMin) * 0.5f;
    vSphereCentre = vObbCentre;
    fSphereRadius = vObbHalfExtents.Length();
}

std::string WriteRoadResource(const RoadResource& r)
{
    Writer out;
    for (char c : kMagic)
        out.U8(static_cast<uint8_t>(c));
    out.U32(kVersion);
    out.U32(static_cast<uint32_t>(r.materials.size()));
    for (const std::string& sMaterial : r.materials)
        out.Text(sMaterial);
    const MeshRscData& mesh = r.mesh;
    out.Vec(mesh.vBoxMin);
    out.Vec(mesh.vBoxMax);
    out.Vec(mesh.vObbCentre);
    out.Vec(mesh.vObbHalfExtents);
    out.Vec(mesh.vSphereCentre);
    out.F32(mesh.fSphereRadius);
    out.F32(mesh.fLength);
    out.U32(static_cast<uint32_t>(mesh.subsets.size()));
    for (const MeshSubset& subset : mesh.subsets) {
        out.U32(subset.uMaterial);
        out.U8(static_cast<uint8_t>(subset.declaration.elements.size()));
        for (const VertexElement& element : subset.declaration.elements) {
            out.U8(element.uUsage);
            out.U8(element.uType);
            out.U16(element.uOffset);
        }
        out.U16(subset.declaration.uStride);
        out.U32(static_cast<uint32_t>(subset.geometries.size()));
        for (const MeshGeometry& g : subset.geometries) {
            out.U32(g.uVertexCount);
            out.U8(g.b32BitIndices ? 4 : 2);
            out.U32(static_cast<uint32_t>(g.indices.size()));
            // Both counts precede the data, because the reader checks the ranges against the index
            // count before it has read any index.
            out.U32(static_cast<uint32_t>(g.ranges.size()));
            for (const DrawRange& range : g.ranges) {
                out.U32(range.uFirstIndex);
                out.U32(range.uIndexCount);
            }
            out.Bytes(g.vertices);
            for (uint32_t uIndex : g.indices) {
                if (g.b32BitIndices)
                    out.U32(uIndex);
                else
                    out.U16(static_cast<uint16_t>(uIndex));
            }
        }
    }
    out.U32(static_cast<uint32_t>(r.physicsActors.size()));
    for (const std::string& sName : r.physicsActors)
        out.Text(sName);
    // Get answers a reference, so without the move the whole string would be copied.
    return std::move(out.Get());
}

bool ReadRoadResource(const std::string& sBytes, const std::string& sSourceName, RoadResource& out)
{
    Reader in(sBytes);
    // Read into a local first: out is touched only after the complete input has passed.
    RoadResource read;
    if (!ReadAll(in, read)) {
        QMU_LOG(Core::LOG_ERROR, Core::RESOURCE_LOG_CHANNEL, "Road resource %s: %s; nothing is kept", sSourceName.c_str(),
                in.Why());
        return false;
    }
    out.mesh = std::move(read.mesh);
    out.materials = std::move(read.materials);
    out.physicsActors = std::move(read.physicsActors);
    return true;
}

RoadResourceManager& RoadResourceManager::GetInstance()
{
    static RoadResourceManager s_manager;
    return s_manager;
}

RoadResource* RoadResourceManager::CreateResource(const std::string& sPath, const std::string& sContents)
{
    auto pResource = std::make_unique<RoadResource>();
    if (!ReadRoadResource(sContents, sPath, *pResource))
        return nullptr;
    // Ownership passes to the caller as a raw pointer; on failure the unique_ptr frees the
    // resource and null is returned.
    return pResource.release();
}

int RoadResourceManager::Save(const std::string& sPath, const RoadResource& resource)
{
    Core::FileSystemController* pFiles = Core::FileSystemController::GetInstance();
    const Core::VirtualPath path(sPath);
    // The order matters: the path is checked first, then the parent directory is made, and only
    // then is the file written. The first failing step skips the rest.
    if (!pFiles || !path.IsValid() || pFiles->MakeDirectory(path.GetParent()) != 0 ||
        pFiles->WriteWholeFile(path, WriteRoadResource(resource)) != 0) {
        QMU_LOG(Core::LOG_ERROR, Core::RESOURCE_LOG_CHANNEL, "Road resource %s could not be written", sPath.c_str());
        return kFailure;
    }
    return 0;
}

std::string GetModelGeometryPath(const std::string& sModelPath)
{
    const size_t uSlash = sModelPath.find_last_of("/\\:");
    const size_t uDot = sModelPath.rfind('.');
    // A dot before the last separator belongs to a directory. "a.b/road" becomes "a.b/road.PRO",
    // while "a/road.x" becomes "a/road.PRO".
    if (uDot == std::string::npos || (uSlash != std::string::npos && uDot < uSlash))
        return sModelPath + ".PRO";
    return sModelPath.substr(0, uDot) + ".PRO";
}

MeshModel LoadMeshModel(const std::string& sModelPath)
{
    MeshModel model;
    if (sModelPath.empty())
        return model;
    // Nodes and mesh are loaded independently, so a failed geometry load still answers a model
    // with whatever nodes were found.
    model.pNodes = LoadModelNodes(sModelPath);
    RoadResourceManager::HolderPtr pHolder;
    if (RoadResourceManager::GetInstance().Load(GetModelGeometryPath(sModelPath).c_str(), pHolder) == 0 && pHolder)
        model.pMesh = pHolder->Get();
    return model;
}

} // namespace Brenmor::Graphics
