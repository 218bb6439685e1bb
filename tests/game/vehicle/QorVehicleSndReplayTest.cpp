// The car sound's replay element: where it registers, the sample's file form and damaged
// records, a recorded run's audio values given back the same, the gear and the suspension
// hits stepping at the recorded points while the rest blends, gear shifts raising their
// sounds, and the vehicle bus following the replay speed.
#include "game/vehicle/QorVehicleSndReplayElement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/QorVehicleSnd.h"
#include "platform/audio/AudioDriver.h"
#include "platform/files/MemoryFile.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"
#include "support/ReplayManager.h"

using namespace Brenmor;
using Brenmor::Audio::AudioDriver;
using Snd = QorVehicleSndReplayable;

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the contents out, so the bytes stay usable after the file is gone. The cast to MemoryFile
// is unchecked, so pass just files made by FileOver or EmptyFile.
Bytes BytesOf(const StrongPtr<Core::VirtualFile>& file)
{
    const auto* pMemory = static_cast<const Core::MemoryFile*>(file.Get());
    return Bytes(pMemory->GetData(), pMemory->GetData() + pMemory->GetSize());
}

// Wraps known bytes for reading. The swap flag must match the one the bytes were written with, or
// the halves come back with their bytes exchanged.
StrongPtr<Core::VirtualFile> FileOver(const Bytes& bytes, bool bSwap = false)
{
    StrongPtr<Core::VirtualFile> file(new Core::MemoryFile(bytes.data(), static_cast<uint32_t>(bytes.size())));
    file->SetByteSwap(bSwap);
    return file;
}

StrongPtr<Core::VirtualFile> EmptyFile(bool bSwap = false)
{
    StrongPtr<Core::VirtualFile> file(new Core::MemoryFile());
    file->SetByteSwap(bSwap);
    return file;
}

// A record whose every value is a half exactly: value i is fBase + i / 8.
Snd MakeRecord(float fBase, int iHits, int iGear)
{
    // The eighths run from 0 for the first value to 10 / 8 = 1.25 for the eleventh. With the small
    // bases used here, sums such as 2 + 1.25 = 3.25 fit a half without rounding, so records can be
    // compared with exact equality after a round trip.
    Snd r;
    for (int i = 0; i < Snd::kValueCount; ++i)
        r.Set(static_cast<Snd::Value>(i), fBase + i / 8.f);
    // Both casts narrow without a check, so hits must fit 16 signed bits and the gear 8 unsigned
    // bits.
    r.m_iSuspensionHits = static_cast<int16_t>(iHits);
    r.m_uGear = static_cast<uint8_t>(iGear);
    return r;
}

// Gives each test a fresh audio driver, a replay manager and one actor that carries a vehicle and
// its sound. The sound is built but not started: tests that need recording or replay call
// StartLevel first, since Track() has nothing to return before it.
class QorVehicleSndReplayTest : public ::testing::Test {
protected:
    QorVehicleSndReplayTest() : m_actor("SoundCar")
    {
        // The driver is reset before the sound is built, so calls, rates and volumes left by an
        // earlier test cannot show up in this one.
        AudioDriver::ResetInstance(true);
        m_pManager = TestSupport::CreateReplayManager();
        QorTest::AddComponent<Va2Vehicle>(*m_actor);
        m_pSnd = QorTest::AddComponent<QorVehicleSnd>(*m_actor);
        GameServices::CreationDesc desc;
        EXPECT_EQ(m_pSnd->PostObjectInit(desc), 0);
    }
    ~QorVehicleSndReplayTest() override
    {
        // The sound stops while the replay manager still exists, because stopping takes its
        // element off the manager's list. This also runs after tests that never started the sound
        // or have already stopped it, so the result is not checked.
        m_pSnd->Stop(Context());
        m_pManager = nullptr;
        // The static pointer would otherwise carry this test's manager over into the next test.
        QorReplayManager::s_pSingletonInstance = nullptr;
        AudioDriver::ResetInstance(true);
    }

