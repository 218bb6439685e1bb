// A car near the watched one fades through its own paint. Over a drive past the watched car
// (closing in, held hidden alongside, held half faded, solid again, a forced opacity on and off)
// the faded car's paint must hold the very parameters of a car given every frame's opacity
// straight to its shaders, and be shown exactly while its opacity is not 0.
#include <gtest/gtest.h>

#include <cstring>

#include "components/ComponentTestFixture.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/QorVehicleShaders.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "platform/render/Material.h"
#include "tests/support/SameMaterialParameters.h"
#include "platform/render/Renderer.h"
#include "platform/render/SceneGraph.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"

using namespace Brenmor;
using Graphics::GraphNode;
using Graphics::Material;
using Graphics::Mesh;

namespace {

StrongPtr<Material> Paint()
{
    StrongPtr<Material> p(new Material());
    EXPECT_TRUE(Graphics::ParseMaterial("EFFECT VEHICULEPAINTMASK\nVECTOR Color 0.2 0.4 0.6 1\n"
                                        "VECTOR ColorFalloff 0 0 0.1 1\nVECTOR ColorParam 0.25 0.5 0 0.75\n",
                                        "cars/paint.pma", *p));
    p->SetName("cars/paint.pma");
    return p;
}

// A car with a painted body, its shaders started.
struct PaintedCar {
    PaintedCar(GameServices::ObjectFactory& factory, const char* pName, const StrongPtr<Material>& paint)
    {
        pActor = factory.CreateActor(StringId(pName));
        pRoot = new GraphNode(StringId(pName));
        pActor->SetNode(pRoot.Get());
        StrongPtr<Mesh> pMesh(new Mesh(StringId("Body")));
        pMesh->SetLodCount(1);
        pMesh->AddMaterial(paint, 0);
        pRoot->AddChild(pMesh.Get());
        pBody = pMesh.Get();
        pVehicle = QorTest::AddComponent<QorVehicle>(*pActor);
        pShaders = QorTest::AddComponent<QorVehicleShaders>(*pActor);
        pStats = QorTest::AddComponent<Va2VehicleRaceStats>(*pActor);
        GameServices::CreationDesc desc;
        EXPECT_EQ(0, pShaders->PostObjectInit(desc));
        EXPECT_EQ(0, pShaders->Start(QorTest::EditModeScope::Context()));
        pVehicle->m_pShaders = pShaders;
    }
    const Material* Painted() const { return pBody->GetMaterial(0); }

    GameServices::Actor* pActor = nullptr;
    StrongPtr<GraphNode> pRoot;
    Mesh* pBody = nullptr;
    QorVehicle* pVehicle = nullptr;
    QorVehicleShaders* pShaders = nullptr;
    Va2VehicleRaceStats* pStats = nullptr;
};


class QorVehicleOpacityTest : public ::testing::Test {
protected:
    QorVehicleOpacityTest()
    {
        Graphics::Renderer::ResetInstance();
        Graphics::Scene::GetInstance().Reset();
    }
    ~QorVehicleOpacityTest() override
    {
        m_factory.DestroyAllActors();
        Graphics::Renderer::ResetInstance();
        Graphics::Scene::GetInstance().Reset();
    }
    QorTest::EditModeScope m_context; // the game context the shaders start with
    GameServices::ObjectFactory m_factory;
};

TEST_F(QorVehicleOpacityTest, AFadedCarsPaintIsThatOfEveryFramesOpacityGivenStraightToItsShaders)
{
    const StrongPtr<Material> paint = Paint();
    PaintedCar watched(m_factory, "Watched", paint), faded(m_factory, "Faded", paint),
        reference(m_factory, "Reference", paint);
    struct Leg {
        int iFrames;
        float fApartFrom, fApartTo; // m along the line, first and last frame
        float fForced;              // forced opacity (< 0: none)
    };
    const Leg kLegs[] = {
        {60, 40.f, 25.f, -1.f}, // solid, far behind
        {90, 25.f, 0.f, -1.f},  // closing in: fading out
        {120, 1.f, 1.f, -1.f},  // alongside: hidden
        {60, 1.f, 11.f, -1.f},  // pulling away
        {120, 11.f, 11.f, -1.f}, // held half faded
        {30, 11.f, 11.f, 0.25f}, // a forced opacity while held
        {30, 11.f, 11.f, 1.f},   // forced solid
        {30, 11.f, 11.f, -1.f},  // forced no more
        {30, 11.f, 11.f, 0.f},   // forced hidden
        {60, 11.f, 30.f, -1.f},  // away and solid again
        {60, 30.f, 30.f, -1.f},
    };
    watched.pStats->m_fDistanceLeftInLap = 4000.f;
    int iFrame = 0;
    for (const Leg& leg : kLegs)
        for (int i = 0; i < leg.iFrames; ++i, ++iFrame) {
            const float fAlong = static_cast<float>(i) / static_cast<float>(leg.iFrames - 1);
            faded.pStats->m_fDistanceLeftInLap = 4000.f + leg.fApartFrom + (leg.fApartTo - leg.fApartFrom) * fAlong;
            faded.pVehicle->m_fForcedOpacity = leg.fForced;
            faded.pVehicle->ApplyOpacity(faded.pVehicle->ComputeFadeOpacity(*watched.pVehicle));
            // the reference: the frame's opacity written straight to the shaders
            reference.pStats->m_fDistanceLeftInLap = faded.pStats->m_fDistanceLeftInLap;
            float fOpacity = reference.pVehicle->ComputeFadeOpacity(*watched.pVehicle);
            if (leg.fForced >= 0.f)
                fOpacity = leg.fForced;
            reference.pShaders->SetOpacity(fOpacity);
            ASSERT_TRUE(TestSupport::SameMaterialParameters(*reference.Painted(), *faded.Painted())) << "frame " << iFrame;
            ASSERT_EQ(fOpacity != 0.f, faded.pVehicle->m_bVisible) << "frame " << iFrame;
        }
}

} // namespace
