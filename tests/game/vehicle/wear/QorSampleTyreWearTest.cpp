// The sample car's tyres wear as real ones do: read through the game's own loaders (the tyre
// wear file, the parts file and the driving wear rules of the sample car), a tyre whose used
// life is what the repair screen shows loses at most a third of that share of its grip on any
// surface, and some grip on the surface it is made for.
// The third: a real tyre's grip falls with its tread, and a worn-out one is at worst about a
// third less gripping (on a wet road, tyres at the legal minimum tread brake about half as far
// again as new ones); on a dry road it loses less. So tyres shown at 8 % worn (one special's
// wear) lose under 3 % of their grip; the car they are on loses a little pace, not most of it.
#include <gtest/gtest.h>

#include <string>

#include "components/ComponentTestFixture.h"
#include "game/enums/QorVehicleEnums.h"
#include "game/vehicle/QorTyreGrip.h"
#include "game/vehicle/wear/QorWatWheelModifiers.h"
#include "game/vehicle/wear/QorWearAndTearManager.h"
#include "game/vehicle/wear/QorWearAndTearMonitor.h"
#include "game/vehicle/wear/QorWearEnums.h"
#include "platform/files/FileSystemController.h"
#include "platform/lua/LuaScript.h"
#include "runtime/racing/vehicle/Va2BuiltCar.h"

using namespace Brenmor;

namespace {

using W = QorWatWheelModifiers;

constexpr float kWorstLossOfABaldTyre = 1.f / 3.f;

// Each tyre type the sample file gives and the surface it is made for.
struct TyreKind {
    const char* pName;
    int iType;
    int iOwnSurface;
};
constexpr TyreKind kTyres[] = {
    {"tarmac tyres", QorTyreType::TYPE_TARMAC, QorSurfaceTypes::TARMAC},
    {"gravel tyres", QorTyreType::TYPE_GRAVEL, QorSurfaceTypes::GRAVEL},
    {"snow tyres", QorTyreType::TYPE_SNOW, QorSurfaceTypes::SNOW},
};

} // namespace

TEST(QorSampleTyreWear, ATyreLosesGripInStepWithTheWearTheRepairScreenShows)
{
    Core::LuaScript::ResetInstance();
    Core::FileSystemController::GetInstance()->SetDataRoot(std::string(QOR_SOURCE_DIR) + "/data");
    Va2Test::BuiltCar car("SampleTyreWearCar");
    QorTyreGrip* pGrip = car.AddToWheel<QorTyreGrip>(0);
    ASSERT_EQ(car.Start(), 0);
    QorWearAndTearMonitor* pMonitor = car.AddToCar<QorWearAndTearMonitor>();
    pMonitor->m_strDrivingWATFile = "TUNING:/Car/sample_rally_car/DrivingWAT.lua";
    GameServices::CreationDesc desc;
    ASSERT_EQ(pMonitor->PostObjectInit(desc), 0);
    QorWearAndTearManager* pManager = car.AddToCar<QorWearAndTearManager>();
    ASSERT_TRUE(pManager->m_MechaPartLifeFactory.MorphLoadFromFile("TUNING:/WEARANDTEAR/SAMPLE_RALLY_CAR_PARTS.LUA",
                                                                   "MechaPartsLife", false));
    ASSERT_TRUE(pManager->m_EndRaceTyresWearFactory.MorphLoadFromFile(
        "TUNING:/WEARANDTEAR/SAMPLE_RALLY_CAR_TYRES.LUA", "EndRaceTyresWears", false));
    pManager->m_pMonitor = pMonitor;
    // the front-left tyre part feeds its wheel's tyre wear with its share of its used life
    const MechaPartLife* pTyre = pManager->FindPart("Tyre_T_L");
    ASSERT_NE(pTyre, nullptr);
    ASSERT_EQ(pTyre->m_DynaModifiers.size(), 1u);
    ASSERT_EQ(pTyre->m_DynaModifiers[0], QorDynaWatModifier::TireWearLevel);
    const float fShare = pTyre->m_Percentages[0];
    const float fStageWear = pMonitor->GetDrivingWear(QorDrivingWATContext::EndRace, QorRepairType::Tyres);
    ASSERT_GT(fStageWear, 0.f) << "a stage wears the tyres";

    // the used life the repair screen shows: one special's wear, a little more, three
    // specials', half and all of it
    const float afShown[] = {fStageWear, 0.1f, 3.f * fStageWear, 0.5f, 1.f};
    for (const TyreKind& tyre : kTyres) {
        SCOPED_TRACE(tyre.pName);
        for (float fShown : afShown) {
            SCOPED_TRACE(testing::Message() << "tyres shown " << fShown * 100.f << " % worn");
            W wheel;
            wheel.Init(car.m_pSDK, 0, 0.f, 1.f, 1.f, 1.f, tyre.iType, pManager);
            wheel.Accumulate(W::kTireWearLevel, fShare * fShown);
            wheel.ApplyChanges();
            for (int iSurface = 0; iSurface < QorTyreGrip::kSurfaces; ++iSurface) {
                const float fLost = pGrip->GetWear(tyre.iType, iSurface);
                EXPECT_GE(fLost, 0.f) << "surface " << iSurface;
                EXPECT_LE(fLost, kWorstLossOfABaldTyre * fShown + 1e-6f)
                    << "surface " << iSurface << ": more grip lost than a real tyre so worn loses";
            }
            EXPECT_GT(pGrip->GetWear(tyre.iType, tyre.iOwnSurface), 0.f) << "a worn tyre grips less";
            wheel.Apply(W::kAll, true);
            EXPECT_EQ(pGrip->GetWear(tyre.iType, tyre.iOwnSurface), 0.f) << "the stage's end mends it";
        }
    }
    Core::LuaScript::ResetInstance();
}
