// A co-driver trigger entered by cars: who it speaks for (the player's car or its pace-note box,
// never an AI or ghost car, never on leaving), the note it calls (its own bound note, else the
// table's note chosen for the race's complexity, "_None" being silence), and an online event
// that silences the co-driver.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/copilot/QorCopilotTrigger.h"
#include "game/enums/QorGameEnums.h"
#include "game/hud/QorHUD.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorVehicleRaceStats.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/QorVehicleSnd.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/GuiResources.h"
#include "platform/lua/LuaScript.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "platform/physics/CollisionInfo.h"
#include "support/MakeRaceManager.h"

using namespace Brenmor;

namespace {

constexpr uint32_t kEnter = GameServices::TriggerInfo::kStatusEnter;
constexpr uint32_t kLeave = GameServices::TriggerInfo::kStatusLeave;

class QorCopilotTriggerActionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestSupport::ResetOnSampleData();
        m_pRaces = TestSupport::MakeRaceManager(); // loads the game's pace-note table
        m_pHud = Add<QorHUD>(MakeActor("Hud"));
        m_pPlayer = MakeCar("Player", true);
        m_pAi = MakeCar("Ai", false);
        m_pHud->m_pRaceStats = GameServices::GetComponent<QorVehicleRaceStats>(m_pPlayer->GetOwner());
        m_pPlayer->m_paceNotesBox.m_pBoxActor = MakeActor("PaceNotesBox_Player");
        m_pTriggerActor = MakeActor("Note");
        m_pTriggerActor->SetPos({3.f, 4.f, 5.f});
        m_pAction = Add<QorCopilotTriggerAction>(m_pTriggerActor);
    }
    void TearDown() override
    {
        m_pPlayer->m_paceNotesBox.m_pBoxActor = nullptr;
        for (auto it = m_actors.rbegin(); it != m_actors.rend(); ++it)
            GameServices::ObjectFactory::GetInstance()->DestroyActor(*it);
        m_pRaces.Reset();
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
    template <class T>
    T* Add(GameServices::Actor* pActor)
    {
        T* pComponent = new T(*pActor, m_desc);
        pActor->AddComponent(pComponent);
        return pComponent;
    }
    QorVehicle* MakeCar(const char* pName, bool bWithSound)
    {
        GameServices::Actor* pActor = MakeActor(pName);
        QorVehicle* pCar = Add<QorVehicle>(pActor);
        QorVehicleRaceStats* pStats = Add<QorVehicleRaceStats>(pActor);
        pStats->m_pVehicle = pCar;
        pCar->m_pRaceStats = pStats;
        if (bWithSound)
            pCar->m_pSnd = Add<QorVehicleSnd>(pActor);
        return pCar;
    }
    int TableIndex(const char* pName) const { return m_pRaces->GetCopilotFactory().IndexOfName(pName); }
    void Choose(const char* pLevel, const char* pNote)
    {
        ASSERT_EQ(m_pAction->SetPropertyFromText(StringId((std::string(pLevel) + " Co-driver Info").c_str()), pNote), 0);
    }
    std::vector<std::string> Voice() const
    {
        return {m_pPlayer->m_pSnd->m_voiceQueue.begin(), m_pPlayer->m_pSnd->m_voiceQueue.end()};
    }

    GameServices::CreationDesc m_desc;
    StrongPtr<QorRaceManager> m_pRaces;
    std::vector<GameServices::Actor*> m_actors;
    QorHUD* m_pHud = nullptr;
    QorVehicle* m_pPlayer = nullptr;
    QorVehicle* m_pAi = nullptr;
    GameServices::Actor* m_pTriggerActor = nullptr;
    QorCopilotTriggerAction* m_pAction = nullptr;
};

} // namespace

