// Every race, racing-line, AI and camera component written to a level description with
// values other than its defaults and built again from it keeps every value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "platform/object/Actor.h"
#include "platform/object/ComponentCreator.h"
#include "platform/object/MemberMap.h"
#include "platform/object/ObjectFactory.h"
#include "runtime/racing/ai/Va2AISettings.h"
#include "runtime/racing/ai/Va2AiMgr.h"
#include "runtime/racing/ai/Va2CatchUp.h"
#include "runtime/racing/ai/Va2ForeCaster.h"
#include "runtime/racing/ai/Va2Learner.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "runtime/racing/camera/Va2ScenaricCamera.h"
#include "runtime/racing/camera/Va2SpringCamera.h"
#include "runtime/racing/camera/Va2ViewCamera.h"
#include "runtime/racing/hud/Va2BaseHUD.h"
#include "runtime/racing/paths/Va2BorderGenerator.h"
#include "runtime/racing/paths/Va2FastPathComp.h"
#include "runtime/racing/paths/Va2MultiPath.h"
#include "runtime/racing/paths/Va2PathRecorder.h"
#include "runtime/racing/race/Va2LevelCubeMap.h"
#include "runtime/racing/race/Va2PortalAction.h"
#include "runtime/racing/race/Va2PortalTrigger.h"
#include "runtime/racing/race/Va2Race.h"
#include "runtime/racing/race/Va2RacePath.h"
#include "runtime/racing/race/Va2RespawnChecker.h"
#include "runtime/racing/race/Va2RigidbodyElement.h"
#include "runtime/racing/race/Va2StartPos.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/world/Va2WorldPhysic.h"

using namespace Brenmor;
using namespace Brenmor::GameServices;
using Core::MemberValueKind;

namespace {

// A value of each kind that no new component holds.
const char* Sample(MemberValueKind kind)
{
    // Each text is in the form SetPropertyFromText takes for its kind: spaces part the numbers of
    // a vector, semicolons the entries of a name list. A sample must differ from the default of
    // every member of its kind, because a member left at its default would compare equal even if
    // the copy had lost it.
    switch (kind) {
    case MemberValueKind::Float: return "1.5";
    case MemberValueKind::Int: return "7";
    case MemberValueKind::UnsignedLong: return "42";
    case MemberValueKind::Bool: return "true";
    case MemberValueKind::Vector2: return "1 -2";
    case MemberValueKind::Vector3: return "1 -2 3.5";
    case MemberValueKind::GenericStringEnum: return "1";
    case MemberValueKind::EntityProperty: return "OtherActor";
    case MemberValueKind::EntityPropertyVector: return "First;Second";
    case MemberValueKind::StringVector: return "$GROUND;$TARMAC";
    case MemberValueKind::FloatVector: return "0.25 4";
    case MemberValueKind::ResourceId: return "DATA:/MUSIC/STAGE1.OGG";
    case MemberValueKind::TextureResource: return "DATA:/TEXTURES/MAP1.DDS";
    // A kind without a sample gives null, which stops the test at that member instead of passing
    // over it, so a new value kind needs a case here.
    default: return nullptr;
    }
}

// The fold over the comma operator makes one RegisterComponent call per type, in the order the
// types are listed.
template <typename... T>
void RegisterAll(ObjectFactory& factory)
{
    (RegisterComponent<T>(&factory), ...);
}

} // namespace

// The test is driven by the member tables: for each registered type it fills a source component
// through its members, clones the actor and compares the two member by member. A member added to a
// component is covered without a change here, while a new component type has to join the list
// below.
TEST(Va2RacingLevelRoundTripTest, EveryValueSurvivesDescriptionAndRebuild)
{
    ObjectFactory factory;
    RegisterAll<Va2FastPathComp, Va2FastValuePathComp, Va2MultiPath, Va2MultiPathSection, Va2VehicleRaceStats, Va2Race,
                Va2WorldPhysic, Va2PortalAction, Va2PortalTrigger, Va2AiMgr, Va2RespawnChecker, Va2ViewCamera,
                Va2SpringCamera, Va2ScenaricCamera, Va2CameraModeMgr, Va2BorderGenerator, Va2AISettings, Va2CatchUp,
                Va2ForeCaster, Va2PathRecorder, Va2Learner, Va2StartPos, Va2StartRace, Va2ActorPath, Va2RacePath,
                Va2RigidbodyElement, Va2LevelCubeMap, Va2BaseHUD>(factory);
    // The loop below runs over these names, so a type missing from the factory would go untested
    // without a failure; the count catches that and grows with the list.
    ASSERT_EQ(factory.GetRegisteredNames().size(), 28u);
    // Levels are described and rebuilt in the editor: the race's editor options live only there.
    QorTest::EditModeScope scope;
    QorTest::EditModeScope::Context().SetFlag(Game::GC_FLAG_EDITOR_PRESENT, true);

    // Camera set-ups and the catch-up sit under a parent actor.
    Actor* pParent = factory.CreateActor(StringId("Parent"));
    for (StringId typeName : factory.GetRegisteredNames()) {
        SCOPED_TRACE(typeName.c_str());
        Actor* pSource = factory.CreateActor(StringId("Source"), 0, pParent);
        CreationDesc desc;
        // The description is empty, so the component starts from its defaults and what it holds
        // afterwards comes from the samples.
        Component* pComponent = factory.CreateComponent(*pSource, typeName, desc);
        ASSERT_NE(pComponent, nullptr);
        pSource->AddComponent(pComponent);
        int iWritten = 0;
        for (const Core::MemberTraitsInterface* pMember : pComponent->GetMembers()) {
            // Members that hold no value have no text form to write; the comparison below skips
            // the same ones.
            if (!pMember->IsValue())
                continue;
            const char* pSample = Sample(pMember->GetValueKind());
            // Fatal, since the null would otherwise be passed on as the text to parse.
            ASSERT_NE(pSample, nullptr) << pMember->GetName().c_str();
            // A result of 0 means the text was accepted. A refusal is recorded and the remaining
            // members are still tried.
            EXPECT_EQ(pComponent->SetPropertyFromText(pMember->GetName(), pSample), 0) << pMember->GetName().c_str();
            ++iWritten;
        }

        Actor* pCopy = factory.CloneActor(*pSource, StringId("Copy"), pParent);
        ASSERT_NE(pCopy, nullptr);
        Component* pCopied = pCopy->GetComponentByTypeName(typeName);
        ASSERT_NE(pCopied, nullptr);
        for (const Core::MemberTraitsInterface* pMember : pComponent->GetMembers()) {
            if (!pMember->IsValue())
                continue;
            // Both sides are read back as text rather than checked against the sample, so a number
            // may be printed differently from how it was written, 1.5 with more decimals for
            // instance, and still match.
            std::string original, copied;
            pComponent->GetPropertyAsText(pMember->GetName(), original);
            pCopied->GetPropertyAsText(pMember->GetName(), copied);
            EXPECT_EQ(copied, original) << pMember->GetName().c_str();
        }
        // Both actors go before the next type is tried, as every pass uses the names Source and
        // Copy again.
        factory.DestroyActor(pCopy);
        factory.DestroyActor(pSource);
    }
    // The parent goes last because every source and copy was created under it.
    factory.DestroyActor(pParent);
    QorTest::EditModeScope::Context().SetFlag(Game::GC_FLAG_EDITOR_PRESENT, false);
}
