#include "game/rallyschool/QorRallySchool.h"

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
    switch (Brenmor::Input::InputManager::GetInstance()->GetCurrentDeviceFamily()) {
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
