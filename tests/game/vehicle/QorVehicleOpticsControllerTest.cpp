// The car lights on a built car with hand-made lamp meshes: the beam level picks the front
// and side lamps, the brake the stop lamps and reverse gear the reversing lamps, each lamp
// lighting to the level its material was authored with; a broken lamp part goes dark with
// one glass sound (a front lamp comes back once repaired, a rear lamp only at the next
// start); the reversing and stop lamps replay what was recorded; the garage shows a fixed
// beam level and the showroom's developer keys toggle each lamp; the low beams cast shadows
// only on a night rally run in the evening; the stage's hour, set by the race, lights the head
// lamps at night and leaves them dark on a clear day.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "game/enums/QorWeatherEnums.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorReplayManager.h"
#include "game/race/data/RallyData.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/QorVehicleSnd.h"
#include "game/vehicle/fx/QorVehicleFxPool.h"
#include "game/vehicle/lights/QorVehicleOpticsController.h"
#include "platform/audio/AudioDriver.h"
#include "platform/files/FileSystemController.h"
#include "platform/input/InputManager.h"
#include "platform/lua/LuaScript.h"
#include "platform/memory/LinearAllocator.h"
#include "platform/render/Lights.h"
#include "platform/render/Material.h"
#include "platform/render/ParticleEffects.h"
#include "platform/render/SceneGraph.h"
#include "platform/world/DayTime.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/vehicle/Va2BuiltCar.h"
#include "runtime/racing/vehicle/Va2VehicleBreakables.h"
#include "support/MakeRaceManager.h"
#include "support/ReplayManager.h"

using namespace Brenmor;
using C = QorVehicleOpticsController;

namespace {

// The levels the test lamps are authored with.
constexpr float kPosition = 1.f, kFog = 1.5f, kHigh = 4.f, kLow = 2.f;   // front glass (side 1)
// No channel has the same level on both of its sides, so a check that reads the wrong side fails.
// The low beam, for one, is 2 on the glass and 6 on the reflector.
constexpr float kHighInner = 3.f, kLowInner = 6.f;                       // front reflector (side 0)
constexpr float kSide = 1.f, kStop = 3.f, kReversing = 2.f;             // rear glass (side 1)
constexpr float kSideInner = 0.5f, kStopInner = 1.5f, kReversingInner = 1.f; // rear inner (side 0)
// The mid lamp's side and stop levels lie far apart, because its lit stop lamp is expected to read
// 0.8 and not 9. With equal values the brake test could not tell which one was used.
constexpr float kMidSide = 0.8f, kMidStop = 9.f, kMidInnerStop = 5.f;   // the mid lamp
constexpr float kHighFlare = 0.35f, kLowFlare = 0.25f;                   // radians
constexpr float kRearSpot = 0.5f;

// A car sound that keeps the impacts it is asked to play.
class RecordingSnd : public QorVehicleSnd {
public:
    using QorVehicleSnd::QorVehicleSnd;
    // The position is kept by value, since the reference handed to PlayImpact need not outlive the
    // call.
    struct Impact {
        int iKind;
        Math::Vector3 position;
        float fIntensity;
    };
    // The base class is not called, so an impact is only noted down. The list is never cleared, so
    // counts add up over a whole test: the rear lamp test expects 1 after the first break and 2
    // after the second.
    void PlayImpact(int iKind, const Math::Vector3& position, float fIntensity) override
    {
        m_impacts.push_back({iKind, position, fIntensity});
    }
    std::vector<Impact> m_impacts;
};

// Each call makes a new material holding just the named levels. A level left out of the list is
// not added at all, which is how the front reflector comes to have no position or fog entry.
StrongPtr<Graphics::Material> MakeMaterial(std::initializer_list<std::pair<const char*, float>> floats)
{
    StrongPtr<Graphics::Material> p(new Graphics::Material());
    for (const auto& f : floats)
        p->GetDefinition().AddFloat(StringId(f.first), f.second);
    return p;
}

// Holds a started car with a recording sound and an empty model, but no lights yet. A test calls
// Build, then StartLights, then sets the beam level, the drive inputs or a part's state and calls
// Frame, which is when the lamps react. StartLights and Frame use m_pLights without a check, so
// Build has to come first.
class OpticsCar : public ::testing::Test {
protected:
    OpticsCar() : m_car("LightsCar")
    {
        Audio::AudioDriver::ResetInstance(true);
        Graphics::HHParticlesManager::ResetInstance();
        Core::LuaScript::ResetInstance();
        Core::FileSystemController::ResetInstance();
        // Build(true) loads DATA:/optics_parts.lua from this root. A test that needs the game's
        // own data moves the root to /data, and must do so after Build, or the lamp parts are not
        // found.
        Core::FileSystemController::GetInstance()->SetDataRoot(QorTestSourcePath("/tests/fixtures/vehicle/lights"));
        m_car.AddToCar<Va2VehicleRaceStats>();
        GameServices::CreationDesc desc;
        m_pSnd = new RecordingSnd(*m_car.m_pCar, desc);
        m_car.m_pCar->AddComponent(m_pSnd);
        m_pVehicle = m_car.AddToCar<QorVehicle>();
        EXPECT_EQ(0, m_car.Start());
        EXPECT_EQ(0, m_pVehicle->PostObjectInit(desc));
        EXPECT_EQ(0, m_pVehicle->Start(Context()));
        // This has to follow the vehicle's Start, which sets the beam level itself: an evening
        // stage gives 4. Resetting it to 0 here lets each test begin with the lamps off.
        m_pVehicle->m_iBeamLevel = 0;

        // The lamps find their authored levels by these keys, so the spelling must stay letter for
        // letter, HightHeadLampIntensity included.
        m_pFrontGlass = MakeMaterial({{"PositionLampIntensity", kPosition}, {"FogLampIntensity", kFog},
                                      {"HightHeadLampIntensity", kHigh}, {"LowHeadLampIntensity", kLow}});
        m_pFrontInner = MakeMaterial({{"HightHeadLampIntensity", kHighInner}, {"LowHeadLampIntensity", kLowInner}});
        m_pRearGlass =
            MakeMaterial({{"SideLampIntensity", kSide}, {"StopLampIntensity", kStop}, {"ReversingLampIntensity", kReversing}});
        m_pRearInner = MakeMaterial(
            {{"SideLampIntensity", kSideInner}, {"StopLampIntensity", kStopInner}, {"ReversingLampIntensity", kReversingInner}});
        // The lamp meshes become children of this node, and setting it on the car is what lets the
        // lights find them by name.
        m_pModel = new Graphics::GraphNode(StringId("LightsCarModel"));
        m_car.m_pCar->SetNode(m_pModel.Get());
    }
    // The lights stop first, while the car, its model and the lamps still exist. After this body
    // the members go in reverse order, so m_pModel is released before m_car; taking the node off
    // the car beforehand leaves the car with no link to it.
    ~OpticsCar() override
    {
        // The pointer is null when a test never built lights or has already stopped them itself,
        // as the showroom test does.
        if (m_pLights)
            m_pLights->Stop(Context());
        // The static pointer is cleared before the last line of defence, m_pReplay, lets go, so it
        // never points at a released manager.
        QorReplayManager::s_pSingletonInstance = nullptr;
        m_pReplay = nullptr;
        m_car.m_pCar->SetNode(nullptr);
        QorVehicleFxPool::DestroyInstance();
        Core::FileSystemController::ResetInstance();
        Core::LuaScript::ResetInstance();
    }
    static Game::GameContext& Context() { return QorTest::EditModeScope::Context(); }

