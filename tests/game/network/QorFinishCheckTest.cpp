#include "game/network/QorFinishCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using QorFinishCheck::Facts;
using QorFinishCheck::FinishFault;

namespace {

// A racer whose car validated every checkpoint, on a 5 km stage, with no race clock to check.
Facts Driven(int iClaimMs)
{
    Facts facts;
    facts.bRacerAtStart = true;
    facts.bCheckPointsInOrder = true;
    facts.iClaimMs = iClaimMs;
    facts.fStageLength = 5000.f;
    return facts;
}

struct Row {
    const char* pWhat;
    Facts facts;
    bool bPlausible;
};

} // namespace

// Each bound at, just inside and just outside. The figures are the world's: 5 km at 100 m/s
// is 50 s; at a race clock of 100 s the tolerance is 2 s, 30% of 100 s (30 s) and the round
// trip (100 ms of wall clock at four race seconds a second: 400 ms).
TEST(QorFinishCheck, ATableOfFinishes)
{
    std::vector<Row> rows;
    rows.push_back({"5 km in 49.999 s: faster than 100 m/s", Driven(49999), false});
    rows.push_back({"5 km in 50 s: 100 m/s", Driven(50000), true});
    rows.push_back({"5 km in 50.001 s", Driven(50001), true});
    rows.push_back({"1.5 s on 5 km", Driven(1500), false});

    const auto Clocked = [](int iClaimMs, int iPenaltyMs = 0, int iDelayMs = 0, float fRate = 1.f) {
        Facts facts = Driven(iClaimMs);
        facts.iClockMs = 100000;
        facts.iPenaltyMs = iPenaltyMs;
        facts.iDelayMs = iDelayMs;
        facts.fClockRate = fRate;
        return facts;
    };
    rows.push_back({"32 s short of the clock, less 1 ms", Clocked(67999), false});
    rows.push_back({"32 s short of the clock", Clocked(68000), true});
    rows.push_back({"32 s short of the clock, plus 1 ms", Clocked(68001), true});
    rows.push_back({"32 s past the clock, less 1 ms", Clocked(131999), true});
    rows.push_back({"32 s past the clock", Clocked(132000), true});
    rows.push_back({"32 s past the clock, plus 1 ms", Clocked(132001), false});
    rows.push_back({"a 3 s penalty on the clock's bound", Clocked(135000, 3000), true});
    rows.push_back({"a 3 s penalty, 1 ms past the bound", Clocked(135001, 3000), false});
    rows.push_back({"100 ms round trip at x4: 32.4 s short", Clocked(67600, 0, 100, 4.f), true});
    rows.push_back({"100 ms round trip at x4: 32.401 s short", Clocked(67599, 0, 100, 4.f), false});

    Facts spectator = Driven(60000);
    spectator.bRacerAtStart = false;
    rows.push_back({"a spectator at the start", spectator, false});
    Facts left = Driven(60000);
    left.bLeftSince = true;
    rows.push_back({"its connection was lost since", left, false});
    Facts skipped = Driven(60000);
    skipped.bCheckPointsInOrder = false;
    rows.push_back({"checkpoints skipped", skipped, false});
    Facts retired = Driven(0);
    retired.bCheckPointsInOrder = false;
    rows.push_back({"a racer without a time", retired, true});
    Facts retiredSpectator = retired;
    retiredSpectator.bRacerAtStart = false;
    rows.push_back({"a spectator without a time", retiredSpectator, false});
    rows.push_back({"a negative time", Driven(-1), false});
    Facts noStage = Driven(1);
    noStage.fStageLength = 0.f;
    rows.push_back({"no stage here to measure: only the clock and the checkpoints", noStage, true});

    for (const Row& row : rows) {
        const char* pFault = FinishFault(row.facts);
        EXPECT_EQ(pFault == nullptr, row.bPlausible) << row.pWhat << ": " << (pFault ? pFault : "plausible");
    }
}

TEST(QorFinishCheck, TheShortestStageAndTheToleranceInFigures)
{
    EXPECT_EQ(QorFinishCheck::ShortestStageMs(5000.f), 50000);
    EXPECT_EQ(QorFinishCheck::ShortestStageMs(0.f), 0);
    EXPECT_EQ(QorFinishCheck::ClockToleranceMs(100000, 1.f, 0), 32000);
    EXPECT_EQ(QorFinishCheck::ClockToleranceMs(100000, 4.f, 100), 32400);
    EXPECT_EQ(QorFinishCheck::ClockToleranceMs(0, 1.f, 0), 2000);
}

