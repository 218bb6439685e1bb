#include "GuiTestSupport.h"

#include "platform/core/Log.h"
#include "platform/gui/FlashRenderer.h"

using namespace Brenmor;
using namespace Brenmor::Graphics;

class FlashAnimation : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        m_pScene = new FlashRenderer();
        ASSERT_EQ(m_pScene->CreateFromFile("GUITEST:/menu_scene.fls", "Menu"), 0);
        m_pCounter = new CountingCallback();
    }
    // Advances the GUI by whole frames of the 30 fps scene.
    void Frames(int iCount)
    {
        for (int i = 0; i < iCount; ++i)
            QMUGuiManager::GetInstance()->Update(1.f / 30.f);
    }
    FlashRendererPtr m_pScene;
    StrongPtr<CountingCallback> m_pCounter;
};

TEST_F(FlashAnimation, EndCallbackRunsOnceFromTheFrameUpdate)
{
    // "ouverture" is frames 0-9: ten frames at 30 fps.
    ASSERT_EQ(m_pScene->AutoPlay("ouverture", m_pCounter), 0);
    EXPECT_EQ(m_pCounter->m_iCalls, 0); // never inside the starting call
    EXPECT_FLOAT_EQ(m_pScene->GetAnimDuration("ouverture"), 10.f / 30.f);
    Frames(9);
    EXPECT_EQ(m_pCounter->m_iCalls, 0);
    EXPECT_TRUE(m_pScene->IsPlaying());
    Frames(1);
    EXPECT_EQ(m_pCounter->m_iCalls, 1);
    EXPECT_EQ(m_pScene->GetCurrentFrame(), 9); // holds the label's last frame
    EXPECT_FALSE(m_pScene->IsPlaying());
    Frames(30);
    EXPECT_EQ(m_pCounter->m_iCalls, 1);
    EXPECT_EQ(m_pScene->GetPlayedLabels(), std::vector<std::string>{"ouverture"});
}

TEST_F(FlashAnimation, AnimationStartedFromAnEndCallbackAdvancesFromTheNextFrame)
{
    struct Chain : CallbackBase {
        FlashRenderer* pScene;
        StrongPtr<CountingCallback> pNext;
        int Invoke() override { return pScene->AutoPlay("fermeture", pNext); }
    };
    StrongPtr<Chain> pChain(new Chain());
    pChain->pScene = m_pScene.Get();
    pChain->pNext = m_pCounter;
    m_pScene->AutoPlay("ouverture", pChain);
    Frames(10);
    EXPECT_EQ(m_pScene->GetCurrentLabel(), "fermeture");
    EXPECT_EQ(m_pScene->GetCurrentFrame(), 30);
    Frames(9);
    EXPECT_EQ(m_pCounter->m_iCalls, 0);
    Frames(1);
    EXPECT_EQ(m_pCounter->m_iCalls, 1);
}

TEST_F(FlashAnimation, PlayThenStopPauseAndLoop)
{
    m_pScene->PlayThenStop("ouverture", "idle");
    Frames(10);
    EXPECT_TRUE(m_pScene->IsStopped());
    EXPECT_FALSE(m_pScene->IsShown());
    EXPECT_EQ(m_pScene->GetCurrentFrame(), 10);

    m_pScene->PlayThenPause("fermeture", "");
    Frames(10);
    EXPECT_FALSE(m_pScene->IsStopped());
    EXPECT_EQ(m_pScene->GetCurrentFrame(), 59); // empty label: the timeline's last frame

    // Plays the opening, then loops the idle label (frames 10-29) forever.
    m_pScene->PlayThenLoop("idle", "ouverture", "");
    Frames(10);
    EXPECT_EQ(m_pScene->GetCurrentFrame(), 10);
    Frames(20);
    EXPECT_EQ(m_pScene->GetCurrentFrame(), 10);
    Frames(5);
    EXPECT_EQ(m_pScene->GetCurrentFrame(), 15);
    EXPECT_TRUE(m_pScene->IsPlaying());

    // No start label: the loop runs at once; an end label before the loop label still
    // gives the range between them (frames 10-30 here).
    m_pScene->PlayThenLoop("fermeture", "", "idle");
    EXPECT_EQ(m_pScene->GetCurrentFrame(), 10);
    Frames(21);
    EXPECT_EQ(m_pScene->GetCurrentFrame(), 10);
    EXPECT_EQ(m_pScene->PlayThenLoop("nothing", "", ""), 0x10000);
}

