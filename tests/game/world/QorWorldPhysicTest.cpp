// The game's world physics as the racing library asks it: ten surfaces in a fixed order,
// each with its material file, friction and rolling damping; the tyre types; materials held
// from start to stop, a missing or damaged file leaving its surface without material.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "game/common/QorGameHelpers.h"
#include "game/enums/QorVehicleEnums.h"
#include "game/world/QorWorldPhysic.h"
#include "platform/files/FileSystemController.h"
#include "platform/physics/PhysicalMaterial.h"

using namespace Brenmor;
using namespace QorTest;

namespace {

class QorWorldPhysicTest : public ::testing::Test {
protected:
    QorWorldPhysicTest() { m_pWorld = AddComponent<QorWorldPhysic>(*m_actor); }

    EditModeScope m_context;
    ActorScope m_actor{"World"};
    QorWorldPhysic* m_pWorld = nullptr;
};

// The data folder of the test's material files while the scope lives.
class DataMount {
public:
    explicit DataMount(const char* pFolder = QorTestSourcePath("/tests/fixtures/world"))
        : m_sWas(Core::FileSystemController::GetInstance()->GetMountFolder("DATA:/"))
    {
        Core::FileSystemController::GetInstance()->Mount("DATA:/", pFolder);
    }
    ~DataMount()
    {
        if (m_sWas.empty())
            Core::FileSystemController::GetInstance()->Unmount("DATA:/");
        else
            Core::FileSystemController::GetInstance()->Mount("DATA:/", m_sWas);
    }

private:
    std::string m_sWas;
};

} // namespace

// Surface index, the property of its friction and of its damping, its material file.
TEST_F(QorWorldPhysicTest, TenSurfacesInOrderWithTheirPropertiesAndFiles)
{
    struct Case {
        int iSurface;
        const char* pFriction;
        const char* pDamping;
        const char* pFile;
    };
    const Case cases[] = {
        {QorSurfaceTypes::TARMAC, "Tarmac", "Tarmac damping", "DATA:/PHYSICALMATERIAL/CCAMCBLOCKTARMAC.PMC"},
        {QorSurfaceTypes::GRAVEL, "Gravel", "Gravel damping", "DATA:/PHYSICALMATERIAL/CCAMCBLOCKGRAVEL.PMC"},
        {QorSurfaceTypes::WETGRAVEL, "WetGravel", "WetGravel damping", "DATA:/PHYSICALMATERIAL/CCAMCBLOCKWETGRAVEL.PMC"},
        {QorSurfaceTypes::MUD, "Mud", "Mud damping", "DATA:/PHYSICALMATERIAL/CCAMCBLOCKMUD.PMC"},
        {QorSurfaceTypes::GRASS, "Grass", "Grass damping", "DATA:/PHYSICALMATERIAL/CCAMCBLOCKGRASS.PMC"},
        {QorSurfaceTypes::SAND, "Sand", "Sand damping", "DATA:/PHYSICALMATERIAL/CCAMCBLOCKSAND.PMC"},
        {QorSurfaceTypes::SNOW, "Snow", "Snow damping", "DATA:/PHYSICALMATERIAL/CCAMCBLOCKSNOW.PMC"},
        {QorSurfaceTypes::DEEPSNOW, "DeepSnow", "DeepSnow damping", "DATA:/PHYSICALMATERIAL/CCAMCBLOCKDEEPSNOW.PMC"},
        {QorSurfaceTypes::ICE, "Ice", "Ice damping", "DATA:/PHYSICALMATERIAL/CCAMCBLOCKICE.PMC"},
        {QorSurfaceTypes::WATER, "Water", "Water damping", "DATA:/PHYSICALMATERIAL/CCAMCBLOCKWATER.PMC"},
    };
    ASSERT_EQ(m_pWorld->GetSurfaceCount(), 10);
    for (int i = 0; i < 10; ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(c.iSurface, i) << c.pFriction;
        EXPECT_EQ(m_pWorld->GetSurfaceFriction(i), 1.f) << c.pFriction;
        EXPECT_EQ(m_pWorld->GetSurfaceRollingDamping(i), 0.f) << c.pDamping;
        EXPECT_STREQ(QorWorldPhysic::kMaterialFiles[i], c.pFile);
        // each surface's own value, told apart from every other surface's
        WriteText(*m_pWorld, c.pFriction, std::to_string(0.5f + 0.125f * i).c_str());
        WriteText(*m_pWorld, c.pDamping, std::to_string(0.25f * (i + 1)).c_str());
    }
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(m_pWorld->GetSurfaceFriction(i), 0.5f + 0.125f * i) << cases[i].pFriction;
        EXPECT_EQ(m_pWorld->GetSurfaceRollingDamping(i), 0.25f * (i + 1)) << cases[i].pDamping;
    }
    // outside the ten: neutral values, no material
    for (int i : {-1, 10}) {
        EXPECT_EQ(m_pWorld->GetSurfaceFriction(i), 1.f);
        EXPECT_EQ(m_pWorld->GetSurfaceRollingDamping(i), 0.f);
        EXPECT_EQ(m_pWorld->GetSurfaceMaterial(i), nullptr);
    }
}