    // The order of the materials is the reverse of the side numbers: the first one, the glass, is
    // read back as side 1 and the second, the inner one, as side 0. A front lamp's low beam
    // therefore reads 2 on side 1 and 6 on side 0.
    void AddLamp(const std::string& sName, const StrongPtr<Graphics::Material>& p0,
                 const StrongPtr<Graphics::Material>& p1)
    {
        auto* pLamp = new Graphics::Mesh(StringId(sName));
        pLamp->AddMaterial(p0);
        if (p1)
            pLamp->AddMaterial(p1);
        m_pModel->AddChild(pLamp);
    }
    // The value set here is the light's own base, which the lights component later scales or
    // restores. The compile-time branch matters because only the call that fits T is compiled: an
    // intensity for light sources, a visible angle for flares.
    template <class T>
    T* AddChildLight(const char* pName, float fValue)
    {
        // The child is hung on the car even when the lights component sits on another actor. The
        // showroom test relies on this, as its lights must still find HeadL.
        GameServices::Actor* pChild = GameServices::ObjectFactory::GetInstance()->CreateActor(StringId(pName), 0, m_car.m_pCar);
        T* p = QorTest::AddComponent<T>(*pChild);
        if constexpr (std::is_base_of_v<GameServices::LightBase, T>)
            p->SetIntensity(fValue);
        else
            p->SetVisibleAngle(fValue);
        return p;
    }
    // The car's lamps: lamp meshes named after the parts' elements (or after the groups
    // without parts), light sources and flares as children, then the lights component.
    template <class Lights = C>
    Lights* Build(bool bParts, GameServices::Actor* pOn = nullptr)
    {
        // These names have to match the element names in the parts file. They give the unit counts
        // the first test expects: three on the front left, two on the front right and three on the
        // rear left.
        const char* apFront[] = {"FL_A", "FL_B", "FL_C", "FR_Clean", "FR_Break"};
        const char* apRear[] = {"RL_Clean", "RL_Damage", "RL_Break", "RR_Clean", "RR_Physic"};
        if (bParts) {
            // Without parts m_pBreakables stays null, so Part and SetPartState can be used only
            // after Build(true).
            m_pBreakables = m_car.AddToCar<Va2VehicleBreakables>();
            EXPECT_TRUE(m_pBreakables->m_parts.MorphLoadFromFile("DATA:/optics_parts.lua", "Breakables", false));
            for (const char* p : apFront)
                AddLamp(p, m_pFrontGlass, m_pFrontInner);
            for (const char* p : apRear)
                AddLamp(p, m_pRearGlass, m_pRearInner);
        } else {
            // With no parts to name any elements, each lamp carries its group's own name, and each
            // group ends up with one unit.
            AddLamp("FrontOpticsLeft", m_pFrontGlass, m_pFrontInner);
            AddLamp("FrontOpticsRight", m_pFrontGlass, m_pFrontInner);
            AddLamp("RearOpticsLeft", m_pRearGlass, m_pRearInner);
            AddLamp("RearOpticsRight", m_pRearGlass, m_pRearInner);
        }
        // The mid lamp is added in both cases and always under its group's name, because the parts
        // file has no part for it. It has its own materials, with no reversing level and only a
        // stop level on the inner side.
        AddLamp("RearOpticsMid", MakeMaterial({{"SideLampIntensity", kMidSide}, {"StopLampIntensity", kMidStop}}),
                MakeMaterial({{"StopLampIntensity", kMidInnerStop}}));
        m_pOmniLeft = AddChildLight<GameServices::OmniLight>("HeadL", 1.f);
        m_pHighFlareLeft = AddChildLight<GameServices::LensFlareComponent>("HeadLFlare", kHighFlare);
        m_pLowSpotLeft = AddChildLight<GameServices::SpotLight>("LowL", 2.f);
        m_pLowFlareLeft = AddChildLight<GameServices::LensFlareComponent>("LowLFlare", kLowFlare);
        m_pRearSpotLeft = AddChildLight<GameServices::SpotLight>("RearL", kRearSpot);
        // The component goes on the car unless another actor is given. Lamps, parts and child
        // lights stay with the car either way.
        Lights* pLights = QorTest::AddComponent<Lights>(pOn ? *pOn : *m_car.m_pCar);
        // The properties must be registered before text can be written to them by name, and all of
        // the text must be written before StartLights, which puts the coupled names to use.
        pLights->RegisterMyStaticMember();
        // At 100 units a second a 0.1 s frame can move a rear lamp by 10 units, well over its
        // highest authored level of 3, so one frame finishes the fade.
        QorTest::WriteText(*pLights, "Transition speed - Rear optics", "100");
        QorTest::WriteText(*pLights, "Coupled Omni - Front left", "HeadL");
        QorTest::WriteText(*pLights, "Coupled LensFlare - Front left", "HeadLFlare");
        QorTest::WriteText(*pLights, "Coupled Spot - Front left Low", "LowL");
        QorTest::WriteText(*pLights, "Coupled LensFlare - Low left", "LowLFlare");
        QorTest::WriteText(*pLights, "Coupled Spot - Rear left", "RearL");
        // No child has this name. The start must still succeed, leaving the rear right lamp
        // without a spot.
        QorTest::WriteText(*pLights, "Coupled Spot - Rear right", "NoSuchChild");
        // Kept as the base type, so that Frame, StartLights and the destructor serve the car's,
        // the garage's and the showroom's lights alike; the caller gets the exact type back.
        m_pLights = pLights;
        return pLights;
    }
    // Gives back the first code that is not zero, so one check for 0 covers both steps. Tests that
    // start the lights again call Start alone, without a second PostObjectInit.
    int StartLights()
    {
        GameServices::CreationDesc desc;
        if (const int i = m_pLights->PostObjectInit(desc))
            return i;
        return m_pLights->Start(Context());
    }
    // One 0.1 s frame: at 100 units a second every fade in the test ends within it.
    void Frame(float fDt = 0.1f)
    {
        // The step has to be in the context before Manage runs, since the fades are timed from it.
        Context().BeginFrame(fDt);
        m_pLights->Manage(Context());
    }
    // Gear 0 is reverse, 1 is neutral and 2 is first. The inputs go straight into the car's drive
    // data and hold until the next call, because Frame runs the lights and does not step the car.
    void Drive(float fBrake, uint32_t uGear)
    {
        m_car.Vehicle()->mDriveDynData.setAnalogInput(Vehicle::eANALOG_INPUT_BRAKE, fBrake);
        m_car.Vehicle()->mDriveDynData.setCurrentGear(uGear);
    }
    // The result of FindPart is used unchecked, so the name must be one of the parts in the loaded
    // file.
    BreakableData& Part(const char* pName) { return *m_pBreakables->FindPart(pName); }
    void SetPartState(const char* pName, int iState)
    {
        // The current state points into the part's own list of states; a negative index clears it.
        // The index is not checked against the list, and what a given index means depends on the
        // part. The lamps notice the change only at the next Frame.
        BreakableData& part = Part(pName);
        part.pCurrentState = iState < 0 ? nullptr : &part.states[iState];
    }
    // Current side-s value of a channel on the first unit of a group.
    static float Front(const C::FrontGroup& g, int iChannel, int s = 1) { return g.m_units.front().GetLevel(iChannel, s); }
    // A template, so that the rear side groups and the mid group can share it whatever their
    // types. It reads the first unit, so the group must have been filled by a start.
    template <class G>
    static float Rear(const G& g, int iChannel, int s = 1)
    {
        return g.m_units.front().GetLevel(iChannel, s);
    }

