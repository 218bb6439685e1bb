// The HUD's pace-note display on a straight 400 m stage line running north from the origin:
// the co-driver's calls queue their signs at absolute distances along the line, six slots
// show the upcoming signs, each passed sign leaves as the followed car passes its point, the
// PaceNotes option and the worn electronics keep the signs off the screen, a respawn of the
// followed car (no other's) drops the signs of triggers ahead of it, and the scene's damaged forms fail the build.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "game/app/QorGameEngine.h"
#include "game/hud/QorHUD.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorVehicleRaceStats.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/wear/QorWatCarModifiers.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/GuiResources.h"
#include "platform/lua/LuaScript.h"
#include "platform/math/CatmullSpline.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "platform/render/RenderUtils.h"
#include "support/MakeRaceManager.h"

using namespace Brenmor;
using Brenmor::Graphics::FlashRenderer;

namespace {

constexpr int kSlots = QorHUDPaceNotes::kSlotCount;
constexpr uint32_t kPaceNotesBit = 0x10;
constexpr int kFailed = 0x10000;
constexpr float kTolerance = 0.5f; // m, the spline's distance along a straight line

Math::Vector3 OnLine(float fDistance) { return {0.f, fDistance, 0.f}; }

int Count(const std::vector<std::string>& labels, const std::string& sLabel)
{
    return static_cast<int>(std::count(labels.begin(), labels.end(), sLabel));
}

std::string LastLabel(const FlashRenderer* pNode)
{
    if (!pNode || pNode->GetPlayedLabels().empty())
        return "";
    return pNode->GetPlayedLabels().back();
}

class QorHUDPaceNotesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestSupport::ResetOnSampleData();
        m_pRaces = TestSupport::MakeRaceManager(); // the game's pace-note table
        for (int i = 0; i <= 8; ++i)
            m_line.AddCp(OnLine(50.f * static_cast<float>(i)));
        m_line.Rebuild();

        m_pHud = new QorHUD(*MakeActor("PaceHud"), m_desc);
        m_pHud->GetOwner()->AddComponent(m_pHud);
        m_pHud->m_pHudRoot = Graphics::FlashRendererPtr(new FlashRenderer());
        ASSERT_EQ(m_pHud->m_pHudRoot->CreateFromFile(QorHUD::kHudScene, "Hud"), 0);
        ASSERT_EQ(Graphics::GetSkinsetManager()->Load(QorHUD::kNavigationSkinset, m_pHud->m_pNavigationSkinset), 0);
        ASSERT_EQ(m_pHud->BuildPaceNotes(), 0);

