#include "game/profile/QorProfile.h"

#include "platform/engine/GameEngine.h"

// Placeholder bodies: the save record is being filled in.
QorProfile::QorProfile() = default;
QorProfile::~QorProfile() = default;

QorProfile* QorProfile::Get()
{
    Brenmor::Game::GameEngine* pEngine = Brenmor::Game::GameEngine::s_pInstance;
    return pEngine ? dynamic_cast<QorProfile*>(pEngine->GetProfile()) : nullptr;
}

void QorProfile::SetGameMode(int eMode) { m_eGameMode = eMode; }
void QorProfile::UnlockAchievement(int iUser, int iId) {}
