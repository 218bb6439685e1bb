// Opponent name tags in a network race: each other player's car carries its player's name in
// the player's colour above the car, scaled with the distance to the local car, shown only
// while racing; the local car and a player who left carry none.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "game/common/QorGameHelpers.h"
#include "game/hud/QorHUD.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/camera/QMUCamera.h"
#include "platform/core/WString.h"
#include "platform/engine/QMUGameEngine.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/GuiResources.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/lua/LuaScript.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "platform/online/NetworkManager.h"
#include "support/SlotSession.h"
#include "support/MakeRaceManager.h"

using namespace Brenmor;

namespace {

TEST(HudNameTagScale, GrowsWithDistanceBetweenItsBounds)
{
    struct Case {
        float fDistance; // m
        float fScale;
    };
    const Case cases[] = {{0.f, 1.4f}, {10.f, 1.6f}, {50.f, 2.4f}, {80.f, 3.f}, {200.f, 3.f}};
    for (const Case& c : cases)
        EXPECT_NEAR(QorHUD::NameTagScale(c.fDistance), c.fScale, 1e-5f) << "distance " << c.fDistance;
}

using TagSession = TestSupport::SlotSession;

class TagRace : public QorRace {
public:
    using QorRace::QorRace;
    void SetState(int iState) { m_iState = iState; }
};

class HudNameTagsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestSupport::ResetOnSampleData();
        auto pOwned = std::make_unique<TagSession>();
        m_pSession = pOwned.get();
        m_engine.SetNetworkManager(std::move(pOwned));
        m_pSession->m_slots = {{0, {0, false, "Local"}}, {1, {0, false, "Ana"}}, {2, {0, false, "Bo\xC3\xAB"}}};
        QMUGuiManager::GetInstance();
        m_pRaces = TestSupport::MakeRaceManager();
        m_pRaces->m_aVehicles.clear();
        GameServices::Actor* pRaceActor = MakeActor("TagTestRace");
        m_pRace = new TagRace(*pRaceActor, m_desc);
        pRaceActor->AddComponent(m_pRace);
        m_pRaces->SetCurrentRace(m_pRace);
        for (int i = 0; i < 3; ++i) {
            GameServices::Actor* pCarActor = MakeActor(i == 0 ? "TagCar0" : i == 1 ? "TagCar1" : "TagCar2");
            QorVehicle* pCar = new QorVehicle(*pCarActor, m_desc);
            pCarActor->AddComponent(pCar);
            pCar->m_iNetworkIndex = i;
            m_pRaces->m_aVehicles.push_back(pCar);
            m_cars.push_back(pCarActor);
        }
        GameServices::Actor* pHudActor = MakeActor("TagTestHud");
        m_pHud = new QorHUD(*pHudActor, m_desc);
        pHudActor->AddComponent(m_pHud);
        ASSERT_EQ(m_pHud->BuildNameTags(), 0);
    }

    void TearDown() override
    {
        if (m_pRaces)
            m_pRaces->SetCurrentRace(nullptr);
        for (auto it = m_actors.rbegin(); it != m_actors.rend(); ++it)
            GameServices::ObjectFactory::GetInstance()->DestroyActor(*it);
        m_pRaces = nullptr;
        QMUGuiManager::ResetInstance();
        Graphics::ResetResourceManagers();
        GameServices::ObjectFactory::ResetInstance();
        Core::FileSystemController::ResetInstance();
        Core::LuaScript::ResetInstance();
    }

    GameServices::Actor* MakeActor(const char* pName)
    {
        GameServices::Actor* pActor = GameServices::ObjectFactory::GetInstance()->CreateActor(StringId(pName));
        m_actors.push_back(pActor);
        return pActor;
    }

    Graphics::HudTextLabel* Label(int i) const { return m_pHud->m_aNameTags[static_cast<size_t>(i)].pLabel.Get(); }
    Graphics::HudList3D* List(int i) const { return m_pHud->m_aNameTags[static_cast<size_t>(i)].pList.Get(); }

    QorTest::EditModeScope m_editMode;
    QMUGameEngine m_engine;
    TagSession* m_pSession = nullptr;
    GameServices::CreationDesc m_desc;
    StrongPtr<QorRaceManager> m_pRaces;
    std::vector<GameServices::Actor*> m_actors;
    std::vector<GameServices::Actor*> m_cars;
    TagRace* m_pRace = nullptr;
    QorHUD* m_pHud = nullptr;
};

// Every car gets a tag in its player's colour; the opponents' carry their names (UTF-8 names
// arrive as wide text), the local car's stays empty.
TEST_F(HudNameTagsTest, TagsCarryThePlayersNamesAndColours)
{
    const std::u16string names[] = {u"", u"Ana", u"Bo\u00EB"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(testing::Message() << "car " << i);
        ASSERT_NE(List(i), nullptr);
        ASSERT_NE(Label(i), nullptr);
        EXPECT_EQ(Label(i)->GetParent(), List(i));
        EXPECT_EQ(List(i)->GetProjectionMode(), 3);
        EXPECT_EQ(Graphics::ToColor32(Label(i)->GetColor()), Graphics::ToColor32(GetPlayerColor(i)));
        EXPECT_EQ(std::u16string(Label(i)->GetText()), names[i]);
    }
    EXPECT_EQ(List(3), nullptr) << "no fourth car, no fourth tag";
}

