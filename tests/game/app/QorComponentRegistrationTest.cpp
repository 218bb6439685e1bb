// The game's component registry: every type known to the factory under its exact name in
// the fixed order, each with its Lua metatable, and every type's properties surviving a
// level written and read back.
#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <algorithm>
#include <sstream>
#include <optional>
#include <string>
#include <vector>

#include "game/app/QorComponentRegistration.h"
#include "game/app/QorGameEngine.h"
#include "game/copilot/QorCopilotData.h"
#include "game/copilot/QorCopilotTrigger.h"
#include "game/world/QorWorldPhysic.h"
#include "runtime/racing/vehicle/Va2Controller.h"
#include "game/vehicle/QorHumanController.h"
#include "game/vehicle/lights/QorVehicleOpticsController.h"
#include "game/vehicle/fx/QorFXLakeTrigger.h"
#include "game/vehicle/fx/QorSkidMarks.h"
#include "game/vehicle/anim/QorCopilotAnim.h"
#include "runtime/racing/hud/Va2BaseHUD.h"
#include "runtime/racing/showroom/Va2Showroom.h"
#include "game/world/QorTunnel.h"
#include "runtime/racing/race/Va2RespawnChecker.h"
#include "runtime/racing/race/Va2StartPos.h"
#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/engine/LevelFile.h"
#include "platform/object/MemberRange.h"
#include "platform/object/MemberTraits.h"
#include "platform/object/ObjectFactory.h"
#include "runtime/racing/settings/Va2SettingMgr.h"
#include "tests/support/ComponentLuaState.h"

namespace {

using namespace Brenmor;
using namespace Brenmor::GameServices;

// The registration order, position 1 first.
const char* const kTypeNames[] = {
    "QorMain", "Va2Vehicle", "Va2VehicleCarac", "Va2HumanController", "Va2NetworkController",
    "Va2VirtualController", "Va2FastPathComp", "Va2FastValuePathComp", "Va2MultiPath", "Va2MultiPathSection",
    "Va2PhysicWheel", "Va2SkidMarks", "Va2VehicleRaceStats", "Va2Race", "Va2WorldPhysic",
    "Va2PortalAction", "Va2PortalTrigger", "Va2AiMgr", "Va2RespawnChecker", "Va2ViewCamera",
    "Va2SpringCamera", "Va2ScenaricCamera", "Va2CameraModeMgr", "Va2VehicleBreakables", "Va2BorderGenerator",
    "Va2AISettings", "Va2CatchUp", "Va2ForeCaster", "Va2PathRecorder", "Va2Learner",
    "Va2VehicleSnd", "Va2StartPos", "Va2StartRace", "Va2ActorPath", "Va2RacePath",
    "Va2RigidbodyElement", "Va2LevelCubeMap", "Va2BaseHUD", "Va2Showroom", "Va2GarageSetupInfos",
    "VA2VehicleSDK", "QorVehicle", "QorPhysicWheel", "QorRace", "QorWorldPhysic",
    "QorVehicleRaceStats", "QorHumanController", "QorVehicleBreakables", "QorVehicleSnd", "QorVehicleShaders",
    "QorVehicleSnapshot", "QorTyreGrip", "QorRallySound", "QorSkidMarks", "QorGarageSetupInfosMenu",
    "QorVehicleOpticsController", "QorVehicleOpticsControllerShowroom", "QorVehicleOpticsControllerGarage",
    "QorCameraModeMgr", "QorGameCameraViews", "QorHUD", "QorVehicleSurfaceFx", "QorCopilotTrigger",
    "QorCopilotTriggerAction", "QorSurfaceLevel", "QorDebugVehicleLoader", "QorVehicleMuzzle",
    "QorWearAndTearMonitor", "QorWearAndTearManager", "QorRallySchool", "QorSchoolLesson", "QorSchoolAction", "QorSchoolTrigger",
    "QorReplayPath", "QorMotorHome", "QorVehicleReplay", "QorCopilotDrivingReaction", "QorStopCarTrigger",
    "QorPilotAnim", "QorCopilotAnim", "QorRespawnTriggerAction", "QorPaceNotesBuilder", "QorFXLakeTrigger",
    "QorFXLakeTriggerAction", "QorTunnel", "QorTunnelPortal", "QorScenaricCameraMgr",
    "QorCameraTargetOffsetTool",
};
// Stops the build if a name is dropped from or added to the table without this count being
// changed. The marker test below repeats the number 88, so both must change together with the
// registration code.
static_assert(std::size(kTypeNames) == 88);

// Gives each test a new Lua state, an empty factory and a full registration, so that no test sees
// actors or types left by the one before. The tests reach the factory through its singleton, as
// the code under test does.
class QorComponentRegistrationTest : public ::testing::Test {
protected:
    // The order matters. The Lua state has to exist before registration, because the metatables
    // are later looked up as globals in that same state, and the factory is reset before it is
    // filled so that the list of names starts empty.
    void SetUp() override
    {
        m_L = m_lua.emplace().Get();
        ObjectFactory::ResetInstance();
        Va2SettingMgr::Create();
        QorRegisterComponents(ObjectFactory::GetInstance());
    }
    // Undoes SetUp from the top down: the factory goes first, while the settings and the Lua state
    // still exist, and the Lua state goes last. m_L is a plain pointer into that state and must
    // not be used after this point.
    void TearDown() override
    {
        ObjectFactory::ResetInstance();
        Va2SettingMgr::Destroy();
        m_lua.reset();
    }

