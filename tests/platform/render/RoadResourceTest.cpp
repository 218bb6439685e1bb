// Road resources: a built mesh written to a ".PRO" file reads back equal, through the bytes
// and through the manager's save and load; damaged files are refused whole with one logged
// error and leave what they were read into untouched.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/core/Log.h"
#include "platform/files/FileSystemController.h"
#include "platform/render/RoadResource.h"

using namespace Brenmor;
using namespace Brenmor::Graphics;

namespace {

// Two subsets (one with 16-bit indices, one with 32-bit), two materials, two physics actors.
RoadResource SampleRoad()
{
    RoadResource road;
    road.materials = {"DATA:/MATERIALS/ARROW.MAT", "DATA:/MATERIALS/ARROW_BRAKE.MAT"};
    road.physicsActors = {"RoadBody", "Kerb"};
    MeshSubset quads;
    quads.declaration.elements = {{VU_POSITION, VT_FLOAT3, 0}, {VU_TEXCOORD, VT_SHORT2, 12}};
    quads.declaration.uStride = 16;
    quads.uMaterial = 1;
    MeshGeometry quad;
    quad.uVertexCount = 4;
    quad.vertices.resize(4 * 16);
    for (size_t i = 0; i < quad.vertices.size(); ++i)
        quad.vertices[i] = static_cast<uint8_t>(i * 7);
    quad.indices = {0, 1, 2, 2, 1, 3};
    quad.ranges = {{0, 6}};
    quads.geometries.push_back(quad);
    MeshSubset big = quads;
    big.declaration.elements = {{VU_POSITION, VT_FLOAT3, 0}};
    big.declaration.uStride = 12;
    big.uMaterial = 0;
    big.geometries[0].vertices.resize(4 * 12);
    big.geometries[0].b32BitIndices = true;
    road.mesh.subsets = {quads, big};
    road.mesh.GrowBox({-1.f, 0.f, 0.f});
    road.mesh.GrowBox({1.f, 4.f, 1.f});
    road.mesh.BuildBoundsFromBox();
    road.mesh.fLength = 4.f;
    return road;
}

void ExpectSame(const RoadResource& a, const RoadResource& b)
{
    EXPECT_EQ(a.mesh, b.mesh);
    EXPECT_EQ(a.materials, b.materials);
    EXPECT_EQ(a.physicsActors, b.physicsActors);
}

// Byte offsets in the sample's file, by the layout of docs/road-resource.md.
constexpr size_t kMaterialCountAt = 8;
// after the two materials and 17 floats of bounds, sphere and length
constexpr size_t kSubsetCountAt = 8 + 4 + (2 + 25) + (2 + 31) + 17 * 4;
constexpr size_t kFirstSubsetAt = kSubsetCountAt + 4;
// material u32, 2 elements x 4 + count u8, stride u16, geometry count u32
constexpr size_t kFirstGeometryAt = kFirstSubsetAt + 4 + 1 + 8 + 2 + 4;
// vertex count u32, index size u8, index count u32, range count u32, one range (8), 64 vertex bytes
constexpr size_t kFirstIndicesAt = kFirstGeometryAt + 4 + 1 + 4 + 4 + 8 + 64;

void PutU32(std::string& s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + i] = static_cast<char>(v >> (8 * i));
}

} // namespace

TEST(RoadResource, WrittenBytesReadBackEqual)
{
    const RoadResource road = SampleRoad();
    const std::string sBytes = WriteRoadResource(road);
    ASSERT_EQ(sBytes.substr(0, 4), "QPRO");
    // the offsets the damage cases below use
    ASSERT_EQ(static_cast<uint8_t>(sBytes[kMaterialCountAt]), 2);
    ASSERT_EQ(static_cast<uint8_t>(sBytes[kSubsetCountAt]), 2);
    ASSERT_EQ(static_cast<uint8_t>(sBytes[kFirstGeometryAt]), 4);
    ASSERT_EQ(static_cast<uint8_t>(sBytes[kFirstIndicesAt + 2]), 1);
    RoadResource read;
    ASSERT_TRUE(ReadRoadResource(sBytes, "sample", read));
    ExpectSame(read, road);
    // the sphere holds the box: centre (0, 2, 0.5), radius the half diagonal
    EXPECT_FLOAT_EQ(read.mesh.fSphereRadius, std::sqrt(1.f + 4.f + 0.25f));
}