// The watch counts a checkpoint only in order, the end line only after all of them.
TEST(QorFinishWatch, CheckpointsInOrderThenTheEndLine)
{
    QorFinishWatch watch;
    watch.NoteState(false, true);
    // the race path: start line, checkpoints 0 1 2, end line 3 (the race counts 4)
    watch.SampleRace(1000, 0, true, 4, 3000.f);
    watch.OnCheckPoint(0, 0);
    watch.OnCheckPoint(0, 2); // skipped 1: not counted
    EXPECT_FALSE(watch.AllCheckPointsInOrder(0));
    watch.OnCheckPoint(0, 1);
    watch.OnCheckPoint(0, 1); // again: nothing
    EXPECT_FALSE(watch.EndLineInOrder(0, 3));
    watch.OnCheckPoint(0, 2);
    EXPECT_TRUE(watch.AllCheckPointsInOrder(0));
    watch.OnCheckPoint(0, 3); // the end line's id, or past it: no checkpoint of the stage
    watch.OnCheckPoint(0, 4);
    EXPECT_TRUE(watch.AllCheckPointsInOrder(0));
    EXPECT_TRUE(watch.EndLineInOrder(0, 3));
    EXPECT_FALSE(watch.EndLineInOrder(0, 2));
    // another slot's run is its own; an index outside the slots is nobody's
    EXPECT_FALSE(watch.AllCheckPointsInOrder(1));
    watch.OnCheckPoint(9, 0);
    EXPECT_FALSE(watch.AllCheckPointsInOrder(9));
    // the next race starts after the lobby: nothing carries over
    watch.NoteState(true, false);
    EXPECT_TRUE(watch.AllCheckPointsInOrder(0)); // the last race's runs stay for a late finish
    watch.NoteState(false, true);
    EXPECT_FALSE(watch.AllCheckPointsInOrder(0));
}

// The race clock is the race's own while it runs, then carried on at the rate it ran at.
TEST(QorFinishWatch, TheRaceClockRunsOnAtItsMeasuredRate)
{
    QorFinishWatch watch;
    watch.NoteState(false, true);
    EXPECT_EQ(watch.ClockAt(500), -1);
    watch.SampleRace(1000, 0, false, 4, 3000.f); // not racing yet: no clock
    EXPECT_EQ(watch.ClockAt(1000), -1);
    watch.SampleRace(2000, 100, true, 4, 3000.f);
    watch.SampleRace(4000, 8100, true, 4, 3000.f); // 8 s of race in 2 s: four times the wall clock
    EXPECT_FLOAT_EQ(watch.ClockRate(), 4.f);
    EXPECT_EQ(watch.ClockAt(4000), 8100);
    EXPECT_EQ(watch.ClockAt(5000), 12100);
    EXPECT_EQ(watch.ClockAt(3000), 8100); // an earlier message: the last look
}

