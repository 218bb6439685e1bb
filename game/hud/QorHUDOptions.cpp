#include "game/hud/QorHUD.h"

#include "game/profile/QorProfile.h"

using namespace Brenmor;

uint32_t QorHUD::GetHudOptions()
{
    // The HUD reads the low byte of the profile's value; without a profile every element shows.
    const QorProfile* pProfile = QorProfile::Get();
    return pProfile ? pProfile->GetRecord().m_Options.m_uHudMask & 0xffu : QorProfileOptions::kAllHudElements;
}

bool QorHUD::IsOptionOn(QorHudOptionItem eItem) { return (GetHudOptions() >> eItem) & 1u; }

void QorHUD::ApplyHudOptions(uint32_t uOptions)
{
    QorHUD* pHud = GetInstance();
    if (!pHud)
        return;
    auto isOn = [uOptions](QorHudOptionItem eItem) { return ((uOptions >> eItem) & 1u) != 0; };
    if (const FlashPtr& pTime = pHud->m_chrono.pTime) {
        if (isOn(eHudOptionItemTimer))
            pTime->AutoPlay("idle", MakeCallback([](QorHUD& hud) { hud.RefreshPenaltyDisplay(); }));
        else
            pTime->Stop();
    }
    const int iSector = pHud->m_iDisplayedSector;
    if (!isOn(eHudOptionItemProgressBar)) {
        for (int i = 0; i <= iSector && i < kSectorCount; ++i)
            if (pHud->m_progress.apGauges[i])
                pHud->m_progress.apGauges[i]->Stop();
        for (const FlashPtr& pMark : pHud->m_progress.apMarks)
            if (pMark)
                pMark->Stop();
        if (pHud->m_pSnapshot)
            pHud->m_pSnapshot->Stop();
        return;
    }
    if (pHud->m_progress.pBar)
        pHud->m_progress.pBar->AutoPlay("idle");
    // A passed sector shows as won when the bar comes back: its split is not kept.
    for (int i = 0; i < iSector && i < kSectorCount; ++i)
        if (pHud->m_progress.apGauges[i])
            pHud->m_progress.apGauges[i]->AutoPlay("success");
    if (pHud->m_pSnapshot)
        pHud->m_pSnapshot->AutoPlay("normal");
}
