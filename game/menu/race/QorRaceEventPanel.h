#pragma once
// The weekly event's panel of the in-race menus (the pause menu and the start line's menu):
// the race's event as the weekly menu shows it, its countdown, and the event board's best
// score and the player's own once the boards answer.
namespace Brenmor::Graphics {
class FlashRenderer;
}

class QorRaceEventPanel {
public:
    // Fills the panel with the race manager's current event.
    static void Fill(Brenmor::Graphics::FlashRenderer* pPanel);
    // Asks the boards for the event's best score and the player's own; false when there are
    // no boards to ask.
    static bool AskScores();
    // Each frame while the panel shows: the countdown ("Compteur_Restant"), and while
    // bScoresRequested the scores answered so far ("TXT_ScoreOnline" and "TXT_TempsOnline"
    // the best, "TXT_ScorePersonnel" and "TXT_TempsPersonnel" the player's own); the flag
    // clears once neither is awaited. iLastMinutes keeps the minutes the countdown showed.
    static void Update(Brenmor::Graphics::FlashRenderer* pPanel, int& iLastMinutes, bool& bScoresRequested);
};
