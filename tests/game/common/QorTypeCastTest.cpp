// The race's and the HUD's down-casts: the answer of the language's cast for every kind of
// object they meet (the game's own types, the runtime's base types, classes derived from the
// game's types, null), const or not.
#include <gtest/gtest.h>

#include <vector>

#include "components/ComponentTestFixture.h"
#include "game/common/QorTypeCast.h"
#include "game/race/QorVehicleRaceStats.h"
#include "game/vehicle/QorVehicle.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

using namespace Brenmor;

namespace {

// A game car of a kind derived from the game's car, with no type record of its own.
class DerivedCar : public QorVehicle {
public:
    using QorVehicle::QorVehicle;
};

} // namespace

TEST(QorTypeCast, GivesTheLanguagesCastForEveryKindOfCarAndStatistics)
{
    QorTest::ActorScope gameCar("GameCar");
    QorTest::ActorScope runtimeCar("RuntimeCar");
    QorTest::ActorScope derivedCar("DerivedCar");
    std::vector<Va2Vehicle*> cars{nullptr, QorTest::AddComponent<QorVehicle>(*gameCar),
                                  QorTest::AddComponent<Va2Vehicle>(*runtimeCar),
                                  QorTest::AddComponent<DerivedCar>(*derivedCar)};
    for (size_t i = 0; i < cars.size(); ++i) {
        Va2Vehicle* p = cars[i];
        const Va2Vehicle* pConst = p;
        EXPECT_EQ(QorTypeCast<QorVehicle>(p), dynamic_cast<QorVehicle*>(p)) << i;
        EXPECT_EQ(QorTypeCast<QorVehicle>(pConst), dynamic_cast<const QorVehicle*>(pConst)) << i;
    }
    EXPECT_NE(QorTypeCast<QorVehicle>(cars[1]), nullptr);
    EXPECT_EQ(QorTypeCast<QorVehicle>(cars[2]), nullptr) << "the runtime's car is not the game's";
    EXPECT_NE(QorTypeCast<QorVehicle>(cars[3]), nullptr);

    std::vector<Va2VehicleRaceStats*> stats{nullptr, QorTest::AddComponent<QorVehicleRaceStats>(*gameCar),
                                            QorTest::AddComponent<Va2VehicleRaceStats>(*runtimeCar)};
    for (size_t i = 0; i < stats.size(); ++i)
        EXPECT_EQ(QorTypeCast<QorVehicleRaceStats>(stats[i]), dynamic_cast<QorVehicleRaceStats*>(stats[i])) << i;
    EXPECT_EQ(QorTypeCast<QorVehicleRaceStats>(stats[2]), nullptr);
}