    // Copies the names into std::string in registration order. Tests can then compare by content,
    // even against plain character literals, and a failure prints readable text.
    std::vector<std::string> RegisteredNames() const
    {
        std::vector<std::string> names;
        for (StringId name : ObjectFactory::GetInstance()->GetRegisteredNames())
            names.push_back(name.c_str());
        return names;
    }

    // Held in an optional so that SetUp and TearDown decide when the state is made and destroyed.
    // As a plain member it would outlive TearDown and be destroyed with the fixture.
    std::optional<TestSupport::ComponentLuaStateScope> m_lua;
    // Borrowed from m_lua, which owns the state; valid from SetUp until TearDown.
    lua_State* m_L = nullptr;
    // No test uses it by name. As a member it is built before SetUp and destroyed after TearDown,
    // so it is present for the whole life of the registered types and their components.
    Game::GameContext m_context;
};

} // namespace

// Comparing the two vectors whole checks the count, the spelling and the order at once, so a
// missing, doubled or swapped type fails here. The loop then follows the names actually registered
// rather than the table.
TEST_F(QorComponentRegistrationTest, TypesAreRegisteredInTheTableOrderWithTheirMetatables)
{
    const std::vector<std::string> expected(std::begin(kTypeNames), std::end(kTypeNames));
    const std::vector<std::string> names = RegisteredNames();
    EXPECT_EQ(names, expected);
    for (const std::string& name : names) {
        // The metatable is a global named after the type, for example "QorMain_mt". The lookup
        // pushes one value even when the global is missing (nil), so the single pop below keeps
        // the Lua stack level in both cases.
        lua_getglobal(m_L, (name + "_mt").c_str());
        EXPECT_TRUE(lua_istable(m_L, -1)) << name << "_mt";
        lua_pop(m_L, 1);
        // Looks the creator up by name and compares the name in its type record, which catches a
        // creator filed under another type's name. The null check is an ASSERT because the pointer
        // is dereferenced right after it.
        const GenericComponentCreator* pCreator = ObjectFactory::GetInstance()->FindCreator(StringId(name.c_str()));
        ASSERT_NE(pCreator, nullptr) << name;
        EXPECT_EQ(std::string(pCreator->GetTypeInfo()->GetTypeName().c_str()), name);
    }
}