TEST_F(QorWorldPhysicTest, NegativeValuesAreStoredAsZero)
{
    WriteText(*m_pWorld, "Ice", "-0.5");
    WriteText(*m_pWorld, "Mud damping", "-2");
    EXPECT_EQ(m_pWorld->GetSurfaceFriction(QorSurfaceTypes::ICE), 0.f);
    EXPECT_EQ(m_pWorld->GetSurfaceRollingDamping(QorSurfaceTypes::MUD), 0.f);
}

TEST_F(QorWorldPhysicTest, ThreeTyreTypesListedAndFoundByName)
{
    EXPECT_EQ(m_pWorld->GetTyreTypeCount(), 3);
    Va2WorldPhysic::TyreTypeList list;
    m_pWorld->ListTyreTypes(list);
    ASSERT_EQ(list.size(), 3u);
    const struct {
        int iValue;
        const char* pName;
    } expected[] = {{0, "TYPE_TARMAC"}, {1, "TYPE_GRAVEL"}, {2, "TYPE_SNOW"}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(list[i].first, expected[i].iValue) << i;
        EXPECT_EQ(std::string(list[i].second), expected[i].pName) << i;
        EXPECT_EQ(m_pWorld->FindTyreType(expected[i].pName), expected[i].iValue);
    }
    for (const char* pBad : {"", "TYPE_ICE", "type_snow", static_cast<const char*>(nullptr)})
        EXPECT_EQ(m_pWorld->FindTyreType(pBad), 0) << (pBad ? pBad : "null");
}

// The tarmac and ice files load; the gravel file is damaged and the others are missing:
// those surfaces have no material. Stop gives the references back.
TEST_F(QorWorldPhysicTest, StartLoadsTheMaterialsAndStopGivesThemBack)
{
    DataMount mount;
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(m_pWorld->GetSurfaceMaterial(i), nullptr) << "before the start";
    ASSERT_EQ(m_pWorld->Start(EditModeScope::Context()), 0);
    const Physics::PhysicalMaterial* pTarmac = m_pWorld->GetSurfaceMaterial(QorSurfaceTypes::TARMAC);
    const Physics::PhysicalMaterial* pIce = m_pWorld->GetSurfaceMaterial(QorSurfaceTypes::ICE);
    ASSERT_NE(pTarmac, nullptr);
    ASSERT_NE(pIce, nullptr);
    EXPECT_EQ(pTarmac->GetName(), "WorldPhysicTestTarmac");
    EXPECT_EQ(pIce->GetName(), "WorldPhysicTestIce");
    EXPECT_FLOAT_EQ(pIce->GetDynamicFriction(), 0.1f);
    for (int i = 0; i < 10; ++i)
        if (i != QorSurfaceTypes::TARMAC && i != QorSurfaceTypes::ICE) {
            EXPECT_EQ(m_pWorld->GetSurfaceMaterial(i), nullptr) << i;
        }

    Physics::PhysicalMaterialManager* pManager = Physics::GetPhysicalMaterialManager();
    const uint32_t uLoads = pManager->GetLoadCount(pTarmac);
    EXPECT_GE(uLoads, 1u);
    ASSERT_EQ(m_pWorld->Start(EditModeScope::Context()), 0);
    EXPECT_EQ(pManager->GetLoadCount(pTarmac), uLoads) << "a second start holds one reference, not two";
    EXPECT_EQ(m_pWorld->Stop(EditModeScope::Context()), 0);
    EXPECT_EQ(pManager->GetLoadCount(pTarmac), uLoads - 1);
    EXPECT_EQ(pManager->GetLoadCount(pIce), uLoads - 1);
    EXPECT_EQ(m_pWorld->GetSurfaceMaterial(QorSurfaceTypes::TARMAC), nullptr);
}

