/*
 * Prints a prefix into a key format and uses the resulting text to declare, write or read one
 * setting in the Va2SettingMgr singleton. Va2SettingPrefix holds text made from an actor's name,
 * with its parent's name in front if wanted. Every call rebuilds its key and looks it up again, so
 * no setting ID is kept here. Without a manager, writes and declarations do nothing and reads give
 * 0.
 */
#include "runtime/racing/race/Va2SettingPush.h"

#include <cstdio>
#include <cstring>

#include "platform/engine/GameContext.h"
#include "platform/object/Actor.h"
#include "runtime/racing/settings/Va2SettingMgr.h"

namespace {

// A null actor gives an empty string, so the %s in a format still gets a valid pointer.
const char* ActorName(const Brenmor::GameServices::Actor* pActor)
{
    return pActor ? pActor->GetName().c_str() : "";
}

// snprintf cuts at the buffer's end and always terminates: a long actor name gives a cut
// prefix, never an overflow.
void FormatOne(char* pOut, size_t uSize, const char* pFormat, const char* pFirst)
{
    std::snprintf(pOut, uSize, pFormat, pFirst);
}

} // namespace

void Va2SettingPrefix::Build(const char* pFormat, const Brenmor::GameServices::Actor* pActor)
{
    FormatOne(m_acText, sizeof(m_acText), pFormat, ActorName(pActor));
}

// The format needs two %s, parent first. For an actor "Post" without a parent, "%s_%s" gives
// "_Post".
void Va2SettingPrefix::BuildWithParent(const char* pFormat, const Brenmor::GameServices::Actor* pActor)
{
    const char* pParentName = pActor && pActor->GetParent() ? ActorName(pActor->GetParent()) : "";
    std::snprintf(m_acText, sizeof(m_acText), pFormat, pParentName, ActorName(pActor));
}

namespace Va2SettingPush {

// IsComponentSkip is true while the level is being edited, so declared settings are live only
// then.
bool IsLive(bool bDeclared)
{
    const Brenmor::Game::GameContext* pContext = Brenmor::Game::GameContext::s_pInstance;
    return bDeclared && pContext && pContext->IsComponentSkip();
}

void FormatKey(char* pOut, size_t uSize, const char* pKeyFormat, const char* pPrefix)
{
    FormatOne(pOut, uSize, pKeyFormat, pPrefix ? pPrefix : "");
}

void PushFloat(const char* pPrefix, const char* pKeyFormat, float fValue)
{
    Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance();
    if (!pMgr)
        return;
    // Keys are cut at 255 characters: two that differ only after that reach the same setting.
    char acKey[256];
    FormatKey(acKey, sizeof(acKey), pKeyFormat, pPrefix);
    pMgr->SetFloat(pMgr->GetID(acKey), fValue);
}

void PushInt(const char* pPrefix, const char* pKeyFormat, int iValue)
{
    Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance();
    if (!pMgr)
        return;
    char acKey[256];
    FormatKey(acKey, sizeof(acKey), pKeyFormat, pPrefix);
    pMgr->SetInt(pMgr->GetID(acKey), iValue);
}

void Declare(const char* pPrefix, const char* pKeyFormat, int iType, float fDefault, float fStep, float fMin,
             float fMax)
{
    Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance();
    if (!pMgr)
        return;
    char acKey[256];
    FormatKey(acKey, sizeof(acKey), pKeyFormat, pPrefix);
    pMgr->AddSetting(acKey, iType, fDefault, fStep, fMin, fMax);
}

// A result of 0 can also mean that there is no manager.
float ReadFloat(const char* pPrefix, const char* pKeyFormat)
{
    Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance();
    if (!pMgr)
        return 0.f;
    char acKey[256];
    FormatKey(acKey, sizeof(acKey), pKeyFormat, pPrefix);
    return pMgr->GetFloat(pMgr->GetID(acKey));
}

int ReadInt(const char* pPrefix, const char* pKeyFormat)
{
    Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance();
    if (!pMgr)
        return 0;
    char acKey[256];
    FormatKey(acKey, sizeof(acKey), pKeyFormat, pPrefix);
    return pMgr->GetInt(pMgr->GetID(acKey));
}

} // namespace Va2SettingPush