// The AI's obstacle and attractor markers are looked up on actors, never created by name: a
// level naming one still loads, its actor built without it and the unknown type logged.
TEST_F(QorComponentRegistrationTest, TheAiMarkersAreNotRegisteredAndALevelNamingThemStillLoads)
{
    const std::vector<std::string> names = RegisteredNames();
    EXPECT_EQ(names.size(), 88u);
    for (const char* pMarker : {"Va2Obstacle", "Va2Attractor"}) {
        SCOPED_TRACE(pMarker);
        EXPECT_EQ(std::count(names.begin(), names.end(), pMarker), 0);
        EXPECT_EQ(ObjectFactory::GetInstance()->FindCreator(StringId(pMarker)), nullptr);

        // The marker comes first and carries a property, with a known component after it. This
        // shows that the loader passes over the whole unknown component, property included, and
        // goes on with the rest of the actor.
        const std::string sLevel = std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<level name=\"MARKERS\">\n"
                                               "  <actor name=\"Rock\">\n    <component type=\"") +
                                   pMarker + "\">\n      <property name=\"Capsule radius\" value=\"2\"/>\n    </component>\n"
                                   "    <component type=\"Va2StartPos\"/>\n  </actor>\n</level>\n";
        std::vector<ActorDesc> descs;
        // Parsing is expected to succeed, with 0 as the success result. The parser accepts the
        // unknown type name, and the error is expected later, when the factory builds the actor.
        ASSERT_EQ(Game::LevelFile::ParseLevelText(sLevel, "markers.plm", descs), 0);
        ASSERT_EQ(descs.size(), 1u);
        // Started after parsing, so the single error counted below comes from building the actor.
        // It is made anew for each marker, which keeps the count at one on the second pass too.
        Core::LogCapture capture;
        SerializationContext context;
        context.sFile = "markers.plm";
        Actor* pRock = ObjectFactory::GetInstance()->CreateActorFromDesc(descs[0], nullptr, &context);
        ASSERT_NE(pRock, nullptr);
        // An ASSERT, since the next line reads element 0. One component out of the two in the text
        // means that the marker was left out and the start position was kept.
        ASSERT_EQ(pRock->GetComponents().size(), 1u) << "the rest of the actor is built";
        EXPECT_EQ(std::string(pRock->GetComponents()[0]->GetTypeInfo()->GetTypeName().c_str()), "Va2StartPos");
        EXPECT_EQ(capture.Count(Core::LOG_ERROR), 1u);
        EXPECT_TRUE(capture.Contains(std::string("unknown component type \"") + pMarker + "\""));
    }
}

// The game-engine object's hook: the engine's own types first, then the game's in order.
TEST_F(QorComponentRegistrationTest, TheEngineHookRegistersTheEngineTypesFirst)
{
    // A separate factory, so that the engine's registration does not mix with the game types which
    // SetUp already put in the singleton.
    ObjectFactory factory;
    {
        // The engine object is gone before the names are read, so the registrations have to stand
        // on their own without it.
        QorGameEngine engine;
        engine.RegisterComponents(&factory);
    }
    std::vector<std::string> names;
    for (StringId name : factory.GetRegisteredNames())
        names.push_back(name.c_str());
    // Guards the subtraction below, which is unsigned and would wrap round to a huge number if
    // there were fewer names than the table holds. Being strict, it also demands at least one
    // engine type.
    ASSERT_GT(names.size(), std::size(kTypeNames));
    // The number of engine types is not fixed here but worked out from the total: 100 names less
    // the 88 of the table would give 12, and the game's part would then start at index 12.
    const size_t uEngineTypes = names.size() - std::size(kTypeNames);
    EXPECT_EQ(std::vector<std::string>(names.begin() + uEngineTypes, names.end()),
              std::vector<std::string>(std::begin(kTypeNames), std::end(kTypeNames)));
}

// Follows two inheritance chains through the type records, up to Component, and then checks that a
// type has one single record, whichever way it is reached.
TEST_F(QorComponentRegistrationTest, KindOfChainsAndOneRecordPerType)
{
    using Core::TypeInfoTraits;
    const Core::TYPE_INFO* pGarage = TypeInfoTraits<QorVehicleOpticsControllerGarage>::GetTypeInfo();
    EXPECT_TRUE(pGarage->IsKindOf(TypeInfoTraits<QorVehicleOpticsControllerShowroom>::GetTypeInfo()));
    EXPECT_TRUE(pGarage->IsKindOf(TypeInfoTraits<QorVehicleOpticsController>::GetTypeInfo()));
    EXPECT_TRUE(pGarage->IsKindOf(TypeInfoTraits<Component>::GetTypeInfo()));
    // The relation goes from derived to base: a garage controller is an optics controller, but not
    // the other way round.
    EXPECT_FALSE(TypeInfoTraits<QorVehicleOpticsController>::GetTypeInfo()->IsKindOf(pGarage));
    const Core::TYPE_INFO* pHuman = TypeInfoTraits<QorHumanController>::GetTypeInfo();
    EXPECT_TRUE(pHuman->IsKindOf(TypeInfoTraits<Va2HumanController>::GetTypeInfo()));
    EXPECT_TRUE(pHuman->IsKindOf(TypeInfoTraits<Va2Controller>::GetTypeInfo()));
    EXPECT_TRUE(pHuman->IsKindOf(TypeInfoTraits<Component>::GetTypeInfo()));

    // Each registered type: the creator's record is the type's, and a new component of it
    // answers that record and the size its creator allocates for the type.
    ObjectFactory& factory = *ObjectFactory::GetInstance();
    // One actor takes a component of all registered types in turn, so creation must not depend on
    // the actor being empty.
    Actor* pActor = factory.CreateActor(StringId("Everything"));
    for (StringId name : factory.GetRegisteredNames()) {
        CreationDesc desc;
        Component* pComponent = factory.CreateComponent(*pActor, name, desc);
        ASSERT_NE(pComponent, nullptr) << name.c_str();
        // Compares record addresses, not contents. A second record with the same name would fail
        // here, although the name check on the next line would still pass.
        EXPECT_EQ(pComponent->GetTypeInfo(), factory.FindCreator(name)->GetTypeInfo()) << name.c_str();
        EXPECT_EQ(pComponent->GetTypeInfo()->GetTypeName(), name);
        EXPECT_GE(pComponent->SizeOf(), sizeof(Component)) << name.c_str();
    }
}