// Racing: the opponents' tags stand 1.9 m above their cars, scaled by the distance to the local
// car, with the camera's field of view in degrees; the local car shows none. Countdown and
// finish hide them all.
TEST_F(HudNameTagsTest, OpponentTagsFollowTheirCarsOnlyWhileRacing)
{
    m_cars[0]->SetPos({100.f, 0.f, 0.f});
    m_cars[1]->SetPos({100.f, 10.f, 0.f});
    m_cars[2]->SetPos({100.f, -200.f, 5.f});
    QMUCamera::GetInstance(0)->SetFov(1.f);
    m_pRace->SetState(Va2Race::STATE_RACING);
    m_pHud->ShowNameTags();
    m_pHud->UpdateNameTags();
    EXPECT_EQ(QMUGuiManager::GetInstance()->GetHudItemList(0)->Get3DLists().size(), 3u);
    EXPECT_FALSE(Label(0)->IsVisible()) << "the local car";
    struct Case {
        int iCar;
        float fScale;
        Math::Vector3 vTag;
    };
    const Case cases[] = {{1, 1.6f, {100.f, 10.f, 1.9f}}, {2, 3.f, {100.f, -200.f, 6.9f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "car " << c.iCar);
        EXPECT_TRUE(Label(c.iCar)->IsVisible());
        EXPECT_NEAR(Label(c.iCar)->GetScale().x, c.fScale, 1e-4f);
        EXPECT_NEAR(Label(c.iCar)->GetScale().y, c.fScale, 1e-4f);
        const Math::Vector3 vAt = List(c.iCar)->GetMatrix().translation;
        EXPECT_NEAR(vAt.x, c.vTag.x, 1e-4f);
        EXPECT_NEAR(vAt.y, c.vTag.y, 1e-4f);
        EXPECT_NEAR(vAt.z, c.vTag.z, 1e-4f);
        EXPECT_NEAR(List(c.iCar)->GetValue(), 57.29578f, 1e-3f);
    }

    for (int iState : {int(Va2Race::STATE_COUNTDOWN), int(Va2Race::STATE_FINISHED)}) {
        m_pRace->SetState(iState);
        m_pHud->UpdateNameTags();
        for (int i = 1; i < 3; ++i)
            EXPECT_FALSE(Label(i)->IsVisible()) << "state " << iState << " car " << i;
    }
}

// A player who leaves loses the tag at once; a hidden car shows none; a race reset hides all;
// the tags go into the HUD item list once and leave it with the HUD.
TEST_F(HudNameTagsTest, LeaversHiddenCarsAndResetsHideTags)
{
    m_pRace->SetState(Va2Race::STATE_RACING);
    m_pHud->ShowNameTags();
    m_pHud->ShowNameTags();
    Graphics::HudItemList* pItems = QMUGuiManager::GetInstance()->GetHudItemList(0);
    EXPECT_EQ(pItems->Get3DLists().size(), 3u);
    m_pHud->UpdateNameTags();
    ASSERT_TRUE(Label(1)->IsVisible());
    ASSERT_TRUE(Label(2)->IsVisible());

    m_pSession->m_slots.erase(2);
    m_cars[1]->AddFlags(GameServices::Actor::ACTOR_FLAG_HIDDEN);
    m_pHud->UpdateNameTags();
    EXPECT_FALSE(Label(1)->IsVisible()) << "hidden car";
    EXPECT_FALSE(Label(2)->IsVisible()) << "the player left";

    m_cars[1]->RemoveFlags(GameServices::Actor::ACTOR_FLAG_HIDDEN);
    m_pHud->UpdateNameTags();
    EXPECT_TRUE(Label(1)->IsVisible());
    m_pHud->OnRaceReset();
    EXPECT_FALSE(Label(1)->IsVisible()) << "race reset";

    m_pHud->ReleaseNameTags();
    EXPECT_TRUE(pItems->Get3DLists().empty());
    EXPECT_EQ(List(1), nullptr);
}

// A tag takes its car's opacity as alpha (a car fading out near the followed one takes its
// tag with it), keeping the player's colour; a solid car's tag is opaque.
TEST_F(HudNameTagsTest, TagsFadeWithTheirCars)
{
    m_pRace->SetState(Va2Race::STATE_RACING);
    m_pHud->ShowNameTags();
    auto* pFading = static_cast<QorVehicle*>(m_pRaces->m_aVehicles[1]);
    pFading->ApplyOpacity(0.25f);
    m_pHud->UpdateNameTags();
    const Math::Color player1 = GetPlayerColor(1);
    EXPECT_NEAR(Label(1)->GetColor().a, 0.25f, 1.f / 255.f); // the label keeps its colour in 8 bits a channel
    EXPECT_FLOAT_EQ(Label(1)->GetColor().r, player1.r);
    EXPECT_FLOAT_EQ(Label(1)->GetColor().g, player1.g);
    EXPECT_FLOAT_EQ(Label(1)->GetColor().b, player1.b);
    EXPECT_TRUE(Label(1)->IsVisible());
    EXPECT_FLOAT_EQ(Label(2)->GetColor().a, 1.f) << "a car never faded is solid";

    pFading->ApplyOpacity(0.75f);
    m_pHud->UpdateNameTags();
    EXPECT_NEAR(Label(1)->GetColor().a, 0.75f, 1.f / 255.f) << "the tag follows the fade every frame";
}

// Outside a network session no tag is built.
TEST(HudNameTagsOffline, NoSessionNoTags)
{
    QorTest::EditModeScope editMode;
    QMUGameEngine engine;
    GameServices::CreationDesc desc;
    GameServices::Actor* pActor = GameServices::ObjectFactory::GetInstance()->CreateActor(StringId("TagOffline"));
    QorHUD* pHud = new QorHUD(*pActor, desc);
    pActor->AddComponent(pHud);
    EXPECT_EQ(pHud->BuildNameTags(), 0);
    for (const QorHUD::NameTag& tag : pHud->m_aNameTags)
        EXPECT_EQ(tag.pList, nullptr);
    GameServices::ObjectFactory::GetInstance()->DestroyActor(pActor);
    GameServices::ObjectFactory::ResetInstance();
}

} // namespace
