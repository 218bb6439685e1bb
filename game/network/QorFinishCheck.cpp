// The finish rule and what this game keeps of each racer's run to apply it.
#include "game/network/QorFinishCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace QorFinishCheck {

// Length over the speed bound gives seconds, then milliseconds rounded up: with a bound of 100 per
// second, 5000 would give 50000. Returns 0 for an unknown length, which no positive time falls
// below.
int ShortestStageMs(float fStageLength)
{
    if (!(fStageLength > 0.f) || !std::isfinite(fStageLength))
        return 0;
    return static_cast<int>(std::ceil(fStageLength / kTopSpeedBound * 1000.f));
}

// Adds up the fixed margin, the delay turned into race time by the clock rate, and a drift that
// grows with the clock. At 200000 ms the drift part is 200 times kClockDriftPerMille. A rate that
// makes no sense counts as 1.
int ClockToleranceMs(int iClockMs, float fClockRate, int iDelayMs)
{
    const float fRate = fClockRate > 0.f && std::isfinite(fClockRate) ? fClockRate : 1.f;
    const int iDelay = iDelayMs > 0 ? static_cast<int>(std::ceil(static_cast<float>(iDelayMs) * fRate)) : 0;
    // Multiplied in 64 bits because a long race's milliseconds times the factor could overflow an
    // int.
    const int iDrift = iClockMs > 0 ? static_cast<int>(static_cast<int64_t>(iClockMs) * kClockDriftPerMille / 1000) : 0;
    return kClockMarginMs + iDelay + iDrift;
}

// Returns the first rule the claim breaks, or null when it stands. The order matters: the two
// checks on the sender hold for retirements as well, while a time of 0 returns before the
// checkpoints and clocks are looked at.
const char* FinishFault(const Facts& facts)
{
    if (!facts.bRacerAtStart)
        return "its sender was not a racer when the race started";
    if (facts.bLeftSince)
        return "its sender's connection was lost since the race started: it is a new member";
    if (facts.iClaimMs == 0)
        return nullptr; // no time: a retirement claims nothing
    if (facts.iClaimMs < 0)
        return "its time is negative";
    if (!facts.bCheckPointsInOrder)
        return "its car did not validate the stage's checkpoints in order before the end line";
    const int iShortest = ShortestStageMs(facts.fStageLength);
    if (facts.iClaimMs < iShortest)
        return "its time is shorter than the stage can be driven";
    // A negative clock, as ClockAt gives before the first sample, leaves out both clock checks.
    if (facts.iClockMs >= 0) {
        const int iTolerance = ClockToleranceMs(facts.iClockMs, facts.fClockRate, facts.iDelayMs);
        if (facts.iClaimMs < facts.iClockMs - iTolerance)
            return "its time is out of step with this game's race clock (too short)";
        // a penalty lengthens a total, never shortens it: the clock bounds the time at the line
        const int iHigh = std::max(facts.iClockHighMs, facts.iClockMs);
        const int iHighTolerance = ClockToleranceMs(iHigh, facts.fClockRate, facts.iDelayMs);
        // A claim of 130000 with a penalty of 30000 is held against the clock as 100000. A
        // negative penalty counts as 0.
        if (facts.iClaimMs - std::max(facts.iPenaltyMs, 0) > iHigh + iHighTolerance)
            return "its time is out of step with this game's race clock (not yet reached)";
    }
    return nullptr;
}

} // namespace QorFinishCheck

// Clears the last run when the next race starts, not on entering the lobby, so its data can still
// be read there. The flag makes this happen once per lobby, however often a running race is
// reported.
void QorFinishWatch::NoteState(bool bInLobby, bool bRaceRunning)
{
    if (bInLobby) {
        m_bLobbySince = true;
    } else if (bRaceRunning && m_bLobbySince) {
        Reset();
        m_bLobbySince = false;
    }
}

// The pace from SetPace survives this. The wall and race samples need no clearing, since
// m_bSampled being false makes the next sample a new start.
void QorFinishWatch::Reset()
{
    m_aProgress.fill(SlotProgress{});
    m_iCheckPointCount = -1;
    m_fStageLength = 0.f;
    m_bSampled = false;
    m_fRate = 1.f;
}