        GameServices::Actor* pCarActor = MakeActor("PaceCar");
        m_pCar = new QorVehicle(*pCarActor, m_desc);
        pCarActor->AddComponent(m_pCar);
        auto* pStats = new QorVehicleRaceStats(*pCarActor, m_desc);
        pCarActor->AddComponent(pStats);
        pStats->m_pVehicle = m_pCar;
        m_pCar->m_pRaceStats = pStats;
        m_pCar->m_pRacingLine = &m_line;
        m_pHud->m_pRaceStats = pStats;
        QorHUD::ResetPaceNotes();
    }

    void TearDown() override
    {
        for (auto it = m_actors.rbegin(); it != m_actors.rend(); ++it)
            GameServices::ObjectFactory::GetInstance()->DestroyActor(*it);
        m_pRaces.Reset();
        Graphics::RenderUtils::ClearFrame();
        Graphics::ResetResourceManagers();
        GameServices::ObjectFactory::ResetInstance();
        Core::FileSystemController::ResetInstance();
        Core::LuaScript::ResetInstance();
    }

    GameServices::Actor* MakeActor(const char* pName)
    {
        m_actors.push_back(GameServices::ObjectFactory::GetInstance()->CreateActor(StringId(pName)));
        return m_actors.back();
    }

    // A trigger at a distance along the line calls signs at distances after it.
    void Call(float fTrigger, const std::vector<std::string>& signs, const std::vector<float>& distances,
              const std::vector<std::string>& texts = {})
    {
        QorHUD::ShowPaceNotes(signs, OnLine(fTrigger), m_pHud, texts, distances);
    }
    // The car stands at a distance along the line for a few frames.
    void DriveTo(float fDistance, int iFrames = 1)
    {
        m_pCar->GetOwner()->SetPos(OnLine(fDistance));
        for (int i = 0; i < iFrames; ++i)
            EXPECT_EQ(m_pHud->UpdatePaceNotes(), 0);
    }

    const QorHUDPaceNotes::Slot& Slot(int k) const { return m_pHud->m_paceNotes.slots[static_cast<size_t>(k)]; }
    bool Shown(int k) const { return Slot(k).pSign && Slot(k).pSign->IsVisible(); }
    // The signs on screen in the upcoming slots 0 .. 4, and slot 5 (the one being passed).
    std::vector<std::string> Upcoming() const
    {
        std::vector<std::string> out;
        for (int k = 0; k < kSlots; ++k)
            out.push_back(Shown(k) ? Slot(k).pSign->GetSkinName() : "-");
        return out;
    }
    const QorHUDPaceNotes::Queue& Queue() const { return m_pHud->m_paceNotes.queue; }
    FlashRenderer* Root() const { return m_pHud->m_paceNotes.pRoot.Get(); }

    void SetPaceNotesOption(bool bOn)
    {
        if (!m_pEngine) {
            m_pEngine = std::make_unique<QorGameEngine>();
            m_pEngine->SetProfile(std::make_unique<QorProfile>());
        }
        uint32_t& uMask = QorProfile::Get()->GetRecord().m_Options.m_uHudMask;
        uMask = bOn ? (uMask | kPaceNotesBit) : (uMask & ~kPaceNotesBit);
    }

    QorTest::EditModeScope m_editMode;
    GameServices::CreationDesc m_desc;
    StrongPtr<QorRaceManager> m_pRaces;
    GameServices::CatmullSpline m_line;
    std::vector<GameServices::Actor*> m_actors;
    std::unique_ptr<QorGameEngine> m_pEngine;
    QorHUD* m_pHud = nullptr;
    QorVehicle* m_pCar = nullptr;
};

} // namespace

// Slot k hangs its sign in "Indication<(k + 1) mod 6>" over the background "Fond_<(k + 1) mod 6>".
TEST_F(QorHUDPaceNotesTest, SlotsHangOnTheirNumberedNodes)
{
    const char* const kNumbers[kSlots] = {"1", "2", "3", "4", "5", "0"};
    for (int k = 0; k < kSlots; ++k) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(Slot(k).pSign);
        ASSERT_NE(Slot(k).pSign->GetParent(), nullptr);
        EXPECT_EQ(Slot(k).pSign->GetParent()->GetName(), std::string("Indication") + kNumbers[k]);
        ASSERT_TRUE(Slot(k).pBackground);
        EXPECT_EQ(Slot(k).pBackground->GetName(), std::string("Fond_") + kNumbers[k]);
        EXPECT_EQ(Slot(k).pBackground->GetParent(), Root());
        EXPECT_FALSE(Shown(k)) << "nothing is queued";
    }
    EXPECT_EQ(Root()->GetName(), "Pacenotes");
}

// A scene without "Pacenotes" or without one of its sign holders fails the build; a missing
// background only leaves its slot without one.
TEST_F(QorHUDPaceNotesTest, DamagedScenesFailTheBuild)
{
    Core::FileSystemController::GetInstance()->Mount("GUITEST:/", QorTestSourcePath("/tests/fixtures/gui"));
    struct Case {
        const char* pScene;
        int iStatus;
    };
    const Case cases[] = {
        {"GUITEST:/hud_pacenotes/no_pacenotes.fls", kFailed},
        {"GUITEST:/hud_pacenotes/missing_indication.fls", kFailed},
        {"GUITEST:/hud_pacenotes/missing_background.fls", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pScene);
        m_pHud->m_paceNotes = QorHUDPaceNotes();
        m_pHud->m_pHudRoot = Graphics::FlashRendererPtr(new FlashRenderer());
        ASSERT_EQ(m_pHud->m_pHudRoot->CreateFromFile(c.pScene, "Hud"), 0);
        EXPECT_EQ(m_pHud->BuildPaceNotes(), c.iStatus);
    }
    // Fond_2 is slot 1's background: that slot shows its sign without one
    EXPECT_FALSE(Slot(1).pBackground);
    Call(100.f, {"L", "R", "L"}, {10.f, 20.f, 30.f});
    EXPECT_EQ(Upcoming(), (std::vector<std::string>{"L", "R", "L", "-", "-", "-"}));
    EXPECT_EQ(LastLabel(Slot(2).pBackground.Get()), "L");
}