// A bound note is shown with its own signs, texts and the Simple distances, and said, whatever
// the complexity; only the player's car or its box set it off, and only on entering.
TEST_F(QorCopilotTriggerActionTest, ABoundNoteSpeaksForThePlayerOnly)
{
    const QorCopilotData note{"N01_Left3", {"LEFT", "THREE"}, {"L", "3"}, {"Left", "3"}};
    m_pAction->m_pBoundNote = &note;
    m_pAction->SetSimpleDistances({10.f, 25.f});
    m_pRaces->m_ePaceNoteLevel = QorPaceNoteLevel::Advanced;
    struct Case {
        const char* pWhat;
        GameServices::Actor* pActor;
        uint32_t uKind;
        bool bCalled;
        bool bWrongWay = false;
    };
    GameServices::Actor* pBox = m_pPlayer->m_paceNotesBox.m_pBoxActor;
    ASSERT_NE(pBox, nullptr);
    const Case cases[] = {
        {"its pace-note box", pBox, kEnter, true},
        {"the player's car behind its box: the note was called", m_pPlayer->GetOwner(), kEnter, false},
        {"the player's car going the wrong way", m_pPlayer->GetOwner(), kEnter, true, true},
        {"its box while the car goes the wrong way", pBox, kEnter, false, true},
        {"leaving", pBox, kLeave, false},
        {"an AI car", m_pAi->GetOwner(), kEnter, false},
        {"an AI car's box", m_pAi->m_paceNotesBox.m_pBoxActor, kEnter, false},
        {"a prop", m_pTriggerActor, kEnter, false},
        {"no actor", nullptr, kEnter, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        m_pPlayer->m_fWrongWayTime = c.bWrongWay ? 10.f : 0.f;
        m_pHud->m_paceNoteCalls.clear();
        m_pPlayer->m_pSnd->m_voiceQueue.clear();
        GameServices::TriggerInfo info;
        info.pTriggerActor = m_pTriggerActor;
        info.pOtherActor = c.pActor;
        info.uStatus = c.uKind;
        m_pAction->OnTriggerPhysics(info);
        if (!c.bCalled) {
            EXPECT_TRUE(m_pHud->m_paceNoteCalls.empty());
            EXPECT_TRUE(Voice().empty());
            continue;
        }
        ASSERT_EQ(m_pHud->m_paceNoteCalls.size(), 1u);
        const QorPaceNoteCall& call = m_pHud->m_paceNoteCalls[0];
        EXPECT_EQ(call.signs, note.signs);
        EXPECT_EQ(call.texts, note.texts);
        EXPECT_EQ(call.distances, (std::vector<float>{10.f, 25.f}));
        EXPECT_EQ(call.iNoteIndex, -1);
        EXPECT_EQ(call.triggerPos.x, 3.f);
        EXPECT_EQ(call.triggerPos.y, 4.f);
        EXPECT_EQ(call.triggerPos.z, 5.f);
        EXPECT_EQ(Voice(), (std::vector<std::string>{"LEFT", "THREE"}));
    }
    // another trigger's action on the same report is not this one's business
    GameServices::TriggerInfo other;
    other.pTriggerActor = m_pAi->GetOwner();
    other.pOtherActor = m_pPlayer->GetOwner();
    other.uStatus = kEnter;
    m_pHud->m_paceNoteCalls.clear();
    m_pAction->OnTriggerPhysics(other);
    EXPECT_TRUE(m_pHud->m_paceNoteCalls.empty());
}

// Without a bound note the trigger calls the table's note chosen for the race's complexity,
// with that complexity's distances; "_None" and unknown complexities say nothing.
TEST_F(QorCopilotTriggerActionTest, ATableNoteFollowsTheComplexity)
{
    Choose("Simple", "Left3");
    Choose("Elaborated", "_None");
    Choose("Advanced", "HairpinLeft");
    m_pAction->SetAdvancedDistances({42.f});
    struct Case {
        int iLevel;
        const char* pNote; // null: silence
        std::vector<std::string> voice;
        std::vector<float> distances;
    };
    const Case cases[] = {
        {QorPaceNoteLevel::Simple, "Left3", {"LEFT", "THREE"}, {0.f, 0.f}},
        {QorPaceNoteLevel::Elaborated, nullptr, {}, {}},
        {QorPaceNoteLevel::Advanced, "HairpinLeft", {"HAIRPIN", "LEFT"}, {42.f}},
        {3, nullptr, {}, {}},
        {-1, nullptr, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iLevel);
        m_pRaces->m_ePaceNoteLevel = c.iLevel;
        m_pHud->m_paceNoteCalls.clear();
        m_pPlayer->m_pSnd->m_voiceQueue.clear();
        EXPECT_TRUE(m_pAction->OnTriggered(m_pPlayer->m_paceNotesBox.m_pBoxActor, kEnter));
        if (!c.pNote) {
            EXPECT_TRUE(m_pHud->m_paceNoteCalls.empty());
            EXPECT_TRUE(Voice().empty());
            continue;
        }
        ASSERT_EQ(m_pHud->m_paceNoteCalls.size(), 1u);
        EXPECT_EQ(m_pHud->m_paceNoteCalls[0].iNoteIndex, TableIndex(c.pNote));
        EXPECT_EQ(m_pHud->m_paceNoteCalls[0].distances, c.distances);
        EXPECT_EQ(Voice(), c.voice);
    }
}

// An online event with the co-driver disabled silences every trigger; an event that is not set
// (Id 0) does not.
TEST_F(QorCopilotTriggerActionTest, AnOnlineEventCanSilenceTheCoDriver)
{
    Choose("Simple", "Jump");
    m_pRaces->m_ePaceNoteLevel = QorPaceNoteLevel::Simple;
    struct Case {
        int iId;
        bool bDisable;
        bool bCalled;
    };
    const Case cases[] = {{7, true, false}, {0, true, true}, {7, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.iId << " " << c.bDisable);
        m_pRaces->m_CurrentEvent.m_iId = c.iId;
        m_pRaces->m_CurrentEvent.m_bCoDriverDisable = c.bDisable;
        m_pHud->m_paceNoteCalls.clear();
        m_pPlayer->m_pSnd->m_voiceQueue.clear();
        m_pAction->OnTriggered(m_pPlayer->m_paceNotesBox.m_pBoxActor, kEnter);
        EXPECT_EQ(m_pHud->m_paceNoteCalls.size(), c.bCalled ? 1u : 0u);
        EXPECT_EQ(Voice().size(), c.bCalled ? 1u : 0u);
    }
}

// Each body of a car enters on its own, a loose part even after the chassis has left: one call
// per pass; the same box passes again from 15 m or more away, or after a restart or respawn.
TEST_F(QorCopilotTriggerActionTest, EachPassCallsOnceWhateverTheBodies)
{
    Choose("Simple", "Jump");
    m_pRaces->m_ePaceNoteLevel = QorPaceNoteLevel::Simple;
    GameServices::TriggerInfo info;
    info.pTriggerActor = m_pTriggerActor;
    GameServices::Actor* pBox = m_pPlayer->m_paceNotesBox.m_pBoxActor;
    info.pOtherActor = pBox;
    // While the HUD follows no car nothing is called, and that entry is no pass: the box's
    // entry at the same place once the car is followed again calls the note.
    QorVehicleRaceStats* pFollowed = m_pHud->m_pRaceStats;
    m_pHud->m_pRaceStats = nullptr;
    pBox->SetPos({0.f, 0.f, 0.f});
    info.uStatus = kEnter;
    m_pAction->OnTriggerPhysics(info);
    EXPECT_TRUE(m_pHud->m_paceNoteCalls.empty());
    m_pHud->m_pRaceStats = pFollowed;
    struct Step {
        uint32_t uKind;
        float fY; // m, the car's place along the road
        size_t uCalls;
    };
    const Step steps[] = {{kEnter, 0.f, 1},  {kEnter, 0.5f, 1}, {kLeave, 1.f, 1},   {kEnter, 4.f, 1},
                          {kLeave, 5.f, 1},  {kEnter, 14.f, 1}, {kEnter, -20.f, 2}, {kEnter, -6.f, 2},
                          {kEnter, -40.f, 3}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.fY);
        pBox->SetPos({0.f, step.fY, 0.f});
        info.uStatus = step.uKind;
        m_pAction->OnTriggerPhysics(info);
        EXPECT_EQ(m_pHud->m_paceNoteCalls.size(), step.uCalls);
    }
    // a restart (or a respawn) is a new pass, even where the box entered before
    m_pPlayer->m_paceNotesBox.Restart();
    info.uStatus = kEnter;
    m_pAction->OnTriggerPhysics(info);
    EXPECT_EQ(m_pHud->m_paceNoteCalls.size(), 4u);
    m_pAction->OnTriggerPhysics(info);
    EXPECT_EQ(m_pHud->m_paceNoteCalls.size(), 4u) << "and once only";
}

// A car without a sound component still gets its note shown.
TEST_F(QorCopilotTriggerActionTest, NoSoundComponentStillShows)
{
    Choose("Simple", "Jump");
    m_pRaces->m_ePaceNoteLevel = QorPaceNoteLevel::Simple;
    m_pHud->m_pRaceStats = GameServices::GetComponent<QorVehicleRaceStats>(m_pAi->GetOwner());
    m_pAction->OnTriggered(m_pAi->GetOwner(), kEnter);
    EXPECT_EQ(m_pHud->m_paceNoteCalls.size(), 1u);
}