TEST_F(FlashAnimation, JumpsBlendsAndSmoothMoves)
{
    FlashRenderer* pBar = m_pScene->GetSymbol("Barre");
    ASSERT_NE(pBar, nullptr);
    EXPECT_EQ(pBar->GotoLabel("Etape1"), 0);
    EXPECT_EQ(pBar->GetCurrentFrame(), 5);
    pBar->GotoBlend("Etape0", "Etape1", 0.4f);
    EXPECT_EQ(pBar->GetCurrentFrame(), 2);
    pBar->GotoTime(100.f); // clamped to the timeline
    EXPECT_EQ(pBar->GetCurrentFrame(), 9);

    // Backwards from frame 9 to frame 0 over nine frames, then stopped.
    pBar->SmoothStop("Etape0", m_pCounter);
    Frames(8);
    EXPECT_EQ(m_pCounter->m_iCalls, 0);
    EXPECT_EQ(pBar->GetCurrentFrame(), 1);
    Frames(1);
    EXPECT_EQ(m_pCounter->m_iCalls, 1);
    EXPECT_TRUE(pBar->IsStopped());

    FlashRenderer* pContent = m_pScene->GetSymbol("Contenu");
    pContent->GotoFrame(7);
    pBar->Mimic(pContent);
    EXPECT_EQ(pBar->GetCurrentFrame(), 7);
}

TEST_F(FlashAnimation, MissingLabelWarnsAndStillReleasesAWaitingFlow)
{
    Core::LogCapture capture;
    EXPECT_EQ(m_pScene->AutoPlay("no_such_label", m_pCounter), 0x10000);
    EXPECT_TRUE(capture.Contains("has no label 'no_such_label'", Core::LOG_WARNING));
    EXPECT_EQ(m_pCounter->m_iCalls, 0);
    Frames(1);
    EXPECT_EQ(m_pCounter->m_iCalls, 1);
    Frames(1);
    EXPECT_EQ(m_pCounter->m_iCalls, 1);
}

TEST_F(FlashAnimation, StopAndRestartDropThePendingCallback)
{
    m_pScene->AutoPlay("ouverture", m_pCounter);
    Frames(3);
    m_pScene->Stop();
    Frames(20);
    EXPECT_EQ(m_pCounter->m_iCalls, 0);

    // A scene destroyed mid-play takes its callback with it.
    StrongPtr<CountingCallback> pOther(new CountingCallback());
    m_pScene->AutoPlay("ouverture", pOther);
    m_pScene = nullptr;
    Frames(20);
    EXPECT_EQ(pOther->m_iCalls, 0);
    EXPECT_EQ(pOther->GetRefCount(), 1);
}

TEST_F(FlashAnimation, APlaySpeedShortensEveryAnimationAndBadSpeedsAreRefused)
{
    // "ouverture" lasts ten frames; at ten times the speed it ends within one frame.
    m_pScene->SetPlaySpeed(10.f);
    m_pScene->SetPlaySpeed(0.f);
    m_pScene->SetPlaySpeed(-2.f);
    EXPECT_FLOAT_EQ(m_pScene->GetPlaySpeed(), 10.f);
    ASSERT_EQ(m_pScene->AutoPlay("ouverture", m_pCounter), 0);
    Frames(1);
    EXPECT_EQ(m_pCounter->m_iCalls, 1);
    EXPECT_EQ(m_pScene->GetCurrentFrame(), 9);
}