// A call while nothing is queued: its signs at the trigger's distance plus their own, each in
// a slot with its background playing the sign's label, the other slots empty, and "arrivee".
TEST_F(QorHUDPaceNotesTest, ACallWhileEmptyShowsItsSignsAndArrives)
{
    Call(100.f, {"L", "3"}, {10.f, 25.f}, {"Left", "3"});
    ASSERT_EQ(Queue().skins, (std::vector<std::string>{"L", "3"}));
    ASSERT_EQ(Queue().distances.size(), 2u);
    EXPECT_NEAR(Queue().distances[0], 110.f, kTolerance);
    EXPECT_NEAR(Queue().distances[1], 125.f, kTolerance);
    EXPECT_NEAR(Queue().triggerDistances[0], 100.f, kTolerance);
    EXPECT_NEAR(Queue().triggerDistances[1], 100.f, kTolerance);
    EXPECT_EQ(Queue().texts, (std::vector<std::string>{"Left", "3"}));
    EXPECT_EQ(Upcoming(), (std::vector<std::string>{"L", "3", "-", "-", "-", "-"}));
    EXPECT_EQ(LastLabel(Slot(0).pBackground.Get()), "L");
    EXPECT_EQ(LastLabel(Slot(1).pBackground.Get()), "3");
    for (int k = 2; k < kSlots; ++k)
        EXPECT_EQ(LastLabel(Slot(k).pBackground.Get()), "idle") << k;
    EXPECT_EQ(LastLabel(Root()), "arrivee");
}

// A trigger with three signs while two earlier signs are still ahead: the two keep their
// absolute distances, the three new ones get the trigger's distance, all five show in order,
// and "arrivee" is not played again.
TEST_F(QorHUDPaceNotesTest, ACallWhileSignsAreAheadKeepsThem)
{
    Call(100.f, {"L", "3", "JUMP"}, {10.f, 20.f, 40.f});
    DriveTo(112.f); // the first sign (110) is passed
    ASSERT_EQ(Queue().uCursor, 1u);
    Call(130.f, {"R", "5", "CAUTION"}, {5.f, 15.f, 30.f});
    EXPECT_EQ(Queue().uCursor, 0u);
    ASSERT_EQ(Queue().skins, (std::vector<std::string>{"3", "JUMP", "R", "5", "CAUTION"}));
    const float expected[] = {120.f, 140.f, 135.f, 145.f, 160.f};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(Queue().distances[i], expected[i], kTolerance) << i;
    EXPECT_EQ(Upcoming(), (std::vector<std::string>{"3", "JUMP", "R", "5", "CAUTION", "-"}));
    EXPECT_EQ(Count(Root()->GetPlayedLabels(), "arrivee"), 1);
    EXPECT_NE(LastLabel(Root()), "arrivee");
}

// A sign without a skin name is not queued, and its distance goes with it; its text stays.
TEST_F(QorHUDPaceNotesTest, ASignWithoutSkinIsNotQueued)
{
    Call(50.f, {"L", "", "6"}, {10.f, 20.f, 30.f}, {"Left", "over crest", "6"});
    ASSERT_EQ(Queue().skins, (std::vector<std::string>{"L", "6"}));
    ASSERT_EQ(Queue().distances.size(), 2u);
    EXPECT_NEAR(Queue().distances[0], 60.f, kTolerance);
    EXPECT_NEAR(Queue().distances[1], 80.f, kTolerance);
    EXPECT_EQ(Queue().texts, (std::vector<std::string>{"Left", "over crest", "6"}));
    EXPECT_EQ(Upcoming(), (std::vector<std::string>{"L", "6", "-", "-", "-", "-"}));
}

