/*
 * Builds a rally with its specials and playlist from Lua tables and answers lookups on them.
 * RallyData::Build reads the specials first, since playlist entries refer to them by position,
 * then sorts the playlist's runs into three day lists that the group lookups count through. Par
 * times mix the special's own values with global modifiers, which therefore have to be loaded
 * before a rally is built. A Build that returns false may leave the object partly changed.
 */
#include "game/race/data/RallyData.h"

#include <algorithm>
#include <cstdio>

#include "game/enums/QorEnumerations.h"
#include "game/race/data/GameDataReaders.h"
#include "platform/core/Log.h"
#include "platform/lua/LuaObject.h"

using Brenmor::Core::LuaObject;
using Brenmor::Core::LuaTableIterator;
using namespace QorGameData;

namespace {

// The global modifier of a par level or championship: QMUFactories.ParModifiers.<name>.
bool ReadParModifier(const char* pName, double& dValue)
{
    char acPath[96];
    std::snprintf(acPath, sizeof(acPath), "QMUFactories.ParModifiers.%s", pName);
    return ReadGlobalNumber(acPath, dValue);
}

// A par time in factory units: an integer that cannot be negative.
bool ReadParTime(const LuaObject& table, const char* pKey, uint32_t& uValue)
{
    int iValue = 0;
    // Refused before the cast, which would turn -1 into 4294967295.
    if (!ReadInt(table, pKey, iValue) || iValue < 0)
        return false;
    uValue = static_cast<uint32_t>(iValue);
    return true;
}

// Whether entry a runs before entry b (an earlier day, or the same day at an earlier hour).
bool IsEarlier(const SpecialPlaylistEntry& a, const SpecialPlaylistEntry& b)
{
    // Two entries with the same day and hour are not earlier than each other, so they raise no
    // order error.
    return a.m_iDay < b.m_iDay || (a.m_iDay == b.m_iDay && a.m_eHour < b.m_eHour);
}

} // namespace

bool SpecialData::Build(const LuaObject& table)
{
    if (!table.IsTable())
        return false;
    // A tyre entry that is no valid type is skipped by ReadEnumList; only a missing table fails
    // the special.
    if (!ReadInt(table, "Name", m_iNameId) || !ReadEnumList<QorTyreType>(table, "AllowedTyres", m_aAllowedTyres) ||
        !ReadInt(table, "SelectiveLoadId", m_iSelectiveLoadId) || !ReadFloat(table, "Length", m_fLength) ||
        !ReadEnum<QorSurfaceTypes>(table, "Surface", m_eSurface) || !ReadInt(table, "SurfaceRatio", m_iSurfaceRatio))
        return false;

    // Par times: the EXPERT pair is given, the easier levels follow from the global
    // modifiers unless the special gives its own.
    std::fill(std::begin(m_auPar), std::end(m_auPar), 0u);
    std::fill(std::begin(m_auWorstPar), std::end(m_auWorstPar), 0u);
    std::fill(std::begin(m_afChampionshipModifiers), std::end(m_afChampionshipModifiers), 1.f);
    uint32_t uExpertPar = 0, uExpertWorstPar = 0;
    // The par must be strictly faster than the worst par; equal times fail the special.
    if (!ReadParTime(table, "EXPERTPar", uExpertPar) || !ReadParTime(table, "EXPERTWorstPar", uExpertWorstPar) ||
        uExpertPar >= uExpertWorstPar)
        return false;
    m_auPar[QorParLevel::EXPERT] = uExpertPar;
    m_auWorstPar[QorParLevel::EXPERT] = uExpertWorstPar;
    // Relies on EXPERT being the highest level value, with the easier ones running up to it from
    // EASY.
    for (int eLevel = QorParLevel::EASY; eLevel < QorParLevel::EXPERT; ++eLevel) {
        const char* pLevel = QorParLevel(eLevel).GetName();
        double dModifier = 0.0;
        if (!ReadParModifier(pLevel, dModifier))
            return false; // required even when the special gives both times of the level
        // An EXPERT par of 200000 with a modifier of 1.25 gives 250000; fractions are cut off.
        m_auPar[eLevel] = static_cast<uint32_t>(uExpertPar * dModifier);
        m_auWorstPar[eLevel] = static_cast<uint32_t>(uExpertWorstPar * dModifier);
        const std::string sLevel = pLevel;
        // The results are ignored on purpose: an absent or negative value leaves the derived time
        // in place.
        ReadParTime(table, (sLevel + "Par").c_str(), m_auPar[eLevel]);
        ReadParTime(table, (sLevel + "WorstPar").c_str(), m_auWorstPar[eLevel]);
        // Checked after the overrides, because a special may give just one of the two: its own par
        // of 270000 against a derived worst par of 260000 fails.
        if (m_auPar[eLevel] >= m_auWorstPar[eLevel])
            return false;
    }
    for (int eChampionship = QorChampionships::QOR; eChampionship <= QorChampionships::JQOR; ++eChampionship) {
        const char* pChampionship = QorChampionships(eChampionship).GetName();
        double dModifier = 0.0;
        if (!ReadParModifier(pChampionship, dModifier))
            return false;
        m_afChampionshipModifiers[eChampionship] = static_cast<float>(dModifier);
        // The special's own modifier replaces the global one, which is required all the same.
        ReadFloat(table, (std::string(pChampionship) + "Modifier").c_str(), m_afChampionshipModifiers[eChampionship]);
    }

    // At 100 the "Surface2" key is not read; at other ratios it is required.
    if (m_iSurfaceRatio == 100) {
        m_eSurface2 = QorSurfaceTypes::kEntryCount - 1; // the end value: no second surface
        return true;
    }
    return ReadEnum<QorSurfaceTypes>(table, "Surface2", m_eSurface2);
}

