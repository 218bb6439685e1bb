/*
 * Steps frame counters through named animation states on three channels, and ties them to an actor
 * with a component that loads the state lengths and advances the channels in PostUpdate. The order
 * methods differ in looping, transition and queueing, but each one starts playback through Begin,
 * which copies the state's last frame into the order. Lengths therefore have to be set before the
 * order begins; a later SetStateLastFrame does not reach an order already playing. Advance then
 * moves the frames, counts transitions down and starts a waiting order.
 */
#include "platform/anim/AnimAutomate.h"

#include <cmath>

#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"

namespace Brenmor::Anim {

Automate::Channel* Automate::GetChannel(int iChannel)
{
    return (iChannel >= 0 && iChannel < kChannelCount) ? &m_channels[iChannel] : nullptr;
}

const Automate::Channel* Automate::GetChannel(int iChannel) const
{
    return (iChannel >= 0 && iChannel < kChannelCount) ? &m_channels[iChannel] : nullptr;
}

// The pointer leads into the channel itself, so after a new order it shows that order rather than
// the one first read.
const Automate::Order* Automate::GetCurrentOrder(int iChannel) const
{
    const Channel* pChannel = GetChannel(iChannel);
    return (pChannel && pChannel->bHasOrder) ? &pChannel->current : nullptr;
}

Automate::Order* Automate::GetCurrentOrder(int iChannel)
{
    Channel* pChannel = GetChannel(iChannel);
    return (pChannel && pChannel->bHasOrder) ? &pChannel->current : nullptr;
}

void Automate::SetStateLastFrame(const StringId& state, int iLastFrame)
{
    m_lastFrames[state] = iLastFrame > 0 ? iLastFrame : 0;
}

// An unknown state reads 0, which makes a one-shot of it finished as soon as it begins.
int Automate::GetStateLastFrame(const StringId& state) const
{
    auto it = m_lastFrames.find(state);
    return it != m_lastFrames.end() ? it->second : 0;
}

// The order's own fFrame is ignored in favour of fStartFrame. With a last frame of 20, a start of
// 35 becomes 20, and -3 or NaN becomes 0 because neither is greater than 0.
void Automate::Begin(Channel& channel, const Order& order, float fStartFrame)
{
    channel.current = order;
    channel.current.iLastFrame = GetStateLastFrame(order.state);
    // a start frame outside the state (or not a number) starts at its nearest end
    const float fLast = static_cast<float>(channel.current.iLastFrame);
    channel.current.fFrame = fStartFrame > 0.f ? (fStartFrame < fLast ? fStartFrame : fLast) : 0.f;
    channel.bHasOrder = true;
}

// The four-argument version starts a loop, so the flag is cleared afterwards on the stored order
// to make this a one-shot.
void Automate::ForceOrder(const StringId& state, float fRate)
{
    ForceOrder(state, 0.f, fRate, 0);
    m_channels[0].current.bLoop = false;
}

// Only one order can wait: a second queued one replaces the first, and an order that starts at
// once drops it. The count goes up when an order is given, even if it is replaced before it plays.
void Automate::AddOrder(const StringId& state, float fRate, bool bQueue)
{
    ++m_uOrderCount;
    Channel& channel = m_channels[0];
    Order order;
    order.state = state;
    order.fRate = fRate;
    order.bQueued = bQueue;
    // Whole frames decide: with a last frame of 20, frame 19.6 counts as 19 and is still running.
    const bool bCurrentRunning =
        channel.bHasOrder && !channel.current.bLoop && channel.current.GetCurrentFrame() < channel.current.iLastFrame;
    if (bQueue && bCurrentRunning) {
        channel.pending = order;
        channel.bHasPending = true;
        return;
    }
    channel.bHasPending = false;
    Begin(channel, order);
}

void Automate::AddOrderLoop(const StringId& state, float fRate, float fBlend)
{
    ++m_uOrderCount;
    Channel& channel = m_channels[0];
    channel.bHasPending = false;
    Order order;
    order.state = state;
    order.fRate = fRate;
    order.fBlend = fBlend;
    order.bLoop = true;
    Begin(channel, order);
}

void Automate::ForceOrder(const StringId& state, float fStartFrame, float fRate, int iChannel)
{
    Channel* pChannel = GetChannel(iChannel);
    if (!pChannel)
        return;
    ++m_uOrderCount;
    pChannel->bHasPending = false;
    pChannel->fTransitionLeft = 0.f;
    Order order;
    order.state = state;
    order.fRate = fRate;
    order.bLoop = true;
    Begin(*pChannel, order, fStartFrame);
}

void Automate::AddOrder(const StringId& state, float fStartFrame, float fRate, int iTransitionType,
                        float fTransitionTime, int iChannel)
{
    Channel* pChannel = GetChannel(iChannel);
    if (!pChannel)
        return;
    ++m_uOrderCount;
    pChannel->bHasPending = false;
    pChannel->fTransitionLeft = fTransitionTime > 0.f ? fTransitionTime : 0.f;
    Order order;
    order.state = state;
    order.fRate = fRate;
    order.fBlend = pChannel->fTransitionLeft;
    Begin(*pChannel, order, fStartFrame);
}

void Automate::SetNodeRange(uint16_t uFirst, uint16_t uLast, int iChannel)
{
    if (Channel* pChannel = GetChannel(iChannel)) {
        pChannel->uFirstNode = uFirst;
        pChannel->uLastNode = uLast;
    }
}

uint16_t Automate::GetNodeRangeFirst(int iChannel) const
{
    const Channel* pChannel = GetChannel(iChannel);
    return pChannel ? pChannel->uFirstNode : kNoNode;
}

uint16_t Automate::GetNodeRangeLast(int iChannel) const
{
    const Channel* pChannel = GetChannel(iChannel);
    return pChannel ? pChannel->uLastNode : kNoNode;
}

void Automate::SetChannelBlending(int iChannel, float fWeight)
{
    if (Channel* pChannel = GetChannel(iChannel))
        pChannel->fBlending = fWeight;
}

float Automate::GetChannelBlending(int iChannel) const
{
    const Channel* pChannel = GetChannel(iChannel);
    return pChannel ? pChannel->fBlending : 0.f;
}

void Automate::SetSpeed(float fSpeed, int iChannel)
{
    // An infinite or NaN speed becomes 0, which holds the channel's frame instead of spoiling it
    // in AdvanceChannel.
    if (Channel* pChannel = GetChannel(iChannel))
        pChannel->fSpeed = std::isfinite(fSpeed) ? fSpeed : 0.f;
}

float Automate::GetSpeed(int iChannel) const
{
    const Channel* pChannel = GetChannel(iChannel);
    return pChannel ? pChannel->fSpeed : 0.f;
}

bool Automate::IsInTransition(int iChannel) const
{
    const Channel* pChannel = GetChannel(iChannel);
    return pChannel && pChannel->fTransitionLeft > 0.f;
}

uint16_t Automate::GetNodeIndex(const StringId& name) const
{
    // The search stops before index 0xFFFF, so a found node can't be mistaken for kNoNode; of
    // equal names the first wins.
    for (size_t i = 0; i < m_nodeNames.size() && i < kNoNode; ++i)
        if (m_nodeNames[i] == name)
            return static_cast<uint16_t>(i);
    return kNoNode;
}

void Automate::Advance(float fSeconds)
{
    if (!(fSeconds > 0.f))
        return;
    for (Channel& channel : m_channels)
        AdvanceChannel(channel, fSeconds);
}

void Automate::AdvanceChannel(Channel& channel, float fSeconds)
{
    channel.fTransitionLeft = channel.fTransitionLeft > fSeconds ? channel.fTransitionLeft - fSeconds : 0.f;
    if (!channel.bHasOrder)
        return;
    Order& current = channel.current;
    const float fLength = static_cast<float>(current.iLastFrame) + 1.f; // frames of one cycle
    // At rate and speed 1, a step of 0.1 s adds 3 frames. A loop with last frame 20 has 21 frames,
    // so 19.5 moves to 22.5 and wraps to 1.5.
    current.fFrame += fSeconds * kFramesPerSecond * current.fRate * channel.fSpeed;
    if (current.bLoop) {
        // within the cycle the remainder is the frame itself (fmod is exact): the library call
        // is left for the frames that wrap, run backwards or are not numbers
        if (!(current.fFrame >= 0.f && current.fFrame < fLength))
            current.fFrame = std::fmod(current.fFrame, fLength);
        if (!(current.fFrame >= 0.f))
            current.fFrame = 0.f; // backwards holds the first frame; a bad rate never leaves a NaN frame behind
        return;
    }
    // The lower bound comes first because it also turns a NaN frame into 0; the upper test alone
    // would send NaN to the last frame.
    if (!(current.fFrame > 0.f))
        current.fFrame = 0.f;
    if (!(current.fFrame < static_cast<float>(current.iLastFrame)))
        current.fFrame = static_cast<float>(current.iLastFrame);
    // The waiting order begins at frame 0 and time past the end is dropped: with a last frame of
    // 20, 3 more frames from 19 stop at 20 and the next state starts at 0, not 2.
    if (channel.bHasPending && current.GetCurrentFrame() >= current.iLastFrame) {
        channel.bHasPending = false;
        Begin(channel, channel.pending);
    }
}

} // namespace Brenmor::Anim