// Types made in place start with the values their creators give them.
TEST_F(QorComponentRegistrationTest, InPlaceTypesStartWithTheirInitialValues)
{
    ObjectFactory& factory = *ObjectFactory::GetInstance();
    Actor* pActor = factory.CreateActor(StringId("InPlace"));
    // Each call adds a new component to the shared actor, even if it already has one of that type.
    // The creation description is left empty, so the values read afterwards come from the creator
    // and the constructor, not from a level.
    auto make = [&](const char* pType) {
        CreationDesc desc;
        return factory.CreateComponent(*pActor, StringId(pType), desc);
    };
    // Reads a property the way the level writer sees it, as text. An unknown property name leaves
    // the string as it was, empty, and so fails against the non-empty values expected in this
    // test.
    auto text = [](Component* pComponent, const char* pName) {
        std::string value;
        pComponent->GetPropertyAsText(StringId(pName), value);
        return value;
    };
    EXPECT_EQ(text(make("Va2StartPos"), "Id"), "1");
    EXPECT_EQ(text(make("QorFXLakeTriggerAction"), "Water Color"), "0.9 0.9 0.9 1");
    Component* pRespawn = make("QorRespawnTriggerAction");
    EXPECT_EQ(text(pRespawn, "Penalty time"), "0");
    EXPECT_EQ(text(pRespawn, "Penalty only"), "false");
    EXPECT_EQ(make("QorTunnelPortal")->GetOrder(), 1000);
    // Order values set by the constructors of the car's components.
    for (const auto& [pType, iOrder] : std::vector<std::pair<const char*, int>>{
             {"Va2Vehicle", 5}, {"QorVehicle", 5}, {"Va2VehicleSnd", 7}, {"QorVehicleSnd", 7},
             {"QorWearAndTearMonitor", 10}, {"QorWearAndTearManager", 11}, {"QorTyreGrip", 2}})
        EXPECT_EQ(make(pType)->GetOrder(), iOrder) << pType;
    Component* pFirst = make("QorWorldPhysic");
    EXPECT_EQ(pFirst->GetOrder(), -1);
    // A second instance takes over the static pointer from the first, even though the first still
    // exists on the actor: the latest one made wins.
    Component* pSecond = make("QorWorldPhysic");
    EXPECT_EQ(Va2WorldPhysic::s_pInstance, pSecond);
    // The cast is unchecked and relies on the registered name leading to exactly this class. The
    // fields are read directly because they are raw links and not text properties.
    auto* pCopilotTrigger = static_cast<QorCopilotTrigger*>(make("QorCopilotTrigger"));
    EXPECT_EQ(pCopilotTrigger->m_pListNext, nullptr);
    EXPECT_EQ(pCopilotTrigger->m_pRace, nullptr);
}

