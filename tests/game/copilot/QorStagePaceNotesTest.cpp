// The sample stage's pace notes, heard through the quick stage's drive: the stage's own
// pace-note file is loaded by the stage's builder, and every trigger along the road calls its
// note once, in road order, with the note's signs on the HUD and its voice samples queued on
// the player's car.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "game/copilot/QorCopilotDrivingReaction.h"
#include "game/copilot/QorCopilotTrigger.h"
#include "game/copilot/QorPaceNotesBuilder.h"
#include "game/hud/QorHUD.h"
#include "game/race/QorRace.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/QorVehicleSnd.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "platform/engine/GameEngine.h"
#include "platform/math/CatmullSpline.h"
#include "platform/object/Actor.h"
#include "platform/object/BaseObject.h"
#include "platform/object/ObjectFactory.h"
#include "runtime/racing/hud/Va2BaseHUD.h"
#include "support/RunGame.h"
#include "support/StageRace.h"

using namespace Brenmor;

namespace {

const std::string kData = std::string(QOR_SOURCE_DIR) + "/data";
constexpr int kFrames = 60 * 330;

struct Call {
    std::vector<std::string> signs;
    Math::Vector3 triggerPos;
    int iState = 0;
    float fLead = 0.f;     // m along the racing line from the car to the trigger at the call
    float fSpeedKmh = 0.f; // the car's
    float fTopKmh = 0.f;   // the car's top speed
};

struct Seen {
    bool bBuilderFound = false;
    uint32_t uBuilderNotes = 0;
    std::vector<std::string> triggerNames;       // the builder's children, in level order
    std::vector<Math::Vector3> triggerPositions;
    std::vector<bool> bound;                     // each trigger has its note
    std::vector<Call> calls;
    std::vector<std::vector<std::string>> voice; // the co-driver's queued words after each call
    bool bFinished = false;
    bool bReactionActive = false;    // the player's co-driver reaction, started with the car
    float fMaxCollisionScore = -1.f;
};
Seen g_seen;

class PaceNoteProbe : public Game::BaseObject {
public:
    int OnManage(Game::GameContext*) override
    {
        if (++m_iFrame > kFrames - 60)
            Game::GameEngine::s_pInstance->RequestQuit();
        QorRace* pRace = TestSupport::StageRace();
        QorVehicle* pCar = TestSupport::StagePlayerCar();
        if (!pRace || !pCar)
            return 0;
        if (!g_seen.bBuilderFound)
            LookAtBuilder();
        auto* pHud = dynamic_cast<QorHUD*>(Va2BaseHUD::s_pInstance);
        if (pHud) {
            for (const QorPaceNoteCall& call : pHud->m_paceNoteCalls) {
                Call seen{call.signs, call.triggerPos, pRace->GetState()};
                if (const GameServices::CatmullSpline* pLine = pCar->m_pRacingLine) {
                    seen.fLead = pLine->GetPositionOnSpline(call.triggerPos).fDistance -
                                 pLine->GetPositionOnSpline(pCar->GetOwner()->GetPos()).fDistance;
                    seen.fSpeedKmh = std::fabs(pCar->m_pVehicleSDK->GetForwardSpeed()) * 3.6f;
                    seen.fTopKmh = pCar->GetTopSpeedKmh();
                }
                g_seen.calls.push_back(seen);
                if (pCar->m_pSnd)
                    g_seen.voice.emplace_back(pCar->m_pSnd->m_voiceQueue.begin(), pCar->m_pSnd->m_voiceQueue.end());
            }
            pHud->m_paceNoteCalls.clear(); // as the display takes them
        }
        if (pRace->GetState() == Va2Race::STATE_FINISHED)
            g_seen.bFinished = true;
        if (const auto* pReaction = GameServices::GetComponent<QorCopilotDrivingReaction>(pCar->GetOwner())) {
            g_seen.bReactionActive = pReaction->m_bActive && pReaction->m_pVehicle == pCar;
            g_seen.fMaxCollisionScore = std::max(g_seen.fMaxCollisionScore, pReaction->m_fCollisionScore);
        }
        return 0;
    }

private:
    static void LookAtBuilder()
    {
        GameServices::Actor* pNotes = GameServices::ObjectFactory::GetInstance()->GetActorByName(StringId("PaceNotes"));
        const QorPaceNotesBuilder* pBuilder = GameServices::GetComponent<QorPaceNotesBuilder>(pNotes);
        if (!pBuilder)
            return;
        g_seen.bBuilderFound = true;
        g_seen.uBuilderNotes = pBuilder->GetNotes().GetCount();
        for (GameServices::Actor* pChild : pNotes->GetChildren()) {
            g_seen.triggerNames.push_back(pChild->GetName().c_str());
            g_seen.triggerPositions.push_back(pChild->GetPos());
            const QorCopilotTriggerAction* pAction = GameServices::GetComponent<QorCopilotTriggerAction>(pChild);
            g_seen.bound.push_back(pAction && pAction->m_pBoundNote);
        }
    }

