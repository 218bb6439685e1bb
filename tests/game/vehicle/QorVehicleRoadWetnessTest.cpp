// The road's wetness, from the weather renderer, reaches a car on the game's world surfaces
// every frame: its four tyre grips carry it and the friction table's tarmac entries drop by
// the wet tarmac factor (and come back once the road dries); a car out of play or out of the
// weather keeps its grip. The car sound's asphalt tyre sound takes the wetness, and wet
// gravel sounds as mud above 0.4.
#include <gtest/gtest.h>

#include "components/ComponentTestFixture.h"
#include "game/enums/QorVehicleEnums.h"
#include "game/vehicle/QorTyreGrip.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/QorVehicleSnd.h"
#include "game/world/QorWorldPhysic.h"
#include "platform/audio/AudioDriver.h"
#include "platform/physics/PhysicalMaterial.h"
#include "platform/render/WeatherRenderer.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/vehicle/Va2BuiltCar.h"

using namespace Brenmor;

namespace {

constexpr int kTarmac = QorSurfaceTypes::TARMAC, kGravel = QorSurfaceTypes::GRAVEL,
              kWetGravel = QorSurfaceTypes::WETGRAVEL;
constexpr float kGravelFriction = 0.7f;   // the world's gravel surface
constexpr float kWetTarmacFactor = 0.95f; // a tyre grip's factor on wet tarmac
constexpr uint32_t kTarmacFlag = 0x400000, kWetGravelFlag = 0x200000;

Audio::AudioDriver& Driver()
{
    return *Audio::AudioDriver::GetInstance();
}

// A game car with its tyre grips and its sound on the test stage's tarmac strip, on the
// game's world physics (ten surfaces, three tyre types), under a dry weather renderer.
class WetRoadCar : public ::testing::Test {
protected:
    WetRoadCar()
    {
        Audio::AudioDriver::ResetInstance(true);
        m_pWorld = QorTest::AddComponent<QorWorldPhysic>(*m_worldActor);
        m_pWorld->m_apMaterials[kTarmac] = Physics::GetPhysicalMaterialManager()->Find("Tarmac");
        m_pWorld->m_apMaterials[kGravel] = Physics::GetPhysicalMaterialManager()->Find("Gravel");
        m_pWorld->m_afFriction[kGravel] = kGravelFriction;
        for (int i = 0; i < 4; ++i)
            m_apGrip[i] = m_car.AddToWheel<QorTyreGrip>(i);
        m_car.AddToCar<Va2VehicleRaceStats>();
        m_pVehicle = m_car.AddToCar<QorVehicle>();
        m_pSnd = m_car.AddToCar<QorVehicleSnd>();
        EXPECT_EQ(0, m_car.Start());
        GameServices::CreationDesc desc;
        EXPECT_EQ(0, m_pVehicle->PostObjectInit(desc));
        EXPECT_EQ(0, m_pSnd->PostObjectInit(desc));
        EXPECT_EQ(0, m_pVehicle->Start(Context()));
        EXPECT_EQ(0, m_pSnd->Start(Context()));
        m_pWeather = Graphics::WeatherRenderer::Create();
        m_pWeather->SetWetness(0.f);
    }
    ~WetRoadCar() override
    {
        Graphics::WeatherRenderer::Destroy();
        m_pSnd->Stop(Context());
        m_pVehicle->Stop(Context());
        Audio::AudioDriver::ResetInstance(true);
    }
    static Game::GameContext& Context() { return QorTest::EditModeScope::Context(); }

    // One frame: a physics step, then the car and its sound.
    void Frame()
    {
        m_car.Step(0.f);
        Driver().Update(0.01f);
        Context().BeginFrame(0.01f);
        ASSERT_EQ(0, m_pVehicle->Manage(Context()));
        ASSERT_EQ(0, m_pSnd->Manage(Context()));
    }
    float Entry(int iSurface, int iTableTyre) const
    {
        return m_car.m_pSDK->m_pFrictionPairs->getTypePairFriction(iSurface, iTableTyre);
    }
    // Every tyre type of every wheel on the surface holds the value.
    void ExpectSurface(int iSurface, float fExpected) const
    {
        for (int iTableTyre = 0; iTableTyre < 4 * QorTyreGrip::kTyreTypes; ++iTableTyre)
            EXPECT_FLOAT_EQ(fExpected, Entry(iSurface, iTableTyre)) << "surface " << iSurface << ", tyre " << iTableTyre;
    }

    Va2Test::BuiltCar m_car{"WetRoadCar"}; // first: its physics scene and material set outlive the world
    QorTest::ActorScope m_worldActor{"World"};
    QorWorldPhysic* m_pWorld = nullptr;
    QorTyreGrip* m_apGrip[4] = {};
    QorVehicle* m_pVehicle = nullptr;
    QorVehicleSnd* m_pSnd = nullptr;
    Graphics::WeatherRenderer* m_pWeather = nullptr;
};

} // namespace

