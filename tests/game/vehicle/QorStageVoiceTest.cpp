// The co-driver heard through the quick stage's drive (the run of tools/run-game.sh): the words
// of the stage's notes are spoken one at a time from the voice bank's pace-note folder, in the
// order of the notes along the road, the rest of a note giving way when the next one comes; and
// the followed car's reverberation is the tunnel's while the car is inside the stage's tunnel,
// rises to the level's most in the forest and is none on the open land either side of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "game/app/QorGameEngine.h"
#include "game/race/QorRace.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/QorVehicleSnd.h"
#include "game/world/QorTunnel.h"
#include "platform/audio/AudioDriver.h"
#include "platform/math/CatmullSpline.h"
#include "platform/object/Actor.h"
#include "platform/engine/GameEngine.h"
#include "platform/object/BaseObject.h"
#include "support/RunGame.h"
#include "support/StageRace.h"

using namespace Brenmor;

namespace {

const std::string kData = std::string(QOR_SOURCE_DIR) + "/data";
constexpr int kFrames = 60 * 330;

struct Seen {
    std::vector<std::string> spokenWords; // each word as it became the one being said
    std::vector<std::string> spokenPaths; // its event's path
    std::string sLanguage;
    int iMostQueued = 0;                  // words waiting at once, the one being said included
    int iTunnelFrames = 0;                // frames inside the tunnel after the first
    int iTunnelEchoFrames = 0;            // of those, frames whose reverberation was the tunnel's
    float fMostReverbOutside = -1.f;      // a quarter of a second and more out of the tunnel
    int iOutsideFrames = 0;
    struct ReverbSample {
        float fDistance; // m along the car's stage line
        float fReverb;
    };
    std::vector<ReverbSample> outsideSamples; // each new sample a quarter of a second out of the tunnel
    bool bReverbSampled = false;
    bool bFinished = false;
    bool bQueueEmptyAtFinish = false;
};
Seen g_seen;

class VoiceProbe : public Game::BaseObject {
public:
    int OnManage(Game::GameContext*) override
    {
        if (++m_iFrame > kFrames - 60)
            Game::GameEngine::s_pInstance->RequestQuit();
        QorRace* pRace = TestSupport::StageRace();
        QorVehicle* pCar = TestSupport::StagePlayerCar();
        if (!pRace || !pCar || !pCar->m_pSnd)
            return 0;
        QorVehicleSnd& snd = *pCar->m_pSnd;
        if (g_pQorGameEngine)
            g_seen.sLanguage = g_pQorGameEngine->GetVoiceLanguage();
        const QorCopilotVoiceQueue& queue = snd.m_voiceQueue;
        g_seen.iMostQueued = std::max(g_seen.iMostQueued, static_cast<int>(queue.size()));
        if (!queue.empty() && (queue.GetNotes().front().uInstance != m_uHead || m_bWasEmpty)) {
            const QorVoiceNote& head = queue.GetNotes().front();
            m_uHead = head.uInstance;
            const Audio::AudioInstanceInfo* pInfo = Audio::AudioDriver::GetInstance()
                                                        ? Audio::AudioDriver::GetInstance()->GetInstanceInfo(head.uInstance)
                                                        : nullptr;
            g_seen.spokenWords.push_back(head.sWord);
            g_seen.spokenPaths.push_back(pInfo ? pInfo->sPath : std::string());
        }
        m_bWasEmpty = queue.empty();

        const bool bInTunnel = snd.m_pTunnel && snd.m_pTunnel->m_iCurrentTunnel >= 0;
        if (bInTunnel && m_bWasInTunnel) {
            ++g_seen.iTunnelFrames;
            g_seen.iTunnelEchoFrames += snd.m_fReverb == 2.f ? 1 : 0;
        }
        // the tunnel's value holds until the next sample, at most 0.2 s after the car came out
        m_iFramesOut = bInTunnel ? 0 : m_iFramesOut + 1;
        if (m_iFramesOut > 15 && pRace->GetState() == Va2Race::STATE_RACING) {
            ++g_seen.iOutsideFrames;
            g_seen.fMostReverbOutside = std::max(g_seen.fMostReverbOutside, snd.m_fReverb);
            if (snd.m_fLastReverbTime != m_fLastSampleTime && pCar->m_pRacingLine && pCar->GetOwner()) {
                const float fDistance = pCar->m_pRacingLine->GetPositionOnSpline(pCar->GetOwner()->GetPos()).fDistance;
                g_seen.outsideSamples.push_back({fDistance, snd.m_fReverb});
            }
        }
        m_fLastSampleTime = snd.m_fLastReverbTime;
        m_bWasInTunnel = bInTunnel;
        g_seen.bReverbSampled = g_seen.bReverbSampled || snd.m_fLastReverbTime >= 0.f;

        if (pRace->GetState() == Va2Race::STATE_FINISHED && !g_seen.bFinished) {
            g_seen.bFinished = true;
            g_seen.bQueueEmptyAtFinish = queue.empty();
        }
        return 0;
    }

private:
    int m_iFrame = 0;
    uint32_t m_uHead = 0;
    bool m_bWasEmpty = true;
    bool m_bWasInTunnel = false;
    int m_iFramesOut = 1000; // frames since the car was last inside a tunnel
    float m_fLastSampleTime = -1.f;
};

// The words of the stage's notes, in file (road) order, one after another.
std::vector<std::string> StageWords(size_t* pNoteCount)
{
    std::ifstream file(kData + "/tuning/factories/pacenotes/fi_stage01/ss1.cfg");
    std::vector<std::string> words;
    const std::regex row(R"(^\s*\w+ = \{ Sounds = \{([^}]*)\})");
    const std::regex quoted("\"([^\"]*)\"");
    *pNoteCount = 0;
    for (std::string sLine; std::getline(file, sLine);) {
        std::smatch m;
        if (!std::regex_search(sLine, m, row))
            continue;
        ++*pNoteCount;
        const std::string sList = m[1];
        for (auto it = std::sregex_iterator(sList.begin(), sList.end(), quoted); it != std::sregex_iterator(); ++it)
            words.push_back((*it)[1]);
    }
    return words;
}

class QorStageVoice : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        g_seen = Seen();
        const std::string sScript = "QuickStage = {DriveOnly = true}\n"
                                    "dofile('" + kData + "/scripts/quick_stage.lua')\n";
        s_iResult = TestSupport::RunProbedScript<VoiceProbe>("qor_stage_voice", sScript, kFrames, &s_sLog);
    }
    static inline int s_iResult = -1;
    static inline std::string s_sLog;
};

} // namespace