    // Declared first and so destroyed last: the plain pointers below refer to components of this
    // car or of its children and own nothing.
    Va2Test::BuiltCar m_car;
    RecordingSnd* m_pSnd = nullptr;
    QorVehicle* m_pVehicle = nullptr;
    Va2VehicleBreakables* m_pBreakables = nullptr;
    C* m_pLights = nullptr;
    // One material is shared by many lamps, so a lamp that wrote its fade into it would change the
    // others as well.
    StrongPtr<Graphics::Material> m_pFrontGlass, m_pFrontInner, m_pRearGlass, m_pRearInner;
    StrongPtr<Graphics::GraphNode> m_pModel;
    GameServices::OmniLight* m_pOmniLeft = nullptr;
    GameServices::SpotLight* m_pLowSpotLeft = nullptr;
    GameServices::SpotLight* m_pRearSpotLeft = nullptr;
    GameServices::LensFlareComponent* m_pHighFlareLeft = nullptr;
    GameServices::LensFlareComponent* m_pLowFlareLeft = nullptr;
    StrongPtr<QorReplayManager> m_pReplay;
};

} // namespace

TEST_F(OpticsCar, EachPartsElementsAreLampUnitsAndOnlyTheFirstCarriesTheLights)
{
    Build(true);
    ASSERT_EQ(0, StartLights());
    // This one is an assertion that ends the test, because units 0 and 1 are indexed below.
    ASSERT_EQ(3u, m_pLights->m_FrontLeft.m_units.size());
    EXPECT_EQ(2u, m_pLights->m_FrontRight.m_units.size());
    EXPECT_EQ(3u, m_pLights->m_RearLeft.m_units.size());
    EXPECT_EQ(1u, m_pLights->m_RearMid.m_units.size()); // no such part: one unit named after the group
    EXPECT_EQ(&Part("FrontOpticsLeft"), m_pLights->m_FrontLeft.m_pPart);
    EXPECT_EQ(nullptr, m_pLights->m_RearMid.m_pPart);
    const Va2FrontOptic& a = m_pLights->m_FrontLeft.m_units[0];
    const Va2FrontOptic& b = m_pLights->m_FrontLeft.m_units[1];
    EXPECT_EQ(m_pOmniLeft, a.m_pOmni);
    EXPECT_EQ(m_pLowSpotLeft, a.m_pLowSpot);
    EXPECT_EQ(m_pHighFlareLeft, a.m_pHighFlare);
    // The left side has one omni light and one low flare. Were they given to all three units,
    // several units would drive the same light.
    EXPECT_EQ(nullptr, b.m_pOmni);
    EXPECT_EQ(nullptr, b.m_pLowFlare);
    EXPECT_EQ(m_pRearSpotLeft, m_pLights->m_RearLeft.m_units[0].m_pSpot);
    EXPECT_EQ(nullptr, m_pLights->m_RearLeft.m_units[1].m_pSpot);
    EXPECT_EQ(nullptr, m_pLights->m_RearLeft.m_units[2].m_pSpot);
    EXPECT_EQ(nullptr, m_pLights->m_RearRight.m_units[0].m_pSpot); // the named child does not exist
    // every lamp of every unit starts dark; the shared materials stay as authored
    for (const Va2FrontOptic& unit : m_pLights->m_FrontLeft.m_units)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(0.f, unit.GetLevel(c, 1));
    // All the front lamps were given this same glass. Had a unit dimmed the shared material
    // instead of its own, 0 would be read here and not 2.
    float f = 0.f;
    EXPECT_TRUE(m_pFrontGlass->GetDefinition().GetFloat(StringId("LowHeadLampIntensity"), f));
    EXPECT_EQ(kLow, f);
    // The start takes the flare's 0.35 and the spot's 0.5 as their base values and then switches
    // both off. Later tests see the bases return once the lamp is lit.
    EXPECT_EQ(0.f, m_pHighFlareLeft->GetVisibleAngle());
    EXPECT_EQ(0.f, m_pRearSpotLeft->GetIntensity());
}

