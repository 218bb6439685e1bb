// A sound fed every frame gives its instance a position and parameter values in one call: the
// instance ends as the separate commands would leave it, and the record and counts hold those
// commands one by one. Parameter names are numbered once for the run, for every driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/audio/AudioDriver.h"

using namespace Brenmor::Audio;

namespace {

// Results of several calls are OR-ed together below, so one refused command is enough to turn a
// whole sequence's 0 into this value.
constexpr int kFailure = 0x10000;

Audio3DAttributes At(float x, float y, float z)
{
    Audio3DAttributes attributes;
    attributes.position = {x, y, z};
    return attributes;
}

// Holds the name instead of the number, since the two ways of sending need different things: the
// batch takes a number from GetAudioParameterId, the separate command takes the name. A null pName
// becomes 0 for the first and a null name for the second.
struct Value {
    const char* pName; // null: a number no name has (0)
    float fValue;
};

// The order of aValues matters, because the commands are compared index by index; a name may occur
// twice.
struct Case {
    const char* pWhat;
    bool bMove;                  // attributes given
    std::vector<Value> aValues;
    bool bKnownInstance;
};

// One batch through SetInstanceValues on one driver, the same through ControlInstance on another.
class AudioInstanceValuesTest : public ::testing::TestWithParam<Case> {
protected:
    // Both drivers go through the same steps in the same order, so that they hand out the same
    // handle. The single m_uInstance is overwritten by the second driver and then stands for the
    // instance in both; a step added for one driver alone could break that.
    void SetUp() override
    {
        for (AudioDriver* pDriver : {&m_batched, &m_separate}) {
            pDriver->DeclareEvent("CAR/Engine", 0);
            const uint32_t uEvent = pDriver->GetEvent("CAR/Engine");
            m_uInstance = pDriver->CreateInstance(uEvent, nullptr, nullptr, false);
            // a value set earlier by name is taken over, not doubled
            float fIdle = 800.f;
            pDriver->ControlInstance(&m_uInstance, AUDIO_CMD_SET_PARAMETER, "EngineRPM", &fIdle);
            // Empties the record and its counts, so that the sizes checked in the test cover
            // nothing but the commands of the case.
            pDriver->ClearCalls();
        }
    }

