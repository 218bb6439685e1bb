/*
 * Turns the Lua tables of the lesson file into lesson entries and limits how many the factory
 * keeps. LoadSchoolLessons has the factory read the file, and SchoolLessonData::Build fills one
 * entry from its table, handing the exercises and rallies to their own Read methods. Optional
 * values get their default before the read, while a missing required value refuses the lesson. The
 * checklist groups are built last, because they store indices into the finished exercise list.
 */
#include "game/rallyschool/QorSchoolLessonData.h"

#include <cmath>
#include <limits>
#include <memory>

#include "game/enums/QorGameEnums.h"
#include "game/enums/QorNationality.h"
#include "game/hud/QorLuaFieldReaders.h"
#include "platform/core/Log.h"

using Brenmor::Core::LuaObject;
using Brenmor::Core::LuaTableIterator;

bool SchoolExercise::Read(const LuaObject& table)
{
    if (!table.IsTable())
        return false; // an exercise is a table; anything else is not one
    // Neither result is tested: an exercise without a usable "Name" or "Loca" is still accepted
    // and keeps its empty name or text 0.
    LuaTryGetStringId(table.GetByName("Name"), m_sName);
    LuaTryGetInteger(table.GetByName("Loca"), m_iText);
    return true;
}

bool SchoolRalliesRequirements::Read(const LuaObject& rallies)
{
    if (rallies.IsNil())
        return true;
    for (int iChampionship = 0; iChampionship < kChampionshipCount; ++iChampionship) {
        const LuaObject list = rallies.GetByName(QorChampionships(iChampionship).c_str());
        // A championship that is absent or not a table keeps its list; only a table replaces it.
        if (!list.IsTable())
            continue;
        std::vector<int>& countries = m_countries[iChampionship];
        countries.clear();
        countries.reserve(static_cast<size_t>(list.GetTableCount()));
        for (LuaTableIterator it(list); it; it.Next()) {
            QorNationality country;
            // a value no nationality carries is left out rather than kept as "The end"
            if (LuaTryGetEnumFromInteger(it.GetValue(), country))
                countries.push_back(country.GetIntValue());
        }
    }
    return true;
}

bool SchoolRalliesRequirements::Lists(int iChampionship, int iCountry) const
{
    // The championship is used as an array index below, so it has to be checked first.
    if (iChampionship < 0 || iChampionship >= kChampionshipCount)
        return false;
    for (int iListed : m_countries[iChampionship])
        if (iListed == iCountry)
            return true;
    return false;
}

bool SchoolLessonData::Build(const LuaObject& table, const Brenmor::StringId& name)
{
    m_sName = name;
    if (!LuaTryGetInteger(table.GetByName("Category"), m_iCategory))
        return false;
    if (!LuaTryGetInteger(table.GetByName("Name"), m_iTitle))
        return false;
    // The default is written first and the read replaces it only when the key holds a usable
    // value.
    m_sCarName = Brenmor::StringId(kDefaultCarName);
    LuaTryGetStringId(table.GetByName("CarName"), m_sCarName);
    m_sCarData = Brenmor::StringId(kDefaultCarData);
    LuaTryGetStringId(table.GetByName("CarData"), m_sCarData);
    if (!LuaTryGetInteger(table.GetByName("Desc"), m_iDescription))
        return false;
    LuaTryGetString(table.GetByName("Replay"), m_sReplay);

    const LuaObject exercises = table.GetByName("Exercises");
    if (exercises.IsTable()) {
        m_exercises.clear();
        m_exercises.reserve(static_cast<size_t>(exercises.GetTableCount()));
        for (LuaTableIterator it(exercises); it; it.Next()) {
            SchoolExercise exercise;
            // Entries that are not tables are dropped, so exercise indices count accepted entries,
            // not positions in the file.
            if (exercise.Read(it.GetValue()))
                m_exercises.push_back(exercise);
        }
    }
    m_rallies.Read(table.GetByName("Rallies"));

    // A distance or a time past what a float holds, or below 0, would quietly take the
    // lesson's objective away (0 means none): such a lesson is refused.
    for (const char* pKey : {"AutoStop", "WorstScore", "Tolerance", "WorstTime"}) {
        // A key that is absent or not a number passes this check and is dealt with by the reads
        // below.
        const LuaObject value = table.GetByName(pKey);
        if (!value.IsNumber())
            continue;
        const double dValue = value.GetNumber();
        // The test is on the value as a float: 1e39 is finite as a double but becomes infinite
        // once narrowed, so it is refused here.
        if (!std::isfinite(static_cast<float>(dValue)) || dValue < 0.0) {
            QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "SchoolLessonData::Build",
                       "Lesson %s: \"%s\" is %g, not a value from 0 to %g", name.c_str(), pKey, dValue,
                       static_cast<double>(std::numeric_limits<float>::max()));
            return false;
        }
    }
    m_fAutoStop = 0.f;
    LuaTryGetNumber(table.GetByName("AutoStop"), m_fAutoStop);
    m_fWorstScore = 0.f;
    if (LuaTryGetNumber(table.GetByName("WorstScore"), m_fWorstScore)) {
        // a score objective without its tolerance cannot be judged
        if (!LuaTryGetNumber(table.GetByName("Tolerance"), m_fTolerance))
            return false;
    }
    m_fWorstTime = 0.f;
    LuaTryGetNumber(table.GetByName("WorstTime"), m_fWorstTime);
    // Must follow the reading of the exercises, since the groups refer to them by index.
    BuildObjectiveGroups();
    return true;
}