TEST_F(OpticsCar, WithoutBreakablesEachGroupIsOneLampNamedAfterIt)
{
    Build(false);
    ASSERT_EQ(0, StartLights());
    // Both sides are checked in one loop through pointers to their unit lists. A material in slot
    // 1 shows that the lamp's second side was found too.
    for (const auto* pUnits : {&m_pLights->m_FrontLeft.m_units, &m_pLights->m_FrontRight.m_units}) {
        ASSERT_EQ(1u, pUnits->size());
        EXPECT_NE(nullptr, pUnits->front().m_aspMaterials[1].Get());
    }
    ASSERT_EQ(1u, m_pLights->m_RearLeft.m_units.size());
    EXPECT_NE(nullptr, m_pLights->m_RearLeft.m_units[0].m_aspMaterials[0].Get());
    // Level 3 is the lowest that lights the low beams.
    m_pVehicle->m_iBeamLevel = 3;
    Frame();
    EXPECT_EQ(kLow, Front(m_pLights->m_FrontRight, Va2FrontOptic::CHANNEL_LOW));
}

TEST_F(OpticsCar, TheBeamLevelLightsItsLampsToTheirAuthoredLevels)
{
    Build(true);
    ASSERT_EQ(0, StartLights());
    struct Case {
        int iLevel;
        bool bPosition, bFog, bSide, bLow, bHigh;
    };
    // Levels 1 to 4 build up: position, then fog and rear side lamps, then low beams, then high
    // beams. Anything outside that range is dark, so 5 does not count as 4 or more. The lamps keep
    // their state from row to row, so the order also covers going from lit to dark and back.
    const Case cases[] = {
        {1, true, false, false, false, false}, {2, true, true, true, false, false}, {3, true, true, true, true, false},
        {4, true, true, true, true, true},     {5, false, false, false, false, false}, {3, true, true, true, true, false},
        {-1, false, false, false, false, false}, {0, false, false, false, false, false}, {4, true, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.iLevel));
        m_pVehicle->m_iBeamLevel = c.iLevel;
        Frame();
        for (const C::FrontGroup* pGroup : {&m_pLights->m_FrontLeft, &m_pLights->m_FrontRight}) {
            for (const Va2FrontOptic& unit : pGroup->m_units) {
                EXPECT_EQ(c.bPosition ? kPosition : 0.f, unit.GetLevel(Va2FrontOptic::CHANNEL_POSITION, 1));
                EXPECT_EQ(c.bFog ? kFog : 0.f, unit.GetLevel(Va2FrontOptic::CHANNEL_FOG, 1));
                EXPECT_EQ(c.bLow ? kLow : 0.f, unit.GetLevel(Va2FrontOptic::CHANNEL_LOW, 1));
                // The reflector is checked only for the low and high beams, since its material has
                // no position or fog level.
                EXPECT_EQ(c.bLow ? kLowInner : 0.f, unit.GetLevel(Va2FrontOptic::CHANNEL_LOW, 0));
                EXPECT_EQ(c.bHigh ? kHigh : 0.f, unit.GetLevel(Va2FrontOptic::CHANNEL_HIGH, 1));
                EXPECT_EQ(c.bHigh ? kHighInner : 0.f, unit.GetLevel(Va2FrontOptic::CHANNEL_HIGH, 0));
            }
        }
        for (const C::RearGroup* pGroup : {&m_pLights->m_RearLeft, &m_pLights->m_RearRight}) {
            EXPECT_EQ(c.bSide ? kSide : 0.f, Rear(*pGroup, Va2RearOptic::CHANNEL_SIDE, 1));
            EXPECT_EQ(c.bSide ? kSideInner : 0.f, Rear(*pGroup, Va2RearOptic::CHANNEL_SIDE, 0));
        }
        EXPECT_EQ(0.f, Rear(m_pLights->m_RearMid, Va2RearOptic::CHANNEL_SIDE)); // the mid lamp shows only the stop lamp
        EXPECT_FLOAT_EQ(c.bHigh ? kHighFlare : 0.f, m_pHighFlareLeft->GetVisibleAngle());
        EXPECT_FLOAT_EQ(c.bLow ? kLowFlare : 0.f, m_pLowFlareLeft->GetVisibleAngle());
    }

    // from 4 to 3 the high beams fade out (10 units a second here) and their flares hide at once
    m_pLights->m_FrontLeft.m_units[0].m_fSpeed = 10.f;
    m_pVehicle->m_iBeamLevel = 3;
    Frame();
    // The last case left the high beams at 4. At 10 units a second a 0.1 s frame takes off 1,
    // leaving 3, whereas the flare is already at 0. Only the first unit was slowed down, and that
    // is the one Front reads.
    EXPECT_FLOAT_EQ(kHigh - 1.f, Front(m_pLights->m_FrontLeft, Va2FrontOptic::CHANNEL_HIGH));
    EXPECT_EQ(0.f, m_pHighFlareLeft->GetVisibleAngle());
    EXPECT_EQ(kLow, Front(m_pLights->m_FrontLeft, Va2FrontOptic::CHANNEL_LOW));
}

