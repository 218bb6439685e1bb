// Eight cars' sound feeds give the headless driver their frames in batches (SetInstancesValues),
// the way the game does. A second driver is given every same call, but with each batch taken
// apart into its single commands, one ControlInstance per position and per value: how a sound
// was fed before batching. After every frame of a drive with shifts, spins, handbrake turns,
// knocks, backfires, surface changes, the record running over and being cleared, both drivers
// must show the same state to anyone reading them.
#include "runtime/racing/vehicle/Va2VehicleSnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "platform/audio/AudioDriver.h"
#include "platform/math/Random.h"
#include "support/DrivenCarSound.h"

namespace {

using TestSupport::DrivenSnd;
using TestSupport::EmitterAt;

using namespace Brenmor::Audio;

constexpr float kDt = 1.f / 60.f;
// At 1/60 s a frame this is 15 s of driving, enough to reach the stop that starts at frame 400 and
// the last lost loop, car 7's at frame 670.
constexpr int kFrames = 900;
constexpr int kCars = 8;

// The driver the feeds talk to; every call also reaches the reference, batches one by one.
class MirroredDriver : public AudioDriver {
public:
    uint32_t GetEvent(const char* pPath) override
    {
        // The reference hears the call first, then this object's own base class. Handles are
        // passed on unchanged to the reference, so they mean the same sound in both only while
        // both drivers number events and instances alike; hence the equality checks here and in
        // CreateInstance.
        const uint32_t uReference = m_reference.GetEvent(pPath);
        const uint32_t uEvent = AudioDriver::GetEvent(pPath);
        EXPECT_EQ(uEvent, uReference);
        return uEvent;
    }
    uint32_t CreateInstance(uint32_t uEvent, const Brenmor::Math::Vector3* pPosition, const EventStartParams* pParams,
                            bool bHeld) override
    {
        const uint32_t uReference = m_reference.CreateInstance(uEvent, pPosition, pParams, bHeld);
        const uint32_t uInstance = AudioDriver::CreateInstance(uEvent, pPosition, pParams, bHeld);
        EXPECT_EQ(uInstance, uReference);
        // Keeps the highest handle given out, so that SameState can walk 1 to this value and look
        // at instances that have already ended too.
        m_uLastHandle = std::max(m_uLastHandle, uInstance);
        return uInstance;
    }
    int ControlInstance(uint32_t* pInstance, int iCommand, const char* pName, const void* pValue) override
    {
        // The call takes the handle through a writable pointer, so the reference works on a copy;
        // otherwise a write by the first driver would change what the second one is given. A null
        // pointer stays null for both.
        uint32_t uHandle = pInstance ? *pInstance : 0;
        const int iReference = m_reference.ControlInstance(pInstance ? &uHandle : nullptr, iCommand, pName, pValue);
        const int iStatus = AudioDriver::ControlInstance(pInstance, iCommand, pName, pValue);
        EXPECT_EQ(iStatus, iReference);
        return iStatus;
    }
    int SetInstanceValues(uint32_t* pInstance, const Audio3DAttributes* pAttributes, const AudioParameterValue* pValues,
                          size_t uCount) override
    {
        // A null pInstance becomes handle 0 here, and the handle is read before the base call can
        // touch the caller's variable.
        const AudioInstanceUpdate update{pInstance ? *pInstance : 0u, pAttributes, pValues, uCount};
        const int iReference = OneByOne(update);
        const int iStatus = AudioDriver::SetInstanceValues(pInstance, pAttributes, pValues, uCount);
        EXPECT_EQ(iStatus, iReference);
        return iStatus;
    }
    int SetInstancesValues(const AudioInstanceUpdate* pUpdates, size_t uCount) override
    {
        // The expected status of a batch is the OR of the statuses of its updates, so one failing
        // sound must show in the result without hiding the others. A null pUpdates runs no loop
        // and expects 0.
        int iReference = 0;
        for (size_t i = 0; pUpdates && i < uCount; ++i) {
            iReference |= OneByOne(pUpdates[i]);
            // A position counts as one command and each value as another: an update with
            // attributes and 5 values adds 6.
            m_uCommands += (pUpdates[i].pAttributes ? 1 : 0) + pUpdates[i].uCount;
        }
        const int iStatus = AudioDriver::SetInstancesValues(pUpdates, uCount);
        EXPECT_EQ(iStatus, iReference);
        ++m_uBatches;
        return iStatus;
    }
    void Update(float fSeconds) override
    {
        m_reference.Update(fSeconds);
        AudioDriver::Update(fSeconds);
    }

