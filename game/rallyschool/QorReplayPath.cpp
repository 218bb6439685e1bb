/*
 * Lays a ribbon of guide pieces along the line driven in a lesson's recorded demonstration. While
 * a level is being built, the replay becomes a position spline and an input spline, the pedal at
 * each distance picks a piece, and the bent pieces are merged into one road resource that is shown
 * and saved. In a played level that saved file is loaded and displayed instead, and _RebuildRoad
 * does nothing. Either way m_pRoad holds the geometry, and CreateMeshNode turns it into scene
 * nodes.
 */
#include "game/rallyschool/QorReplayPath.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "game/app/QorGameEngine.h"
#include "game/race/QorReplayManager.h"
#include "game/rallyschool/QorRallySchool.h"
#include "game/rallyschool/QorSchoolLessonData.h"
#include "game/vehicle/QorHumanController.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/engine/GameEngine.h"
#include "platform/files/VirtualPath.h"
#include "platform/math/Half.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Material.h"

QMU_IMPLEMENT_TYPE(QorReplayPath, "QorReplayPath", Brenmor::GameServices::RenderEntity)

using Brenmor::GameServices::CatmullSpline;
using Brenmor::GameServices::SplineControlPointData;
using Brenmor::Math::Matrix34;
using Brenmor::Math::Vector3;
namespace Gfx = Brenmor::Graphics;

namespace {

constexpr int kOk = 0;
constexpr int kFailure = 0x10000;
constexpr const char* kRebuildFunction = "QorReplayPath::_RebuildRoad";
constexpr const char* kDefaultLessonCar = "QOR_CONCEPT_TARMAC_1";
// The engine's world units are metres: the sampling step needs no scaling.
constexpr float kWorldScale = 1.f;
constexpr uint32_t kRenderFlagShadow = 64;
constexpr uint32_t kRenderFlagShadowReceive = 128;
// Bits of the engine's flags under which the level is being built rather than played.
constexpr uint32_t kBuildFlags = Brenmor::Game::GC_FLAG_EDITOR_PRESENT | Brenmor::Game::GC_FLAG_EDIT_MODE;

float ReadFloat(const uint8_t* p)
{
    // Copied by bytes, because an element may sit at any offset in a vertex and a cast pointer
    // could be misaligned.
    float f;
    std::memcpy(&f, p, 4);
    return f;
}
void WriteFloat(uint8_t* p, float f) { std::memcpy(p, &f, 4); }
float ReadHalf(const uint8_t* p)
{
    uint16_t h;
    std::memcpy(&h, p, 2);
    return Brenmor::Math::HalfToFloat(h);
}
void WriteHalf(uint8_t* p, float f)
{
    const uint16_t h = Brenmor::Math::FloatToHalf(f);
    std::memcpy(p, &h, 2);
}
// Tangent y and z are stored in a byte each, 127 standing for 0.
float DecodeTangentByte(uint8_t u) { return u < 128 ? (u - 127.f) / 127.f : (u - 127.f) / 128.f; }
// Inverse of the decoding up to rounding: -1 gives 0, 0 gives 127 and 1 gives 255. The clamp keeps
// values slightly out of range from wrapping round in the byte.
uint8_t EncodeTangentByte(float t)
{
    return static_cast<uint8_t>(std::clamp(std::floor((t + 1.f) * 127.5f), 0.f, 255.f));
}
// Toward zero, within a signed 16-bit value.
int16_t ToTexcoord(float f)
{
    const float fScaled = std::trunc(f * QorReplayPath::kTexcoordScale);
    return static_cast<int16_t>(std::clamp(fScaled, -32768.f, 32767.f));
}

// Besides the type, checks that the element ends within the vertex, so that reading or writing it
// cannot run into the next one.
bool IsLaidOut(const Gfx::VertexElement* pElement, uint8_t uType, uint16_t uStride)
{
    return pElement->uType == uType && pElement->uOffset + Gfx::VertexTypeSize(uType) <= uStride;
}

// Depth first over the node and its children.
void CollectOutLength(const Gfx::GraphNode* pNode, bool& bFound, float& fLength)
{
    // Siblings are walked by the loop and children by recursion, so only depth uses the stack.
    for (; pNode; pNode = pNode->GetSiblingNode()) {
        std::string sName = pNode->GetName().c_str();
        // The unsigned char parameter matters: toupper is undefined for negative values, which
        // plain char may give for bytes above 127.
        std::transform(sName.begin(), sName.end(), sName.begin(), [](unsigned char c) { return std::toupper(c); });
        // Matches "OUT" anywhere in the name and in any case.
        if (sName.find("OUT") != std::string::npos) {
            const float fY = pNode->GetLocalMatrix().translation.y;
            // The first match is taken as it is and later ones by maximum; starting from 0 would
            // hide negative values. Matches at -5 and -2 give -2.
            fLength = bFound ? std::max(fLength, fY) : fY;
            bFound = true;
        }
        CollectOutLength(pNode->GetChildNode(), bFound, fLength);
    }
}

Brenmor::Game::GameContext* Context() { return Brenmor::Game::g_pGameContext; }

} // namespace

