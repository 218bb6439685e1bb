// The sample stage's pace notes on the HUD through the quick stage's drive: the co-driver's
// calls fill the display, never more than six signs show, each sign leaves only once the car
// is past its point, the backgrounds play the signs' labels, and the element arrives and
// changes as the notes come and go.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "game/hud/QorHUD.h"
#include "game/race/QorRace.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/engine/GameEngine.h"
#include "platform/math/CatmullSpline.h"
#include "platform/object/Actor.h"
#include "platform/object/BaseObject.h"
#include "runtime/racing/hud/Va2BaseHUD.h"
#include "support/RunGame.h"
#include "support/StageRace.h"

using namespace Brenmor;

namespace {

const std::string kData = std::string(QOR_SOURCE_DIR) + "/data";
constexpr int kFrames = 60 * 330;

struct Pass {
    std::string sSkin;
    float fSign = 0.f; // m along the stage line
    float fCar = 0.f;  // m, the car when the sign left
};

struct Seen {
    int iMostShown = 0;           // signs on screen at once
    int iRacingFramesWithSigns = 0;
    std::vector<Pass> passes;
    std::set<std::string> calledSkins;  // every sign the co-driver called
    std::set<std::string> backgroundLabels;
    int iArrivals = 0, iChanges = 0;
    bool bFinished = false;
    std::vector<std::string> faults;
};
Seen g_seen;

class PaceNoteHudProbe : public Game::BaseObject {
public:
    int OnManage(Game::GameContext*) override
    {
        if (++m_iFrame > kFrames - 60)
            Game::GameEngine::s_pInstance->RequestQuit();
        QorRace* pRace = TestSupport::StageRace();
        QorVehicle* pCar = TestSupport::StagePlayerCar();
        auto* pHud = dynamic_cast<QorHUD*>(Va2BaseHUD::s_pInstance);
        if (!pRace || !pCar || !pHud || !pCar->m_pRacingLine || g_seen.bFinished)
            return 0;
        if (pRace->GetState() == Va2Race::STATE_FINISHED) {
            g_seen.bFinished = true;
            Collect(*pHud);
            return 0;
        }
        if (pRace->GetState() != Va2Race::STATE_RACING)
            return 0;
        const QorHUDPaceNotes& notes = pHud->m_paceNotes;
        const QorHUDPaceNotes::Queue& queue = notes.queue;
        for (const std::string& sSkin : queue.skins)
            g_seen.calledSkins.insert(sSkin);
        const float fCar = pCar->m_pRacingLine->GetPositionOnSpline(pCar->GetOwner()->GetPos()).fDistance;
        // a sign leaves the display: the cursor moved on within the same queue
        if (queue.skins.size() >= m_lastSkins.size() && queue.uCursor == m_uLastCursor + 1 &&
            std::equal(m_lastSkins.begin(), m_lastSkins.end(), queue.skins.begin()))
            g_seen.passes.push_back({queue.skins[m_uLastCursor], queue.distances[m_uLastCursor], fCar});
        m_uLastCursor = queue.uCursor;
        m_lastSkins = queue.skins;

        int iShown = 0;
        for (const QorHUDPaceNotes::Slot& slot : notes.slots)
            if (slot.pSign && slot.pSign->IsVisible())
                ++iShown;
        g_seen.iMostShown = std::max(g_seen.iMostShown, iShown);
        if (iShown > 0)
            ++g_seen.iRacingFramesWithSigns;
        if (queue.skins.size() != queue.distances.size() || queue.skins.size() != queue.triggerDistances.size())
            g_seen.faults.push_back("queue lists apart at frame " + std::to_string(m_iFrame));
        return 0;
    }

private:
    static void Collect(const QorHUD& hud)
    {
        const QorHUDPaceNotes& notes = hud.m_paceNotes;
        for (const QorHUDPaceNotes::Slot& slot : notes.slots)
            if (slot.pBackground)
                for (const std::string& sLabel : slot.pBackground->GetPlayedLabels())
                    g_seen.backgroundLabels.insert(sLabel);
        if (notes.pRoot)
            for (const std::string& sLabel : notes.pRoot->GetPlayedLabels()) {
                g_seen.iArrivals += sLabel == "arrivee";
                g_seen.iChanges += sLabel == "change";
            }
    }

    int m_iFrame = 0;
    size_t m_uLastCursor = 0;
    std::vector<std::string> m_lastSkins;
};

class QorHUDPaceNotesStage : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        g_seen = Seen();
        const std::string sScript = "QuickStage = {DriveOnly = true}\n"
                                    "dofile('" + kData + "/scripts/quick_stage.lua')\n";
        s_iResult =
            TestSupport::RunProbedScript<PaceNoteHudProbe>("qor_hud_pacenotes", sScript, kFrames, &s_sLog);
    }
    static inline int s_iResult = -1;
    static inline std::string s_sLog;
};

} // namespace

// Through the whole drive: signs show, at most six at once; each leaves only past its point and
// not far past it; the backgrounds play the called signs' labels; "arrivee" and "change" play.
TEST_F(QorHUDPaceNotesStage, TheDriveShowsAndPassesTheStagesSigns)
{
    ASSERT_EQ(s_iResult, 0) << s_sLog.substr(s_sLog.size() > 3000 ? s_sLog.size() - 3000 : 0);
    ASSERT_TRUE(g_seen.bFinished);
    EXPECT_TRUE(g_seen.faults.empty()) << g_seen.faults.front();
    EXPECT_GT(g_seen.iRacingFramesWithSigns, 0);
    EXPECT_GE(g_seen.iMostShown, 2);
    EXPECT_LE(g_seen.iMostShown, QorHUDPaceNotes::kSlotCount);
    // one sign per bend and more: most of the stage's signs leave on the way
    EXPECT_GE(g_seen.passes.size(), 20u);
    for (const Pass& pass : g_seen.passes) {
        SCOPED_TRACE(pass.sSkin + " at " + std::to_string(pass.fSign));
        EXPECT_GT(pass.fCar, pass.fSign);
        EXPECT_LT(pass.fCar, pass.fSign + 10.f) << "a sign leaves within a frame of the car passing it";
    }
    ASSERT_FALSE(g_seen.calledSkins.empty());
    for (const std::string& sSkin : g_seen.calledSkins)
        EXPECT_TRUE(g_seen.backgroundLabels.count(sSkin)) << sSkin;
    EXPECT_GE(g_seen.iArrivals, 1);
    EXPECT_GE(g_seen.iChanges, static_cast<int>(g_seen.passes.size()));
}
