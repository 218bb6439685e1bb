#pragma once
// The career's page of the developer debug menu: values mirrored from the active record so
// a developer can read and move the career (where it stands, the rally, the special, the
// team and crew, the car's damages) and a few tools (season times, rally-school shortcuts).
#include <array>
#include <cstdint>
#include <vector>

#include "game/enums/QorGameEnums.h"
#include "platform/core/StringEnumeration.h"

// A string enumeration over a list built at run time (the factories' names, the states).
class QorListEnumeration : public Brenmor::Core::StringEnumeration {
public:
    void SetList(const std::vector<Brenmor::Core::StringEnumerator>* pList) { m_pList = pList; }
    const Brenmor::Core::StringEnumerator* GetEnumerators() const override
    {
        return m_pList ? m_pList->data() : nullptr;
    }
    uint32_t GetEnumeratorCount() const override { return m_pList ? static_cast<uint32_t>(m_pList->size()) : 0; }

private:
    const std::vector<Brenmor::Core::StringEnumerator>* m_pList = nullptr;
};

struct QorCareerDebugMirrors {
    static constexpr int kPartCount = 8;
    static constexpr float kStartDamage = 0.2f;

    QorDrivingStyle m_DrivingStyle;
    QorListEnumeration m_Location;      // QorCareerState
    QorListEnumeration m_Rally;         // the race manager's rallies
    int32_t m_iSpecial = 0;             // playlist position
    QorListEnumeration m_Team;          // the race manager's teams
    QorMentality m_TeamMentality;
    QorMentality m_CopilotMentality;
    QorSkillLevel m_MechanicSkill;
    int32_t m_iMorale = 0;              // 0..100
    std::array<float, kPartCount> m_afDamages;

    // What the mirrors held after the last refresh: a change is judged against it.
    int m_iShownLocation = 0;
    int m_iShownRally = 0;
    int m_iShownSpecial = 0;

    QorCareerDebugMirrors() { m_afDamages.fill(kStartDamage); }
};