// The rest of the types made in place, as their creators leave them.
TEST_F(QorComponentRegistrationTest, MoreInPlaceTypesStartWithTheirInitialValues)
{
    ObjectFactory& factory = *ObjectFactory::GetInstance();
    Actor* pActor = factory.CreateActor(StringId("InPlace"));
    auto make = [&](const char* pType) {
        CreationDesc desc;
        Component* pComponent = factory.CreateComponent(*pActor, StringId(pType), desc);
        EXPECT_NE(pComponent, nullptr) << pType;
        return pComponent;
    };
    // Here the result of the lookup is checked as well. The snapshot's file name is expected to be
    // empty, and without this check a missing property would look the same as an empty one.
    auto text = [](Component* pComponent, const char* pName) {
        std::string value;
        EXPECT_TRUE(pComponent->GetPropertyAsText(StringId(pName), value)) << pName;
        return value;
    };

    Component* pRespawn = make("Va2RespawnChecker");
    for (const char* pSwitch : {"Respawn when touching deadly surface", "Respawn when under sea level",
                                "Respawn when upside down", "Respawn when rolling on walls", "Respawn when in hyperspace"})
        EXPECT_EQ(text(pRespawn, pSwitch), "false") << pSwitch;
    for (const char* pNumber : {"Sea level", "Hyperspace height", "Roll on the wall delay"})
        EXPECT_EQ(text(pRespawn, pNumber), "0") << pNumber;

    Component* pValuePoint = make("Va2FastValuePathComp");
    EXPECT_EQ(text(pValuePoint, "Ground Snap"), "true");
    EXPECT_EQ(text(pValuePoint, "Value"), "0");

    Component* pScenaric = make("Va2ScenaricCamera");
    EXPECT_EQ(text(pScenaric, "IsEnabled"), "true");
    EXPECT_EQ(text(pScenaric, "Follow Target"), "true");
    EXPECT_EQ(text(pScenaric, "Trigger Range"), "0");
    EXPECT_EQ(pScenaric->GetOrder(), 4);

    Component* pHud = make("Va2BaseHUD");
    EXPECT_EQ(pHud->GetOrder(), 2);
    EXPECT_EQ(Va2BaseHUD::s_pInstance, pHud);
    // QorHUD takes over the instance pointer declared in Va2BaseHUD, so code that goes through the
    // base class reaches the game's own HUD once it is made.
    Component* pLaterHud = make("QorHUD");
    EXPECT_EQ(Va2BaseHUD::s_pInstance, pLaterHud);

    Component* pSnapshot = make("QorVehicleSnapshot");
    EXPECT_EQ(text(pSnapshot, "Snapshot filename"), "");
    EXPECT_EQ(text(pSnapshot, "Wheel speed"), "0");
    EXPECT_EQ(text(pSnapshot, "Particle time factor"), "1");
    EXPECT_EQ(pSnapshot->GetOrder(), 20);

    auto* pSkidMarks = static_cast<QorSkidMarks*>(make("QorSkidMarks"));
    EXPECT_EQ(pSkidMarks->m_iWheelIndex, -1);
    EXPECT_EQ(pSkidMarks->m_pCar, nullptr);

    EXPECT_EQ(text(make("QorVehicleOpticsControllerGarage"), "Beam Level"), "0");

    // The orbit mode has to be there straight after creation, before any further initialisation
    // call.
    auto* pShowroom = static_cast<Va2Showroom*>(make("Va2Showroom"));
    EXPECT_NE(pShowroom->GetOrbitMode(), nullptr);

    auto* pCopilotAnim = static_cast<QorCopilotAnim*>(make("QorCopilotAnim"));
    EXPECT_EQ(pCopilotAnim->m_pCopilotAutomate, nullptr);
    EXPECT_EQ(pCopilotAnim->m_pBookAutomate, nullptr);
    EXPECT_EQ(pCopilotAnim->m_fReadingTimer, 0.f);
    EXPECT_EQ(pCopilotAnim->m_pCar, nullptr);

    auto* pLake = static_cast<QorFXLakeTriggerAction*>(make("QorFXLakeTriggerAction"));
    // Checks the stored colour itself, with the same float literals, where the test above checks
    // its text form.
    EXPECT_EQ(pLake->m_waterColor, Brenmor::Math::Color(0.9f, 0.9f, 0.9f, 1.f));

    auto* pCopilotTrigger = static_cast<QorCopilotTrigger*>(make("QorCopilotTrigger"));
    EXPECT_EQ(pCopilotTrigger->m_pListPrevious, nullptr);
    EXPECT_EQ(pCopilotTrigger->m_pListOwner, nullptr);
}

