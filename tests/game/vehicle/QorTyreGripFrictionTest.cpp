// The game's tyre grips feed the car's friction table through the game's world surfaces:
// tyre type and wheel pick the row, wear and wet tarmac lower it at the next refill, and the
// wheels on the road feel the change, each its own tyre; a stage start gives new, dry tyres.
#include <gtest/gtest.h>

#include "game/enums/QorVehicleEnums.h"
#include "game/vehicle/QorTyreGrip.h"
#include "game/world/QorWorldPhysic.h"
#include "platform/physics/PhysicalMaterial.h"
#include "runtime/racing/vehicle/Va2BuiltCar.h"

using namespace Brenmor;

namespace {

constexpr int kTarmac = QorSurfaceTypes::TARMAC, kGravel = QorSurfaceTypes::GRAVEL,
              kWetGravel = QorSurfaceTypes::WETGRAVEL;
constexpr int kTarmacTyre = QorTyreType::TYPE_TARMAC, kGravelTyre = QorTyreType::TYPE_GRAVEL;

// A built car with a tyre grip on every wheel, on a world whose tarmac and gravel surfaces
// are the test stage's materials.
class GripCar : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pWorld = QorTest::AddComponent<QorWorldPhysic>(*m_worldActor);
        m_pWorld->m_apMaterials[kTarmac] = Physics::GetPhysicalMaterialManager()->Find("Tarmac");
        m_pWorld->m_apMaterials[kGravel] = Physics::GetPhysicalMaterialManager()->Find("Gravel");
        m_pWorld->m_afFriction[kGravel] = 0.7f;
        for (int i = 0; i < 4; ++i)
            m_apGrip[i] = m_car.AddToWheel<QorTyreGrip>(i);
    }
    float Entry(int iSurface, int iTableTyre) const
    {
        return m_car.m_pSDK->m_pFrictionPairs->getTypePairFriction(iSurface, iTableTyre);
    }

    Va2Test::BuiltCar m_car; // first: its physics scene and material set outlive the world
    QorTest::ActorScope m_worldActor{"World"};
    QorWorldPhysic* m_pWorld = nullptr;
    QorTyreGrip* m_apGrip[4] = {};
};

} // namespace

TEST_F(GripCar, TableRowsByTyreTypeAndWheelFollowWearAndWetTarmacAtRefill)
{
    m_apGrip[2]->m_afFriction[kGravelTyre * QorTyreGrip::kSurfaces + kGravel] = 1.2f; // rear-left gravel tyre
    m_apGrip[0]->m_afFriction[kTarmacTyre * QorTyreGrip::kSurfaces + kTarmac] = 1.1f; // front tarmac tyre
    ASSERT_EQ(m_car.Start(), 0);
    ASSERT_EQ(m_car.m_pSDK->m_pFrictionPairs->getNbTireTypes(), 12u) << "three tyre types per wheel";
    ASSERT_EQ(m_car.m_pSDK->m_pFrictionPairs->getNbSurfaceTypes(), 10u);

    // Wear and rain arrive while driving; the table changes only when refilled.
    m_apGrip[2]->SetWear(kGravelTyre, kGravel, 0.5f);
    m_apGrip[3]->SetWear(kGravelTyre, kGravel, 1.f); // rear right: worn out
    for (QorTyreGrip* pGrip : m_apGrip)
        pGrip->m_fWetness = 0.3f;
    EXPECT_FLOAT_EQ(Entry(kGravel, 6 + kGravelTyre), 0.7f * 1.2f);
    m_car.m_pSDK->UpdateTireFrictionPairs();

    struct Case {
        int iSurface, iTableTyre;
        float fExpected;
    } const cases[] = {
        {kGravel, 6 + kGravelTyre, 0.7f * 1.2f * 0.5f}, // rear-left gravel tyre (table type 7), half worn
        {kGravel, 9 + kGravelTyre, 0.f},                // rear-right gravel tyre: worn out
        {kGravel, kGravelTyre, 0.7f},                   // front-left gravel tyre: new
        {kGravel, 3 + kGravelTyre, 0.7f},               // front-right gravel tyre: new
        {kTarmac, kTarmacTyre, 1.1f * 0.95f},           // wet tarmac
        {kTarmac, 6 + kGravelTyre, 0.95f},              // wet tarmac for every tyre type
        {kWetGravel, kTarmacTyre, 1.f},                 // wet gravel is a surface of its own
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Entry(c.iSurface, c.iTableTyre), c.fExpected) << c.iSurface << "/" << c.iTableTyre;
}

// The wheels standing on the tarmac strip report the table's friction for their tyre: a worn
// tyre grips less than the new ones once the table is refilled, the other tyre of its axle
// too keeping its grip.
TEST_F(GripCar, WheelsOnTheRoadFeelTheRefilledTable)
{
    ASSERT_EQ(m_car.Start(), 0);
    m_car.Run(100, 0.f);
    for (const Va2PhysicWheel* pWheel : m_car.m_apWheels)
        EXPECT_FLOAT_EQ(pWheel->m_stepResults.tireFriction, 1.f);
    m_apGrip[2]->SetWear(kTarmacTyre, kTarmac, 0.4f);
    m_apGrip[1]->SetWear(kTarmacTyre, kTarmac, 0.2f);
    m_car.m_pSDK->UpdateTireFrictionPairs();
    m_car.Run(1, 0.f);
    const float afExpected[4] = {1.f, 0.8f, 0.6f, 1.f};
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(m_car.m_apWheels[i]->m_stepResults.tireFriction, afExpected[i]) << "wheel " << i;
}

// A stage starts on new, dry tyres; the friction table of the grip and its wet factor stay.
TEST_F(GripCar, StartGivesNewDryTyresAndKeepsTheFrictionTable)
{
    QorTyreGrip& grip = *m_apGrip[0];
    grip.m_afFriction[kTarmacTyre * QorTyreGrip::kSurfaces + kTarmac] = 1.3f;
    grip.m_fWetTarmacFactor = 0.8f;
    grip.SetWear(kTarmacTyre, kTarmac, 0.5f);
    grip.m_fWetness = 1.f;
    EXPECT_FLOAT_EQ(grip.GetGripFactor(kTarmacTyre, kTarmac), 0.5f * 1.3f * 0.8f);
    EXPECT_EQ(grip.Start(QorTest::EditModeScope::Context()), 0);
    EXPECT_FLOAT_EQ(grip.GetGripFactor(kTarmacTyre, kTarmac), 1.3f);
    EXPECT_FLOAT_EQ(grip.m_fWetTarmacFactor, 0.8f);
}

TEST_F(GripCar, WorldNamesItsThreeTyreTypesAndRefusesUnknownNames)
{
    Va2WorldPhysic::TyreTypeList list;
    m_pWorld->ListTyreTypes(list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].second, "TYPE_GRAVEL");
    EXPECT_EQ(m_pWorld->FindTyreType("TYPE_SNOW"), QorTyreType::TYPE_SNOW);
    EXPECT_EQ(m_pWorld->FindTyreType("slicks"), QorTyreType::TYPE_TARMAC);
    EXPECT_EQ(m_pWorld->FindTyreType(nullptr), QorTyreType::TYPE_TARMAC);
}