    AudioDriver m_batched;
    AudioDriver m_separate;
    uint32_t m_uInstance = 0;
};

TEST_P(AudioInstanceValuesTest, LeavesTheInstanceAndTheRecordAsSeparateCommands)
{
    const Case& c = GetParam();
    const Audio3DAttributes attributes = At(1.f, -2.f, 3.5f);
    std::vector<AudioParameterValue> aValues;
    for (const Value& v : c.aValues)
        aValues.push_back({v.pName ? GetAudioParameterId(v.pName) : 0u, v.fValue});
    // Each driver has made one instance, so a handle 100 further on belongs to none.
    uint32_t uHandle = c.bKnownInstance ? m_uInstance : m_uInstance + 100;

    // With no values in the case, data() may be null; the count of 0 that goes with it says there
    // is nothing to read.
    const int iBatched = m_batched.SetInstanceValues(&uHandle, c.bMove ? &attributes : nullptr, aValues.data(),
                                                     aValues.size());
    int iSeparate = 0;
    // Position first, then the values in their order: this is the sequence the batch has to leave
    // in its record.
    if (c.bMove)
        iSeparate |= m_separate.ControlInstance(&uHandle, AUDIO_CMD_SET_3D_ATTRIBUTES, nullptr, &attributes);
    for (const Value& v : c.aValues)
        iSeparate |= m_separate.ControlInstance(&uHandle, AUDIO_CMD_SET_PARAMETER, v.pName, &v.fValue);

    // An unknown instance or a single value without a name makes the whole result a failure. The
    // remaining values still count: with EngineLoad, a nameless value and Turbo, both ways must go
    // on to Turbo after the refusal.
    const bool bFails = !c.bKnownInstance || std::any_of(c.aValues.begin(), c.aValues.end(),
                                                         [](const Value& v) { return v.pName == nullptr; });
    EXPECT_EQ(iBatched, bFails ? kFailure : 0);
    EXPECT_EQ(iSeparate, iBatched);

    const std::vector<AudioCall>& batched = m_batched.GetCalls();
    const std::vector<AudioCall>& separate = m_separate.GetCalls();
    // Refused commands are recorded too: the nameless case gives 1 + 3 = 4 calls, the unknown
    // instance 1 + 1 = 2. A wrong size stops the test, because the loop indexes both records.
    ASSERT_EQ(batched.size(), (c.bMove ? 1u : 0u) + c.aValues.size());
    ASSERT_EQ(batched.size(), separate.size());
    for (size_t i = 0; i < batched.size(); ++i) {
        SCOPED_TRACE("call " + std::to_string(i));
        EXPECT_EQ(batched[i].sOperation, "ControlInstance");
        EXPECT_EQ(batched[i].uHandle, uHandle);
        EXPECT_EQ(batched[i].iCode, separate[i].iCode);
        EXPECT_EQ(batched[i].sText, separate[i].sText);
        EXPECT_EQ(batched[i].fValue, separate[i].fValue);
    }
    EXPECT_EQ(m_batched.CountCalls("ControlInstance"), batched.size());

    // Looks up the real instance, not uHandle: after the case with an unknown handle, the existing
    // instance must still be unpositioned and hold what it held.
    const AudioInstanceInfo* pBatched = m_batched.GetInstanceInfo(m_uInstance);
    const AudioInstanceInfo* pSeparate = m_separate.GetInstanceInfo(m_uInstance);
    ASSERT_NE(pBatched, nullptr);
    ASSERT_NE(pSeparate, nullptr);
    // For the name sent twice, 0.1 and then 0.9, a batch that kept the first value would differ
    // from the separate driver here.
    EXPECT_EQ(pBatched->parameters, pSeparate->parameters);
    EXPECT_EQ(pBatched->aCommands, pSeparate->aCommands);
    EXPECT_EQ(pBatched->bPositioned, c.bMove && c.bKnownInstance);
    EXPECT_EQ(pBatched->position.x, pSeparate->position.x);
    EXPECT_EQ(pBatched->position.y, pSeparate->position.y);
    EXPECT_EQ(pBatched->position.z, pSeparate->position.z);
}

// The generator names the tests Case0 to Case6 by position, since gtest allows no spaces in such
// names and the descriptions have them. A case put in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Batches, AudioInstanceValuesTest,
    ::testing::Values(Case{"moved only", true, {}, true},
                      Case{"values only", false, {{"EngineRPM", 3000.f}, {"EngineLoad", 0.5f}}, true},
                      Case{"moved and a long name", true, {{"WheelRollingSpeed", 0.25f}, {"EngineRPM", 1.f}}, true},
                      Case{"the same name twice", false, {{"EngineLoad", 0.1f}, {"EngineLoad", 0.9f}}, true},
                      Case{"a number without a name", true, {{"EngineLoad", 0.3f}, {nullptr, 7.f}, {"Turbo", 2.f}}, true},
                      Case{"an unknown instance", true, {{"EngineRPM", 5.f}}, false},
                      Case{"nothing", false, {}, true}),
    [](const ::testing::TestParamInfo<Case>& info) { return "Case" + std::to_string(info.index); });

TEST(AudioParameterId, ANameKeepsItsNumberAndNameForEveryDriver)
{
    const uint32_t uRPM = GetAudioParameterId("EngineRPM");
    const uint32_t uLoad = GetAudioParameterId("EngineLoad");
    EXPECT_NE(uRPM, 0u);
    EXPECT_NE(uLoad, 0u);
    EXPECT_NE(uRPM, uLoad);
    // Lives at another address than the literal, so an equal number shows that names are matched
    // by their characters, not by pointer.
    char acBuffer[] = "EngineRPM"; // another text with the same name
    EXPECT_EQ(GetAudioParameterId(acBuffer), uRPM);
    // Replaces the shared driver while uRPM is held; the table of names must not be part of what
    // goes.
    AudioDriver::ResetInstance();
    EXPECT_EQ(GetAudioParameterId("EngineRPM"), uRPM) << "a new driver keeps the numbers";
    ASSERT_NE(GetAudioParameterName(uRPM), nullptr);
    EXPECT_EQ(*GetAudioParameterName(uRPM), "EngineRPM");
    EXPECT_EQ(GetAudioParameterId(nullptr), 0u);
    EXPECT_EQ(GetAudioParameterId(""), 0u);
    EXPECT_EQ(GetAudioParameterName(0), nullptr);
    EXPECT_EQ(GetAudioParameterName(kMaxAudioParameterNames + 1), nullptr);
    AudioDriver::ResetInstance();
}