// Every registered type: each writable property set to a value other than its current one
// from text, the level written, read back and built again gives the same values.
TEST_F(QorComponentRegistrationTest, EveryPropertyOfEveryTypeSurvivesALevelRoundTrip)
{
    using Core::MemberValueKind;
    ObjectFactory& factory = *ObjectFactory::GetInstance();
    // Two actors for the link properties to name. They are not added to roots, so they are not
    // part of the written level and have to be made again before the rebuild.
    factory.CreateActor(StringId("LinkTarget"));
    factory.CreateActor(StringId("LinkTarget2"));
    // The pace note table is shared by the whole process. It is filled here so that there are
    // notes to choose from, and emptied again at the end of the test.
    QorPaceNoteTable::GetInstance().SetElements({{"_None"}, {"Left3", {}, {"L", "3", "!"}}, {"Right2", {}, {"R", "2"}}});
    std::vector<const Actor*> roots;
    std::vector<std::vector<std::pair<std::string, std::string>>> written; // per type: name, value
    for (StringId typeName : factory.GetRegisteredNames()) {
        SCOPED_TRACE(typeName.c_str());
        Actor* pActor = factory.CreateActor(StringId((std::string("A_") + typeName.c_str()).c_str()));
        CreationDesc desc;
        Component* pComponent = factory.CreateComponent(*pActor, typeName, desc);
        ASSERT_NE(pComponent, nullptr);
        roots.push_back(pActor);
        // Added even if the type turns out to have no writable property, so that written[i],
        // roots[i] and later read[i] all speak of the same type.
        written.emplace_back();
        for (const Core::MemberTraitsInterface* pMember : pComponent->GetMembers()) {
            // Members that hold no value, and those that are read-only, cannot be set from text
            // and are left out of the comparison.
            if (!pMember->IsValue() || pMember->IsReadOnly())
                continue;
            std::string current;
            pMember->ReadAsText(*pComponent, current);
            std::string next;
            // Picks a new text by kind. Where it can, it derives the text from the current value,
            // so that a property which is lost on the way shows up as its initial value and fails.
            switch (pMember->GetValueKind()) {
            case MemberValueKind::Float:
            case MemberValueKind::Vector2:
            case MemberValueKind::Vector3:
            case MemberValueKind::Color: {
                std::string word;
                std::istringstream in(current);
                // Handles one to four components alike, word by word, and keeps values between 0
                // and 1 inside that range. The colour "0.9 0.9 0.9 1" becomes "0.575000 0.575000
                // 0.575000 0.625000", and a plain 0 becomes "0.125000".
                while (in >> word)
                    next += (next.empty() ? "" : " ") + std::to_string(std::strtof(word.c_str(), nullptr) * 0.5f + 0.125f);
                break;
            }
            case MemberValueKind::Int:
            case MemberValueKind::UnsignedLong: next = std::to_string(std::strtoll(current.c_str(), nullptr, 10) + 1); break;
            case MemberValueKind::Bool: next = current == "true" ? "false" : "true"; break;
            // Holds the characters that XML must escape, and ends in a space, so that both
            // escaping and trailing blanks are put to the test.
            case MemberValueKind::String: next = "text <&\"> value "; break;
            case MemberValueKind::GenericStringEnum: next = "1"; break;
            case MemberValueKind::EntityProperty: next = "LinkTarget"; break;
            case MemberValueKind::EntityPropertyVector: next = "LinkTarget;LinkTarget2"; break;
            case MemberValueKind::FloatVector: next = "0.5 1.25 2"; break;
            case MemberValueKind::StringVector: next = "first;second"; break;
            case MemberValueKind::ModelVector: next = "DATA:/MODELS/A.MDL;DATA:/MODELS/B.MDL"; break;
            case MemberValueKind::ResourceId: next = "DATA:/SOUNDS/AMBIENCE.OGG"; break;
            case MemberValueKind::TextureResource: next = "DATA:/TEXTURES/A.TEX"; break;
            case MemberValueKind::RelativeRangedFloat: next = "0.5 0 1 0.25"; break;
            case MemberValueKind::DynamicStringEnum: {
                // The last name of the run-time choice list, when it has one.
                auto pTyped = dynamic_cast<const Core::TypedMemberTraits<Core::DynamicStringEnum>*>(pMember);
                const Core::DynamicStringEnumeration* pList = pTyped->ReadValue(pComponent).GetEnumeration();
                // Without a list, or with an empty one, there is no other valid name to pick, so
                // the current text stays.
                next = pList && !pList->m_names.empty() ? pList->m_names.back() : current;
                break;
            }
            default: next = current; break;
            }
            // A number property with a real object's range gets the distinct value brought
            // inside it: outside, the file's reader refuses it (as it should).
            double dMin = 0.0, dMax = 0.0;
            // Brings each number of the text inside the range separately. With a range of 0 to 10,
            // a current value of 10 was raised to 11 above and comes back to 10; with a range of 1
            // to 5, 0.125 becomes 1.
            if (Core::GetMemberRange(*pMember, dMin, dMax)) {
                std::istringstream in(next);
                std::ostringstream out;
                for (double d; in >> d;)
                    out << (out.tellp() > 0 ? " " : "") << std::clamp(d, dMin, dMax);
                // Text that does not start with a number leaves the output empty, and the chosen
                // value is then kept as it is.
                if (!out.str().empty())
                    next = out.str();
            }
            pMember->WriteFromText(*pComponent, next);
            // Notes what the member gives back, not the text handed to it. Any rounding or
            // reformatting on the way in, such as "0.125000" read back as "0.125", is thus not
            // mistaken for a loss in the file.
            std::string stored;
            pMember->ReadAsText(*pComponent, stored);
            written.back().emplace_back(pMember->GetName().c_str(), stored);
        }
    }
    // A choice whose run-time list is not loaded here has no name to write.
    std::vector<ActorDesc> descs;
    for (const Actor* pActor : roots) {
        descs.push_back(factory.DescribeActor(*pActor));
        for (ComponentDesc& component : descs.back().components)
            std::erase_if(component.properties, [&](const PropertyDesc& property) {
                // Index 0 is enough because each of these actors was given exactly one component.
                const Core::MemberTraitsInterface* pMember =
                    pActor->GetComponents()[0]->FindMember(StringId(property.sName.c_str()));
                // Both conditions are needed: an empty value of another kind, such as a plain
                // string, stays in the level and must survive the trip.
                return pMember->GetValueKind() == MemberValueKind::DynamicStringEnum && property.sValue.empty();
            });
    }
    const std::string sText = Game::LevelFile::WriteLevelText(descs);

    std::vector<ActorDesc> read;
    // Started before parsing, so that a value the reader refuses shows up as a logged error even
    // if the call itself returns 0.
    Core::LogCapture capture;
    ASSERT_EQ(Game::LevelFile::ParseLevelText(sText, "registry.plm", read), 0);
    EXPECT_EQ(capture.Count(Core::LOG_ERROR), 0u);
    // The last loop pairs entries by index, so a lost or extra actor has to stop the test here.
    ASSERT_EQ(read.size(), roots.size());
    // From here on the pointers in roots are dead and must not be followed. Clearing the actors
    // also means that the rebuilt ones, which reuse the same names, are the only ones links can
    // find.
    factory.DestroyAllActors();
    factory.CreateActor(StringId("LinkTarget"));
    factory.CreateActor(StringId("LinkTarget2"));
    // Built again without post-initialisation, so only what the file holds is compared.
    Brenmor::GameServices::SerializationContext context;
    context.sFile = "registry.plm";
    size_t uChecked = 0;
    for (size_t i = 0; i < read.size(); ++i) {
        ASSERT_EQ(read[i].components.size(), 1u);
        const ComponentDesc& componentDesc = read[i].components[0];
        SCOPED_TRACE(componentDesc.typeName.c_str());
        Actor* pActor = factory.CreateActor(read[i].name);
        // The description points at the parsed actor, its component and the shared context, all of
        // which stay in place until the loop ends.
        CreationDesc desc{&read[i], &componentDesc, &context};
        Component* pComponent = factory.CreateComponent(*pActor, componentDesc.typeName, desc);
        ASSERT_NE(pComponent, nullptr);
        // Loads the values from the file explicitly; the comparison below depends on this call
        // having run.
        pComponent->Deserialize(context, &componentDesc);
        uChecked += written[i].size();
        // Goes through the noted properties, not those found in the file. One that was left out of
        // the level is therefore still compared, against the value a fresh component has.
        for (const auto& [name, value] : written[i]) {
            std::string reread;
            EXPECT_TRUE(pComponent->GetPropertyAsText(StringId(name.c_str()), reread)) << name;
            EXPECT_EQ(reread, value) << "\"" << name << "\"";
        }
    }
    // One context serves all the types, so this covers the errors it counted over the whole
    // rebuild.
    EXPECT_EQ(context.iErrorCount, 0);
    // Keeps the test from passing emptily: if no type offered a writable property, all the loops
    // above would run without comparing anything.
    EXPECT_GT(uChecked, 0u);
    QorPaceNoteTable::GetInstance().SetElements({});
}