// Up to six upcoming signs; each passed sign leaves the front, the rest move up one slot,
// "change" plays, and the sign being passed shows in slot 5 once fewer than five are left.
// A sign is passed only beyond its point, one per frame.
TEST_F(QorHUDPaceNotesTest, SignsAdvanceAsTheCarPassesThem)
{
    // trigger at 100: signs at 110, 120, ... 180
    Call(100.f, {"L", "1", "R", "2", "L", "3", "R", "4"}, {10.f, 20.f, 30.f, 40.f, 50.f, 60.f, 70.f, 80.f});
    EXPECT_EQ(Upcoming(), (std::vector<std::string>{"L", "1", "R", "2", "L", "3"}));
    DriveTo(105.f);
    EXPECT_EQ(Queue().uCursor, 0u);
    DriveTo(110.f - 1.f);
    EXPECT_EQ(Queue().uCursor, 0u);
    DriveTo(111.f);
    EXPECT_EQ(Queue().uCursor, 1u);
    EXPECT_EQ(Upcoming(), (std::vector<std::string>{"1", "R", "2", "L", "3", "-"}));
    EXPECT_EQ(Count(Root()->GetPlayedLabels(), "change"), 1);
    DriveTo(111.f);
    EXPECT_EQ(Queue().uCursor, 1u);
    EXPECT_EQ(Count(Root()->GetPlayedLabels(), "change"), 1);
    DriveTo(135.f); // 120 and 130 are behind: one a frame
    EXPECT_EQ(Queue().uCursor, 2u);
    DriveTo(135.f);
    EXPECT_EQ(Queue().uCursor, 3u);
    EXPECT_EQ(Upcoming(), (std::vector<std::string>{"2", "L", "3", "R", "4", "-"}));
    DriveTo(135.f);
    EXPECT_EQ(Queue().uCursor, 3u) << "140 is still ahead";
    DriveTo(145.f); // passes 140: four left, the passed sign shows in slot 5
    EXPECT_EQ(Queue().uCursor, 4u);
    EXPECT_EQ(Upcoming(), (std::vector<std::string>{"L", "3", "R", "4", "-", "2"}));
    EXPECT_EQ(LastLabel(Slot(5).pBackground.Get()), "2");
    EXPECT_EQ(LastLabel(Slot(4).pBackground.Get()), "idle");
    DriveTo(400.f, 10);
    EXPECT_EQ(Queue().uCursor, 8u);
    EXPECT_EQ(Count(Root()->GetPlayedLabels(), "change"), 8);
    for (int k = 0; k < kSlots - 1; ++k)
        EXPECT_FALSE(Shown(k)) << k;
    EXPECT_EQ(Slot(5).pSign->GetSkinName(), "4") << "the last sign passed";
}

// A call of more than six signs: the six first show, and the signs beyond them are placed
// after the trigger like the others, so that they are passed at their own points.
TEST_F(QorHUDPaceNotesTest, SignsBeyondTheSixSlotsAreStillPlacedAfterTheTrigger)
{
    Call(100.f, {"L", "1", "R", "2", "L", "3", "R", "4"}, {10.f, 20.f, 30.f, 40.f, 50.f, 60.f, 70.f, 80.f});
    ASSERT_EQ(Queue().distances.size(), 8u);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_NEAR(Queue().distances[i], 110.f + 10.f * static_cast<float>(i), kTolerance) << i;
    DriveTo(165.f, 10); // 110 .. 160 behind, 170 and 180 ahead
    EXPECT_EQ(Queue().uCursor, 6u);
    EXPECT_EQ(Upcoming(), (std::vector<std::string>{"R", "4", "-", "-", "-", "3"}));
}

