#pragma once
// Whether a finish another game reports is one its car could have driven, as this game saw
// the race: the rule (FinishFault, pure, for tests) and what this game keeps of each
// racer's run to answer it (QorFinishWatch: the checkpoints its car validated in order, its
// penalties, whether its connection was lost since, and this game's race clock).
//
// A peer is trusted for its own car: it drives it, so what it says of it is all there is. The
// rule bounds that trust by what this game can check for itself:
//  - the sender held a racer's slot when the race started (the host's slot list, copied at
//    the start; a spectator's flag changes only in the lobby) and is still that connection;
//  - its car validated every checkpoint of the stage in order, then the end line;
//  - the time is no shorter than the stage driven flat out at a speed no car reaches;
//  - the time agrees with this game's race clock when the message arrives: no shorter than
//    this game's own clock allows, no longer than the clock of a game that kept the session's
//    pace (a game held up on a busy machine falls behind and does not catch up).
#include <array>
#include <cstdint>

namespace QorFinishCheck {

// No car of the game's data reaches this speed (m/s, 360 km/h). Every car is the one rally
// car prefab: its engine's 785 rad/s through the top gear (1.0) and the final drive (4.6) on
// 0.33 m wheels give 56.3 m/s (203 km/h, the top of its reference speeds); the garage's
// gearing setting moves between a short drive and that one, never longer. 100 m/s leaves over 75% for a
// long downhill run, an over-revving engine or a future longer gearing; the game's tests read
// the car data and hold the bound at least 1.5 times every car's geared top speed.
constexpr float kTopSpeedBound = 100.f;
// The fixed part of the clock's tolerance (ms of race time): the start of the race reaches
// each game with the countdown's ready event, a frame or two apart, and each game takes the
// time at its own frame.
constexpr int kClockMarginMs = 2000;
// The part that grows with the race (per thousand of the race clock): each game paces its
// frames to its own wall clock and a game held up by a busy machine does not catch up, so two
// games' race clocks drift apart. Two games racing at four times the wall clock on a machine
// loaded far past its cores ran at 2.34 and 2.55 times it: a 4:15 finish arrived 9% off the
// other game's clock, and in a full test run beside eight other jobs two games drifted past
// 15%. 30% holds that; the stage's own bound stays whole.
constexpr int kClockDriftPerMille = 300;

// What this game knows when a finish (or an end-line crossing) arrives.
struct Facts {
    bool bRacerAtStart = false;      // the sender held a racer's slot when the race started
    bool bLeftSince = false;         // the connection that held it was lost since
    bool bCheckPointsInOrder = false; // every checkpoint validated in order, then the end line
    int iClaimMs = 0;                // the time claimed (ms; a total holds the penalties)
    int iPenaltyMs = 0;              // penalties the sender reported for its car (ms)
    float fStageLength = 0.f;        // m; 0 when this game has no stage to measure
    int iClockMs = -1;               // this game's race clock at arrival; -1 when it never ran
    // The furthest any game of the session can have raced by then: no game paces its frames
    // ahead of the session's speed, and a game held up falls behind it (as this one may have);
    // -1 or less than iClockMs: iClockMs.
    int iClockHighMs = -1;
    float fClockRate = 1.f;          // race ms per wall ms (the session's speed)
    int iDelayMs = 0;                // measured round trip to the sender (wall ms)
};

// The shortest time the stage can be driven in (ms): its length at the speed bound.
int ShortestStageMs(float fStageLength);
// How far a claimed time may stand from this game's race clock (ms of race time).
int ClockToleranceMs(int iClockMs, float fClockRate, int iDelayMs);
// Why the finish cannot have been driven, or null when it can. A finish without a time (0:
// the car retired, or the race's end forced it) claims nothing, and needs only a racer. A
// time may not be shorter than this game's own clock allows, nor longer than the furthest
// clock of the session allows (each with its tolerance).
const char* FinishFault(const Facts& facts);

} // namespace QorFinishCheck

// What this game saw of each racer's run in the current race, kept until the next race starts
// (a late finish arrives after this game went back to the lobby).
class QorFinishWatch {
public:
    static constexpr int kSlots = 8;

    // The session's state, on every race message: entering the lobby ends the race, and the
    // first message of a race after it starts a new watch.
    void NoteState(bool bInLobby, bool bRaceRunning);
    // A look at this game's race (wall ms, its clock, whether it runs, its stage). The clock's
    // rate against the wall clock is measured from the first and the last look while it runs.
    void SampleRace(uint32_t uWallMs, int iRaceMs, bool bRacing, int iCheckPointCount, float fStageLength);
    // This game's race clock at a wall time: the race's own while it runs, carried on at the
    // measured rate after it stopped here; -1 when it never ran.
    int ClockAt(uint32_t uWallMs) const;
    // The session's pace: race ms per wall ms of a game whose frames keep their turn (its
    // speed); 0 when unknown (frames not paced). No game's clock runs faster.
    void SetPace(float fRaceMsPerWallMs);
    // The furthest race clock any game of the session can show at a wall time: this game's
    // first look carried on at the session's pace (at this game's own rate when that is
    // faster or the pace unknown), never less than ClockAt; -1 when the race never ran. A game
    // held up falls behind the wall clock and does not catch up, so its own clock alone would
    // take a game that kept its pace for one running ahead.
    int HighestClockAt(uint32_t uWallMs) const;
    float ClockRate() const { return m_fRate; }
    float StageLength() const { return m_fStageLength; }

    // A checkpoint crossed (its portal id): counts only the next one in order.
    void OnCheckPoint(int iSlot, int iId);
    // Whether the slot's car validated every checkpoint of the stage in order (the end line
    // not counted: its crossing may come after the finish it made).
    bool AllCheckPointsInOrder(int iSlot) const;
    // The end line crossed (its portal id): whether it is the stage's and every checkpoint
    // came before it in order.
    bool EndLineInOrder(int iSlot, int iId) const;
    void OnEndLine(int iSlot) { Progress(iSlot).bEndLine = true; }
    bool HasEndLine(int iSlot) const { return Progress(iSlot).bEndLine; }
    void OnPenalty(int iSlot, int iMs) { Progress(iSlot).iPenaltyMs = iMs; }
    int Penalty(int iSlot) const { return Progress(iSlot).iPenaltyMs; }
    // The slot's connection was lost: a later connection with its GUID is a new member.
    void OnLeft(int iSlot) { Progress(iSlot).bLeft = true; }
    bool HasLeft(int iSlot) const { return Progress(iSlot).bLeft; }
    void Reset();

private:
    struct SlotProgress {
        int iNext = 0;        // the next checkpoint id in order
        bool bEndLine = false; // crossed the end line after every checkpoint
        int iPenaltyMs = 0;
        bool bLeft = false;
    };
    SlotProgress& Progress(int iSlot);
    const SlotProgress& Progress(int iSlot) const;

    std::array<SlotProgress, kSlots> m_aProgress{};
    SlotProgress m_scratch; // what an index outside the slots writes to
    bool m_bLobbySince = true;
    int m_iCheckPointCount = -1; // the stage's, end line included; -1 unknown
    float m_fStageLength = 0.f;
    bool m_bSampled = false;
    uint32_t m_uFirstWall = 0;
    int m_iFirstRace = 0;
    uint32_t m_uLastWall = 0;
    int m_iLastRace = 0;
    float m_fRate = 1.f;
    float m_fPace = 0.f;
};