namespace Brenmor::GameServices {

QMU_IMPLEMENT_TYPE(AnimAutomate, "AnimAutomate", Component)

void AnimAutomate::RegisterMembers()
{
    Core::MemberTable<AnimAutomate> t;
    if (!t.IsNew())
        return;
    t.Field("States", &AnimAutomate::m_states);
    t.Field("State Last Frames", &AnimAutomate::m_stateLastFrames);
}

int AnimAutomate::PostObjectInit(CreationDesc& desc)
{
    if (int iStatus = Component::PostObjectInit(desc))
        return iStatus;
    RegisterCallback(CALLBACK_POST_UPDATE);
    const char* pActor = GetOwner() ? GetOwner()->GetName().c_str() : "";
    if (m_states.size() != m_stateLastFrames.size())
        QMU_LOG_FN(Core::LOG_ERROR, 0, "AnimAutomate::PostObjectInit",
                   "Animation of %s: %zu states but %zu last frames; the extra ones are ignored", pActor,
                   m_states.size(), m_stateLastFrames.size());
    const size_t uCount = m_states.size() < m_stateLastFrames.size() ? m_states.size() : m_stateLastFrames.size();
    for (size_t i = 0; i < uCount; ++i) {
        const float fLast = m_stateLastFrames[i];
        // The negated range test also refuses NaN, and 12.5 fails the floor test, so the cast
        // below is exact. A refused state keeps length 0 unless another entry sets it.
        if (!(fLast >= 0.f && fLast <= kMaxLastFrame) || fLast != std::floor(fLast)) {
            QMU_LOG_FN(Core::LOG_ERROR, 0, "AnimAutomate::PostObjectInit",
                       "Animation of %s: state %s has a last frame that is not a whole number from 0 to %g", pActor,
                       Core::EscapeLogText(m_states[i]).c_str(), static_cast<double>(kMaxLastFrame));
            continue;
        }
        m_automate.SetStateLastFrame(StringId(m_states[i].c_str()), static_cast<int>(fLast));
    }
    return 0;
}

int AnimAutomate::PostUpdate(Game::GameContext& context)
{
    m_automate.Advance(context.GetTime());
    return 0;
}

} // namespace Brenmor::GameServices