// The PaceNotes option off: calls queue and show nothing, and a reset stops the element; on,
// the reset plays "idle".
TEST_F(QorHUDPaceNotesTest, TheOptionSwitchesTheDisplayOff)
{
    SetPaceNotesOption(false);
    Call(100.f, {"L", "3"}, {10.f, 20.f});
    EXPECT_TRUE(Queue().skins.empty());
    EXPECT_EQ(Upcoming(), (std::vector<std::string>(kSlots, "-")));
    EXPECT_EQ(Count(Root()->GetPlayedLabels(), "arrivee"), 0);
    QorHUD::ResetPaceNotes();
    EXPECT_TRUE(Root()->IsStopped());

    SetPaceNotesOption(true);
    QorHUD::ResetPaceNotes();
    EXPECT_FALSE(Root()->IsStopped());
    EXPECT_EQ(LastLabel(Root()), "idle");
    Call(100.f, {"L", "3"}, {10.f, 20.f});
    EXPECT_EQ(Upcoming(), (std::vector<std::string>{"L", "3", "-", "-", "-", "-"}));
}

// Worn-out electronics take every sign off the screen; later signs still queue and advance but
// stay hidden until the slots are enabled again.
TEST_F(QorHUDPaceNotesTest, WornElectronicsSilenceTheSigns)
{
    Call(100.f, {"L", "3"}, {10.f, 20.f});
    QorHUD::DisablePaceNoteSlots();
    EXPECT_FALSE(m_pHud->m_paceNotes.bSlotsEnabled);
    EXPECT_EQ(Upcoming(), (std::vector<std::string>(kSlots, "-")));
    for (int k = 0; k < kSlots; ++k)
        EXPECT_EQ(LastLabel(Slot(k).pBackground.Get()), "idle") << k;

    Call(105.f, {"R", "5", "JUMP"}, {20.f, 30.f, 40.f});
    ASSERT_EQ(Queue().skins, (std::vector<std::string>{"L", "3", "R", "5", "JUMP"}));
    DriveTo(112.f);
    EXPECT_EQ(Queue().uCursor, 1u);
    EXPECT_EQ(Upcoming(), (std::vector<std::string>(kSlots, "-")));
    for (int k = 0; k < kSlots; ++k)
        EXPECT_EQ(LastLabel(Slot(k).pBackground.Get()), "idle") << k;

    QorHUD::EnablePaceNoteSlots();
    DriveTo(122.f); // passes 120: the remaining three show again
    EXPECT_EQ(Queue().uCursor, 2u);
    EXPECT_EQ(Upcoming(), (std::vector<std::string>{"R", "5", "JUMP", "-", "-", "3"}));
    EXPECT_EQ(LastLabel(Slot(0).pBackground.Get()), "R");
}