QorReplayPath::QorReplayPath(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc)
    : RenderEntity(owner, desc)
{
    const Brenmor::Game::GameContext* pContext = Context();
    // Decides once, at construction, between loading the saved ribbon and building it. Without a
    // game context the level counts as played.
    m_bLoadMode = !pContext || !pContext->HasFlag(kBuildFlags);
}

QorReplayPath::~QorReplayPath() { ReleaseRibbon(); }

void QorReplayPath::RegisterMembers()
{
    Brenmor::Core::MemberTable<QorReplayPath> t;
    // The table is filled only the first time. Names given here are compared as text in
    // OnPropertyModified, and "Middle Models" in LoadResources too, so a renamed one must change
    // there as well.
    if (!t.IsNew())
        return;
    t.Field("Middle Models", &QorReplayPath::m_middleModels);
    t.Field("Replay", &QorReplayPath::m_sReplay, 0x01);
    t.Field("Normal Offset", &QorReplayPath::m_fNormalOffset);
    t.FieldWithMinimum("Precision", &QorReplayPath::m_fPrecision, 0.f);
    t.FieldWithMinimum("Width Scale", &QorReplayPath::m_fWidthScale, 0.f);
    t.Field("CastShadow", &QorReplayPath::m_bCastShadow);
    t.Field("SrcRoadWidth", &QorReplayPath::m_fSrcRoadWidth, 0x08);
    t.Field("RoadDistance", &QorReplayPath::m_fRoadDistance, 0x08);
}

// ---- Engine operations ----

void QorReplayPath::LoadResources(Brenmor::GameServices::CreationDesc& desc, Brenmor::Core::SerializationContext& context)
{
    if (m_bLoadMode) {
        // the pieces are only needed to build; a played level never loads them
        if (Brenmor::Core::MemberTraitsInterface* pMember = GetAbstractMember(Brenmor::StringId("Middle Models")).pMember)
            pMember->ClearFlags(4);
        if (!m_sReplay.empty()) {
            Gfx::RoadResourceManager::HolderPtr pHolder;
            // Reads the DATA copy, whereas BuildRibbon saves under COMMON.
            const std::string sPath = GetRoadFilePath(true);
            if (Gfx::RoadResourceManager::GetInstance().Load(sPath.c_str(), pHolder) == 0 && pHolder) {
                m_pRoad = pHolder->Get();
                QMU_LOG_FN(Brenmor::Core::LOG_INFO, 0, "QorReplayPath::LoadResources", "Guide arrows %s loaded from %s",
                           GetOwner() ? GetOwner()->GetName().c_str() : "?", sPath.c_str());
            } else {
                // the level names a demonstration whose ribbon was never built: no arrows, said once
                QMU_LOG_FN(Brenmor::Core::LOG_WARNING, 0, "QorReplayPath::LoadResources", "No guide arrows at %s",
                           sPath.c_str());
            }
        }
    }
    RenderEntity::LoadResources(desc, context);
}

int QorReplayPath::PostObjectInit(Brenmor::GameServices::CreationDesc& desc)
{
    int iStatus = RenderEntity::PostObjectInit(desc);
    // Only a level being built can have its actor moved, so PostUpdate is registered only there.
    if (const Brenmor::Game::GameContext* pContext = Context(); pContext && pContext->HasFlag(kBuildFlags))
        RegisterCallback(Brenmor::GameServices::CALLBACK_POST_UPDATE);
    // the level's properties are read by now: the saved ribbon they name can be loaded
    if (m_bLoadMode && !m_pRoad) {
        // LoadResources may have run before the replay's name was known. It is tried again only
        // while no road is loaded.
        Brenmor::Core::SerializationContext serialization;
        LoadResources(desc, serialization);
    }
    if (m_bLoadMode && m_pRoad)
        iStatus = CreateMeshNode();
    return iStatus;
}

int QorReplayPath::Start(Brenmor::Game::GameContext& context)
{
    const int iStatus = RenderEntity::Start(context);
    // Returns at once in a played level; otherwise the ribbon is built afresh from the lesson's
    // replay.
    _RebuildRoad();
    // Applied after the rebuild, so that the new node is hidden too.
    if (g_pQorGameEngine && g_pQorGameEngine->GetDebugSettings().m_bHideRallySchoolArrows)
        SetVisible(false);
    return iStatus;
}

int QorReplayPath::PostUpdate(Brenmor::Game::GameContext& context)
{
    // the ribbon's vertices are in world coordinates: its actor must not move them
    Brenmor::GameServices::Actor* pOwner = GetOwner();
    if (!(pOwner->GetWorldTransform() == Matrix34::Identity())) {
        pOwner->SetWorldTransform(Matrix34::Identity());
        // The local matrix is reset only while the node hangs under the actor's own node, where
        // CreateMeshNode puts it when there is one.
        if (m_pNode && m_pNode->GetParentNode() == pOwner->GetNode())
            m_pNode->SetLocalMatrix(Matrix34::Identity());
    }
    return RenderEntity::PostUpdate(context);
}

