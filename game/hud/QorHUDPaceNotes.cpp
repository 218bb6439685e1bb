#include "game/hud/QorHUDPaceNotes.h"

#include "game/hud/QorHUD.h"

void QorHUD::ShowPaceNotes(const std::vector<std::string>& signs, const Brenmor::Math::Vector3& triggerPos, QorHUD* pHud,
                           const std::vector<std::string>& texts, const std::vector<float>& distances)
{
    if (!pHud)
        return;
    pHud->m_paceNoteCalls.push_back({signs, texts, distances, triggerPos, -1});
}

void QorHUD::OnPaceNoteTriggered(QorHUD* pHud, const std::vector<float>& distances,
                                 const Brenmor::Math::Vector3& triggerPos, int iNoteIndex)
{
    if (!pHud)
        return;
    pHud->m_paceNoteCalls.push_back({{}, {}, distances, triggerPos, iNoteIndex});
}
