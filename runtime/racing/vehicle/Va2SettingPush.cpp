/*
 * Builds setting paths into a fixed buffer and writes single values to the racing setting tree,
 * finding each setting's id by its path first.
 */
#include "runtime/racing/vehicle/Va2SettingPush.h"

#include <cstdio>

#include "platform/engine/GameContext.h"
#include "runtime/racing/settings/Va2SettingMgr.h"

namespace Va2SettingPush {

bool IsComponentSkip()
{
    const Brenmor::Game::GameContext* pContext = Brenmor::Game::GameContext::s_pInstance;
    return pContext && pContext->IsComponentSkip();
}

std::string MakePath(const std::string& sPrefix, const char* pKeyFormat)
{
    char acPath[256];
    std::snprintf(acPath, sizeof(acPath), pKeyFormat, sPrefix.c_str());
    return acPath;
}

std::string MakePath(const std::string& sPrefix, const char* pKeyFormat, int iIndex)
{
    char acPath[256];
    // The format must name the prefix before the index, as the arguments go in that order: "Car"
    // with "%s.SpeedRef.%d" and 2 gives "Car.SpeedRef.2".
    std::snprintf(acPath, sizeof(acPath), pKeyFormat, sPrefix.c_str(), iIndex);
    return acPath;
}

void PushFloat(const std::string& sPath, float fValue)
{
    if (Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance())
        pMgr->SetFloat(pMgr->GetID(sPath), fValue);
}

void PushInt(const std::string& sPath, int iValue)
{
    if (Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance())
        pMgr->SetInt(pMgr->GetID(sPath), iValue);
}

} // namespace Va2SettingPush
