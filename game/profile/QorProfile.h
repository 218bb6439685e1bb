#pragma once
// The player profile: the engine's desktop profile with the game's save record.
#include "platform/profile/ProfileWin32.h"

class QorProfile : public Brenmor::Game::ProfileWin32 {
public:
    QorProfile();
    ~QorProfile() override;

    // The game-engine object's profile, or null.
    static QorProfile* Get();

    // Records the current mode (MODE_NONE again refreshes the presence).
    void SetGameMode(int eMode);
    int GetGameMode() const { return m_eGameMode; }
    // Unlocks an achievement (1..37) for the user.
    void UnlockAchievement(int iUser, int iId);

private:
    int m_eGameMode = 0;
};