    static AudioDriver& Audio() { return *AudioDriver::GetInstance(); }
    static Game::GameContext& Context() { return QorTest::EditModeScope::Context(); }
    QorVehicleSndReplayElement& Element() { return m_pSnd->m_replayElement; }
    // Indexes without a check, so it is valid only once StartLevel has confirmed that the element
    // has its single track.
    Va2ScenePath<Snd>& Track() { return Element().GetTracks()[0]; }
    // Start comes first because it puts the element on the manager's list; the recording memory is
    // allocated after that, and the closing check guarantees the one track that Track() hands out.
    void StartLevel()
    {
        ASSERT_EQ(m_pSnd->Start(Context()), 0);
        ASSERT_NE(m_pManager.Get(), nullptr);
        m_pManager->AllocateRecordingMemory();
        ASSERT_EQ(Element().GetTracks().size(), 1u);
    }
    bool Listed() const
    {
        // Entries are matched by the element's address, not its name, so another car's sound
        // element in the list does not count as this one.
        for (const QorReplayManager::ElementEntry& entry : m_pManager->GetRecordedList())
            if (entry.pElement == &m_pSnd->m_replayElement)
                return true;
        return false;
    }

    // Declared before the actor, so it is constructed first and destroyed last: the edit mode
    // scope surrounds the actor's whole life.
    QorTest::EditModeScope m_edit;
    QorTest::ActorScope m_actor;
    StrongPtr<QorReplayManager> m_pManager;
    QorVehicleSnd* m_pSnd = nullptr;
};

} // namespace

TEST_F(QorVehicleSndReplayTest, RegistersWithTheCarSoundAsItsTypeNameWithOneTrackAndLeavesWithIt)
{
    EXPECT_FALSE(Listed());
    StartLevel();
    EXPECT_TRUE(Listed());
    EXPECT_EQ(Element().GetName(), "QorVehicleSnd");
    EXPECT_EQ(Element().GetPriority(), 13);
    // 0.2 s samples for 600 s: 3000 samples of 30 bytes (26 of record, 4 of time)
    EXPECT_EQ(Element().GetStorageSize(0.2f, 600.f), 90000);
    // 0.3 s at 0.2 s a sample is 1.5 samples, rounded up to 2, and 2 x 30 bytes gives 60.
    EXPECT_EQ(Element().GetStorageSize(0.2f, 0.3f), 60) << "a part of a sample takes a whole one";
    ASSERT_EQ(m_pSnd->Stop(Context()), 0);
    EXPECT_FALSE(Listed());
}

TEST_F(QorVehicleSndReplayTest, TheGhostCarsSoundIsNeverRecorded)
{
    for (bool bGhost : {false, true}) {
        SCOPED_TRACE(bGhost ? "ghost" : "player");
        QorTest::ActorScope car("Car");
        QorTest::AddComponent<Va2Vehicle>(*car);
        QorVehicle* pCar = QorTest::AddComponent<QorVehicle>(*car);
        // The flag is set before the sound component is initialised and started, because starting
        // is when the element registers and a later change would miss that.
        pCar->m_bGhost = bGhost;
        QorVehicleSnd* pSnd = QorTest::AddComponent<QorVehicleSnd>(*car);
        GameServices::CreationDesc desc;
        ASSERT_EQ(pSnd->PostObjectInit(desc), 0);
        ASSERT_EQ(pSnd->Start(Context()), 0);
        bool bListed = false;
        // Listed() looks only for the fixture's sound, so this car's own element is searched for
        // here.
        for (const QorReplayManager::ElementEntry& entry : m_pManager->GetRecordedList())
            bListed |= entry.pElement == &pSnd->m_replayElement;
        EXPECT_EQ(bListed, !bGhost);
        // The manager outlives the car of each pass, so the sound is stopped before its actor goes
        // out of scope.
        EXPECT_EQ(pSnd->Stop(Context()), 0);
    }
}

