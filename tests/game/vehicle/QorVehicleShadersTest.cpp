// The car's body shaders on hand-made cars: private material copies per car, the stage's
// dirt textures by surface and weather, the dirt coat and the tyre compound in the shader
// parameters, rain and wipers, and the camera views' interior rendering.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "game/enums/QorMenuEnums.h"
#include "game/enums/QorVehicleEnums.h"
#include "game/enums/QorWeatherEnums.h"
#include "game/race/QorRaceManager.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/QorVehicleShaders.h"
#include "game/world/QorSurfaceLevel.h"
#include "platform/core/Log.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/GuiResources.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "platform/render/Material.h"
#include "tests/support/SameMaterialParameters.h"
#include "platform/render/Renderer.h"
#include "platform/render/SceneGraph.h"
#include "platform/render/WeatherRenderer.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"

using namespace Brenmor;
using Graphics::GraphNode;
using Graphics::Material;
using Graphics::Mesh;
using View = QorGameCameraViewId;

namespace {

constexpr float kPi = 3.14159265f;

// The name goes both to the parser and onto the material, because the shaders later tell glass and
// windscreen apart by file name. A parse failure is reported with EXPECT, since the fatal ASSERT
// macros cannot be used in a function that returns a value; the test then goes on with whatever
// was parsed.
StrongPtr<Material> MakeMaterial(const char* pName, const char* pText)
{
    StrongPtr<Material> p(new Material());
    EXPECT_TRUE(Graphics::ParseMaterial(pText, pName, *p)) << pName;
    p->SetName(pName);
    return p;
}

// Reads a vector parameter for comparison. The result starts at -9 in every component, a value no
// case expects, and a null material or an absent parameter is reported under the parameter's name
// before the caller's own check runs.
Math::Vector4 Vec(const Material* p, const char* pName)
{
    Math::Vector4 v(-9.f, -9.f, -9.f, -9.f);
    EXPECT_TRUE(p && p->GetDefinition().GetVector(StringId(pName), v)) << pName;
    return v;
}

// Used where the expected value comes out of arithmetic: 0.9f - 0.5f is not bit for bit 0.4f.
// Values that must stay untouched are compared with EXPECT_EQ instead, so that even a tiny change
// shows.
void ExpectNear(const Math::Vector4& expected, const Math::Vector4& v)
{
    EXPECT_NEAR(expected.x, v.x, 1e-6f);
    EXPECT_NEAR(expected.y, v.y, 1e-6f);
    EXPECT_NEAR(expected.z, v.z, 1e-6f);
    EXPECT_NEAR(expected.w, v.w, 1e-6f);
}

// The files every test car is built from, shared by all cars as the renderer shares them.
struct SharedMaterials {
    // The four ColorParam values differ from one another so that a write to the wrong component
    // shows: the dirt coat belongs in the third, and 0.25, 0.5 and 0.75 must survive it. The three
    // dirt slots name placeholder paths under dirt/FAKE, which the stage tests look for to see
    // whether a slot was swapped.
    StrongPtr<Material> paint = MakeMaterial("cars/paint.pma", "EFFECT VEHICULEPAINTMASK\n"
                                                               "VECTOR Color 0.2 0.4 0.6 1\n"
                                                               "VECTOR ColorFalloff 0 0 0.1 1\n"
                                                               "VECTOR ColorParam 0.25 0.5 0 0.75\n"
                                                               "VECTOR RainParam 0 0 0 0\n"
                                                               "TEXTURE DirtMap dirt/FAKE/DIRTMAP.PTX\n"
                                                               "TEXTURE DirtNormalMap dirt/FAKE/DIRTNORMALMAP.PTX\n"
                                                               "TEXTURE DirtStructureMap dirt/FAKE/DIRTSTRUCTUREMAP.PTX\n");
    // This glass already blends and starts at an opacity of 0.8, while the windscreen below has no
    // BLEND line and starts at 1. The pair lets the cockpit test see blending switched on and off
    // for one and left alone for the other.
    StrongPtr<Material> glass = MakeMaterial("cars/side_Glass.pma", "EFFECT VEHICLEGENERIC\nBLEND ALPHA\n"
                                                                    "VECTOR DiffuseColor 0.1 0.2 0.3 0.8\n"
                                                                    "VECTOR RainParam 0 0 0 0\n");
    StrongPtr<Material> windscreen = MakeMaterial("cars/front_windscreen.PMA", "EFFECT VEHICLEGENERIC\n"
                                                                               "VECTOR DiffuseColor 0.3 0.3 0.3 1\n"
                                                                               "VECTOR RainParam 0 0 0 0\n");
    StrongPtr<Material> interior = MakeMaterial("cars/interior.pma", "EFFECT VEHICLEGENERIC\nFLOAT Occlusion 1\n"
                                                                     "VECTOR ColorParam 0 0 0 0\n"
                                                                     "VECTOR RainParam 0 0 0 0\n");
    StrongPtr<Material> dash = MakeMaterial("cars/dash.pma", "FLOAT Occlusion 1\n"); // no effect
    // One file per axle: both front wheels use this material and both rear wheels the next. A car
    // therefore ends up with two tyre copies for its four wheels, and a compound set on the front
    // must not reach the rear.
    StrongPtr<Material> frontTyre = MakeMaterial("cars/tyre_front.pma", "EFFECT TIRE\nVECTOR TireType 0 0 0 0\n"
                                                                        "VECTOR CarRight 0 0 0 0\nVECTOR CarUp 0 0 0 0\n");
    StrongPtr<Material> rearTyre = MakeMaterial("cars/tyre_rear.pma", "EFFECT TIRE\nVECTOR TireType 0 0 0 0\n"
                                                                      "VECTOR CarRight 0 0 0 0\nVECTOR CarUp 0 0 0 0\n");
    StrongPtr<Material> lamp = MakeMaterial("cars/lamp.pma", "EFFECT OPTICSFRONT\nVECTOR ColorParam 0 0 0 0\n");
    StrongPtr<Material> steering = MakeMaterial("cars/steering.pma", "EFFECT VEHICLEGENERIC\n");
};

// Adds the same materials in the same order at every level of detail, so a material's index means
// the same at each level. The local strong pointer is gone on return, so the raw pointer handed
// back relies on the parent keeping its child alive.
Mesh* AddMesh(GraphNode* pParent, const char* pName, size_t uLods, std::initializer_list<StrongPtr<Material>> materials)
{
    StrongPtr<Mesh> pMesh(new Mesh(StringId(pName)));
    pMesh->SetLodCount(uLods);
    for (size_t uLod = 0; uLod < uLods; ++uLod)
        for (const StrongPtr<Material>& p : materials)
            pMesh->AddMaterial(p, uLod);
    pParent->AddChild(pMesh.Get());
    return pMesh.Get();
}

GraphNode* AddNode(GraphNode* pParent, const char* pName, const Math::Vector3& position = {})
{
    StrongPtr<GraphNode> pNode(new GraphNode(StringId(pName)));
    Math::Matrix34 m;
    m.translation = position;
    pNode->SetLocalMatrix(m);
    pParent->AddChild(pNode.Get());
    return pNode.Get();
}

// A car actor as the sample car is built: body and cabin meshes with two levels of detail,
// the driver seen from outside, a lamp, the wipers and light pod on its own model; a tyre
// mesh under each wheel actor and the cabin's driver and steering wheel under the crew actor.
struct TestCar {
    // Builds the whole model and both components but runs none of their start-up; that is left to
    // Start, so a test can set surface, weather or other cars first. The vehicle component has to
    // be on the actor, because the shaders refuse to initialise without one.
    TestCar(GameServices::ObjectFactory& factory, const char* pName, const SharedMaterials& m)
    {
        pActor = factory.CreateActor(StringId(pName));
        pRoot = new GraphNode(StringId(pName));
        pActor->SetNode(pRoot.Get());
        pBody = AddMesh(pRoot.Get(), "Body", 2, {m.paint, m.glass, m.windscreen});
        pIntern = AddMesh(pRoot.Get(), "Intern", 2, {m.interior});
        pDash = AddMesh(pIntern, "Dash", 1, {m.dash});
        pOuterHead = AddNode(pRoot.Get(), "PilotHead");
        pOuterHelmet = AddNode(pOuterHead, "Helmet");
        pLightpod = AddNode(pRoot.Get(), "Lightpod");
        pLamp = AddMesh(pRoot.Get(), "Lamp", 1, {m.lamp});
        pWiperLeft = AddNode(pRoot.Get(), "Wiper_Left", {0.3f, -0.9f, 0.4f});
        pWiperRight = AddNode(pRoot.Get(), "Wiper_Right", {-0.3f, -0.9f, 0.4f});
        const char* apWheels[4] = {"front_left_wheel", "front_right_wheel", "rear_left_wheel", "rear_right_wheel"};
        // The order of the names has to match QorTyrePosition, front left 0 to rear right 3, since
        // the tests use one index for both apTyres and the wheel groups. Each wheel's model is a
        // root of its own on a child actor, not a child of pRoot, so the shaders must go through
        // the child actors to find the tyres.
        for (int i = 0; i < 4; ++i) {
            GameServices::Actor* pWheel = factory.CreateActor(StringId(apWheels[i]), 0, pActor);
            nodes.push_back(new GraphNode(StringId("wheel")));
            pWheel->SetNode(nodes.back().Get());
            apTyres[i] = AddMesh(nodes.back().Get(), "Tyre", 2, {i < 2 ? m.frontTyre : m.rearTyre});
        }
        GameServices::Actor* pCrew = factory.CreateActor(StringId("Pilot"), 0, pActor);
        nodes.push_back(new GraphNode(StringId("crew")));
        pCrew->SetNode(nodes.back().Get());
        // The second node called PilotHead, after the one under the car's own model. The shared
        // name is deliberate: the start must pick this one, the cabin's driver, as the head to
        // hide in the cockpit view.
        pInnerHead = AddNode(nodes.back().Get(), "PilotHead");
        pInnerHelmet = AddNode(pInnerHead, "Helmet");
        pSteering = AddMesh(nodes.back().Get(), "SteeringWheel", 1, {m.steering});
        pVehicle = QorTest::AddComponent<QorVehicle>(*pActor);
        pShaders = QorTest::AddComponent<QorVehicleShaders>(*pActor);
    }
    // Initialises and then starts, in that order. A non-zero code from the first step is returned
    // at once and the second is not run, so callers need only assert that the result is 0.
    int Start()
    {
        GameServices::CreationDesc desc;
        if (const int i = pShaders->PostObjectInit(desc))
            return i;
        return pShaders->Start(Context());
    }
    // The context must take the new time step before Manage runs, because the wiper clock advances
    // by it. The default of 0.1 s is what the frame counts in the wiper test are worked out from.
    void Frame(float fDt = 0.1f)
    {
        Context().BeginFrame(fDt);
        EXPECT_EQ(0, pShaders->Manage(Context()));
    }
    static Game::GameContext& Context() { return QorTest::EditModeScope::Context(); }
    Material* Paint() const { return pBody->GetMaterial(0); }
    Material* Glass() const { return pBody->GetMaterial(1); }
    Material* Windscreen() const { return pBody->GetMaterial(2); }
    Material* Interior() const { return pIntern->GetMaterial(0); }
    // The blade's turn about the z axis in radians, read back from where the local x axis points.
    // For a pure turn by an angle a that axis is (cos a, sin a, 0), and atan2 returns a within -pi
    // to pi.
    static float Angle(const GraphNode* pWiper)
    {
        const Math::Vector3& x = pWiper->GetLocalMatrix().xAxis;
        return std::atan2(x.y, x.x);
    }

