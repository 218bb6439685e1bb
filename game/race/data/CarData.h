#pragma once
// Constructors and cars of the game data (factories "Constructors" and "Cars").
#include <string>
#include <vector>

#include "platform/core/StringId.h"

namespace Brenmor::Core {
class LuaObject;
}

class ConstructorData {
public:
    Brenmor::StringId m_Name;
    int m_iNameId = 0;
    std::string m_sSkin;

    const Brenmor::StringId& GetName() const { return m_Name; }
    bool Build(const Brenmor::Core::LuaObject& table, const Brenmor::StringId& name);
};

class CarData {
public:
    Brenmor::StringId m_Name;
    int m_iNameId = 0;
    int m_iShortNameId = 0;
    const ConstructorData* m_pConstructor = nullptr;
    std::string m_sSkin;
    int m_eCategory = 3;                 // QorChampionships value, 3 when none
    std::string m_sCustomPacName;        // the car's archive path
    std::string m_sArchetypeName;
    std::vector<std::string> m_aWheels;  // per QorTyreType
    int m_iHorsePower = 0;
    int m_iWheelDrive = 0;
    int m_iWeight = 0;                   // kg
    int m_iTorque = 0;                   // N m
    int m_iTorqueSpeed = 0;              // rpm
    std::string m_sCockpitHud;
    std::string m_sBodyTexture;          // upper case
    std::string m_sDirtPac;
    std::vector<float> m_aWipersLimit;

    const Brenmor::StringId& GetName() const { return m_Name; }
    bool Build(const Brenmor::Core::LuaObject& table, const Brenmor::StringId& name);
    // Install-streaming id of the car's content: the file name of its archive path
    // without folder and extension ("CITROEN_DS3_R3").
    std::string GetContentId() const;
};

// One car setup part (factory "CarTuningParameters", exactly 15).
class CarParameter {
public:
    Brenmor::StringId m_Name;
    int m_iNameId = 0;
    int m_iLowerId = 0;
    int m_iUpperId = 0;
    std::vector<Brenmor::StringId> m_aMeshes;
    int m_eCategory = 4;                 // QorCarTuningCategory value
    Brenmor::StringId m_Camera;
    std::string m_sAnim;
    Brenmor::StringId m_Anim3D;
    int m_iIconAnchor = 11;
    float m_afMentality[3] = {9.f, 9.f, 9.f};

    const Brenmor::StringId& GetName() const { return m_Name; }
    bool Build(const Brenmor::Core::LuaObject& table, const Brenmor::StringId& name);
};
