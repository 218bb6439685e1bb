// What three cars' sound feeds leave in the headless driver over a drive of twenty seconds:
// every recorded call with its order, the call counts, each instance's state, position,
// parameters, commands and cues, and the events started. Tests and scripts read exactly
// these, so however the feed and the driver are made faster, the drive must leave them the
// same: the expected digest was taken from the feed and driver as they were before any of
// that work (each frame sending its loops what changed, instance by instance).
#include "runtime/racing/vehicle/Va2VehicleSnd.h"

#include <gtest/gtest.h>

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

using Brenmor::Audio::AudioDriver;

constexpr float kDt = 1.f / 60.f;
constexpr int kFrames = 1200;
constexpr int kCars = 3;

// FNV-1a over everything the driver lets a reader see.
class Digest {
public:
    void Bytes(const void* p, size_t uSize)
    {
        const auto* pByte = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < uSize; ++i) {
            m_uHash ^= pByte[i];
            m_uHash *= 1099511628211ull;
        }
    }
    template <class T>
    void Value(const T& value)
    {
        Bytes(&value, sizeof(value));
    }
    void Text(const std::string& s)
    {
        Value(s.size());
        Bytes(s.data(), s.size());
    }
    uint64_t Get() const { return m_uHash; }

private:
    uint64_t m_uHash = 14695981039346656037ull;
};

void AddInstance(Digest& digest, const AudioDriver& driver, uint32_t uInstance)
{
    digest.Value(uInstance);
    const Brenmor::Audio::AudioInstanceInfo* pInfo = driver.GetInstanceInfo(uInstance);
    digest.Value(pInfo != nullptr);
    digest.Value(driver.GetInstanceState(uInstance));
    if (!pInfo)
        return;
    digest.Value(pInfo->uEvent);
    digest.Text(pInfo->sPath);
    digest.Value(pInfo->iState);
    digest.Value(pInfo->bPositioned);
    digest.Value(pInfo->position);
    digest.Value(pInfo->fElapsed);
    for (const auto& [sName, fValue] : pInfo->parameters) {
        digest.Text(sName);
        digest.Value(fValue);
    }
    digest.Value(pInfo->aCommands.size());
    for (int iCommand : pInfo->aCommands)
        digest.Value(iCommand);
    for (const std::string& sCue : pInfo->aCues)
        digest.Text(sCue);
}

void AddCalls(Digest& digest, const AudioDriver& driver)
{
    const std::vector<Brenmor::Audio::AudioCall>& calls = driver.GetCalls();
    digest.Value(calls.size());
    for (const Brenmor::Audio::AudioCall& call : calls) {
        digest.Text(call.sOperation);
        digest.Value(call.uHandle);
        digest.Value(call.iCode);
        digest.Text(call.sText);
        digest.Value(call.fValue);
    }
    for (const char* pOperation : {"ControlInstance", "CreateInstance", "Update", "GetEvent"})
        digest.Value(driver.CountCalls(pOperation));
}