    int m_iFrame = 0;
};

// The notes of the stage's file as written: name, voice samples and signs, in file order.
struct FileNote {
    std::string sName;
    std::vector<std::string> sounds, signs;
};
std::vector<std::string> Strings(const std::string& sList)
{
    std::vector<std::string> out;
    const std::regex quoted("\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(sList.begin(), sList.end(), quoted); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1]);
    return out;
}
std::vector<FileNote> ReadStageFile()
{
    std::ifstream file(kData + "/tuning/factories/pacenotes/fi_stage01/ss1.cfg");
    std::vector<FileNote> notes;
    const std::regex row(R"(^\s*(\w+) = \{ Sounds = \{([^}]*)\}, Signs = \{([^}]*)\})");
    for (std::string sLine; std::getline(file, sLine);) {
        std::smatch m;
        if (std::regex_search(sLine, m, row))
            notes.push_back({m[1], Strings(m[2]), Strings(m[3])});
    }
    return notes;
}

class QorStagePaceNotes : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        g_seen = Seen();
        const std::string sScript = "QuickStage = {DriveOnly = true}\n"
                                    "dofile('" + kData + "/scripts/quick_stage.lua')\n";
        s_iResult = TestSupport::RunProbedScript<PaceNoteProbe>("qor_stage_pacenotes", sScript, kFrames, &s_sLog);
    }
    static void ExpectRan()
    {
        ASSERT_EQ(s_iResult, 0) << s_sLog.substr(s_sLog.size() > 3000 ? s_sLog.size() - 3000 : 0);
        ASSERT_TRUE(g_seen.bFinished) << s_sLog.substr(s_sLog.size() > 3000 ? s_sLog.size() - 3000 : 0);
    }
    static inline int s_iResult = -1;
    static inline std::string s_sLog;
};

} // namespace

// The stage's builder read the rally's own file (not the default) and bound every trigger.
TEST_F(QorStagePaceNotes, TheBuilderLoadsTheStagesFileAndBindsEveryTrigger)
{
    ExpectRan();
    const std::vector<FileNote> notes = ReadStageFile();
    ASSERT_GE(notes.size(), 20u) << "one note per bend of the stage, the jump, the ford and the finish";
    EXPECT_NE(s_sLog.find("Loading pacenotes file TUNING:/Factories/Pacenotes/FI_STAGE01/SS1.cfg"), std::string::npos);
    EXPECT_EQ(s_sLog.find("No RallyData found"), std::string::npos);
    EXPECT_EQ(s_sLog.find("Error loading pacenote"), std::string::npos);
    EXPECT_EQ(s_sLog.find("SimpleDistances and Signs count"), std::string::npos);
    ASSERT_TRUE(g_seen.bBuilderFound);
    EXPECT_EQ(g_seen.uBuilderNotes, notes.size());
    ASSERT_EQ(g_seen.triggerNames.size(), notes.size());
    for (size_t i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(g_seen.triggerNames[i], notes[i].sName);
        EXPECT_TRUE(g_seen.bound[i]) << notes[i].sName;
    }
}

// Driving the stage calls every trigger once, in road order, while racing: its note's signs on
// the HUD and its words queued, in order, for the co-driver's voice.
TEST_F(QorStagePaceNotes, EveryTriggerIsCalledOnceInRoadOrder)
{
    ExpectRan();
    const std::vector<FileNote> notes = ReadStageFile();
    ASSERT_EQ(g_seen.triggerPositions.size(), notes.size());
    ASSERT_EQ(g_seen.calls.size(), notes.size());
    ASSERT_EQ(g_seen.voice.size(), notes.size());
    for (size_t i = 0; i < notes.size(); ++i) {
        SCOPED_TRACE(notes[i].sName);
        const Call& call = g_seen.calls[i];
        EXPECT_EQ(call.iState, Va2Race::STATE_RACING);
        EXPECT_EQ(call.signs, notes[i].signs);
        EXPECT_LT((call.triggerPos - g_seen.triggerPositions[i]).Length(), 0.01f);
        // the note's words wait in the co-driver's queue behind what is still being said
        const std::vector<std::string>& queued = g_seen.voice[i];
        ASSERT_GE(queued.size(), notes[i].sounds.size());
        EXPECT_TRUE(std::equal(notes[i].sounds.begin(), notes[i].sounds.end(),
                               queued.end() - static_cast<std::ptrdiff_t>(notes[i].sounds.size())));
    }
}

// The calls come early: the car's look-ahead box runs ahead of it on the racing line, at the
// profile's default distance level (160 m at top speed, in proportion below it), and the
// triggers fire for the box. No note is called once the car is on it.
TEST_F(QorStagePaceNotes, NotesAreCalledAheadOfTheCarByTheLookAheadDistance)
{
    ExpectRan();
    ASSERT_FALSE(g_seen.calls.empty());
    int iFast = 0;
    for (const Call& call : g_seen.calls) {
        SCOPED_TRACE(call.signs.empty() ? std::string() : call.signs.front());
        EXPECT_GT(call.fLead, 0.f) << "called only when the car reached it";
        if (call.fSpeedKmh < 50.f)
            continue; // the start's first notes: the box is still beside the car
        ++iFast;
        const float fExpected = std::min(std::floor(call.fSpeedKmh) / std::floor(call.fTopKmh), 1.f) * 160.f;
        EXPECT_GT(call.fLead, 0.9f * fExpected - 3.f) << "at " << call.fSpeedKmh << " km/h";
    }
    EXPECT_GT(iFast, static_cast<int>(g_seen.calls.size()) / 2);
}

// The player's car carries the co-driver's reaction, started calm with the car.
TEST_F(QorStagePaceNotes, TheCoDriverReactsFromTheStart)
{
    ExpectRan();
    EXPECT_TRUE(g_seen.bReactionActive);
    EXPECT_GE(g_seen.fMaxCollisionScore, 0.f);
    std::printf("co-driver: highest collision score %.2f\n", g_seen.fMaxCollisionScore);
}
