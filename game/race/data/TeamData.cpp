/*
 * Reads one team from its Lua table and answers whether that team drives a given rally. Build
 * takes the fields in turn and gives up at the first required one that fails to read, leaving the
 * earlier ones set. It looks the car and the listed rallies up in the race manager's factories, so
 * both must be filled before the teams are built. The rallies end up as a bit mask, which
 * TakesPartInRally reads back in career mode; in season mode it goes by the profile's rally list
 * instead.
 */
#include "game/race/data/TeamData.h"

#include <span>

#include "game/enums/QorEnumerations.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRaceManager.h"
#include "game/race/data/GameDataReaders.h"
#include "platform/core/Log.h"
#include "platform/locale/LocaleManager.h"
#include "platform/lua/LuaObject.h"

using Brenmor::Core::LuaObject;
using Brenmor::Core::LuaTableIterator;
using Brenmor::WString;
using namespace QorGameData;

namespace {

constexpr uint8_t kSeasonRallyListEnd = 255;

// The season's rally positions in season order, kept in the profile's save record and
// ended early by kSeasonRallyListEnd; empty without a profile (every rally then counts).
std::span<const uint8_t> GetSeasonRallyList()
{
    const QorProfile* pProfile = QorProfile::Get();
    if (!pProfile)
        return {};
    // Bound by reference because the returned span only points into the profile's record; over a
    // local copy it would dangle.
    const auto& auRallies = pProfile->GetRecord().m_auSeasonRallies;
    return std::span<const uint8_t>(auRallies.data(), auRallies.size());
}

// Names of one crew member: a localised full name split at its first blank, or the first
// and last names as the file gives them.
bool ReadCrewNames(const LuaObject& info, const Brenmor::StringId& team, WString& sFirst, WString& sLast,
                   WString& sFull)
{
    int iNameId = 0;
    if (ReadInt(info, "Name", iNameId)) {
        QMU_LOG_FN(Brenmor::Core::LOG_WARNING, 0, "TeamData::Build",
                   "TEAMS.CFG: Do not use loca Name. Set directly FirstName and LastName (%s)", team.c_str());
        sFull = Brenmor::Core::LocaleManager::GetInstance()->GetString16(iNameId);
        // "A B C" gives the first name "A" and the last name "B C". Without a blank the whole text
        // becomes the first name and the last name stays empty.
        const size_t uBlank = sFull.find(u' ');
        sFirst = sFull.substr(0, uBlank);
        sLast = uBlank == WString::npos ? WString() : sFull.substr(uBlank + 1);
        return true;
    }
    if (!ReadWText(info, "FirstName", sFirst) || !ReadWText(info, "LastName", sLast))
        return false;
    sFull = sFirst + u" " + sLast;
    return true;
}

} // namespace

bool TeamData::Build(const LuaObject& table, const Brenmor::StringId& name)
{
    m_Name = name;
    std::string sCar;
    if (!ReadInt(table, "TeamName", m_iTeamNameId) || !ReadEnum<QorChampionships>(table, "Category", m_eCategory) ||
        !ReadEnum<QorTeamDriversId>(table, "TeamID", m_eTeamId) || !ReadText(table, "Car", sCar))
        return false;
    const QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance;
    // The team only points at the factory's car. Without a race manager the pointer is null and
    // the build fails just below.
    m_pCar = pRaceManager ? pRaceManager->GetCarFactory().Find(Brenmor::StringId(sCar)) : nullptr;
    if (!m_pCar || !ReadText(table, "MotorHome", m_sMotorHome))
        return false;

    const LuaObject pilot = table.GetByName("PilotInfo");
    if (!ReadEnum<QorNationality>(pilot, "Country", m_eDriverCountry) ||
        !ReadCrewNames(pilot, m_Name, m_sDriverFirstName, m_sDriverLastName, m_sDriverFullName) ||
        !ReadText(pilot, "Skinset", m_sDriverSkinSet) || !ReadText(pilot, "Skin", m_sDriverSkin))
        return false;
    const LuaObject copilot = table.GetByName("CopilotInfo");
    if (!copilot.IsTable() || !ReadEnum<QorNationality>(copilot, "Country", m_eCopilotCountry) ||
        !ReadCrewNames(copilot, m_Name, m_sCopilotFirstName, m_sCopilotLastName, m_sCopilotFullName))
        return false;
    // The answer is not checked, so a copilot without this field does not fail the team.
    ReadBool(copilot, "Female", m_bCopilotFemale);

    // The rallies the team drives in a career: every rally when none is listed.
    m_uRallyMask = 0xFFFFFFFFu;
    const LuaObject rallies = table.GetByName("Rallies");
    LuaTableIterator it(rallies);
    if (it.GetCount() > 0) {
        // Starts from no rally and sets one bit for each name: positions 0 and 3 give 0x9. A
        // single entry that is not a string or names no known rally fails the whole team.
        m_uRallyMask = 0;
        for (; it; it.Next()) {
            const LuaObject value = it.GetValue();
            const RallyData* pRally = nullptr;
            if (value.IsString() && pRaceManager)
                pRally = pRaceManager->GetRallyFactory().Find(Brenmor::StringId(value.GetString()));
            if (!pRally)
                return false;
            const int iPosition = pRaceManager->GetRallyFactory().IndexOfElement(pRally);
            m_uRallyMask |= 1u << (iPosition % 32);
        }
    }
    return ReadInt(table, "Level", m_iLevel) && ReadInt(table, "Experience", m_iExperience) &&
           ReadInt(table, "StickerNumber", m_iStickerNumber);
}

bool TeamData::TakesPartInRally(int iRallyPosition, const TeamData& team)
{
    const QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance;
    const int eMode = pRaceManager ? pRaceManager->GetGameMode() : QorGameMode::MODE_NONE;
    if (eMode == QorGameMode::MODE_SEASON) {
        // With a list of 4, 1, 255, rally 1 is found and counts, while rally 2 meets the end mark
        // and does not. The team itself plays no part in this mode.
        for (uint8_t uRally : GetSeasonRallyList()) {
            if (uRally == kSeasonRallyListEnd)
                return false;
            if (uRally == iRallyPosition)
                return true;
        }
        return true; // a full list without the rally (or no list) counts as every rally
    }
    // The position is reduced modulo 32 just as Build does when it sets the bit. With a mask of
    // 0x9, position 3 answers true and position 1 false.
    if (eMode == QorGameMode::MODE_CAREER)
        return ((team.m_uRallyMask >> (static_cast<uint32_t>(iRallyPosition) % 32)) & 1u) != 0;
    return true;
}