    // A plain AudioDriver, so calls made on it directly are not mirrored back.
    AudioDriver m_reference;
    uint32_t m_uLastHandle = 0;
    // Counts only SetInstancesValues calls; the end of the test uses it to prove that the feeds
    // really went through batches.
    size_t m_uBatches = 0;
    size_t m_uCommands = 0; // given in batches

private:
    // The update as single commands; a sound gone fails even when nothing is sent to it.
    int OneByOne(const AudioInstanceUpdate& update)
    {
        // Starting from the failure bit covers an update with no position and no values, where no
        // ControlInstance call would be made to report the missing instance.
        int iStatus = m_reference.GetInstanceInfo(update.uInstance) ? 0 : 0x10000;
        uint32_t uHandle = update.uInstance;
        // Position first, then the values in array order: SameState compares the recorded calls
        // index by index, so this order is part of what the batch must reproduce.
        if (update.pAttributes)
            iStatus |= m_reference.ControlInstance(&uHandle, AUDIO_CMD_SET_3D_ATTRIBUTES, nullptr, update.pAttributes);
        for (size_t i = 0; update.pValues && i < update.uCount; ++i) {
            // Batches carry parameter ids while ControlInstance takes names, so the id is turned
            // back into its name; an id without one is sent as a null name.
            const std::string* pName = GetAudioParameterName(update.pValues[i].uParameter);
            iStatus |= m_reference.ControlInstance(&uHandle, AUDIO_CMD_SET_PARAMETER, pName ? pName->c_str() : nullptr,
                                                   &update.pValues[i].fValue);
        }
        return iStatus;
    }
};

// Everything a reader of the two drivers can see, compared; false at the first difference.
::testing::AssertionResult SameState(const AudioDriver& batched, const AudioDriver& reference, uint32_t uLastHandle)
{
    const std::vector<AudioCall>& calls = batched.GetCalls();
    const std::vector<AudioCall>& referenceCalls = reference.GetCalls();
    if (calls.size() != referenceCalls.size())
        return ::testing::AssertionFailure() << calls.size() << " calls kept against " << referenceCalls.size();
    for (size_t i = 0; i < calls.size(); ++i) {
        const AudioCall& a = calls[i];
        const AudioCall& b = referenceCalls[i];
        // The float is compared by its bytes, so 0 and -0 count as different and a NaN equals an
        // identical NaN, which == would get the other way round.
        if (a.sOperation != b.sOperation || a.uHandle != b.uHandle || a.iCode != b.iCode || a.sText != b.sText ||
            std::memcmp(&a.fValue, &b.fValue, sizeof(float)) != 0)
            return ::testing::AssertionFailure() << "call " << i << ": " << a.sOperation << " " << a.uHandle << " "
                                                 << a.iCode << " '" << a.sText << "' " << a.fValue << " against "
                                                 << b.sOperation << " " << b.uHandle << " " << b.iCode << " '"
                                                 << b.sText << "' " << b.fValue;
    }
    for (const char* pOperation : {"ControlInstance", "CreateInstance", "GetEvent", "Update"})
        if (batched.CountCalls(pOperation) != reference.CountCalls(pOperation))
            return ::testing::AssertionFailure() << pOperation << " counted " << batched.CountCalls(pOperation)
                                                 << " times against " << reference.CountCalls(pOperation);
    if (batched.GetStartedEvents() != reference.GetStartedEvents())
        return ::testing::AssertionFailure() << "other events started";
    // Starts at 1 because 0 stands for no instance, and includes the last handle. An instance
    // unknown to both drivers passes once its state also agrees.
    for (uint32_t uHandle = 1; uHandle <= uLastHandle; ++uHandle) {
        const AudioInstanceInfo* pA = batched.GetInstanceInfo(uHandle);
        const AudioInstanceInfo* pB = reference.GetInstanceInfo(uHandle);
        if ((pA == nullptr) != (pB == nullptr) || batched.GetInstanceState(uHandle) != reference.GetInstanceState(uHandle))
            return ::testing::AssertionFailure() << "instance " << uHandle << " alive or playing in one only";
        if (!pA)
            continue;
        const bool bSame =
            pA->uEvent == pB->uEvent && pA->sPath == pB->sPath && pA->iState == pB->iState &&
            pA->bPositioned == pB->bPositioned && std::memcmp(&pA->position, &pB->position, sizeof(pA->position)) == 0 &&
            std::memcmp(&pA->fElapsed, &pB->fElapsed, sizeof(float)) == 0 && pA->parameters == pB->parameters &&
            pA->aCommands == pB->aCommands && pA->aCues == pB->aCues &&
            pA->params.pListener == pB->params.pListener && pA->params.fVolume == pB->params.fVolume;
        if (!bSame)
            return ::testing::AssertionFailure() << "instance " << uHandle << " (" << pA->sPath << ") differs";
    }
    return ::testing::AssertionSuccess();
}

// One car's drive at a frame: revs rising and falling, shifts through neutral, spins, lifts,
// handbrake turns, end-stop knocks, and a stop where nothing changes.
Va2VehicleSoundInputs DriveAt(int iCar, int iFrame)
{
    // Each car runs 0.29 s ahead of the one before, so the eight feeds do not send identical
    // values.
    const float t = static_cast<float>(iFrame) * kDt + 0.29f * static_cast<float>(iCar);
    Va2VehicleSoundInputs in;
    // All cars stop at frame 400 but leave 5 frames apart: car 0 moves again at 450, car 7 at 485.
    // The test body repeats this condition for the positions, so the two must change together.
    const bool bStopped = iFrame >= 400 && iFrame < 450 + 5 * iCar;
    in.fReferenceSpeed = 50.f;
    in.fChassisSpeed = bStopped ? 0.f : 18.f + 12.f * std::sin(0.4f * t);
    in.fMass = 1150.f + 40.f * static_cast<float>(iCar);
    in.fEngineSpeedRatio = bStopped ? 0.2f : 0.5f + 0.3f * std::sin(1.3f * t + 0.1f * static_cast<float>(iCar));
    // Off the throttle for 80 frames in 320: car 0 lifts from frame 240 to 319. That exact 0 also
    // opens the dump valve and applies the brakes below.
    in.fThrottle = bStopped ? 0.f : ((iFrame + 13 * iCar) / 80 % 4 == 3 ? 0.f : 0.9f);
    // Cycles through gears 2 to 6, changing every 60 frames. Gear 1 is neutral, used for the stop
    // and for two frames in 60.
    in.uCurrentGear = bStopped ? 1u : static_cast<uint32_t>(2 + (iFrame / 60 + iCar) % 5);
    if ((iFrame + 7 * iCar) % 60 < 2 && !bStopped)
        in.uCurrentGear = 1;
    // Must follow the neutral override, since it uses the final gear: gear 2 gives 4 - 0.9 = 3.1,
    // the second gear ratio below, and gear 6 gives 1.3.
    in.fCurrentGearRatio = 4.f - 0.45f * static_cast<float>(in.uCurrentGear);
    in.fSecondGearRatio = 3.1f;
    in.bHandbrake = !bStopped && (iFrame + 30 * iCar) % 280 >= 190 && (iFrame + 30 * iCar) % 280 < 215;
    in.fTurboRPM = bStopped ? 0.f : 85000.f * in.fEngineSpeedRatio;
    in.fDumpValveFlow = in.fThrottle == 0.f ? 0.4f : 0.f;
    // A running total that goes up by one every 37 frames and never falls, so a knock is a change
    // of the sum, not its value.
    in.iEndStopSum = (iFrame + 11 * iCar) / 37;
    for (int i = 0; i < Va2VehicleSoundInputs::kWheelCount; ++i) {
        const float fWheel = static_cast<float>(i);
        in.afRollingSpeed[i] = bStopped ? 0.f : in.fChassisSpeed * (1.f + 0.02f * fWheel);
        in.afSuspensionForce[i] = bStopped ? 2800.f : 2800.f + 350.f * std::sin(4.f * t + fWheel);
        in.afLateralSlip[i] = bStopped ? 0.f : 0.06f * std::sin(1.5f * t + fWheel);
        // Only wheels 2 and 3 spin, for 40 frames in 200 (car 0: frames 90 to 129), with a slip of
        // 0.45 against at most 0.03 otherwise.
        const bool bSpin = (iFrame + 20 * iCar) % 200 >= 90 && (iFrame + 20 * iCar) % 200 < 130 && i >= 2;
        in.afLongitudinalSlip[i] = bStopped ? 0.f : (bSpin ? 0.45f : 0.03f * std::cos(t + fWheel));
        in.afBrakeRatio[i] = in.fThrottle == 0.f && !bStopped ? 0.6f : 0.f;
    }
    return in;
}

} // namespace