TEST_F(OpticsCar, TheBrakeLightsTheStopLampsAndReverseGearTheReversingLamps)
{
    Build(true);
    ASSERT_EQ(0, StartLights());
    struct Case {
        const char* pWhat;
        float fBrake;
        uint32_t uGear;
        bool bStop, bReversing;
    };
    // Brake and gear act independently, and the rows cover all four combinations. Any gear but 0,
    // neutral included, leaves the reversing lamps off.
    const Case cases[] = {
        {"rolling in first", 0.f, 2, false, false}, {"braking", 0.7f, 2, true, false},
        {"braking in reverse", 1.f, 0, true, true}, {"reversing", 0.f, 0, false, true},
        {"neutral", 0.f, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        Drive(c.fBrake, c.uGear);
        Frame();
        for (const C::RearGroup* pGroup : {&m_pLights->m_RearLeft, &m_pLights->m_RearRight}) {
            EXPECT_EQ(c.bStop ? kStop : 0.f, Rear(*pGroup, Va2RearOptic::CHANNEL_STOP, 1));
            EXPECT_EQ(c.bStop ? kStopInner : 0.f, Rear(*pGroup, Va2RearOptic::CHANNEL_STOP, 0));
            EXPECT_EQ(c.bReversing ? kReversing : 0.f, Rear(*pGroup, Va2RearOptic::CHANNEL_REVERSING, 1));
            EXPECT_EQ(c.bReversing ? kReversingInner : 0.f, Rear(*pGroup, Va2RearOptic::CHANNEL_REVERSING, 0));
        }
        // the mid stop lamp lights to its side lamp's authored level, its inner side untouched
        EXPECT_FLOAT_EQ(c.bStop ? kMidSide : 0.f, Rear(m_pLights->m_RearMid, Va2RearOptic::CHANNEL_STOP, 1));
        // This holds in every row, with the brake off as well: the mid lamp's inner side keeps its
        // authored 5 and is never faded to 0.
        EXPECT_EQ(kMidInnerStop, Rear(m_pLights->m_RearMid, Va2RearOptic::CHANNEL_STOP, 0));
        // the rear spot follows the stop lamp: its base times the lamp's level
        EXPECT_FLOAT_EQ(c.bStop ? kRearSpot * kStop : 0.f, m_pRearSpotLeft->GetIntensity());
        EXPECT_EQ(0.f, Rear(m_pLights->m_RearLeft, Va2RearOptic::CHANNEL_SIDE)); // beam level 0
    }
}

TEST_F(OpticsCar, ABrokenFrontLampGoesDarkWithOneGlassSoundAndComesBackRepaired)
{
    Build(true);
    ASSERT_EQ(0, StartLights());
    // For this part state 0 is whole, 1 is damaged and 2 is broken. Both sides start whole, so
    // that only the changes below can make a lamp go dark.
    SetPartState("FrontOpticsLeft", 0);
    SetPartState("FrontOpticsRight", 0);
    m_pVehicle->m_iBeamLevel = 4;
    Frame();
    ASSERT_EQ(kLow, Front(m_pLights->m_FrontLeft, Va2FrontOptic::CHANNEL_LOW));
    EXPECT_TRUE(m_pSnd->m_impacts.empty());

    // damaged is not broken
    SetPartState("FrontOpticsLeft", 1);
    Frame();
    EXPECT_EQ(kLow, Front(m_pLights->m_FrontLeft, Va2FrontOptic::CHANNEL_LOW));
    EXPECT_TRUE(m_pSnd->m_impacts.empty());

    SetPartState("FrontOpticsLeft", 2);
    Frame();
    // The second frame with the same broken state shows that the sound belongs to the moment of
    // breaking: the count below is still 1.
    Frame();
    for (const Va2FrontOptic& unit : m_pLights->m_FrontLeft.m_units) {
        EXPECT_EQ(0.f, unit.GetLevel(Va2FrontOptic::CHANNEL_LOW, 1));
        EXPECT_EQ(0.f, unit.GetLevel(Va2FrontOptic::CHANNEL_POSITION, 1));
        EXPECT_EQ(0.f, unit.GetLevel(Va2FrontOptic::CHANNEL_FOG, 0));
        EXPECT_EQ(kHigh, unit.GetLevel(Va2FrontOptic::CHANNEL_HIGH, 1)); // the high beam stays
    }
    EXPECT_EQ(0.f, m_pLowFlareLeft->GetVisibleAngle());
    EXPECT_FLOAT_EQ(kHighFlare, m_pHighFlareLeft->GetVisibleAngle());
    EXPECT_EQ(kLow, Front(m_pLights->m_FrontRight, Va2FrontOptic::CHANNEL_LOW)); // the other side is whole
    ASSERT_EQ(1u, m_pSnd->m_impacts.size());
    EXPECT_EQ(2, m_pSnd->m_impacts[0].iKind);
    EXPECT_EQ(1.f, m_pSnd->m_impacts[0].fIntensity);

    // The beam level is still 4, so the repaired lamp lights again by itself in the next frame,
    // and the repair makes no sound of its own.
    SetPartState("FrontOpticsLeft", 0);
    Frame();
    EXPECT_EQ(kLow, Front(m_pLights->m_FrontLeft, Va2FrontOptic::CHANNEL_LOW));
    EXPECT_FLOAT_EQ(kLowFlare, m_pLowFlareLeft->GetVisibleAngle());
    EXPECT_EQ(1u, m_pSnd->m_impacts.size());
}

TEST_F(OpticsCar, WithDamageImpactOffABrokenLampKeepsItsLowBeamsButNotItsFlare)
{
    Build(true);
    ASSERT_EQ(0, StartLights());
    // The root moves only now because Build has already read the parts from the test's own folder,
    // while the race manager needs the game's data.
    Core::FileSystemController::GetInstance()->SetDataRoot(QorTestSourcePath("/data"));
    StrongPtr<QorRaceManager> pRace = TestSupport::MakeRaceManager();
    QorRacePlayer* pPlayer = pRace->GetCurrentRacePlayer();
    ASSERT_NE(nullptr, pPlayer);
    // A value of 1 turns damage impact off. In the test above, where no race manager exists, a
    // broken lamp loses its low beams; here they stay at 2 and 6, while the position lamp and the
    // low flare still go out.
    pPlayer->m_auDrivingAids[C::kDamageImpactAid] = 1;
    SetPartState("FrontOpticsLeft", 0);
    m_pVehicle->m_iBeamLevel = 3;
    Frame();
    SetPartState("FrontOpticsLeft", 2);
    Frame();
    EXPECT_EQ(kLow, Front(m_pLights->m_FrontLeft, Va2FrontOptic::CHANNEL_LOW));
    EXPECT_EQ(kLowInner, Front(m_pLights->m_FrontLeft, Va2FrontOptic::CHANNEL_LOW, 0));
    EXPECT_EQ(0.f, Front(m_pLights->m_FrontLeft, Va2FrontOptic::CHANNEL_POSITION));
    EXPECT_EQ(0.f, m_pLowFlareLeft->GetVisibleAngle());
    pRace = nullptr;
}

TEST_F(OpticsCar, ABrokenRearLampStaysDarkUntilTheNextStart)
{
    Build(true);
    ASSERT_EQ(0, StartLights());
    SetPartState("RearOpticsLeft", 0);
    m_pVehicle->m_iBeamLevel = 2;
    // Full brake in reverse at beam level 2 lights the side, stop and reversing lamps together, so
    // the break has all three channels to put out.
    Drive(1.f, 0);
    Frame();
    ASSERT_EQ(kStop, Rear(m_pLights->m_RearLeft, Va2RearOptic::CHANNEL_STOP));

    SetPartState("RearOpticsLeft", 2);
    Frame();
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(0.f, Rear(m_pLights->m_RearLeft, c, 1)) << c;
        EXPECT_EQ(0.f, Rear(m_pLights->m_RearLeft, c, 0)) << c;
    }
    EXPECT_EQ(kStop, Rear(m_pLights->m_RearRight, Va2RearOptic::CHANNEL_STOP));
    ASSERT_EQ(1u, m_pSnd->m_impacts.size());
    EXPECT_EQ(2, m_pSnd->m_impacts[0].iKind);

    // repaired, it stays dark; the next start lights it again
    SetPartState("RearOpticsLeft", 0);
    Frame();
    EXPECT_EQ(0.f, Rear(m_pLights->m_RearLeft, Va2RearOptic::CHANNEL_SIDE));
    // The broken mark stays set although the part is whole again, and it keeps the lamp dark. Only
    // Start clears it, which is why the next lines start the lights once more.
    EXPECT_TRUE(m_pLights->m_RearLeft.m_bBroken);
    ASSERT_EQ(0, m_pLights->Start(Context()));
    Frame();
    EXPECT_EQ(kSide, Rear(m_pLights->m_RearLeft, Va2RearOptic::CHANNEL_SIDE));
    EXPECT_EQ(kStop, Rear(m_pLights->m_RearLeft, Va2RearOptic::CHANNEL_STOP));

    // breaking while its lamps are off: the sound, and no lamp changes
    m_pVehicle->m_iBeamLevel = 0;
    Drive(0.f, 2);
    Frame();
    // For this part state 1 already counts as broken, while for the front left lamp it was only
    // damage.
    SetPartState("RearOpticsRight", 1); // its hanging element: broken
    Frame();
    // One sound from the left lamp earlier and one from this break.
    EXPECT_EQ(2u, m_pSnd->m_impacts.size());
    EXPECT_EQ(0.f, Rear(m_pLights->m_RearRight, Va2RearOptic::CHANNEL_SIDE));
}

