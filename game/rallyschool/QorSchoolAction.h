#pragma once
// One objective of a rally-school lesson: a component beside a school trigger that measures
// what the car does inside the trigger's volume (braking, speed, distance to a reference
// point, heading, distance to a reference line, standing still) and keeps a result from 0
// to 1. A one-shot action keeps the value of its last event; a continuous one (its trigger
// reports every frame inside) keeps the time-weighted average of the whole stay. The action
// is done in the first frame its trigger no longer calls it.
#include "game/enums/QorStringEnumerationClass.h"
#include "platform/math/Matrix34.h"
#include "platform/object/ComponentBases.h"

// What an objective measures; "The end" (8) measures nothing.
class QorSchoolTestType : public Brenmor::Core::StringEnumeration {
public:
    enum Value : int {
        Brake = 0, HandBrake = 1, OverSpeed = 2, UnderSpeed = 3, PointDistance = 4, Orientation = 5,
        SplineDistance = 6, Stop = 7,
    };
    QOR_STRING_ENUMERATION_MEMBERS(QorSchoolTestType, 9)
};
using QorSchoolActionType = QorSchoolTestType;

class QorSchoolAction : public Brenmor::GameServices::TriggerAction {
    QMU_DECLARE_COMPONENT(QorSchoolAction, Brenmor::GameServices::TriggerAction)

public:
    // Events a school trigger reports (DoTrigger's iEvent).
    static constexpr int kEventInside = 0; // another frame inside
    static constexpr int kEventEnter = 1;  // the frame the car entered
    static constexpr int kEventExit = 4;   // the frame the car left
    // Below this speed (km/h) a car stands still for the Stop objective.
    static constexpr float kStopSpeedKmh = 0.1f;

    // What the measures read of the car at one event.
    struct CarSample {
        float fSpeedKmh = 0.f;          // absolute forward speed
        bool bBrake = false;            // the brake input is not zero
        bool bHandBrake = false;        // the handbrake input is not zero
        bool bCar = false;              // the actor carries a QorVehicle
        Brenmor::Math::Matrix34 world;  // the car's world transform
    };

    QorSchoolAction(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorSchoolAction() override;

    void OnTriggered(const Brenmor::GameServices::TriggerInfo& info) override {}

    // One event of a school trigger for the car actor pActor (see the kEvent values).
    // Answers true when a value was taken as the result (every one-shot event, a continuous
    // action's exit, a Stop's stand-still or exit), false otherwise or when refused (already
    // done outside the editor; the school not ready or running, which also makes the trigger
    // forget the cars inside).
    bool DoTrigger(Brenmor::GameServices::Actor* pActor, Brenmor::GameServices::Component* pTrigger, int iEvent);
    // The same for a car already sampled.
    bool DoTrigger(const CarSample& car, Brenmor::GameServices::Component* pTrigger, int iEvent);
    // Every frame after the trigger's events: a measuring action that was not called this
    // frame is done. Always true.
    bool ManageTrigger() override;

    // result + tolerance >= 1.
    bool IsPassed() const { return m_fResult + m_fTolerance >= 1.f; }
    // Back to idle: nothing measured, not done.
    void ResetMeasure();
    // The value 0..1 of this action's test for the car (0 for Stop, which DoTrigger judges,
    // and for "The end"); logs the missing "Reference" child the tests that need one.
    float Measure(const CarSample& car) const;
    // The sample of a car actor: its QorVehicle's speed and pedals (zero without one) and
    // its world transform.
    static CarSample SampleCar(const Brenmor::GameServices::Actor& car);

    // Higher is better: 0 at min, 1 at max, linear between; with max <= min a step at max.
    static float HigherIsBetter(float fValue, float fMin, float fMax);
    // Lower is better: 1 at min, 0 at max, linear between; with max <= min a step at min.
    static float LowerIsBetter(float fValue, float fMin, float fMax);

    QorSchoolTestType m_testType = QorSchoolTestType::FromIndex(8); // no test chosen
    float m_fMin = 0.f;        // bounds of the tested value (km/h, m or degrees by type)
    float m_fMax = 1.f;
    float m_fTolerance = 0.f;  // passed when result + tolerance >= 1
    float m_fResult = 0.f;     // 0..1
    float m_fAccumulated = 0.f; // continuous: sum of value x s
    float m_fWeight = 0.f;     // s inside for a continuous trigger, 1 for a one-shot one
    bool m_bSeen = false;      // called since the last ManageTrigger
    bool m_bDone = false;
};
