#pragma once
// The career record: who the player is, where the player stands in the calendar, the
// season's results of every team, the manufacturers' tallies, the signed contract and the
// car setup. Two of them live in the profile's save record (career and season), each
// saved as exactly 440,380 bytes through Write and Read.
#include <array>
#include <cstdint>
#include <vector>

#include "game/career/QorContractTeam.h"
#include "game/profile/QorCarSetup.h"
#include "game/profile/QorCareerPlayerInfo.h"

class QorByteWriter;
class QorByteReader;
class TeamData;

// One special of one team's rally, 16 bytes.
struct QorCareerSpecialResult {
    uint8_t m_uSlot = 0;     // index of the result slot that holds it
    uint32_t m_uTime = 0;    // ms, 0 when unplayed
    uint32_t m_uPenalty = 0; // ms
    uint8_t m_uRetired = 0;  // 1 = retired
};

// One rally of one team, 260 bytes.
struct QorCareerRallyResult {
    static constexpr int kSpecialCount = 15; // playlist positions
    std::array<QorCareerSpecialResult, kSpecialCount> m_aSpecials;
    uint8_t m_uSlot = 0;
    uint32_t m_uTotal = 0;        // ms: time + penalty of the specials stored so far
    uint32_t m_uExtraPenalty = 0; // ms given outside the specials
    uint32_t m_uPoints = 0;
    uint32_t m_uPowerStagePoints = 0;
};

// One team's season, 3,388 bytes.
struct QorCareerTeamResults {
    static constexpr int kRallyCount = 13;
    std::array<QorCareerRallyResult, kRallyCount> m_aRallies;
    uint8_t m_uSlot = 0;
    uint32_t m_uSeasonPoints = 0;
};

// One manufacturer's tallies in one championship, 108 bytes.
struct QorCareerManufacturerResults {
    std::array<uint32_t, 13> m_auBestScore{};   // per rally
    std::array<uint32_t, 13> m_auSecondScore{}; // per rally
    uint32_t m_uTotal = 0;
};

class QorCareerData {
public:
    static constexpr uint8_t kNone = 255;
    static constexpr uint32_t kByteSize = 440380;
    static constexpr int kSlotCount = 128;        // slot i = team i; the career player uses 127
    static constexpr int kChampionshipCount = 3;
    static constexpr int kAllChampionships = 3;     // a championship filter taking every team
    static constexpr int kManufacturerCount = 12;

    // QorCareerState values whose meaning decides validity.
    enum State : uint8_t {
        Uninitialized = 0, SetupPlayer = 1, FirstLesson = 2, InitDifficulty = 3, ChooseContract = 4,
        HeadQuarters = 5, Podium = 11, SeasonPodium = 12,
    };

    QorCareerData();

    // Current rally index and playlist position of the current special, 255 when none.
    int GetCurrentRally() const { return m_uCurrentRally; }
    int GetCurrentSpecial() const { return m_uCurrentSpecial; }

    // Identity, calendar, results, manufacturers and contract back to a new career; the
    // state and the seasons count go to 0. The restarts byte and the car setup stay.
    void Reset();
    // The same reset keeping the state and the seasons count, then takes the identity
    // when its nationality is below 80 and its selector below 3.
    void ResetWithIdentity(const QorCareerPlayerInfo& identity);
    // Every result slot stamped with its index and zeroed; every manufacturer tally 0.
    void ResetSeasonResults();
    // States 0, 1, 2 and 4 always; 5..12 with a player, a calendar position and a valid
    // contract; anything else never.
    bool IsValid() const;
    // Empties the contract, then takes the offer when it is valid.
    void SignContract(const QorContractTeam& offer);
    // The contracts offered for this record's next season (the race manager's teams); empty
    // without a race manager.
    std::vector<QorContractTeam> GenerateContractOffers() const;

    // ---- Result slots and their teams ----
    // The slot holding the career player's results (a season keeps them in the contract team's).
    static constexpr int kPlayerSlot = kSlotCount - 1;
    // The slot of the player's results: 127, in a season the contract team's own slot.
    int GetPlayerSlot() const;
    // The team whose car a slot's results belong to: the contract team for the career
    // player's slot, the team at that position of the team factory otherwise; null when none.
    const TeamData* GetSlotTeam(int iSlot) const;
    // The QorChampionships value of the player's contract team; 3 (all) without one.
    int GetPlayerChampionship() const;
    // Teams of the team factory that drive seasons: all but the last four, and never the
    // career player's slot.
    static int GetSeasonTeamCount();