    // The actor belongs to the factory and outlives this struct: it is destroyed only with the
    // fixture. Tests that build a car per case therefore number the names, as the earlier cars'
    // actors still exist.
    GameServices::Actor* pActor = nullptr;
    StrongPtr<GraphNode> pRoot;
    std::vector<StrongPtr<GraphNode>> nodes; // the child actors' models
    Mesh *pBody = nullptr, *pIntern = nullptr, *pDash = nullptr, *pLamp = nullptr, *pSteering = nullptr;
    Mesh* apTyres[4] = {};
    GraphNode *pOuterHead = nullptr, *pOuterHelmet = nullptr, *pInnerHead = nullptr, *pInnerHelmet = nullptr;
    GraphNode *pLightpod = nullptr, *pWiperLeft = nullptr, *pWiperRight = nullptr;
    QorVehicle* pVehicle = nullptr;
    QorVehicleShaders* pShaders = nullptr;
};

class VehicleShaders : public ::testing::Test {
protected:
    // The file system, resource managers, renderer and scene are process-wide, so each test starts
    // them afresh. The members are built before this body runs, which suits m_files: its materials
    // are parsed from text in memory, not read from the data root set here. That root matters
    // later, when a starting car loads dirt textures.
    VehicleShaders()
    {
        Core::FileSystemController::ResetInstance();
        Core::FileSystemController::GetInstance()->SetDataRoot(QorTestSourcePath("/tests/fixtures/vehicle/shaders"));
        Graphics::ResetResourceManagers();
        Graphics::Renderer::ResetInstance();
        Graphics::Scene::GetInstance().Reset();
    }
    // The actors go first, while the renderer, scene and resource managers their components use
    // are still there. Members are released only after this body, so whatever must not outlive
    // them has to be undone here.
    ~VehicleShaders() override
    {
        m_factory.DestroyAllActors();
        // The global pointer does not own the manager. m_pRaces is released right after this body,
        // and without the reset the pointer would dangle into the next test. It is left alone if
        // it names some other manager.
        if (QorRaceManager::s_pSingletonInstance == m_pRaces.Get())
            QorRaceManager::s_pSingletonInstance = nullptr;
        Graphics::WeatherRenderer::Destroy();
        Graphics::Renderer::ResetInstance();
        Graphics::Scene::GetInstance().Reset();
        Graphics::ResetResourceManagers();
        Core::FileSystemController::ResetInstance();
    }
    // The level's off-road ground (none: no surface component) and the race's weather.
    void SetStage(int iSurface, int eWeather)
    {
        // A negative value for either argument means that part of the stage is absent, not that it
        // is reset; a caller that wants to undo an earlier stage must clear the singletons itself.
        // The surface component is made once and reused by later calls, while every call with
        // weather makes a new race manager.
        if (iSurface >= 0) {
            if (!m_pLevel)
                m_pLevel = QorTest::AddComponent<QorSurfaceLevel>(*m_factory.CreateActor(StringId("Level")));
            m_pLevel->SetOffRoadSurface(QorSurfaceTypes(iSurface));
        }
        if (eWeather >= 0) {
            m_pRaces = new QorRaceManager();
            m_pRaces->m_Weather = eWeather;
            QorRaceManager::s_pSingletonInstance = m_pRaces.Get();
        }
    }
    // the weather the level load makes (the one the wipers and the rain on the body read)
    static void SetRain(float fRain) { Graphics::WeatherRenderer::Create()->SetRainAmount(fRain); }

    // Declared first, so it is constructed before the factory and the materials and destroyed
    // after them; the context that TestCar::Context hands out comes from this scope.
    QorTest::EditModeScope m_editMode;
    GameServices::ObjectFactory m_factory;
    SharedMaterials m_files;
    // Not owned: the component sits on an actor of m_factory and goes when the actors are
    // destroyed.
    QorSurfaceLevel* m_pLevel = nullptr;
    StrongPtr<QorRaceManager> m_pRaces;
};

} // namespace

