#pragma once
// The rally school's lessons as its lesson file declares them: one entry per lesson, with
// its texts, the car it is driven with, the replay that demonstrates it, its score and time
// objectives, the exercises of its checklist and the rallies before which the career
// recommends it. The file is read by a game-data factory; the lesson's position in the
// factory's name order is its index everywhere in the school and in the profile.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/StringId.h"
#include "platform/lua/LuaObject.h"
#include "runtime/factory/QMUFactory.h"

// One exercise of a lesson: the school actions named m_sName, on the checklist line m_iText.
struct SchoolExercise {
    Brenmor::StringId m_sName; // name of the action actors that make up the exercise
    int32_t m_iText = 0;       // localisation id of its checklist line
    // Reads "Name" (a string) and "Loca" (an integer); a key of another type is skipped.
    // False only when the value is not a table (nothing to read).
    bool Read(const Brenmor::Core::LuaObject& table);
};

// One checklist line: the exercises (indices into the lesson's exercises) sharing a text.
struct SchoolObjectiveGroup {
    int32_t m_iText = 0;
    std::vector<int32_t> m_exercises; // in exercise order
};

// Per championship (QorChampionships value 0 QOR, 1 QOR2, 2 JQOR), the countries
// (QorNationality values) of the rallies before which the lesson is recommended.
struct SchoolRalliesRequirements {
    static constexpr int kChampionshipCount = 3;
    std::vector<int> m_countries[kChampionshipCount];
    // Reads the "Rallies" value: nil leaves every list alone; each sub-table "QOR", "QOR2",
    // "JQOR" replaces its list with the entries that are QorNationality integers (others
    // skipped); a sub-table of another type leaves its list alone. Always true.
    bool Read(const Brenmor::Core::LuaObject& rallies);
    // The championship lists the country (false for a championship outside 0..2).
    bool Lists(int iChampionship, int iCountry) const;
};

class SchoolLessonData {
public:
    static constexpr const char* kDefaultCarName = "QOR_CONCEPT_TARMAC_1";
    static constexpr const char* kDefaultCarData = "QOR_Concept";

    Brenmor::StringId m_sName;       // element name = lesson actor name
    Brenmor::StringId m_sCarName;    // "QOR_CONCEPT_TARMAC_1" once read without "CarName"
    Brenmor::StringId m_sCarData;    // "QOR_Concept" once read without "CarData"
    int32_t m_iCategory = 0, m_iTitle = 0, m_iDescription = 0; // localisation ids
    std::string m_sReplay;           // virtual path of the demonstration; empty: none
    float m_fTolerance = 0.f;        // m from the reference path that costs no accuracy
    float m_fWorstScore = 0.f;       // path error (m x s beyond the tolerance) scoring 0; 0: no accuracy objective
    float m_fWorstTime = 0.f;        // s allowed beyond the reference time; 0: no time objective
    float m_fAutoStop = 0.f;         // m of reference path left at which its end counts as reached
    std::vector<SchoolExercise> m_exercises;
    SchoolRalliesRequirements m_rallies;
    std::vector<SchoolObjectiveGroup> m_objectiveGroups; // one per distinct exercise text

    // Reads one entry of the lesson file. "Category", "Name" and "Desc" (integers) are
    // required, and "Tolerance" (a number) when "WorstScore" is given; false when one is
    // missing or of another type (the factory logs the refused lesson).
    bool Build(const Brenmor::Core::LuaObject& table, const Brenmor::StringId& name);
    // Groups the exercises by text, in order of first appearance.
    void BuildObjectiveGroups();
};

using QorSchoolLessonFactory = QMUFactory<SchoolLessonData>;

inline constexpr const char* kSchoolLessonFile = "TUNING:/FACTORIES/RALLYSCHOOLLESSONS.CFG";
inline constexpr const char* kSchoolLessonFactoryName = "RallySchoolLessons";
// The profile keeps the completed lessons in a 32-bit mask: no more lessons than bits.
inline constexpr uint32_t kMaxSchoolLessons = 32;

// Loads the lesson file into the factory (no empty entry). Past kMaxSchoolLessons lessons
// the first ones in the factory's order are kept and the rest refused, with an error naming
// the file and each refused lesson. False when the file is missing or does not read.
bool LoadSchoolLessons(QorSchoolLessonFactory& factory, const char* pPath = kSchoolLessonFile,
                       const char* pName = kSchoolLessonFactoryName);
