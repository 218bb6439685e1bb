#include "game/rallyschool/QorRallySchool.h"

#include "game/enums/QorGameEnums.h"
#include "game/race/QorRaceManager.h"
#include "platform/input/InputManager.h"
#include "platform/input/InputTypes.h"
#include "platform/object/MemberMap.h"

QMU_IMPLEMENT_TYPE(QorRallySchool, "QorRallySchool", Brenmor::GameServices::Component)

QorRallySchool* g_pQorRallySchool = nullptr;

QorRallySchool::QorRallySchool(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc)
    : Component(owner, desc)
{
    g_pQorRallySchool = this;
}

QorRallySchool::~QorRallySchool()
{
    if (g_pQorRallySchool == this)
        g_pQorRallySchool = nullptr;
}

void QorRallySchool::RegisterMembers()
{
    Brenmor::Core::MemberTable<QorRallySchool> t;
    if (!t.IsNew())
        return;
    t.Field("Lessons in editor", &QorRallySchool::m_bLessonsInEditor);
}

const char* QorRallySchool::GetInputDeviceName()
{
    return GetInputDeviceName(Brenmor::Input::InputManager::GetInstance()->GetCurrentDeviceFamily());
}

const char* QorRallySchool::GetInputDeviceName(int iFamily)
{
    switch (iFamily) {
    case Brenmor::Input::DEVICE_FAMILY_NONE:
        return "NONE";
    case Brenmor::Input::DEVICE_FAMILY_KEYBOARD:
    case Brenmor::Input::DEVICE_FAMILY_MOUSE:
        return "MOUSE/KEYBOARD";
    case Brenmor::Input::DEVICE_FAMILY_PAD:
        return "GAMEPAD";
    case Brenmor::Input::DEVICE_FAMILY_STEERING_WHEEL:
        return "STEERING";
    default:
        return "Unkown";
    }
}

// ---- Stand-ins until the school's flow is built: harmless answers ----
const QMUFactory<SchoolLessonData>* QorRallySchool::GetLessonFactory() const { return nullptr; }
int QorRallySchool::GetLessonCount() const { return 0; }
const SchoolLessonData* QorRallySchool::GetLessonData(int) const { return nullptr; }
QorSchoolLesson* QorRallySchool::GetLesson(int) const { return nullptr; }
QorSchoolLesson* QorRallySchool::GetCurrentLesson() const { return nullptr; }
const SchoolLessonData* QorRallySchool::GetCurrentLessonData() const { return nullptr; }
Brenmor::GameServices::Actor* QorRallySchool::FindLessonCar(const Brenmor::StringId&) const { return nullptr; }
Brenmor::GameServices::Actor* QorRallySchool::GetCurrentLessonCar() const { return nullptr; }
void QorRallySchool::TeleportLessonCar(const Brenmor::Math::Matrix34&) {}
void QorRallySchool::RespawnLessonCar() {}
void QorRallySchool::PlayChronoIdle() {}
bool QorRallySchool::IsCareerRun()
{
    const QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance;
    return pRaceManager && pRaceManager->GetGameMode() == QorGameMode::MODE_CAREER;
}
void QorRallySchool::OpenLessonsMenu(bool) {}
void QorRallySchool::ShowLessonsMenu() {}
void QorRallySchool::OnLessonChosen(int) {}
void QorRallySchool::StartLesson(int, bool) {}
void QorRallySchool::EndLesson() {}
void QorRallySchool::CloseLessonHud() {}
void QorRallySchool::RetryLesson() {}
void QorRallySchool::ContinueAfterLesson() {}
void QorRallySchool::StartCurrentWithDemonstration() {}
void QorRallySchool::StartCurrentWithoutDemonstration() {}
void QorRallySchool::SkipDemonstration() {}
void QorRallySchool::RestartDemonstration() {}
void QorRallySchool::LeaveToMotorHome() {}
void QorRallySchool::LeaveToMainMenu() {}
void QorRallySchool::UnlockLessonsUpTo(int) {}
void QorRallySchool::ActivateIntroCamera() {}
void QorRallySchool::ReleaseIntroCamera() {}
void QorRallySchool::DisableCurrentCarControl() {}