// The game's own data holds a material for every surface: each loads, is named as the
// stage's ground names that surface (so a level's mesh and the world physics share it),
// suits the tyre made for that surface and no other, and carries the off-road bits only
// where the car leaves the road.
TEST_F(QorWorldPhysicTest, TheGamesDataHasAMaterialForEverySurface)
{
    constexpr int kNone = -1;
    struct Case {
        int iSurface;
        const char* pName;
        int iTyre; // the tyre type that suits it, or kNone
        bool bOffRoad;
    };
    const Case cases[] = {
        {QorSurfaceTypes::TARMAC, "Tarmac", QorTyreType::TYPE_TARMAC, false},
        {QorSurfaceTypes::GRAVEL, "Gravel", QorTyreType::TYPE_GRAVEL, false},
        {QorSurfaceTypes::WETGRAVEL, "WetGravel", QorTyreType::TYPE_GRAVEL, false},
        {QorSurfaceTypes::MUD, "Mud", kNone, false},
        {QorSurfaceTypes::GRASS, "Grass", kNone, true},
        {QorSurfaceTypes::SAND, "Sand", kNone, true},
        {QorSurfaceTypes::SNOW, "Snow", QorTyreType::TYPE_SNOW, false},
        {QorSurfaceTypes::DEEPSNOW, "DeepSnow", kNone, true},
        {QorSurfaceTypes::ICE, "Ice", QorTyreType::TYPE_SNOW, false},
        {QorSurfaceTypes::WATER, "Water", kNone, false},
    };
    DataMount mount(QorTestSourcePath("/data"));
    // a manager of the test's own: the process-wide one may already hold these names
    Physics::PhysicalMaterialManager manager;
    for (const Case& c : cases) {
        const Physics::PhysicalMaterial* pMaterial = manager.Load(QorWorldPhysic::kMaterialFiles[c.iSurface]);
        ASSERT_NE(pMaterial, nullptr) << c.pName;
        EXPECT_EQ(pMaterial->GetName(), c.pName);
        EXPECT_GT(pMaterial->GetDynamicFriction(), 0.f) << c.pName;
        const uint32_t uFlags = pMaterial->GetFlags();
        for (int iTyre : {QorTyreType::TYPE_TARMAC, QorTyreType::TYPE_GRAVEL, QorTyreType::TYPE_SNOW})
            EXPECT_EQ(TyreTypeMatchesSurfaceFlags(iTyre, uFlags), iTyre == c.iTyre) << c.pName << " tyre " << iTyre;
        EXPECT_EQ((uFlags & 0x2001000u) != 0, c.bOffRoad) << c.pName;
    }
    ASSERT_EQ(m_pWorld->Start(EditModeScope::Context()), 0);
    for (const Case& c : cases)
        EXPECT_NE(m_pWorld->GetSurfaceMaterial(c.iSurface), nullptr) << c.pName;
    EXPECT_EQ(m_pWorld->Stop(EditModeScope::Context()), 0);
}
