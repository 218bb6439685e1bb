/*
 * Carries numbers between components and the setting tree by path: a key format is filled with a
 * prefix, the manager turns the path into an id, and the value is declared, written or read. The
 * manager is looked up on each call; without one, writes do nothing and reads give 0. The push and
 * declare functions do not consult IsLive or HasNoSettings, so that check is left to the caller.
 */
#include "runtime/racing/settings/Va2SettingPush.h"

#include <cstdio>

#include "platform/engine/GameContext.h"
#include "platform/object/Actor.h"
#include "runtime/racing/settings/Va2SettingMgr.h"

namespace {

const char* ActorName(const Brenmor::GameServices::Actor* pActor)
{
    return pActor ? pActor->GetName().c_str() : "";
}

const char* OrEmpty(const char* pText)
{
    // MakePath takes a std::string, which must not be built from a null pointer.
    return pText ? pText : "";
}

} // namespace

// snprintf cuts at the buffer's end and always terminates: a long actor name gives a cut
// prefix, never an overflow.
void Va2SettingPrefix::Build(const char* pFormat, const Brenmor::GameServices::Actor* pActor)
{
    std::snprintf(m_acText, sizeof(m_acText), pFormat, ActorName(pActor));
}

void Va2SettingPrefix::BuildWithParent(const char* pFormat, const Brenmor::GameServices::Actor* pActor)
{
    // An actor "Cam" without a parent turns "%s.SpringCam.%s" into ".SpringCam.Cam".
    const char* pParentName = pActor && pActor->GetParent() ? ActorName(pActor->GetParent()) : "";
    std::snprintf(m_acText, sizeof(m_acText), pFormat, pParentName, ActorName(pActor));
}

namespace Va2SettingPush {

bool HasNoSettings(const Brenmor::GameServices::Actor* pActor)
{
    return pActor && (pActor->GetFlags() & kActorFlagNoSettings);
}

bool IsComponentSkip()
{
    const Brenmor::Game::GameContext* pContext = Brenmor::Game::GameContext::s_pInstance;
    return pContext && pContext->IsComponentSkip();
}

bool IsLive(bool bDeclared)
{
    return bDeclared && IsComponentSkip();
}

std::string MakePath(const std::string& sPrefix, const char* pKeyFormat)
{
    // Declare and the prefix forms of push and read all build their path here, so an overlong one
    // is cut alike and still gives the same id.
    char acPath[256];
    std::snprintf(acPath, sizeof(acPath), pKeyFormat, sPrefix.c_str());
    return acPath;
}

std::string MakePath(const std::string& sPrefix, const char* pKeyFormat, int iIndex)
{
    char acPath[256];
    // The format must take the string first and the integer second: "Car" with "%s.SpeedRef.%d"
    // and 3 gives "Car.SpeedRef.3".
    std::snprintf(acPath, sizeof(acPath), pKeyFormat, sPrefix.c_str(), iIndex);
    return acPath;
}

void PushFloat(const std::string& sPath, float fValue)
{
    // The manager's SetFloat does not clamp, so a value outside the declared range is stored as
    // given.
    if (Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance())
        pMgr->SetFloat(pMgr->GetID(sPath), fValue);
}

void PushInt(const std::string& sPath, int iValue)
{
    if (Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance())
        pMgr->SetInt(pMgr->GetID(sPath), iValue);
}

void PushFloat(const char* pPrefix, const char* pKeyFormat, float fValue)
{
    PushFloat(MakePath(OrEmpty(pPrefix), pKeyFormat), fValue);
}

void PushInt(const char* pPrefix, const char* pKeyFormat, int iValue)
{
    PushInt(MakePath(OrEmpty(pPrefix), pKeyFormat), iValue);
}

void Declare(const char* pPrefix, const char* pKeyFormat, int iType, float fDefault, float fStep, float fMin,
             float fMax)
{
    if (Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance())
        pMgr->AddSetting(MakePath(OrEmpty(pPrefix), pKeyFormat), iType, fDefault, fStep, fMin, fMax);
}

float ReadFloat(const char* pPrefix, const char* pKeyFormat)
{
    Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance();
    // A result of 0 may be a real value or a missing manager; the caller cannot tell which.
    return pMgr ? pMgr->GetFloat(pMgr->GetID(MakePath(OrEmpty(pPrefix), pKeyFormat))) : 0.f;
}

int ReadInt(const char* pPrefix, const char* pKeyFormat)
{
    Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance();
    return pMgr ? pMgr->GetInt(pMgr->GetID(MakePath(OrEmpty(pPrefix), pKeyFormat))) : 0;
}

} // namespace Va2SettingPush
