#pragma once
// The rally school: the lessons level's component that runs the lessons, their menus and
// the school's HUD. One at a time.
#include "platform/object/Component.h"

class QorRallySchool : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(QorRallySchool, Brenmor::GameServices::Component)

public:
    QorRallySchool(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorRallySchool() override;

    // The analytics name of the family of the input device used last: "NONE",
    // "MOUSE/KEYBOARD", "GAMEPAD", "STEERING", or "Unkown" for any other.
    static const char* GetInputDeviceName();

    bool m_bLessonsInEditor = false; // run the lessons when the level is opened in the editor
    bool m_bRespawnHintShown = false;
    bool m_bBrowsing = false;        // the lessons menu was opened for free choice
    bool m_bPreviewRefreshPending = false;
    int m_iFlowState = 0;            // 0..5
    int m_iCurrentLesson = -1;       // lesson index, -1 for none
    float m_fLessonClock = 0.f;      // s since the attempt started
};

// The rally-school component of the running rally-school level; null otherwise.
extern QorRallySchool* g_pQorRallySchool;
