#include "GuiTestSupport.h"

#include "platform/engine/FrameLoop.h"
#include "platform/engine/QMUGameEngine.h"
#include "platform/gui/FlashRenderer.h"

using namespace Brenmor;

class GuiFrameLoop : public GuiTest {};

// The engine frame drives the GUI: an end callback fires once, in the frame where its
// animation ends, from the frame loop.
TEST_F(GuiFrameLoop, EngineFramesAdvanceScenesAndRunEndCallbacks)
{
    Game::FrameLoop::Reset();
    QMUGameEngine engine;
    Graphics::FlashRendererPtr pScene(new Graphics::FlashRenderer());
    ASSERT_EQ(pScene->CreateFromFile("GUITEST:/menu_scene.fls"), 0);
    StrongPtr<CountingCallback> pEnd(new CountingCallback());
    pScene->AutoPlay("fermeture", pEnd); // ten frames
    for (int i = 0; i < 9; ++i)
        Game::FrameLoop::RunFrame(engine, 1.f / 30.f);
    EXPECT_EQ(pEnd->m_iCalls, 0);
    Game::FrameLoop::RunFrame(engine, 1.f / 30.f);
    EXPECT_EQ(pEnd->m_iCalls, 1);
    for (int i = 0; i < 5; ++i)
        Game::FrameLoop::RunFrame(engine, 1.f / 30.f);
    EXPECT_EQ(pEnd->m_iCalls, 1);
}