void QorReplayPath::OnPropertyModified(const Brenmor::StringId& name)
{
    const std::string sName = name.c_str();
    if (sName == "Middle Models") {
        // Models are reloaded only when their list changes; the other properties rebuild from
        // those already loaded.
        ReloadMiddleModels();
        _RebuildRoad();
    } else if (sName == "Width Scale" || sName == "Precision" || sName == "Normal Offset" || sName == "Replay") {
        _RebuildRoad();
    } else if (sName == "CastShadow") {
        UpdateRenderFlags();
    } else if (sName == "Visible") {
        SetVisible(m_bVisible);
        RenderEntity::OnPropertyModified(name);
    } else {
        RenderEntity::OnPropertyModified(name);
    }
}

void QorReplayPath::SetVisible(bool bVisible)
{
    RenderEntity::SetVisible(bVisible);
    // The ribbon's node is kept in step by hand; CreateMeshNode does the same for a node made
    // while the entity is hidden.
    if (m_pNode)
        m_pNode->SetVisible(bVisible);
}

void QorReplayPath::UpdateRenderFlags()
{
    if (!m_pMesh)
        return;
    // One property drives both casting and receiving. CreateMeshNode calls this as well, since
    // each new mesh needs the flags set again.
    m_pMesh->SwitchRenderFlag(kRenderFlagShadow, m_bCastShadow);
    m_pMesh->SwitchRenderFlag(kRenderFlagShadowReceive, m_bCastShadow);
}

// ---- Road file ----

std::string QorReplayPath::GetRoadFilePath(bool bData, const std::string& sLevelPath, const std::string& sActorName)
{
    // Only the level's file name without its last extension is used: "Alps.LVL" and an actor
    // "Guide1" give "DATA:/LEVELS/Alps/ROADS/Guide1.PRO" for reading, and the same under
    // "COMMON:/" for saving.
    std::string sLevel = Brenmor::Core::VirtualPath(sLevelPath).GetName();
    if (const size_t uDot = sLevel.rfind('.'); uDot != std::string::npos)
        sLevel.resize(uDot);
    return std::string(bData ? "DATA:/" : "COMMON:/") + "LEVELS/" + sLevel + "/ROADS/" + sActorName + ".PRO";
}

std::string QorReplayPath::GetRoadFilePath(bool bData) const
{
    const Brenmor::Game::GameEngine* pEngine = Brenmor::Game::g_pGameEngine;
    // The actor's name picks the file, so two ribbons in one level need different names.
    return GetRoadFilePath(bData, pEngine ? pEngine->GetLevelPath() : std::string(), GetOwner()->GetName().c_str());
}

// ---- Models ----

float QorReplayPath::ModelLength(const Gfx::MeshModel& model)
{
    // The farthest "OUT" node along y gives the length. A result of exactly 0, whether from no
    // such node or from one at the origin, falls back on the length stored in the mesh.
    bool bFound = false;
    float fLength = 0.f;
    if (model.pNodes)
        CollectOutLength(model.pNodes.Get(), bFound, fLength);
    if (fLength == 0.f)
        fLength = model.pMesh ? model.pMesh->mesh.fLength : 0.f;
    return fLength;
}

void QorReplayPath::ReloadMiddleModels()
{
    m_loadedModels.clear();
    // An entry is added for every model, even one that fails to load, because an index in this
    // list is a pedal state and must not shift.
    for (const Brenmor::GameServices::Model& model : m_middleModels)
        m_loadedModels.push_back(Gfx::LoadMeshModel(model.m_sPath));
}

bool QorReplayPath::IsUsableModel(size_t uIndex) const
{
    // a piece of no length, or of a negative or unreadable one, would never move the ribbon on
    return uIndex < m_middleLengths.size() && m_middleLengths[uIndex] > 0.f && std::isfinite(m_middleLengths[uIndex]);
}

int QorReplayPath::GetPedalState(const Vector3& input)
{
    // The vector holds accelerator, brake and handbrake in x, y and z. The handbrake wins over the
    // brake, and the brake over the accelerator: full throttle with a little brake is PEDAL_BRAKE.
    // PEDAL_NONE needs all three at exactly 0.
    if (input.x == 0.f && input.y == 0.f && input.z == 0.f)
        return PEDAL_NONE;
    if (input.z > 0.f)
        return PEDAL_HANDBRAKE;
    if (input.y > 0.f)
        return PEDAL_BRAKE;
    return PEDAL_ACCELERATE;
}

// ---- Paths ----

