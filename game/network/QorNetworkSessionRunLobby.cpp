// The lobby part of a session run: the stage the host chooses (through the lobby menu when
// it is up, as the player's buttons would), readiness, and the menu's player lines told.
#include <algorithm>

#include "game/career/QorCareerManager.h"
#include "game/enums/QorWeatherEnums.h"
#include "game/menu/frontend/QorLobby.h"
#include "game/menu/frontend/QorMain.h"
#include "game/menu/frontend/QorRaceSelection.h"
#include "game/network/QorNetworkManager.h"
#include "game/network/QorNetworkSessionRun.h"
#include "game/race/QorRaceManager.h"
#include "platform/core/WString.h"
#include "platform/gui/QMUGuiManager.h"
#include "runtime/online/RaknetRPC.h"

using namespace Brenmor;

void QorNetworkSessionRun::TellLobbyMenu()
{
    // the player lines of the lobby menu, as the player sees them
    const QorLobby* pLobby = OpenLobby();
    if (!pLobby)
        return;
    std::string sNames;
    for (int i = 0; i < Network::kNetworkSlotCount; ++i) {
        const std::string sName = Core::WideToUtf8(pLobby->GetShownName(i));
        if (!sName.empty())
            sNames += (sNames.empty() ? "" : ", ") + sName;
    }
    Tell("  lobby menu: %s", sNames.empty() ? "no player shown" : sNames.c_str());
}

QorLobby* QorNetworkSessionRun::OpenLobby() const
{
    QorLobby* pLobby = QorMain::s_pInstance ? QorMain::s_pInstance->GetLobbyMenu() : nullptr;
    const QMUGuiManager* pGui = QMUGuiManager::GetInstance();
    return pLobby && pGui && pGui->GetTopMenu() == pLobby ? pLobby : nullptr;
}

void QorNetworkSessionRun::ToggleReady()
{
    // the player's ready button on the lobby menu when it is up
    if (QorLobby* pLobby = OpenLobby())
        pLobby->ToggleReady();
    else
        m_manager.ToggleReady();
}

void QorNetworkSessionRun::ChangeStage()
{
    m_bStageChanged = true;
    QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    if (!pRaces || pRaces->m_iRallyIndex < 0)
        return;
    // the next special after the selected one, in the race manager's order, that can be driven
    const int iRallies = static_cast<int>(pRaces->GetRallyCount());
    int iRally = pRaces->m_iRallyIndex;
    int iSpecial = pRaces->m_iSpecialIndex + 1;
    for (int iStep = 0; iStep <= iRallies; ++iStep) {
        const RallyData* pRally = pRaces->GetRallyDataByIndex(iRally);
        if (QorCareerManager::IsDrivable(pRally) && pRally->GetSpecialData(iSpecial))
            break;
        iRally = (iRally + 1) % std::max(iRallies, 1);
        iSpecial = 0;
    }
    const RallyData* pChosen = pRaces->GetRallyDataByIndex(iRally);
    if (!QorCareerManager::IsDrivable(pChosen) || !pChosen->GetSpecialData(iSpecial))
        return;
    if (iRally == pRaces->m_iRallyIndex && iSpecial == pRaces->m_iSpecialIndex)
        return;
    // the lobby's stage choice, as the host's race submenu validates it
    QorRaceSelection selection;
    selection.m_iRally = iRally;
    selection.m_iSpecial = iSpecial;
    selection.m_eTimeOfDay = static_cast<int>(QorTimeofDay::Evening);
    selection.m_eWeather = static_cast<int>(QorWeather::Clear);
    QorLobby* pLobby = OpenLobby();
    if (!pLobby || !pLobby->ChooseSpecial(selection)) {
        Tell("%s: the lobby menu is not up; the stage stays", m_pTag);
        return;
    }
    Tell("  stage changed: %s", StageName().c_str());
    m_sLobbyStage = StageName();
}

void QorNetworkSessionRun::ChooseStage()
{
    QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    if (!pRaces)
        return;
    if (!QorCareerManager::IsDrivable(pRaces->GetCurrentRallyData()) || !pRaces->GetCurrentSpecialData()) {
        for (uint32_t i = 0; i < pRaces->GetRallyCount(); ++i) {
            const RallyData* pRally = pRaces->GetRallyDataByIndex(static_cast<int>(i));
            if (QorCareerManager::IsDrivable(pRally) && pRally->GetSpecialData(0)) {
                pRaces->SetRaceSelection(static_cast<int>(i), 0, QorTimeofDay::Dawn, QorWeather::Clear);
                break;
            }
        }
    }
    const RallyData* pRally = pRaces->GetCurrentRallyData();
    if (!pRally) {
        Tell("%s: no stage to race in this data folder", m_pTag);
        return;
    }
    Tell("  stage: %s", StageName().c_str());
    if (Network::RaknetRPC* pRpc = m_manager.GetRpc())
        pRpc->QorRPC_LobbyTrack_Send(&m_manager, false);
}