TEST_F(OpticsCar, TheReversingAndStopLampsReplayWhatWasRecorded)
{
    m_pReplay = TestSupport::CreateReplayManager();
    ASSERT_NE(nullptr, m_pReplay.Get());
    Build(true);
    ASSERT_EQ(0, StartLights());
    // The buffer backs the pool from which the tracks get their storage, so it has to outlive
    // their use. Sixteen points at 5 bytes take 80 bytes a track, and the six samples below fit
    // within the sixteen.
    std::vector<uint8_t> buffer(4096);
    Memory::LinearAllocator pool(buffer.data(), static_cast<uint32_t>(buffer.size()));
    m_pLights->ReserveStorage(&pool, 16);
    EXPECT_EQ(15, m_pLights->GetPriority());
    EXPECT_EQ(5, C::kBytesPerPoint);

    struct Sample {
        float fBrake;
        uint32_t uGear;
    };
    // As pairs of stop and reversing these give off/off, on/off, on/on, off/on, off/off and
    // on/off. Neighbouring samples always differ, so a replay that is one sample out fails.
    const Sample drive[] = {{0.f, 2}, {1.f, 2}, {1.f, 0}, {0.f, 0}, {0.f, 3}, {0.5f, 3}};
    std::vector<std::pair<bool, bool>> live; // stop, reversing as lit while driving
    for (size_t i = 0; i < std::size(drive); ++i) {
        Drive(drive[i].fBrake, drive[i].uGear);
        Frame();
        // Recording comes after Frame, because it is Frame that turns the brake and gear into the
        // lamp states read on the next line.
        m_pLights->RecordFrame(100.f * static_cast<float>(i));
        live.emplace_back(m_pLights->m_RearLeft.m_abOn[C::REAR_STOP], m_pLights->m_RearLeft.m_abOn[C::REAR_REVERSING]);
    }
    ASSERT_EQ(std::size(drive), static_cast<size_t>(m_pLights->GetTracks()[0].GetPointsSize()));
    // the car now stands still in neutral: the lamps follow the recording alone
    Drive(0.f, 1);
    // each replay frame falls inside a sample's time, after the sample and before the next
    for (size_t i = 0; i < live.size(); ++i) {
        SCOPED_TRACE(i);
        // The replay times are 50, 150 and so on up to 550. At 250, for example, the sample from
        // 200 must hold: both lamps on, with no blending towards the one at 300.
        m_pLights->ReplayFrame(100.f * static_cast<float>(i) + 50.f, 600.f);
        EXPECT_EQ(live[i].first, m_pLights->m_RearLeft.m_abOn[C::REAR_STOP]);
        // The live states were read from the left side, yet reversing is checked on the right and
        // stop on the mid lamp too: one recording drives every group.
        EXPECT_EQ(live[i].second, m_pLights->m_RearRight.m_abOn[C::REAR_REVERSING]);
        EXPECT_EQ(live[i].first, m_pLights->m_RearMid.m_abOn[C::REAR_STOP]);
    }
    // nothing recorded: the default, every lamp off
    m_pLights->ClearTracks();
    // The last replayed sample left the stop lamps on, so finding them off shows that the default
    // is really applied and the old state not just kept.
    m_pLights->ReplayFrame(150.f, 600.f);
    EXPECT_FALSE(m_pLights->m_RearLeft.m_abOn[C::REAR_STOP]);
    EXPECT_FALSE(m_pLights->m_RearLeft.m_abOn[C::REAR_REVERSING]);

    // a car kept out of replays records nothing
    m_car.m_pCar->SetFlags(m_car.m_pCar->GetFlags() | C::kActorFlagNotReplayed);
    // Brake and reverse are both on, so there would be something to record if the flag did not
    // prevent it.
    Drive(1.f, 0);
    m_pLights->RecordFrame(0.f);
    EXPECT_EQ(0u, m_pLights->GetTracks()[0].GetPointsSize());
    m_pLights->ReleaseStorage(); // before the pool on this stack goes
}

