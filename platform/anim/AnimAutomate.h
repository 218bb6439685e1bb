#pragma once
// Animation automate of an actor, headless: a state machine over named animation states
// whose current order (state, rate, frame) is kept for the game and for tests to read.
// Orders advance at 30 frames per second times their rate; a one-shot order holds its last
// frame, a looping order wraps to frame 0. The frame counts of the states come from the
// animation data (SetStateLastFrame); a state without one lasts a single frame.
// Channels: channel 0 is the whole model; channels 1 and 2 play over a range of the model's
// nodes (SetNodeRange) with a blending weight, and a channel speed that multiplies the rate
// of its orders (a negative speed plays backwards; a one-shot then holds frame 0).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/core/StringId.h"
#include "platform/object/Component.h"

namespace Brenmor::Anim {

class Automate {
public:
    static constexpr float kFramesPerSecond = 30.f;

    struct Order {
        StringId state;
        float fRate = 1.f;       // playback speed factor; below 0 plays backwards
        float fBlend = 0.f;      // s of cross-fade from the previous order
        bool bLoop = false;
        bool bQueued = false;    // added with the queue flag: waits for the current one-shot
        float fFrame = 0.f;      // frames played

        const StringId& GetState() const { return state; }
        int GetCurrentFrame() const { return static_cast<int>(fFrame); }
        int GetLastFrame() const { return iLastFrame; }
        int iLastFrame = 0;
    };

    static constexpr int kChannelCount = 3;
    static constexpr uint16_t kNoNode = 0xFFFF;

    // Current order of a channel; null before the channel's first order or for a channel
    // out of range. The order's rate may be written directly (the next Advance uses it).
    const Order* GetCurrentOrder(int iChannel) const;
    Order* GetCurrentOrder(int iChannel);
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
    // Moves the current order of every channel on by the time step (s, >= 0).
    void Advance(float fSeconds);

    // Channel operations; a channel out of range changes nothing (and reads 0 or false).
    // Plays the state at once on the channel from the start frame (below 0: the first), looping.
    void ForceOrder(const StringId& state, float fStartFrame, float fRate, int iChannel);
    // Plays the state once on the channel from the start frame, cross-fading for
    // fTransitionTime seconds (IsInTransition meanwhile). The transition type is the
    // renderer's blend curve, kept only.
    void AddOrder(const StringId& state, float fStartFrame, float fRate, int iTransitionType, float fTransitionTime,
                  int iChannel);
    void SetNodeRange(uint16_t uFirst, uint16_t uLast, int iChannel);
    uint16_t GetNodeRangeFirst(int iChannel) const;
    uint16_t GetNodeRangeLast(int iChannel) const;
    // Weight of the channel over the model (0 off, 100 full).
    void SetChannelBlending(int iChannel, float fWeight);
    float GetChannelBlending(int iChannel) const;
    // Factor on the rate of the channel's orders; 1 until set.
    void SetSpeed(float fSpeed, int iChannel);
    float GetSpeed(int iChannel) const;
    bool IsInTransition(int iChannel) const;

    // The model's animated nodes, in the animation's order (the indices node ranges use).
    void SetNodeNames(const std::vector<StringId>& names) { m_nodeNames = names; }
    const std::vector<StringId>& GetNodeNames() const { return m_nodeNames; }
    // Index of the named node; kNoNode when the list has no such node.
    uint16_t GetNodeIndex(const StringId& name) const;

private:
    struct Channel {
        bool bHasOrder = false;
        Order current;
        bool bHasPending = false;
        Order pending;
        float fBlending = 0.f;
        float fSpeed = 1.f;
        float fTransitionLeft = 0.f; // s
        uint16_t uFirstNode = kNoNode;
        uint16_t uLastNode = kNoNode;
    };
    void Begin(Channel& channel, const Order& order, float fStartFrame = 0.f);
    void AdvanceChannel(Channel& channel, float fSeconds);
    Channel* GetChannel(int iChannel);
    const Channel* GetChannel(int iChannel) const;

    Channel m_channels[kChannelCount];
    std::map<StringId, int> m_lastFrames;
    std::vector<StringId> m_nodeNames;
    uint32_t m_uOrderCount = 0;
};

} // namespace Brenmor::Anim

namespace Brenmor::GameServices {

// The engine component that plays an actor's animations through its automate; it moves the
// automate on after the frame's managers. The animation data's state lengths come from two
// properties read pairwise: "States" (names) and "State Last Frames" (the last frame of each,
// 0 to kMaxLastFrame); a length that is not a whole number in range is logged and skipped.
class AnimAutomate : public Component {
    QMU_DECLARE_COMPONENT(AnimAutomate, Component)

public:
    static constexpr float kMaxLastFrame = 100000.f; // frames, an hour at 30 frames a second

    AnimAutomate(Actor& owner, CreationDesc& desc) : Component(owner, desc) {}

    // Takes the state lengths from the properties.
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
    std::vector<std::string> m_states;        // "States"
    std::vector<float> m_stateLastFrames;     // "State Last Frames", one per state
};

} // namespace Brenmor::GameServices