void SchoolLessonData::BuildObjectiveGroups()
{
    m_objectiveGroups.clear();
    m_objectiveGroups.reserve(m_exercises.size());
    for (size_t i = 0; i < m_exercises.size(); ++i) {
        const int32_t iText = m_exercises[i].m_iText;
        SchoolObjectiveGroup* pGroup = nullptr;
        // A linear search keeps the groups in order of first appearance. Exercises with texts 10,
        // 20, 10 give group 10 with indices 0 and 2, then group 20 with index 1.
        for (SchoolObjectiveGroup& group : m_objectiveGroups)
            if (group.m_iText == iText) {
                pGroup = &group;
                break;
            }
        if (!pGroup) {
            m_objectiveGroups.emplace_back();
            pGroup = &m_objectiveGroups.back();
            pGroup->m_iText = iText;
        }
        pGroup->m_exercises.push_back(static_cast<int32_t>(i));
    }
}

bool LoadSchoolLessons(QorSchoolLessonFactory& factory, const char* pPath, const char* pName)
{
    if (!factory.MorphLoadFromFile(pPath, pName, false))
        return false;
    // Exactly 32 lessons still fit, with indices 0 to 31.
    if (factory.GetCount() <= kMaxSchoolLessons)
        return true;
    // Keep the first lessons of the factory's order: their indices are the profile's bits,
    // and a lesson past the last bit could never be recorded as passed.
    std::vector<std::unique_ptr<SchoolLessonData>> kept;
    kept.reserve(kMaxSchoolLessons);
    for (uint32_t i = 0; i < factory.GetCount(); ++i) {
        const SchoolLessonData* pLesson = factory.GetElementAt(i);
        if (i < kMaxSchoolLessons) {
            // The lesson is copied because Clear below empties the factory before the kept ones
            // are added again. Of 35 lessons, 0 to 31 are copied and 32 to 34 are logged and
            // dropped.
            kept.push_back(std::make_unique<SchoolLessonData>(*pLesson));
            continue;
        }
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "LoadSchoolLessons",
                   "In factory %s, lesson %s is past the %u lessons the profile can record; skipping...", pPath,
                   pLesson->m_sName.c_str(), kMaxSchoolLessons);
    }
    factory.Clear();
    for (std::unique_ptr<SchoolLessonData>& pLesson : kept) {
        // The name is copied out first, because pLesson is given away in the same call that needs
        // it.
        const Brenmor::StringId name = pLesson->m_sName;
        factory.AddElement(name, std::move(pLesson));
    }
    return true;
}