TEST_F(VehicleShaders, EachCarColoursItsOwnCopiesAndLeavesTheSharedFilesAndOtherCarsAlone)
{
    // Both cars are built from the same shared materials, so any write that reached a shared file
    // would show up in the other car as well as in m_files. The copies exist only once a car has
    // started.
    TestCar first(m_factory, "First", m_files), second(m_factory, "Second", m_files);
    ASSERT_EQ(0, first.Start());
    ASSERT_EQ(0, second.Start());
    // one copy per shared file, at every level of detail of every mesh that uses it
    EXPECT_NE(m_files.paint.Get(), first.Paint());
    EXPECT_NE(second.Paint(), first.Paint());
    // The paint is material 0 at both levels of detail. Were the levels given separate copies, a
    // colour or fade written to one would be missing when the mesh switched level.
    EXPECT_EQ(first.Paint(), first.pBody->GetLodMaterial(1, 0));
    // Two meshes that use the same file get the same copy within one car, so one write serves both
    // front wheels.
    EXPECT_EQ(first.apTyres[0]->GetMaterial(0), first.apTyres[1]->GetMaterial(0));
    EXPECT_NE(m_files.frontTyre.Get(), first.apTyres[0]->GetMaterial(0));
    // the lamps stay the lights' own
    EXPECT_EQ(m_files.lamp.Get(), first.pLamp->GetMaterial(0));

    struct Case {
        Math::Vector3 color;
        Math::Vector4 expectColor, expectFalloff; // the fourth values as authored
    };
    // The falloff is the colour less 0.5, floored at 0, component by component: 0.9, 0.3 and 0.6
    // give 0.4, 0 and 0.1. The cases run one after another on the same car, so each result must
    // come from the new colour alone and not from the falloff left by the case before.
    const Case cases[] = {
        {{0.9f, 0.3f, 0.6f}, {0.9f, 0.3f, 0.6f, 1.f}, {0.4f, 0.f, 0.1f, 1.f}},
        {{1.f, 1.f, 0.f}, {1.f, 1.f, 0.f, 1.f}, {0.5f, 0.5f, 0.f, 1.f}},
        {{0.2f, 0.7f, 0.4f}, {0.2f, 0.7f, 0.4f, 1.f}, {0.f, 0.2f, 0.f, 1.f}},
        {{0.5f, 0.f, 0.2f}, {0.5f, 0.f, 0.2f, 1.f}, {0.f, 0.f, 0.f, 1.f}},
    };
    for (const Case& c : cases) {
        first.pShaders->SetColor(c.color);
        ExpectNear(c.expectColor, Vec(first.Paint(), "Color"));
        ExpectNear(c.expectFalloff, Vec(first.Paint(), "ColorFalloff"));
        EXPECT_EQ(Math::Vector4(0.2f, 0.4f, 0.6f, 1.f), Vec(second.Paint(), "Color"));
        EXPECT_EQ(Math::Vector4(0.2f, 0.4f, 0.6f, 1.f), Vec(m_files.paint.Get(), "Color"));
    }
    // the ghost's fade: the fourth values only, on this car only
    first.pShaders->SetOpacity(0.25f);
    // The colour is still that of the last case, 0.5, 0, 0.2. A fade must keep it and replace only
    // the fourth value, in Color and ColorFalloff alike.
    EXPECT_EQ(Math::Vector4(0.5f, 0.f, 0.2f, 0.25f), Vec(first.Paint(), "Color"));
    EXPECT_EQ(Math::Vector4(0.f, 0.f, 0.f, 0.25f), Vec(first.Paint(), "ColorFalloff"));
    EXPECT_EQ(1.f, Vec(second.Paint(), "Color").w);
    EXPECT_EQ(1.f, Vec(m_files.paint.Get(), "ColorFalloff").w);
}

TEST_F(VehicleShaders, TheStartSortsTheMaterialsAndSetsTheMeshesRenderSettings)
{
    TestCar car(m_factory, "Car", m_files);
    ASSERT_EQ(0, car.Start());
    // A reference to the live component, not a snapshot: the last check of this test reads the
    // groups through it again after the car has been stopped and restarted.
    const QorVehicleShaders& s = *car.pShaders;
    EXPECT_EQ(car.pBody, s.m_pBodyMesh);
    EXPECT_EQ(car.pIntern, s.m_pInternMesh);
    EXPECT_EQ(car.pInnerHead, s.m_pDriverHead); // the second head: the cabin's driver
    EXPECT_EQ(car.pInnerHelmet, s.m_pDriverHelmet);
    EXPECT_EQ(car.pWiperLeft, s.m_pWiperLeft);
    EXPECT_EQ(car.pWiperRight, s.m_pWiperRight);
    EXPECT_FALSE(car.pLightpod->IsVisible()); // the night flag is off
    // groups: the tyres by wheel, the glass by file name, a material without effect nowhere
    ASSERT_EQ(1u, s.m_wheelGroups[QorTyrePosition::front_left_wheel].m_materials.size());
    EXPECT_EQ(car.apTyres[0]->GetMaterial(0), s.m_wheelGroups[0].m_materials[0].Get());
    ASSERT_EQ(1u, s.m_wheelGroups[QorTyrePosition::rear_right_wheel].m_materials.size());
    EXPECT_EQ(car.apTyres[3]->GetMaterial(0), s.m_wheelGroups[3].m_materials[0].Get());
    EXPECT_EQ(car.Glass(), s.m_glassGroup.m_pGlass.Get());
    EXPECT_EQ(car.Windscreen(), s.m_glassGroup.m_pWindscreen.Get());
    // Four wheels with two levels of detail each still count as two materials, because a copy
    // shared by several meshes is listed once.
    EXPECT_EQ(2u, s.m_effectGroups[QorVehicleShaders::EFFECT_TIRE].m_materials.size());
    EXPECT_EQ(4u, s.m_effectGroups[QorVehicleShaders::EFFECT_GENERIC].m_materials.size()); // glass x2, cabin, wheel
    EXPECT_EQ(1u, s.m_effectGroups[QorVehicleShaders::EFFECT_OPTICS_FRONT].m_materials.size());
    EXPECT_EQ(10u, s.m_groups.size());
    // render settings
    struct Case {
        const Mesh* pMesh;
        uint32_t uFlags;
        int iShadowLod;
        float fLodScale;
    };
    // The meshes with two levels of detail take their shadow from level 1 and stretch their
    // distances by 100; those with a single level keep -1 and 1. Flags 64 and 128 start on the
    // body and tyres and not on the cabin, and SetCameraView later moves them between body and
    // cabin.
    const Case cases[] = {
        {car.pBody, 16 | 64 | 128 | 2048, 1, 100.f},
        {car.pIntern, 16 | 2048, 1, 100.f},
        {car.pDash, 16 | 2048, -1, 1.f},
        {car.apTyres[2], 16 | 64 | 128 | 2048, 1, 100.f},
        {car.pSteering, 16 | 2048, -1, 1.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pMesh->GetName().c_str());
        EXPECT_EQ(c.uFlags, c.pMesh->GetRenderFlags());
        EXPECT_EQ(c.iShadowLod, c.pMesh->GetShadowLod());
        EXPECT_EQ(c.fLodScale, c.pMesh->GetLodDistanceScale());
    }
    // the cabin and what hangs below it lie in shade; the body does not
    float f = 0.f;
    // All these materials are authored with an occlusion of 1, so 0.3 proves a write. The dash is
    // reached as a child of the cabin mesh and has no effect, which shows that the shade follows
    // the model's tree and not the effect groups. The shared file must still read 1.
    EXPECT_TRUE(car.Interior()->GetDefinition().GetFloat(StringId("Occlusion"), f));
    EXPECT_FLOAT_EQ(0.3f, f);
    EXPECT_TRUE(car.pDash->GetMaterial(0)->GetDefinition().GetFloat(StringId("Occlusion"), f));
    EXPECT_FLOAT_EQ(0.3f, f);
    EXPECT_TRUE(m_files.interior->GetDefinition().GetFloat(StringId("Occlusion"), f));
    EXPECT_EQ(1.f, f);
    // the steering wheel's box grows once, however often the car starts
    EXPECT_EQ(Math::Vector3(2.f, 2.f, 2.f), car.pSteering->GetLocalBoundsExtents());
    // Stopping drops the groups, and Start is then called directly, without a second
    // initialisation. Between the two the night flag is set, so the restart must also show the
    // light pod that the first start hid.
    EXPECT_EQ(0, car.pShaders->Stop(TestCar::Context()));
    EXPECT_TRUE(car.pShaders->m_groups.empty());
    car.pShaders->m_bLightpodVisible = true;
    ASSERT_EQ(0, car.pShaders->Start(TestCar::Context()));
    EXPECT_EQ(Math::Vector3(2.f, 2.f, 2.f), car.pSteering->GetLocalBoundsExtents());
    EXPECT_TRUE(car.pLightpod->IsVisible());
    EXPECT_EQ(1u, s.m_wheelGroups[0].m_materials.size()); // the groups start afresh
}

