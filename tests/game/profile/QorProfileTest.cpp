/*
 * Tests how a QorProfile moves player data between its in-memory record, a fixed-size save image
 * of 5,078,860 bytes and the running systems: audio driver, bindings, driving-input handler and
 * game engine. ApplyOptions pushes the record out to those systems, CaptureOptions reads them
 * back, and ApplyLoadedData checks a byte image before it replaces the record. Many checks read
 * the image at fixed offsets, so a change to the record layout moves the numbers here as well. The
 * systems are reached through global instances, so what a test creates decides what the profile
 * sees: without a race manager a load is refused, and without the input handler the tuning takes
 * fixed defaults. Tests that install such an instance themselves take it down again at their end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>

#include "game/app/QorInstallationManager.h"
#include "game/enums/QorGameEnums.h"
#include "game/inputs/QorBindingManager.h"
#include "game/race/QorDrivingInputHandler.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/MessageBoxManager.h"
#include "tests/game/profile/ProfileTestSupport.h"

using ProfileTest::RecordingEngine;
using ProfileTest::SavedBytes;
using ProfileTest::U32At;

namespace {

// Adds nothing to the shared fixture and only gives the suite its own name. Helpers used below
// without a qualifier, such as MakeProfile, MakeRaceManager and m_folder, come from the base.
class QorProfileTest : public ProfileTest::Fixture {};

} // namespace

TEST_F(QorProfileTest, ResetGivesTheDocumentedRecord)
{
    RecordingEngine engine;
    QorProfile* pProfile = MakeProfile(&engine);
    EXPECT_EQ(pProfile->GetSaveName(), "Save");
    const std::vector<uint8_t> a = SavedBytes(*pProfile);
    // This has to be an ASSERT: the lines below index the vector at fixed offsets, and a shorter
    // image would be read past its end.
    ASSERT_EQ(a.size(), 5078860u);
    EXPECT_EQ(a[880813], 255);                 // no season set up
    EXPECT_EQ(a[880826], 1);                   // SemiPro
    // The same nine values are the preset for driving style 3 in
    // DrivingStyleChoosesPresetOrCustomAids, so a change to that preset probably concerns this
    // list too. They fill bytes 880827 to 880835, just before the next byte checked.
    const uint8_t aSimulation[9] = {0, 2, 2, 0, 0, 0, 1, 1, 1};
    EXPECT_TRUE(std::equal(aSimulation, aSimulation + 9, a.begin() + 880827));
    EXPECT_EQ(a[880836], 4);
    EXPECT_EQ(a[880837], 1);
    EXPECT_EQ(U32At(a, 880840), 2u);
    EXPECT_EQ(a[880844], 1);
    // The three per-tyre setups are 16 bytes each and start at 880861, 880877 and 880893. The
    // first byte of a block is its tyre index, and the last one, at 880908 for tyre 2, is 4.
    for (int iTyre = 0; iTyre < 3; ++iTyre) {
        EXPECT_EQ(a[880861 + 16 * iTyre], iTyre);
        EXPECT_EQ(a[880861 + 16 * iTyre + 15], 4);
    }
    // The current setup is a 16-byte block directly in front of the per-tyre ones: 880845 + 16 =
    // 880861.
    EXPECT_EQ(a[880845], 0);                   // current = per-tyre setup 0
    // Six slots follow at the same 16-byte spacing, with first bytes from 880910 to 880990. The
    // tyre value 15 marks an empty slot, for which GetSetupSlotName returns an empty string.
    for (int iSlot = 0; iSlot < 6; ++iSlot)
        EXPECT_EQ(a[880910 + 16 * iSlot], 15);
    // 5077888 is used as a base here, so the four words sit at 5078824 to 5078836, close to the
    // end of the image.
    EXPECT_EQ(U32At(a, 5077888 + 936), 63u);   // HUD mask
    EXPECT_EQ(U32At(a, 5077888 + 940), 2u);
    EXPECT_EQ(U32At(a, 5077888 + 944), 2u);
    EXPECT_EQ(U32At(a, 5077888 + 948), 100u);  // no race manager: volumes 100
    // Tuning without the driving-input handler: sensitivities 1 (wheel steering 0.5, the
    // linear response within the slider's 0..1), dead zones 0, rotation 0.5, unused keyboard
    // slots -1.
    const auto& afTuning = pProfile->GetRecord().m_Options.m_afTuning;
    EXPECT_EQ(afTuning[0][0], 1.f);
    EXPECT_EQ(afTuning[0][1], -1.f);
    EXPECT_EQ(afTuning[1][1], 0.f);
    EXPECT_EQ(afTuning[1][8], 1.f);
    EXPECT_EQ(afTuning[2][4], 0.5f);
    EXPECT_EQ(afTuning[2][11], 0.5f);
    EXPECT_EQ(afTuning[2][7], -1.f);
    EXPECT_EQ(pProfile->GetRecord().m_Options.m_aBindings[0].m_iBinding, -1); // no binding manager
}

// The arithmetic is modulo 2^32, and the result is then read as a signed number and made positive.
// The three inputs cover a plain wrap, a negative result and a time whose low half is zero.
TEST_F(QorProfileTest, ProfileNumberMixesBothHalvesOfTheTime)
{
    // The product is 10,419,006,390. Taking off 2 x 4,294,967,296 leaves 1,829,071,798, and adding
    // 36,931 gives the expected number.
    EXPECT_EQ(QorProfile::MakeProfileNumber(5), 1829108729u); // 5 x 2,083,801,278 + 36,931 wraps
    // 4,167,602,556 + 36,931 = 4,167,639,487 lies above 2^31 and so is negative as a signed value.
    // Its distance to 2^32 is 127,327,809.
    EXPECT_EQ(QorProfile::MakeProfileNumber(2), 127327809u);   // negative as signed: its absolute value
    // The low half is 0, so the product vanishes. What is left is the constant 36,931 plus the
    // high half, 1.
    EXPECT_EQ(QorProfile::MakeProfileNumber(int64_t(1) << 32), 1u + 36931u) << "the high half is added";
}

TEST_F(QorProfileTest, CapturesBindingsVolumesAndTuningFromTheRunningSystems)
{
    // The reset test shows volumes of 100 when there is no race manager, so one is made here
    // before the driver's own volumes are expected in the record.
    MakeRaceManager();
    RecordingEngine engine;
    QorProfile* pProfile = MakeProfile(&engine);
    // The profile is never handed this object. CaptureOptions still finds its bindings, so the
    // manager must be alive while the profile captures or applies options.
    QorBindingManager bindings;
    bindings.InitDefaultBindings();
    Brenmor::Audio::IAudioDriver* pAudio = Brenmor::Audio::GetAudioDriver();
    pAudio->SetMasterVolume(0.8f);
    // 0.255 is chosen to land between two whole percentages: 25.5 is stored as 25, which tells
    // truncation from rounding up.
    pAudio->SetMusicVolume(0.255f);
    pAudio->SetBusVolume("AMBIENCES", 0.5f);
    pAudio->SetBusVolume("VEHICLE", 0.25f);
    pAudio->SetBusVolume("VOICE", 1.f);
    pProfile->CaptureOptions();
    const QorProfileOptions& options = pProfile->GetRecord().m_Options;
    EXPECT_EQ(options.m_aBindings[0].m_uDeviceFamily, 1u); // keyboard accelerate: up arrow
    EXPECT_EQ(options.m_aBindings[0].m_iBinding, 200);
    EXPECT_EQ(options.m_aBindings[22].m_uDeviceFamily, 4u); // pad accelerate: RT
    EXPECT_EQ(options.m_aBindings[22].m_iBinding, 23);
    EXPECT_EQ(options.m_aBindings[24].m_uDeviceFamily, 4u); // pad steer left: unbound, pad family
    EXPECT_EQ(options.m_aBindings[24].m_iBinding, -1);
    EXPECT_EQ(options.m_aBindings[10].m_uDeviceFamily, 0u); // no action: cleared
    EXPECT_EQ(options.m_aBindings[44].m_uDeviceFamily, 0u); // wheel: cleared
    // The order of the array is master, ambiences, vehicle, voice, music. Music comes last here
    // although it is set second above, and AppliesOptionsToTheRunningSystems relies on the same
    // order in the other direction.
    const std::array<int32_t, 5> aExpected{80, 50, 25, 100, 25}; // truncated toward zero
    EXPECT_EQ(options.m_aiVolumes, aExpected);
    EXPECT_EQ(Brenmor::Input::InputManager::GetInstance()->GetDriver().GetWheelRotation(), 0.5f);
}

// The reverse of the capture test: values are written to the record only, and ApplyOptions has to
// carry them to the binding manager, the audio driver and the engine. Statistics, rally progress
// and the online-race counter travel by the same call, not just the options proper.
TEST_F(QorProfileTest, AppliesOptionsToTheRunningSystems)
{
    RecordingEngine engine;
    QorProfile* pProfile = MakeProfile(&engine);
    QorBindingManager bindings;
    QorSaveRecord& record = pProfile->GetRecord();
    record.m_Options.m_aBindings[5] = {1, 33};
    record.m_Options.m_afTuning[QorProfileOptions::ePad][QorProfileOptions::eVibrationLevel] = 0.3f;
    // Five different percentages, so that two swapped channels would show. Each is divided by 100
    // on the way out, for example 40 becomes 0.4 on the ambiences bus.
    record.m_Options.m_aiVolumes = {50, 40, 30, 20, 10};
    record.m_Stats.AddStageWin(0);
    record.m_auRallyProgress[3] = 1;
    record.m_uOnlineRaceCounter = 4;
    pProfile->ApplyOptions(1);
    EXPECT_EQ(bindings.GetBinding(5).m_iControl, 33);
    // The argument of ApplyOptions is the player index, so the level is looked up for player 1 and
    // not for player 0.
    EXPECT_FLOAT_EQ(engine.GetPlayerVibrationLevel(1), 0.3f);
    EXPECT_EQ(engine.GetPlayerStats().GetStageWins(0), 1u);
    EXPECT_EQ(engine.GetProgressBytes()[3], 1);
    EXPECT_EQ(engine.GetOnlineRaceCounter(), 4u);
    Brenmor::Audio::IAudioDriver* pAudio = Brenmor::Audio::GetAudioDriver();
    EXPECT_FLOAT_EQ(pAudio->GetMasterVolume(), 0.5f);
    EXPECT_FLOAT_EQ(pAudio->GetBusVolume("AMBIENCES"), 0.4f);
    EXPECT_FLOAT_EQ(pAudio->GetBusVolume("VEHICLE"), 0.3f);
    EXPECT_FLOAT_EQ(pAudio->GetBusVolume("VOICE"), 0.2f);
    EXPECT_FLOAT_EQ(pAudio->GetMusicVolume(), 0.1f);

    pProfile->ClearProgressFlags(); // the live block only; the statistics stay
    EXPECT_EQ(engine.GetProgressBytes()[3], 0);
    EXPECT_EQ(engine.GetOnlineRaceCounter(), 0u);
    EXPECT_EQ(engine.GetPlayerStats().GetStageWins(0), 1u);
}

// Compares whole images instead of single fields, so a field that is written but not read back
// shows up as long as its value differs from the default of a new profile. That is why several
// unrelated fields are changed first.
TEST_F(QorProfileTest, SaveThenLoadGivesTheSameBytes)
{
    MakeRaceManager();
    RecordingEngine engine;
    QorProfile* pFirst = MakeProfile(&engine);
    QorSaveRecord& record = pFirst->GetRecord();
    record.m_uSpecial = 1;
    record.m_uDrivingStyle = 4;
    record.m_CustomAids[1] = 2;
    pFirst->SetSetupSlotName(2, u"Snow run");
    record.m_auBestTimes[3][1] = 61000;
    // These two changes go to the engine and not to the record. They reach the image only because
    // saving collects the live statistics and progress first.
    engine.GetPlayerStats().AddStageWin(2);
    engine.GetProgressBytes()[7] = 1;
    const std::vector<uint8_t> aSaved = SavedBytes(*pFirst);
    EXPECT_EQ(aSaved[881228 + 7], 1);                  // the live progress went into the save
    // The statistics are 32-bit words from 881296, and the stage wins begin at word 29. Win
    // counter 2 is therefore word 31, at byte 881296 + 124 = 881420.
    EXPECT_EQ(U32At(aSaved, 881296 + 4 * (29 + 2)), 1u); // and the live statistics

    QorProfile second;
    ASSERT_TRUE(second.ApplyLoadedData(0, aSaved.data(), aSaved.size()));
    EXPECT_EQ(SavedBytes(second), aSaved);
    EXPECT_EQ(engine.GetPlayerStats().GetStageWins(2), 1u); // the loaded statistics are live again
}

// Each damaged image must be refused as a whole: false is returned, exactly one error is logged
// with the matching reason, and neither the record nor the audio volume moves. The second half
// loads the largest accepted values, so the limits are pinned from both sides.
TEST_F(QorProfileTest, RejectedRecordsLeaveTheLiveRecordUnchanged)
{
    QorRaceManager* pRaceManager = MakeRaceManager();
    // Rally 0 is looked up just below without a null check, so the data must hold at least one
    // rally.
    ASSERT_GT(pRaceManager->GetRallyCount(), 0u);
    RecordingEngine engine;
    QorProfile* pProfile = MakeProfile(&engine);
    pProfile->GetRecord().m_Options.m_aiVolumes[0] = 30;
    const std::vector<uint8_t> aGood = SavedBytes(*pProfile);

    const size_t uStageCount = pRaceManager->GetRallyDataByIndex(0)->m_aSpecials.size();
    const uint32_t uRallyCount = pRaceManager->GetRallyCount();
    const uint32_t uTeamCount = pRaceManager->GetTeamCount();
    // The rally index is a single byte in the image, so the count has to fit one for the "one past
    // the last" case to mean what it says.
    ASSERT_LT(uRallyCount, 256u);
    // The "team out of range" case sets only the second byte of the team index, which adds 256.
    // That lies past the list only while there are fewer than 256 teams.
    ASSERT_LT(uTeamCount, 256u);
    // The team index is a 32-bit little-endian value at bytes 12 to 15, so team 5 is stored as 5,
    // 0, 0, 0. All four bytes are written to leave nothing of the former index behind.
    auto setTeam = [](std::vector<uint8_t>& a, uint32_t uTeam) {
        for (int i = 0; i < 4; ++i)
            a[12 + i] = uint8_t(uTeam >> (8 * i));
    };
    // One fault per case, each with its own reason; ranges are refused at the first value
    // past them (the last value inside is accepted below).
    const char* kSelection = "Save record rejected (race selection out of range)";
    struct Case {
        const char* pName;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* pMessage;
    };
    // Career and season records have the same layout and lie one behind the other, at 20 and
    // 440400, which makes each 440,380 bytes long. The state byte is at offset 440372 in both. The
    // stage case uses the count plus 1, because an index equal to the count is still valid.
    const Case aCases[] = {
        {"truncated", [](std::vector<uint8_t>& a) { a.pop_back(); }, "Save record rejected (wrong size, 5078859 bytes)"},
        {"one byte too many", [](std::vector<uint8_t>& a) { a.push_back(0); },
         "Save record rejected (wrong size, 5078861 bytes)"},
        {"wrong start marker", [](std::vector<uint8_t>& a) { a[0] = 'X'; },
         "Save record rejected (wrong start marker, 5078860 bytes)"},
        {"wrong end marker, one byte", [](std::vector<uint8_t>& a) { a[5078859] = 'F'; },
         "Save record rejected (wrong end marker, 5078860 bytes)"},
        {"wrong version", [](std::vector<uint8_t>& a) { a[4] = 17; },
         "Save record rejected (wrong version, 5078860 bytes)"},
        {"stage index out of range", [uStageCount](std::vector<uint8_t>& a) { a[9] = uint8_t(uStageCount + 1); },
         kSelection},
        {"rally index one past the last", [uRallyCount](std::vector<uint8_t>& a) { a[8] = uint8_t(uRallyCount); },
         kSelection},
        {"rally index out of range", [](std::vector<uint8_t>& a) { a[8] = 200; }, kSelection},
        {"time of day out of range", [](std::vector<uint8_t>& a) { a[10] = 3; }, kSelection},
        {"weather out of range", [](std::vector<uint8_t>& a) { a[11] = 3; }, kSelection},
        {"team one past the last", [&](std::vector<uint8_t>& a) { setTeam(a, uTeamCount); }, kSelection},
        {"team out of range", [](std::vector<uint8_t>& a) { a[13] = 1; }, kSelection},
        {"career in an invalid state", [](std::vector<uint8_t>& a) { a[20 + 440372] = 3; },
         "Save record rejected (invalid career record)"},
        {"season in an unknown state", [](std::vector<uint8_t>& a) { a[440400 + 440372] = 40; },
         "Save record rejected (invalid season record)"},
    };
    // 0.9 differs from the 0.3 held by the damaged images and from the 0.55 in the live record, so
    // applying either set of options would be noticed.
    Brenmor::Audio::GetAudioDriver()->SetMasterVolume(0.9f);
    pProfile->GetRecord().m_uRally = 0; // a change the rejected loads must not undo
    pProfile->GetRecord().m_Options.m_aiVolumes[0] = 55;
    // The reference is taken after the live changes. Comparing with aGood instead would not tell
    // an untouched record from one that had been overwritten by the load.
    const std::vector<uint8_t> aLive = SavedBytes(*pProfile);
    for (const Case& c : aCases) {
        // Every case starts from a fresh copy, otherwise the faults would add up and the first one
        // would hide the rest.
        std::vector<uint8_t> a = aGood;
        c.damage(a);
        // Created inside the loop so that the count of one error below belongs to this case alone.
        Brenmor::Core::LogCapture log;
        EXPECT_FALSE(pProfile->ApplyLoadedData(0, a.data(), a.size())) << c.pName;
        EXPECT_TRUE(log.Contains(c.pMessage, Brenmor::Core::LOG_ERROR)) << c.pName << ": " << c.pMessage;
        EXPECT_EQ(log.Count(Brenmor::Core::LOG_ERROR), 1u) << c.pName;
        EXPECT_EQ(SavedBytes(*pProfile), aLive) << c.pName;
        EXPECT_FLOAT_EQ(Brenmor::Audio::GetAudioDriver()->GetMasterVolume(), 0.9f) << c.pName; // options not applied
    }
    // The last value inside each range is taken. The special index equal to the count is
    // the extra special.
    const RallyData* pLastRally = pRaceManager->GetRallyDataByIndex(uRallyCount - 1);
    // The pointer is used by one of the edits below, which runs only later, inside the loop.
    ASSERT_NE(pLastRally, nullptr);
    struct Edge {
        const char* pName;
        std::function<void(std::vector<uint8_t>&)> edit;
    };
    const Edge aEdges[] = {
        {"extra special", [uStageCount](std::vector<uint8_t>& a) { a[9] = uint8_t(uStageCount); }},
        {"last rally, its extra special",
         [&](std::vector<uint8_t>& a) {
             // Both bytes change together because the special index is checked against the list of
             // the rally it belongs to, and the last rally may have a different number of specials
             // from rally 0.
             a[8] = uint8_t(uRallyCount - 1);
             a[9] = uint8_t(pLastRally->m_aSpecials.size());
         }},
        {"last time of day", [](std::vector<uint8_t>& a) { a[10] = 2; }},
        {"last weather", [](std::vector<uint8_t>& a) { a[11] = 2; }},
        {"last team", [&](std::vector<uint8_t>& a) { setTeam(a, uTeamCount - 1); }},
    };
    for (const Edge& e : aEdges) {
        std::vector<uint8_t> a = aGood;
        e.edit(a);
        Brenmor::Core::LogCapture log;
        EXPECT_TRUE(pProfile->ApplyLoadedData(0, a.data(), a.size())) << e.pName;
        EXPECT_EQ(log.Count(Brenmor::Core::LOG_ERROR), 0u) << e.pName;
        // The comparison is with the edited image, so a limit value must be kept as it is and not
        // silently moved back into range.
        EXPECT_EQ(SavedBytes(*pProfile), a) << e.pName;
    }
    // The accepted images carry the volume 30 stored in aGood, so a successful load does apply the
    // options and replaces the 0.9 that survived the refusals.
    EXPECT_FLOAT_EQ(Brenmor::Audio::GetAudioDriver()->GetMasterVolume(), 0.3f);
}

// The image comes straight from the profile, and what differs from the accepted loads elsewhere is
// that MakeRaceManager is not called. Without game data the rally and team indexes cannot be
// checked, and the load is refused instead of taken unchecked.
TEST_F(QorProfileTest, WithoutGameDataNoRecordIsTaken)
{
    RecordingEngine engine;
    QorProfile* pProfile = MakeProfile(&engine);
    const std::vector<uint8_t> a = SavedBytes(*pProfile);
    Brenmor::Core::LogCapture log;
    EXPECT_FALSE(pProfile->ApplyLoadedData(0, a.data(), a.size()));
    EXPECT_TRUE(log.Contains("no game data", Brenmor::Core::LOG_ERROR));
}

TEST_F(QorProfileTest, SlotNamesKeepFourteenCharactersAndNumberUnnamedSlots)
{
    RecordingEngine engine;
    QorProfile* pProfile = MakeProfile(&engine);
    QorSaveRecord& record = pProfile->GetRecord();
    // An emptied name is given a number one above the highest of the other slots. Slot 3's own 9
    // does not count: the others hold 0, 2, 5, 0 and 1, so it becomes 6 and not 10.
    record.m_auSlotNumbers = {0, 2, 5, 9, 0, 1};
    record.m_aSlots[3].m_uTyreType = 0;
    pProfile->SetSetupSlotName(3, u"");
    EXPECT_EQ(record.m_auSlotNumbers[3], 6);
    EXPECT_EQ(pProfile->GetSetupSlotName(3), u"CAR_PARAMETER_TYRE_TARMAC 6"); // no locale text: the key
    // Only the number is stored. The tyre part of the name is built on each read, so changing the
    // tyre renames the slot while the 6 stays.
    record.m_aSlots[3].m_uTyreType = 2;
    EXPECT_EQ(pProfile->GetSetupSlotName(3), u"CAR_PARAMETER_TYRE_SNOWICE 6");

    // Twenty characters go in and fourteen are kept. The entry at index 14 must be the terminating
    // zero, so the name array needs room for at least fifteen.
    pProfile->SetSetupSlotName(3, u"ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(pProfile->GetSetupSlotName(3), u"ABCDEFGHIJKLMN");
    // A slot with a name of its own gives its number back, and 0 stands for no number.
    EXPECT_EQ(record.m_auSlotNumbers[3], 0);
    EXPECT_EQ(record.m_aacSlotNames[3][14], 0);

    EXPECT_EQ(pProfile->GetSetupSlotName(0), u""); // tyre byte 15: an empty slot

    // An unnamed slot is named after its tyre: the three tyre types, and nothing past them.
    struct Case {
        uint8_t uTyre;
        const char16_t* pName;
    };
    const Case cases[] = {{0, u"CAR_PARAMETER_TYRE_TARMAC 6"}, {1, u"CAR_PARAMETER_TYRE_GRAVEL 6"},
                          {2, u"CAR_PARAMETER_TYRE_SNOWICE 6"}, {3, u""}, {14, u""}, {15, u""}};
    // Naming the slot above set its number to 0, so both the empty name and the number 6 have to
    // be put back before the tyre types are tried.
    record.m_aacSlotNames[3][0] = 0;
    record.m_auSlotNumbers[3] = 6;
    for (const Case& c : cases) {
        record.m_aSlots[3].m_uTyreType = c.uTyre;
        EXPECT_EQ(pProfile->GetSetupSlotName(3), c.pName) << int(c.uTyre);
    }
    // The valid slots are 0 to 5. An index on either side of them gives an empty name and not an
    // out-of-range read.
    EXPECT_EQ(pProfile->GetSetupSlotName(6), u"");
    EXPECT_EQ(pProfile->GetSetupSlotName(-1), u"");
}

TEST_F(QorProfileTest, CurrentSetupLandsInItsTyreBlockOnly)
{
    RecordingEngine engine;
    QorProfile* pProfile = MakeProfile(&engine);
    QorCarSetup setup = QorCarSetup::Neutral(2);
    // The per-tyre blocks start out neutral for their tyre, so without a changed level the copy
    // into block 2 could not be told from doing nothing.
    setup.m_auLevels[0] = 7;
    pProfile->SetCurrentSetup(setup);
    EXPECT_EQ(pProfile->GetRecord().m_CurrentSetup, setup);
    // The block is picked by the tyre type inside the setup, here 2. The caller passes no index,
    // so the setup's own tyre field decides where it is written.
    EXPECT_EQ(pProfile->GetRecord().m_aTyreSetups[2], setup);
    EXPECT_EQ(pProfile->GetRecord().m_aTyreSetups[1], QorCarSetup::Neutral(1));
    // No tyre: the current setup only, nothing written past the three tyre blocks.
    const auto aBefore = pProfile->GetRecord().m_aTyreSetups;
    pProfile->SetCurrentSetup(QorCarSetup::Neutral(QorCarSetup::kNoTyre));
    EXPECT_EQ(pProfile->GetRecord().m_aTyreSetups, aBefore);
}

TEST_F(QorProfileTest, DrivingStyleChoosesPresetOrCustomAids)
{
    RecordingEngine engine;
    QorProfile* pProfile = MakeProfile(&engine);
    QorSaveRecord& record = pProfile->GetRecord();
    // The value 5 occurs in none of the presets, so a result taken from the wrong source cannot
    // match by chance.
    record.m_CustomAids = {5, 0, 5, 5, 5, 5, 5, 5, 5};
    // The second entry of each block is the damage level that GetDamageScale reads. Outside the
    // online modes style 0 therefore gives 0.2, style 1 gives 0.5, and styles 2 and 3 give 0.9.
    const QorDrivingAidBlock aPresets[4] = {{9, 0, 0, 1, 1, 0, 0, 0, 0},
                                            {0, 1, 0, 1, 0, 0, 0, 0, 0},
                                            {0, 2, 1, 0, 0, 0, 1, 0, 1},
                                            {0, 2, 2, 0, 0, 0, 1, 1, 1}};
    for (uint8_t uStyle = 0; uStyle < 4; ++uStyle) {
        record.m_uDrivingStyle = uStyle;
        EXPECT_EQ(pProfile->GetDrivingAidSettings(), aPresets[uStyle]) << int(uStyle);
    }
    record.m_uDrivingStyle = QorDrivingStyle::Custom;
    EXPECT_EQ(pProfile->GetDrivingAidSettings(), record.m_CustomAids);
    record.m_uDrivingStyle = 9; // damaged: the reset style
    EXPECT_EQ(pProfile->GetDrivingAidSettings(), aPresets[1]);

    EXPECT_EQ(QorProfile::DrivingAidsDiffer(aPresets[2], aPresets[2]), 0);
    QorDrivingAidBlock changed = aPresets[2];
    // The last of the nine entries is the one changed, so a comparison that stopped early would
    // miss it.
    changed[8] = 0;
    EXPECT_EQ(QorProfile::DrivingAidsDiffer(aPresets[2], changed), 1);
}

// GetDamageScale takes only the aids as argument and gets the game mode from the race manager
// singleton. Online and weekly-challenge races use 0.5 whatever the aids say; otherwise levels 0,
// 1 and 2 give 0.2, 0.5 and 0.9, and the level 7 tried here counts like 2.
TEST_F(QorProfileTest, DamageScaleIsFixedOnlineAndFollowsTheAidsOtherwise)
{
    QorRaceManager raceManager;
    // The manager is a local object installed by hand, which lets the loop set the mode directly
    // without loading any game data.
    QorRaceManager::s_pSingletonInstance = &raceManager;
    struct Case {
        int eMode;
        uint8_t uDamage;
        float fScale;
    };
    for (const Case& c : {Case{QorGameMode::MODE_QUICKRACE, 0, 0.2f}, Case{QorGameMode::MODE_CAREER, 1, 0.5f},
                          Case{QorGameMode::MODE_HOTSEAT, 2, 0.9f}, Case{QorGameMode::MODE_NONE, 7, 0.9f},
                          Case{QorGameMode::MODE_ONLINE, 0, 0.5f}, Case{QorGameMode::MODE_ONLINE, 2, 0.5f},
                          Case{QorGameMode::MODE_WEEKLY_CHALLENGE, 0, 0.5f}}) {
        raceManager.m_GameMode = c.eMode;
        QorDrivingAidBlock aids{};
        aids[1] = c.uDamage;
        EXPECT_FLOAT_EQ(QorProfile::GetDamageScale(aids), c.fScale) << c.eMode << " " << int(c.uDamage);
    }
    // The local manager dies with this scope, and a later test would otherwise follow a dangling
    // pointer. The loop uses EXPECT and not ASSERT, so a failed case still gets here.
    QorRaceManager::s_pSingletonInstance = nullptr;
}

TEST_F(QorProfileTest, GameModeRefreshesThePresenceOnChangesAndOnNone)
{
    RecordingEngine engine;
    QorProfile* pProfile = MakeProfile(&engine);
    // The counter may already have moved while the profile was set up, so the checks are relative
    // to this value.
    const int iStart = pProfile->GetRichPresenceRefreshCount(0);
    pProfile->SetGameMode(QorGameMode::MODE_NONE); // already none: still refreshed
    EXPECT_EQ(pProfile->GetRichPresenceRefreshCount(0), iStart + 1);
    pProfile->SetGameMode(QorGameMode::MODE_CAREER);
    pProfile->SetGameMode(QorGameMode::MODE_CAREER); // same mode twice: once
    EXPECT_EQ(pProfile->GetRichPresenceRefreshCount(0), iStart + 2);
    EXPECT_EQ(pProfile->GetGameMode(), QorGameMode::MODE_CAREER);

    // This call also sets the mode, which was career until now, and counts as one refresh.
    // Together with one for the first none and one for career that makes three.
    pProfile->RefreshRacePresence(QorGameMode::MODE_NONE);
    EXPECT_EQ(pProfile->GetGameMode(), QorGameMode::MODE_NONE);
    EXPECT_EQ(pProfile->GetPlayerRichPresence(0), 1);
    EXPECT_EQ(pProfile->GetRichPresenceRefreshCount(0), iStart + 3);
}

TEST_F(QorProfileTest, SuspendingAnOnlineModeClearsTheSessionAndResumeRestoresTheMode)
{
    RecordingEngine engine;
    QorProfile* pProfile = MakeProfile(&engine);
    pProfile->SetGameMode(QorGameMode::MODE_ONLINE);
    pProfile->SetOnlineSession(u"Lobby", 12, 34);
    // Only the high half of the id differs, 35 against 34. A late message about another session
    // must not clear the present one, so all parts have to match.
    pProfile->ClearOnlineSession(u"Lobby", 12, 35); // another session: kept
    EXPECT_EQ(pProfile->GetOnlineSessionIdLow(), 12);
    // Read after the mode and session are set, so that only what suspending and resuming add is
    // counted.
    const int iRefreshes = pProfile->GetRichPresenceRefreshCount(0);
    pProfile->SuspendGameMode();
    EXPECT_EQ(pProfile->GetGameMode(), QorGameMode::MODE_NONE);
    EXPECT_EQ(pProfile->GetSuspendedGameMode(), QorGameMode::MODE_ONLINE);
    EXPECT_EQ(pProfile->GetOnlineSessionIdLow(), -1);
    EXPECT_EQ(pProfile->GetOnlineSessionIdHigh(), -1);
    EXPECT_TRUE(pProfile->GetOnlineSessionText().empty());
    // SetGameMode would refresh when given none, as the test before shows. The mode drops to none
    // here without that side effect.
    EXPECT_EQ(pProfile->GetRichPresenceRefreshCount(0), iRefreshes); // no refresh while suspending
    // Resuming moves the remembered mode back and empties the memory, and this time the presence
    // is refreshed once.
    pProfile->ResumeGameMode();
    EXPECT_EQ(pProfile->GetGameMode(), QorGameMode::MODE_ONLINE);
    EXPECT_EQ(pProfile->GetSuspendedGameMode(), QorGameMode::MODE_NONE);
    EXPECT_EQ(pProfile->GetRichPresenceRefreshCount(0), iRefreshes + 1);
}

TEST_F(QorProfileTest, InputRestrictionKeepsThePreferredFamilyWhenPadAndWheelAreBoth)
{
    RecordingEngine engine;
    QorProfile* pProfile = MakeProfile(&engine);
    Brenmor::Input::InputManager* pInput = Brenmor::Input::InputManager::GetInstance();
    pInput->GetDriver().AddController(4, "Pad");
    // With a pad alone there is nothing to choose between, so neither the pad family 4 nor the
    // wheel family 32 is restricted.
    pProfile->ApplyInputDeviceRestriction();
    EXPECT_FALSE(pInput->IsDeviceFamilyRestricted(4));
    EXPECT_FALSE(pInput->IsDeviceFamilyRestricted(32));

    pInput->GetDriver().AddController(32, "Wheel");
    pProfile->ApplyInputDeviceRestriction(); // preferred pad
    EXPECT_TRUE(pInput->IsDeviceFamilyRestricted(32));
    EXPECT_FALSE(pInput->IsDeviceFamilyRestricted(4));
    // The wheel is still restricted from the call before. Changing the preference must lift that
    // as well as restrict the pad, or the player would be left with no usable device.
    pProfile->GetRecord().m_uInputFamily = 32;
    pProfile->ApplyInputDeviceRestriction();
    EXPECT_TRUE(pInput->IsDeviceFamilyRestricted(4));
    EXPECT_FALSE(pInput->IsDeviceFamilyRestricted(32));
}

TEST_F(QorProfileTest, SaveIconPlaysWhileTheEngineSavesAndFollowsTheHideFlag)
{
    RecordingEngine engine;
    QorProfile* pProfile = MakeProfile(&engine);
    // The save icon is asked for only after Create has succeeded, and a null icon ends the test
    // before it is used.
    ASSERT_EQ(pProfile->Create(), 0);
    Brenmor::Graphics::FlashRenderer* pIcon = pProfile->GetSaveIcon();
    ASSERT_NE(pIcon, nullptr);
    EXPECT_EQ(pIcon->GetName(), "SaveOperation");
    EXPECT_EQ(pIcon->GetDepth(), -10000);
    EXPECT_TRUE(pIcon->IsStopped());

    Brenmor::Core::LogCapture log;
    pProfile->OnLoadStarted();
    EXPECT_TRUE(pIcon->IsPlaying());
    EXPECT_EQ(pIcon->GetCurrentLabel(), "idle_end");
    EXPECT_TRUE(log.Contains("Save load started"));
    pProfile->OnLoadEnded();
    EXPECT_TRUE(pIcon->IsStopped());
    // Showing the icon directly plays the label "idle", while a load started above plays
    // "idle_end". Both paths have to end with the icon stopped.
    pProfile->ShowSaveIcon();
    EXPECT_EQ(pIcon->GetCurrentLabel(), "idle");
    pProfile->HideSaveIcon();
    EXPECT_TRUE(pIcon->IsStopped());

    // A sign-in loads (no save yet); while the task waits its end, the hide flag rules.
    ASSERT_EQ(pProfile->SignInUser(0, u"Player"), 0);
    // The sign-in may still be loading or may already have reached state 2, depending on how fast
    // the task runs. Both are accepted, and the part below runs only if there is still a task to
    // watch.
    ASSERT_TRUE(pProfile->IsSavingOrLoading() || pProfile->GetUserState(0) == 2);
    if (pProfile->IsSavingOrLoading()) {
        // The flag is static and shared by all profiles, so it is set for a single Update and
        // cleared at once. Left on, it would carry over into later tests.
        Brenmor::Game::ProfileBase::s_bHideLoadIcon = true;
        pProfile->Update();
        Brenmor::Game::ProfileBase::s_bHideLoadIcon = false;
    }
    // Runs the pending work to its end, so the last check does not depend on timing.
    pProfile->FlushTasks();
    EXPECT_TRUE(pIcon->IsStopped());
}

TEST_F(QorProfileTest, SaveTextsAndTheAutoSaveNotice)
{
    RecordingEngine engine;
    QorProfile* pProfile = MakeProfile(&engine);
    pProfile->InitSaveTexts();
    // With no locale text loaded a lookup gives back its key, so these checks fix which keys are
    // used and not the wording shown to the player.
    EXPECT_EQ(pProfile->m_sSaveTitle, u"QOR5_TITLE1");
    EXPECT_EQ(pProfile->m_sAutoSaveText, u"AUTOSAVE_PC");

    pProfile->SignInUser(0, u"Player");
    pProfile->FlushTasks();
    // State 2 means the sign-in has finished. Stopping here keeps a failed sign-in from looking
    // like a fault in the warning.
    ASSERT_EQ(pProfile->GetUserState(0), 2);
    EXPECT_FALSE(pProfile->IsAutoSaveWarningBlocking());
    pProfile->ShowAutoSaveWarning();
    auto* pBoxes = Brenmor::Game::MessageBoxManager::GetInstance();
    EXPECT_TRUE(pBoxes->IsMessagePoped(Brenmor::StringId("AutoSave")));
    EXPECT_TRUE(pProfile->IsAutoSaveWarningBlocking());
    // Stands in for the player pressing confirm; 0 means a box was there to be answered. The
    // profile counts as blocked from showing the notice until this answer.
    EXPECT_EQ(pBoxes->AnswerTopMessageBox(true), 0); // the player confirms
    EXPECT_FALSE(pProfile->IsAutoSaveWarningBlocking());
}

// A team index that is in range but whose car is not installed does not make the save invalid. The
// load succeeds and only the team is replaced by 0, unlike the out-of-range teams, which get the
// record refused.
TEST_F(QorProfileTest, ATeamWhoseCarIsNotInstalledFallsBackToTeamZero)
{
    QorRaceManager* pRaceManager = MakeRaceManager();
    // The last team is used below, and it must not be team 0, or the fallback could not be seen.
    ASSERT_GT(pRaceManager->GetTeamCount(), 2u);
    ASSERT_EQ(QorInstallationManager::Create(), 0);
    RecordingEngine engine;
    QorProfile* pProfile = MakeProfile(&engine);
    const uint32_t uTeam = pRaceManager->GetTeamCount() - 1;
    const TeamData* pTeam = pRaceManager->GetTeamDataByIndex(uTeam);
    ASSERT_TRUE(pTeam && pTeam->m_pCar);
    pProfile->GetRecord().m_uTeam = uTeam;
    const std::vector<uint8_t> a = SavedBytes(*pProfile);

    ASSERT_TRUE(pProfile->ApplyLoadedData(0, a.data(), a.size()));
    EXPECT_EQ(pProfile->GetRecord().m_uTeam, uTeam);
    // The same bytes are loaded before and after this call, so the missing car is the only cause
    // of the changed team.
    QorInstallationManager::s_pInstance->MarkNotInstalled(pTeam->m_pCar->GetContentId().c_str());
    ASSERT_TRUE(pProfile->ApplyLoadedData(0, a.data(), a.size()));
    EXPECT_EQ(pProfile->GetRecord().m_uTeam, 0u);
    QorInstallationManager::Destroy();
}

TEST_F(QorProfileTest, TuningGoesToTheDrivingInputHandlerAndComesBack)
{
    // GTEST_SKIP leaves the test body at once, so nothing below runs without a handler and the
    // null instance is not dereferenced.
    if (QorDrivingInputHandler::Create() != 0)
        GTEST_SKIP() << "no driving-input handler";
    RecordingEngine engine;
    QorProfile* pProfile = MakeProfile(&engine);
    // A reference into the record, so the checks after CaptureOptions see the captured values
    // without fetching them again. The reset test below needs a copy as well for the opposite
    // reason.
    auto& afTuning = pProfile->GetRecord().m_Options.m_afTuning;
    afTuning[QorProfileOptions::eKeyboard][QorProfileOptions::eSteerSensitivity] = 0.8f; // the slider's 0..1
    afTuning[QorProfileOptions::ePad][QorProfileOptions::eAccDeadZone] = 0.1f;
    afTuning[QorProfileOptions::eWheel][QorProfileOptions::eSteerSensitivity] = 0.7f;
    afTuning[QorProfileOptions::eWheel][QorProfileOptions::eForceFeedbackLevel] = 0.6f;
    afTuning[QorProfileOptions::eWheel][QorProfileOptions::eWheelRotation] = 0.25f;
    pProfile->ApplyOptions(0);
    const QorDrivingInputHandler& handler = *QorDrivingInputHandler::s_pInstance;
    EXPECT_FLOAT_EQ(handler.GetKeyboardTuning().fSteerSensitivity, 0.8f);
    EXPECT_FLOAT_EQ(handler.GetPadTuning().fAccDeadZone, 0.1f);
    EXPECT_FLOAT_EQ(handler.GetWheelTuning().fSteerSensitivity, 0.7f);
    EXPECT_FLOAT_EQ(handler.GetForceFeedbackLevel(), 0.6f);
    // The wheel rotation is the one value here that goes to the input driver and not to the
    // handler, and CaptureOptions reads it back as 0.25.
    EXPECT_FLOAT_EQ(Brenmor::Input::InputManager::GetInstance()->GetDriver().GetWheelRotation(), 0.25f);

    pProfile->CaptureOptions(); // the handler's current values; feedback levels back to 1
    EXPECT_FLOAT_EQ(afTuning[QorProfileOptions::ePad][QorProfileOptions::eAccDeadZone], 0.1f);
    EXPECT_FLOAT_EQ(afTuning[QorProfileOptions::eWheel][QorProfileOptions::eWheelRotation], 0.25f);
    EXPECT_FLOAT_EQ(afTuning[QorProfileOptions::eWheel][QorProfileOptions::eForceFeedbackLevel], 1.f);
    EXPECT_FLOAT_EQ(afTuning[QorProfileOptions::eKeyboard][QorProfileOptions::eAccDeadZone], -1.f);
    // Create leaves the instance in a static pointer. It is deleted and set to null so that later
    // tests again find no handler and get the defaults without one.
    delete QorDrivingInputHandler::s_pInstance;
    QorDrivingInputHandler::s_pInstance = nullptr;
}

TEST_F(QorProfileTest, AResetProfileTunesTheControlsAsANewOneWhateverTheFiltersHoldNow)
{
    // The handler has to exist before the profile is made, because the starting values then come
    // from the game's tuning. Without it the record starts with the fixed defaults checked in the
    // first test.
    ASSERT_EQ(QorDrivingInputHandler::Create(), 0);
    RecordingEngine engine;
    QorProfile* pProfile = MakeProfile(&engine);
    using O = QorProfileOptions;
    auto& afTuning = pProfile->GetRecord().m_Options.m_afTuning;
    // This is a copy on purpose. afTuning follows the record, so comparing it with another
    // reference would always succeed.
    const auto afNew = afTuning;
    // the values of the game's tuning file: keyboard steering 0.5, the pad's 10 % dead zone
    EXPECT_FLOAT_EQ(afNew[O::eKeyboard][O::eSteerSensitivity], 0.5f);
    EXPECT_FLOAT_EQ(afNew[O::ePad][O::eSteerDeadZone], 10.f);

    // a save (or the player) tuned the controls; then the profile is reset
    afTuning[O::eKeyboard][O::eSteerSensitivity] = 0.8f;
    afTuning[O::ePad][O::eSteerDeadZone] = 2.f;
    afTuning[O::eWheel][O::eWheelRotation] = 0.25f;
    // Puts the tuned values into the handler before the reset. If the reset simply captured what
    // the handler holds now, it would bring back 0.8 and 2, and the comparison with afNew would
    // fail.
    pProfile->ApplyOptions(0);
    pProfile->ResetGameData();
    EXPECT_EQ(afTuning, afNew);
    // The checks above concern the record only. Applying it again is what brings the handler back
    // to 0.5 and 10 and the driver's rotation from 0.25 to 0.5.
    pProfile->ApplyOptions(0);
    const QorDrivingInputHandler& handler = *QorDrivingInputHandler::s_pInstance;
    EXPECT_FLOAT_EQ(handler.GetKeyboardTuning().fSteerSensitivity, 0.5f);
    EXPECT_FLOAT_EQ(handler.GetPadTuning().fSteerDeadZone, 10.f);
    EXPECT_FLOAT_EQ(Brenmor::Input::InputManager::GetInstance()->GetDriver().GetWheelRotation(), 0.5f);
    delete QorDrivingInputHandler::s_pInstance;
    QorDrivingInputHandler::s_pInstance = nullptr;
}

// Erase data from the game's Lua entry, confirmed by the player: what the game keeps outside
// the record (progress flags, online-race counter, the filters' tuning) is wiped with it, the
// hot-seat stage in the reserved word is 0, and the next save carries the wiped values.
TEST_F(QorProfileTest, ErasedDataIsWipedInTheGameAndInTheNextSave)
{
    MakeRaceManager();
    ASSERT_EQ(QorDrivingInputHandler::Create(), 0);
    RecordingEngine engine;
    QorProfile* pProfile = MakeProfile(&engine);
    ASSERT_EQ(pProfile->SignInUser(0, u"Player"), 0);
    pProfile->FlushTasks();
    using O = QorProfileOptions;
    QorSaveRecord& record = pProfile->GetRecord();
    // a played profile: progress, online races, a hot-seat stage, tuned controls, saved
    record.m_auHotSeatStage = {1, 2, 1, 2};
    record.m_Options.m_afTuning[O::eKeyboard][O::eSteerSensitivity] = 0.8f;
    record.m_Options.m_afTuning[O::ePad][O::eSteerDeadZone] = 2.f;
    pProfile->ApplyOptions(0);
    engine.GetProgressBytes()[5] = 1;
    // Index 64 is the last of the 65 progress bytes, so a wipe that stops one short would be
    // caught.
    engine.GetProgressBytes()[64] = 1;
    engine.GetOnlineRaceCounter() = 7;
    const QorDrivingInputHandler& handler = *QorDrivingInputHandler::s_pInstance;
    ASSERT_FLOAT_EQ(handler.GetKeyboardTuning().fSteerSensitivity, 0.8f);
    // Puts the played values on disk first. The reload at the end can then find zeros only if the
    // second save really replaced this one. AutoSave starts the task and FlushTasks sees it
    // through.
    ASSERT_EQ(pProfile->AutoSave(0, true), 0);
    pProfile->FlushTasks();

    Brenmor::Game::MessageBoxManager* pBoxes = Brenmor::Game::MessageBoxManager::GetInstance();
    // This call only asks the question. The wipe is done when the message box is answered, which
    // is why the counter is still 7 on the next line.
    engine.ResetSaveData();
    EXPECT_EQ(engine.GetOnlineRaceCounter(), 7u) << "nothing before the player confirms";
    ASSERT_EQ(pBoxes->AnswerTopMessageBox(true), 0);
    EXPECT_EQ(engine.GetOnlineRaceCounter(), 0u);
    EXPECT_EQ(engine.GetProgressBytes()[5], 0);
    EXPECT_EQ(engine.GetProgressBytes()[64], 0);
    EXPECT_EQ(record.m_auHotSeatStage, (std::array<uint8_t, 4>{0, 0, 0, 0}));
    // the tuning file's values drive the controls at once (keyboard steering 0.5, pad 10 %)
    EXPECT_FLOAT_EQ(handler.GetKeyboardTuning().fSteerSensitivity, 0.5f);
    EXPECT_FLOAT_EQ(handler.GetPadTuning().fSteerDeadZone, 10.f);

    ASSERT_EQ(pProfile->AutoSave(0, true), 0);
    pProfile->FlushTasks();
    const std::vector<uint8_t> aSaved = SavedBytes(*pProfile);
    // The four hot-seat bytes are read together as one word at offset 16, so a single comparison
    // with 0 covers them all.
    EXPECT_EQ(U32At(aSaved, 16), 0u) << "the hot-seat stage";
    EXPECT_EQ(U32At(aSaved, 881224), 0u) << "the online-race counter";
    // The progress bytes start right after the four-byte online-race counter, 881224 + 4 = 881228,
    // and the range covers all 65 of them.
    EXPECT_TRUE(std::all_of(aSaved.begin() + 881228, aSaved.begin() + 881228 + 65, [](uint8_t u) { return u == 0; }))
        << "the rally progress";

    // the file on disk holds the same: a fresh profile loads the wiped values back
    engine.GetOnlineRaceCounter() = 9;
    // The live values are made non-zero again, so the zeros found after the reload must come from
    // the file and not from the earlier wipe.
    engine.GetProgressBytes()[5] = 1;
    QorProfile reloaded;
    // The new profile has to look in the same folder as the first one, or it would find no save
    // and start from defaults, which look much like the wiped values.
    reloaded.SetUserFolder(m_folder.string());
    ASSERT_EQ(reloaded.SignInUser(0, u"Player"), 0);
    reloaded.FlushTasks();
    EXPECT_EQ(reloaded.GetRecord().m_auHotSeatStage, (std::array<uint8_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(reloaded.GetRecord().m_uOnlineRaceCounter, 0u);
    EXPECT_FLOAT_EQ(reloaded.GetRecord().m_Options.m_afTuning[O::eKeyboard][O::eSteerSensitivity], 0.5f);
    EXPECT_EQ(engine.GetOnlineRaceCounter(), 0u) << "the loaded record is live";
    EXPECT_EQ(engine.GetProgressBytes()[5], 0);
    delete QorDrivingInputHandler::s_pInstance;
    QorDrivingInputHandler::s_pInstance = nullptr;
}

// KeepBestRun stores a run only if it is a finish and strictly faster than the one held for that
// rally and special. A total of 0 means no finish and must not win as the lowest time.
TEST_F(QorProfileTest, TheBestRunOfAStageIsItsFastestFinish)
{
    RecordingEngine engine;
    QorProfile* pProfile = MakeProfile(&engine);
    EXPECT_EQ(pProfile->GetBestRun(0, 0), nullptr);
    struct Case {
        const char* pName;
        int iRally, iSpecial, iTotal, iFirstCheckpoint;
        bool bKept;
        int iBestTotal; // of stage (0, 0) afterwards
    };
    // The rows run in order on one profile and build on each other: each expected best is the
    // result of all rows before it. Moving or removing a row changes what the later ones should
    // give.
    const Case kCases[] = {
        {"the first finish of a stage", 0, 0, 227560, 12876, true, 227560},
        {"a slower run", 0, 0, 230000, 12000, false, 227560},
        {"as fast is not faster", 0, 0, 227560, 12100, false, 227560},
        {"no finish", 0, 0, 0, 11000, false, 227560},
        {"a faster run", 0, 0, 227472, 12799, true, 227472},
        {"another special keeps its own", 0, 1, 300000, 20000, true, 227472},
        {"another rally keeps its own", 1, 0, 310000, 21000, true, 227472},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pName);
        QorProfile::BestRun run;
        run.iTotalTime = c.iTotal;
        // The rejected runs have earlier first checkpoints than the kept one, for example 12000
        // against 12876, so mixing the best splits of several runs would show.
        run.aiCheckpointTimes[0] = c.iFirstCheckpoint;
        EXPECT_EQ(pProfile->KeepBestRun(c.iRally, c.iSpecial, run), c.bKept);
        const QorProfile::BestRun* pBest = pProfile->GetBestRun(0, 0);
        ASSERT_NE(pBest, nullptr);
        EXPECT_EQ(pBest->iTotalTime, c.iBestTotal);
        // The checkpoint times must belong to the run with the best total: 12876 goes with 227560
        // and 12799 with 227472.
        EXPECT_EQ(pBest->aiCheckpointTimes[0], c.iBestTotal == 227560 ? 12876 : 12799);
    }
    ASSERT_NE(pProfile->GetBestRun(0, 1), nullptr);
    EXPECT_EQ(pProfile->GetBestRun(0, 1)->aiCheckpointTimes[0], 20000);
}

// A career (or season) under way stands at a special of the installed rallies: a save whose
// record stands at a rally past the rally list or at a position past its rally's playlist is
// refused with its reason (nothing could be launched from it), while the last special of the
// last rally is taken.
TEST_F(QorProfileTest, ACareerPositionTheInstalledDataDoesNotHoldIsRefused)
{
    QorRaceManager* pRaceManager = MakeRaceManager();
    const uint32_t uRallyCount = pRaceManager->GetRallyCount();
    // One case places the career at rally index 12, which must exist so that the special is what
    // gets refused. It also means that the minimum below is always 13 and uLastRally is 12.
    ASSERT_GT(uRallyCount, 12u);
    // the last rally the record keeps results for (a rally past it is refused as it is read)
    const uint8_t uLastRally = uint8_t(std::min(uRallyCount, 13u) - 1);
    const size_t uLastPlaylist = pRaceManager->GetRallyDataByIndex(uLastRally)->m_aPlaylist.size();
    const size_t uFirstPlaylist = pRaceManager->GetRallyDataByIndex(0)->m_aPlaylist.size();
    ASSERT_GT(uLastPlaylist, 0u);
    // With at most 14 entries the last valid position is 13, so special 14 at rally 12 is certain
    // to lie past the playlist.
    ASSERT_LT(uLastPlaylist, 15u);
    ASSERT_LT(uFirstPlaylist, 15u);
    RecordingEngine engine;
    QorProfile* pProfile = MakeProfile(&engine);
    // Fills in the player, the team, the car and both crew members along with the state and
    // position, so the records stand for a career that is really under way.
    auto underWay = [](QorCareerData& career, uint8_t uState) {
        career.m_PlayerInfo.m_uNationality = 12;
        career.m_PlayerInfo.m_uReservedSelector = 0;
        career.m_Contract.m_uTeamIndex = 0;
        career.m_Contract.m_CarState.m_uCarIndex = 0;
        career.m_Contract.m_CoDriver = QorCareerPerson{3, 4, 5, 1, 1, 2};
        career.m_Contract.m_ChiefMechanic = QorCareerPerson{7, 8, 9, 0, 0, 1};
        career.m_uState = uState;
        career.m_uCurrentRally = 0;
        career.m_uCurrentSpecial = 0;
    };
    QorSaveRecord& live = pProfile->GetRecord();
    underWay(live.m_Career, 8);  // Special
    underWay(live.m_Season, 11); // Podium
    const std::vector<uint8_t> aGood = SavedBytes(*pProfile);
    constexpr size_t kCareer = 20, kSeason = 440400;
    // Confirms that offset 440372 holds the state byte in both records. The cases below patch raw
    // bytes and would otherwise change something else unnoticed.
    ASSERT_EQ(aGood[kCareer + 440372], 8);
    ASSERT_EQ(aGood[kSeason + 440372], 11);
    {
        // Shows that the unpatched image is accepted, so each refusal below comes from the three
        // bytes a case writes.
        QorProfile loaded;
        ASSERT_TRUE(loaded.ApplyLoadedData(0, aGood.data(), aGood.size()));
    }
    const char* kCareerText = "Save record rejected (career record at a rally or special the installed data does not hold)";
    const char* kSeasonText = "Save record rejected (season record at a rally or special the installed data does not hold)";
    // uRecord is the start offset of the record to patch, which also selects the expected message.
    // The position counts only once the career is under way: state 4 is accepted with 255 for both
    // bytes, while states 5, 8 and 12, and 11 in the season, need a real one.
    struct Case {
        const char* pName;
        size_t uRecord;
        uint8_t uState, uRally, uSpecial;
        bool bTaken;
    } const cases[] = {
        {"rally 12, special 14", kCareer, 8, 12, 14, false},
        {"last rally, one past its playlist", kCareer, 8, uLastRally, uint8_t(uLastPlaylist), false},
        {"special one past the playlist", kCareer, 8, 0, uint8_t(uFirstPlaylist), false},
        {"headquarters past the playlist", kCareer, 5, 0, uint8_t(uFirstPlaylist), false},
        {"season podium past the playlist", kCareer, 12, 0, uint8_t(uFirstPlaylist), false},
        {"season record past the playlist", kSeason, 11, 0, uint8_t(uFirstPlaylist), false},
        {"last special of the last rally", kCareer, 8, uLastRally, uint8_t(uLastPlaylist - 1), true},
        {"choosing a contract, no position yet", kCareer, 4, 255, 255, true},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> a = aGood;
        a[c.uRecord + 440372] = c.uState;
        // The rally and the special of the current position are neighbouring bytes at offsets 76
        // and 77 of either record.
        a[c.uRecord + 76] = c.uRally;
        a[c.uRecord + 77] = c.uSpecial;
        // A new profile for each case, so an accepted load cannot influence the next one.
        QorProfile loaded;
        Brenmor::Core::LogCapture log;
        EXPECT_EQ(loaded.ApplyLoadedData(0, a.data(), a.size()), c.bTaken) << c.pName;
        if (!c.bTaken) {
            EXPECT_TRUE(log.Contains(c.uRecord == kCareer ? kCareerText : kSeasonText, Brenmor::Core::LOG_ERROR))
                << c.pName;
        }
    }
}
