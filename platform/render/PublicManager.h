#pragma once
// The crowd manager: the spectators placed along a stage. Headless it keeps how many
// spectator actors it may show at once.
namespace Brenmor::GameServices {

class PublicManager {
public:
    static constexpr int kDefaultMaxActors = 30;

    // Spectator actors shown at once, >= 0 (a negative value is taken as 0).
    static int GetMaxActors();
    static void SetMaxActors(int iMaxActors);
    // Back to the start-up limit (tests).
    static void Reset();
};

} // namespace Brenmor::GameServices
