// A car whose file gives a physical value no car has (a mass of 0, a gear of ratio 0 or
// 1e30, a wheel of negative radius, a spring of 3e38 or one that is not a number): the value
// is named with its file and line and refused, the property keeps the value the car has
// without it, and the car is built.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/Log.h"
#include "platform/engine/LevelFile.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "tests/support/SampleCarFactory.h"

using namespace Brenmor;

namespace {

constexpr const char* kCarPrefab = "DATA:/PREFABS/SAMPLE_RALLY_CAR.PPF";

class SampleCarRefusedValues : public TestSupport::SampleCarFactory {
protected:
    // The first property of that name on the component of that type, on the car or on one
    // of its direct children.
    static GameServices::PropertyDesc* Find(GameServices::ActorDesc& car, const char* pActor, const char* pType,
                                            const char* pProperty)
    {
        GameServices::ActorDesc* pOwner = &car;
        if (*pActor) {
            pOwner = nullptr;
            for (GameServices::ActorDesc& child : car.children)
                if (child.name == StringId(pActor))
                    pOwner = &child;
        }
        if (!pOwner)
            return nullptr;
        for (GameServices::ComponentDesc& component : pOwner->components)
            if (component.typeName == StringId(pType))
                for (GameServices::PropertyDesc& property : component.properties)
                    if (property.sName == pProperty)
                        return &property;
        return nullptr;
    }
};

} // namespace

TEST_F(SampleCarRefusedValues, AnImpossibleValueNamesItsFileLineAndValueAndIsRefusedAlone)
{
    struct Case {
        const char* pActor; // "" the car itself, else the wheel's actor
        const char* pType;
        const char* pProperty;
        const char* pValue;
        const char* pWhy;
    };
    const Case cases[] = {
        {"", "RigidBody", "Mass", "0", "must be more than 0"},
        {"", "RigidBody", "Mass", "-1200", "must be more than 0"},
        {"", "RigidBody", "Shape Size", "1.7 nan 0.6", "not a finite number"},
        {"", "VA2VehicleSDK", "Gearbox ratios", "3.2 0 1.55 1.2 1", "must be from 0.2 to 20"},
        {"", "VA2VehicleSDK", "Gearbox ratios", "3.2 2.1 1e30 1.2 1", "must be from 0.2 to 20"},
        {"", "VA2VehicleSDK", "Gearbox final ratio", "-4.6", "must be from 1 to 20"},
        {"", "VA2VehicleSDK", "Engine Moment of inertia", "0", "must be from 0.01 to 10"},
        {"", "VA2VehicleSDK", "Engine Peak torque", "inf", "not a finite number"},
        {"", "VA2VehicleSDK", "Engine Peak torque", "1e30", "must be from 10 to 5000"},
        {"", "VA2VehicleSDK", "front lateral grip factor", "3e38", "must be from 0 to 5"},
        {"", "VA2VehicleSDK", "Aero front lateral extra grip factor", "-0.15", "must be from 0 to 5"},
        {"front_left_wheel", "QorPhysicWheel", "Wheel Radius", "-0.33", "must be from 0.1 to 1.5"},
        {"front_left_wheel", "QorPhysicWheel", "Suspension Spring Strength", "3e38", "must be from 1000 to 1e+06"},
        {"front_right_wheel", "QorPhysicWheel", "Suspension compression Damping", "-4500", "must be from 0 to 100000"},
        {"rear_right_wheel", "QorPhysicWheel", "Suspension Spring Strength", "nan", "not a finite number"},
        {"rear_right_wheel", "QorPhysicWheel", "Wheel Max Brake Torque", "1e30", "must be from 0 to 50000"},
        {"rear_left_wheel", "QorTyreGrip", "Ice", "-0.8", "must be from 0 to 5"},
        {"rear_left_wheel", "QorTyreGrip", "Ice", "1e30", "must be from 0 to 5"},
        {"", "Va2VehicleCarac", "TurningRadius", "10 23 0 84 128 179 239 305 460", "must be from 1 to 10000"},
    };
    GameServices::ActorDesc sample;
    ASSERT_EQ(Game::LevelFile::ReadPrefabFile(kCarPrefab, sample), Game::LevelFile::kStatusOk);
    sample.name = StringId("Car");
    GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
    // The text of a property of the built car (on the car or on one of its wheels).
    const auto valueOf = [](GameServices::Actor* pCar, const Case& c) {
        GameServices::Actor* pOwner = *c.pActor ? pCar->FindChild(StringId(c.pActor)) : pCar;
        std::string sText;
        if (!pOwner)
            return std::string("(no actor)");
        for (const auto& pComponent : pOwner->GetComponents())
            if (pComponent->GetTypeInfo()->GetTypeName() == StringId(c.pType) &&
                pComponent->GetPropertyAsText(StringId(c.pProperty), sText))
                return sText;
        return std::string("(no property)");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pType) + " " + c.pProperty);
        // the car as it is without the property: what a refused value must leave
        GameServices::ActorDesc without = sample;
        GameServices::PropertyDesc* pLeft = Find(without, c.pActor, c.pType, c.pProperty);
        ASSERT_NE(pLeft, nullptr);
        pLeft->sName = "(not given)";
        std::string sDefault;
        {
            Core::LogCapture quiet;
            GameServices::Actor* pWithout = pFactory->CreateActorFromDesc(without);
            ASSERT_NE(pWithout, nullptr);
            sDefault = valueOf(pWithout, c);
            pFactory->DestroyAllActors();
        }

        GameServices::ActorDesc car = sample;
        GameServices::PropertyDesc* pProperty = Find(car, c.pActor, c.pType, c.pProperty);
        ASSERT_NE(pProperty, nullptr);
        pProperty->sValue = c.pValue;
        Core::LogCapture log;
        GameServices::Actor* pCar = pFactory->CreateActorFromDesc(car);
        ASSERT_NE(pCar, nullptr) << "the car is built";
        const std::string sRefused = std::string(kCarPrefab) + ":" + std::to_string(pProperty->iLine) + ": value \"" +
                                     c.pValue + "\" of property \"" + c.pProperty + "\" on component " + c.pType +
                                     " of actor \"" + (*c.pActor ? c.pActor : "Car") + "\" refused: " + c.pWhy;
        EXPECT_TRUE(log.Contains(sRefused, Core::LOG_ERROR)) << sRefused;
        EXPECT_FALSE(log.Contains("left out"));
        EXPECT_EQ(valueOf(pCar, c), sDefault) << "the refused value leaves what the car has without it";
        EXPECT_NE(valueOf(pCar, c), c.pValue);
        pFactory->DestroyAllActors();
    }

    // the sample car itself is built, nothing of it refused
    Core::LogCapture log;
    EXPECT_NE(pFactory->CreateActorFromDesc(sample), nullptr);
    EXPECT_FALSE(log.Contains("refused"));
}