TEST_F(OpticsCar, TheGarageShowsItsBeamLevelAndNeverTheBrakeOrReverse)
{
    auto* pGarage = Build<QorVehicleOpticsControllerGarage>(true);
    // The level is set as text and before the start. Level 2 means position, fog and side lamps,
    // so the low beams must stay dark although the car itself is at 4.
    QorTest::WriteText(*pGarage, "Beam Level", "2");
    ASSERT_EQ(0, StartLights());
    Drive(1.f, 0);
    m_pVehicle->m_iBeamLevel = 4; // the car's own level does not count
    Frame();
    Frame();
    EXPECT_EQ(kPosition, Front(pGarage->m_FrontLeft, Va2FrontOptic::CHANNEL_POSITION));
    EXPECT_EQ(kFog, Front(pGarage->m_FrontRight, Va2FrontOptic::CHANNEL_FOG));
    EXPECT_EQ(kSide, Rear(pGarage->m_RearLeft, Va2RearOptic::CHANNEL_SIDE));
    EXPECT_EQ(0.f, Front(pGarage->m_FrontLeft, Va2FrontOptic::CHANNEL_LOW));
    EXPECT_EQ(0.f, Rear(pGarage->m_RearLeft, Va2RearOptic::CHANNEL_STOP));
    EXPECT_EQ(0.f, Rear(pGarage->m_RearLeft, Va2RearOptic::CHANNEL_REVERSING));
}

TEST_F(OpticsCar, ShowroomKeysToggleEachLampOncePerPressWithTheCarsLights)
{
    // the showroom's lights sit on a child of the car, whose lamps and parts they drive
    GameServices::Actor* pShowroom =
        GameServices::ObjectFactory::GetInstance()->CreateActor(StringId("Showroom"), 0, m_car.m_pCar);
    QorTest::AddComponent<GameServices::Mesh>(*pShowroom);
    // The showroom actor shares the car's model node, which is where Build puts the lamp meshes.
    // The parts and child lights are found on the parent car.
    pShowroom->SetNode(m_pModel.Get());
    auto* pLights = Build<QorVehicleOpticsControllerShowroom>(true, pShowroom);
    ASSERT_EQ(0, pLights->Start(Context()));
    ASSERT_EQ(3u, pLights->m_FrontLeft.m_units.size());
    EXPECT_EQ(m_pOmniLeft, pLights->m_FrontLeft.m_units[0].m_pOmni);
    Input::InputManager::ResetInstance();
    Input::InputManager* pInput = Input::InputManager::GetInstance();
    struct Case {
        uint32_t uModifier, uKey;
        bool bHeldFrames;  // the key stays down a second frame: no second toggle
        float fFront[4];   // position, fog, high, low (side 1) after the press
        float fRear[3];    // side, stop, reversing (side 1)
    };
    // Each row expects the result of all the rows before it, since a press toggles one lamp and
    // leaves the rest alone. Rows cannot be moved or removed without changing those after them.
    // Modifier 72 goes with the front lamps and 75 with the rear ones, so key 8 means the high
    // beams in one case and the side lamps in the other.
    const Case cases[] = {
        {72, 10, true, {kPosition, 0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}},
        {72, 9, false, {kPosition, 0.f, 0.f, kLow}, {0.f, 0.f, 0.f}},
        {72, 8, false, {kPosition, 0.f, kHigh, kLow}, {0.f, 0.f, 0.f}},
        {72, 11, false, {kPosition, kFog, kHigh, kLow}, {0.f, 0.f, 0.f}},
        {75, 8, false, {kPosition, kFog, kHigh, kLow}, {kSide, 0.f, 0.f}},
        {75, 10, true, {kPosition, kFog, kHigh, kLow}, {kSide, kStop, 0.f}},
        {75, 11, false, {kPosition, kFog, kHigh, kLow}, {kSide, kStop, kReversing}},
        {72, 10, false, {0.f, kFog, kHigh, kLow}, {kSide, kStop, kReversing}}, // a second press: off
        {0, 8, false, {0.f, kFog, kHigh, kLow}, {kSide, kStop, kReversing}},   // no modifier: nothing
    };
    int iCase = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(iCase++);
        // An update with nothing injected lets the keys of the previous row come up. Without it a
        // key used in two rows running would count as held, and the second press would not toggle.
        pInput->ClearInjectedEvents();
        pInput->Update();
        if (c.uModifier)
            pInput->InjectEvent(c.uModifier, 32767, 0);
        pInput->InjectEvent(c.uKey, 32767, 0);
        pInput->Update();
        Frame();
        if (c.bHeldFrames) {
            // The events are not cleared here, so the key is still down in this frame, and a
            // toggle on every held frame would switch the lamp off again.
            pInput->Update();
            Frame();
        }
        // The table's columns run position, fog, high, low, so they are mapped to channels by
        // name. The rear columns already follow the channel order, and their index is used
        // directly.
        const int aiFront[4] = {Va2FrontOptic::CHANNEL_POSITION, Va2FrontOptic::CHANNEL_FOG, Va2FrontOptic::CHANNEL_HIGH,
                                Va2FrontOptic::CHANNEL_LOW};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.fFront[i], Front(pLights->m_FrontLeft, aiFront[i])) << i;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(c.fRear[i], Rear(pLights->m_RearRight, i)) << i;
    }
    pInput->ClearInjectedEvents();
    // The destructor takes the node off the car only, so the showroom actor has to give up the
    // shared model here.
    pShowroom->SetNode(nullptr);
    pLights->Stop(Context());
    // Keeps the destructor from stopping the lights a second time.
    m_pLights = nullptr;
    Input::InputManager::ResetInstance();
}