// A car's sounds fed in one call: the drivers end as if each sound had been sent its commands
// one by one, the record, the counts and each instance's history included (one instance's
// history fills up in the middle of the call, where its oldest half goes).
TEST(AudioInstancesValues, SeveralSoundsInOneCallEndAsTheirCommandsOneByOne)
{
    AudioDriver batched;
    AudioDriver separate;
    // Filled once per driver, with the second round writing the same handles again; the later
    // checks use one array for both drivers and depend on that.
    uint32_t auInstances[3] = {};
    for (AudioDriver* pDriver : {&batched, &separate}) {
        for (int i = 0; i < 3; ++i) {
            const std::string sPath = "CAR/Loop" + std::to_string(i);
            pDriver->DeclareEvent(sPath, 0);
            auInstances[i] = pDriver->CreateInstance(pDriver->GetEvent(sPath.c_str()), nullptr, nullptr, false);
        }
        const Audio3DAttributes start = At(0.f, 0.f, 0.f);
        // The second update below brings a position and four values, five commands where two still
        // fit, so the limit is passed inside that update and the oldest half has to go between two
        // of its commands.
        for (int i = 0; i < 254; ++i) // two short of a full history
            pDriver->ControlInstance(&auInstances[1], AUDIO_CMD_SET_3D_ATTRIBUTES, nullptr, &start);
        pDriver->ClearCalls();
    }
    const uint32_t uRPM = GetAudioParameterId("EngineRPM");
    const uint32_t uLoad = GetAudioParameterId("EngineLoad");
    const uint32_t uSlip = GetAudioParameterId("WheelLatSlip");
    const Audio3DAttributes engine = At(3.f, 4.f, 5.f);
    const Audio3DAttributes exhaust = At(3.f, 7.f, 5.f);
    const AudioParameterValue aFirst[] = {{uRPM, 0.7f}, {uLoad, 0.2f}};
    const AudioParameterValue aSecond[] = {{uLoad, 0.4f}, {uSlip, -0.1f}, {0u, 9.f}, {uRPM, 0.3f}};
    const AudioParameterValue aThird[] = {{uSlip, 0.25f}};
    // The first instance comes twice, so the order of updates shows: its y ends at 7, not 4. The
    // fourth update has no attributes and must leave its instance unpositioned. In all they make 3
    // + 5 + 2 + 1 + 1 = 12 calls, refused ones included.
    const AudioInstanceUpdate aUpdates[] = {
        {auInstances[0], &engine, aFirst, 2},
        {auInstances[1], &exhaust, aSecond, 4},  // past its history's end
        {auInstances[2] + 50, &engine, aThird, 1}, // no such instance
        {auInstances[2], nullptr, aThird, 1},
        {auInstances[0], &exhaust, nullptr, 0},
    };
    const int iBatched = batched.SetInstancesValues(aUpdates, std::size(aUpdates));

    int iSeparate = 0;
    for (const AudioInstanceUpdate& update : aUpdates) {
        uint32_t uHandle = update.uInstance;
        if (update.pAttributes)
            iSeparate |= separate.ControlInstance(&uHandle, AUDIO_CMD_SET_3D_ATTRIBUTES, nullptr, update.pAttributes);
        for (size_t i = 0; i < update.uCount; ++i) {
            // Turns the number back into the name the separate command needs. 0 has no name, so
            // null is passed on and refused, as the batch must refuse the 0.
            const std::string* pName = GetAudioParameterName(update.pValues[i].uParameter);
            iSeparate |= separate.ControlInstance(&uHandle, AUDIO_CMD_SET_PARAMETER, pName ? pName->c_str() : nullptr,
                                                  &update.pValues[i].fValue);
        }
    }
    EXPECT_EQ(iBatched, kFailure);
    EXPECT_EQ(iSeparate, iBatched);

    const std::vector<AudioCall>& batchedCalls = batched.GetCalls();
    const std::vector<AudioCall>& separateCalls = separate.GetCalls();
    ASSERT_EQ(batchedCalls.size(), separateCalls.size());
    for (size_t i = 0; i < batchedCalls.size(); ++i) {
        SCOPED_TRACE("call " + std::to_string(i));
        EXPECT_EQ(batchedCalls[i].sOperation, separateCalls[i].sOperation);
        EXPECT_EQ(batchedCalls[i].uHandle, separateCalls[i].uHandle);
        EXPECT_EQ(batchedCalls[i].iCode, separateCalls[i].iCode);
        EXPECT_EQ(batchedCalls[i].sText, separateCalls[i].sText);
        EXPECT_EQ(batchedCalls[i].fValue, separateCalls[i].fValue);
    }
    EXPECT_EQ(batched.CountCalls("ControlInstance"), separate.CountCalls("ControlInstance"));
    for (uint32_t uInstance : auInstances) {
        SCOPED_TRACE("instance " + std::to_string(uInstance));
        const AudioInstanceInfo* pBatched = batched.GetInstanceInfo(uInstance);
        const AudioInstanceInfo* pSeparate = separate.GetInstanceInfo(uInstance);
        ASSERT_NE(pBatched, nullptr);
        ASSERT_NE(pSeparate, nullptr);
        EXPECT_EQ(pBatched->parameters, pSeparate->parameters);
        EXPECT_EQ(pBatched->aCommands, pSeparate->aCommands);
        EXPECT_EQ(pBatched->bPositioned, pSeparate->bPositioned);
        EXPECT_EQ(pBatched->position.x, pSeparate->position.x);
        EXPECT_EQ(pBatched->position.y, pSeparate->position.y);
    }
    // The null pointer decides, not the count of 3; the next check shows that no call was added to
    // the counts either.
    EXPECT_EQ(batched.SetInstancesValues(nullptr, 3), 0) << "no updates: nothing done";
    EXPECT_EQ(batched.CountCalls("ControlInstance"), separate.CountCalls("ControlInstance"));
}