// Both drivers live through the same drive and are compared after each frame, so a failure names
// the first frame where batching made a difference.
TEST(Va2VehicleSndBatchedDriver, EightCarsFedInBatchesLeaveTheDriverAsSingleCommandsWould)
{
    QorTest::EditModeScope edit;
    AudioDriver::ResetInstance(true);
    MirroredDriver driver;
    g_pCurrentAudioDriver = &driver;
    // DeclareEvent is not mirrored, so the event has to be declared on both drivers by hand; the
    // cast gives the list a single pointer type.
    for (AudioDriver* pDriver : {static_cast<AudioDriver*>(&driver), &driver.m_reference})
        pDriver->DeclareEvent("FX/Test/Slot21", 250); // the knock ends and plays again
    // A fixed seed makes the random draws, and so a failing frame, repeatable.
    Brenmor::Math::SeedEngineRandom(23);
    {
        std::vector<std::unique_ptr<QorTest::ActorScope>> actors;
        // Plain pointers to components that belong to the actors above; they are valid only until
        // actors is cleared.
        std::vector<DrivenSnd*> cars;
        for (int iCar = 0; iCar < kCars; ++iCar) {
            actors.push_back(std::make_unique<QorTest::ActorScope>(("BatchedCar" + std::to_string(iCar)).c_str()));
            cars.push_back(TestSupport::AddDrivenSnd(**actors.back(), driver));
        }
        for (int iFrame = 0; iFrame < kFrames; ++iFrame) {
            for (int iCar = 0; iCar < kCars; ++iCar) {
                DrivenSnd& car = *cars[static_cast<size_t>(iCar)];
                const bool bStopped = iFrame >= 400 && iFrame < 450 + 5 * iCar;
                // 0.4 per frame at 60 frames a second matches the velocity of 24 below. A stopped
                // car sits at 300 with zero velocity, so its emitters stay the same from frame to
                // frame.
                const float fX = bStopped ? 300.f : 0.4f * static_cast<float>(iFrame) + 25.f * static_cast<float>(iCar);
                const Brenmor::Math::Vector3 velocity =
                    bStopped ? Brenmor::Math::Vector3() : Brenmor::Math::Vector3{24.f, 0.f, 0.f};
                car.m_emitters.engine = EmitterAt({fX, -1.2f, 0.5f}, velocity);
                car.m_emitters.exhaust = EmitterAt({fX, 1.7f, 0.f}, velocity);
                // A 360-frame surface cycle, shifted by 35 frames per car: 140 of gravel, 100 of
                // asphalt, 120 of snow.
                const int iPhase = (iFrame + 35 * iCar) % 360;
                car.m_iSurface = iPhase < 140   ? Va2VehicleSnd::SLOT_TIRES_GRAVEL
                                 : iPhase < 240 ? Va2VehicleSnd::SLOT_TIRES_ASPHALT
                                                : Va2VehicleSnd::SLOT_TIRES_SNOW;
                car.Frame(DriveAt(iCar, iFrame), iFrame * static_cast<double>(kDt), !(iPhase >= 290 && iPhase < 305));
                // Car 0 backfires at frames 5, 94, 183 and so on, each other car one frame after
                // the previous one.
                if (iFrame % 89 == 5 + iCar)
                    car.RestartSound(Va2VehicleSnd::SLOT_BACKFIRE, car.m_emitters.exhaust.position);
                if (iFrame == 600 + 10 * iCar) {
                    // a loop lost mid-drive is made again and told everything
                    driver.ControlInstance(&car.m_auEventInstances[Va2VehicleSnd::SLOT_TRANSMISSION],
                                           AUDIO_CMD_STOP_AND_RELEASE, nullptr, nullptr);
                    car.m_auEventInstances[Va2VehicleSnd::SLOT_TRANSMISSION] = 0;
                }
            }
            // Time advances once per frame, after all eight cars have been fed, and the override
            // steps the reference by the same amount.
            driver.Update(kDt);
            ASSERT_TRUE(SameState(driver, driver.m_reference, driver.m_uLastHandle)) << "frame " << iFrame;
            // Clears at frames 77, 197 and so on up to 797, after the comparison, so the record is
            // checked before it goes. Both drivers are cleared because ClearCalls is not mirrored.
            if (iFrame % 120 == 77) {
                driver.ClearCalls();
                driver.m_reference.ClearCalls();
            }
        }
        // More than 8 x 900 = 7200 batches, and below more than 144000 commands: without these
        // floors the test would also pass if the feeds never batched anything.
        EXPECT_GT(driver.m_uBatches, static_cast<size_t>(kCars * kFrames)) << "the feeds sent in batches";
        EXPECT_GT(driver.m_uCommands, static_cast<size_t>(kCars * kFrames * 20)) << "positions and values each frame";
        // The cars go while the mirrored driver is still the current one, so a call made during
        // their teardown still has a live driver to reach.
        actors.clear();
    }
    // The driver is a local object, so the global pointer must be dropped before it goes out of
    // scope.
    g_pCurrentAudioDriver = nullptr;
    AudioDriver::ResetInstance(true);
}