TEST_F(QorVehicleSndReplayTest, TheSampleIsElevenHalvesTheHitsLittleEndianAndTheGearWhateverTheByteOrder)
{
    Snd r;
    r.Set(Snd::LONG_SLIP, 1.f);        // 0x3C00
    r.Set(Snd::DUMP_VALVE_FLOW, -2.f); // 0xC000
    r.m_iSuspensionHits = 0x0102;
    r.m_uGear = 5;
    for (bool bSwap : {false, true}) {
        SCOPED_TRACE(bSwap ? "swapped" : "native");
        StrongPtr<Core::VirtualFile> file = EmptyFile(bSwap);
        ASSERT_EQ(r.Write(*file), 0);
        const Bytes bytes = BytesOf(file);
        // 11 halves x 2 bytes, 2 bytes of hits and 1 of gear make 25, one less than the 26 bytes
        // the record takes in a track.
        ASSERT_EQ(bytes.size(), 25u);
        // 1.0 as a half is 0x3C00: low byte first gives 00 3C, and the swap flag turns that into
        // 3C 00. The flag acts on the halves alone, which is why the check on the last three bytes
        // has a single expectation for both passes.
        const Bytes first = bSwap ? Bytes{0x3C, 0x00} : Bytes{0x00, 0x3C};
        const Bytes last = bSwap ? Bytes{0xC0, 0x00} : Bytes{0x00, 0xC0};
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 2), first);
        EXPECT_EQ(Bytes(bytes.begin() + 20, bytes.begin() + 22), last);
        // Bytes 2 to 19 hold the nine values that were not set, so this also pins their default to
        // zero.
        for (int i = 2; i < 20; ++i)
            EXPECT_EQ(bytes[i], 0) << i;
        EXPECT_EQ(Bytes(bytes.begin() + 22, bytes.end()), (Bytes{0x02, 0x01, 0x05}));
        Snd back;
        StrongPtr<Core::VirtualFile> in = FileOver(bytes, bSwap);
        ASSERT_EQ(back.Read(*in), 0);
        EXPECT_EQ(back, r);
    }
}

