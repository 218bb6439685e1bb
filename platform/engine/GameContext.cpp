/*
 * Keeps the frame's game and unscaled time steps, their running clocks, the time-factor stack and
 * the state flags. BeginFrame turns the engine's step into both steps using the pause flag and
 * current factor; HoldFrameStep can then take the game step back. The static QMUGameContext calls
 * forward to the registered context.
 */
#include "platform/engine/GameContext.h"

#include "platform/gui/QMUGuiManager.h"

#include <algorithm>

namespace Brenmor::Game {

GameContext* GameContext::s_pInstance = nullptr;

GameContext::GameContext()
{
    // The first context stays registered; one made while it lives does not replace it.
    if (!s_pInstance)
        s_pInstance = this;
}

GameContext::~GameContext()
{
    if (s_pInstance == this)
        s_pInstance = nullptr;
}

void GameContext::SetFlag(uint32_t uFlag, bool bSet)
{
    if (bSet)
        m_uFlags |= uFlag;
    else
        m_uFlags &= ~uFlag;
}

void GameContext::PushTimeFactor(float fFactor) { m_vTimeFactors.push_back(std::max(0.0f, fFactor)); }

void GameContext::PopTimeFactor()
{
    if (!m_vTimeFactors.empty())
        m_vTimeFactors.pop_back();
}

void GameContext::SetTimeFactor(float fFactor)
{
    fFactor = std::max(0.0f, fFactor);
    // With a pushed factor the base stays untouched: base 1, push 0.5, set 0.2, pop gives 1 again.
    if (m_vTimeFactors.empty())
        m_fBaseTimeFactor = fFactor;
    else
        m_vTimeFactors.back() = fFactor;
}

float GameContext::GetTimeFactor() const { return m_vTimeFactors.empty() ? m_fBaseTimeFactor : m_vTimeFactors.back(); }

void GameContext::BeginFrame(float fUnmodifiedStep)
{
    ++m_uFrameIndex;
    m_fUnmodifiedTime = fUnmodifiedStep;
    // A 0.02 s step at factor 0.5 gives 0.01 s; a factor changed later in the frame counts from
    // the next BeginFrame.
    m_fTime = IsPaused() ? 0.0f : fUnmodifiedStep * GetTimeFactor();
    m_dUnmodifiedClock += m_fUnmodifiedTime;
    m_dClock += m_fTime;
}

void GameContext::HoldFrameStep()
{
    // Must precede the zeroing, which loses the amount to give back; a second call subtracts 0.
    m_dClock -= m_fTime;
    m_fTime = 0.0f;
}

Graphics::HudItemList* GameContext::GetHudItemList(int iList) const
{
    return QMUGuiManager::GetInstance()->GetHudItemList(iList);
}

} // namespace Brenmor::Game

using Brenmor::Game::GameContext;

void QMUGameContext::PushTimeFactor(float fFactor)
{
    if (GameContext::s_pInstance)
        GameContext::s_pInstance->PushTimeFactor(fFactor);
}
void QMUGameContext::PopTimeFactor()
{
    if (GameContext::s_pInstance)
        GameContext::s_pInstance->PopTimeFactor();
}
void QMUGameContext::SetTimeFactor(float fFactor)
{
    if (GameContext::s_pInstance)
        GameContext::s_pInstance->SetTimeFactor(fFactor);
}
// Without a context the factor is the neutral 1, not 0.
float QMUGameContext::GetTimeFactor() { return GameContext::s_pInstance ? GameContext::s_pInstance->GetTimeFactor() : 1.0f; }
float QMUGameContext::GetUnmodifiedTime()
{
    return GameContext::s_pInstance ? GameContext::s_pInstance->GetUnmodifiedTime() : 0.0f;
}
float QMUGameContext::GetTime() { return GameContext::s_pInstance ? GameContext::s_pInstance->GetTime() : 0.0f; }
