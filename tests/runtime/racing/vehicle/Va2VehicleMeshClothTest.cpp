// The vehicle's drawn model and its cloth collisions: a car only starts with a mesh that
// names a model, and every frame it hands each cloth of the level three spheres along its
// body and a capsule joining the front two, placed with the car's pose.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "platform/object/ObjectFactory.h"
#include "platform/physics/ClothTemplate.h"
#include "platform/render/MeshComponent.h"
#include "platform/render/SceneGraph.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/vehicle/Va2BuiltCar.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

using namespace Brenmor;

namespace {

constexpr float kYaw = 0.5f; // rad about +Z
const Math::Vector3 kCarPos{3.f, -2.f, 0.75f};

// A built car turned kYaw about Z at kCarPos, its vehicle component initialised, not started,
// and the other actors a test adds.
class CarScene {
public:
    CarScene()
    {
        Graphics::Scene::GetInstance().Reset();
        m_pCar = std::make_unique<Va2Test::BuiltCar>("ClothCar");
        m_pCar->m_pCar->SetLocalTransform(
            Math::Matrix34::FromQuaternion(Math::Quaternion::FromAngleAxis(kYaw, {0.f, 0.f, 1.f}), kCarPos));
        m_pCar->AddToCar<Va2VehicleRaceStats>();
        m_pVehicle = m_pCar->AddToCar<Va2Vehicle>();
        EXPECT_EQ(0, m_pCar->Start());
        GameServices::CreationDesc desc;
        EXPECT_EQ(0, m_pVehicle->PostObjectInit(desc));
    }
    ~CarScene()
    {
        if (m_bStarted)
            m_pVehicle->Stop(Context());
        for (GameServices::Actor* pActor : m_apOthers)
            GameServices::ObjectFactory::GetInstance()->DestroyActor(pActor);
        m_pCar.reset();
        Graphics::Scene::GetInstance().Reset();
    }

    static Game::GameContext& Context() { return QorTest::EditModeScope::Context(); }
    GameServices::Mesh* CarMesh() const { return GameServices::GetComponent<GameServices::Mesh>(m_pCar->m_pCar); }

    GameServices::Actor* AddActor(const char* pName)
    {
        m_apOthers.push_back(GameServices::ObjectFactory::GetInstance()->CreateActor(StringId(pName)));
        return m_apOthers.back();
    }

    int StartVehicle()
    {
        const int iStatus = m_pVehicle->Start(Context());
        m_bStarted = iStatus == 0;
        return iStatus;
    }

    std::unique_ptr<Va2Test::BuiltCar> m_pCar;
    Va2Vehicle* m_pVehicle = nullptr;
    std::vector<GameServices::Actor*> m_apOthers;
    bool m_bStarted = false;
};

class Va2VehicleMeshCloth : public ::testing::Test, protected CarScene {};

TEST(Va2VehicleMesh, StartNeedsAMeshThatNamesAModel)
{
    struct Case {
        const char* pWhat;
        bool bKeepMesh;
        const char* pModel;
        int iExpected;
    };
    const Case kCases[] = {
        {"mesh with a model", true, "models/cars/car.mdl", 0},
        {"mesh without a model", true, "", 0x10000},
        {"no mesh", false, "", 0x10000},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pWhat);
        CarScene fixture; // a fresh car per case
        GameServices::Mesh* pMesh = fixture.CarMesh();
        ASSERT_NE(nullptr, pMesh);
        pMesh->SetModelPath(c.pModel);
        if (!c.bKeepMesh) {
            ASSERT_TRUE(fixture.m_pCar->m_pCar->RemoveComponent(pMesh));
        }
        EXPECT_EQ(c.iExpected, fixture.StartVehicle());
        // A refused start leaves the car not driving.
        EXPECT_EQ(c.iExpected == 0, fixture.m_pVehicle->GetState(4));
    }
}

// The car's pose applied to a point of the car's frame.
Math::Vector3 CarPoint(float x, float y, float z)
{
    const float c = std::cos(kYaw), s = std::sin(kYaw);
    return {kCarPos.x + x * c - y * s, kCarPos.y + x * s + y * c, kCarPos.z + z};
}

void ExpectSphere(const GameServices::ClothTemplate::Sphere& sphere, const Math::Vector3& vCenter, float fRadius,
                  const char* pWhat)
{
    EXPECT_NEAR(vCenter.x, sphere.vCenter.x, 1e-4f) << pWhat;
    EXPECT_NEAR(vCenter.y, sphere.vCenter.y, 1e-4f) << pWhat;
    EXPECT_NEAR(vCenter.z, sphere.vCenter.z, 1e-4f) << pWhat;
    EXPECT_FLOAT_EQ(fRadius, sphere.fRadius) << pWhat;
}

TEST_F(Va2VehicleMeshCloth, EveryClothGetsTheBodySpheresAndTheFrontCapsuleEachFrame)
{
    GameServices::ClothTemplate* apCloths[2] = {
        QorTest::AddComponent<GameServices::ClothTemplate>(*AddActor("Flag")),
        nullptr,
    };
    AddActor("Bare"); // an actor without cloth is passed over
    apCloths[1] = QorTest::AddComponent<GameServices::ClothTemplate>(*AddActor("Banner"));
    ASSERT_EQ(0, StartVehicle());

    struct Expected {
        const char* pWhat;
        Math::Vector3 vCenter;
        float fRadius;
    };
    const Expected kSpheres[] = {
        {"front", CarPoint(0.f, -1.2f, 0.2f), 0.75f},
        {"middle", CarPoint(0.f, -0.2f, 0.45f), 0.925f},
        {"rear", CarPoint(0.f, 1.1f, 0.45f), 0.9f},
    };
    // Two frames: the second frame's shapes replace the first's instead of piling up.
    for (int iFrame = 0; iFrame < 2; ++iFrame) {
        SCOPED_TRACE(iFrame);
        Context().BeginFrame(0.01f);
        ASSERT_EQ(0, m_pVehicle->Manage(Context()));
        for (const GameServices::ClothTemplate* pCloth : apCloths) {
            const auto& spheres = pCloth->GetCollisionSpheres();
            ASSERT_EQ(3u, spheres.size());
            for (size_t i = 0; i < 3; ++i)
                ExpectSphere(spheres[i], kSpheres[i].vCenter, kSpheres[i].fRadius, kSpheres[i].pWhat);
            const auto& capsules = pCloth->GetCollisionCapsules();
            ASSERT_EQ(1u, capsules.size());
            EXPECT_EQ(0, capsules[0].iFirstSphere);  // front
            EXPECT_EQ(1, capsules[0].iSecondSphere); // middle
        }
    }
}

TEST_F(Va2VehicleMeshCloth, AClothMadeAfterTheStartIsNotGiven)
{
    ASSERT_EQ(0, StartVehicle());
    auto* pLate = QorTest::AddComponent<GameServices::ClothTemplate>(*AddActor("LateFlag"));
    Context().BeginFrame(0.01f);
    ASSERT_EQ(0, m_pVehicle->Manage(Context()));
    EXPECT_TRUE(pLate->GetCollisionSpheres().empty());
}

} // namespace