    // ---- Results of a special (QorCareerResults.cpp) ----
    // Time penalty of a retirement: a retired crew is classified one minute behind the fastest.
    static constexpr uint32_t kRetirementPenalty = 60000;
    // Stores the player's result of the special at playlist position iSpecial of rally iRally;
    // the rally's total follows.
    void SetPlayerSpecialResult(int iSpecial, uint32_t uTime, uint32_t uPenalty, int iRally, bool bRetired);
    // Retires the slot from the special: its time becomes the fastest positive total of the
    // championship's classification of the special, with the retirement penalty.
    void RetireTeamFromSpecial(int iSlot, int iRally, int iSpecial, int eChampionship);
    // The player gave up the current special: rivals get their times, and the player the
    // fastest total of the player's championship plus the retirement penalty.
    void RetirePlayerFromSpecial();
    // Writes every rival team's time of the special at playlist position iSpecial of the rally
    // at iRally (rally factory), drawn against the player's time and the profile's difficulty,
    // then the rivals' retirements.
    static void GenerateRivalTimes(QorCareerData& record, int iRally, int iSpecial);
    // Removes every team's result of the current special (before it is driven again).
    void ClearCurrentSpecialResults();
    // 0-based position of the player in the current special among the teams of the player's
    // championship (3 without a contract team); a player without a time is behind everyone
    // who has one.
    int GetPlayerSpecialPosition() const;
    // The player's current-rally total with its extra penalty (ms); 0 without a current rally.
    uint32_t GetPlayerRallyTotalTime() const;

    // ---- Points of a rally (QorCareerScoring.cpp) ----
    // Rally points by place: 25, 18, 15, 12, 10, 8, 6, 4, 2, 1.
    static constexpr std::array<uint32_t, 10> kRallyPoints{25, 18, 15, 12, 10, 8, 6, 4, 2, 1};
    // Power-stage points by place in the rally's last special: 3, 2, 1.
    static constexpr std::array<uint32_t, 3> kPowerStagePoints{3, 2, 1};
    // Gives the rally's drivers' points, power-stage points and manufacturers' counted scores
    // in every championship, replacing what the rally gave before; only crews with a time
    // there are placed.
    void ScoreRally(int iRally);
    // Rally totals, season points and manufacturer totals from what they add up.
    void RecomputeTotals();

    // ---- Classifications and standings of the season (QorCareerStandings.cpp) ----
    // One classified team: its key (ms for a special or a rally, points for standings) and
    // result slot.
    struct ClassifiedEntry {
        uint32_t uKey = 0;
        int iSlot = 0;
    };
    // The special's classification among the teams of a championship (3: all) that drive the
    // rally, by time + penalty; the player comes after rivals of the same total, and an
    // unplayed total (0) sorts first.
    std::vector<ClassifiedEntry> BuildSpecialClassification(int iRally, int iSpecial, int eChampionship) const;
    // The rally's classification after its first iSpecials playlist positions, by total time
    // with the extra penalty; the same selection and ties.
    std::vector<ClassifiedEntry> BuildRallyClassification(int iRally, int iSpecials, int eChampionship) const;
    // Driver standings of a championship (empty for 3): points, then the count of 25-point,
    // 18-point ... results, then rallies driven, then the smaller total time, then list order.
    std::vector<ClassifiedEntry> BuildDriverStandings(int eChampionship) const;
    // Manufacturer standings (QOR and QOR2 only), as positions in the race manager's team
    // groups: total, then the count of rallies of best score 25, 18 ..., then list order.
    std::vector<int> BuildManufacturerStandings(int eChampionship) const;
    // 0-based places of the player's team (the classification's length when absent): in the
    // rally after all its specials, in the drivers' and in the manufacturers' championship.
    int GetPlayerRallyPosition(int iRally) const;
    int GetPlayerChampionshipPosition() const;
    int GetPlayerManufacturerPosition() const;
    // 0-based place of a slot in a time classification: unplayed entries (key 0) are behind
    // every entry with a time; the length when the slot is absent.
    static int GetTimedPlace(const std::vector<ClassifiedEntry>& entries, int iSlot);

    // Exactly kByteSize little-endian bytes. Reading takes a record only when every index,
    // stamp, name, flag and ratio in it is one the game can have written (the totals are
    // recomputed from the specials); a record that is not is logged, left out and marks the
    // stream damaged, so the save it came in is refused whole.
    static constexpr uint32_t kMaxResultTime = 24u * 3600u * 1000u; // ms, a day
    // Exactly kByteSize little-endian bytes.
    void Write(QorByteWriter& writer) const;
    void Read(QorByteReader& reader);

    QorCareerPlayerInfo m_PlayerInfo;
    uint8_t m_uCurrentRally = kNone;    // rally index, 255 = none
    uint8_t m_uCurrentSpecial = kNone;  // playlist position, 255 = none
    uint8_t m_uWeather = kNone;         // QorWeather value of the coming special, 255 = none
    uint8_t m_uRestartsUsed = 0;        // in the current special
    // Held on the heap: 433,664 bytes of results would not fit a stack frame comfortably.
    std::vector<QorCareerTeamResults> m_aTeamResults;
    std::array<std::array<QorCareerManufacturerResults, kManufacturerCount>, kChampionshipCount> m_aManufacturers;
    QorContractTeam m_Contract;
    QorCarSetup m_CarSetup;             // {15, fifteen 4s} when new
    uint8_t m_uState = Uninitialized;   // QorCareerState value
    uint32_t m_uSeasons = 0;            // completed career seasons

    // Every field within what Read takes; logs the first that is not.
    bool HoldsOnlyLegalValues() const;

private:
    void ResetKeepingProgress();
};