TEST_F(VehicleShaders, AnActorWithoutACarRefusesToInitialise)
{
    GameServices::Actor* pActor = m_factory.CreateActor(StringId("NoCar"));
    auto* pShaders = QorTest::AddComponent<QorVehicleShaders>(*pActor);
    GameServices::CreationDesc desc;
    // A non-zero code tells the caller to go no further; TestCar::Start returns such a code
    // without calling the component's Start.
    EXPECT_EQ(0x10000, pShaders->PostObjectInit(desc));
}

TEST_F(VehicleShaders, TheStagesGroundAndWeatherPickTheDirtTexturesAndTarmacKeepsThePlaceholders)
{
    struct Case {
        const char* pWhat;
        int iSurface;     // QorSurfaceTypes, -1: the level has no surface component
        int eWeather;     // QorWeather, -1: no race manager
        const char* pMap; // DirtMap afterwards
        const char* pStructure; // DirtStructureMap afterwards
    };
    // Gravel is the ground that appears here under several weathers: heavy rain turns its set from
    // DIRT to MUD, while clear sky, clouds or no race manager leave it at DIRT. Tarmac keeps the
    // placeholders even in heavy rain, and so does a level without a surface component.
    const Case cases[] = {
        {"gravel in a downpour", QorSurfaceTypes::GRAVEL, QorWeather::StrongPrecipitations, "dirt/MUD/DIRTMAP.PTX",
         "dirt/MUD/DIRTSTRUCTUREMAP.PTX"},
        {"gravel in clear weather", QorSurfaceTypes::GRAVEL, QorWeather::Clear, "dirt/DIRT/DIRTMAP.PTX",
         "dirt/DIRT/DIRTSTRUCTUREMAP.PTX"},
        {"gravel under clouds", QorSurfaceTypes::GRAVEL, QorWeather::Cloudy, "dirt/DIRT/DIRTMAP.PTX",
         "dirt/DIRT/DIRTSTRUCTUREMAP.PTX"},
        {"gravel without a race", QorSurfaceTypes::GRAVEL, -1, "dirt/DIRT/DIRTMAP.PTX", "dirt/DIRT/DIRTSTRUCTUREMAP.PTX"},
        {"mud", QorSurfaceTypes::MUD, QorWeather::Clear, "dirt/MUD/DIRTMAP.PTX", "dirt/MUD/DIRTSTRUCTUREMAP.PTX"},
        // the snow set lacks its structure map: that slot keeps its placeholder
        {"deep snow", QorSurfaceTypes::DEEPSNOW, QorWeather::StrongPrecipitations, "dirt/SNOW/DIRTMAP.PTX",
         "dirt/FAKE/DIRTSTRUCTUREMAP.PTX"},
        {"tarmac", QorSurfaceTypes::TARMAC, QorWeather::StrongPrecipitations, "dirt/FAKE/DIRTMAP.PTX",
         "dirt/FAKE/DIRTSTRUCTUREMAP.PTX"},
        {"grass", QorSurfaceTypes::GRASS, QorWeather::Clear, "dirt/FAKE/DIRTMAP.PTX", "dirt/FAKE/DIRTSTRUCTUREMAP.PTX"},
        {"no level surface", -1, QorWeather::Clear, "dirt/FAKE/DIRTMAP.PTX", "dirt/FAKE/DIRTSTRUCTUREMAP.PTX"},
    };
    int iCar = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        // The surface component from an earlier case lives on in the factory, so the global
        // pointer has to be cleared by hand. Otherwise the row without a level surface would still
        // find the old one.
        if (m_pLevel) {
            m_pLevel->SetOffRoadSurface(QorSurfaceTypes(QorSurfaceTypes::TARMAC));
            QorSurfaceLevel::s_pInstance = nullptr;
        }
        // Cleared before SetStage, for two reasons: the row without a race must find no manager,
        // and SetStage releases the previous manager when it stores a new one, after which the old
        // pointer would be stale.
        QorRaceManager::s_pSingletonInstance = nullptr;
        SetStage(c.iSurface, c.eWeather);
        // SetStage creates the component only the first time and reuses it afterwards, so nothing
        // would set the pointer again after the reset above. It must be in place before the car
        // starts, as the textures are picked during the start and no frame is run here.
        if (c.iSurface >= 0)
            QorSurfaceLevel::s_pInstance = m_pLevel;
        TestCar car(m_factory, ("Car" + std::to_string(iCar++)).c_str(), m_files);
        ASSERT_EQ(0, car.Start());
        const Graphics::MaterialTextureSlot* pMap = car.Paint()->FindTextureSlot(StringId("DirtMap"));
        const Graphics::MaterialTextureSlot* pStructure = car.Paint()->FindTextureSlot(StringId("DirtStructureMap"));
        ASSERT_NE(nullptr, pMap);
        ASSERT_NE(nullptr, pStructure);
        EXPECT_EQ(c.pMap, pMap->sPath);
        EXPECT_EQ(c.pStructure, pStructure->sPath);
        // a swapped slot holds the texture loaded; a placeholder none
        EXPECT_EQ(std::string(c.pMap).find("FAKE") == std::string::npos, pMap->pTexture.Get() != nullptr);
        // the shared file keeps its placeholders for the next car
        EXPECT_EQ("dirt/FAKE/DIRTMAP.PTX", m_files.paint->FindTextureSlot(StringId("DirtMap"))->sPath);
    }
}

