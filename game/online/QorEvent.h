#pragma once
// The weekly challenge's event as the event server describes it: the race manager keeps the
// current one. Id above 0 when an event is set.
#include <string>
#include <utility>
#include <vector>

struct QorEvent {
    int m_iId = 0;                  // "Id"; above 0 when an event is set
    std::string m_sUid;             // "Uid"
    int m_eLeaderboardTable = 75;   // QorLeaderboardTable value of the event's board
    bool m_bTimeAttack = false;     // "TimeAttack"
    bool m_bLimitedTryPerDay = false; // "LimitedTryPerDay": one try a day, asked of the server
    bool m_bHandBreakDisable = false; // "HandBreakDisable"
    bool m_bCoDriverDisable = false;  // "CoDriverDisable"
    bool m_bNoScore = false;          // the score panel stays hidden
    // A points-based event (not time attack): the start score, the drain and the rates
    // (points per metre driven, per percent of the car's health lost; any sign).
    int m_iInitialScore = 0;          // "InitialScore"
    int m_iMalusPerSeconde = 0;       // "MalusPerSeconde", points per second
    int m_iJumpDistancePoints = 0;    // "JumpDistancePoints"
    int m_iDriftDistancePoints = 0;   // "DriftDistancePoints"
    int m_iOffRoadDistancePoints = 0; // "OffRoadDistancePoints"
    int m_iDamagePoints = 0;          // "DamagePoints"
    // Titles by language name ("english", ...), in the server's order.
    std::vector<std::pair<std::string, std::u16string>> m_aTitles;

    bool IsSet() const { return m_iId > 0; }
    // The title in the language, else the first title, else empty.
    std::u16string GetLocalizedTitle(const std::string& sLanguage) const
    {
        for (const auto& [sName, sTitle] : m_aTitles)
            if (sName == sLanguage)
                return sTitle;
        return m_aTitles.empty() ? std::u16string() : m_aTitles.front().second;
    }
};
