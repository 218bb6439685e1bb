// The rally school's guide ribbon: the driven path collapses standing-still samples, pieces
// are chosen by pedal state and by what fits before the last piece, vertices are laid
// along the path with the pedals written in their texture coordinates, and the ribbon is
// saved where the game loads it from.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/app/QorGameEngine.h"
#include "game/rallyschool/QorReplayPath.h"
#include "platform/engine/GameContext.h"
#include "platform/core/Log.h"
#include "platform/files/FileSystemController.h"
#include "platform/math/Half.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "support/ReplayManager.h"

using namespace Brenmor;
using Brenmor::Math::Vector3;
using namespace Brenmor::Graphics;

namespace {

// Position float3 at 0, normal half4 at 12, tangent ubyte4 at 20, texcoord short4 at 24.
constexpr uint16_t kStride = 32;

VertexDeclaration FullLayout()
{
    VertexDeclaration decl;
    decl.elements = {{VU_POSITION, VT_FLOAT3, 0}, {VU_NORMAL, VT_HALF4, 12}, {VU_TANGENT, VT_UBYTE4, 20},
                     {VU_TEXCOORD, VT_SHORT4, 24}};
    decl.uStride = kStride;
    return decl;
}

struct Vertex {
    Vector3 position;
    Vector3 normal{0.f, 0.f, 1.f};
    float fTangentX = 0.f;
    uint8_t auTangentYZ[2] = {255, 127}; // tangent (0, 1, 0)
    int16_t aiTexcoord[4] = {7, -9, 0, 0};
};

std::vector<uint8_t> Pack(const std::vector<Vertex>& vertices)
{
    std::vector<uint8_t> bytes(vertices.size() * kStride);
    for (size_t i = 0; i < vertices.size(); ++i) {
        uint8_t* p = bytes.data() + i * kStride;
        const Vertex& v = vertices[i];
        std::memcpy(p, &v.position, 12);
        const uint16_t ah[4] = {Math::FloatToHalf(v.normal.x), Math::FloatToHalf(v.normal.y),
                                Math::FloatToHalf(v.normal.z), Math::FloatToHalf(v.fTangentX)};
        std::memcpy(p + 12, ah, 8);
        p[20] = v.auTangentYZ[0];
        p[21] = v.auTangentYZ[1];
        std::memcpy(p + 24, v.aiTexcoord, 8);
    }
    return bytes;
}

Vector3 PositionOf(const std::vector<uint8_t>& bytes, size_t i)
{
    Vector3 v;
    std::memcpy(&v, bytes.data() + i * kStride, 12);
    return v;
}

// A flat piece 2 m wide (x from -1 to 1) and fLength long, its length given by the mesh.
MeshModel Piece(float fLength)
{
    MeshModel model;
    model.pMesh = new RoadResource();
    model.pMesh->materials = {"DATA:/MATERIALS/ARROW.MAT"};
    model.pMesh->mesh.fLength = fLength;
    MeshSubset subset;
    subset.declaration = FullLayout();
    MeshGeometry quad;
    std::vector<Vertex> vertices(4);
    vertices[0].position = {-1.f, 0.f, 0.f};
    vertices[1].position = {1.f, 0.f, 0.f};
    vertices[2].position = {-1.f, fLength, 0.f};
    vertices[3].position = {1.f, fLength, 0.f};
    quad.vertices = Pack(vertices);
    quad.uVertexCount = 4;
    quad.indices = {0, 1, 2, 2, 1, 3};
    quad.ranges = {{0, 6}};
    subset.geometries.push_back(quad);
    model.pMesh->mesh.subsets.push_back(subset);
    return model;
}

// Samples along +y at y = 1, 2, ... n (the path runs n - 1 m), all with the same inputs.
std::vector<Vector3> StraightSamples(int n)
{
    std::vector<Vector3> samples;
    for (int i = 1; i <= n; ++i)
        samples.push_back({0.f, static_cast<float>(i), 0.f});
    return samples;
}

class QorReplayPathTest : public ::testing::Test {
protected:
    QorReplayPathTest() : m_pPath(new QorReplayPath(*m_factory.CreateActor(StringId("Lesson_Brake")), m_desc))
    {
        m_pPath->GetOwner()->AddComponent(m_pPath);
        m_pPath->m_bLoadMode = false;
    }