TEST_F(VehicleShaders, TheDirtCoatIsTheSineOfTheClampedDirtRatio)
{
    TestCar car(m_factory, "Car", m_files);
    ASSERT_EQ(0, car.Start());
    struct Case {
        float fDirt;
        float fExpected;
    };
    // The ratio is clamped to 0 to 1 and then mapped by sin(ratio x pi / 2): 0.5 gives sin 45
    // degrees = 0.7071, 0.25 gives sin 22.5 degrees = 0.3827. 1.7 counts as 1 and -0.3 as 0. All
    // cases use one car, so the coat has to fall as well as rise.
    const Case cases[] = {{0.f, 0.f}, {0.5f, 0.70710678f}, {1.f, 1.f}, {1.7f, 1.f}, {-0.3f, 0.f}, {0.25f, 0.38268343f}};
    for (const Case& c : cases) {
        car.pVehicle->m_fDirtRatio = c.fDirt;
        car.Frame();
        const Math::Vector4 v = Vec(car.Paint(), "ColorParam");
        EXPECT_NEAR(c.fExpected, v.z, 1e-6f) << c.fDirt;
        EXPECT_EQ(0.25f, v.x); // the other three as authored
        EXPECT_EQ(0.5f, v.y);
        EXPECT_EQ(0.75f, v.w);
        EXPECT_NEAR(c.fExpected, Vec(car.Interior(), "ColorParam").z, 1e-6f) << c.fDirt;
    }
    // the tyres shade with the car's right and up axes
    Math::Matrix34 turned = Math::Matrix34::FromQuaternion(Math::Quaternion::FromAngleAxis(kPi / 2.f, {0.f, 0.f, 1.f}));
    // A quarter turn about z carries the car's x axis onto world y and leaves z where it was,
    // hence the right vector (0, 1, 0) and an up vector still along z. The fourth value is 0
    // because these are directions. The parameters follow the actor only when the next frame runs.
    car.pActor->SetWorldTransform(turned);
    car.Frame();
    const Math::Vector4 right = Vec(car.apTyres[3]->GetMaterial(0), "CarRight");
    EXPECT_NEAR(0.f, right.x, 1e-6f);
    EXPECT_NEAR(1.f, right.y, 1e-6f);
    EXPECT_EQ(0.f, right.w);
    EXPECT_NEAR(1.f, Vec(car.apTyres[0]->GetMaterial(0), "CarUp").z, 1e-6f);
}

TEST_F(VehicleShaders, NewTyresReapplyTheirCompoundOnTheNextFrameOnly)
{
    TestCar car(m_factory, "Car", m_files);
    ASSERT_EQ(0, car.Start());
    Material* pFront = car.apTyres[0]->GetMaterial(0);
    Material* pRear = car.apTyres[2]->GetMaterial(0);
    car.Frame();
    EXPECT_EQ(Math::Vector4(1.f, 0.f, 0.f, 0.f), Vec(pFront, "TireType")); // tarmac at first
    EXPECT_EQ(Math::Vector4(1.f, 0.f, 0.f, 0.f), Vec(pRear, "TireType"));
    // once applied, a frame leaves the parameter alone
    const Math::Vector4 kMark(7.f, 7.f, 7.f, 7.f);
    // The mark is a value no compound produces. If it is still there after a frame, nothing was
    // written; comparing with the old compound could not tell a repeated write from none.
    pFront->GetDefinition().SetVector(StringId("TireType"), kMark);
    car.Frame();
    EXPECT_EQ(kMark, Vec(pFront, "TireType"));

    struct Case {
        int iType;
        Math::Vector4 expected;
    };
    // Each compound sets one component to 1 and the rest to 0: tarmac the first, gravel the
    // second, snow the third. Tarmac comes last so that it is a real change from gravel and not
    // the state the car started in.
    const Case cases[] = {{QorTyreType::TYPE_SNOW, {0.f, 0.f, 1.f, 0.f}},
                          {QorTyreType::TYPE_GRAVEL, {0.f, 1.f, 0.f, 0.f}},
                          {QorTyreType::TYPE_TARMAC, {1.f, 0.f, 0.f, 0.f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iType);
        pRear->GetDefinition().SetVector(StringId("TireType"), kMark);
        car.pShaders->SetWheelTyreType(QorTyrePosition::front_left_wheel, c.iType);
        // Both front wheels hold the same material copy, and one material can show only one
        // compound, so the two are changed together.
        car.pShaders->SetWheelTyreType(QorTyrePosition::front_right_wheel, c.iType);
        car.Frame();
        EXPECT_EQ(c.expected, Vec(pFront, "TireType"));
        EXPECT_EQ(kMark, Vec(pRear, "TireType")); // the rear axle kept its tyres
        // Marked again to prove that the compound is applied for one frame and not rewritten. The
        // mark also outlives the loop: the check on wheels out of range at the end relies on the
        // front tyres still carrying it.
        pFront->GetDefinition().SetVector(StringId("TireType"), kMark);
        car.Frame();
        EXPECT_EQ(kMark, Vec(pFront, "TireType")); // the next frame only
    }
    // out of range wheels change nothing
    car.pShaders->SetWheelTyreType(4, QorTyreType::TYPE_SNOW);
    // The valid positions are 0 to 3, so 4 and -1 are the nearest values outside on either side.
    // The frame that follows would bring out a stray change as an overwritten mark.
    car.pShaders->SetWheelTyreType(-1, QorTyreType::TYPE_SNOW);
    car.Frame();
    EXPECT_EQ(kMark, Vec(pFront, "TireType"));
}

TEST_F(VehicleShaders, WhenTheRainStopsMidSweepTheWipersFinishTheSweepAndRest)
{
    TestCar car(m_factory, "Car", m_files);
    ASSERT_EQ(0, car.Start());
    // x and y are the left blade's rest and end angles, and z is the right blade's rest angle. The
    // two left angles must differ, or every angle check below would pass with blades that never
    // move.
    const Math::Vector4 limits = car.pShaders->m_vWiperLimits; // rest and end angles as the car starts
    ASSERT_NE(limits.x, limits.y);
    // dry: the wipers rest and the clock stands
    for (int i = 0; i < 5; ++i)
        car.Frame();
    EXPECT_EQ(0.f, car.pShaders->m_fWiperClock);
    EXPECT_EQ(Math::Vector4(0.f, 0.f, 0.f, 0.f), Vec(car.Glass(), "RainParam"));
    // raining: three 0.1 s frames are a third of a sweep (2.6 sweeps per 0.4 s of wiper time a second)
    SetRain(0.8f);
    for (int i = 0; i < 3; ++i)
        car.Frame();
    // The phase runs from 0 to 1 over one sweep there and back. By the rate above a frame adds
    // about 0.104, so three give about 0.31. The bounds matter: the angle formula below holds only
    // on the way out, before 0.5, where the blade has covered twice the phase, here some 62
    // percent of its path.
    float fPhase = car.pShaders->m_vRainParam.w;
    ASSERT_GT(fPhase, 0.25f);
    ASSERT_LT(fPhase, 0.5f);
    EXPECT_NEAR(limits.x + (limits.y - limits.x) * 2.f * fPhase, TestCar::Angle(car.pWiperLeft), 1e-5f);
    SetRain(0.f);
    float fFurthest = 0.f; // how far the left blade went from rest
    int iSweepFrames = 0;
    // A phase of exactly 0 means the blades are at rest. The limit of 50 frames turns a sweep that
    // never ends into a failed check instead of an endless loop.
    while (car.pShaders->m_vRainParam.w != 0.f && iSweepFrames < 50) {
        car.Frame();
        ++iSweepFrames;
        // The frame that ends the sweep drops the phase back to 0, so only the frames before it
        // can be held to a growing phase.
        if (car.pShaders->m_vRainParam.w != 0.f) {
            EXPECT_GT(car.pShaders->m_vRainParam.w, fPhase); // the sweep goes on
        }
        fPhase = car.pShaders->m_vRainParam.w;
        fFurthest = std::max(fFurthest, std::fabs(TestCar::Angle(car.pWiperLeft) - limits.x));
    }
    // From about 0.31 the rest of the sweep is about 0.69, or seven frames at 0.104 each. Fewer
    // than five would mean the blades jumped home when the rain stopped; ten or more, that they
    // began another sweep.
    EXPECT_GE(iSweepFrames, 5);
    EXPECT_LT(iSweepFrames, 10);
    // The frames sample the sweep in steps and need not land on the turning point at phase 0.5, so
    // the furthest angle seen may fall a little short of the end. The tolerance is in radians.
    EXPECT_NEAR(std::fabs(limits.y - limits.x), fFurthest, 0.15f); // it reached the end and came back
    EXPECT_NEAR(limits.x, TestCar::Angle(car.pWiperLeft), 1e-6f);
    EXPECT_NEAR(limits.z, TestCar::Angle(car.pWiperRight), 1e-6f);
    EXPECT_EQ(0.f, Vec(car.Glass(), "RainParam").y);
    // and then they stay at rest
    const float fClock = car.pShaders->m_fWiperClock;
    // Four seconds at 0.1 s a frame, several times the length of a sweep, so a wiper that started
    // again would be caught with a phase other than 0. The clock is then compared exactly: at rest
    // it must not advance at all.
    for (int i = 0; i < 40; ++i) {
        car.Frame();
        ASSERT_EQ(0.f, car.pShaders->m_vRainParam.w) << i;
    }
    EXPECT_EQ(fClock, car.pShaders->m_fWiperClock);
    EXPECT_NEAR(limits.x, TestCar::Angle(car.pWiperLeft), 1e-6f);
}

TEST_F(VehicleShaders, RainRunsDownTheGlassOnlyInTheCockpitAndNeverOnAGhost)
{
    struct Case {
        const char* pWhat;
        int eView;
        bool bGhost;
        const char* pCarName;
        float fSign; // of RainParam's rain value; 0: no rain given
    };
    // With a rain amount of 0.6 the second value is 0.6 in the cockpit and -0.6 in the other
    // views; the sign carries the view and the size carries the rain. A ghost keeps the authored
    // zeros. It is recognised either by its flag or by its car name, so the last row leaves the
    // flag off.
    const Case cases[] = {
        {"cockpit", View::Cockpit, false, "CAR", 1.f},
        {"helmet camera", View::GoProCockpit2, false, "CAR", -1.f},
        {"chase", View::Follow, false, "CAR", -1.f},
        {"bonnet", View::Bonnet, false, "CAR", -1.f},
        {"bumper", View::Bumper, false, "CAR", -1.f},
        {"the ghost car", View::Cockpit, true, "CAR", 0.f},
        {"a ghost's model", View::Follow, false, "GHOST_CAR", 0.f},
    };
    int iCar = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        TestCar car(m_factory, ("Car" + std::to_string(iCar++)).c_str(), m_files);
        ASSERT_EQ(0, car.Start());
        car.pVehicle->m_bGhost = c.bGhost;
        car.pVehicle->m_sCarName = c.pCarName;
        car.pShaders->SetCameraView(c.eView);
        SetRain(0.6f);
        car.Frame();
        // The rain goes to the cabin and the paint as well as to the glass, with the same values
        // in all four. The third value is 0.4 whichever sign the rain has, and stays 0 only where
        // no rain is given.
        for (const Material* p : {car.Glass(), car.Windscreen(), car.Interior(), car.Paint()}) {
            const Math::Vector4 v = Vec(p, "RainParam");
            EXPECT_FLOAT_EQ(0.6f * c.fSign, v.y) << p->GetName();
            EXPECT_FLOAT_EQ(c.fSign != 0.f ? 0.4f : 0.f, v.z) << p->GetName();
        }
        // The cockpit view changes settings of the scene that all cars share. Leaving it before
        // the next car is built puts them back, so that car does not save the cockpit's values as
        // the scene's own.
        car.pShaders->SetCameraView(View::Follow);
    }
    SetRain(0.f);
}