// One car's drive at a frame: cruising with the revs rising and falling, shifts up and down
// through neutral, spins, lifts, a handbrake turn, end-stop knocks, a stop where nothing moves,
// and the ground changing under it.
Va2VehicleSoundInputs DriveAt(int iCar, int iFrame)
{
    const float t = static_cast<float>(iFrame) * kDt + 0.37f * static_cast<float>(iCar);
    Va2VehicleSoundInputs in;
    const bool bStopped = iFrame >= 500 && iFrame < 560; // at rest: the same values every frame
    in.fReferenceSpeed = 50.f;
    in.fChassisSpeed = bStopped ? 0.f : 20.f + 10.f * std::sin(0.3f * t);
    in.fMass = 1200.f + 50.f * static_cast<float>(iCar);
    in.fEngineSpeedRatio = bStopped ? 0.2f : 0.45f + 0.35f * std::sin(1.7f * t);
    in.fThrottle = bStopped ? 0.f : (iFrame / 90 % 4 == 3 ? 0.f : 0.8f);
    in.uCurrentGear = bStopped ? 1u : static_cast<uint32_t>(2 + (iFrame / 70 + iCar) % 4);
    if (iFrame % 70 < 3 && !bStopped)
        in.uCurrentGear = 1; // through neutral while shifting
    in.fCurrentGearRatio = 4.f - 0.5f * static_cast<float>(in.uCurrentGear);
    in.fSecondGearRatio = 3.f;
    in.bHandbrake = !bStopped && iFrame % 300 >= 200 && iFrame % 300 < 230;
    in.fTurboRPM = bStopped ? 0.f : 90000.f * in.fEngineSpeedRatio;
    in.fDumpValveFlow = in.fThrottle == 0.f ? 0.5f : 0.f;
    in.iEndStopSum = iFrame / 45; // a knock now and then
    for (int i = 0; i < Va2VehicleSoundInputs::kWheelCount; ++i) {
        const float fWheel = static_cast<float>(i);
        in.afRollingSpeed[i] = bStopped ? 0.f : in.fChassisSpeed * (1.f + 0.01f * fWheel);
        in.afSuspensionForce[i] = bStopped ? 2900.f : 2900.f + 400.f * std::sin(5.f * t + fWheel);
        in.afLateralSlip[i] = bStopped ? 0.f : 0.05f * std::sin(2.f * t + fWheel);
        const bool bSpin = iFrame % 240 >= 100 && iFrame % 240 < 150 && i >= 2;
        in.afLongitudinalSlip[i] = bStopped ? 0.f : (bSpin ? 0.4f : 0.02f * std::cos(t + fWheel));
        in.afBrakeRatio[i] = in.fThrottle == 0.f && !bStopped ? 0.7f : 0.f;
    }
    return in;
}

} // namespace

TEST(Va2VehicleSndDriverRecord, ADriveOfThreeCarsLeavesTheDriverAsBefore)
{
    QorTest::EditModeScope edit;
    AudioDriver::ResetInstance(true);
    AudioDriver& driver = *AudioDriver::GetInstance();
    driver.DeclareEvent("FX/Test/Slot21", 300); // the knock is short; other one-shots last a second
    Brenmor::Math::SeedEngineRandom(11);
    std::vector<std::unique_ptr<QorTest::ActorScope>> actors;
    std::vector<DrivenSnd*> cars;
    for (int iCar = 0; iCar < kCars; ++iCar) {
        actors.push_back(std::make_unique<QorTest::ActorScope>(("RecordCar" + std::to_string(iCar)).c_str()));
        cars.push_back(TestSupport::AddDrivenSnd(**actors.back(), driver));
    }

    Digest digest;
    for (int iFrame = 0; iFrame < kFrames; ++iFrame) {
        const double dClock = iFrame * static_cast<double>(kDt);
        for (int iCar = 0; iCar < kCars; ++iCar) {
            DrivenSnd& car = *cars[static_cast<size_t>(iCar)];
            const bool bStopped = iFrame >= 500 && iFrame < 560;
            const float fX = bStopped ? 500.f : 0.5f * static_cast<float>(iFrame) + 30.f * static_cast<float>(iCar);
            const Brenmor::Math::Vector3 velocity = bStopped ? Brenmor::Math::Vector3() : Brenmor::Math::Vector3{30.f, 0.f, 0.f};
            car.m_emitters.engine = EmitterAt({fX, -1.2f, 0.5f}, velocity);
            car.m_emitters.exhaust = EmitterAt({fX, 1.7f, 0.f}, velocity);
            // gravel, a patch of asphalt, a jump, mud
            const int iPhase = (iFrame + 40 * iCar) % 400;
            car.m_iSurface = iPhase < 150   ? Va2VehicleSnd::SLOT_TIRES_GRAVEL
                             : iPhase < 260 ? Va2VehicleSnd::SLOT_TIRES_ASPHALT
                                            : Va2VehicleSnd::SLOT_TIRES_MUD;
            const bool bOnGround = !(iPhase >= 300 && iPhase < 320);
            car.Frame(DriveAt(iCar, iFrame), dClock, bOnGround);
            if (iFrame % 97 == 13 + iCar)
                car.RestartSound(Va2VehicleSnd::SLOT_BACKFIRE, car.m_emitters.exhaust.position);
        }
        driver.Update(kDt);
        for (const DrivenSnd* pCar : cars)
            for (uint32_t uInstance : pCar->m_auEventInstances)
                AddInstance(digest, driver, uInstance);
        digest.Value(driver.CountCalls("ControlInstance"));
        if (iFrame % 50 == 49) {
            // the record has run over its size since the last look
            AddCalls(digest, driver);
            for (const std::string& sPath : driver.GetStartedEvents())
                digest.Text(sPath);
            if (iFrame % 100 == 49)
                driver.ClearCalls();
        }
    }
    AddCalls(digest, driver);
    EXPECT_EQ(digest.Get(), 893800249386534882ull);
    actors.clear();
    AudioDriver::ResetInstance(true);
}