TEST(RoadResource, DamagedFilesAreRefusedWholeAndChangeNothing)
{
    const std::string sGood = WriteRoadResource(SampleRoad());
    struct Case {
        const char* pWhat;
        std::string sBytes;
        const char* pReason;
    };
    std::string sIndexPast = sGood;
    sIndexPast[kFirstIndicesAt + 4] = 4; // the third index of the quad names vertex 4 of 0..3
    std::string sMoreMaterials = sGood;
    PutU32(sMoreMaterials, kMaterialCountAt, 3);
    std::string sManyMaterials = sGood;
    PutU32(sManyMaterials, kMaterialCountAt, 0x7fffffff);
    std::string sMoreSubsets = sGood;
    PutU32(sMoreSubsets, kSubsetCountAt, 3);
    std::string sMoreVertices = sGood;
    PutU32(sMoreVertices, kFirstGeometryAt, 5);
    std::string sHugeVertices = sGood;
    PutU32(sHugeVertices, kFirstGeometryAt, 0xffffffff);
    std::string sMaterialPast = sGood;
    PutU32(sMaterialPast, kFirstSubsetAt, 2);
    std::string sBadMagic = sGood;
    sBadMagic[0] = 'X';
    const Case cases[] = {
        {"empty", "", "cut short"},
        {"cut in the header", sGood.substr(0, 6), "cut short"},
        {"cut in the indices", sGood.substr(0, kFirstIndicesAt + 3), "cut short"},
        {"cut before the physics actors", sGood.substr(0, sGood.size() - 20), "cut short"},
        {"trailing bytes", sGood + "x", "bytes follow the end"},
        {"not a road file", sBadMagic, "not a road resource"},
        {"index past the vertices", sIndexPast, "an index lies past the vertices"},
        {"one material more than written", sMoreMaterials, ""},
        {"a huge material count", sManyMaterials, "too many materials"},
        {"one subset more than written", sMoreSubsets, "cut short"},
        {"one vertex more than written", sMoreVertices, ""},
        {"a huge vertex count", sHugeVertices, "a geometry has too many vertices"},
        {"a material past the list", sMaterialPast, "a subset names a material past the list"},
    };
    for (const Case& c : cases) {
        Core::LogCapture capture;
        RoadResource read = SampleRoad();
        read.materials.push_back("kept");
        const RoadResource before = read;
        EXPECT_FALSE(ReadRoadResource(c.sBytes, "DATA:/ROADS/X.PRO", read)) << c.pWhat;
        EXPECT_EQ(capture.Count(Core::LOG_ERROR), 1u) << c.pWhat;
        EXPECT_TRUE(capture.Contains("Road resource DATA:/ROADS/X.PRO: " + std::string(c.pReason), Core::LOG_ERROR))
            << c.pWhat << ": " << (capture.Records().empty() ? "" : capture.Records()[0].sMessage);
        ExpectSame(read, before);
    }
}

TEST(RoadResource, SavedFileLoadsThroughTheManager)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / "qor_road_resource";
    fs::remove_all(folder);
    fs::create_directories(folder);
    Core::FileSystemController::GetInstance()->Mount("COMMON:/", folder.string());
    RoadResourceManager manager;
    const RoadResource road = SampleRoad();
    ASSERT_EQ(manager.Save("COMMON:/LEVELS/SCHOOL/ROADS/LESSON.PRO", road), 0);
    EXPECT_TRUE(fs::exists(folder / "LEVELS" / "SCHOOL" / "ROADS" / "LESSON.PRO"));
    RoadResourceManager::HolderPtr pHolder;
    ASSERT_EQ(manager.Load("COMMON:/LEVELS/SCHOOL/ROADS/LESSON.PRO", pHolder), 0);
    ASSERT_TRUE(pHolder);
    ExpectSame(*pHolder->Get(), road);

    // a damaged file gives no resource
    std::string sBytes = WriteRoadResource(road);
    sBytes.resize(sBytes.size() / 2);
    ASSERT_EQ(Core::FileSystemController::GetInstance()->WriteWholeFile("COMMON:/BROKEN.PRO", sBytes), 0);
    Core::LogCapture capture;
    RoadResourceManager::HolderPtr pBroken;
    EXPECT_NE(manager.Load("COMMON:/BROKEN.PRO", pBroken), 0);
    EXPECT_FALSE(pBroken);
    EXPECT_TRUE(capture.Contains("Road resource COMMON:/BROKEN.PRO: cut short", Core::LOG_ERROR));
    fs::remove_all(folder);
}

TEST(RoadResource, ModelGeometrySitsBesideTheModel)
{
    const std::pair<const char*, const char*> cases[] = {
        {"DATA:/MODELS/ARROW.MDL", "DATA:/MODELS/ARROW.PRO"},
        {"MODELS/ARROW", "MODELS/ARROW.PRO"},
        {"DATA:/MODELS.V2/ARROW", "DATA:/MODELS.V2/ARROW.PRO"},
    };
    for (const auto& [pModel, pExpected] : cases)
        EXPECT_EQ(GetModelGeometryPath(pModel), pExpected) << pModel;
}