TEST_F(VehicleShaders, FromCockpitToHelmetCameraTheSceneIsRestoredAndSavedAgainAndTheDriverShown)
{
    TestCar car(m_factory, "Car", m_files);
    ASSERT_EQ(0, car.Start());
    Graphics::Scene& scene = Graphics::Scene::GetInstance();
    Graphics::PostProcess* pSsao = Graphics::Renderer::GetInstance()->GetCurrentRenderLoop()->GetSSAO();
    ASSERT_NE(nullptr, pSsao);
    // Four different values, so that it shows which of them the cockpit replaces: only the first
    // becomes 1.5, the other three must come through. The SSAO parameters, in contrast, are
    // replaced as a whole.
    const Math::Vector4 kScene(0.8f, 2.f, 3.f, 4.f);
    const Math::Vector3 kSsao(0.3f, 0.7f, 2.f);
    scene.SetRenderSetting(kScene);
    pSsao->SetParameters(kSsao);

    car.pShaders->SetCameraView(View::Cockpit);
    EXPECT_EQ(Math::Vector4(1.5f, 2.f, 3.f, 4.f), scene.GetRenderSetting());
    EXPECT_EQ(Math::Vector3(0.16f, 2.5f, 6.0f), pSsao->GetParameters());
    EXPECT_FALSE(car.pInnerHead->IsVisible());
    EXPECT_FALSE(car.pInnerHelmet->IsVisible());
    EXPECT_TRUE(car.pOuterHead->IsVisible()); // the driver seen from outside is not the camera's
    // Flags 64 and 128 change places between body and cabin when the camera moves inside, and the
    // dash trades 16 for 512. Leaving for the chase view has to reverse each of these.
    EXPECT_FALSE(car.pBody->HasRenderFlag(64) || car.pBody->HasRenderFlag(128));
    EXPECT_TRUE(car.pIntern->HasRenderFlag(64 | 128));
    EXPECT_TRUE(car.pDash->HasRenderFlag(512));
    EXPECT_FALSE(car.pDash->HasRenderFlag(16));
    EXPECT_FLOAT_EQ(0.4f, Vec(car.Glass(), "DiffuseColor").w);      // 0.8 halved
    EXPECT_FLOAT_EQ(0.7f, Vec(car.Windscreen(), "DiffuseColor").w); // 1.0 x 0.7
    EXPECT_TRUE(car.Windscreen()->IsAlphaBlended());
    // Blending alone is not enough: the windscreen is authored opaque, so it must also move to the
    // transparent pass while the cockpit is shown, and back to the opaque one afterwards.
    EXPECT_EQ(Graphics::kRenderPassTransparent, car.Windscreen()->GetRenderPassMask());
    EXPECT_EQ(View::Cockpit, car.pShaders->m_eLastCameraView);

    // the renderer's values change while in the cockpit; the next view restores the first
    // saved ones and saves those afresh
    scene.SetRenderSetting(Math::Vector4(1.5f, 9.f, 9.f, 9.f));
    pSsao->SetParameters(Math::Vector3(9.f, 9.f, 9.f));
    car.pShaders->SetCameraView(View::GoProCockpit2);
    // This depends on the order inside the switch. Restoring first puts 0.8, 2, 3, 4 back into the
    // scene, and saving then stores that again. Saving first would store 1.5, 9, 9, 9, and the
    // true scene values would be lost for good.
    EXPECT_EQ(kScene, car.pShaders->m_vSavedSceneSetting);
    EXPECT_EQ(kSsao, car.pShaders->m_vSavedSsao);
    EXPECT_EQ(Math::Vector4(1.5f, 2.f, 3.f, 4.f), scene.GetRenderSetting());
    EXPECT_EQ(Math::Vector3(0.16f, 2.5f, 6.0f), pSsao->GetParameters());
    EXPECT_TRUE(car.pInnerHead->IsVisible());
    EXPECT_TRUE(car.pInnerHelmet->IsVisible());
    EXPECT_EQ(View::GoProCockpit2, car.pShaders->GetCameraView());

    // The chase view is the way out of the interior rendering. After two interior views in a row
    // the values that return must still be those set before the first.
    car.pShaders->SetCameraView(View::Follow);
    EXPECT_EQ(kScene, scene.GetRenderSetting());
    EXPECT_EQ(kSsao, pSsao->GetParameters());
    EXPECT_TRUE(car.pBody->HasRenderFlag(64 | 128));
    EXPECT_FALSE(car.pIntern->HasRenderFlag(64) || car.pIntern->HasRenderFlag(128));
    EXPECT_TRUE(car.pDash->HasRenderFlag(16));
    EXPECT_FALSE(car.pDash->HasRenderFlag(512));
    // Compared exactly with the shared file: the opacity must come back as authored, with no
    // rounding left over from the halving and the factor of 0.7.
    EXPECT_EQ(Vec(m_files.glass.Get(), "DiffuseColor"), Vec(car.Glass(), "DiffuseColor"));
    EXPECT_EQ(Vec(m_files.windscreen.Get(), "DiffuseColor"), Vec(car.Windscreen(), "DiffuseColor"));
    EXPECT_FALSE(car.Windscreen()->IsAlphaBlended());
    EXPECT_EQ(Graphics::kRenderPassOpaque, car.Windscreen()->GetRenderPassMask());
    EXPECT_TRUE(car.Glass()->IsAlphaBlended()); // it blends by itself
}