    GameServices::ObjectFactory m_factory;
    GameServices::CreationDesc m_desc;
    QorReplayPath* m_pPath; // owned by its actor
};

} // namespace

TEST_F(QorReplayPathTest, StandingStillSamplesCollapse)
{
    // only points at least sqrt(0.001) m from the last one kept (the first from the origin) enter
    const std::vector<Vector3> samples = {
        {0.f, 0.f, 0.f},     // at the origin: dropped
        {0.f, 0.f, 0.01f},   // 0.0001 m^2 from the origin: dropped
        {1.f, 0.f, 0.f},     // kept
        {1.f, 0.02f, 0.f},   // 0.0004 m^2: dropped
        {1.f, 0.f, 0.02f},   // 0.0004 m^2: dropped
        {1.f, 0.04f, 0.f},   // 0.0016 m^2: kept
        {1.03f, 0.04f, 0.f}, // 0.0009 m^2: dropped
        {5.f, 0.f, 0.f},     // kept
    };
    ASSERT_TRUE(m_pPath->BuildPaths(samples, std::vector<Vector3>(samples.size())));
    ASSERT_EQ(m_pPath->m_pPositionPath->GetCpCount(), 3);
    EXPECT_EQ(m_pPath->m_pPositionPath->GetCP(0), Vector3(1.f, 0.f, 0.f));
    EXPECT_EQ(m_pPath->m_pPositionPath->GetCP(1), Vector3(1.f, 0.04f, 0.f));
    EXPECT_EQ(m_pPath->m_pPositionPath->GetCP(2), Vector3(5.f, 0.f, 0.f));
    EXPECT_FALSE(m_pPath->m_pPositionPath->IsClosed());
    // every input sample is a point; the handbrake becomes 1 or 0
    EXPECT_EQ(m_pPath->m_pInputPath->GetCpCount(), 8);

    EXPECT_FALSE(m_pPath->BuildPaths({}, {}));
    EXPECT_EQ(m_pPath->m_pPositionPath, nullptr);
}

