#pragma once
// Animation automate of an actor, headless: a state machine over named animation states
// whose current order (state, rate, frame) is kept for the game and for tests to read.
// Orders advance at 30 frames per second times their rate; a one-shot order holds its last
// frame, a looping order wraps to frame 0. The frame counts of the states come from the
// animation data (SetStateLastFrame); a state without one lasts a single frame.
#include <cstdint>
#include <map>

#include "platform/core/StringId.h"
#include "platform/object/Component.h"

namespace Brenmor::Anim {

class Automate {
public:
    static constexpr float kFramesPerSecond = 30.f;

    struct Order {
        StringId state;
        float fRate = 1.f;       // playback speed factor, > 0
        float fBlend = 0.f;      // s of cross-fade from the previous order
        bool bLoop = false;
        bool bQueued = false;    // added with the queue flag: waits for the current one-shot
        float fFrame = 0.f;      // frames played

        const StringId& GetState() const { return state; }
        int GetCurrentFrame() const { return static_cast<int>(fFrame); }
        int GetLastFrame() const { return iLastFrame; }
        int iLastFrame = 0;
    };

    // Current order of a channel; null before the first order or for a channel other than 0.
    const Order* GetCurrentOrder(int iChannel) const;
    // How many orders were given since construction (forced or added).
    uint32_t GetOrderCount() const { return m_uOrderCount; }

    void SetStateLastFrame(const StringId& state, int iLastFrame);
    int GetStateLastFrame(const StringId& state) const;

    // Plays the state at once from its first frame.
    void ForceOrder(const StringId& state, float fRate);
    // Plays the state once; with bQueue it starts when the current one-shot has reached
    // its last frame (at once when the current order loops or there is none).
    void AddOrder(const StringId& state, float fRate, bool bQueue);
    // Loops the state, cross-fading over fBlend seconds (headless: the switch is at once).
    void AddOrderLoop(const StringId& state, float fRate, float fBlend);
    // Moves the current order on by the time step (s, >= 0).
    void Advance(float fSeconds);

private:
    void Begin(const Order& order);

    bool m_bHasOrder = false;
    Order m_current;
    bool m_bHasPending = false;
    Order m_pending;
    std::map<StringId, int> m_lastFrames;
    uint32_t m_uOrderCount = 0;
};

} // namespace Brenmor::Anim

namespace Brenmor::GameServices {

// The engine component that plays an actor's animations through its automate; it moves the
// automate on after the frame's managers.
class AnimAutomate : public Component {
    QMU_DECLARE_COMPONENT_NO_MEMBERS(AnimAutomate)

public:
    AnimAutomate(Actor& owner, CreationDesc& desc) : Component(owner, desc) {}

    int PostObjectInit(CreationDesc& desc) override;
    int PostUpdate(Game::GameContext& context) override;

    void ForceOrder(const StringId& state, float fRate) { m_automate.ForceOrder(state, fRate); }
    void AddOrder(const StringId& state, float fRate, bool bQueue) { m_automate.AddOrder(state, fRate, bQueue); }
    void AddOrderLoop(const StringId& state, float fRate, float fBlend)
    {
        m_automate.AddOrderLoop(state, fRate, fBlend);
    }
    Anim::Automate* GetAutomate() { return &m_automate; }
    const Anim::Automate* GetAutomate() const { return &m_automate; }

private:
    Anim::Automate m_automate;
};

} // namespace Brenmor::GameServices