TEST_F(QorVehicleSndReplayTest, ACutOrNonFiniteSampleIsRefusedAndChangesNothing)
{
    const Snd original = MakeRecord(0.5f, 3, 4);
    StrongPtr<Core::VirtualFile> file = EmptyFile();
    ASSERT_EQ(MakeRecord(2.f, 7, 6).Write(*file), 0);
    const Bytes good = BytesOf(file);
    // Runs over every cut from 0 to 24 bytes, so it covers the empty file, a cut inside a half and
    // a record that lacks just its gear byte.
    for (size_t uLength = 0; uLength < good.size(); ++uLength) {
        SCOPED_TRACE(uLength);
        Snd r = original;
        StrongPtr<Core::VirtualFile> in = FileOver(Bytes(good.begin(), good.begin() + uLength));
        EXPECT_NE(r.Read(*in), 0);
        // A failed read has to leave the target as it was, even when most of the record was
        // readable, so Read cannot store values as it goes.
        EXPECT_EQ(r, original);
    }
    struct Case {
        const char* pName;
        size_t uOffset;
        // The bytes are in file order, low byte first: 00 7C is 0x7C00, infinity, and 01 FE is
        // 0xFE01, a NaN. Offsets 0 and 20 are the first and the last half, so a check that skips
        // either end is caught.
        uint8_t aBytes[2];
    } cases[] = {
        {"an infinite first value", 0, {0x00, 0x7C}},
        {"a NaN last value", 20, {0x01, 0xFE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        Bytes bad = good;
        bad[c.uOffset] = c.aBytes[0];
        bad[c.uOffset + 1] = c.aBytes[1];
        Snd r = original;
        StrongPtr<Core::VirtualFile> in = FileOver(bad);
        EXPECT_EQ(r.Read(*in), Snd::kFailure);
        EXPECT_EQ(r, original);
    }
    // values beyond a half, or not a number, are recorded so that they read back
    Va2VehicleSoundValues values;
    values.fEngineRPM = std::numeric_limits<float>::infinity();
    values.fTurboRPM = 1e9f;
    values.fBrakeIntensity = std::numeric_limits<float>::quiet_NaN();
    values.iSuspensionHits = 100000;
    const Snd huge = Snd::Make(values, 2);
    // 65504 is the largest finite half, so infinity and 1e9 both end there. A NaN becomes 0, and
    // 100000 hits stop at the 16-bit limit of 32767.
    EXPECT_EQ(huge.Get(Snd::ENGINE_SPEED), 65504.f);
    EXPECT_EQ(huge.Get(Snd::TURBO_SPEED), 65504.f);
    EXPECT_EQ(huge.Get(Snd::BRAKE_INTENSITY), 0.f);
    EXPECT_EQ(huge.m_iSuspensionHits, 32767);
    StrongPtr<Core::VirtualFile> out = EmptyFile();
    ASSERT_EQ(huge.Write(*out), 0);
    Snd back;
    StrongPtr<Core::VirtualFile> in = FileOver(BytesOf(out));
    EXPECT_EQ(back.Read(*in), 0);
    EXPECT_EQ(back, huge);
}

TEST_F(QorVehicleSndReplayTest, ARecordedRunsAudioValuesReplayTheSame)
{
    StartLevel();
    struct Frame {
        float fTime; // ms
        float fEngine;
        float fSlip;
        float fTurbo;
        int iHits;
    };
    // Apart from the 0.001 brake value set below, everything here and derived from it fits a half
    // exactly; 8000, for instance, lies where halves are 4 apart. New frames need such values too,
    // or the exact comparisons after the replay will fail.
    const Frame kRun[] = {
        {0.f, 0.25f, 0.f, 1000.f, 0}, {200.f, 0.5f, 0.125f, 2000.f, 1}, {400.f, 0.75f, -0.25f, 4000.f, 0},
        {600.f, 1.25f, 0.5f, 8000.f, 3}, {800.f, 0.375f, 0.0625f, 512.f, 0},
    };
    std::vector<Va2VehicleSoundValues> live;
    std::vector<Snd> recorded;
    for (const Frame& f : kRun) {
        Va2VehicleSoundValues& v = m_pSnd->m_values;
        v.fEngineRPM = f.fEngine;
        v.fTransmissionRPM = f.fEngine; // what the feed's own sanitising leaves it at
        v.fLongitudinalSlip = f.fSlip;
        v.fLateralSlip = -f.fSlip;
        v.fRollingSpeed = f.fEngine / 2.f;
        v.fWheelLoad = 1.f + f.fSlip;
        v.fEngineLoad = 0.5f;
        v.fTransmissionSpeed = f.fEngine / 4.f;
        v.fTransmissionTorque = 0.75f;
        v.fBrakeIntensity = f.fSlip > 0.f ? 0.25f : 0.001f;
        v.fTurboRPM = f.fTurbo;
        v.fDumpValveFlow = f.fSlip < 0.f ? 1.f : 0.f;
        v.iSuspensionHits = f.iHits;
        live.push_back(v);
        // Taken from the same live values just before the frame is recorded, so it is the exact
        // sample the track should hold for this time.
        recorded.push_back(Element().MakeSample());
        Element().RecordFrame(f.fTime);
    }
    ASSERT_EQ(Track().GetNbPoints(), 5);
    // Clears what the last recorded frame left behind, so the values compared below can only come
    // from the replay.
    m_pSnd->m_values = Va2VehicleSoundValues();
    for (size_t i = 0; i < live.size(); ++i) {
        SCOPED_TRACE(kRun[i].fTime);
        Element().ReplayFrame(kRun[i].fTime, 800.f);
        const Va2VehicleSoundValues& v = m_pSnd->m_values;
        EXPECT_EQ(Element().MakeSample(), recorded[i]);
        EXPECT_EQ(v.fEngineRPM, live[i].fEngineRPM);
        EXPECT_EQ(v.fTransmissionRPM, live[i].fTransmissionRPM);
        EXPECT_EQ(v.fLongitudinalSlip, live[i].fLongitudinalSlip);
        EXPECT_EQ(v.fLateralSlip, live[i].fLateralSlip);
        EXPECT_EQ(v.fRollingSpeed, live[i].fRollingSpeed);
        EXPECT_EQ(v.fWheelLoad, live[i].fWheelLoad);
        EXPECT_EQ(v.fEngineLoad, live[i].fEngineLoad);
        EXPECT_EQ(v.fTransmissionSpeed, live[i].fTransmissionSpeed);
        EXPECT_EQ(v.fTransmissionTorque, live[i].fTransmissionTorque);
        // 0.001 has no exact half. Halves near it are about 9.5e-7 apart, so rounding moves it by
        // less than 5e-7, inside the tolerance.
        EXPECT_NEAR(v.fBrakeIntensity, live[i].fBrakeIntensity, 1e-6f);
        EXPECT_EQ(v.fTurboRPM, live[i].fTurboRPM);
        EXPECT_EQ(v.fDumpValveFlow, live[i].fDumpValveFlow);
        EXPECT_EQ(v.iSuspensionHits, live[i].iSuspensionHits);
    }
    // the run survives a replay file
    StrongPtr<Core::VirtualFile> file = EmptyFile();
    ASSERT_EQ(Element().Serialize(file, false), 0);
    // Empties the track first, so the five points found after reading must have come from the
    // file.
    Element().ClearTracks();
    StrongPtr<Core::VirtualFile> in = FileOver(BytesOf(file));
    ASSERT_EQ(Element().Serialize(in, true), 0);
    ASSERT_EQ(Track().GetNbPoints(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Track().GetPoint(i), recorded[i]) << i;
    // a block of another element is refused
    Bytes other = BytesOf(file);
    // Changing this one byte near the start of the block is enough for it to be taken as another
    // element's.
    other[4] = 'X';
    StrongPtr<Core::VirtualFile> bad = FileOver(other);
    EXPECT_EQ(Element().Serialize(bad, true), 0x10000);
}

TEST_F(QorVehicleSndReplayTest, BetweenTwoSamplesTheValuesBlendButTheGearAndTheHitsStep)
{
    StartLevel();
    Snd a = MakeRecord(0.f, 2, 4);
    a.Set(Snd::ENGINE_SPEED, 0.25f);
    Snd b = MakeRecord(1.f, 0, 5);
    b.Set(Snd::ENGINE_SPEED, 0.75f);
    Track().AddPoint(a, 0.f);
    Track().AddPoint(b, 200.f);
    // Besides checking the first point, this frame makes gear 4 the last replayed gear, which the
    // shift to 5 at 200 ms is measured against.
    Element().ReplayFrame(0.f, 200.f);
    EXPECT_EQ(m_pSnd->m_values.fEngineRPM, 0.25f);
    Element().ReplayFrame(100.f, 200.f);
    const Va2VehicleSoundValues& v = m_pSnd->m_values;
    // Half way between 0.25 and 0.75 a straight blend would give 0.5. The wide bounds demand a
    // value between the points without fixing the shape of the blend.
    EXPECT_GT(v.fEngineRPM, 0.3f);
    EXPECT_LT(v.fEngineRPM, 0.7f);
    EXPECT_EQ(v.iSuspensionHits, 2) << "the hits of the point before";
    EXPECT_FALSE(v.bGearUp) << "still in the gear of the point before";
    Element().ReplayFrame(199.f, 200.f);
    EXPECT_FALSE(v.bGearUp);
    EXPECT_EQ(v.iSuspensionHits, 2);
    // Landing exactly on a point counts as having reached it: one millisecond earlier the hits
    // were still 2 and no shift was raised.
    Element().ReplayFrame(200.f, 200.f);
    EXPECT_EQ(v.fEngineRPM, 0.75f);
    EXPECT_EQ(v.iSuspensionHits, 0);
    EXPECT_TRUE(v.bGearUp);
}

TEST_F(QorVehicleSndReplayTest, ARecordedShiftRaisesItsSoundOnTheFirstFrameAtOrAfterIt)
{
    StartLevel();
    struct Case {
        const char* pName;
        int iFrom, iTo;
        bool bUp, bDown;
    } cases[] = {
        {"3 to 4", 3, 4, true, false},
        {"4 to 3", 4, 3, false, true},
        {"no shift", 4, 4, false, false},
    };
    // The frame at 0 sets the starting gear, 150 is still before the shift, 250 is the first past
    // it, and 300 proves the flag drops again after a single frame.
    const float kFrames[] = {0.f, 150.f, 250.f, 300.f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        Element().ClearTracks();
        // -1 stands for no gear replayed yet. Without it the gear of the previous case would carry
        // over: "4 to 3" ends in gear 3, and "no shift" opens in gear 4, which would raise a
        // gear-up on its first frame.
        Element().m_iLastReplayedGear = -1;
        Track().AddPoint(MakeRecord(0.5f, 0, c.iFrom), 0.f);
        Track().AddPoint(MakeRecord(0.5f, 0, c.iTo), 200.f);
        Track().AddPoint(MakeRecord(0.5f, 0, c.iTo), 400.f);
        for (float fTime : kFrames) {
            SCOPED_TRACE(fTime);
            Element().ReplayFrame(fTime, 400.f);
            const bool bShiftFrame = fTime == 250.f; // the first frame past the shift at 200 ms
            EXPECT_EQ(m_pSnd->m_values.bGearUp, bShiftFrame && c.bUp);
            EXPECT_EQ(m_pSnd->m_values.bGearDown, bShiftFrame && c.bDown);
        }
    }
}

TEST_F(QorVehicleSndReplayTest, AnEmptyTrackReplaysSilenceAndAnUnreplayedActorKeepsItsState)
{
    StartLevel();
    Va2VehicleSoundValues& v = m_pSnd->m_values;
    // Non-zero values go in first, so the zeros checked after the replay show that an empty track
    // overwrites the state instead of leaving it.
    v.fLongitudinalSlip = 0.5f;
    v.fTurboRPM = 3000.f;
    v.iSuspensionHits = 4;
    Element().ReplayFrame(100.f, 400.f);
    EXPECT_EQ(v.fLongitudinalSlip, 0.f);
    EXPECT_EQ(v.fTurboRPM, 0.f);
    EXPECT_EQ(v.iSuspensionHits, 0);
    EXPECT_FALSE(v.bGearUp || v.bGearDown);

    Track().AddPoint(MakeRecord(1.f, 0, 4), 0.f);
    // Recorded before the flag is set, as a control: it brings the track to 2 points, and the
    // flagged call at 20 ms must not add a third.
    Element().RecordFrame(10.f);
    m_actor.Get()->AddFlags(QorVehicleSndReplayElement::kActorFlagNotReplayed);
    v.fTurboRPM = 3000.f;
    Element().RecordFrame(20.f);
    Element().ReplayFrame(0.f, 400.f);
    EXPECT_EQ(Track().GetNbPoints(), 2) << "flagged: nothing recorded";
    EXPECT_EQ(v.fTurboRPM, 3000.f) << "flagged: nothing replayed";
}

TEST_F(QorVehicleSndReplayTest, TheVehicleBusFollowsTheReplaySpeed)
{
    StartLevel();
    QorRaceManager races;
    GameServices::Actor& raceActor = *m_actor; // any actor carries the race for the sound
    QorRace* pRace = QorTest::AddComponent<QorRace>(raceActor);
    // The static pointer refers to a local object, so it has to be cleared before the test
    // returns. The checks from here on are EXPECT_ ones, which do not return early; an ASSERT_
    // could skip the clearing at the end.
    races.SetCurrentRace(pRace);
    QorRaceManager::s_pSingletonInstance = &races;
    struct Case {
        float fSpeed;
        // The four rates fit half the absolute speed plus a half: 0.2 gives 0.6, while 2 and -2
        // both give 1.5. Playing backwards therefore sounds as fast as playing forwards.
        float fRate;
        float fVolume; // of the player's vehicle volume, 1 here
    } cases[] = {
        {1.f, 1.f, 1.f}, {0.2f, 0.6f, 0.5f}, {2.f, 1.5f, 1.f / 1.5f}, {-2.f, 1.5f, 1.f / 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fSpeed);
        // Going back to normal speed first makes each case a change from 1, whatever speed the
        // case before it used.
        m_pManager->SetTimeFactor(1.f);
        m_pManager->SetTimeFactor(c.fSpeed);
        Element().ReplayFrame(0.f, 0.f);
        EXPECT_FLOAT_EQ(Audio().GetPlaybackRate(1), c.fRate);
        EXPECT_FLOAT_EQ(Audio().GetBusVolume("VEHICLE"), c.fVolume);
    }
    // a pause (or the end of the replay) silences the bus and keeps the rate
    m_pManager->SetTimeFactor(0.f);
    Element().ReplayFrame(0.f, 0.f);
    EXPECT_EQ(Audio().GetBusVolume("VEHICLE"), 0.f);
    EXPECT_FLOAT_EQ(Audio().GetPlaybackRate(1), 1.5f);
    // resuming gives the player's volume back and un-pauses every frame until the next change
    m_pManager->SetTimeFactor(0.5f);
    for (int i = 0; i < 3; ++i) {
        // Paused again on each pass, so every one of the three frames has to lift the pause
        // itself.
        Audio().SetPaused(true);
        Element().ReplayFrame(0.f, 0.f);
        EXPECT_FALSE(Audio().IsPaused()) << i;
        EXPECT_EQ(Audio().GetBusVolume("VEHICLE"), 1.f) << i;
        // The rate is still the one from the -2 case: coming out of a pause restores the volume
        // but does not apply the new speed of 0.5 to the rate.
        EXPECT_FLOAT_EQ(Audio().GetPlaybackRate(1), 1.5f) << i;
    }
    // without a race being played the speed leaves the vehicle sounds alone
    races.SetCurrentRace(nullptr);
    // The same speed gave a rate of 0.6 while a race was set, so an unchanged 1.5 shows that it
    // was ignored.
    m_pManager->SetTimeFactor(0.2f);
    Element().ReplayFrame(0.f, 0.f);
    EXPECT_FLOAT_EQ(Audio().GetPlaybackRate(1), 1.5f);
    QorRaceManager::s_pSingletonInstance = nullptr;
}