TEST_F(QorReplayPathTest, PedalStatesDecodeFromTheInputs)
{
    struct Case {
        Vector3 input; // accelerate, brake, handbrake
        int iState;
    };
    const Case cases[] = {
        {{0.f, 0.f, 0.f}, QorReplayPath::PEDAL_NONE},      {{0.f, 0.f, 1.f}, QorReplayPath::PEDAL_HANDBRAKE},
        {{1.f, 1.f, 0.5f}, QorReplayPath::PEDAL_HANDBRAKE}, {{0.f, 0.5f, 0.f}, QorReplayPath::PEDAL_BRAKE},
        {{0.7f, 0.2f, 0.f}, QorReplayPath::PEDAL_BRAKE},    {{1.f, 0.f, 0.f}, QorReplayPath::PEDAL_ACCELERATE},
        {{0.f, 0.f, -1.f}, QorReplayPath::PEDAL_ACCELERATE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QorReplayPath::GetPedalState(c.input), c.iState) << c.input.x << " " << c.input.y << " " << c.input.z;
}

TEST_F(QorReplayPathTest, PiecesFollowThePedalsAndWhatFitsBeforeTheLastPiece)
{
    const Vector3 kAccelerate{1.f, 0.f, 0.f}, kNone{0.f, 0.f, 0.f}, kHandbrake{0.f, 0.f, 1.f}, kBrake{0.f, 1.f, 0.f};
    struct Case {
        const char* pWhat;
        std::vector<Vector3> inputs; // one per sample of an 11-sample straight path, 10 m long
        std::vector<float> lengths;  // middle models; the first and last pieces are model 0's
        std::vector<int> sequence;
    };
    std::vector<Vector3> mixed(11, kAccelerate);
    std::fill(mixed.begin() + 5, mixed.end(), kBrake);
    // first piece 2 m: pieces start at 2 m and must end before 8 m + 0.001 (10 m - the last piece)
    const Case cases[] = {
        {"a braking piece, then a shorter one fits, then none", std::vector<Vector3>(11, kBrake), {2.f, 1.f, 0.f, 5.f}, {3, 1}},
        {"none fits after the first", std::vector<Vector3>(11, kBrake), {2.f, 0.f, 0.f, 5.f}, {3}},
        {"a state whose model has length 0 uses model 0", std::vector<Vector3>(11, kNone), {2.f, 0.f}, {0, 0, 0}},
        {"a state without a model uses model 0", std::vector<Vector3>(11, kHandbrake), {2.f, 3.f}, {0, 0, 0}},
        {"a piece may end on the limit", std::vector<Vector3>(11, kNone), {2.f, 3.f}, {1, 1}},
        {"each piece takes the pedals where it begins", mixed, {2.f, 0.f, 0.f, 1.f}, {0, 0, 3, 3}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(m_pPath->BuildPaths(StraightSamples(11), c.inputs));
        ASSERT_NEAR(m_pPath->m_pPositionPath->GetLength(), 10.f, 1e-4f);
        m_pPath->m_middleLengths = c.lengths;
        m_pPath->m_fFirstPieceLength = m_pPath->m_fLastPieceLength = c.lengths[0];
        m_pPath->ChooseMiddleModels();
        EXPECT_EQ(m_pPath->m_sequence, c.sequence) << c.pWhat;
    }
}

TEST_F(QorReplayPathTest, RoadFilePathIsUnderTheLevelsName)
{
    struct Case {
        bool bData;
        const char* pLevel;
        const char* pExpected;
    };
    const Case cases[] = {
        {false, "DATA:/LEVELS/ALL_RALLYSCHOOL/ALL_RALLYSCHOOL.PLM", "COMMON:/LEVELS/ALL_RALLYSCHOOL/ROADS/Lesson_Brake.PRO"},
        {true, "DATA:/LEVELS/ALL_RALLYSCHOOL/ALL_RALLYSCHOOL.PLM", "DATA:/LEVELS/ALL_RALLYSCHOOL/ROADS/Lesson_Brake.PRO"},
        {true, "DATA:/LEVELS/SCHOOL/SCHOOL.V2.PLM", "DATA:/LEVELS/SCHOOL.V2/ROADS/Lesson_Brake.PRO"},
        {false, "DATA:/LEVELS/SCHOOL/SCHOOL", "COMMON:/LEVELS/SCHOOL/ROADS/Lesson_Brake.PRO"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QorReplayPath::GetRoadFilePath(c.bData, c.pLevel, "Lesson_Brake"), c.pExpected) << c.pLevel;
}

TEST_F(QorReplayPathTest, VerticesAreLaidAlongThePathWithThePedalsInTheirTexcoords)
{
    // path along +y from (0, 1, 0): its frame at distance d is the identity moved to (0, 1 + d, 0);
    // accelerate 0.5 and brake 0.25 all along
    ASSERT_TRUE(m_pPath->BuildPaths(StraightSamples(11), std::vector<Vector3>(11, Vector3(0.5f, 0.25f, 0.f))));
    m_pPath->m_fWidthScale = 2.f;
    m_pPath->m_fNormalOffset = -0.05f;
    m_pPath->m_bMeasuringWidth = true;
    m_pPath->m_fSrcRoadWidth = 0.f;
    struct Case {
        Vertex in;
        bool bBent;
        Vector3 position; // from s = 2 m
    };
    Vertex ahead, near, wide, onNormal;
    ahead.position = {1.f, 0.5f, 0.2f};
    near.position = {0.5f, 0.005f, 0.f}; // |y| <= 0.01: laid at s itself
    wide.position = {-1.5f, 0.f, 0.f};
    onNormal.position = {0.f, 1.f, 0.f};
    onNormal.normal = {1.f, 0.f, 0.f}; // the offset follows the normal
    const Case cases[] = {
        {ahead, true, {2.f, 3.5f, 0.15f}},   {ahead, false, {2.f, 3.5f, 0.15f}},
        {near, true, {1.f, 3.f, -0.05f}},    {near, false, {1.f, 3.005f, -0.05f}},
        {wide, true, {-3.f, 3.f, -0.05f}},   {onNormal, true, {-0.05f, 4.f, 0.f}},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> in = Pack({c.in});
        std::vector<uint8_t> out(in.size());
        ASSERT_EQ(m_pPath->TransformVertices(FullLayout(), in.data(), 1, out.data(), 2.f, c.bBent), 0);
        const Vector3 p = PositionOf(out, 0);
        EXPECT_NEAR(p.x, c.position.x, 1e-4f);
        EXPECT_NEAR(p.y, c.position.y, 1e-4f);
        EXPECT_NEAR(p.z, c.position.z, 1e-4f);
        int16_t aiTexcoord[4];
        std::memcpy(aiTexcoord, out.data() + 24, 8);
        EXPECT_EQ(aiTexcoord[0], 7);    // copied
        EXPECT_EQ(aiTexcoord[1], -9);   // copied
        EXPECT_EQ(aiTexcoord[2], 2047); // 0.5 x 4095.875 = 2047.94, toward zero
        EXPECT_EQ(aiTexcoord[3], 1023); // 0.25 x 4095.875 = 1023.97
        // the frame turns nothing here: the normal and tangent come back as they were
        uint16_t ahNormal[4];
        std::memcpy(ahNormal, out.data() + 12, 8);
        EXPECT_EQ(Math::HalfToFloat(ahNormal[0]), c.in.normal.x);
        EXPECT_EQ(Math::HalfToFloat(ahNormal[2]), c.in.normal.z);
        EXPECT_EQ(out[20], 255); // tangent y 1: (1 + 1) x 127.5
        EXPECT_EQ(out[21], 127); // tangent z 0: 127.5 rounded down
    }
    EXPECT_FLOAT_EQ(m_pPath->m_fSrcRoadWidth, 1.5f); // the largest |x| of the source
}

TEST_F(QorReplayPathTest, AFrameTurnedAlongXTurnsNormalsAndWidth)
{
    // path along +x: y axis (1, 0, 0), z up, so x = y cross z = (0, -1, 0)
    std::vector<Vector3> samples;
    for (int i = 1; i <= 6; ++i)
        samples.push_back({static_cast<float>(i), 0.f, 0.f});
    ASSERT_TRUE(m_pPath->BuildPaths(samples, std::vector<Vector3>(6, Vector3(1.f, 0.f, 0.f))));
    Vertex v;
    v.position = {1.f, 0.f, 0.f};
    v.normal = {1.f, 0.f, 0.f};
    const std::vector<uint8_t> in = Pack({v});
    std::vector<uint8_t> out(in.size());
    ASSERT_EQ(m_pPath->TransformVertices(FullLayout(), in.data(), 1, out.data(), 1.f, true), 0);
    const Vector3 p = PositionOf(out, 0);
    // (2, 0, 0) on the path, 1 m to its right = -y, then 0.05 m against the turned normal (0, -1, 0)
    EXPECT_NEAR(p.x, 2.f, 1e-4f);
    EXPECT_NEAR(p.y, -0.95f, 1e-4f);
    EXPECT_NEAR(p.z, 0.f, 1e-4f);
    uint16_t ahNormal[4];
    std::memcpy(ahNormal, out.data() + 12, 8);
    EXPECT_EQ(Math::HalfToFloat(ahNormal[1]), -1.f);
    // tangent (0, 1, 0) turns to (1, 0, 0): x in the fourth half, y and z bytes for 0
    EXPECT_EQ(Math::HalfToFloat(ahNormal[3]), 1.f);
    EXPECT_EQ(out[20], 127);
    EXPECT_EQ(out[21], 127);
    int16_t aiTexcoord[4];
    std::memcpy(aiTexcoord, out.data() + 24, 8);
    EXPECT_EQ(aiTexcoord[2], 4095); // full throttle: 4095.875 toward zero
    EXPECT_EQ(aiTexcoord[3], 0);
}

TEST_F(QorReplayPathTest, LayoutsTheRibbonCannotCarryAreRefused)
{
    ASSERT_TRUE(m_pPath->BuildPaths(StraightSamples(3), {}));
    struct Case {
        const char* pWhat;
        std::vector<VertexElement> elements;
    };
    const Case cases[] = {
        {"no position", {{VU_TEXCOORD, VT_SHORT2, 0}}},
        {"a position of halves", {{VU_POSITION, VT_HALF4, 0}}},
        {"a normal without tangent", {{VU_POSITION, VT_FLOAT3, 0}, {VU_NORMAL, VT_HALF4, 12}}},
        {"a tangent without normal", {{VU_POSITION, VT_FLOAT3, 0}, {VU_TANGENT, VT_UBYTE4, 12}}},
        {"texture coordinates of floats", {{VU_POSITION, VT_FLOAT3, 0}, {VU_TEXCOORD, VT_FLOAT3, 12}}},
        {"two texture coordinates", {{VU_POSITION, VT_FLOAT3, 0}, {VU_TEXCOORD, VT_SHORT2, 12}, {VU_TEXCOORD, VT_SHORT2, 16}}},
        {"an element past the vertex", {{VU_POSITION, VT_FLOAT3, 24}}},
    };
    std::vector<uint8_t> in(kStride), out(kStride);
    for (const Case& c : cases) {
        VertexDeclaration decl;
        decl.elements = c.elements;
        decl.uStride = kStride;
        EXPECT_EQ(m_pPath->TransformVertices(decl, in.data(), 1, out.data(), 0.f, true), 0x10000) << c.pWhat;
    }
    VertexDeclaration positionOnly;
    positionOnly.elements = {{VU_POSITION, VT_FLOAT3, 0}};
    positionOnly.uStride = 12;
    EXPECT_EQ(m_pPath->TransformVertices(positionOnly, in.data(), 1, out.data(), 0.f, true), 0);
}

TEST_F(QorReplayPathTest, TheRibbonIsLaidFromEndToEndAndSaved)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / "qor_replay_path_roads";
    fs::remove_all(folder);
    fs::create_directories(folder);
    Core::FileSystemController::GetInstance()->Mount("COMMON:/", folder.string());

    // 10 m of path, pieces of 2 m: first, three middle, last
    ASSERT_TRUE(m_pPath->BuildPaths(StraightSamples(11), std::vector<Vector3>(11)));
    m_pPath->m_loadedModels = {Piece(2.f)};
    ASSERT_EQ(m_pPath->BuildRibbon(), 0);
    EXPECT_EQ(m_pPath->m_sequence, (std::vector<int>{0, 0, 0}));
    EXPECT_FLOAT_EQ(m_pPath->m_fRoadDistance, 10.f);
    EXPECT_FLOAT_EQ(m_pPath->m_fSrcRoadWidth, 2.f); // twice the first piece's largest |x|
    const RoadResource* pRoad = m_pPath->GetRoadResource();
    ASSERT_NE(pRoad, nullptr);
    ASSERT_EQ(pRoad->mesh.subsets.size(), 1u);
    ASSERT_EQ(pRoad->mesh.subsets[0].geometries.size(), 1u);
    const MeshGeometry& geometry = pRoad->mesh.subsets[0].geometries[0];
    EXPECT_EQ(geometry.uVertexCount, 20u);
    ASSERT_EQ(geometry.indices.size(), 30u);
    EXPECT_EQ(geometry.indices[29], 19u); // the fifth quad's last index, offset by 16 vertices
    EXPECT_EQ(geometry.ranges, (std::vector<DrawRange>{{0, 30}}));
    EXPECT_EQ(pRoad->materials, (std::vector<std::string>{"DATA:/MATERIALS/ARROW.MAT"}));
    // a flat ribbon's box is given 1 m of height
    EXPECT_NEAR(pRoad->mesh.vBoxMin.z, -0.05f, 1e-5f);
    EXPECT_NEAR(pRoad->mesh.vBoxMax.z, 0.95f, 1e-5f);
    EXPECT_NEAR(pRoad->mesh.vBoxMin.y, 1.f, 1e-4f);
    EXPECT_NEAR(pRoad->mesh.vBoxMax.y, 11.f, 1e-4f);
    ASSERT_NE(m_pPath->GetNode(), nullptr);

    // saved under COMMON:/ where load mode finds it (under DATA:/ once shipped)
    const std::string sPath = m_pPath->GetRoadFilePath(false);
    std::string sBytes;
    ASSERT_EQ(Core::FileSystemController::GetInstance()->ReadWholeFile(sPath, sBytes), 0) << sPath;
    RoadResource read;
    ASSERT_TRUE(ReadRoadResource(sBytes, sPath, read));
    EXPECT_EQ(read.mesh, pRoad->mesh);
    fs::remove_all(folder);
}

TEST_F(QorReplayPathTest, WithoutAUsablePathOrPieceThereIsNoRibbon)
{
    struct Case {
        const char* pWhat;
        std::vector<Vector3> samples;
        std::vector<MeshModel> models;
    };
    const Case cases[] = {
        {"one point", StraightSamples(1), {Piece(2.f)}},
        {"no piece", StraightSamples(11), {}},
        {"a first piece that did not load", StraightSamples(11), {MeshModel(), Piece(2.f)}},
        {"a first piece of no length", StraightSamples(11), {Piece(0.f), Piece(2.f)}},
        {"a first piece of negative length", StraightSamples(11), {Piece(-2.f)}},
    };
    for (const Case& c : cases) {
        m_pPath->BuildPaths(c.samples, {});
        m_pPath->m_loadedModels = c.models;
        EXPECT_NE(m_pPath->BuildRibbon(), 0) << c.pWhat;
        EXPECT_EQ(m_pPath->GetRoadResource(), nullptr) << c.pWhat;
        EXPECT_EQ(m_pPath->GetNode(), nullptr) << c.pWhat;
        EXPECT_TRUE(m_pPath->m_sequence.empty()) << c.pWhat; // stopped before choosing pieces
    }
}

TEST_F(QorReplayPathTest, PieceLengthComesFromItsOutNodes)
{
    MeshModel model = Piece(3.f);
    EXPECT_FLOAT_EQ(QorReplayPath::ModelLength(model), 3.f); // no node: the mesh's own length
    model.pNodes = new GraphNode(StringId("ARROW"));
    GraphNode* pOut = new GraphNode(StringId("Dummy_out_1"));
    Math::Matrix34 m;
    m.translation = {0.f, 4.f, 0.f};
    pOut->SetLocalMatrix(m);
    model.pNodes->AddChild(pOut);
    GraphNode* pDeep = new GraphNode(StringId("OUT_2"));
    m.translation = {0.f, 5.5f, 1.f};
    pDeep->SetLocalMatrix(m);
    pOut->AddChild(pDeep);
    GraphNode* pOther = new GraphNode(StringId("Entry"));
    m.translation = {0.f, 9.f, 0.f};
    pOther->SetLocalMatrix(m);
    model.pNodes->AddChild(pOther);
    EXPECT_FLOAT_EQ(QorReplayPath::ModelLength(model), 5.5f); // the largest y of "OUT" nodes, at any depth
    EXPECT_FLOAT_EQ(QorReplayPath::ModelLength(MeshModel()), 0.f);
}

TEST_F(QorReplayPathTest, AReplayThatDoesNotLoadLeavesNoRibbon)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / "qor_replay_path_replays";
    fs::remove_all(folder);
    fs::create_directories(folder);
    Core::FileSystemController::GetInstance()->Mount("COMMON:/", folder.string());
    ASSERT_EQ(Core::FileSystemController::GetInstance()->WriteWholeFile("COMMON:/DAMAGED.BIN", "not a replay"), 0);
    Brenmor::StrongPtr<QorReplayManager> pReplays = TestSupport::CreateReplayManager();
    ASSERT_TRUE(pReplays);
    GameServices::Actor* pCar = m_factory.CreateActor(StringId("QOR_CONCEPT_TARMAC_1"));

    for (const char* pReplay : {"COMMON:/MISSING.BIN", "COMMON:/DAMAGED.BIN"}) {
        // a ribbon built before is gone afterwards
        ASSERT_TRUE(m_pPath->BuildPaths(StraightSamples(11), {}));
        m_pPath->m_loadedModels = {Piece(2.f)};
        ASSERT_EQ(m_pPath->BuildRibbon(), 0);
        ASSERT_NE(m_pPath->GetNode(), nullptr);

        Core::LogCapture capture;
        m_pPath->m_sReplay = pReplay;
        EXPECT_NE(m_pPath->BuildFromReplay(*pCar), 0) << pReplay;
        EXPECT_TRUE(capture.Contains(std::string("Error loading replay ") + pReplay, Core::LOG_WARNING)) << pReplay;
        EXPECT_EQ(m_pPath->GetRoadResource(), nullptr);
        EXPECT_EQ(m_pPath->GetNode(), nullptr);
        EXPECT_EQ(m_pPath->m_pPositionPath, nullptr);
    }
    fs::remove_all(folder);
}

TEST_F(QorReplayPathTest, StartHidesTheRibbonWhenTheDebugMenuHidesArrows)
{
    QorGameEngine engine;
    Game::GameContext context;
    for (bool bHide : {true, false}) {
        engine.GetDebugSettings().m_bHideRallySchoolArrows = bHide;
        m_pPath->SetVisible(true);
        ASSERT_EQ(m_pPath->Start(context), 0);
        EXPECT_EQ(m_pPath->IsVisible(), !bHide);
    }
}