// The host-loss race as the held-up game saw it: a session at four times the wall clock, this
// game stopped 60 ms of every 150 (its clock runs at 0.6 of the pace: 2.4 race ms a wall ms,
// and does not catch up), the host's game lost 8 s in, and the finish of a game that kept the
// pace arriving 63.3 s of wall clock into the race: 4:13.2 by then, while this game's own clock
// reads 2:31.92. That finish is honest; a finish the session's pace cannot have reached yet,
// or one shorter than this game's own clock allows, is not. Bounds: the pace's 253.2 s plus
// 2 s and 30% of it (75.96 s), 331.16 s; this game's 151.92 s less 2 s and 30% of it
// (45.576 s), 104.344 s.
TEST(QorFinishWatch, AGameHeldUpBehindThePaceTakesAFinishOfOneThatKeptIt)
{
    QorFinishWatch watch;
    watch.SetPace(4.f);
    watch.NoteState(true, false); // the lobby, then the race
    const uint32_t uStart = 10000;
    for (uint32_t uWall = 0; uWall <= 63300; uWall += 150) {
        watch.NoteState(false, true);
        watch.SampleRace(uStart + uWall, static_cast<int>(uWall * 12 / 5), true, 4, 4007.f);
        if (uWall == 8100)
            watch.OnLeft(0); // the host's game is lost; the mesh forms again
    }
    const uint32_t uArrival = uStart + 63300;
    EXPECT_EQ(watch.ClockAt(uArrival), 151920);
    EXPECT_NEAR(watch.ClockRate(), 2.4f, 0.001f);
    EXPECT_EQ(watch.HighestClockAt(uArrival), 253200);
    EXPECT_TRUE(watch.HasLeft(0));

    const auto Arriving = [&](int iClaimMs) {
        Facts facts = Driven(iClaimMs);
        facts.fStageLength = watch.StageLength();
        facts.iClockMs = watch.ClockAt(uArrival);
        facts.iClockHighMs = watch.HighestClockAt(uArrival);
        facts.fClockRate = watch.ClockRate();
        return facts;
    };
    std::vector<Row> rows;
    rows.push_back({"the finish of the game that kept the pace, 4:13.316", Arriving(253316), true});
    rows.push_back({"the pace's bound", Arriving(331160), true});
    rows.push_back({"the pace's bound, plus 1 ms", Arriving(331161), false});
    rows.push_back({"this game's own clock's bound", Arriving(104344), true});
    rows.push_back({"this game's own clock's bound, less 1 ms", Arriving(104343), false});
    for (const Row& row : rows) {
        const char* pFault = FinishFault(row.facts);
        EXPECT_EQ(pFault == nullptr, row.bPlausible) << row.pWhat << ": " << (pFault ? pFault : "plausible");
    }

    // the pace carries on once this game's own race stopped (its car finished): its clock at
    // the rate it measured, the session's at its pace
    watch.SampleRace(uStart + 64000, 153600, false, 4, 4007.f);
    EXPECT_EQ(watch.ClockAt(uStart + 70300), 151920 + 7000 * 12 / 5);
    EXPECT_EQ(watch.HighestClockAt(uStart + 70300), 281200);
    // unknown pace (frames not paced): this game's own rate is all it has
    watch.SetPace(0.f);
    EXPECT_EQ(watch.HighestClockAt(uArrival), watch.ClockAt(uArrival));
}

// The speed bound is no car's: every car prefab of the data, at its engine's highest speed in
// its longest gear, stays below two thirds of it.
TEST(QorFinishCheck, NoCarOfTheDataComesNearTheSpeedBound)
{
    const std::filesystem::path folder = std::filesystem::path(QOR_SOURCE_DIR) / "data" / "prefabs";
    const std::regex property("<property name=\"([^\"]+)\" value=\"([^\"]+)\"");
    int iCars = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream file(entry.path());
        std::stringstream text;
        text << file.rdbuf();
        const std::string sText = text.str();
        float fOmega = 0.f, fFinal = 0.f, fRadius = 0.f, fTopGear = 0.f;
        for (std::sregex_iterator it(sText.begin(), sText.end(), property), end; it != end; ++it) {
            const std::string sName = (*it)[1];
            const std::string sValue = (*it)[2];
            if (sName == "Engine Max Omega (rad/s)")
                fOmega = std::stof(sValue);
            else if (sName == "Gearbox final ratio")
                fFinal = std::stof(sValue);
            else if (sName == "Wheel Radius")
                fRadius = std::max(fRadius, std::stof(sValue));
            else if (sName == "Gearbox ratios") {
                std::istringstream ratios(sValue);
                float fRatio = 0.f;
                fTopGear = 1e9f;
                while (ratios >> fRatio)
                    fTopGear = std::min(fTopGear, fRatio);
            }
        }
        if (fOmega <= 0.f)
            continue; // not a car
        ASSERT_GT(fFinal * fTopGear, 0.f) << entry.path();
        const float fTopSpeed = fOmega / (fTopGear * fFinal) * fRadius;
        ++iCars;
        EXPECT_LT(fTopSpeed * 1.5f, QorFinishCheck::kTopSpeedBound)
            << entry.path() << ": " << fTopSpeed << " m/s in its longest gear";
        EXPECT_GT(fTopSpeed, 40.f) << entry.path() << ": a rally car does better than 144 km/h";
    }
    EXPECT_GE(iCars, 1);
}
