#include "runtime/racing/ai/Va2AiPid.h"

#include <algorithm>
#include <cmath>

#include "runtime/racing/ai/Va2AISettings.h"

void Va2AiPid::Reset()
{
    m_iNewest = -1;
    m_iPrevious = -1;
    m_iCount = 0;
    m_fIntegral = 0.f;
    m_iSameDtRun = 0;
}

bool Va2AiPid::IntegrateSteady(float fWindow, float& fIntegral, int& iUsed, float& fBudget)
{
    const float fDt = m_aSamples[m_iNewest].fDt;
    if (!(fWindow > 0.f) || !std::isfinite(fWindow))
        return false;
    if (!m_walk.bKnown || m_walk.fWindow != fWindow || m_walk.fDt != fDt) {
        // the general loop's budget steps, on samples of this dt
        float fRest = fWindow;
        int iWhole = 0;
        while (iWhole < kSampleCount && fRest > 0.f && fDt <= fRest) {
            fRest -= fDt;
            ++iWhole;
        }
        m_walk = {fWindow, fDt, iWhole, fRest, true};
    }
    const int iWhole = std::min(m_walk.iWhole, m_iCount);
    // the whole samples, and the one cut at the window's start when there is one
    const bool bCut = m_iCount > m_walk.iWhole && m_walk.fRest > 0.f;
    if (m_iSameDtRun < iWhole + (bCut ? 1 : 0))
        return false;
    // Newest first as the general walk adds them, in the two runs the ring holds them in (down
    // from the newest, then down from the ring's end): every sample's dt is fDt.
    float fSum = 0.f;
    const int iFirstRun = std::min(iWhole, m_iNewest + 1);
    for (int i = m_iNewest; i > m_iNewest - iFirstRun; --i)
        fSum += fDt * m_aSamples[i].fError;
    for (int i = kSampleCount - 1; i > kSampleCount - 1 - (iWhole - iFirstRun); --i)
        fSum += fDt * m_aSamples[i].fError;
    if (bCut) {
        const int iCut = m_iNewest - iWhole;
        fSum += m_walk.fRest * m_aSamples[iCut >= 0 ? iCut : iCut + kSampleCount].fError;
        iUsed = iWhole + 1;
        fBudget = 0.f;
    } else {
        iUsed = iWhole;
        // the budget left matters only once the ring is full, when all of it was walked
        fBudget = m_walk.fRest;
    }
    fIntegral = fSum;
    return true;
}

void Va2AiPid::Update(float fError, float fDt)
{
    if (!(fDt > 0.f))
        return;
    m_iPrevious = m_iNewest;
    m_iNewest = (m_iNewest + 1) % kSampleCount;
    m_aSamples[m_iNewest] = {fError, fDt};
    m_iSameDtRun = m_iCount > 0 && m_iSameDtRun > 0 && m_aSamples[m_iPrevious].fDt == fDt
                       ? std::min(m_iSameDtRun + 1, kSampleCount)
                       : 1;
    if (m_iCount < kSampleCount)
        ++m_iCount;

    // Integral over the last PIDIntegralDuration seconds, newest sample first; the sample
    // that straddles the window's start counts for the part inside it.
    const float fWindow = m_pSettings ? m_pSettings->m_fPIDIntegralDuration : 0.f;
    float fBudget = fWindow;
    float fIntegral = 0.f;
    int iUsed = 0;
    // At a steady frame rate the window's walk is known: only the sums remain.
    if (!IntegrateSteady(fWindow, fIntegral, iUsed, fBudget)) {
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
