// Bank descriptions: what a headless bank file declares, a damaged file refused whole with
// the line that is wrong, and the driver loading a bank from its file: the events come with
// the bank once it has loaded, a refused file leaves the bank in error and its events unknown.
#include "platform/audio/AudioBankDescription.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/audio/AudioDriver.h"
#include "platform/files/FileSystemController.h"

using namespace Brenmor;
using Audio::AudioBankDescription;
using Audio::AudioBankEvent;

// One vector and one error string go through every Parse here, so the test also covers what a call
// does with the results left by the call before it.
TEST(AudioBankDescription, ReadsEventsAndRefusesADamagedTextWhole)
{
    std::vector<AudioBankEvent> events;
    std::string sError;
    // The text mixes what the parser has to tolerate: a comment, an empty line, spaces around the
    // header, a carriage return and a tab before an event. 600000 ms is also the upper limit of a
    // length, since the table below has 600001 refused.
    ASSERT_EQ(AudioBankDescription::Parse("# comment\n\n  qorbank 1 \r\nevent A/B 0\n\tevent A/C 600000\n", "ok.bank",
                                          events, sError),
              0)
        << sError;
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].sPath, "A/B");
    // Zero is a legal length; the instance lookup tests declare an event with it to get a sound
    // that loops until stopped.
    EXPECT_EQ(events[0].iLengthMs, 0);
    EXPECT_EQ(events[1].sPath, "A/C");
    EXPECT_EQ(events[1].iLengthMs, 600000);

    // names with spaces, between quotes
    ASSERT_EQ(AudioBankDescription::Parse("qorbank 1\nevent \"VOICE/EN/Voice over/VOICEOVER_01\" 2500\n"
                                          "event \"A/B\"\t7\n",
                                          "quoted.bank", events, sError),
              0)
        << sError;
    // Two and not four: a successful parse replaces what the vector held instead of adding to it.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].sPath, "VOICE/EN/Voice over/VOICEOVER_01");
    EXPECT_EQ(events[0].iLengthMs, 2500);
    EXPECT_EQ(events[1].sPath, "A/B");

    struct Case {
        const char* pWhat;
        std::string sText;
        // Lines count from 1, and faults of the text as a whole (empty, too big) carry no line
        // number.
        const char* pError; // start of the message, file and line first
    };
    // Which message a row expects shows the order of the checks. An unquoted path ends at the
    // first space, so in "A/B C 5" the C is read as the length and refused as one. The too big
    // text is a single long comment, which would be reported as empty if its size were not checked
    // first.
    const Case kCases[] = {
        {"empty", "", "bad.bank: empty"},
        {"only comments", "# nothing\n", "bad.bank: empty"},
        {"no header", "event A/B 0\n", "bad.bank:1: expected \"qorbank 1\""},
        {"another version", "qorbank 2\n", "bad.bank:1: expected"},
        {"unknown keyword", "qorbank 1\nsound A/B 0\n", "bad.bank:2: expected \"event"},
        {"no length", "qorbank 1\nevent A/B\n", "bad.bank:2: bad length"},
        {"negative length", "qorbank 1\nevent A/B -5\n", "bad.bank:2: bad length"},
        {"length past ten minutes", "qorbank 1\nevent A/B 600001\n", "bad.bank:2: bad length"},
        {"length overflowing", "qorbank 1\nevent A/B 99999999999999999999\n", "bad.bank:2: bad length"},
        {"length with a fraction", "qorbank 1\nevent A/B 1.5\n", "bad.bank:2: bad length"},
        {"text after", "qorbank 1\nevent A/B 5 loud\n", "bad.bank:2: text after"},
        {"empty name in the path", "qorbank 1\nevent A//B 5\n", "bad.bank:2: bad event path"},
        {"leading slash", "qorbank 1\nevent /A 5\n", "bad.bank:2: bad event path"},
        {"control byte", std::string("qorbank 1\nevent A/\x01 5\n"), "bad.bank:2: bad event path"},
        {"path too long", "qorbank 1\nevent " + std::string(201, 'a') + " 5\n", "bad.bank:2: bad event path"},
        {"twice", "qorbank 1\nevent A/B 5\nevent A/B 6\n", "bad.bank:3: event listed twice"},
        {"space outside quotes", "qorbank 1\nevent A/B C 5\n", "bad.bank:2: bad length"},
        {"quote not closed", "qorbank 1\nevent \"A/B C 5\n", "bad.bank:2: bad event path"},
        {"length glued to the quote", "qorbank 1\nevent \"A/B\"5\n", "bad.bank:2: bad event path"},
        {"empty quotes", "qorbank 1\nevent \"\" 5\n", "bad.bank:2: bad event path"},
        {"name starting with a space", "qorbank 1\nevent \"A/ B\" 5\n", "bad.bank:2: bad event path"},
        {"name ending with a space", "qorbank 1\nevent \"A /B\" 5\n", "bad.bank:2: bad event path"},
        {"two spaces", "qorbank 1\nevent \"A/B  C\" 5\n", "bad.bank:2: bad event path"},
        {"tab in quotes", "qorbank 1\nevent \"A/B\tC\" 5\n", "bad.bank:2: bad event path"},
        {"quote in a word", "qorbank 1\nevent A/\"B 5\n", "bad.bank:2: bad event path"},
        {"too big", std::string(AudioBankDescription::kMaxBytes + 1, '#'), "bad.bank: larger than"},
    };
    for (const Case& c : kCases) {
        // The stale entry makes the emptiness check below mean something: a refused text must
        // clear the caller's vector, not just leave it alone.
        events = {AudioBankEvent{"stale", 1}};
        sError.clear();
        EXPECT_EQ(AudioBankDescription::Parse(c.sText, "bad.bank", events, sError), 0x10000) << c.pWhat;
        EXPECT_TRUE(events.empty()) << c.pWhat;
        // rfind from position 0 can match only at the very start, so this compares a prefix and
        // leaves the rest of the message free.
        EXPECT_EQ(sError.rfind(c.pError, 0), 0u) << c.pWhat << ": " << sError;
    }

    std::string sMany = "qorbank 1\n";
    // The <= writes one event more than the limit. Each name is different, so the duplicate check
    // can't refuse the text first.
    for (size_t i = 0; i <= AudioBankDescription::kMaxEvents; ++i)
        sMany += "event E/" + std::to_string(i) + " 1\n";
    EXPECT_EQ(AudioBankDescription::Parse(sMany, "many.bank", events, sError), 0x10000);
    EXPECT_NE(sError.find("more than"), std::string::npos);
}