void QorFinishWatch::SampleRace(uint32_t uWallMs, int iRaceMs, bool bRacing, int iCheckPointCount,
                                float fStageLength)
{
    if (iCheckPointCount > 0)
        m_iCheckPointCount = iCheckPointCount;
    if (fStageLength > 0.f && std::isfinite(fStageLength))
        m_fStageLength = fStageLength;
    // The stage's count and length are taken above this, so they are known even before the clock
    // runs.
    if (!bRacing || iRaceMs < 0)
        return;
    if (!m_bSampled) {
        m_bSampled = true;
        m_uFirstWall = uWallMs;
        m_iFirstRace = iRaceMs;
    }
    m_uLastWall = uWallMs;
    m_iLastRace = iRaceMs;
    // Unsigned subtraction stays right when the millisecond counter wraps. The rate is the average
    // since the first sample: 9800 ms of race in 10000 ms of wall clock gives 0.98.
    const int32_t iWall = static_cast<int32_t>(m_uLastWall - m_uFirstWall);
    // a second of wall clock at least before the rate says more than the frames' jitter
    if (iWall >= 1000 && m_iLastRace > m_iFirstRace)
        m_fRate = static_cast<float>(m_iLastRace - m_iFirstRace) / static_cast<float>(iWall);
}

// 0 stands for no known pace and lets the measured rate win in HighestClockAt.
void QorFinishWatch::SetPace(float fRaceMsPerWallMs)
{
    m_fPace = fRaceMsPerWallMs > 0.f && std::isfinite(fRaceMsPerWallMs) ? fRaceMsPerWallMs : 0.f;
}

// The furthest the race clock may have got, counted from the first sample at the faster of the
// given pace and the measured rate. From 0, after 10000 ms at pace 1.0, it gives 10000 where a
// rate of 0.98 gives 9800.
int QorFinishWatch::HighestClockAt(uint32_t uWallMs) const
{
    if (!m_bSampled)
        return -1;
    const int iOwn = ClockAt(uWallMs);
    const int32_t iSince = static_cast<int32_t>(uWallMs - m_uFirstWall);
    if (iSince <= 0)
        return iOwn;
    const float fPace = std::max(m_fPace, m_fRate);
    const int64_t iHigh = m_iFirstRace + static_cast<int64_t>(static_cast<double>(iSince) * fPace);
    // Kept from falling below ClockAt's own estimate and from overflowing an int.
    return static_cast<int>(std::clamp<int64_t>(iHigh, iOwn, INT32_MAX));
}

// Carries the last sample forward at the measured rate. A moment before that sample gives the
// sample itself, and -1 means no sample yet.
int QorFinishWatch::ClockAt(uint32_t uWallMs) const
{
    if (!m_bSampled)
        return -1;
    const int32_t iSince = static_cast<int32_t>(uWallMs - m_uLastWall);
    if (iSince <= 0)
        return m_iLastRace;
    return m_iLastRace + static_cast<int>(static_cast<float>(iSince) * m_fRate);
}

void QorFinishWatch::OnCheckPoint(int iSlot, int iId)
{
    SlotProgress& progress = Progress(iSlot);
    // the race path's list: the start line (-1), the checkpoints 0.., the end line last; an
    // id past the stage's checkpoints names none of them
    const bool bOnStage = m_iCheckPointCount <= 0 || iId < m_iCheckPointCount - 1;
    // Only the id expected next moves the count on, so a repeated or skipped checkpoint changes
    // nothing. With a count of 5, ids 0 to 3 can count, and iNext stops at 4, the end line's id.
    if (iId == progress.iNext && bOnStage && !progress.bEndLine)
        ++progress.iNext;
}

bool QorFinishWatch::AllCheckPointsInOrder(int iSlot) const
{
    // the end line's id is the count of checkpoints before it: the count less one
    return m_iCheckPointCount > 0 && Progress(iSlot).iNext == m_iCheckPointCount - 1;
}

bool QorFinishWatch::EndLineInOrder(int iSlot, int iId) const
{
    return AllCheckPointsInOrder(iSlot) && iId == m_iCheckPointCount - 1;
}

QorFinishWatch::SlotProgress& QorFinishWatch::Progress(int iSlot)
{
    // A slot out of range gets a blank entry, cleared on each call, so writes to it are lost and
    // touch no racer.
    if (iSlot < 0 || iSlot >= kSlots) {
        m_scratch = SlotProgress{};
        return m_scratch;
    }
    return m_aProgress[static_cast<size_t>(iSlot)];
}

const QorFinishWatch::SlotProgress& QorFinishWatch::Progress(int iSlot) const
{
    static const SlotProgress kNone{};
    return iSlot >= 0 && iSlot < kSlots ? m_aProgress[static_cast<size_t>(iSlot)] : kNone;
}