// Frame after frame of a few sounds fed in one call: the record's ring and every history fill
// and drop their oldest half at every place a call can leave them, some frames bring nothing,
// a number without a name or a sound that has gone. After each frame the drivers are alike.
TEST(AudioInstancesValues, ALongFeedEndsAsItsCommandsOneByOneFrameAfterFrame)
{
    AudioDriver batched;
    AudioDriver separate;
    constexpr int kSounds = 4;
    uint32_t auInstances[kSounds] = {};
    for (AudioDriver* pDriver : {&batched, &separate}) {
        for (int i = 0; i < kSounds; ++i) {
            const std::string sPath = "CAR/Feed" + std::to_string(i);
            pDriver->DeclareEvent(sPath, i == 3 ? 400 : 0); // the last one ends and is released
            auInstances[i] = pDriver->CreateInstance(pDriver->GetEvent(sPath.c_str()), nullptr, nullptr, false);
        }
    }
    const uint32_t auNumbers[] = {GetAudioParameterId("EngineRPM"), GetAudioParameterId("EngineLoad"),
                                  GetAudioParameterId("WheelLoad"), GetAudioParameterId("TurboRPM"), 0u};
    uint32_t uDraw = 12345u; // a small generator of the test's own, the same for both drivers
    // One step of a linear congruential generator, wrapping at 32 bits. The low 8 bits are dropped
    // because they repeat after short periods. The first draw takes 12345 to 87628868, shifted
    // 342300, and Next(9) gives 3, so the first z is 1.5. uRange must not be 0.
    auto Next = [&uDraw](uint32_t uRange) {
        uDraw = uDraw * 1664525u + 1013904223u;
        return (uDraw >> 8) % uRange;
    };
    for (int iFrame = 0; iFrame < 900; ++iFrame) {
        SCOPED_TRACE("frame " + std::to_string(iFrame));
        // The updates point into these arrays, so they have to live until both drivers have been
        // fed.
        Audio3DAttributes aAttributes[kSounds];
        AudioParameterValue aValues[kSounds][6];
        AudioInstanceUpdate aUpdates[kSounds];
        for (int i = 0; i < kSounds; ++i) {
            aAttributes[i] = At(static_cast<float>(iFrame), static_cast<float>(i), 0.5f * static_cast<float>(Next(9)));
            const size_t uCount = Next(6); // 0 to 5 values
            for (size_t k = 0; k < uCount; ++k) {
                // mostly named numbers, now and then one without a name
                const uint32_t uNumber = auNumbers[Next(100) < 97 ? Next(4) : 4];
                aValues[i][k] = {uNumber, 0.01f * static_cast<float>(Next(1000))};
            }
            // About one update in fifty gets a handle that belongs to no instance, and one in four
            // has no attributes. A braced list is evaluated from left to right, so the two draws
            // come in a fixed order.
            aUpdates[i] = {auInstances[i] + (Next(50) == 0 ? 1000u : 0u), Next(4) != 0 ? &aAttributes[i] : nullptr,
                           aValues[i], uCount};
        }
        const int iBatched = batched.SetInstancesValues(aUpdates, kSounds);
        int iSeparate = 0;
        for (const AudioInstanceUpdate& update : aUpdates) {
            uint32_t uHandle = update.uInstance;
            // The batch reports an unknown instance even for an update with no attributes and no
            // values. No ControlInstance call is made for such an update here, so the failure has
            // to be added by hand.
            if (!separate.GetInstanceInfo(uHandle))
                iSeparate |= kFailure; // even with nothing to send
            if (update.pAttributes)
                iSeparate |= separate.ControlInstance(&uHandle, AUDIO_CMD_SET_3D_ATTRIBUTES, nullptr, update.pAttributes);
            for (size_t k = 0; k < update.uCount; ++k) {
                const std::string* pName = GetAudioParameterName(update.pValues[k].uParameter);
                iSeparate |= separate.ControlInstance(&uHandle, AUDIO_CMD_SET_PARAMETER,
                                                      pName ? pName->c_str() : nullptr, &update.pValues[k].fValue);
            }
        }
        ASSERT_EQ(iBatched, iSeparate);
        // The 400 ms of this sound are about 24 updates of 1/60 s, so it has long stopped when it
        // is released. Once it has gone, its updates meet a dead handle in every frame, on top of
        // the drawn ones.
        if (iFrame == 300)
            for (AudioDriver* pDriver : {&batched, &separate})
                pDriver->ControlInstance(&auInstances[3], AUDIO_CMD_RELEASE, nullptr, nullptr);
        for (AudioDriver* pDriver : {&batched, &separate})
            pDriver->Update(1.f / 60.f);
        // Clears at frames 150, 350, 550 and 750. A frame brings about 13 commands and one Update
        // on average, so 1,024 calls are reached after some 73 frames, and the 200 frames between
        // clears see several cuts.
        if (iFrame % 200 == 150)
            for (AudioDriver* pDriver : {&batched, &separate})
                pDriver->ClearCalls();

        const std::vector<AudioCall>& batchedCalls = batched.GetCalls();
        const std::vector<AudioCall>& separateCalls = separate.GetCalls();
        ASSERT_EQ(batchedCalls.size(), separateCalls.size());
        for (size_t i = 0; i < batchedCalls.size(); ++i) {
            ASSERT_EQ(batchedCalls[i].sOperation, separateCalls[i].sOperation) << "call " << i;
            ASSERT_EQ(batchedCalls[i].uHandle, separateCalls[i].uHandle) << "call " << i;
            ASSERT_EQ(batchedCalls[i].iCode, separateCalls[i].iCode) << "call " << i;
            ASSERT_EQ(batchedCalls[i].sText, separateCalls[i].sText) << "call " << i;
            ASSERT_EQ(batchedCalls[i].fValue, separateCalls[i].fValue) << "call " << i;
        }
        ASSERT_EQ(batched.CountCalls("ControlInstance"), separate.CountCalls("ControlInstance"));
        for (uint32_t uInstance : auInstances) {
            const AudioInstanceInfo* pBatched = batched.GetInstanceInfo(uInstance);
            const AudioInstanceInfo* pSeparate = separate.GetInstanceInfo(uInstance);
            // Both null is right for the released sound; a single null would mean that one driver
            // kept it longer.
            ASSERT_EQ(pBatched == nullptr, pSeparate == nullptr) << "instance " << uInstance;
            if (!pBatched)
                continue;
            ASSERT_EQ(pBatched->parameters, pSeparate->parameters) << "instance " << uInstance;
            ASSERT_EQ(pBatched->aCommands, pSeparate->aCommands) << "instance " << uInstance;
            ASSERT_EQ(pBatched->bPositioned, pSeparate->bPositioned);
            ASSERT_EQ(pBatched->position.x, pSeparate->position.x);
            ASSERT_EQ(pBatched->position.z, pSeparate->position.z);
        }
    }
    // Makes sure the feed did go on to a sound that has gone; otherwise the later frames would
    // prove less.
    EXPECT_EQ(batched.GetInstanceInfo(auInstances[3]), nullptr) << "the released sound has ended and gone";
}

// The table is shared by the whole run, so it is filled in a child process of its own.
TEST(AudioParameterIdDeathTest, TheTableOfNamesIsBounded)
{
    // A failed expectation in the child would not reach the parent, so the outcome travels as the
    // exit code. EngineRPM is registered before the loop, which offers ten names more than the
    // table can hold: a known name must keep its number while a new one gets 0.
    EXPECT_EXIT(
        {
            const uint32_t uKnown = GetAudioParameterId("EngineRPM");
            for (size_t i = 0; i < kMaxAudioParameterNames + 10; ++i)
                GetAudioParameterId(("Name" + std::to_string(i)).c_str());
            const bool bBounded = GetAudioParameterId("OneTooMany") == 0 &&
                                  GetAudioParameterName(kMaxAudioParameterNames + 1) == nullptr &&
                                  GetAudioParameterId("EngineRPM") == uKnown;
            std::exit(bBounded ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
