#include "game/vehicle/wear/QorWatCarModifiers.h"

#include "game/hud/QorHUD.h"
#include "runtime/racing/hud/Va2BaseHUD.h"

void QorWatCarModifiers::Accumulate(int iType, float fAmount)
{
    if (iType >= 0 && iType < kTypeCount)
        m_afSums[iType] += fAmount;
}

void QorWatCarModifiers::ApplyChanges()
{
    for (int iType = 0; iType < kTypeCount; ++iType) {
        if (m_afSums[iType] != m_afAppliedSums[iType]) {
            Apply(iType, false);
            m_afAppliedSums[iType] = m_afSums[iType];
        }
        m_afSums[iType] = 0.f;
    }
}

void QorWatCarModifiers::Apply(int iType, bool bReset)
{
    if (iType < 0 || iType >= kTypeCount)
        return;
    if (bReset) {
        m_afSums[iType] = 0.f;
        m_afAppliedSums[iType] = 0.f;
    }
    const float fSum = m_afSums[iType];
    if (iType == kElectronic) {
        QorHUD* pHud = dynamic_cast<QorHUD*>(Va2BaseHUD::s_pInstance);
        if (!pHud)
            return;
        QorHUD::OnPaceNoteWear(fSum); // the pace-note signs go and come back with the radio
        // between half and full wear the radio keeps its state, so it does not flicker
        if (fSum >= 1.f)
            pHud->m_bCopilotRadio = false;
        else if (fSum < 0.5f)
            pHud->m_bCopilotRadio = true;
    }
}