// The file system controller and the audio driver are single shared instances, so each test starts
// with fresh ones and leaves fresh ones behind for the tests that follow.
class AudioBankFiles : public ::testing::Test {
protected:
    AudioBankFiles()
    {
        Core::FileSystemController::ResetInstance();
        // The DATA:/ paths in the test are looked up under this root.
        Core::FileSystemController::GetInstance()->SetDataRoot(QorTestSourcePath("/tests/fixtures/audio"));
        Audio::AudioDriver::ResetInstance(true);
    }
    ~AudioBankFiles() override
    {
        // Taken down in the reverse of the order they were set up.
        Audio::AudioDriver::ResetInstance(true);
        Core::FileSystemController::ResetInstance();
    }
    // Dereferences without a check, which relies on the constructor having reset the driver as
    // available.
    static Audio::AudioDriver& Driver() { return *Audio::AudioDriver::GetInstance(); }
};

TEST_F(AudioBankFiles, ABankBringsTheEventsOfItsFileOnceLoadedAndADamagedFileLeavesItInError)
{
    Audio::AudioDriver& audio = Driver();
    // With this off, a name no loaded bank declares gives handle 0, so the handles found further
    // down must come from the bank file.
    audio.SetUnknownEventsExist(false);
    // All three banks are requested before the one Update that settles them, so the damaged one
    // must not keep the others from loading.
    const uint32_t uGood = audio.LoadBank("DATA:/SOUNDS/Two_Events.bank");
    const uint32_t uBad = audio.LoadBank("DATA:/SOUNDS/bad_length_byte.bank");
    const uint32_t uMissing = audio.LoadBank("DATA:/SOUNDS/NoSuchBank.bank");
    EXPECT_EQ(audio.GetEvent("FX/Test/Shot"), 0u) << "not before the bank has loaded";
    audio.Update(0.01f);
    EXPECT_EQ(audio.GetBankLoadingState(uGood), Audio::AUDIO_BANK_LOADED);
    EXPECT_EQ(audio.GetBankLoadingState(uBad), Audio::AUDIO_BANK_ERROR);
    EXPECT_EQ(audio.GetBankLoadingState(uMissing), Audio::AUDIO_BANK_LOADED) << "a bank without a file loads empty";

    const uint32_t uShot = audio.GetEvent("FX/Test/Shot");
    const uint32_t uLoop = audio.GetEvent("FX/Test/Loop");
    ASSERT_NE(uShot, 0u);
    ASSERT_NE(uLoop, 0u);
    EXPECT_EQ(audio.GetEventLength(uShot), 250);
    // the loop plays on, the shot ends after its length
    const uint32_t uLoopInstance = audio.CreateInstance(uLoop, nullptr, nullptr, false);
    // The last argument is false, so the instance isn't held and plays without a start command.
    const uint32_t uShotInstance = audio.CreateInstance(uShot, nullptr, nullptr, false);
    // 30 steps of 0.01 s make 0.3 s, past the shot's 250 ms.
    for (int i = 0; i < 30; ++i)
        audio.Update(0.01f);
    EXPECT_TRUE(audio.IsInstancePlaying(uLoopInstance));
    EXPECT_FALSE(audio.IsInstancePlaying(uShotInstance));
}
