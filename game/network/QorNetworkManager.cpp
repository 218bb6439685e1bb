#include "game/network/QorNetworkManager.h"

#include "game/app/QorGameEngine.h"
#include "game/hud/QorMultiTalkOverlay.h"

void QorNetworkManager::CBNetwork_EveryOneReady_Done()
{
    if (QorMultiTalkOverlay* pOverlay = g_pQorGameEngine ? g_pQorGameEngine->GetMultiTalkOverlay() : nullptr)
        pOverlay->RefreshPlayers();
}