bool QorReplayPath::BuildPaths(const std::vector<Vector3>& positions, const std::vector<Vector3>& inputs)
{
    // Both old paths go first, so a failed call leaves none behind.
    m_pPositionPath.reset();
    m_pInputPath.reset();
    if (positions.empty())
        return false;
    SplineControlPointData data;
    data.fScale = 1.f;
    data.fRoll = 0.f;
    m_pPositionPath = std::make_unique<CatmullSpline>();
    Vector3 last; // the first sample is compared with the origin
    for (const Vector3& position : positions) {
        // Distance is measured from the last point kept, not from the previous sample. A standing
        // car adds no crowd of points, while a slow one still adds a point once it has moved far
        // enough in total.
        if ((position - last).LengthSquared() >= kMinPointDistanceSq) {
            m_pPositionPath->AddCp(position, data);
            last = position;
        }
    }
    m_pPositionPath->SetClosed(false);
    m_pPositionPath->Rebuild();

    m_pInputPath = std::make_unique<CatmullSpline>();
    // The handbrake is reduced to 0 or 1; the accelerator and brake keep their recorded strength,
    // which ends up in the vertices.
    for (const Vector3& input : inputs)
        m_pInputPath->AddCp({input.x, input.y, input.z > 0.f ? 1.f : 0.f}, data);
    m_pInputPath->SetClosed(false);
    m_pInputPath->Rebuild();
    return true;
}

Vector3 QorReplayPath::InputAtDistance(float fDistance) const
{
    // the input track may hold fewer samples than the position track: past its end the
    // last input stands, and without any the driver touched nothing
    if (!m_pInputPath || m_pInputPath->GetCpCount() == 0 || !m_pPositionPath)
        return Vector3();
    // The position path turns the distance into a point index, which is then clamped to the points
    // the input path has.
    const int iIndex = std::clamp(m_pPositionPath->GetLowerBoundCPIndex(fDistance), 0, m_pInputPath->GetCpCount() - 1);
    return m_pInputPath->GetCP(iIndex);
}

void QorReplayPath::ChooseMiddleModels()
{
    // Plans the pieces between the first and the last one; BuildRibbon later lays them in this
    // order, advancing by the same lengths.
    m_sequence.clear();
    if (!m_pPositionPath)
        return;
    const float fPathLength = m_pPositionPath->GetLength();
    // Starts where the first piece ends, and the limit below reserves room for the last piece.
    float d = std::min(m_fFirstPieceLength, fPathLength);
    const float fLimit = fPathLength - m_fLastPieceLength;
    // Bounds the plan, since tiny piece lengths could otherwise make it enormous.
    while (m_sequence.size() < kMaxPieces) {
        // The pedal at the start of the piece decides its model. One with no usable model becomes
        // the accelerate piece, and if that is unusable too the plan stops.
        int iState = GetPedalState(InputAtDistance(d));
        if (!IsUsableModel(static_cast<size_t>(iState)))
            iState = PEDAL_ACCELERATE;
        if (!IsUsableModel(static_cast<size_t>(iState)))
            return;
        // When the wanted piece is too long for the space left, the first other usable one that
        // fits takes its place, by index and not by length. At 90 with a limit of 95, a piece of
        // 10 gives way to one of 4. Written as a negated "less than", the test also rejects a sum
        // that is not a number.
        if (!(d + m_middleLengths[static_cast<size_t>(iState)] < fLimit + kFitTolerance)) {
            int iOther = -1;
            for (size_t i = 0; i < m_middleLengths.size() && iOther < 0; ++i)
                if (static_cast<int>(i) != iState && IsUsableModel(i) &&
                    d + m_middleLengths[i] < fLimit + kFitTolerance)
                    iOther = static_cast<int>(i);
            if (iOther < 0)
                return;
            iState = iOther;
        }
        m_sequence.push_back(iState);
        d += m_middleLengths[static_cast<size_t>(iState)];
    }
}

// ---- Geometry ----

