// Every physical value of a car has the range a real car can have, in one table. A value
// outside is refused the same way whether a car file, Lua's SetValue or the editor gives
// it: logged, and the property keeps the value it had. Inside, the setter's own rule
// applies on every path alike (a rear downforce below 0 stores 0, a front one is lift).
#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cstring>
#include <string>

#include "platform/core/Log.h"
#include "platform/object/MemberMap.h"
#include "platform/object/MemberRange.h"
#include "platform/physics/RigidBody.h"
#include "runtime/racing/vehicle/Va2BuiltCar.h"
#include "runtime/racing/vehicle/Va2CarRig.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"
#include "runtime/racing/vehicle/Va2VehicleCarac.h"
#include "runtime/racing/vehicle/Va2VehicleValueRanges.h"
#include "runtime/racing/wheel/Va2PhysicWheel.h"

using namespace Brenmor;
using QorTest::ReadText;
using Va2Test::CarRig;
using Brenmor::GameServices::Component;

namespace {

bool IsNumberKind(Core::MemberValueKind kind)
{
    using K = Core::MemberValueKind;
    return kind == K::Float || kind == K::Vector2 || kind == K::Vector3 || kind == K::FloatVector;
}

// The three ways a value reaches a property through its table.
enum class Path { File, Lua, Editor };

int Write(Path path, Component& component, const char* pName, const std::string& sValue)
{
    const Core::MemberTraitsInterface* pMember = component.FindMember(StringId(pName));
    if (!pMember)
        return -1;
    switch (path) {
    case Path::File: {
        Core::SerializationContext context;
        context.sFile = "DATA:/PREFABS/HOSTILE_CAR.PPF";
        GameServices::ComponentDesc desc;
        desc.typeName = component.GetTypeInfo()->GetTypeName();
        desc.properties.push_back({pName, sValue, 12, StringId()});
        component.Deserialize(context, &desc);
        return context.iRefusedCount > 0 ? Core::kMemberStatusRefused : Core::MemberRegistry::kStatusOk;
    }
    case Path::Lua: {
        lua_State* L = luaL_newstate();
        const double d = std::strtod(sValue.c_str(), nullptr);
        if (pMember->GetValueKind() == Core::MemberValueKind::Float)
            lua_pushnumber(L, d);
        else
            lua_pushstring(L, "not a number"); // only plain numbers here
        const int iStatus = component.SetPropertyFromLua(StringId(pName), L, -1);
        lua_close(L);
        return iStatus;
    }
    case Path::Editor: return component.SetPropertyFromText(StringId(pName), sValue);
    }
    return -1;
}

} // namespace

// Every number a car file can give the drive, a wheel, the AI's figures or the car has a
// row, and every row names a property that exists (a misspelt row would guard nothing).
TEST(Va2VehicleValueRanges, EveryPhysicalValueOfACarHasARange)
{
    CarRig rig;
    auto* pCarac = QorTest::AddComponent<Va2VehicleCarac>(*rig.m_pCar);
    auto* pVehicle = QorTest::AddComponent<Va2Vehicle>(*rig.m_pCar);
    const Component* components[] = {rig.m_pVehicleSDK, rig.m_apWheels[0], pCarac, pVehicle};
    for (const Component* pComponent : components) {
        const char* pType = pComponent->GetTypeInfo()->GetTypeName().c_str();
        for (const Core::MemberTraitsInterface* pMember : pComponent->GetMembers()) {
            if (!pMember->IsValue() || !IsNumberKind(pMember->GetValueKind()))
                continue;
            double dMin = 0, dMax = 0;
            EXPECT_TRUE(Core::GetMemberRange(*pMember, dMin, dMax)) << pType << " \"" << pMember->GetName().c_str() << "\"";
            EXPECT_LT(dMin, dMax);
        }
    }
    for (const Va2VehicleValueRange& row : Va2GetVehicleValueRanges()) {
        SCOPED_TRACE(std::string(row.pType) + " " + row.pProperty);
        EXPECT_LT(row.dMin, row.dMax);
        if (std::strcmp(row.pProperty, "*") == 0)
            continue;
        bool bFound = false;
        for (const Component* pComponent : components)
            if (pComponent->GetTypeInfo()->GetTypeName() == StringId(row.pType))
                bFound = pComponent->FindMember(StringId(row.pProperty)) != nullptr;
        EXPECT_TRUE(bFound) << "the row names no property of its type";
    }
}