// A respawn behind a trigger drops exactly that trigger's signs (and their texts, when every
// sign has one; else the texts go); signs of triggers at or behind the car stay. The gear
// labels go back to neutral.
TEST_F(QorHUDPaceNotesTest, ARespawnDropsTheSignsOfTriggersAhead)
{
    m_pHud->m_speedo.pGear = new Graphics::HudTextLabel();
    m_pHud->m_speedo.pGear->SetText(u"3");
    struct Case {
        const char* pWhat;
        std::vector<std::string> secondTexts;
        std::vector<std::string> keptTexts;
    };
    const Case cases[] = {
        {"a text per sign", {"Right", "5", "Jump"}, {"Left", "3"}},
        {"a sign without text", {"Right", "", "Jump"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        QorHUD::ResetPaceNotes();
        DriveTo(100.f);
        Call(100.f, {"L", "3"}, {50.f, 60.f}, {"Left", "3"}); // 150, 160
        DriveTo(120.f);
        Call(120.f, {"R", "5", "JUMP"}, {50.f, 60.f, 70.f}, c.secondTexts); // 170, 180, 190
        ASSERT_EQ(Queue().skins.size(), 5u);
        m_pCar->GetOwner()->SetPos(OnLine(110.f)); // respawned between the two triggers
        QorHUD::DropUnreachedPaceNotes();
        EXPECT_EQ(Queue().skins, (std::vector<std::string>{"L", "3"}));
        ASSERT_EQ(Queue().distances.size(), 2u);
        EXPECT_NEAR(Queue().distances[0], 150.f, kTolerance);
        EXPECT_NEAR(Queue().triggerDistances[1], 100.f, kTolerance);
        EXPECT_EQ(Queue().texts, c.keptTexts);
        EXPECT_EQ(Upcoming(), (std::vector<std::string>{"L", "3", "-", "-", "-", "-"}));
        EXPECT_EQ(m_pHud->m_speedo.pGear->GetTextUtf8(), "N");
    }
    // at the trigger itself the signs stay
    QorHUD::ResetPaceNotes();
    Call(100.f, {"L"}, {50.f});
    m_pCar->GetOwner()->SetPos(OnLine(100.f + kTolerance));
    QorHUD::DropUnreachedPaceNotes();
    EXPECT_EQ(Queue().skins.size(), 1u);
    // a followed car off any racing line has no place along the road: nothing is dropped
    const auto* pLine = m_pCar->m_pRacingLine;
    m_pCar->m_pRacingLine = nullptr;
    m_pCar->GetOwner()->SetPos(OnLine(0.f));
    QorHUD::DropUnreachedPaceNotes();
    EXPECT_EQ(Queue().skins.size(), 1u);
    m_pCar->m_pRacingLine = pLine;
}

// Only the followed car's own respawn drops its signs: another car put back on the road (an
// AI car behind, every big-jam period it stands still) leaves the queue and the gear label.
TEST_F(QorHUDPaceNotesTest, AnotherCarsRespawnLeavesTheFollowedCarsSigns)
{
    m_pHud->m_speedo.pGear = new Graphics::HudTextLabel();
    m_pHud->m_speedo.pGear->SetText(u"3");
    GameServices::Actor* pOtherActor = MakeActor("PaceOtherCar");
    auto* pOther = new QorVehicle(*pOtherActor, m_desc);
    pOtherActor->AddComponent(pOther);
    auto* pOtherStats = new QorVehicleRaceStats(*pOtherActor, m_desc);
    pOtherActor->AddComponent(pOtherStats);
    pOtherStats->m_pVehicle = pOther;
    pOther->m_pRaceStats = pOtherStats;
    pOther->m_pRacingLine = &m_line;
    pOtherActor->SetPos(OnLine(20.f));

    DriveTo(120.f);
    Call(120.f, {"R", "5"}, {50.f, 60.f}); // 170, 180
    m_pCar->GetOwner()->SetPos(OnLine(110.f)); // behind the trigger: its own respawn would drop them
    pOther->Respawn();
    EXPECT_EQ(Queue().skins, (std::vector<std::string>{"R", "5"}));
    EXPECT_EQ(m_pHud->m_speedo.pGear->GetTextUtf8(), "3");

    m_pCar->Respawn(); // the followed car's own
    EXPECT_TRUE(Queue().skins.empty());
    EXPECT_EQ(m_pHud->m_speedo.pGear->GetTextUtf8(), "N");
}

// A note of the game's table is shown by its position, when it exists and its sign count
// matches the trigger's distances; a note of its own whose distances do not match shows nothing.
TEST_F(QorHUDPaceNotesTest, TableNotesNeedAKnownIndexAndMatchingDistances)
{
    const int iLeft3 = m_pRaces->GetCopilotFactory().IndexOfName("Left3"); // signs "L", "3"
    ASSERT_GE(iLeft3, 0);
    struct Case {
        const char* pWhat;
        int iIndex;
        std::vector<float> distances;
        bool bShown;
    };
    const Case cases[] = {
        {"the note", iLeft3, {10.f, 20.f}, true},
        {"too few distances", iLeft3, {10.f}, false},
        {"too many distances", iLeft3, {10.f, 20.f, 30.f}, false},
        {"past the table", 100000, {10.f, 20.f}, false},
        {"no note", -1, {10.f, 20.f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        QorHUD::ResetPaceNotes();
        QorHUD::OnPaceNoteTriggered(m_pHud, c.distances, OnLine(100.f), c.iIndex);
        EXPECT_EQ(Queue().skins, c.bShown ? (std::vector<std::string>{"L", "3"}) : std::vector<std::string>{});
        EXPECT_EQ(Shown(0), c.bShown);
    }
    QorHUD::ResetPaceNotes();
    Call(100.f, {"L", "3"}, {10.f});
    EXPECT_TRUE(Queue().skins.empty());
    EXPECT_FALSE(Shown(0));
    QorHUD::OnPaceNoteTriggered(nullptr, {10.f, 20.f}, OnLine(100.f), iLeft3); // no HUD: nothing happens
    QorHUD::ShowPaceNotes({"L"}, OnLine(100.f), nullptr, {}, {10.f});
}

// Without a stage spline on the followed car nothing shows and nothing advances; a sign the
// skinset does not have shows the default skin.
TEST_F(QorHUDPaceNotesTest, NoSplineShowsNothingAndUnknownSkinsShowTheDefault)
{
    m_pCar->m_pRacingLine = nullptr;
    Call(100.f, {"L", "3"}, {10.f, 20.f});
    EXPECT_TRUE(Queue().skins.empty());
    EXPECT_EQ(Upcoming(), (std::vector<std::string>(kSlots, "-")));
    DriveTo(300.f);
    EXPECT_EQ(Queue().uCursor, 0u);

    m_pCar->m_pRacingLine = &m_line;
    Call(100.f, {"NOT_A_SKIN", "L"}, {10.f, 20.f});
    EXPECT_EQ(Upcoming(), (std::vector<std::string>{QorHUDPaceNotes::kDefaultSkin, "L", "-", "-", "-", "-"}));
    EXPECT_EQ(Slot(1).pSign->GetResourceSize().x, 96.f) << "the skin's own size";
}

// A reset (race reset, a rewind) empties the queue and the slots.
TEST_F(QorHUDPaceNotesTest, AResetEmptiesTheQueueAndTheSlots)
{
    Call(100.f, {"L", "3"}, {10.f, 20.f});
    DriveTo(115.f);
    QorHUD::PlaySnapshotUsed();
    EXPECT_TRUE(Queue().skins.empty());
    EXPECT_TRUE(Queue().distances.empty());
    EXPECT_TRUE(Queue().triggerDistances.empty());
    EXPECT_TRUE(Queue().texts.empty());
    EXPECT_EQ(Queue().uCursor, 0u);
    EXPECT_EQ(Upcoming(), (std::vector<std::string>(kSlots, "-")));
    EXPECT_EQ(LastLabel(Root()), "idle");
    Call(200.f, {"R"}, {10.f});
    EXPECT_EQ(LastLabel(Root()), "arrivee") << "nothing was on screen";
}

// The wrong-way warning takes the signs off the screen and gives back those from the cursor.
TEST_F(QorHUDPaceNotesTest, TheWrongWayWarningHidesTheSigns)
{
    m_pHud->m_pWrongWay = m_pHud->m_pHudRoot->GetSymbol("WrongWay");
    ASSERT_TRUE(m_pHud->m_pWrongWay);
    Call(100.f, {"L", "3", "R"}, {10.f, 20.f, 30.f});
    DriveTo(112.f);
    m_pCar->m_fWrongWayAlertTime = 2.f;
    m_pCar->m_fWrongWayTime = 3.f;
    m_pHud->UpdateWrongWay(0.1f);
    EXPECT_EQ(Upcoming(), (std::vector<std::string>(kSlots, "-")));
    m_pCar->m_fWrongWayTime = 0.f;
    m_pHud->UpdateWrongWay(0.1f);
    EXPECT_EQ(Upcoming(), (std::vector<std::string>{"3", "R", "-", "-", "-", "-"}));
}

// The developer overlay prints the next sign's text in red and the one after it.
TEST_F(QorHUDPaceNotesTest, TheOverlayPrintsTheNextTexts)
{
    Call(100.f, {"L", "3", "R"}, {10.f, 20.f, 30.f}, {"Left", "3", "Right"});
    Graphics::RenderUtils::ClearFrame();
    DriveTo(105.f);
    EXPECT_TRUE(Graphics::RenderUtils::GetTexts().empty()) << "the overlay is off";
    m_pEngine = std::make_unique<QorGameEngine>();
    m_pEngine->GetDebugSettings().m_bShowPaceNoteText = true;
    DriveTo(112.f);
    const auto& texts = Graphics::RenderUtils::GetTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].sText, "3");
    EXPECT_EQ(texts[0].color.r, 1.f);
    EXPECT_EQ(texts[0].color.g, 0.f);
    EXPECT_EQ(texts[1].sText, "next (Right)");
}

// Every sign the game's pace-note files use is a skin of the navigation skinset and a label of
// every slot's background.
TEST_F(QorHUDPaceNotesTest, EverySignOfTheDataHasASkinAndALabel)
{
    const std::string sData = std::string(QOR_SOURCE_DIR) + "/data/tuning/factories/";
    std::set<std::string> signs;
    const std::regex list(R"(Signs = \{([^}]*)\})");
    const std::regex quoted("\"([^\"]*)\"");
    for (const char* pFile : {"PACENOTES.CFG", "pacenotes/default.cfg", "pacenotes/fi_stage01/ss1.cfg"}) {
        std::ifstream file(sData + pFile);
        ASSERT_TRUE(file) << pFile;
        std::stringstream text;
        text << file.rdbuf();
        const std::string s = text.str();
        for (auto it = std::sregex_iterator(s.begin(), s.end(), list); it != std::sregex_iterator(); ++it) {
            const std::string sList = (*it)[1];
            for (auto q = std::sregex_iterator(sList.begin(), sList.end(), quoted); q != std::sregex_iterator(); ++q)
                signs.insert((*q)[1]);
        }
    }
    ASSERT_GE(signs.size(), 10u);
    const Graphics::Skinset* pSkinset = m_pHud->m_pNavigationSkinset->Get();
    for (const std::string& sSign : signs) {
        SCOPED_TRACE(sSign);
        EXPECT_NE(pSkinset->FindSkin(sSign), nullptr);
        for (int k = 0; k < kSlots; ++k)
            EXPECT_TRUE(Slot(k).pBackground->HasLabel(sSign.c_str())) << k;
    }
}

// The car's wear effect: the electronics' wear ratio reaching 1 silences the display, falling
// below 0.5 lets it show again, and in between the display stays as it was.
TEST_F(QorHUDPaceNotesTest, TheElectronicsWearSilencesAndRestoresTheDisplay)
{
    struct Step {
        float fWear;
        bool bEnabled;
    };
    const Step steps[] = {{0.f, true},  {0.6f, true},  {0.99f, true}, {1.f, false},
                          {0.7f, false}, {0.5f, false}, {0.49f, true}, {1.f, false}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.fWear);
        QorHUD::OnPaceNoteWear(step.fWear);
        EXPECT_EQ(m_pHud->m_paceNotes.bSlotsEnabled, step.bEnabled);
    }
    // once silenced, the display does not play "idle" again every time it is told
    const size_t uPlayed = Slot(0).pBackground->GetPlayedLabels().size();
    QorHUD::OnPaceNoteWear(1.f);
    EXPECT_EQ(Slot(0).pBackground->GetPlayedLabels().size(), uPlayed);
}

// The car's electronics modifier drives the display with the radio: fully worn electronics
// take the signs off, mended below half they come back with the next sign passed.
TEST_F(QorHUDPaceNotesTest, TheElectronicsModifierTakesTheSignsWithTheRadio)
{
    Call(100.f, {"L", "3", "R"}, {10.f, 20.f, 30.f});
    QorWatCarModifiers modifiers;
    modifiers.Accumulate(QorWatCarModifiers::kElectronic, 1.f);
    modifiers.ApplyChanges();
    EXPECT_FALSE(m_pHud->m_bCopilotRadio);
    EXPECT_EQ(Upcoming(), (std::vector<std::string>(kSlots, "-")));
    modifiers.Accumulate(QorWatCarModifiers::kElectronic, 0.2f);
    modifiers.ApplyChanges();
    DriveTo(112.f);
    EXPECT_EQ(Upcoming(), (std::vector<std::string>{"3", "R", "-", "-", "-", "L"}));
}