int QorReplayPath::TransformVertices(const Gfx::VertexDeclaration& declaration, const uint8_t* pIn, uint32_t uCount,
                                     uint8_t* pOut, float fStart, bool bBent)
{
    // Bends a piece's vertices along the path and writes them to pOut, which needs room for uCount
    // vertices. Every check on the layout comes before the first write.
    const uint16_t uStride = declaration.uStride;
    const Gfx::VertexElement* pPosition = declaration.Find(Gfx::VU_POSITION);
    const Gfx::VertexElement* pNormal = declaration.Find(Gfx::VU_NORMAL);
    const Gfx::VertexElement* pTangent = declaration.Find(Gfx::VU_TANGENT);
    const Gfx::VertexElement* pTexcoord = declaration.Find(Gfx::VU_TEXCOORD);
    // Normal and tangent must come together, because the tangent's x is stored in the fourth half
    // of the normal.
    if (!pPosition || !IsLaidOut(pPosition, Gfx::VT_FLOAT3, uStride) || (pNormal == nullptr) != (pTangent == nullptr))
        return kFailure;
    if (pNormal && (!IsLaidOut(pNormal, Gfx::VT_HALF4, uStride) || !IsLaidOut(pTangent, Gfx::VT_UBYTE4, uStride)))
        return kFailure;
    if (pTexcoord && !IsLaidOut(pTexcoord, Gfx::VT_SHORT2, uStride) && !IsLaidOut(pTexcoord, Gfx::VT_SHORT4, uStride))
        return kFailure;
    if (declaration.elements.size() != 1u + (pNormal ? 2u : 0u) + (pTexcoord ? 1u : 0u))
        return kFailure; // an element of a kind the ribbon cannot carry
    if (!m_pPositionPath)
        return kFailure;

    const float fStep = m_fPrecision / kWorldScale;
    Gfx::MeshRscData* pMeshData = m_pRoad ? &m_pRoad->mesh : nullptr;
    // The whole vertex is copied first, so the bytes not rewritten below, such as the first
    // texture coordinates, keep their source values.
    std::memcpy(pOut, pIn, static_cast<size_t>(uCount) * uStride);
    for (uint32_t v = 0; v < uCount; ++v) {
        const uint8_t* pSrc = pIn + static_cast<size_t>(v) * uStride;
        uint8_t* pDst = pOut + static_cast<size_t>(v) * uStride;
        const float x = ReadFloat(pSrc + pPosition->uOffset);
        const float y = ReadFloat(pSrc + pPosition->uOffset + 4);
        const float z = ReadFloat(pSrc + pPosition->uOffset + 8);
        // Tiny offsets snap to 0, so that the vertices at a piece's near edge all use the frame at
        // fStart, where the piece before ends.
        const float fAlong = std::fabs(y) > 0.01f ? y : 0.f;
        const float fDistance = fStart + fAlong;

        Matrix34 frame;
        SplineControlPointData data;
        // Bent, each vertex takes the frame at its own distance: a start of 10 and a y of 2 use
        // the frame at 12. Unbent, the whole piece shares the frame at 10 and stays rigid.
        m_pPositionPath->GetMatrixAtDistance(bBent ? fDistance : fStart, frame, fStep, &data);
        // the roll of every point of this path is 0: the frame needs no turn about its y axis

        Vector3 normal{0.f, 0.f, 1.f};
        if (pNormal) {
            const uint8_t* pN = pSrc + pNormal->uOffset;
            const uint8_t* pT = pSrc + pTangent->uOffset;
            // Normalised again after the transform, because the offset below is measured along
            // this vector.
            normal = frame.TransformVector({ReadHalf(pN), ReadHalf(pN + 2), ReadHalf(pN + 4)}).Normalized();
            const Vector3 tangent =
                frame.TransformVector({ReadHalf(pN + 6), DecodeTangentByte(pT[0]), DecodeTangentByte(pT[1])}).Normalized();
            uint8_t* pNOut = pDst + pNormal->uOffset;
            uint8_t* pTOut = pDst + pTangent->uOffset;
            WriteHalf(pNOut, normal.x);
            WriteHalf(pNOut + 2, normal.y);
            WriteHalf(pNOut + 4, normal.z);
            WriteHalf(pNOut + 6, tangent.x);
            pTOut[0] = EncodeTangentByte(tangent.y);
            pTOut[1] = EncodeTangentByte(tangent.z);
        }

        // A bent vertex has already spent its y as distance along the path; keeping it here would
        // count it twice. Only x, the width, is scaled.
        const Vector3 local{x * data.fScale * m_fWidthScale, bBent ? 0.f : y, z};
        // Moves the vertex along its normal to set the ribbon off from the driven line. Without
        // normals the offset follows the world's z axis.
        const Vector3 position = frame.TransformPoint(local) + normal * m_fNormalOffset;
        WriteFloat(pDst + pPosition->uOffset, position.x);
        WriteFloat(pDst + pPosition->uOffset + 4, position.y);
        WriteFloat(pDst + pPosition->uOffset + 8, position.z);
        // The box grows with each final position; BuildRibbon derives the mesh's bounds from it.
        if (pMeshData)
            pMeshData->GrowBox(position);
        // Uses the source x, before any width scale, and keeps the largest distance from the
        // middle, which is half the width.
        if (m_bMeasuringWidth)
            m_fSrcRoadWidth = std::max(m_fSrcRoadWidth, std::fabs(x));

        // Only the four-component layout has room for the driver's input: accelerator and brake go
        // into its second pair. With two components the input is left out.
        if (pTexcoord && pTexcoord->uType == Gfx::VT_SHORT4) {
            const Vector3 input = InputAtDistance(fDistance);
            const int16_t aValues[2] = {ToTexcoord(input.x), ToTexcoord(input.y)};
            std::memcpy(pDst + pTexcoord->uOffset + 4, aValues, 4);
        }
    }
    return kOk;
}