TEST_F(WetRoadCar, TheTyresCarryTheWetnessAndTarmacGripsLessUntilTheRoadDries)
{
    ASSERT_EQ(12u, m_car.m_pSDK->m_pFrictionPairs->getNbTireTypes()) << "three tyre types for each wheel";
    Frame();
    ExpectSurface(kTarmac, 1.f);
    struct Step {
        float fWetness;
        bool bWeather;  // a weather renderer exists
        float fTyres;   // wetness the tyre grips carry afterwards
        float fTarmac;  // tarmac entries of the table
    };
    const Step steps[] = {
        {0.6f, true, 0.6f, kWetTarmacFactor},
        {1.f, true, 1.f, kWetTarmacFactor},
        {0.f, true, 0.f, 1.f},             // dry again
        {0.3f, true, 0.3f, kWetTarmacFactor},
        {0.3f, false, 0.f, 1.f},           // no weather at all: dry
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.fWetness) + (s.bWeather ? "" : " without weather"));
        if (s.bWeather)
            Graphics::WeatherRenderer::Create()->SetWetness(s.fWetness);
        else
            Graphics::WeatherRenderer::Destroy();
        Frame();
        for (const QorTyreGrip* pGrip : m_apGrip)
            EXPECT_FLOAT_EQ(s.fTyres, pGrip->m_fWetness);
        ExpectSurface(kTarmac, s.fTarmac);
        ExpectSurface(kGravel, kGravelFriction); // rain changes the grip on tarmac only
        ExpectSurface(kWetGravel, 1.f);
    }
}

TEST_F(WetRoadCar, ACarOutOfPlayOrOutOfTheWeatherKeepsItsGrip)
{
    for (uint32_t uFlag : {0x10u, 0x20u}) {
        SCOPED_TRACE(uFlag);
        m_pWeather->SetWetness(0.f);
        m_car.m_pCar->SetFlags(0);
        Frame();
        m_car.m_pCar->SetFlags(uFlag);
        m_pWeather->SetWetness(0.8f);
        Frame();
        for (const QorTyreGrip* pGrip : m_apGrip)
            EXPECT_EQ(0.f, pGrip->m_fWetness);
        ExpectSurface(kTarmac, 1.f);
        m_car.m_pCar->SetFlags(0); // back in play: the wet road reaches it
        Frame();
        EXPECT_FLOAT_EQ(0.8f, m_apGrip[0]->m_fWetness);
        ExpectSurface(kTarmac, kWetTarmacFactor);
    }
}

// A new stage starts on dry tyres: the first frame gives the wet road to them again.
TEST_F(WetRoadCar, ARestartedCarTakesTheWetRoadAgain)
{
    m_pWeather->SetWetness(0.5f);
    Frame();
    ASSERT_FLOAT_EQ(0.5f, m_apGrip[0]->m_fWetness);
    for (QorTyreGrip* pGrip : m_apGrip)
        pGrip->Start(Context());
    ASSERT_EQ(0, m_pVehicle->Start(Context()));
    Frame();
    for (const QorTyreGrip* pGrip : m_apGrip)
        EXPECT_FLOAT_EQ(0.5f, pGrip->m_fWetness);
    ExpectSurface(kTarmac, kWetTarmacFactor);
}

TEST_F(WetRoadCar, TheAsphaltSoundTakesTheWetnessAndWetGravelSoundsAsMudInHeavyRain)
{
    m_pWeather->SetWetness(0.6f);
    for (int i = 0; i < 60 && (m_car.m_pSDK->m_groundContact.uMaterialMask & kTarmacFlag) == 0; ++i)
        Frame();
    ASSERT_NE(0u, m_car.m_pSDK->m_groundContact.uMaterialMask & kTarmacFlag) << "the car stands on tarmac";
    for (float fWetness : {0.6f, 0.f, 1.f}) {
        SCOPED_TRACE(fWetness);
        m_pWeather->SetWetness(fWetness);
        Frame();
        ASSERT_EQ(QorVehicleSnd::SLOT_TIRES_ASPHALT, m_pSnd->m_iCurrentSurfaceEvent);
        const Audio::AudioInstanceInfo* pAsphalt =
            Driver().GetInstanceInfo(m_pSnd->m_auEventInstances[QorVehicleSnd::SLOT_TIRES_ASPHALT]);
        ASSERT_NE(nullptr, pAsphalt);
        ASSERT_EQ(1u, pAsphalt->parameters.count("Wetness"));
        EXPECT_FLOAT_EQ(fWetness, pAsphalt->parameters.at("Wetness"));
    }

    struct Case {
        float fWetness;
        int32_t iSlot;
    };
    const Case cases[] = {
        {0.f, QorVehicleSnd::SLOT_TIRES_GRAVEL_WET},
        {0.4f, QorVehicleSnd::SLOT_TIRES_GRAVEL_WET},
        {0.45f, QorVehicleSnd::SLOT_TIRES_MUD},
        {1.f, QorVehicleSnd::SLOT_TIRES_MUD},
    };
    for (const Case& c : cases) {
        m_pWeather->SetWetness(c.fWetness);
        Frame();
        EXPECT_EQ(c.iSlot, m_pSnd->GetSurfaceEvent(kWetGravelFlag)) << c.fWetness;
    }
}
