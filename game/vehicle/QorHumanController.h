#pragma once
// The local player's controller: the racing library's human controller with the replay
// track of the four driving inputs (a replay or a lesson shows what the driver did), the
// in-car keys (camera view, car interaction), and a guard that keeps it quiet in editing,
// pause, the debug menu and for cars driven by the AI.
#include <array>
#include <cstdint>

#include "game/replay/QorReplayableElement.h"
#include "platform/math/Half.h"
#include "runtime/racing/vehicle/Va2Controller.h"

class QorVehicle;
class QorGameCameraViews;
class QorHumanController;

// One recorded sample of the driving inputs, each a fraction of full travel in binary16:
// acceleration, brake, handbrake, steering. File form: the four 16-bit words (8 bytes).
struct QorHumanControllerReplayable {
    enum Input : int { ACCELERATE = 0, BRAKE = 1, HANDBRAKE = 2, STEERING = 3, COUNT = 4 };
    // The input events recorded, in record order.
    static constexpr uint32_t kEvents[COUNT] = {100, 101, 113, 104};
    static constexpr float kEventScale = 1.f / 32768.f; // event value to fraction

    Brenmor::Math::Half m_ahValues[COUNT] = {0, 0, 0, 0};

    // The four raw event values (-32768..32768) as fractions, truncated to binary16.
    static QorHumanControllerReplayable FromEvents(const int32_t (&aiValues)[COUNT]);
    float Get(int i) const { return Brenmor::Math::HalfToFloat(m_ahValues[i]); }
    std::array<float, COUNT> ToFloats() const;

    // The default interpolation works value by value, each step back in binary16.
    QorHumanControllerReplayable operator+(const QorHumanControllerReplayable& o) const;
    QorHumanControllerReplayable operator-(const QorHumanControllerReplayable& o) const;
    QorHumanControllerReplayable operator*(float f) const;
    bool operator==(const QorHumanControllerReplayable&) const = default;

    int Read(Brenmor::Core::VirtualFile& file);
    int Write(Brenmor::Core::VirtualFile& file) const;
};

// The controller's replay element: one track, the second block of a replay.
class QorHumanControllerReplayElement : public QorReplayableElement<QorHumanControllerReplayable> {
public:
    static constexpr int kPriority = 1;
    // An actor carrying this flag (cars shown outside a race) is neither recorded nor replayed.
    static constexpr uint32_t kActorFlagNotReplayed = 0x10;

    explicit QorHumanControllerReplayElement(QorHumanController& controller) : m_controller(controller) {}

    // Registers under the controller's type name with one track.
    int Start() override;
    void RecordFrame(float fTimeMs) override;
    void ReplayFrame(float fTimeMs, float fLengthMs) override;
    void OnStartReplay() override { m_bReplaying = true; }
    void OnStopReplay() override { m_bReplaying = false; }
    int GetPriority() override { return kPriority; }
    bool IsReplaying() const { return m_bReplaying; }

private:
    bool IsSkipped() const;

    QorHumanController& m_controller; // owns this element
    bool m_bReplaying = false;        // between OnStartReplay and OnStopReplay
};

class QorHumanController : public Va2HumanController {
    QMU_DECLARE_COMPONENT(QorHumanController, Va2HumanController)

public:
    // Input events of the in-car keys.
    static constexpr uint32_t kEventCameraView = 105;
    static constexpr uint32_t kEventCarInteraction = 118;
    static constexpr int kRaceStateReplay = 5;

    QorHumanController(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);

    // The racing library's start, then the car and (not for the ghost car) the replay
    // element; 0x10000 without a QorVehicle on the actor.
    int Start(Brenmor::Game::GameContext& context) override;
    int Stop(Brenmor::Game::GameContext& context) override;
    // The in-car keys and the racing library's controller, only for the local human car and
    // never while editing, paused or in the debug menu.
    int Manage(Brenmor::Game::GameContext& context) override;

    // Acceleration, brake, handbrake, steering as fractions: the live events outside a
    // replay, the replayed ones during it.
    std::array<float, QorHumanControllerReplayable::COUNT> GetCurrentInputs() const;
    // The input device (player slot) the car reads; 255 when none.
    int GetInputDevice() const;

    QorHumanControllerReplayElement& GetReplayElement() { return m_replayElement; }
    // Camera-view key presses taken since start (the view cameras themselves are stepped by
    // the camera code).
    int GetCameraViewRequests() const { return m_iCameraViewRequests; }

    QorVehicle* m_pCar = nullptr;                   // set at start (m_pVehicle is the racing library's view)
    QorGameCameraViews* m_pCameraViews = nullptr;   // set at start; may stay null
    float m_afReplayedInputs[4] = {};               // accelerate, brake, handbrake, steering
    bool m_bIsAControllerMenu = false;              // "Is a Controller Menu"

private:
    // The camera-view key: the chase camera's set-ups up to the last one, then the car's
    // views, then the chase set-ups again from the next one.
    void HandleCameraViewKey();
    // The camera-mode manager's chase camera takes its next set-up.
    void NextViewCamera();

    QorHumanControllerReplayElement m_replayElement{*this};
    int m_iCameraViewRequests = 0;
};