int QorReplayPath::AppendGeometry(Gfx::MeshGeometry& target, const Gfx::MeshGeometry& source,
                                  const Gfx::VertexDeclaration& declaration, float fStart, bool bBent)
{
    // Both byte counts must agree with their vertex counts, since the copy and the index shift
    // below rely on it.
    if (source.b32BitIndices || declaration.uStride == 0 ||
        source.vertices.size() != static_cast<size_t>(source.uVertexCount) * declaration.uStride ||
        target.vertices.size() != static_cast<size_t>(target.uVertexCount) * declaration.uStride)
        return kFailure;
    for (uint32_t uIndex : source.indices)
        if (uIndex >= source.uVertexCount)
            return kFailure; // an index past the piece's vertices would reach another piece's
    // Works on copies and moves them in only at the end, so a piece that fails leaves the target's
    // vertices and indices as they were.
    std::vector<uint8_t> vertices(target.vertices);
    vertices.resize(target.vertices.size() + source.vertices.size());
    const int iStatus = TransformVertices(declaration, source.vertices.data(), source.uVertexCount,
                                          vertices.data() + target.vertices.size(), fStart, bBent);
    if (iStatus != kOk)
        return iStatus;
    std::vector<uint32_t> indices(target.indices);
    indices.reserve(target.indices.size() + source.indices.size());
    // Indices are shifted by the vertices already present: with 100 in the target, source index 3
    // becomes 103. The target's count must therefore not grow before this loop.
    for (uint32_t uIndex : source.indices)
        indices.push_back(uIndex + target.uVertexCount);
    target.vertices = std::move(vertices);
    target.uVertexCount += source.uVertexCount;
    target.indices = std::move(indices);
    // The merged indices are drawn as one range, replacing the source's own division.
    target.ranges = {Gfx::DrawRange{0, static_cast<uint32_t>(target.indices.size())}};
    return kOk;
}

int QorReplayPath::LayModel(const Gfx::MeshModel& model, bool bBent, float fSegmentLength, float fFrom, float fTo,
                            float& fLaidTo)
{
    // Stays at fFrom if nothing fits, so the caller always gets a valid end.
    fLaidTo = fFrom;
    if (!m_pRoad || !model.pMesh)
        return kFailure;
    if (!(fSegmentLength > 0.f))
        return kOk; // a piece of no length lays nothing
    const Gfx::RoadResource& piece = *model.pMesh;
    float s = fFrom;
    // Repeats the piece while a whole one fits. From 0 to 10 with a length of 3 it lays pieces at
    // 0, 3 and 6 and reports 9, the small tolerance aside. The tolerance keeps rounding from
    // refusing a piece that fits exactly, as BuildRibbon's one-piece spans do.
    while (s + fSegmentLength < fTo + kFitTolerance) {
        for (const Gfx::MeshSubset& source : piece.mesh.subsets) {
            std::vector<Gfx::MeshSubset>& subsets = m_pRoad->mesh.subsets;
            // Subsets are shared by vertex layout alone: a later piece with the same layout joins
            // the existing subset and takes that subset's material.
            auto itSubset = std::find_if(subsets.begin(), subsets.end(), [&](const Gfx::MeshSubset& subset) {
                return subset.declaration == source.declaration;
            });
            if (itSubset == subsets.end()) {
                if (subsets.size() >= Gfx::MeshRscData::kMaxSubsets)
                    return kFailure;
                Gfx::MeshSubset subset;
                subset.declaration = source.declaration;
                // Taken before the push, so it is the index the new material is about to get.
                subset.uMaterial = static_cast<uint32_t>(m_pRoad->materials.size());
                m_pRoad->materials.push_back(source.uMaterial < piece.materials.size() ? piece.materials[source.uMaterial]
                                                                                       : std::string());
                subsets.push_back(std::move(subset));
                // push_back may move the vector's storage, so the iterator is taken again.
                itSubset = subsets.end() - 1;
            }
            for (const Gfx::MeshGeometry& geometry : source.geometries) {
                // Looks for a geometry with room left. Indices of 16 bits cannot reach past the
                // vertex limit, so a piece that would get there starts a new geometry.
                auto itTarget = std::find_if(itSubset->geometries.begin(), itSubset->geometries.end(),
                                             [&](const Gfx::MeshGeometry& target) {
                                                 return target.b32BitIndices ||
                                                        target.uVertexCount + geometry.uVertexCount <
                                                            Gfx::MeshGeometry::k16BitVertexLimit;
                                             });
                if (itTarget == itSubset->geometries.end()) {
                    if (!itSubset->AddGeometry(Gfx::MeshGeometry()))
                        return kFailure;
                    itTarget = itSubset->geometries.end() - 1;
                }
                const int iStatus = AppendGeometry(*itTarget, geometry, source.declaration, s, bBent);
                if (iStatus != kOk)
                    return iStatus;
            }
        }
        s += fSegmentLength;
        fLaidTo = s;
    }
    return kOk;
}

// ---- Building ----

