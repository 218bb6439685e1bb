#include "platform/anim/AnimAutomate.h"

#include <cmath>

#include "platform/engine/GameContext.h"

namespace Brenmor::Anim {

const Automate::Order* Automate::GetCurrentOrder(int iChannel) const
{
    return (iChannel == 0 && m_bHasOrder) ? &m_current : nullptr;
}

void Automate::SetStateLastFrame(const StringId& state, int iLastFrame)
{
    m_lastFrames[state] = iLastFrame > 0 ? iLastFrame : 0;
}

int Automate::GetStateLastFrame(const StringId& state) const
{
    auto it = m_lastFrames.find(state);
    return it != m_lastFrames.end() ? it->second : 0;
}

void Automate::Begin(const Order& order)
{
    m_current = order;
    m_current.fFrame = 0.f;
    m_current.iLastFrame = GetStateLastFrame(order.state);
    m_bHasOrder = true;
}

void Automate::ForceOrder(const StringId& state, float fRate)
{
    ++m_uOrderCount;
    m_bHasPending = false;
    Order order;
    order.state = state;
    order.fRate = fRate;
    Begin(order);
}

void Automate::AddOrder(const StringId& state, float fRate, bool bQueue)
{
    ++m_uOrderCount;
    Order order;
    order.state = state;
    order.fRate = fRate;
    order.bQueued = bQueue;
    const bool bCurrentRunning =
        m_bHasOrder && !m_current.bLoop && m_current.GetCurrentFrame() < m_current.iLastFrame;
    if (bQueue && bCurrentRunning) {
        m_pending = order;
        m_bHasPending = true;
        return;
    }
    m_bHasPending = false;
    Begin(order);
}

void Automate::AddOrderLoop(const StringId& state, float fRate, float fBlend)
{
    ++m_uOrderCount;
    m_bHasPending = false;
    Order order;
    order.state = state;
    order.fRate = fRate;
    order.fBlend = fBlend;
    order.bLoop = true;
    Begin(order);
}

void Automate::Advance(float fSeconds)
{
    if (!m_bHasOrder || !(fSeconds > 0.f))
        return;
    const float fLength = static_cast<float>(m_current.iLastFrame) + 1.f; // frames of one cycle
    m_current.fFrame += fSeconds * kFramesPerSecond * m_current.fRate;
    if (m_current.bLoop) {
        m_current.fFrame = std::fmod(m_current.fFrame, fLength);
        if (!(m_current.fFrame >= 0.f))
            m_current.fFrame = 0.f; // a bad rate never leaves a NaN frame behind
        return;
    }
    if (!(m_current.fFrame < static_cast<float>(m_current.iLastFrame)))
        m_current.fFrame = static_cast<float>(m_current.iLastFrame);
    if (m_bHasPending && m_current.GetCurrentFrame() >= m_current.iLastFrame) {
        m_bHasPending = false;
        Begin(m_pending);
    }
}

} // namespace Brenmor::Anim

namespace Brenmor::GameServices {

QMU_IMPLEMENT_TYPE(AnimAutomate, "AnimAutomate", Component)

int AnimAutomate::PostObjectInit(CreationDesc& desc)
{
    if (int iStatus = Component::PostObjectInit(desc))
        return iStatus;
    RegisterCallback(CALLBACK_POST_UPDATE);
    return 0;
}

int AnimAutomate::PostUpdate(Game::GameContext& context)
{
    m_automate.Advance(context.GetTime());
    return 0;
}

} // namespace Brenmor::GameServices
