#include "runtime/racing/ai/Va2AiPid.h"

#include <cmath>

#include "runtime/racing/ai/Va2AISettings.h"

void Va2AiPid::Reset()
{
    m_iNewest = -1;
    m_iPrevious = -1;
    m_iCount = 0;
    m_fIntegral = 0.f;
}

void Va2AiPid::Update(float fError, float fDt)
{
    if (!(fDt > 0.f))
        return;
    m_iPrevious = m_iNewest;
    m_iNewest = (m_iNewest + 1) % kSampleCount;
    m_aSamples[m_iNewest] = {fError, fDt};
    if (m_iCount < kSampleCount)
        ++m_iCount;

    // Integral over the last PIDIntegralDuration seconds, newest sample first; the sample
    // that straddles the window's start counts for the part inside it.
    const float fWindow = m_pSettings ? m_pSettings->m_fPIDIntegralDuration : 0.f;
    float fBudget = fWindow;
    float fIntegral = 0.f;
    int iUsed = 0;
    for (int i = m_iNewest; iUsed < m_iCount && fBudget > 0.f; ++iUsed) {
        const Sample& sample = m_aSamples[i];
        if (sample.fDt <= fBudget) {
            fIntegral += sample.fDt * sample.fError;
            fBudget -= sample.fDt;
        } else {
            fIntegral += fBudget * sample.fError;
            fBudget = 0.f;
        }
        // one back round the ring (a division every step cost more than the sums)
        i = i > 0 ? i - 1 : kSampleCount - 1;
    }
    // A full ring that still does not cover the window stands for the whole of it.
    if (iUsed == m_iCount && m_iCount == kSampleCount && fBudget > 0.f && fWindow - fBudget > 0.f)
        fIntegral *= fWindow / (fWindow - fBudget);
    m_fIntegral = fIntegral;
    m_fAccumulatedError += std::fabs(fError);
}

float Va2AiPid::GetDerivative() const
{
    if (m_iCount < 2)
        return 0.f;
    const Sample& newest = m_aSamples[m_iNewest];
    if (newest.fDt > 0.001f)
        return (newest.fError - m_aSamples[m_iPrevious].fError) / newest.fDt;
    return 999999.f;
}

float Va2AiPid::GetOutput() const
{
    if (m_iCount == 0 || !m_pSettings)
        return 0.f;
    return m_pSettings->m_fPIDDerivate * GetDerivative() + m_pSettings->m_fPIDIntegral * m_fIntegral +
           m_pSettings->m_fPIDProportionnal * m_aSamples[m_iNewest].fError;
}
