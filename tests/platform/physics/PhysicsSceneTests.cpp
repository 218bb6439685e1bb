/*
 * Checks the collision mesh reader, the material manager, the scene's queries, contact and trigger
 * reports, body switches, joints and the stepping manager, by comparing each with worked-out
 * distances, flags and positions. Most scene tests run on a fixture that loads one sample stage as
 * static ground into a fresh scene, add boxes through a shared helper, and advance time in fixed
 * steps. A step only collects reports; they reach the recording sinks when the scene is told to
 * deliver them, so simulating comes first and delivering second. The material manager and the
 * physics manager are shared by the whole process, so tests that use them pick their own material
 * names or reset the instance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>

#include "platform/core/Log.h"
#include "platform/physics/CollisionMesh.h"
#include "platform/physics/PhysicalMaterial.h"
#include "platform/physics/PhysicsFactory.h"
#include "platform/physics/PhysicsManager.h"
#include "platform/physics/PhysicsScene.h"

using namespace Brenmor;
using namespace Brenmor::Physics;

namespace {

// The stage is found from the QOR_SOURCE_DIR macro, which the build has to define, and not from
// the working directory.
std::string StagePath() { return std::string(QOR_SOURCE_DIR) + "/data/levels/teststage/stage.qmesh"; }

// Keeps what the scene reports so a test can look at it after the steps have run. The entries of
// collisions and firstContacts with the same index belong to the same report. A sink must outlive
// the deliveries of the actors that point at it.
struct RecordingSink : ContactReportSink {
    std::vector<GameServices::CollisionInfo> collisions;
    std::vector<GameServices::ContactPoint> firstContacts;
    std::vector<GameServices::TriggerInfo> triggers;
    void OnPhysicsCollision(const GameServices::CollisionInfo& info) override
    {
        // The stored info still refers to its contacts through pContacts, so the first contact is
        // copied out on its own and can be read after the callback has returned.
        collisions.push_back(info);
        // A report without contacts adds a default contact instead of none, which keeps the two
        // lists the same length and also avoids reading pContacts[0] when there is nothing there.
        firstContacts.push_back(info.uContactCount ? info.pContacts[0] : GameServices::ContactPoint());
    }
    void OnPhysicsTrigger(const GameServices::TriggerInfo& info) override { triggers.push_back(info); }
};

// Makes a dynamic box whose size is given in full edge lengths: one of height 1 centred at z = 2
// has its top at 2.5. Without a sink the box still collides but its own reports go nowhere.
PhysicActor* MakeBox(PhysicsScene& scene, const Math::Vector3& pos, const Math::Vector3& size, float fMass,
                     ContactReportSink* pSink = nullptr)
{
    // The actor description only points at this local, so it is valid for the CreateActor call
    // below and no longer.
    BodyDesc body;
    body.mass = fMass;
    ActorDesc desc;
    desc.scene = &scene;
    desc.name = "box";
    desc.globalPose.translation = pos;
    desc.body = &body;
    desc.reportSink = pSink;
    ShapeDesc shape;
    shape.type = ShapeType::Box;
    shape.dimensions = size;
    shape.simulationFilter.word0 = 1;
    // This word is a group number, while word0 of a QueryFilter is a mask with one bit for each
    // group. Group 1 is therefore selected by 1u << 1 and left out by 1u << 0.
    shape.queryFilter.word0 = 1;
    desc.shapes.push_back(shape);
    return scene.CreateActor(desc);
}

// GoogleTest builds a new fixture for each test, so each one starts with a scene that holds the
// stage as its only actor. Tests that count actors or joints depend on that.
class StageFixture : public ::testing::Test {
protected:
    // A failed ASSERT here makes GoogleTest skip the test body, so the tests can use mesh and
    // ground without checking them again.
    void SetUp() override
    {
        mesh = CollisionMesh::LoadFile(StagePath());
        ASSERT_TRUE(mesh);
        ground = PhysicsFactory::CreateStaticMesh(mesh, Math::Matrix34(), &scene, "stage");
        ASSERT_TRUE(ground);
    }
    // Advances by whole steps of 0.01 s, so 200 steps are 2 s. Reports are delivered after each
    // step, as the sinks would otherwise see nothing; a test that needs reports left pending calls
    // Simulate itself.
    void Run(int iSteps)
    {
        for (int i = 0; i < iSteps; ++i) {
            scene.Simulate(PhysicsManager::kStepSeconds);
            scene.DeliverReports();
        }
    }
    PhysicsScene scene;
    std::shared_ptr<CollisionMesh> mesh;
    PhysicActor* ground = nullptr;
};

} // namespace

// Pins the sample stage's layout, on which other tests rely: triangle 992 carries the second
// material's flag, and the sweep test expects a face index of at least 992 on that surface.
TEST(CollisionMeshTest, SampleStageLoads)
{
    auto mesh = CollisionMesh::LoadFile(StagePath());
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->GetTriangleCount(), 2912u);
    EXPECT_EQ(mesh->GetMaterials().size(), 2u);
    EXPECT_EQ(mesh->GetTriangleMaterial(0)->GetFlags(), 0x400000u);
    EXPECT_EQ(mesh->GetTriangleMaterial(992)->GetFlags(), 0x800000u);
    // Valid indices run from 0 to 2911. One past the end gives null, and so does -1, which is the
    // face index a hit on a plain box carries, so a hit's index can be looked up without a test
    // first.
    EXPECT_EQ(mesh->GetTriangleMaterial(2912), nullptr);
    EXPECT_EQ(mesh->GetTriangleMaterial(-1), nullptr);
}

// Parses one damaged text after another and expects null each time, with exactly one error that
// names the mesh, the line and the expected form.
TEST(CollisionMeshTest, DamagedFilesAreRejectedWithALoggedError)
{
    // Each case has one fault; counts are tested at the largest accepted value (the next
    // line is then missing) and at the smallest refused one.
    const std::string kHead = "qormesh 1\nmaterials 1\nmaterial M 1 0\nvertices 3\n0 0 0\n1 0 0\n0 1 0\n";
    const std::string kMat = "qormesh 1\nmaterials 1\n";
    const char* kHeader = "expected header 'qormesh 1'";
    const char* kMaterials = "expected 'materials N' with 1 <= N <= 256";
    const char* kMaterialLine = "expected 'material NAME FRICTION RESTITUTION [FLAGS]'";
    const char* kNumbers = "bad friction or restitution";
    const char* kFlags = "bad flag word";
    const char* kVertices = "expected 'vertices N' with 3 <= N <= 4194304";
    const char* kVertex = "expected a vertex 'X Y Z'";
    const char* kTriangles = "expected 'triangles N' with 1 <= N <= 4194304";
    const char* kTriangle = "expected a triangle 'A B C MATERIAL' with indices in range";
    struct Case {
        const char* name;
        std::string text;
        int iLine;
        const char* what;
    };
    const Case cases[] = {
        {"empty", "", 0, kHeader},
        {"wrong header", "mesh 2\n", 1, kHeader},
        {"wrong version", "qormesh 2\n", 1, kHeader},
        {"no materials", "qormesh 1\nmaterials 0\n", 2, kMaterials},
        {"one material too many", "qormesh 1\nmaterials 257\n", 2, kMaterials},
        {"most materials, first missing", "qormesh 1\nmaterials 256\n", 2, kMaterialLine},
        {"negative friction", kMat + "material M -1 0\n", 3, kNumbers},
        {"zero friction, full restitution", kMat + "material M 0 1\n", 3, kVertices},
        {"restitution above one", kMat + "material M 1 1.01\n", 3, kNumbers},
        {"negative restitution", kMat + "material M 1 -0.01\n", 3, kNumbers},
        {"friction not a number", kMat + "material M 1x 0\n", 3, kNumbers},
        {"widest flags", kMat + "material M 1 0 0xFFFFFFFF\n", 3, kVertices},
        {"flags too wide", kMat + "material M 1 0 0x100000000\n", 3, kFlags},
        {"negative flags", kMat + "material M 1 0 -1\n", 3, kFlags},
        {"material without restitution", kMat + "material M 1\n", 3, kMaterialLine},
        {"material with an extra field", kMat + "material M 1 0 0 0\n", 3, kMaterialLine},
        {"too few vertices", kMat + "material M 1 0\nvertices 2\n", 4, kVertices},
        {"fewest vertices, first missing", kMat + "material M 1 0\nvertices 3\n", 4, kVertex},
        {"most vertices, first missing", kMat + "material M 1 0\nvertices 4194304\n", 4, kVertex},
        {"one vertex too many", kMat + "material M 1 0\nvertices 4194305\n", 4, kVertices},
        {"nan vertex", kMat + "material M 1 0\nvertices 3\nnan 0 0\n1 0 0\n0 1 0\n", 5, kVertex},
        {"vertex of two numbers", kMat + "material M 1 0\nvertices 3\n1 0\n", 5, kVertex},
        {"truncated vertices", kMat + "material M 1 0\nvertices 3\n0 0 0\n", 5, kVertex},
        {"no triangles", kHead + "triangles 0\n", 8, kTriangles},
        {"one triangle too many", kHead + "triangles 4194305\n", 8, kTriangles},
        {"most triangles, first missing", kHead + "triangles 4194304\n", 8, kTriangle},
        {"huge count", kHead + "triangles 99999999999\n", 8, kTriangles},
        {"vertex index out of range", kHead + "triangles 1\n0 1 3 0\n", 9, kTriangle},
        {"material index out of range", kHead + "triangles 1\n0 1 2 1\n", 9, kTriangle},
        {"negative index", kHead + "triangles 1\n0 -1 2 0\n", 9, kTriangle},
        {"triangle without material", kHead + "triangles 1\n0 1 2\n", 9, kTriangle},
        {"claims more triangles", kHead + "triangles 2\n0 1 2 0\n", 9, kTriangle},
        {"trailing text", kHead + "triangles 1\n0 1 2 0\nextra\n", 10, "unexpected text after the last triangle"},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so that the count below sees this case's messages alone.
        Core::LogCapture log;
        EXPECT_EQ(CollisionMesh::Parse(c.text, c.name), nullptr) << c.name;
        const std::string sExpected =
            std::string("collision mesh ") + c.name + " line " + std::to_string(c.iLine) + ": " + c.what;
        EXPECT_TRUE(log.Contains(sExpected, Core::LOG_ERROR)) << sExpected;
        // A single error means the parser stops at the first fault and does not go on to complain
        // about what follows from it.
        EXPECT_EQ(log.Count(Core::LOG_ERROR), 1u) << c.name;
    }
    // The same head with one good triangle parses, so the refusals above come from their own
    // faults and not from the head. The text after # on the triangle's line is ignored.
    EXPECT_TRUE(CollisionMesh::Parse(kHead + "triangles 1\n0 1 2 0 # ok\n", "good"));
}

// Guards the upper end of the index checks: with three vertices and two materials, vertex 2 and
// material 1 are the highest that may be used and must not be refused.
TEST(CollisionMeshTest, TheLastVertexAndMaterialAreInRange)
{
    // The first triangle, '2 1 0 1', uses the last vertex and the last material; the second uses
    // the first of both. Swapping the order this way also shows that a triangle's material is
    // taken from its own line and not from its position.
    const char* kText = "qormesh 1\nmaterials 2\nmaterial MeshTest_First 0 1\nmaterial MeshTest_Last 1 0 0xFFFFFFFF\n"
                        "vertices 3\n0 0 0\n1 0 0\n0 1 0\ntriangles 2\n2 1 0 1\n0 1 2 0\n";
    Core::LogCapture log;
    const auto pMesh = CollisionMesh::Parse(kText, "edges");
    ASSERT_TRUE(pMesh);
    EXPECT_EQ(log.Count(Core::LOG_ERROR), 0u);
    EXPECT_EQ(pMesh->GetTriangleCount(), 2u);
    ASSERT_EQ(pMesh->GetIndices().size(), 6u);
    // The corner order of the file is kept, which matters because the winding decides which side
    // of a triangle is its front.
    EXPECT_EQ(pMesh->GetIndices()[0], 2u);
    ASSERT_NE(pMesh->GetTriangleMaterial(0), nullptr);
    EXPECT_EQ(pMesh->GetTriangleMaterial(0)->GetName(), "MeshTest_Last");
    EXPECT_EQ(pMesh->GetTriangleMaterial(0)->GetFlags(), 0xFFFFFFFFu);
    EXPECT_EQ(pMesh->GetTriangleMaterial(1)->GetName(), "MeshTest_First");
    EXPECT_FLOAT_EQ(pMesh->GetTriangleMaterial(1)->GetRestitution(), 1.f);
    EXPECT_EQ(pMesh->GetTriangleMaterial(2), nullptr);
}

// Casts straight down at the flat ground, at the second surface and at the slope, and checks that
// distance, triangle, material and flags all agree with the mesh.
TEST_F(StageFixture, RaycastReportsSurfaceTriangleAndFlags)
{
    struct Case {
        Math::Vector3 origin;
        float distance;
        uint32_t flags;
    };
    // The third distance comes from the slope of 10 degrees, which rises from y = 0 towards -Y: at
    // y = -50 the ground is 50 * tan(10°) = 8.82 m high, so a ray from z = 20 travels about 11.18
    // m.
    const Case cases[] = {
        {{0.f, -10.f, 5.f}, 5.f, 0x400000u},
        {{100.f, -10.f, 5.f}, 5.f, 0x800000u},
        {{-100.f, -50.f, 20.f}, 20.f - 50.f * std::tan(10.f * 3.14159265f / 180.f), 0x400000u},
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        ASSERT_TRUE(scene.Raycast(c.origin, {0.f, 0.f, -1.f}, 100.f, hit));
        EXPECT_TRUE(hit.valid);
        EXPECT_EQ(hit.actor, ground);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        EXPECT_NEAR(hit.position.x, c.origin.x, 1e-3f);
        EXPECT_EQ(hit.materialFlags, c.flags);
        ASSERT_GE(hit.faceIndex, 0);
        EXPECT_EQ(hit.material, mesh->GetTriangleMaterial(hit.faceIndex));
        // the reported triangle is the one under the ray: the hit lies inside it
        const auto& v = mesh->GetVertices();
        const auto& ix = mesh->GetIndices();
        // Indices are stored three to a triangle, so triangle 992 starts at index 2976.
        const size_t f = static_cast<size_t>(hit.faceIndex) * 3;
        const Math::Vector3 a = v[ix[f]], b = v[ix[f + 1]], cc = v[ix[f + 2]];
        // The z part of each cross product tells on which side of an edge the hit lies, seen from
        // above. For corners that run counter-clockwise all three are positive inside and zero on
        // an edge; the small tolerance lets a hit on a shared edge pass.
        const float e0 = (b - a).Cross(hit.position - a).z, e1 = (cc - b).Cross(hit.position - b).z,
                    e2 = (a - cc).Cross(hit.position - cc).z;
        EXPECT_TRUE(e0 >= -1e-3f && e1 >= -1e-3f && e2 >= -1e-3f) << hit.faceIndex;
        // The steepest surface hit here leans by 10 degrees, and cos(10°) = 0.985, so one bound
        // serves both the flat ground and the slope.
        EXPECT_GT(hit.normal.z, 0.98f);
        // The hit already has its material's flags, and the 0x1000 passed in must not show up in
        // the result.
        EXPECT_EQ(PxSceneWrapper::ProcessRaycastHitMaterialMask(hit, 0x1000u), c.flags);
    }
    // the slope's normal leans towards +Y (the surface rises towards -Y)
    RaycastHit hit;
    ASSERT_TRUE(scene.Raycast({-100.f, -50.f, 20.f}, {0.f, 0.f, -1.f}, 100.f, hit));
    // A surface tilted by 10 degrees has a normal with a sideways part of sin(10°) = 0.174; a
    // positive sign means it points downhill, towards +Y.
    EXPECT_NEAR(hit.normal.y, std::sin(10.f * 3.14159265f / 180.f), 1e-3f);
}

// A ray from under the ground: the mesh's underside stops it unless the query asks for
// front faces only (a wheel's suspension ray of a car lying on its roof); from above, the
// ground is hit either way.
TEST_F(StageFixture, FrontFacesOnlyRaysPassUnderTheGround)
{
    QueryFilter front;
    front.bFrontFacesOnly = true;
    RaycastHit hit;
    // Leaves hit filled and valid on purpose, so that the filtered ray below, which misses, has to
    // clear it.
    EXPECT_TRUE(scene.Raycast({0.f, -10.f, -1.f}, {0.f, 0.f, 1.f}, 5.f, hit));
    EXPECT_FALSE(scene.Raycast({0.f, -10.f, -1.f}, {0.f, 0.f, 1.f}, 5.f, hit, front));
    EXPECT_FALSE(hit.valid);
    ASSERT_TRUE(scene.Raycast({0.f, -10.f, 5.f}, {0.f, 0.f, -1.f}, 10.f, hit, front));
    EXPECT_EQ(hit.actor, ground);
    EXPECT_NEAR(hit.distance, 5.f, 1e-3f);
}

// Uses one ray down through a box above the ground and changes only the filter, so that each
// change in what is hit comes from the filter alone.
TEST_F(StageFixture, QueryFilterWordsSelectGroupsAndKinds)
{
    PhysicActor* box = MakeBox(scene, {0.f, 0.f, 2.f}, {1.f, 1.f, 1.f}, 10.f);
    RaycastHit hit;
    // everything: the box (query group 1) is first
    ASSERT_TRUE(scene.Raycast({0.f, 0.f, 10.f}, {0.f, 0.f, -1.f}, 20.f, hit));
    EXPECT_EQ(hit.actor, box);
    // The box is centred at z = 2 and 1 m high, so its top is at 2.5 and a ray from z = 10 meets
    // it after 7.5 m.
    EXPECT_NEAR(hit.distance, 7.5f, 1e-3f);
    // A box has no triangles, so its hits carry -1 as the face index.
    EXPECT_EQ(hit.faceIndex, -1);
    // group 0 only: the ground
    QueryFilter groundOnly;
    // Only bit 0 is set, which lets the ground through and leaves out the box in group 1.
    groundOnly.word0 = 1u << 0;
    ASSERT_TRUE(scene.Raycast({0.f, 0.f, 10.f}, {0.f, 0.f, -1.f}, 20.f, hit, groundOnly));
    EXPECT_EQ(hit.actor, ground);
    // static kinds only: the ground
    QueryFilter staticOnly;
    staticOnly.word1 = QueryFilter::kStatic;
    ASSERT_TRUE(scene.Raycast({0.f, 0.f, 10.f}, {0.f, 0.f, -1.f}, 20.f, hit, staticOnly));
    EXPECT_EQ(hit.actor, ground);
    // dynamic only, ignoring the box: nothing
    QueryFilter none;
    // The kind mask leaves the box as the only candidate and pIgnore then takes it away, which
    // shows that the two conditions are applied together.
    none.word1 = QueryFilter::kDynamic;
    none.pIgnore = box;
    EXPECT_FALSE(scene.Raycast({0.f, 0.f, 10.f}, {0.f, 0.f, -1.f}, 20.f, hit, none));
    EXPECT_FALSE(hit.valid);
    // too short, or degenerate
    EXPECT_FALSE(scene.Raycast({0.f, 0.f, 10.f}, {0.f, 0.f, -1.f}, 2.f, hit));
    // A direction of zero length cannot be normalised and a NaN length cannot be compared, so both
    // count as a miss instead of spreading NaN into the result.
    EXPECT_FALSE(scene.Raycast({0.f, 0.f, 10.f}, {0.f, 0.f, 0.f}, 20.f, hit));
    EXPECT_FALSE(scene.Raycast({0.f, 0.f, 10.f}, {0.f, 0.f, -1.f}, NAN, hit));
}

// Rays cast as a group (a car's wheels) get what each would get alone: the nearest body its
// own filter lets through, the ground's triangle, nothing for a ray that is too short or
// degenerate; a ray far from the others widens the group without changing any answer.
TEST_F(StageFixture, RaycastGroupGivesEachRayItsOwnClosestHit)
{
    PhysicActor* box = MakeBox(scene, {0.f, 0.f, 2.f}, {1.f, 1.f, 1.f}, 10.f);
    ActorDesc lowDesc; // a static box: no body
    lowDesc.scene = &scene;
    lowDesc.name = "low";
    lowDesc.globalPose.translation = {3.f, 0.f, 0.6f};
    ShapeDesc lowShape;
    lowShape.type = ShapeType::Box;
    // Centred at z = 0.6 and 0.4 m high, the box has its top at 0.8, so a ray from z = 3 travels
    // 2.2 m to it.
    lowShape.dimensions = {1.f, 1.f, 0.4f};
    lowDesc.shapes.push_back(lowShape);
    PhysicActor* low = scene.CreateActor(lowDesc);
    ASSERT_TRUE(low && low->IsStatic());
    // The rays hold pointers to these filters, so the filters have to stay alive until the group
    // has been cast.
    QueryFilter all;
    QueryFilter ignoreBox;
    ignoreBox.pIgnore = box;
    QueryFilter groundOnly;
    groundOnly.word0 = 1u << 0;
    QueryFilter front;
    front.bFrontFacesOnly = true;
    QueryFilter dynamicOnly;
    dynamicOnly.word1 = QueryFilter::kDynamic;
    struct Case {
        const char* pName;
        PhysicsScene::RayQuery ray;
        const PhysicActor* pExpected; // null: no hit
        float fDistance;              // m, when hit
    };
    // The ray through the ignored box has a direction of length 2 but still expects 10 m, since
    // distances are in metres and not in multiples of the direction. One ray has no filter at all
    // and must behave as with a default one.
    const Case cases[] = {
        {"onto the box", {{0.f, 0.f, 10.f}, {0.f, 0.f, -1.f}, 20.f, &all}, box, 7.5f},
        {"through the ignored box to the ground", {{0.f, -0.2f, 10.f}, {0.f, 0.f, -2.f}, 20.f, &ignoreBox}, ground, 10.f},
        {"ground group only", {{0.2f, 0.f, 10.f}, {0.f, 0.f, -1.f}, 20.f, &groundOnly}, ground, 10.f},
        {"onto the low static box", {{3.f, 0.f, 3.f}, {0.f, 0.f, -1.f}, 5.f, &all}, low, 2.2f},
        {"dynamic only misses the low box", {{3.f, 0.1f, 3.f}, {0.f, 0.f, -1.f}, 5.f, &dynamicOnly}, nullptr, 0.f},
        {"from under the ground, front faces only", {{0.f, -10.f, -1.f}, {0.f, 0.f, 1.f}, 5.f, &front}, nullptr, 0.f},
        {"from under the ground, both faces", {{0.f, -10.f, -1.f}, {0.f, 0.f, 1.f}, 5.f, nullptr}, ground, 1.f},
        {"too short", {{0.f, 0.f, 10.f}, {0.f, 0.f, -1.f}, 2.f, &all}, nullptr, 0.f},
        {"no direction", {{0.f, 0.f, 10.f}, {0.f, 0.f, 0.f}, 20.f, &all}, nullptr, 0.f},
        {"no length", {{0.f, 0.f, 10.f}, {0.f, 0.f, -1.f}, NAN, &all}, nullptr, 0.f},
        {"far from the others", {{100.f, -10.f, 5.f}, {0.f, 0.f, -1.f}, 10.f, &all}, ground, 5.f},
    };
    constexpr uint32_t kCount = sizeof(cases) / sizeof(cases[0]);
    PhysicsScene::RayQuery rays[kCount];
    for (uint32_t i = 0; i < kCount; ++i)
        rays[i] = cases[i].ray;
    RaycastHit hits[kCount];
    // This ray does hit, so the other fields of its entry are checked too and must come from the
    // new cast.
    hits[0].valid = true; // stale contents are overwritten
    scene.RaycastGroup(rays, kCount, hits);
    for (uint32_t i = 0; i < kCount; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.pName);
        EXPECT_EQ(hits[i].valid, c.pExpected != nullptr);
        EXPECT_EQ(hits[i].actor, c.pExpected);
        if (c.pExpected) {
            EXPECT_NEAR(hits[i].distance, c.fDistance, 1e-3f);
        }
        // and exactly what the ray alone reports
        RaycastHit alone;
        // A null filter in the group stands for a default QueryFilter, so the single cast is given
        // one to ask the same question.
        const bool bAlone = scene.Raycast(c.ray.origin, c.ray.dir, c.ray.fMaxDistance, alone,
                                          c.ray.pFilter ? *c.ray.pFilter : QueryFilter());
        EXPECT_EQ(hits[i].valid, bAlone);
        EXPECT_EQ(hits[i].actor, alone.actor);
        EXPECT_EQ(hits[i].faceIndex, alone.faceIndex);
        // Compared with == and not with a tolerance: both ways must do the same arithmetic. The
        // rays that miss are compared as well, so a miss has to leave the same distance, position
        // and normal in both.
        EXPECT_EQ(hits[i].distance, alone.distance);
        EXPECT_TRUE(hits[i].position.Equals(alone.position, 0.f));
        EXPECT_TRUE(hits[i].normal.Equals(alone.normal, 0.f));
    }
}

// Lowers a sphere onto the second surface; the distance is how far its centre travels before the
// touch, and the position is the touched point on the ground.
TEST_F(StageFixture, SweepFindsTheClosestTouch)
{
    ShapeDesc sphere;
    sphere.type = ShapeType::Sphere;
    // For a sphere only the first dimension counts here, as the radius: from z = 5 the centre can
    // travel 5 - 0.5 = 4.5 m.
    sphere.dimensions = {0.5f, 0.f, 0.f};
    Math::Matrix34 pose;
    pose.translation = {100.f, -20.f, 5.f};
    SweepHit hit;
    ASSERT_TRUE(scene.Sweep(sphere, pose, {0.f, 0.f, -1.f}, 10.f, hit));
    EXPECT_NEAR(hit.distance, 4.5f, 0.02f);
    EXPECT_EQ(hit.materialFlags, 0x800000u);
    EXPECT_GE(hit.faceIndex, 992);
    EXPECT_NEAR(hit.position.z, 0.f, 0.02f);
    EXPECT_GT(hit.normal.z, 0.98f);
}

// Follows a box from its drop to rest. It falls 1 m in about 0.45 s, so the 2 s leave it time to
// settle, and the last report received is that of a lasting contact.
TEST_F(StageFixture, FallingBoxRestsAndReportsImpactThenSustainedContact)
{
    RecordingSink sink;
    PhysicActor* box = MakeBox(scene, {0.f, -20.f, 1.5f}, {1.f, 2.f, 1.f}, 50.f, &sink);
    Run(200);
    // The box is 1 m high, so at rest its centre is half of that above the ground at z = 0.
    EXPECT_NEAR(box->GetGlobalPosition().z, 0.5f, 0.03f);
    EXPECT_LT(box->GetLinearVelocity().Length(), 0.05f);
    ASSERT_FALSE(sink.collisions.empty());
    const GameServices::CollisionInfo& first = sink.collisions.front();
    EXPECT_EQ(first.iKind, GameServices::CollisionInfo::kImpact);
    EXPECT_EQ(first.pOtherPhysicActor, ground);
    EXPECT_FALSE(first.bOtherIsDynamic);
    // The flags in a report are those of the other body's surface, here the ground, and not those
    // of the box that receives it.
    EXPECT_EQ(first.uFlags, 0x400000u) << "the ground's first material";
    EXPECT_GT(first.uContactCount, 0u);
    EXPECT_GT(first.fTotalImpulse, 0.f);
    EXPECT_GT(sink.firstContacts.front().normal.z, 0.9f) << "normal points towards the box";
    EXPECT_EQ(sink.collisions.back().iKind, GameServices::CollisionInfo::kSustained);
}

// Sends one floating box into another at rest. The 4 m between the centres leave a gap of 3 m,
// which takes 0.6 s at 5 m/s, so the hit comes at about step 60 of 100.
TEST_F(StageFixture, ReportsCarryTheOtherBodysVelocityAndMass)
{
    RecordingSink sinkA;
    PhysicActor* a = MakeBox(scene, {0.f, -40.f, 5.f}, {1.f, 1.f, 1.f}, 20.f, &sinkA);
    PhysicActor* b = MakeBox(scene, {0.f, -36.f, 5.f}, {1.f, 1.f, 1.f}, 30.f);
    // Gravity is off for both, so they keep their height and do not reach the ground, which would
    // add reports of its own.
    a->SetDisableGravity(true);
    b->SetDisableGravity(true);
    b->SetLinearVelocity({0.f, -5.f, 0.f});
    Run(100);
    const GameServices::CollisionInfo* pHit = nullptr;
    // Keeps a pointer into the sink's vector, which holds only because no more steps run
    // afterwards; a further report could move the elements.
    for (const auto& c : sinkA.collisions)
        if (c.pOtherPhysicActor == b && c.iKind == GameServices::CollisionInfo::kImpact)
            pHit = &c;
    ASSERT_NE(pHit, nullptr);
    EXPECT_TRUE(pHit->bOtherIsDynamic);
    EXPECT_FLOAT_EQ(pHit->fOtherMass, 30.f);
    // The bound is loose because the velocity may have been taken after the hit: without a bounce
    // both boxes would go on at 30 * 5 / 50 = 3 m/s.
    EXPECT_LT(pHit->vOtherVelocity.y, -1.f);
    // Adds the speed and the distance moved, so the push on the first box is seen whether it is
    // still moving or has already stopped.
    EXPECT_GT(a->GetLinearVelocity().Length() + std::fabs(a->GetGlobalPosition().y + 40.f), 0.1f);
}

// Drops a small box through a trigger box down to the ground and expects exactly one enter and one
// leave, in that order.
TEST_F(StageFixture, TriggerReportsEnterAndLeave)
{
    RecordingSink triggerSink;
    Math::Matrix34 pose;
    pose.translation = {0.f, -60.f, 3.f};
    PhysicActor* trigger = PhysicsFactory::CreateTriggerBox(pose, {4.f, 4.f, 2.f}, &triggerSink, &scene);
    ASSERT_TRUE(trigger);
    PhysicActor* box = MakeBox(scene, {0.f, -60.f, 8.f}, {0.5f, 0.5f, 0.5f}, 5.f);
    // Changed after the box was made, so the report must carry the shape's filter as it is now,
    // not the one it was created with.
    box->SetShapeSimulationFilter(0, {2u, 0u, 0u, 0u});
    Run(200);
    // An ASSERT, since the lines below index the two entries.
    ASSERT_EQ(triggerSink.triggers.size(), 2u);
    EXPECT_EQ(triggerSink.triggers[0].uStatus, GameServices::TriggerInfo::kStatusEnter);
    EXPECT_EQ(triggerSink.triggers[0].pOtherPhysicActor, box);
    EXPECT_EQ(triggerSink.triggers[0].otherSimulationFilter.word0, 2u);
    EXPECT_EQ(triggerSink.triggers[1].uStatus, GameServices::TriggerInfo::kStatusLeave);
    // the trigger did not stop the box
    EXPECT_LT(box->GetGlobalPosition().z, 0.5f);
    // rays pass through triggers
    RaycastHit hit;
    ASSERT_TRUE(scene.Raycast({0.f, -60.f, 10.f}, {0.f, 0.f, -1.f}, 20.f, hit));
    EXPECT_NE(hit.actor, trigger);
}

// A car-sized box driven straight through a stage gate's trigger box, far bigger than the car:
// it enters once and leaves once, however deep inside it is on the way (a deep body has few or
// no contact points some steps, a portal must not lose it there).
TEST_F(StageFixture, ABodyDrivenThroughABigTriggerEntersAndLeavesOnce)
{
    struct Case {
        const char* pName;
        float fSpeed; // m/s along the gate's depth
        float fYaw;   // rad, the gate turned about Z
    };
    const Case cases[] = {{"slow", 5.f, 0.f}, {"fast", 40.f, 0.f}, {"turned gate", 12.f, 0.7f}};
    for (const Case& c : cases) {
        RecordingSink triggerSink;
        Math::Matrix34 pose = Math::Matrix34::FromQuaternion(Math::Quaternion::FromAngleAxis(c.fYaw, {0.f, 0.f, 1.f}));
        pose.translation = {0.f, -80.f, 5.f};
        PhysicActor* trigger = PhysicsFactory::CreateTriggerBox(pose, {20.f, 16.f, 7.5f}, &triggerSink, &scene);
        ASSERT_TRUE(trigger) << c.pName;
        PhysicActor* car = MakeBox(scene, {0.f, -60.f, 5.f}, {1.7f, 4.f, 0.6f}, 1200.f);
        car->SetDisableGravity(true);
        car->SetLinearVelocity({0.f, -c.fSpeed, 0.f});
        // The 40 m take it from y = -60 to y = -100, past the gate at -80, and the 20 extra steps
        // cover rounding down. At 12 m/s that is 333 + 20 = 353 steps; at 40 m/s the car moves 0.4
        // m per step.
        Run(static_cast<int>(40.f / c.fSpeed * 100.f) + 20); // 40 m at 100 steps a second
        std::vector<uint32_t> statuses;
        for (const GameServices::TriggerInfo& info : triggerSink.triggers)
            statuses.push_back(info.uStatus);
        // Comparing the whole list catches a wrong order as well as a second enter or leave, which
        // a flickering overlap in the middle of the gate would cause.
        EXPECT_EQ(statuses, (std::vector<uint32_t>{GameServices::TriggerInfo::kStatusEnter,
                                                   GameServices::TriggerInfo::kStatusLeave}))
            << c.pName;
        // The scene lives on through the loop while the sink ends with this pass, so the trigger
        // that points at it has to go now; the next car also starts from the same spot.
        scene.DestroyActor(car);
        scene.DestroyActor(trigger);
    }
}

// A car passing through the others after a respawn has its collisions disabled: it goes
// through a wall without a touch, yet the start line's and the checkpoints' trigger volumes
// still see it go in and come out.
TEST_F(StageFixture, ABodyWithCollisionsDisabledPassesWallsButNotTriggers)
{
    RecordingSink triggerSink;
    Math::Matrix34 gate;
    gate.translation = {0.f, -80.f, 5.f};
    PhysicActor* trigger = PhysicsFactory::CreateTriggerBox(gate, {20.f, 4.f, 7.5f}, &triggerSink, &scene);
    ASSERT_TRUE(trigger);
    // a solid wall across the way, 5 m before the gate
    ActorDesc wallDesc;
    wallDesc.scene = &scene;
    wallDesc.name = "wall";
    wallDesc.globalPose.translation = {0.f, -70.f, 5.f};
    RecordingSink wallSink;
    wallDesc.reportSink = &wallSink;
    ShapeDesc wallShape;
    wallShape.type = ShapeType::Box;
    wallShape.dimensions = {20.f, 1.f, 10.f};
    wallShape.simulationFilter.word0 = 1;
    wallDesc.shapes.push_back(wallShape);
    PhysicActor* wall = scene.CreateActor(wallDesc);
    ASSERT_TRUE(wall);
    // Asks for reports with all bits set, here and for the car, so that the empty lists at the end
    // mean that nothing touched and not that nobody asked.
    wall->SetContactReportFlags(~0u);

    RecordingSink carSink;
    PhysicActor* car = MakeBox(scene, {0.f, -60.f, 5.f}, {1.7f, 4.f, 0.6f}, 1200.f, &carSink);
    car->SetContactReportFlags(~0u);
    car->SetDisableGravity(true);
    car->SetDisableCollision(true);
    const float fSpeed = 10.f; // m/s towards -y
    car->SetLinearVelocity({0.f, -fSpeed, 0.f});
    Run(400); // 40 m: through the wall and the gate, out beyond both

    std::vector<uint32_t> statuses;
    for (const GameServices::TriggerInfo& info : triggerSink.triggers) {
        statuses.push_back(info.uStatus);
        EXPECT_EQ(info.pOtherPhysicActor, car);
    }
    EXPECT_EQ(statuses, (std::vector<uint32_t>{GameServices::TriggerInfo::kStatusEnter,
                                               GameServices::TriggerInfo::kStatusLeave}));
    // nothing touched, nothing pushed: 40 m at 10 m/s, straight on
    EXPECT_TRUE(wallSink.collisions.empty());
    EXPECT_TRUE(carSink.collisions.empty());
    // 400 steps at 10 m/s are 40 m, from -60 to -100. A brush with the wall or the trigger would
    // have cost some of that way or of the speed.
    EXPECT_NEAR(car->GetGlobalPosition().y, -100.f, 0.05f);
    EXPECT_NEAR(car->GetGlobalPosition().x, 0.f, 1e-3f);
    EXPECT_NEAR(car->GetLinearVelocity().y, -fSpeed, 1e-3f);
}

// Destroys a body between the step that collects its report and the delivery, so a report must not
// be handed out for an actor that no longer exists.
TEST_F(StageFixture, DestroyedActorsDropTheirPendingReports)
{
    RecordingSink sink;
    // Half the height is 0.5, so at 0.49 the box starts 1 cm inside the ground and touches it in
    // the very first step.
    PhysicActor* box = MakeBox(scene, {0.f, -80.f, 0.49f}, {1.f, 1.f, 1.f}, 5.f, &sink);
    scene.Simulate(PhysicsManager::kStepSeconds);
    scene.DestroyActor(box);
    scene.DeliverReports();
    EXPECT_TRUE(sink.collisions.empty());
    // The one actor left is the stage.
    EXPECT_EQ(scene.GetActorCount(), 1u);
}

// Tests the switches side by side in one run of 1 s; the boxes stand 10 m apart so that they do
// not disturb one another.
TEST_F(StageFixture, BodySwitches)
{
    PhysicActor* floating = MakeBox(scene, {10.f, -20.f, 3.f}, {1.f, 1.f, 1.f}, 5.f);
    floating->SetDisableGravity(true);
    PhysicActor* ghost = MakeBox(scene, {20.f, -20.f, 3.f}, {1.f, 1.f, 1.f}, 5.f);
    ghost->SetDisableCollision(true);
    PhysicActor* spinner = MakeBox(scene, {30.f, -20.f, 3.f}, {1.f, 1.f, 1.f}, 5.f);
    spinner->SetDisableGravity(true);
    // The limit is set before the much higher spin of 50 rad/s, which has to be held to 2.
    spinner->SetMaxAngularVelocity(2.f);
    spinner->SetAngularVelocity({0.f, 0.f, 50.f});
    PhysicActor* kinematic = MakeBox(scene, {40.f, -20.f, 3.f}, {1.f, 1.f, 1.f}, 5.f);
    kinematic->SetKinematic(true);
    // A kinematic body follows its target and not the forces on it: it ends 1 m along at the
    // target, and its height is unchanged although gravity is on for it.
    Math::Matrix34 target;
    target.translation = {40.f, -21.f, 3.f};
    kinematic->SetKinematicTarget(target);
    Run(100);
    EXPECT_NEAR(floating->GetGlobalPosition().z, 3.f, 1e-4f);
    // In 1 s it falls about 4.9 m, from z = 3 to about -1.9, with nothing to hold it.
    EXPECT_LT(ghost->GetGlobalPosition().z, -1.f) << "falls through the ground";
    EXPECT_LE(spinner->GetAngularVelocity().Length(), 2.001f);
    EXPECT_NEAR(kinematic->GetGlobalPosition().y, -21.f, 1e-4f);
    EXPECT_NEAR(kinematic->GetGlobalPosition().z, 3.f, 1e-4f);
}

// The physics moves the body about its centre of mass, while callers see the actor's frame.
// Shifting the centre must leave the frame where it is, and poses must be converted between the
// two from then on.
TEST_F(StageFixture, CentreOfMassMovesTheBodyNotTheActorFrame)
{
    PhysicActor* box = MakeBox(scene, {0.f, -100.f, 2.f}, {2.f, 1.f, 1.f}, 10.f);
    box->SetDisableGravity(true);
    Math::Matrix34 cm;
    cm.translation = {0.5f, 0.f, 0.f};
    box->SetCMassLocalPose(cm);
    EXPECT_NEAR(box->GetGlobalPosition().x, 0.f, 1e-5f);
    EXPECT_NEAR(box->GetCMassLocalPose().translation.x, 0.5f, 1e-6f);
    // a spin about the centre of mass keeps that point still and moves the actor origin
    box->SetAngularVelocity({0.f, 0.f, 1.f});
    // 157 steps at 1 rad/s turn the box by 1.57 rad, a quarter turn. The origin starts 0.5 m on
    // the -X side of the still centre and so ends about 0.5 m on its -Y side, near y = -100.5.
    Run(157);
    const Math::Vector3 p = box->GetGlobalPosition();
    EXPECT_NEAR((p - Math::Vector3(0.5f, -100.f, 2.f)).Length(), 0.5f, 1e-3f);
    EXPECT_LT(p.y, -100.3f);
    // rays still hit the shape where the actor frame puts it
    RaycastHit hit;
    QueryFilter boxOnly;
    // Bit 1 is the group of the helper's boxes, so the ground below cannot answer for a box that
    // was missed.
    boxOnly.word0 = 1u << 1;
    EXPECT_TRUE(scene.Raycast({p.x, p.y, 10.f}, {0.f, 0.f, -1.f}, 20.f, hit, boxOnly));
}

// Hangs two equal bars 5 m apart, one on a joint that cannot break and one on a joint too weak for
// it.
TEST_F(StageFixture, HingeLimitHoldsAndBreakForceBreaks)
{
    // a 1 m bar hanging from a world hinge about X, limited to +-0.3 rad, released at rest
    auto makePendulum = [&](float fX, float fBreakForce) {
        PhysicActor* bar = MakeBox(scene, {fX, -200.f, 5.f}, {0.1f, 1.f, 0.1f}, 2.f);
        JointDesc j;
        j.scene = &scene;
        j.name = "Joint";
        j.type = JointType::Hinge;
        j.actors[0] = bar;
        // The first anchor is in the bar's frame, at one end. No second actor is given, so the
        // second anchor is a point in the world; -200 + 0.5 = -199.5 makes the two meet at the
        // start.
        j.localAnchor[0] = {0.f, 0.5f, 0.f};
        j.localAnchor[1] = {fX, -199.5f, 5.f};
        j.hingeLimit.lower = -0.3f;
        j.hingeLimit.upper = 0.3f;
        j.breakForce = fBreakForce;
        Joint* pJoint = nullptr;
        // EXPECT and not ASSERT, because a GoogleTest ASSERT returns without a value and this
        // lambda returns a pair.
        EXPECT_EQ(PhysicsFactory::CreateJoint(j, &pJoint), 0);
        return std::make_pair(bar, pJoint);
    };
    auto [bar, joint] = makePendulum(0.f, FLT_MAX);
    // The bar weighs 2 * 9.81 = 19.6 N, well above the break force of 5, so its weight alone is
    // enough to break the joint.
    auto [weakBar, weakJoint] = makePendulum(5.f, 5.f);
    Run(200);
    EXPECT_FALSE(joint->IsBroken());
    const Math::Vector3 p = bar->GetGlobalPosition();
    EXPECT_NEAR(p.x, 0.f, 0.01f);
    // the bar hangs at the limit: its centre is 0.5 m from the pivot, 0.3 rad below level
    EXPECT_NEAR(p.z, 5.f - 0.5f * std::sin(0.3f), 0.03f);
    EXPECT_TRUE(weakJoint->IsBroken());
    // Once the joint is broken the bar falls freely, well below the lowest point the limit would
    // allow.
    EXPECT_LT(weakBar->GetGlobalPosition().z, 4.f);
    // an actor's joints go when it is destroyed
    scene.DestroyActor(bar);
    // The joint of the destroyed bar is gone. The one left is the broken joint, which still counts
    // until it is removed.
    EXPECT_EQ(scene.GetJointCount(), 1u);
}

// Runs the same hanging bar with two joint types and checks that the anchor point stays together
// and that the swing stops within the limit.
TEST_F(StageFixture, SixAxisAndConeJointsKeepTheAnchorTogether)
{
    for (JointType type : {JointType::SixAxis, JointType::Cone}) {
        PhysicActor* bar = MakeBox(scene, {60.f, -300.f, 5.f}, {0.1f, 1.f, 0.1f}, 2.f);
        JointDesc j;
        j.scene = &scene;
        j.type = type;
        j.actors[0] = bar;
        j.localAnchor[0] = {0.f, 0.5f, 0.f};
        j.localAnchor[1] = {60.f, -299.5f, 5.f};
        j.localAxis[0] = j.localAxis[1] = {0.f, 1.f, 0.f};
        j.localNormal[0] = j.localNormal[1] = {1.f, 0.f, 0.f};
        j.coneYAngle = 0.5f;
        j.coneZAngle = 0.5f;
        j.swing1Limited = j.swing2Limited = true;
        j.swing1.lower = j.swing2.lower = -0.4f;
        j.swing1.upper = j.swing2.upper = 0.4f;
        Joint* pJoint = nullptr;
        ASSERT_EQ(PhysicsFactory::CreateJoint(j, &pJoint), 0);
        Run(200);
        const Math::Matrix34 pose = bar->GetGlobalPose();
        const Math::Vector3 anchor = pose.TransformPoint({0.f, 0.5f, 0.f});
        // The bar's end is worked out from its pose and compared with the fixed point in the
        // world, so a joint that drifts or stretches by over 2 cm fails.
        EXPECT_NEAR((anchor - Math::Vector3(60.f, -299.5f, 5.f)).Length(), 0.f, 0.02f);
        // it swung down but no further than its limit allows
        EXPECT_LT(pose.translation.z, 5.f - 0.1f);
        // The larger of the two limits is 0.5 rad, and 0.55 leaves some give: the centre may sink
        // by 0.5 * sin(0.55) = 0.26 m. The check above asks for at least 0.1 m, so a joint that is
        // stuck fails too.
        EXPECT_GT(pose.translation.z, 5.f - 0.5f * std::sin(0.55f));
        // The next type hangs its bar in the same place, so this one has to go first; its joint
        // goes with it.
        scene.DestroyActor(bar);
    }
}

// A parameter that was not set gives the caller's default and logs a warning, while a set one
// gives its own value. A joint with no actors is refused with an error code.
TEST(PhysicsJointTest, UnsetParameterWarnsAndUsesTheDefault)
{
    Core::LogCapture log;
    WrapperParam<float> p;
    EXPECT_FLOAT_EQ(p.GetIfValid(2.5f), 2.5f);
    EXPECT_TRUE(log.Contains("a physics parameter is not valid", Core::LOG_WARNING));
    p = 1.f;
    EXPECT_FLOAT_EQ(p.GetIfValid(2.5f), 1.f);
    PhysicsScene scene;
    JointDesc j;
    j.scene = &scene;
    j.type = JointType::Hinge;
    // Starts from a pointer that is not null, so the check for null proves that the failed call
    // writes to it. It must not be dereferenced.
    Joint* pJoint = reinterpret_cast<Joint*>(1);
    EXPECT_EQ(PhysicsFactory::CreateJoint(j, &pJoint), 0x10000);
    EXPECT_EQ(pJoint, nullptr);
}

namespace {
// Stands in for a game's rule that derives flags from a material's name.
uint32_t TestFlags(const char* pName) { return std::string(pName).find("$LINE") != std::string::npos ? 0x20000u : 0x1u; }
} // namespace

// Shows that a material keeps its own flags apart from those of the callback, so the callback can
// be changed or removed at any time without losing them.
TEST(PhysicalMaterialTest, FlagCallbackGivesFlagsByName)
{
    PhysicalMaterialManager* pManager = GetPhysicalMaterialManager();
    PhysicalMaterial* pBefore = pManager->GetOrCreate("FlagTest_Road$LINE", 0.9f, 0.f, 0x400000u);
    EXPECT_EQ(pBefore->GetFlags(), 0x400000u);
    pManager->RegisterGenerateFlagCallback(&TestFlags);
    // The callback's flags are added to the material's own: 0x400000 with 0x20000 gives 0x420000.
    EXPECT_EQ(pBefore->GetFlags(), 0x420000u) << "existing materials follow the new callback";
    PhysicalMaterial* pAfter = pManager->GetOrCreate("FlagTest_Grass", 0.5f);
    EXPECT_EQ(pAfter->GetFlags(), 0x1u);
    // Asking again for a known name gives the same material, and the new friction of 0.1 is
    // ignored.
    EXPECT_EQ(pManager->GetOrCreate("FlagTest_Grass", 0.1f), pAfter);
    EXPECT_FLOAT_EQ(pAfter->GetDynamicFriction(), 0.5f);
    // The manager is shared with other tests, so the callback must be taken out again or materials
    // they create would get its flags as well.
    pManager->RegisterGenerateFlagCallback(nullptr);
    EXPECT_EQ(pBefore->GetFlags(), 0x400000u);
    pAfter->SetFriction(-1.f, NAN);
    // Friction that is negative or not a number is not taken over; the dynamic value reads 0
    // afterwards.
    EXPECT_EQ(pAfter->GetDynamicFriction(), 0.f);
}

// Uses a free fall as a clock: with no ground in this scene the box's speed is gravity times the
// simulated time.
TEST(PhysicsManagerTest, StepsAtTenMillisecondsScaledByTheTimeFactor)
{
    // The instance is shared by the process, so it is renewed here for a known start and again at
    // the end, so that later tests do not find this box.
    PhysicsManager::ResetInstance();
    PhysicsManager* pManager = PhysicsManager::GetInstance();
    EXPECT_FLOAT_EQ(PhysicsManager::kStepSeconds, 0.01f);
    EXPECT_FLOAT_EQ(pManager->GetScene()->GetGravity().z, -9.81f);
    PhysicActor* box = MakeBox(*pManager->GetScene(), {0.f, 0.f, 100.f}, {1.f, 1.f, 1.f}, 1.f);
    for (int i = 0; i < 100; ++i)
        pManager->Step();
    pManager->DeliverReports();
    EXPECT_EQ(pManager->GetStepCount(), 100u);
    EXPECT_NEAR(box->GetLinearVelocity().z, -9.81f, 1e-3f);
    pManager->SetTimeFactor(0.5f);
    for (int i = 0; i < 100; ++i)
        pManager->Step();
    // At half speed, 100 more steps add only 0.5 s, which makes 1.5 s of fall in total.
    EXPECT_NEAR(box->GetLinearVelocity().z, -9.81f * 1.5f, 1e-3f);
    pManager->SetTimeFactor(NAN);
    // A factor that is not a number falls back to 1, so it cannot reach the step length and spoil
    // the positions of the bodies.
    EXPECT_FLOAT_EQ(pManager->GetTimeFactor(), 1.f);
    EXPECT_EQ(pManager->IsSimulating(), 0u);
    PhysicsManager::ResetInstance();
    EXPECT_EQ(PhysicsManager::GetInstance()->GetScene()->GetActorCount(), 0u);
}

// Fires a small box at a wall 5 cm thick. It covers 10 m in about seven steps, and 20 steps would
// take it 30 m, far behind the wall, if it were not stopped.
TEST_F(StageFixture, FastBodiesDoNotTunnelThroughThinWalls)
{
    ActorDesc wallDesc;
    wallDesc.scene = &scene;
    wallDesc.globalPose.translation = {0.f, -500.f, 2.f};
    ShapeDesc wallShape;
    // The shape's type is not set, so the wall depends on the default type of ShapeDesc.
    wallShape.dimensions = {10.f, 0.05f, 4.f};
    wallDesc.shapes.push_back(wallShape);
    ASSERT_TRUE(scene.CreateActor(wallDesc));
    PhysicActor* bullet = MakeBox(scene, {0.f, -490.f, 2.f}, {0.3f, 0.3f, 0.3f}, 1.f);
    bullet->SetDisableGravity(true);
    bullet->SetLinearVelocity({0.f, -150.f, 0.f}); // 1.5 m per step, five times its size
    Run(20);
    // The wall stands at -500, so a value above that means the box is still on the side it came
    // from.
    EXPECT_GT(bullet->GetGlobalPosition().y, -500.f);
}

// A small fast body is swept along its step: pressed into the ground it stays where it
// started however far it was thrown, falling on the ground it stops on it, clear of the
// ground or dragged along it (into it by less than its sphere's radius) it travels its whole
// step. The ground near the origin is flat at z = 0.
TEST_F(StageFixture, SweptBodiesStopOnlyWhereTheyMeetSomething)
{
    struct Case {
        const char* pName;
        Math::Vector3 start;    // m, centre of a 1 cm box (a swept sphere of 4 mm)
        Math::Vector3 velocity; // m/s
        Math::Vector3 min;      // m, where the body may be after one step
        Math::Vector3 max;
    };
    // One step is 0.01 s, so 300 m/s is 3 m. The falling body would move 2 cm down from 12 mm and
    // end below the ground, but must stop near its half height of 5 mm. The dragged one sinks 2 mm
    // from 5 mm, so its 4 mm sphere is only 1 mm deep and must not be held back.
    const Case cases[] = {
        {"pressed into the ground, thrown 3 m along it", {0.f, -10.f, 0.003f}, {300.f, 0.f, -30.f},
         {-0.01f, -10.01f, -0.01f}, {0.01f, -9.99f, 0.01f}},
        {"falling onto the ground from 12 mm", {0.f, -20.f, 0.012f}, {0.f, 0.f, -2.f}, {-0.01f, -20.01f, 0.002f},
         {0.01f, -19.99f, 0.0065f}},
        {"skimming 5 cm over the ground", {0.f, -30.f, 0.05f}, {300.f, 0.f, 0.f}, {2.9f, -30.01f, 0.04f},
         {3.01f, -29.99f, 0.06f}},
        // a part hanging from a car, dragged over the road: it cannot pass through it
        {"resting on the ground, dragged 3 m along it", {0.f, -40.f, 0.005f}, {300.f, 0.f, -0.2f},
         {2.9f, -40.01f, -0.01f}, {3.01f, -39.99f, 0.01f}},
    };
    for (const Case& c : cases) {
        PhysicActor* body = MakeBox(scene, c.start, {0.01f, 0.01f, 0.01f}, 0.01f);
        ASSERT_TRUE(body) << c.pName;
        body->SetLinearVelocity(c.velocity);
        // A single step, since the ranges describe one sweep; in further steps friction and
        // contacts would change the result.
        Run(1);
        const Math::Vector3 at = body->GetGlobalPosition();
        EXPECT_TRUE(at.x >= c.min.x && at.y >= c.min.y && at.z >= c.min.z && at.x <= c.max.x && at.y <= c.max.y &&
                    at.z <= c.max.z)
            << c.pName << ": at (" << at.x << ", " << at.y << ", " << at.z << ")";
        // Clears the scene so the next case has only its own body.
        scene.DestroyActor(body);
    }
}

// A body held to another by a joint moves with it and is not swept on its own: two parts
// hinged together, pressed into the ground and thrown along it, travel their step, where a
// free body pressed in the same way stays where it started.
TEST_F(StageFixture, BodiesHeldByAJointAreNotSwept)
{
    PhysicActor* free = MakeBox(scene, {0.f, -10.f, 0.003f}, {0.01f, 0.01f, 0.01f}, 0.01f);
    PhysicActor* held = MakeBox(scene, {0.f, -14.f, 0.003f}, {0.01f, 0.01f, 0.01f}, 0.01f);
    PhysicActor* holder = MakeBox(scene, {0.f, -14.05f, 0.003f}, {0.01f, 0.01f, 0.01f}, 0.01f);
    ASSERT_TRUE(free && held && holder);
    JointDesc j;
    j.scene = &scene;
    j.name = "Hold";
    j.type = JointType::Hinge;
    j.actors[0] = held;
    j.actors[1] = holder;
    // Both anchors name the same point, -14 - 0.025 and -14.05 + 0.025, which is -14.025. The
    // joint so starts without strain and does not pull the parts about in the only step that runs.
    j.localAnchor[0] = {0.f, -0.025f, 0.f};
    j.localAnchor[1] = {0.f, 0.025f, 0.f};
    Joint* pJoint = nullptr;
    ASSERT_EQ(PhysicsFactory::CreateJoint(j, &pJoint), 0);
    // All three get the same throw from the same depth, so the joint is the one thing that sets
    // the free body apart.
    for (PhysicActor* body : {free, held, holder})
        body->SetLinearVelocity({300.f, 0.f, -30.f});
    Run(1);
    EXPECT_LT(free->GetGlobalPosition().x, 0.01f) << "a free body pressed into the ground stays";
    // The full step would be 3 m; 1 m leaves room for friction but is far beyond where a body that
    // was held back would be.
    EXPECT_GT(held->GetGlobalPosition().x, 1.f) << "a held body was swept back on its own";
    EXPECT_GT(holder->GetGlobalPosition().x, 1.f);
}

// Covers reading a material from text or file, counting its loads, which values win when a name
// comes up again, and the messages for damaged texts.
TEST(PhysicalMaterialTest, MaterialFilesLoadOnceAndRejectDamage)
{
    PhysicalMaterialManager* pManager = GetPhysicalMaterialManager();
    // The second argument is the name used in messages and the third is the material's name when
    // the text gives none; here the text has a name, so the third is not used.
    PhysicalMaterial* pIce = pManager->Parse("qormaterial 1\n# slippery\nname FileTest_Ice\nfriction 0.1\nrestitution 0.05\nflags 0x4000\n",
                                             "ice.pmc", "ignored");
    ASSERT_NE(pIce, nullptr);
    EXPECT_EQ(pIce->GetName(), "FileTest_Ice");
    EXPECT_FLOAT_EQ(pIce->GetDynamicFriction(), 0.1f);
    EXPECT_FLOAT_EQ(pIce->GetRestitution(), 0.05f);
    EXPECT_EQ(pIce->GetFlags(), 0x4000u);
    EXPECT_EQ(pManager->GetLoadCount(pIce), 1u);
    // a file without a name takes its stem; a second load gives the same material
    const std::string path = ::testing::TempDir() + "/FileTest_Mud.pmc";
    {
        // The inner scope closes the stream, so the text is on disk before Load reads it.
        std::ofstream f(path);
        f << "qormaterial 1\nfriction 0.55\n";
    }
    PhysicalMaterial* pMud = pManager->Load(path);
    ASSERT_NE(pMud, nullptr);
    EXPECT_EQ(pMud->GetName(), "FileTest_Mud");
    // Loading the same file again gives the same material and only raises its load count.
    EXPECT_EQ(pManager->Load(path), pMud);
    EXPECT_EQ(pManager->GetLoadCount(pMud), 2u);
    pManager->Release(pMud);
    pManager->Release(pMud);
    // One release more than there were loads: the unsigned count must stay at 0 and not wrap round
    // to a huge number.
    pManager->Release(pMud);
    EXPECT_EQ(pManager->GetLoadCount(pMud), 0u);
    EXPECT_EQ(pManager->Find("FileTest_Mud"), pMud) << "released materials stay for their users";

    // A material a level named before its file was read takes the file's values at the first
    // load (a menu level's floor named "Tarmac" must not leave the stage's tarmac without its flags);
    // a later file of the same name changes nothing.
    PhysicalMaterial* pNamed = pManager->GetOrCreate("FileTest_Floor", 1.f, 0.f, 0u);
    ASSERT_NE(pNamed, nullptr);
    // The material exists but no file has been read for it, so the first file with this name may
    // still set its values.
    EXPECT_EQ(pNamed->GetFlags(), 0u);
    EXPECT_EQ(pManager->Parse("qormaterial 1\nname FileTest_Floor\nfriction 0.8\nrestitution 0.1\nflags 0x400000\n",
                              "floor.pmc", "x"),
              pNamed);
    EXPECT_EQ(pNamed->GetFlags(), 0x400000u);
    EXPECT_FLOAT_EQ(pNamed->GetDynamicFriction(), 0.8f);
    EXPECT_FLOAT_EQ(pNamed->GetRestitution(), 0.1f);
    EXPECT_EQ(pManager->Parse("qormaterial 1\nname FileTest_Floor\nfriction 0.2\nflags 0x8\n", "other.pmc", "x"), pNamed);
    EXPECT_EQ(pNamed->GetFlags(), 0x400000u) << "the first file read stays what the material is";
    EXPECT_FLOAT_EQ(pNamed->GetDynamicFriction(), 0.8f);

    // One fault per case, each with its line and its own message.
    struct Case {
        const char* name;
        const char* text;
        int iLine;
        const char* what;
    };
    const char* kHeader = "expected header 'qormaterial 1'";
    const Case cases[] = {
        {"empty", "", 0, kHeader},
        {"no header", "friction 1\n", 1, kHeader},
        {"wrong version", "qormaterial 2\n", 1, kHeader},
        {"negative friction", "qormaterial 1\nfriction -1\n", 2, "bad number"},
        {"nan friction", "qormaterial 1\nfriction nan\n", 2, "bad number"},
        {"friction with junk", "qormaterial 1\nfriction 1x\n", 2, "bad number"},
        {"restitution above one", "qormaterial 1\nrestitution 1.01\n", 2, "bad number"},
        {"negative restitution", "qormaterial 1\nrestitution -0.01\n", 2, "bad number"},
        {"flags too wide", "qormaterial 1\n# wide\nflags 0x100000000\n", 3, "bad flag word"},
        {"negative flags", "qormaterial 1\nflags -1\n", 2, "bad flag word"},
        {"signed flags", "qormaterial 1\nflags +1\n", 2, "bad flag word"},
        {"flags with junk", "qormaterial 1\nflags 12x\n", 2, "bad flag word"},
        {"unknown key", "qormaterial 1\ncolour red\n", 2, "unknown key"},
        {"two values", "qormaterial 1\nfriction 1 2\n", 2, "expected 'KEY VALUE'"},
    };
    for (const Case& c : cases) {
        Core::LogCapture log;
        // The fallback name is the same for the whole loop, so one lookup further down can show
        // that no refused text left a material behind.
        EXPECT_EQ(pManager->Parse(c.text, c.name, "FileTest_Bad"), nullptr) << c.name;
        const std::string sExpected =
            std::string("physical material ") + c.name + " line " + std::to_string(c.iLine) + ": " + c.what;
        EXPECT_TRUE(log.Contains(sExpected, Core::LOG_ERROR)) << sExpected;
        EXPECT_EQ(log.Count(Core::LOG_ERROR), 1u) << c.name;
    }
    {
        Core::LogCapture log;
        EXPECT_EQ(pManager->Parse("qormaterial 1\nfriction 1\n", "nameless", ""), nullptr);
        EXPECT_TRUE(log.Contains("physical material nameless line 2: the material has no name", Core::LOG_ERROR));
    }
    // the edges of each range are accepted
    PhysicalMaterial* pEdge = pManager->Parse(
        "qormaterial 1\nname FileTest_Edges\nfriction 0\nrestitution 1\nflags 4294967295\n", "edges.pmc", "x");
    // Friction 0, restitution 1 and the widest flag word are still allowed. The flags are written
    // in decimal here, so both that and the 0x form are read.
    ASSERT_NE(pEdge, nullptr);
    EXPECT_FLOAT_EQ(pEdge->GetDynamicFriction(), 0.f);
    EXPECT_FLOAT_EQ(pEdge->GetRestitution(), 1.f);
    EXPECT_EQ(pEdge->GetFlags(), 0xFFFFFFFFu);
    EXPECT_EQ(pManager->Find("FileTest_Bad"), nullptr);
    Core::LogCapture log;
    // A file that cannot be opened gives null and an error, just as a damaged one does.
    EXPECT_EQ(pManager->Load("/nonexistent/none.pmc"), nullptr);
    EXPECT_TRUE(log.Contains("cannot read", Core::LOG_ERROR));
}