TEST_F(FlashAnimation, AClipOfTheResourceIsBuiltAsASceneOfItsOwn)
{
    const FlashRenderer* pClip = m_pScene->GetSymbol("Contenu");
    ASSERT_NE(pClip, nullptr);
    FlashRenderer::Desc desc;
    desc.sName = "Copy";
    desc.pResource = pClip->GetResource();
    desc.pScene = pClip->GetSceneNode();
    FlashRendererPtr pCopy(new FlashRenderer());
    ASSERT_EQ(pCopy->Create(desc), 0);
    EXPECT_EQ(pCopy->GetFrameCount(), pClip->GetFrameCount());
    EXPECT_TRUE(pCopy->HasLabel("idle"));
    EXPECT_FALSE(pCopy->HasLabel("ouverture")) << "the scene's own labels stay with the scene";
    EXPECT_NE(pCopy->GetChild("TXT_Titre"), nullptr);
}

TEST_F(FlashAnimation, ScenesAtRestStayPutAndEndsComeInTheScenesCreationOrder)
{
    struct Noting : CallbackBase {
        std::vector<std::string>* pOrder = nullptr;
        std::string sName;
        int Invoke() override
        {
            pOrder->push_back(sName);
            return 0;
        }
    };
    std::vector<std::string> order;
    auto noting = [&order](const char* pName) {
        StrongPtr<Noting> pNoting(new Noting());
        pNoting->pOrder = &order;
        pNoting->sName = pName;
        return pNoting;
    };
    FlashRendererPtr apScenes[3];
    for (int i = 0; i < 3; ++i) {
        apScenes[i] = new FlashRenderer();
        ASSERT_EQ(apScenes[i]->CreateFromFile("GUITEST:/menu_scene.fls", "Scene"), 0);
    }
    // Started last scene first: the ends of one update still come first scene first.
    apScenes[2]->AutoPlay("ouverture", noting("third"));
    apScenes[0]->AutoPlay("ouverture", noting("first"));
    Frames(10);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "third"}));
    EXPECT_EQ(apScenes[1]->GetCurrentFrame(), 0) << "a scene never played rests on its first frame";

    // A scene at rest that takes a playing scene's state plays on with it.
    apScenes[0]->PlayThenPause("fermeture", "");
    Frames(2);
    apScenes[1]->Mimic(apScenes[0].Get());
    Frames(5);
    EXPECT_TRUE(apScenes[1]->IsPlaying());
    EXPECT_EQ(apScenes[1]->GetCurrentFrame(), apScenes[0]->GetCurrentFrame());
    EXPECT_GT(apScenes[1]->GetCurrentFrame(), 32);

    // Scenes come to rest; a missing label's end and a new play wake them again.
    Frames(60);
    ASSERT_FALSE(apScenes[0]->IsPlaying());
    ASSERT_FALSE(apScenes[2]->IsPlaying());
    {
        Core::LogCapture capture;
        apScenes[2]->AutoPlay("no_such_label", noting("missing"));
    }
    apScenes[0]->AutoPlay("ouverture", noting("again"));
    Frames(1);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "third", "missing"}));
    Frames(9);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "third", "missing", "again"}));
}

// A screen that starts the same label every frame for an hour (216,000 frames at 60 fps)
// holds a bounded record of it: the last thousand starts or more, never past 2,048, the
// newest last, whichever way the label was started.
TEST_F(FlashAnimation, TheRecordOfStartedLabelsStaysBoundedOverAnHour)
{
    for (int i = 0; i < 216000; ++i) {
        const char* pLabel = i % 2 ? "ouverture" : "fermeture";
        ASSERT_EQ(i % 3 ? m_pScene->AutoPlay(pLabel, m_pCounter) : m_pScene->SmoothGoto(pLabel, m_pCounter), 0);
        ASSERT_LE(m_pScene->GetPlayedLabels().size(), 2048u) << "after " << i + 1 << " starts";
    }
    const std::vector<std::string>& played = m_pScene->GetPlayedLabels();
    EXPECT_GE(played.size(), 1024u);
    EXPECT_EQ(played.back(), "ouverture");
    EXPECT_EQ(played[played.size() - 2], "fermeture");
}