int QorReplayPath::BuildRibbon()
{
    ReleaseRibbon();
    m_fSrcRoadWidth = 0.f;
    m_fRoadDistance = 0.f;
    m_sequence.clear();
    // Needs two points to give a direction, and model 0, which forms both ends of the ribbon.
    if (!m_pPositionPath || m_pPositionPath->GetCpCount() < 2 || m_loadedModels.empty() || !m_loadedModels[0].IsValid())
        return kFailure;
    m_middleLengths.clear();
    // A model that did not load gets length 0, which IsUsableModel refuses, while the list stays
    // aligned with the pedal states.
    for (const Gfx::MeshModel& model : m_loadedModels)
        m_middleLengths.push_back(model.IsValid() ? ModelLength(model) : 0.f);
    m_fFirstPieceLength = m_fLastPieceLength = m_middleLengths[0];
    if (!IsUsableModel(0))
        return kFailure;
    ChooseMiddleModels();

    m_pRoad = new Gfx::RoadResource();
    // Only the first piece is measured, while the flag is up; it gives the width for the whole
    // ribbon.
    m_bMeasuringWidth = true;
    const Gfx::MeshModel& edge = m_loadedModels[0];
    const float fPathLength = m_pPositionPath->GetLength();
    float fLaid = 0.f;
    int iStatus = LayModel(edge, true, m_fFirstPieceLength, 0.f, std::min(m_fFirstPieceLength, fPathLength), fLaid);
    if (iStatus == kOk) {
        // The measure is the distance from the middle to one side: 1.5 becomes a width of 3.
        m_fSrcRoadWidth *= 2.f;
        m_bMeasuringWidth = false;
    }
    // Must start exactly where ChooseMiddleModels did, or the planned pieces would not end where
    // the last one begins.
    float d = std::min(m_fFirstPieceLength, fPathLength);
    for (size_t i = 0; i < m_sequence.size() && iStatus == kOk; ++i) {
        const size_t uIndex = static_cast<size_t>(m_sequence[i]);
        // The span is one length long, so each entry of the plan lays a single piece.
        iStatus = LayModel(m_loadedModels[uIndex], true, m_middleLengths[uIndex], d, d + m_middleLengths[uIndex], fLaid);
        d += m_middleLengths[uIndex];
    }
    if (iStatus == kOk)
        iStatus = LayModel(edge, true, m_fLastPieceLength, d, d + m_fLastPieceLength, fLaid);
    m_bMeasuringWidth = false;
    if (iStatus == kOk) {
        // Where the last laid piece ends, which can differ from the length of the driven path.
        m_fRoadDistance = fLaid;
        Gfx::MeshRscData& mesh = m_pRoad->mesh;
        if (mesh.vBoxMax.z == mesh.vBoxMin.z)
            mesh.vBoxMax.z += 1.f; // a flat box would give a sphere that culls the ribbon away
        mesh.BuildBoundsFromBox();
        iStatus = CreateMeshNode();
    }
    if (iStatus == kOk) {
        // The physics body is made again only once the new mesh exists; _RebuildRoad destroyed the
        // old one for actors that are not static.
        if (Brenmor::GameServices::RigidBody* pBody = Brenmor::GetComponent<Brenmor::GameServices::RigidBody>(GetOwner()))
            pBody->InstanciatePhysicActor();
        m_bBuilding = false;
        iStatus = Gfx::RoadResourceManager::GetInstance().Save(GetRoadFilePath(false), *m_pRoad);
    }
    // A failure at any step, saving included, removes the ribbon, so a partly laid one is never
    // left on show.
    if (iStatus != kOk)
        ReleaseRibbon();
    return iStatus;
}

void QorReplayPath::ReleaseRibbon()
{
    // Nodes are unlinked while the pointers still reach them, and only then are the references
    // dropped.
    if (m_pNode)
        m_pNode->Unlink();
    if (m_pMesh)
        m_pMesh->Unlink();
    m_pMesh = nullptr;
    m_pNode = nullptr;
    m_pRoad = nullptr;
}

int QorReplayPath::CreateMeshNode()
{
    // Serves both the loaded and the freshly built road, and refuses an empty one before touching
    // the current node.
    if (!m_pRoad || m_pRoad->mesh.subsets.empty())
        return kFailure;
    if (m_pNode)
        m_pNode->Unlink();
    m_pNode = new Gfx::GraphNode(GetOwner()->GetName());
    m_pMesh = new Gfx::Mesh(GetOwner()->GetName());
    // Subsets refer to materials by position, so a nameless one still takes a slot, with a null
    // material.
    for (const std::string& sMaterial : m_pRoad->materials)
        m_pMesh->AddMaterial(sMaterial.empty() ? Brenmor::StrongPtr<Gfx::Material>() : Gfx::LoadSharedMaterial(sMaterial));
    m_pNode->AddChild(m_pMesh.Get());
    const Gfx::MeshRscData& mesh = m_pRoad->mesh;
    m_pMesh->SetLocalBoundsExtents(mesh.vObbHalfExtents);
    UpdateRenderFlags();
    // For an actor that is not static the ribbon hangs under the actor's node, or under the
    // scene's root if it has none. For a static actor this method attaches it nowhere.
    if (!GetOwner()->IsStatic()) {
        if (Gfx::GraphNode* pParent = GetOwner()->GetNode())
            pParent->AddChild(m_pNode.Get());
        else
            Gfx::Scene::GetInstance().GetSceneGraph()->AddChild(m_pNode.Get());
    }
    for (const std::string& sActor : m_pRoad->physicsActors)
        m_pNode->AddChild(new Gfx::GraphNode(Brenmor::StringId(sActor)));
    if (!IsVisible())
        m_pNode->SetVisible(false);
    return kOk;
}

