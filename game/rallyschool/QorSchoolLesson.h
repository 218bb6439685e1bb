#pragma once
// One rally-school lesson (the level actor holding its props and objectives) and one of its
// objectives, a trigger action that measures what the driver does inside its volume.
#include <vector>

#include "game/enums/QorStringEnumerationClass.h"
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

class QorSchoolAction;

class QorSchoolLesson : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(QorSchoolLesson, Brenmor::GameServices::Component)

public:
    QorSchoolLesson(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorSchoolLesson() override;

    // Editor action: moves the lesson's start point to the editor camera.
    void StartPointAtCam();

    std::vector<std::vector<QorSchoolAction*>> m_exerciseActions; // per exercise
    bool m_bFinished = false;
    bool m_bDemonstration = false;
    float m_fPathError = 0.f;      // m beyond the tolerance integrated over s
    int m_iNumberInCategory = -1;  // 1-based position within its category
};

class QorSchoolAction : public Brenmor::GameServices::TriggerAction {
    QMU_DECLARE_COMPONENT(QorSchoolAction, Brenmor::GameServices::TriggerAction)

public:
    QorSchoolAction(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorSchoolAction() override;

    void OnTriggered(const Brenmor::GameServices::TriggerInfo& info) override {}

    QorSchoolTestType m_testType = QorSchoolTestType::FromIndex(8); // no test chosen
    float m_fMin = 0.f;        // bounds of the tested value
    float m_fMax = 1.f;
    float m_fTolerance = 0.f;  // passed when result + tolerance >= 1
    float m_fResult = 0.f;     // 0..1
    float m_fAccumulated = 0.f;
    float m_fWeight = 0.f;     // s inside for a continuous trigger, 1 for a one-shot one
    bool m_bSeen = false;
    bool m_bDone = false;
};
