// The input, audio and camera services as the engine's frame loop drives them.
#include <gtest/gtest.h>

#include "platform/audio/AudioDriver.h"
#include "platform/camera/QMUCamera.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/QMUGameEngine.h"
#include "platform/input/GenericInputHandler.h"
#include "platform/input/InputManager.h"

using namespace Brenmor::Input;

namespace {

// Notes the engine's frame index at each call. It holds references, so the engine and the vector
// must outlive it.
class FrameRecorder : public Brenmor::CallbackBase {
public:
    FrameRecorder(QMUGameEngine& engine, std::vector<uint64_t>& frames) : m_engine(engine), m_frames(frames) {}
    int Invoke() override
    {
        m_frames.push_back(m_engine.GetContext().GetFrameIndex());
        return 0;
    }

private:
    QMUGameEngine& m_engine;
    std::vector<uint64_t>& m_frames;
};

} // namespace

// Runs ten frames of 20 ms and checks that scripted input, a sound and a camera shake all advance
// with them. The shared services are reset first, so nothing left by another test is counted, and
// again at the end.
TEST(FrameLoopServices, ScriptedInputAudioAndCamerasAdvanceWithTheFrames)
{
    InputManager::ResetInstance();
    Brenmor::Audio::AudioDriver::ResetInstance();
    QMUCamera::ResetInstances();
    QMUGameEngine engine;
    Brenmor::Game::FrameLoop::Reset();

    ASSERT_EQ(InputManager::GetInstance()->LoadScript(QorTestSourcePath("/tests/fixtures/input/validate_on_frames_3_and_6.txt")),
              0);
    std::vector<uint64_t> aValidateFrames;
    GenericInputHandler handler;
    handler.BindValidate(new FrameRecorder(engine, aValidateFrames));
    InputHandler::PushCurrentHandler(&handler);

    Brenmor::Audio::AudioDriver* pAudio = Brenmor::Audio::AudioDriver::GetInstance();
    pAudio->DeclareEvent("GUI/Valid", 50);
    const uint32_t uSound = pAudio->PlayEvent("GUI/Valid", nullptr, nullptr, 0);
    // The shake is given 0.1 s and the loop runs for 0.2 s, so no shake may be left afterwards.
    QMUCamera::GetInstance()->AddSmoothShake(1.f, 0.1f, true, false);

    std::vector<int32_t> aAccelerate;
    for (int i = 0; i < 10; ++i) {
        Brenmor::Game::FrameLoop::RunFrame(engine, 0.02f);
        // Read after the frame has run, so index i holds the state of frame i + 1.
        aAccelerate.push_back(InputManager::GetInstance()->GetEventState(100, 0));
        if (i == 1) {
            EXPECT_TRUE(pAudio->IsInstancePlaying(uSound)); // 40 ms of 50
        }
        if (i == 2) {
            // Three frames make 60 ms, past the sound's 50.
            EXPECT_FALSE(pAudio->IsInstancePlaying(uSound));
        }
    }
    EXPECT_EQ(aValidateFrames, (std::vector<uint64_t>{3, 6}));
    EXPECT_EQ(aAccelerate[0], 0);
    EXPECT_EQ(aAccelerate[1], 32768); // frame 2
    EXPECT_EQ(QMUCamera::GetInstance()->GetShakeCount(), 0u);

    // The handler is a local object, so it must leave the handler stack before it is destroyed.
    InputHandler::PopCurrentHandler(&handler);
    InputManager::ResetInstance();
    Brenmor::Audio::AudioDriver::ResetInstance();
    QMUCamera::ResetInstances();
}