bool SpecialData::SetScriptLua() const
{
    QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "SpecialData::SetScriptLua", "SpecialData::SetScriptLua not implemented");
    return false;
}

bool SpecialPlaylistEntry::Build(const LuaObject& table)
{
    // The special id is checked only for its type here; RallyData::Build tests its range once the
    // specials are known.
    return table.IsTable() && ReadInt(table, "SSId", m_iSpecialId) && ReadInt(table, "Day", m_iDay) &&
           ReadEnum<QorTimeofDay>(table, "Hour", m_eHour);
}

bool SpecialPlaylistEntry::SetScriptLua() const
{
    QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "SpecialPlaylistEntry::SetScriptLua",
               "SpecialPlaylistEntry::SetScriptLua not implemented");
    return false;
}

bool RallyData::Build(const LuaObject& table, const Brenmor::StringId& name)
{
    m_Name = name;
    if (!ReadInt(table, "Name", m_iNameId) || !ReadInt(table, "Date", m_iDate) ||
        !ReadEnum<QorNationality>(table, "Country", m_eCountry) ||
        !ReadEnum<QorDirtType>(table, "DirtType", m_eDirtType))
        return false;

    const LuaObject specials = table.GetByName("Specials");
    const LuaObject playlist = table.GetByName("SpecialsPlaylist");
    if (!specials.IsTable() || !playlist.IsTable())
        return false;
    m_aSpecials.clear();
    for (LuaTableIterator it(specials); it; it.Next()) {
        // A new object each round keeps values of one special from carrying over to the next.
        SpecialData special;
        // A special that fails is left out without failing the rally. Those after it move up: if
        // the second of three fails, the third gets index 1, and playlist ids count in this
        // shortened list.
        if (special.Build(it.GetValue()))
            m_aSpecials.push_back(special);
    }
    m_aPlaylist.clear();
    for (LuaTableIterator it(playlist); it; it.Next()) {
        SpecialPlaylistEntry entry;
        if (entry.Build(it.GetValue()))
            m_aPlaylist.push_back(entry);
    }
    if (!ReadEnumList<QorChampionships>(table, "Categories", m_aCategories))
        return false;

    // Numbered after the filtering, so m_iIndex equals the position in m_aSpecials.
    for (size_t i = 0; i < m_aSpecials.size(); ++i)
        m_aSpecials[i].m_iIndex = static_cast<int>(i);

    // The loop below appends, so runs from an earlier Build would otherwise stay in the lists.
    for (auto& day : m_aSpecialsByDay)
        day.clear();
    for (size_t i = 0; i < m_aPlaylist.size(); ++i) {
        SpecialPlaylistEntry& entry = m_aPlaylist[i];
        // A wrong order is only logged and the build goes on, though GetPlaylistGroupOfIndex
        // counts on entries being sorted by day.
        if (i + 1 < m_aPlaylist.size() && IsEarlier(m_aPlaylist[i + 1], entry))
            QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "RallyData::Build",
                       "Error in rally %s : specials %d and %d are not ordered chronologically", m_Name.c_str(),
                       static_cast<int>(i), static_cast<int>(i + 1));
        entry.m_iIndex = static_cast<int>(i);
        // Must come before the day is used as an index into the three lists.
        if (entry.m_iDay < 0 || entry.m_iDay > 2)
            return false;
        // reject: a run of a special the rally does not have would index past the specials
        if (entry.m_iSpecialId < 0 || entry.m_iSpecialId >= static_cast<int>(m_aSpecials.size()))
            return false;
        m_aSpecialsByDay[entry.m_iDay].push_back(entry.m_iSpecialId);
    }
    // Each of the three days needs one to three runs, so a valid rally has 3 to 9.
    for (const auto& day : m_aSpecialsByDay)
        if (day.empty() || day.size() > 3)
            return false;

    // This special is required. It stays outside m_aSpecials, and the id check above keeps
    // playlist entries from referring to it.
    if (!m_ExtraSpecial.Build(table.GetByName("DLC")))
        return false;
    m_ExtraSpecial.m_iIndex = static_cast<int>(m_aSpecials.size()); // reached as the index after the last special

    ReadBool(table, "HasNight", m_bHasNight);
    if (!ReadEnum<QorWeatherType>(table, "WeatherType", m_eWeatherType) ||
        !ReadEnum<QorLeaderboardTable>(table, "LeaderboardTable", m_eLeaderboardTable))
        return false;
    // An absent "Level" is no failure: the cleared text stays empty and sets m_bNoLevel.
    m_sLevel.clear();
    ReadText(table, "Level", m_sLevel);
    m_bNoLevel = m_sLevel.empty();
    return true;
}