// Loops whose event is missing (never made), lost mid-drive (made again and told everything)
// or whose event goes away before they are made again: the driver is left as the feed left it
// before its loops were fed from a table (digest taken with the feed as it was).
TEST(Va2VehicleSndDriverRecord, LoopsMissingLostAndRemadeLeaveTheDriverAsBefore)
{
    QorTest::EditModeScope edit;
    AudioDriver::ResetInstance(true);
    AudioDriver& driver = *AudioDriver::GetInstance();
    Brenmor::Math::SeedEngineRandom(5);
    std::vector<std::unique_ptr<QorTest::ActorScope>> actors;
    std::vector<DrivenSnd*> cars;
    for (int iCar = 0; iCar < 2; ++iCar) {
        actors.push_back(std::make_unique<QorTest::ActorScope>(("LoopCar" + std::to_string(iCar)).c_str()));
        cars.push_back(TestSupport::AddDrivenSnd(**actors.back(), driver));
    }
    // the first car's bank has no turbo, gearbox nor exhaust up-shift
    for (int iSlot : {Va2VehicleSnd::SLOT_TURBO, Va2VehicleSnd::SLOT_GEARBOX, Va2VehicleSnd::SLOT_GEAR_UP_EXHAUST})
        cars[0]->m_auEventDescriptions[iSlot] = 0;

    Digest digest;
    for (int iFrame = 0; iFrame < 600; ++iFrame) {
        for (int iCar = 0; iCar < 2; ++iCar) {
            DrivenSnd& car = *cars[static_cast<size_t>(iCar)];
            if (iFrame == 200 + 50 * iCar) {
                // loops lost: each is made again and told its position and every value
                for (int iSlot : {Va2VehicleSnd::SLOT_ENGINE_EXHAUST, Va2VehicleSnd::SLOT_ALS,
                                  Va2VehicleSnd::SLOT_GEAR_DOWN_FRONT}) {
                    driver.ControlInstance(&car.m_auEventInstances[iSlot], Brenmor::Audio::AUDIO_CMD_STOP_AND_RELEASE,
                                           nullptr, nullptr);
                    car.m_auEventInstances[iSlot] = 0;
                }
            }
            if (iFrame == 400) {
                // the brake's event goes away with its instance: the slot stays silent
                driver.ControlInstance(&car.m_auEventInstances[Va2VehicleSnd::SLOT_BRAKE],
                                       Brenmor::Audio::AUDIO_CMD_STOP_AND_RELEASE, nullptr, nullptr);
                car.m_auEventInstances[Va2VehicleSnd::SLOT_BRAKE] = 0;
                car.m_auEventDescriptions[Va2VehicleSnd::SLOT_BRAKE] = 0;
            }
            // the car stands still now and then: the same position for several frames
            const float fX = iFrame % 100 < 20 ? 7.f : 0.25f * static_cast<float>(iFrame);
            car.m_emitters.engine = EmitterAt({fX, -1.2f, 0.5f}, {15.f, 0.f, 0.f});
            car.m_emitters.exhaust = EmitterAt({fX, 1.7f, 0.f}, {15.f, 0.f, 0.f});
            car.m_iSurface = (iFrame / 120) % 2 ? Va2VehicleSnd::SLOT_TIRES_ASPHALT : Va2VehicleSnd::SLOT_TIRES_GRAVEL;
            car.Frame(DriveAt(iCar, iFrame), iFrame * static_cast<double>(kDt), true);
        }
        driver.Update(kDt);
        for (const DrivenSnd* pCar : cars)
            for (uint32_t uInstance : pCar->m_auEventInstances)
                AddInstance(digest, driver, uInstance);
        if (iFrame % 50 == 49) {
            AddCalls(digest, driver);
            driver.ClearCalls();
        }
    }
    AddCalls(digest, driver);
    EXPECT_EQ(digest.Get(), 13496232772995661303ull);
    actors.clear();
    AudioDriver::ResetInstance(true);
}