TEST_F(VehicleShaders, TheSameViewTwiceDoesNothingTheSecondTime)
{
    TestCar car(m_factory, "Car", m_files);
    ASSERT_EQ(0, car.Start());
    Graphics::Scene& scene = Graphics::Scene::GetInstance();
    const Math::Vector4 kScene(0.8f, 2.f, 3.f, 4.f);
    scene.SetRenderSetting(kScene);
    car.pShaders->SetCameraView(View::Cockpit);
    // Differs from both the saved values and what the cockpit sets, so a second call that restored
    // or saved again would be seen in the scene or in the saved setting.
    const Math::Vector4 kChanged(1.5f, 7.f, 7.f, 7.f); // the renderer's own change meanwhile
    scene.SetRenderSetting(kChanged);
    car.pShaders->SetCameraView(View::Cockpit);
    EXPECT_EQ(kChanged, scene.GetRenderSetting());
    EXPECT_EQ(kScene, car.pShaders->m_vSavedSceneSetting);
    // Still 0.8 halved once. A repeated call that scaled the glass again would give 0.2.
    EXPECT_FLOAT_EQ(0.4f, Vec(car.Glass(), "DiffuseColor").w);
    car.pShaders->SetCameraView(View::Follow);
    EXPECT_EQ(kScene, scene.GetRenderSetting());

    // the same for the bonnet view
    Graphics::RenderLoop* pLoop = Graphics::Renderer::GetInstance()->GetCurrentRenderLoop();
    car.pShaders->SetCameraView(View::Bonnet);
    EXPECT_TRUE(pLoop->IsInterior());
    // The flag is cleared by hand because a repeated call that set it again would otherwise look
    // the same as one that did nothing.
    pLoop->SetInterior(false); // something else drew outside meanwhile
    car.pShaders->SetCameraView(View::Bonnet);
    EXPECT_FALSE(pLoop->IsInterior());
    car.pShaders->SetCameraView(View::Bumper);
    EXPECT_FALSE(pLoop->IsInterior());
    EXPECT_TRUE(car.pDash->HasRenderFlag(16));
    EXPECT_EQ(View::Bumper, car.pShaders->m_eLastCameraView);
    // a view past the table is applied but not kept as the last one
    car.pShaders->SetCameraView(View::eGameCameraUndef);
    // Two values are kept: the current view, which accepts anything, and the last view, which
    // changes only for views inside the table. After the undefined view the last one is therefore
    // still the bumper.
    EXPECT_EQ(View::Bumper, car.pShaders->m_eLastCameraView);
    EXPECT_EQ(View::eGameCameraUndef, car.pShaders->GetCameraView());
}

TEST_F(VehicleShaders, ACarNearTheFollowedOneAlongTheLineFadesOutThroughItsOwnPaint)
{
    TestCar watched(m_factory, "Watched", m_files), other(m_factory, "Other", m_files);
    ASSERT_EQ(0, watched.Start());
    ASSERT_EQ(0, other.Start());
    // ApplyOpacity reaches the paint through this pointer, and these hand-made cars have it set by
    // the test. Only the car that fades needs it.
    other.pVehicle->m_pShaders = other.pShaders;
    auto* pWatchedStats = QorTest::AddComponent<Va2VehicleRaceStats>(*watched.pActor);
    auto* pOtherStats = QorTest::AddComponent<Va2VehicleRaceStats>(*other.pActor);
    struct Case {
        float fWatchedLeft, fOtherLeft; // m left in the lap
        float fExpected;
    };
    // The opacity is (distance - 2) / 18, held between 0 and 1, where the distance is the
    // difference in metres left without its sign. 500 against 489 is 11 m, so 9 / 18 = 0.5; 519 is
    // 19 m, so 17 / 18. Up to 2 m the car is unseen and from 20 m it is solid.
    const Case cases[] = {{500.f, 500.f, 0.f}, {500.f, 502.f, 0.f},  {500.f, 489.f, 0.5f},
                          {500.f, 519.f, 17.f / 18.f}, {500.f, 520.f, 1.f}, {500.f, 350.f, 1.f}};
    for (const Case& c : cases) {
        pWatchedStats->m_fDistanceLeftInLap = c.fWatchedLeft;
        pOtherStats->m_fDistanceLeftInLap = c.fOtherLeft;
        EXPECT_NEAR(c.fExpected, other.pVehicle->ComputeFadeOpacity(*watched.pVehicle), 1e-6f) << c.fOtherLeft;
    }
    // the opacity reaches the paint's fourth values; an unseen car is hidden, and shown again
    other.pVehicle->ApplyOpacity(0.f);
    EXPECT_EQ(0.f, Vec(other.Paint(), "Color").w);
    EXPECT_FALSE(other.pVehicle->m_bVisible);
    EXPECT_EQ(1.f, Vec(watched.Paint(), "Color").w);
    other.pVehicle->ApplyOpacity(0.6f);
    EXPECT_FLOAT_EQ(0.6f, Vec(other.Paint(), "ColorFalloff").w);
    EXPECT_TRUE(other.pVehicle->m_bVisible);
    // a forced opacity wins
    other.pVehicle->m_fForcedOpacity = 0.25f;
    // The forced 0.25 replaces the 0 asked for, and visibility follows the value that results, so
    // the car stays shown.
    other.pVehicle->ApplyOpacity(0.f);
    EXPECT_FLOAT_EQ(0.25f, Vec(other.Paint(), "Color").w);
    EXPECT_TRUE(other.pVehicle->m_bVisible);
    // a car whose shaders are gone keeps its opacity and has no paint to write it to
    QorVehicleShaders* pShaders = other.pVehicle->m_pShaders;
    other.pVehicle->m_pShaders = nullptr;
    // A negative value switches the forcing off, so the 0.7 asked for counts again. The car must
    // store it even with no shaders to pass it to.
    other.pVehicle->m_fForcedOpacity = -1.f;
    other.pVehicle->ApplyOpacity(0.7f);
    EXPECT_FLOAT_EQ(other.pVehicle->m_fOpacity, 0.7f);
    other.pVehicle->m_pShaders = pShaders;
}

namespace {

// The coat and opacity writes as they were when every write searched the parameters: the
// definition's own search, the component's bits compared, the whole vector written back.
void SearchingWrite(Material& material, const char* pName, int iComponent, float fValue)
{
    Math::Vector4 v;
    // A parameter that is absent, or that is not declared as a vector, is skipped and not added.
    // The test below makes materials of both kinds.
    if (!material.GetDefinition().GetVector(StringId(pName), v))
        return;
    float* af[4] = {&v.x, &v.y, &v.z, &v.w};
    // Compares bits, not numbers. With == a NaN would never equal itself and would be written
    // every time, while -0 would count as equal to 0 and never be written over it.
    if (std::memcmp(af[iComponent], &fValue, sizeof(fValue)) == 0)
        return;
    *af[iComponent] = fValue;
    material.GetDefinition().SetVector(StringId(pName), v);
}


} // namespace