const SpecialData* RallyData::GetSpecialData(int iIndex) const
{
    const int iCount = static_cast<int>(m_aSpecials.size());
    // An index equal to the count is valid: with 9 specials, 0 to 8 are the listed ones, 9 is the
    // extra one and 10 gives null. The pointer refers into this rally, so a new Build can
    // invalidate it.
    if (iIndex < 0 || iIndex > iCount)
        return nullptr;
    return iIndex == iCount ? &m_ExtraSpecial : &m_aSpecials[iIndex];
}

int RallyData::GetPlaylistGroupOfIndex(int iPlaylistIndex) const
{
    // Days of 3, 2 and 3 runs end at 3, 5 and 8, so index 4 is day 1 and index 8 gives 3, meaning
    // no day. A negative index falls into day 0.
    int iCumulated = 0;
    for (int iDay = 0; iDay < 3; ++iDay) {
        iCumulated += static_cast<int>(m_aSpecialsByDay[iDay].size());
        if (iPlaylistIndex < iCumulated)
            return iDay;
    }
    return 3;
}

int RallyData::GetFirstPlaylistIndexOfGroup(int iDay) const
{
    const int iCount = static_cast<int>(m_aPlaylist.size());
    // With days of 3, 2 and 3 runs, day 1 starts at index 3. A day that no entry falls in gives
    // the playlist's size, which is no valid index.
    for (int i = 0; i < iCount; ++i)
        if (GetPlaylistGroupOfIndex(i) == iDay)
            return i;
    return iCount;
}

bool RallyData::HasCategory(int eChampionship) const
{
    // 3 stands for no championship, which each rally accepts.
    if (eChampionship == 3)
        return true;
    return std::find(m_aCategories.begin(), m_aCategories.end(), eChampionship) != m_aCategories.end();
}

std::string RallyData::GetLevelFolder() const
{
    const size_t uLast = m_sLevel.rfind('/');
    // A slash at position 0 has nothing before it, and uLast - 1 would wrap around in the next
    // search.
    if (uLast == std::string::npos || uLast == 0)
        return "";
    const size_t uBefore = m_sLevel.rfind('/', uLast - 1);
    if (uBefore == std::string::npos)
        return "";
    // Takes the folder that directly holds the file: "levels/wales/stage" gives "wales". Two
    // slashes are needed, so "wales/stage" gives an empty text.
    return m_sLevel.substr(uBefore + 1, uLast - uBefore - 1);
}