TEST_F(OpticsCar, TheLowBeamsCastShadowsOnlyOnANightRallyRunInTheEvening)
{
    Build(true);
    Core::FileSystemController::GetInstance()->SetDataRoot(QorTestSourcePath("/data"));
    StrongPtr<QorRaceManager> pRace = TestSupport::MakeRaceManager();
    // The rallies are picked by whether they have a night, so the test does not depend on their
    // order in the data. If either kind is missing, its index stays -1 and the assertions below
    // end the test.
    int iNight = -1, iDay = -1;
    for (uint32_t i = 0; i < pRace->GetRallyCount(); ++i) {
        const RallyData* pRally = pRace->GetRallyDataByIndex(static_cast<int>(i));
        if (pRally && pRally->m_bHasNight && iNight < 0)
            iNight = static_cast<int>(i);
        if (pRally && !pRally->m_bHasNight && iDay < 0)
            iDay = static_cast<int>(i);
    }
    ASSERT_GE(iNight, 0);
    ASSERT_GE(iDay, 0);
    struct Case {
        int iRally, eTime;
        bool bShadows;
    };
    const Case cases[] = {{iNight, QorTimeofDay::Evening, true}, {iNight, QorTimeofDay::Noon, false},
                          {iDay, QorTimeofDay::Evening, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.iRally) + " at " + std::to_string(c.eTime));
        pRace->SetRaceSelection(c.iRally, 0, c.eTime, 0);
        // The flag is first set to the opposite of what is expected, so each case passes only if
        // the start really writes it.
        m_pLowSpotLeft->SetCastShadow(!c.bShadows);
        // The first case does the full start; the others call Start alone, so PostObjectInit runs
        // once. The selection is made beforehand because the shadows are decided during the start.
        ASSERT_EQ(0, c.iRally == iNight && c.eTime == QorTimeofDay::Evening ? StartLights() : m_pLights->Start(Context()));
        EXPECT_EQ(c.bShadows, m_pLowSpotLeft->GetCastShadow());
    }
    pRace = nullptr;
}

// The stage's hour reaches the lamps through the whole chain: the race sets the level's clock
// from the selection, the car takes its beam level from the clock as it starts, and the
// lights follow the car. On the Finnish night rally the evening lights the high and low beams
// and their light sources; a clear noon leaves them dark, heavy rain at noon lights the low
// beams, and Finland's morning sun too.
TEST_F(OpticsCar, ANightStageLightsTheHeadLampsAndAClearDayLeavesThemDark)
{
    Build(true);
    Core::FileSystemController::GetInstance()->SetDataRoot(QorTestSourcePath("/data"));
    StrongPtr<QorRaceManager> pRaces = TestSupport::MakeRaceManager();
    const RallyData* pFinland = pRaces->GetRallyDataByName("DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM");
    // The selection takes an index, so the rally found by name is looked up again by its address.
    // If the name is unknown the loop does not run, the index stays -1, and the test ends before
    // pFinland is used.
    int iFinland = -1;
    for (uint32_t i = 0; pFinland && i < pRaces->GetRallyCount(); ++i)
        if (pRaces->GetRallyDataByIndex(static_cast<int>(i)) == pFinland)
            iFinland = static_cast<int>(i);
    ASSERT_GE(iFinland, 0);
    ASSERT_TRUE(pFinland->m_bHasNight);
    QorTest::ActorScope sky("Sky"), raceActor("Race");
    auto* pClock = QorTest::AddComponent<GameServices::DayTime>(*sky);
    QorRace* pRace = QorTest::AddComponent<QorRace>(*raceActor);
    GameServices::CreationDesc desc;
    // Done once for all cases; within the loop the lights only get Start.
    ASSERT_EQ(0, m_pLights->PostObjectInit(desc));
    constexpr float kLowSpot = 2.f; // the low-beam spot's own intensity (AddChildLight above)
    struct Case {
        const char* pName;
        int eTimeOfDay, eWeather;
        int iHours, iBeamLevel;
        bool bLow, bHigh;
    };
    // Noon appears dry and wet, at the same hour, to show that the weather alone can raise the
    // level from 0 to 3. The evening comes again last to show that the lamps light up after cases
    // with the high beams off.
    const Case cases[] = {
        {"evening", QorTimeofDay::Evening, QorWeather::Clear, 18, 4, true, true},
        {"clear noon", QorTimeofDay::Noon, QorWeather::Clear, 12, 0, false, false},
        {"rainy noon", QorTimeofDay::Noon, QorWeather::StrongPrecipitations, 12, 3, true, false},
        {"dawn in Finland", QorTimeofDay::Dawn, QorWeather::Clear, 9, 3, true, false},
        {"evening again", QorTimeofDay::Evening, QorWeather::Clear, 18, 4, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        pRaces->SetRaceSelection(iFinland, 0, c.eTimeOfDay, c.eWeather);
        pRace->Start(Context()); // a race without a path refuses to run, once it has set the clock
        EXPECT_EQ(c.iHours, pClock->GetHours());
        // The order matters: the race must have set the clock before the car starts, and the car
        // must have its beam level before the lights run. Swapping the first two would leave the
        // car with the hour of the previous case.
        ASSERT_EQ(0, m_pVehicle->Start(Context()));
        EXPECT_EQ(c.iBeamLevel, m_pVehicle->m_iBeamLevel);
        ASSERT_EQ(0, m_pLights->Start(Context()));
        Frame();
        for (const C::FrontGroup* pGroup : {&m_pLights->m_FrontLeft, &m_pLights->m_FrontRight}) {
            // The on flag is the decision and the level below is its effect, so a failure shows
            // whether the choice or the fade went wrong.
            EXPECT_EQ(c.bLow, pGroup->m_abOn[C::FRONT_LOW]);
            EXPECT_EQ(c.bHigh, pGroup->m_abOn[C::FRONT_HIGH]);
            EXPECT_EQ(c.bLow ? kLow : 0.f, Front(*pGroup, Va2FrontOptic::CHANNEL_LOW));
            EXPECT_EQ(c.bHigh ? kHigh : 0.f, Front(*pGroup, Va2FrontOptic::CHANNEL_HIGH));
        }
        // The lit low-beam spot returns to its own 2 and is not multiplied by the lamp's level,
        // which would give 4. The rear spot differs: it is scaled by its stop lamp.
        EXPECT_FLOAT_EQ(c.bLow ? kLowSpot : 0.f, m_pLowSpotLeft->GetIntensity());
        EXPECT_FLOAT_EQ(c.bHigh ? kHighFlare : 0.f, m_pHighFlareLeft->GetVisibleAngle());
        EXPECT_FLOAT_EQ(c.bLow ? kLowFlare : 0.f, m_pLowFlareLeft->GetVisibleAngle());
        // The race is stopped although its start was refused, so that the next case can start it
        // afresh and set the clock again.
        pRace->Stop(Context());
    }
    pRaces = nullptr;
}