void QorReplayPath::_RebuildRoad()
{
    if (m_bLoadMode)
        return;
    m_bBuilding = true;
    // The old ribbon goes before anything can fail, so an actor whose lesson has no replay ends up
    // without arrows, not with outdated ones.
    ReleaseRibbon();
    Brenmor::GameServices::Actor* pOwner = GetOwner();
    if (!pOwner->IsStatic())
        if (Brenmor::GameServices::RigidBody* pBody = Brenmor::GetComponent<Brenmor::GameServices::RigidBody>(pOwner))
            pBody->DestroyPhysicActor();
    m_pPositionPath.reset();
    m_pInputPath.reset();
    // The replay is always taken from the lesson, so any value held until now is dropped.
    m_sReplay.clear();

    // the last lesson of the actor's name gives the replay and the car
    Brenmor::GameServices::Actor* pCar = nullptr;
    if (g_pQorRallySchool) {
        const SchoolLessonData* pLesson = nullptr;
        // The search does not stop at a match, so that a later lesson of the same name wins.
        for (int i = 0; i < g_pQorRallySchool->GetLessonCount(); ++i)
            if (const SchoolLessonData* pData = g_pQorRallySchool->GetLessonData(i); pData && pData->m_sName == pOwner->GetName())
                pLesson = pData;
        if (pLesson) {
            m_sReplay = pLesson->m_sReplay;
            // A lesson without a car name falls back on the default car.
            const Brenmor::StringId carName =
                pLesson->m_sCarName.c_str()[0] ? pLesson->m_sCarName : Brenmor::StringId(kDefaultLessonCar);
            pCar = g_pQorRallySchool->FindLessonCar(carName);
        }
    }
    if (m_sReplay.empty() || !pCar) {
        m_bBuilding = false;
        return;
    }

    BuildFromReplay(*pCar);
    m_bBuilding = false;
}

// Needs a car carrying the replayed components. Every way out after the car's start stops it again
// when there is a context.
int QorReplayPath::BuildFromReplay(Brenmor::GameServices::Actor& car)
{
    ReleaseRibbon();
    m_pPositionPath.reset();
    m_pInputPath.reset();
    Brenmor::GameServices::Actor* pCar = &car;
    Brenmor::Game::GameContext* pContext = Context();
    if (pContext)
        pCar->Start(*pContext);
    QorReplayManager* pReplays = QorReplayManager::s_pSingletonInstance;
    if (pReplays) {
        // The recorder is emptied and its memory allocated before the file is loaded into it;
        // anything recorded earlier is lost.
        pReplays->ClearRecording();
        pReplays->AllocateRecordingMemory();
    }
    if (!pReplays || pReplays->LoadReplayFile(m_sReplay) != 0) {
        QMU_LOG_FN(Brenmor::Core::LOG_WARNING, 0, kRebuildFunction, "Error loading replay %s", m_sReplay.c_str());
        if (pContext)
            pCar->Stop(*pContext);
        return kFailure;
    }

    std::vector<Vector3> positions;
    // A car without a vehicle component or without tracks leaves the list empty, and BuildPaths
    // then refuses to build.
    if (QorVehicle* pVehicle = Brenmor::GetComponent<QorVehicle>(pCar); pVehicle && !pVehicle->GetReplayElement().GetTracks().empty()) {
        const auto& track = pVehicle->GetReplayElement().GetTracks()[0];
        for (int i = 0; i < track.GetNbPoints(); ++i)
            positions.push_back(track.GetPoint(i).m_vPosition);
    }
    std::vector<Vector3> inputs;
    if (QorHumanController* pDriver = Brenmor::GetComponent<QorHumanController>(pCar);
        pDriver && !pDriver->GetReplayElement().GetTracks().empty()) {
        const auto& track = pDriver->GetReplayElement().GetTracks()[0];
        for (int i = 0; i < track.GetNbPoints(); ++i) {
            const QorHumanControllerReplayable& sample = track.GetPoint(i);
            // The order fixes what x, y and z mean to GetPedalState and BuildPaths.
            inputs.push_back({sample.Get(QorHumanControllerReplayable::ACCELERATE),
                              sample.Get(QorHumanControllerReplayable::BRAKE),
                              sample.Get(QorHumanControllerReplayable::HANDBRAKE)});
        }
    }
    // Missing inputs do not stop the build: InputAtDistance then reports no pedal. A mismatch in
    // sample counts is only logged.
    const bool bBuilt = BuildPaths(positions, inputs);
    if (bBuilt && positions.size() != inputs.size())
        QMU_LOG_FN(Brenmor::Core::LOG_WARNING, 0, kRebuildFunction, "Replay %s has an incoherent number of input points",
                   m_sReplay.c_str());
    // The samples have been copied into the paths by now, so the car is no longer needed.
    if (pContext)
        pCar->Stop(*pContext);
    if (!bBuilt)
        return kFailure;
    return BuildRibbon();
}