// The extreme values of hostile car files, each at, just inside and just outside its
// bound: outside refused (and told) on every path, the property unchanged; inside taken.
TEST(Va2VehicleValueRanges, TheSameRuleOnEveryPath)
{
    struct Case {
        int iWheel; // -1: the drive; else the wheel
        const char* pName;
        const char* pValue;
        const char* pExpected; // what the property reads afterwards
        bool bRefused;
    };
    const Case cases[] = {
        {1, "Suspension Spring Strength", "3e38", "35000", true},
        {1, "Suspension Spring Strength", "1000000.1", "35000", true},
        {1, "Suspension Spring Strength", "1000000", "1e+06", false},
        {1, "Suspension Spring Strength", "999", "35000", true},
        {1, "Suspension Spring Strength", "1000", "1000", false},
        {0, "Wheel Mass", "1e30", "40", true},
        {0, "Wheel Mass", "-20", "40", true},
        {2, "Suspension compression Damping", "-4500", "4500", true},
        {3, "Suspension extension Damping", "1e30", "4500", true},
        {-1, "Engine Peak torque", "1e30", "500", true},
        {-1, "Engine Peak torque", "5000", "5000", false},
        {-1, "Engine Peak torque", "5001", "500", true},
        {-1, "Engine Peak torque", "9.99", "500", true},
        {-1, "Engine Moment of inertia", "3e38", "1", true},
        {-1, "Gearbox final ratio", "0", "4", true},
        {-1, "Auto Gearbox Latency Time", "-1", "2", true},
        {-1, "Front Aero Downforce(kg) at saturation speed", "-50", "-50", false},
        {-1, "Rear Aero Downforce(kg) at saturation speed", "-50", "0", false},
        {-1, "Front Aero Downforce(kg) at saturation speed", "1e30", "0", true},
        {-1, "Rear Aero Downforce(kg) at saturation speed", "-1001", "0", true},
        {-1, "front lateral grip factor", "1e30", "1.5", true},
        {-1, "Tire friction multiplier", "-1", "1", true},
    };
    for (const Path path : {Path::File, Path::Lua, Path::Editor}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.pName) + " = " + c.pValue + (path == Path::File  ? " from a file"
                                                                    : path == Path::Lua ? " from Lua"
                                                                                        : " from the editor"));
            CarRig rig;
            Component& component = c.iWheel < 0 ? static_cast<Component&>(*rig.m_pVehicleSDK) : *rig.m_apWheels[c.iWheel];
            Core::LogCapture log;
            const int iStatus = Write(path, component, c.pName, c.pValue);
            EXPECT_EQ(iStatus, c.bRefused ? Core::kMemberStatusRefused : Core::MemberRegistry::kStatusOk);
            EXPECT_EQ(ReadText(component, c.pName), c.pExpected);
            EXPECT_EQ(log.Contains("refused: must be from", Core::LOG_ERROR), c.bRefused);
            if (path == Path::File && c.bRefused)
                EXPECT_TRUE(log.Contains("DATA:/PREFABS/HOSTILE_CAR.PPF:12: value", Core::LOG_ERROR));
        }
    }
}

// A car whose body has a mass no car has (a refused mass leaves the body's 1 kg) is built
// with a typical car's mass, and told; one within the bounds keeps its own.
TEST(Va2VehicleValueRanges, AChassisMassNoCarHasIsReplacedWhenTheCarIsBuilt)
{
    struct Case {
        float fMass;
        float fBuilt;
    };
    const Case cases[] = {{1.f, 1200.f}, {1e30f, 1200.f}, {199.f, 1200.f}, {200.f, 200.f},
                          {40000.f, 40000.f}, {40001.f, 1200.f}, {900.f, 900.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fMass);
        Va2Test::BuiltCar car;
        car.m_pBody->SetMass(c.fMass);
        Core::LogCapture log;
        ASSERT_EQ(car.Start(), 0);
        EXPECT_EQ(car.m_pBody->GetMass(), c.fBuilt);
        EXPECT_EQ(log.Contains("chassis mass", Core::LOG_ERROR), c.fBuilt != c.fMass);
    }
}