TEST_F(VehicleShaders, TheCoatAndOpacityGiveWhatTheSearchingWritesGaveFrameByFrame)
{
    TestCar car(m_factory, "Car", m_files);
    ASSERT_EQ(0, car.Start());
    // every material the coat or the opacity is written to, in the order they are written
    std::vector<Material*> materials;
    // A material may sit in an effect group and among the body materials too. Each is kept once,
    // so that its position in this list can serve as its index into the reference copies.
    auto take = [&](Material* p) {
        if (std::find(materials.begin(), materials.end(), p) == materials.end())
            materials.push_back(p);
    };
    for (const QorEffectGroup& group : car.pShaders->m_effectGroups)
        for (const StrongPtr<Material>& p : group.m_materials)
            take(p.Get());
    for (const QorVehicleShaders::BodyMaterial& body : car.pShaders->m_bodyMaterials)
        take(body.pCopy.Get());
    ASSERT_GE(materials.size(), 4u);
    // The same names as in the paint file but in another order, so a write that relied on a
    // parameter's earlier position would land in the wrong one.
    const StrongPtr<Material> reordered = MakeMaterial("cars/paint.pma", "EFFECT VEHICULEPAINTMASK\n"
                                                                         "VECTOR RainParam 0 0 0 0\n"
                                                                         "VECTOR ColorFalloff 0 0 0.1 1\n"
                                                                         "VECTOR ColorParam 0.25 0.5 0.9 0.75\n"
                                                                         "VECTOR Color 0.2 0.4 0.6 0.4\n");
    // Here ColorParam and Color exist but are floats, so the vector writes must leave them alone.
    // The lamp below covers the other case, a material with none of the three parameters.
    const StrongPtr<Material> floatParam = MakeMaterial("cars/interior.pma", "EFFECT VEHICLEGENERIC\n"
                                                                             "FLOAT ColorParam 2\nFLOAT Color 3\n"
                                                                             "VECTOR RainParam 0 0 0 0\n");
    const StrongPtr<Material> lamp = MakeMaterial("cars/lamp.pma", "EFFECT OPTICSFRONT\n"
                                                                   "FLOAT LowHeadLampIntensity 2.5\n"
                                                                   "VECTOR LowHeadLampColor 1 0.97 0.9 1\n");

    // a drive: the dirt coat creeps up (with frames where it stays), the car fades near the
    // followed one and back, and values out of range or of no size come in now and then
    const float afDirt[] = {0.f,  0.f,   0.001f, 0.001f, 0.0025f, 0.2f, 0.2f, 0.2f, 0.45f, 1.f,
                            1.3f, -0.2f, 0.6f,   0.6f,   std::numeric_limits<float>::quiet_NaN(), 0.7f};
    // Twelve opacities against sixteen dirt ratios: the lists run out of step, and a pair of
    // values comes round again only after 48 frames. The repeated neighbours are frames where
    // nothing should need writing, and -0 differs from 0 only in its sign bit.
    const float afOpacity[] = {1.f, 1.f, 0.9f, 0.5f, 0.5f, 0.f, 0.f, 0.3f, 1.f, 1.f, -0.f, 0.25f};
    int iChecked = 0;
    for (int iFrame = 0; iFrame < 64; ++iFrame) {
        SCOPED_TRACE(iFrame);
        // between frames others change the materials: a definition taken again from another file
        // (its parameters in another order), a parameter turned into a float, values written by
        // someone else, a parameter added
        Material& disturbed = *materials[static_cast<size_t>(iFrame) % materials.size()];
        // A different material is hit each frame, and the kind of change goes round in sevens; a
        // remainder of 1 leaves this frame's material as it is.
        switch (iFrame % 7) {
        case 2: disturbed.CopyFrom(*reordered); break;
        case 3: disturbed.CopyFrom(*floatParam); break;
        case 4: disturbed.GetDefinition().SetVector(StringId("ColorParam"), Math::Vector4(0.f, 0.f, 0.33f, 0.f)); break;
        case 5: disturbed.GetDefinition().SetVector(StringId("Color"), Math::Vector4(1.f, 1.f, 1.f, 0.77f)); break;
        case 6: disturbed.GetDefinition().AddVector(StringId("Extra"), Math::Vector4(1.f, 2.f, 3.f, 4.f)); break;
        case 0: disturbed.CopyFrom(*lamp); break;
        default: break;
        }
        // the material that became a lamp or got float parameters a frame ago declares the
        // coat and the colours as vectors after all
        if (iFrame > 0 && (iFrame % 7 == 1 || iFrame % 7 == 4)) {
            // Index iFrame - 1 picks the very material disturbed in the frame before. On frame 8,
            // for instance, that is the one turned into a lamp on frame 7, so a write that
            // remembered the parameters as missing must now find them.
            Graphics::MaterialDefinition& again = materials[static_cast<size_t>(iFrame - 1) % materials.size()]->GetDefinition();
            again.AddVector(StringId("ColorParam"), Math::Vector4(0.1f, 0.2f, 0.3f, 0.4f));
            again.AddVector(StringId("Color"), Math::Vector4(0.5f, 0.6f, 0.7f, 0.8f));
            again.AddVector(StringId("ColorFalloff"), Math::Vector4(0.9f, 1.f, 1.1f, 1.2f));
        }
        // the reference: copies of the materials as they are now, written the searching way
        std::vector<StrongPtr<Material>> expected;
        // Copied after the disturbance and before either kind of write, so both sides start each
        // frame from the same state and an earlier frame's difference cannot pile up unnoticed.
        for (const Material* p : materials) {
            expected.push_back(StrongPtr<Material>(new Material()));
            expected.back()->CopyFrom(*p);
        }
        // Finds a material's twin by its position in the list. The material must be in the list;
        // this holds because the list was gathered from the same groups and body materials that
        // are walked below.
        auto expectedOf = [&](const Material* p) -> Material& {
            return *expected[static_cast<size_t>(std::find(materials.begin(), materials.end(), p) - materials.begin())];
        };
        const float fDirt = afDirt[static_cast<size_t>(iFrame) % std::size(afDirt)];
        const float fOpacity = afOpacity[static_cast<size_t>(iFrame) % std::size(afOpacity)];
        // The coat formula worked out independently of the car: 0.2 gives sin(0.314) = 0.309. A
        // NaN ratio passes through std::clamp unchanged, as both of its comparisons are false, and
        // so reaches the materials as a NaN.
        const float fCoat = std::sin(std::clamp(fDirt, 0.f, 1.f) * std::numbers::pi_v<float> / 2.f);
        for (const QorEffectGroup& group : car.pShaders->m_effectGroups)
            for (const StrongPtr<Material>& p : group.m_materials)
                SearchingWrite(expectedOf(p.Get()), "ColorParam", 2, fCoat);
        for (const QorVehicleShaders::BodyMaterial& body : car.pShaders->m_bodyMaterials) {
            SearchingWrite(expectedOf(body.pCopy.Get()), "Color", 3, fOpacity);
            SearchingWrite(expectedOf(body.pCopy.Get()), "ColorFalloff", 3, fOpacity);
        }
        // the frame's coat and opacity on the car
        car.pVehicle->m_fDirtRatio = fDirt;
        // The groups are applied directly instead of through Frame, which would also write the
        // rain and other parameters that the reference knows nothing of.
        for (QorEffectGroup& group : car.pShaders->m_effectGroups)
            EXPECT_EQ(0, group.Apply());
        car.pShaders->SetOpacity(fOpacity);
        // Each material is compared with its twin beyond the component just written, so a write to
        // a wrong parameter, or to a material that should have been skipped, fails too.
        for (size_t u = 0; u < materials.size(); ++u) {
            EXPECT_TRUE(TestSupport::SameMaterialParameters(*expected[u], *materials[u])) << materials[u]->GetName();
            ++iChecked;
        }
    }
    // Guards against a loop that compares nothing: the list of materials is fixed before the
    // drive, so all 64 frames must have checked all of it.
    EXPECT_EQ(64 * static_cast<int>(materials.size()), iChecked);
}