namespace {

// The headless driver, also keeping every position it is given, in order: its record keeps
// the commands but not where each one moved the sound.
class PositionsSeen : public AudioDriver {
public:
    int SetInstancesValues(const Brenmor::Audio::AudioInstanceUpdate* pUpdates, size_t uCount) override
    {
        for (size_t i = 0; i < uCount; ++i)
            if (pUpdates[i].pAttributes)
                m_aSeen.push_back({pUpdates[i].uInstance, pUpdates[i].pAttributes->position});
        return AudioDriver::SetInstancesValues(pUpdates, uCount);
    }
    struct Seen {
        uint32_t uInstance;
        Brenmor::Math::Vector3 position;
    };
    std::vector<Seen> m_aSeen;
};

// A feed that plays the asphalt's tyre sound as a loop at the exhaust as well.
class AsphaltLoopSnd : public Va2VehicleSnd {
public:
    using Va2VehicleSnd::Va2VehicleSnd;
    int32_t GetSurfaceEvent(uint32_t) const override { return SLOT_TIRES_ASPHALT; }
    void LoopAtExhaust()
    {
        static constexpr LoopFeed kLoop[] = {{SLOT_TIRES_ASPHALT, true, false, 0, {}, {}}};
        SendLoops(kLoop, 1);
    }
    void Surface(double dClock)
    {
        m_dClock = dClock;
        UpdateSurfaceEvents(true);
    }
};

} // namespace

// A loop's update waits for the driver with the position its slot was last told; a send to
// the same slot at another position before the driver is called must not move the waiting
// one: the driver is given the loop's position, then the new one.
TEST(Va2VehicleSndDriverRecord, ALoopsWaitingPositionIsNotMovedByALaterSendToItsSlot)
{
    QorTest::EditModeScope edit;
    AudioDriver::ResetInstance(true);
    PositionsSeen driver;
    Brenmor::Audio::g_pCurrentAudioDriver = &driver;
    {
        QorTest::ActorScope actor("WaitingLoopCar");
        AsphaltLoopSnd* pSnd = QorTest::AddComponent<AsphaltLoopSnd>(*actor);
        pSnd->m_auEventDescriptions[Va2VehicleSnd::SLOT_TIRES_ASPHALT] = driver.GetEvent("FX/Test/Asphalt");
        pSnd->m_emitters.engine = EmitterAt({1.f, -1.2f, 0.5f}, {});
        pSnd->m_emitters.exhaust = EmitterAt({1.f, 1.7f, 0.f}, {});
        pSnd->Surface(0.0); // the asphalt's sound made at the engine and told its values
        const uint32_t uAsphalt = pSnd->m_auEventInstances[Va2VehicleSnd::SLOT_TIRES_ASPHALT];
        ASSERT_NE(uAsphalt, 0u);
        for (int iFrame = 1; iFrame <= 3; ++iFrame) {
            const float fX = 1.f + static_cast<float>(iFrame);
            pSnd->m_emitters.engine = EmitterAt({fX, -1.2f, 0.5f}, {});
            pSnd->m_emitters.exhaust = EmitterAt({fX, 1.7f, 0.f}, {});
            driver.m_aSeen.clear();
            pSnd->LoopAtExhaust();               // waits, at the exhaust
            pSnd->Surface(iFrame * (1.0 / 60.0)); // the same slot at the engine, then the driver
            ASSERT_EQ(driver.m_aSeen.size(), 2u) << "frame " << iFrame;
            EXPECT_EQ(driver.m_aSeen[0].uInstance, uAsphalt);
            EXPECT_EQ(driver.m_aSeen[0].position.y, 1.7f) << "frame " << iFrame << ": the loop's own position first";
            EXPECT_EQ(driver.m_aSeen[1].uInstance, uAsphalt);
            EXPECT_EQ(driver.m_aSeen[1].position.y, -1.2f) << "frame " << iFrame << ": then the engine's";
            EXPECT_EQ(driver.GetInstanceInfo(uAsphalt)->position.y, -1.2f);
        }
    }
    Brenmor::Audio::g_pCurrentAudioDriver = nullptr;
    AudioDriver::ResetInstance(true);
}