TEST_F(QorStageVoice, TheCoDriverSpeaksTheNotesInRoadOrderAndTheTunnelEchoes)
{
    ASSERT_EQ(s_iResult, 0) << s_sLog.substr(s_sLog.size() > 3000 ? s_sLog.size() - 3000 : 0);
    ASSERT_TRUE(g_seen.bFinished);
    size_t uNotes = 0;
    const std::vector<std::string> words = StageWords(&uNotes);
    ASSERT_GE(uNotes, 20u);

    // spoken in road order: what was said is the stage's words with some left out (the unsaid
    // rest of a note cut by the next one, linking words after a linking word)
    ASSERT_GE(g_seen.spokenWords.size(), uNotes) << "at least a word per note";
    size_t uNext = 0;
    for (const std::string& sWord : g_seen.spokenWords) {
        while (uNext < words.size() && words[uNext] != sWord)
            ++uNext;
        ASSERT_LT(uNext, words.size()) << sWord << " out of road order";
        ++uNext;
    }
    EXPECT_GT(g_seen.iMostQueued, 1) << "a note's words wait for their turn";
    EXPECT_TRUE(g_seen.bQueueEmptyAtFinish) << "the finish note has been said";

    // from the voice bank of the game's language
    ASSERT_FALSE(g_seen.sLanguage.empty());
    const std::string sMale = "VOICE/" + g_seen.sLanguage + "/Pace notes/Male/V01/";
    const std::string sFemale = "VOICE/" + g_seen.sLanguage + "/Pace notes/Female/";
    for (size_t i = 0; i < g_seen.spokenPaths.size(); ++i) {
        SCOPED_TRACE(g_seen.spokenWords[i]);
        const std::string& sPath = g_seen.spokenPaths[i];
        EXPECT_TRUE(sPath == sMale + g_seen.spokenWords[i] || sPath == sFemale + g_seen.spokenWords[i]) << sPath;
    }

    // the tunnel's echo while inside
    EXPECT_TRUE(g_seen.bReverbSampled);
    EXPECT_GT(g_seen.iTunnelFrames, 60) << "over a second inside the tunnel";
    EXPECT_EQ(g_seen.iTunnelEchoFrames, g_seen.iTunnelFrames);
    EXPECT_GT(g_seen.iOutsideFrames, 60 * 60);
    EXPECT_LT(g_seen.fMostReverbOutside, 2.f);

    // the trees' echo elsewhere: none by the fields (the trees far apart), up to the level's
    // most (1) in the forest, none again on the snowy top (its pines too low). The forest
    // echoes over most of its length: where the road runs along the edge of a square of the
    // vegetation's search grid, one side's trees are not searched and the echo drops. The
    // stretches keep clear of the forest's edges, where the five-sample mean moves.
    struct Stretch {
        float fFrom, fTo;  // m along the stage line
        float fMost;       // the stretch's highest echo
        float fLeastMean;  // the samples' mean is at least this
        const char* what;
    } stretches[] = {
        {100.f, 1350.f, 0.f, 0.f, "open fields before the forest"},
        {1600.f, 2900.f, 1.f, 0.6f, "the forest"},
        {3300.f, 3850.f, 0.f, 0.f, "the snowy top after the forest"},
    };
    for (const Stretch& s : stretches) {
        SCOPED_TRACE(s.what);
        int iCount = 0;
        float fSum = 0.f, fHighest = -1.f;
        for (const Seen::ReverbSample& sample : g_seen.outsideSamples) {
            if (sample.fDistance < s.fFrom || sample.fDistance > s.fTo)
                continue;
            ++iCount;
            fSum += sample.fReverb;
            fHighest = std::max(fHighest, sample.fReverb);
            EXPECT_GE(sample.fReverb, 0.f) << sample.fDistance << " m";
            EXPECT_LE(sample.fReverb, s.fMost) << sample.fDistance << " m";
        }
        const float fMean = iCount > 0 ? fSum / static_cast<float>(iCount) : 0.f;
        std::printf("trees' echo, %s: %d samples, mean %.2f, highest %.2f\n", s.what, iCount, fMean, fHighest);
        EXPECT_GT(iCount, 50) << "samples in the stretch";
        EXPECT_GE(fMean, s.fLeastMean);
        EXPECT_EQ(fHighest, s.fMost);
    }
}
