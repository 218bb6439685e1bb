/*
 * Reads the content locks once from Lua and answers every later question from memory. Create
 * builds the single instance, fills the default rallies and runs one loader per kind of content,
 * each turning a Lua array into a member vector; the queries then only compare against those
 * vectors. HasRallyList chooses between the loaded and the default rallies, while IsLockedBy
 * decides for the other kinds. UpdateTeamsByCategory is a second step that must wait for the race
 * manager's team data, and until it runs the per-championship lists are empty. A bad script value
 * is logged and replaced or skipped, so the load itself goes on.
 */
#include "game/app/QorContentLockManager.h"

#include <utility>

#include "game/app/QorInstallationManager.h"
#include "game/race/QorRaceManager.h"
#include "platform/core/Log.h"
#include "platform/lua/LuaObject.h"
#include "platform/lua/LuaScript.h"

using Brenmor::Core::LOG_WARNING;
using Brenmor::Core::LuaObject;

QorContentLockManager* QorContentLockManager::s_pInstance = nullptr;

namespace {

// A list longer than this is cut: the length operator of a sparse table can report
// about a thousand million entries for a few dozen keys. Every real list is far shorter.
constexpr int kMaxListLength = 256;

// Answered as the stage count whenever no stage list narrows a rally. FillDefaultRallies writes
// the same six stages out as 0 to 5, so the two must change together.
constexpr int kAllSpecials = 6; // special stages of a rally

std::function<const TeamData*(int)>& TeamLookupForTests()
{
    // A function-local static is built on first use, whatever the order in which other statics are
    // initialised. It is returned by reference so that SetTeamLookupForTests can replace it in
    // place.
    static std::function<const TeamData*(int)> s_fnLookup;
    return s_fnLookup;
}

// The table under the key, or nil after the key's warning (missing, or not a table).
LuaObject FindList(const LuaObject& locks, const char* pKey, const char* pWhat, const char* pFunction)
{
    LuaObject list = locks.GetByName(pKey);
    if (list.IsTable())
        return list;
    // A missing key and a key of the wrong type get different warnings but the same result, so
    // callers need only one IsTable test.
    if (list.IsNil())
        QMU_LOG_FN(LOG_WARNING, 0, pFunction, "ContentManagerLock : \"%s\" not found ! No %s locked", pKey, pWhat);
    else
        QMU_LOG_FN(LOG_WARNING, 0, pFunction, "ContentManagerLock : \"%s\" should be a table ! No %s locked", pKey,
                   pWhat);
    return LuaObject();
}

// The array length of a list, at most kMaxListLength.
int ListLength(const LuaObject& list, const char* pKey, const char* pFunction)
{
    const int iLength = list.GetCount();
    // A count of 256 passes unchanged. A count of 300 is logged and answered as 256, so entries
    // 257 to 300 are not read and the caller's resize stays bounded.
    if (iLength <= kMaxListLength)
        return iLength;
    QMU_LOG_FN(LOG_WARNING, 0, pFunction, "ContentManagerLock : \"%s\" holds %d entries, only the first %d are read",
               pKey, iLength, kMaxListLength);
    return kMaxListLength;
}

// The integer of a list entry (of its field pField when given). Anything but a number in
// the 32-bit range reads 0, logged: a mistyped script must not choose for the player.
int ReadInteger(const LuaObject& value, const char* pList, int iPosition, const char* pField, const char* pFunction)
{
    if (value.IsNumber()) {
        const double dValue = value.GetNumber();
        // The range is tested while the value is still a double, because converting an
        // out-of-range double to int is undefined behaviour. NaN fails the comparisons and takes
        // the warning path. The cast drops the fraction: 2.9 reads as 2 without a warning.
        if (dValue >= -2147483648.0 && dValue <= 2147483647.0)
            return static_cast<int>(dValue);
    }
    if (pField)
        QMU_LOG_FN(LOG_WARNING, 0, pFunction,
                   "ContentManagerLock : \"%s\" of entry %d of \"%s\" is not a 32-bit number, read as 0", pField,
                   iPosition, pList);
    else
        QMU_LOG_FN(LOG_WARNING, 0, pFunction,
                   "ContentManagerLock : entry %d of \"%s\" is not a 32-bit number, read as 0", iPosition, pList);
    return 0;
}

// The enumerator whose value the entry holds. A value that no enumerator carries gives
// the closing entry, which matches nothing (logged).
template <class E>
E ReadEnumerator(const LuaObject& value, const char* pList, int iPosition, const char* pField, const char* pFunction)
{
    const int iValue = ReadInteger(value, pList, iPosition, pField, pFunction);
    // Validity is asked after construction, while iValue keeps the raw number for the log. A
    // mistyped entry arrives here as 0, already logged by ReadInteger, and is checked like any
    // other 0.
    E eEnumerator(iValue);
    if (!eEnumerator.CheckEnumIsValid())
        QMU_LOG_FN(LOG_WARNING, 0, pFunction, "ContentManagerLock : entry %d of \"%s\" holds %d, which names nothing",
                   iPosition, pList, iValue);
    return eEnumerator;
}

// A plain list: entry i of the table becomes element i - 1.
template <class E>
void LoadList(const LuaObject& locks, const char* pKey, const char* pWhat, const char* pFunction, std::vector<E>& aList)
{
    const LuaObject table = FindList(locks, pKey, pWhat, pFunction);
    // The member list stays empty in this case, which IsLockedBy takes as nothing locked.
    if (!table.IsTable())
        return;
    const int iLength = ListLength(table, pKey, pFunction);
    // Sized before the loop so that each element exists when it is assigned. An entry that names
    // nothing keeps its place, so the list still counts as non-empty and goes on locking what is
    // outside it.
    aList.resize(static_cast<size_t>(iLength));
    for (int i = 1; i <= iLength; ++i)
        aList[static_cast<size_t>(i - 1)] = ReadEnumerator<E>(table.GetByIndex(i), pKey, i, nullptr, pFunction);
}

// A linear search, cheap enough for lists capped at 256. It serves both the enumerator lists and
// the plain stage numbers of a rally.
template <class E>
bool Contains(const std::vector<E>& aList, const E& eValue)
{
    for (const E& eMember : aList) {
        if (eMember == eValue)
            return true;
    }
    return false;
}

// The rule shared by menus, teams, times and weathers: only a non-empty list of valid
// settings locks, and then everything outside it.
template <class E>
bool IsLockedBy(bool bValid, const std::vector<E>& aList, const E& eValue)
{
    // With a list holding the values 2 and 5, 3 is locked and 5 is open; with an empty list both
    // are open. The validity flag comes first, so invalid settings open everything whatever the
    // lists hold.
    return bValid && !aList.empty() && !Contains(aList, eValue);
}

// FromIndex takes a position among the entries, not an enumerator value, so the last position is
// the entry count minus one.
QorNationality NoRally() { return QorNationality::FromIndex(QorNationality::kEntryCount - 1); }

} // namespace

int QorContentLockManager::Create()
{
    // A second call leaves the existing instance as it is and does not read the settings again.
    if (s_pInstance)
        return 0x10000;
    s_pInstance = new QorContentLockManager();
    QorContentLockManager& self = *s_pInstance;
    // The defaults are filled before the early return below, since without the namespace they are
    // the only rallies the game can offer.
    self.FillDefaultRallies();

    const char* pFunction = "QorContentLockManager::Create";
    Brenmor::Core::LuaScript* pLua = Brenmor::Core::LuaScript::GetInstance();
    // The LuaScript instance and the global table must both be in place by now: the pointer is
    // used directly, and a table assigned later is not picked up.
    const LuaObject ns = pLua->GetLuaState()->GetGlobal("ContentLocksManager");
    if (!ns.IsTable()) {
        // Clearing this one flag turns off IsLockedBy and HasRallyList together. The four switches
        // keep their defaults from the class: online tiles, wear and tear and cockpit view on,
        // return to quick stage off. The result is still 0, so missing settings do not count as a
        // failed creation.
        self.m_bSettingsValid = false;
        QMU_LOG_FN(
            LOG_WARNING, 0, pFunction,
            "Content lock manager setting file DATA:/SETTINGS/CONTENTLOCKS.LUA is invalid, nothing will be locked !");
        return 0;
    }

    // Without a ContentLocks table every key reads as missing: nothing locked, switches off.
    const LuaObject locks = ns.GetByName("ContentLocks");
    // Unlike a missing namespace, this does not return and the settings stay valid. The loaders
    // below still run, and each logs its own missing key.
    if (locks.IsNil())
        QMU_LOG_FN(LOG_WARNING, 0, pFunction, "ContentManagerLock : \"ContentLocks\" not found ! Nothing locked");
    else if (!locks.IsTable())
        QMU_LOG_FN(LOG_WARNING, 0, pFunction,
                   "ContentManagerLock : \"ContentLocks\" should be a table ! Nothing locked");

    self.LoadAvailableMenus(locks);
    self.LoadAvailableRalliesAndSpecials(locks);
    self.LoadAvailableTimes(locks);
    self.LoadAvailableWeathers(locks);
    self.LoadAvailableTeams(locks);

    // These assignments overwrite the class defaults, so a switch left out of the script ends up
    // off. Cockpit view, for example, is off when its key is missing but stays on when the whole
    // namespace is missing.
    self.m_bShowMainMenuOnlineTiles = locks.GetByName("ShowMainMenuOnlineTiles").IsTrue();
    self.m_bAlwaysReturnToQuickStage = locks.GetByName("AlwaysReturnToQuickStage").IsTrue();
    self.m_bWearAndTearEnabled = locks.GetByName("WearAndTearEnabled").IsTrue();
    self.m_bCockpitViewEnabled = locks.GetByName("CockpitViewEnabled").IsTrue();
    return 0;
}

int QorContentLockManager::Destroy()
{
    if (!s_pInstance)
        return 0x10000;
    // The vectors that GetEffectiveRallies and the other list getters return by reference belong
    // to the instance, so no caller may keep such a reference beyond this point.
    delete s_pInstance;
    // Clearing the pointer lets a later Create build a new instance and read the settings afresh.
    s_pInstance = nullptr;
    return 0;
}

void QorContentLockManager::FillDefaultRallies()
{
    // The order is part of the behaviour: GetAvailableRally answers by position, so 0 is MC and 12
    // is GB, and GetFirstInstalledRally tries the countries in this order.
    static const QorNationality::Value kDefaultOrder[] = {
        QorNationality::MC, QorNationality::SE, QorNationality::MX, QorNationality::AR, QorNationality::PT,
        QorNationality::IT, QorNationality::PL, QorNationality::FI, QorNationality::DE, QorNationality::AU,
        QorNationality::FR, QorNationality::ES, QorNationality::GB,
    };
    m_aDefaultRallies.clear();
    // The stages are written out rather than left empty, so GetAvailableSpecial bounds them:
    // position 3 gives stage 3, and position 6 is past the list and gives 0.
    for (QorNationality::Value eCountry : kDefaultOrder)
        m_aDefaultRallies.push_back(QorContentLockRally{QorNationality(eCountry), {0, 1, 2, 3, 4, 5}});
}

void QorContentLockManager::LoadAvailableMenus(const LuaObject& locks)
{
    // The function name is passed along so that warnings raised in the shared template name the
    // loader that was running.
    LoadList(locks, "AvailableMenu", "menu", "QorContentLockManager::LoadAvailableMenus", m_aAvailableMenus);
}

void QorContentLockManager::LoadAvailableTimes(const LuaObject& locks)
{
    LoadList(locks, "AvailableTimeOfDay", "time of day", "QorContentLockManager::LoadAvailableTimes",
             m_aAvailableTimes);
}

void QorContentLockManager::LoadAvailableWeathers(const LuaObject& locks)
{
    LoadList(locks, "AvailableWeathers", "weather", "QorContentLockManager::LoadAvailableWeathers",
             m_aAvailableWeathers);
}

void QorContentLockManager::LoadAvailableTeams(const LuaObject& locks)
{
    LoadList(locks, "AvailableTeams", "teams", "QorContentLockManager::LoadAvailableTeams", m_aAvailableTeams);
}

void QorContentLockManager::LoadAvailableRalliesAndSpecials(const LuaObject& locks)
{
    const char* pFunction = "QorContentLockManager::LoadAvailableRalliesAndSpecials";
    const LuaObject table = FindList(locks, "AvailableRallies", "rally", pFunction);
    if (!table.IsTable())
        return;
    const int iLength = ListLength(table, "AvailableRallies", pFunction);
    // Every new element starts with an empty stage list, which the queries read as all six stages.
    // The paths below that skip the stage list rely on this.
    m_aAvailableRallies.resize(static_cast<size_t>(iLength));
    for (int i = 1; i <= iLength; ++i) {
        const LuaObject entry = table.GetByIndex(i);
        if (!entry.IsTable()) {
            // An entry we cannot read spoils the list: treated as missing, nothing locked.
            QMU_LOG_FN(LOG_WARNING, 0, pFunction,
                       "ContentManagerLock : entry %d of \"AvailableRallies\" should be a table ! No rally locked", i);
            // The entries already read are dropped as well, because a half-read list would lock
            // the rallies that follow the bad entry. If entry 3 of 5 is a number, all five go and
            // the default rallies apply.
            m_aAvailableRallies.clear();
            return;
        }
        // The reference stays valid through the iteration because the vector is not resized while
        // its elements are being filled.
        QorContentLockRally& rally = m_aAvailableRallies[static_cast<size_t>(i - 1)];
        rally.m_eCountry = ReadEnumerator<QorNationality>(entry.GetByName("Country"), "AvailableRallies", i, "Country",
                                                           pFunction);
        const LuaObject specials = entry.GetByName("Specials");
        // The country is already stored at this point, so the rally stays in the list with all its
        // stages open.
        if (specials.IsNil()) {
            QMU_LOG_FN(LOG_WARNING, 0, pFunction,
                       "ContentManagerLock : \"Specials\" not found ! No SS locked for rally %s",
                       rally.m_eCountry.GetName());
            continue;
        }
        if (!specials.IsTable()) {
            QMU_LOG_FN(LOG_WARNING, 0, pFunction,
                       "ContentManagerLock : \"Specials\" should be a table ! No SS locked for rally %s",
                       rally.m_eCountry.GetName());
            continue;
        }
        // An empty table gives a length of 0 and leaves the stage list empty, which opens all six
        // stages just as a missing key does, but without a warning.
        const int iSpecials = ListLength(specials, "Specials", pFunction);
        rally.m_aSpecials.resize(static_cast<size_t>(iSpecials));
        for (int j = 1; j <= iSpecials; ++j)
            rally.m_aSpecials[static_cast<size_t>(j - 1)] =
                ReadInteger(specials.GetByIndex(j), "Specials", j, nullptr, pFunction);
    }
}

// ---- Queries ----

bool QorContentLockManager::IsMenuEntryLocked(const QorMenuEntryId& eEntry) const
{
    // Undef is tested first because any non-empty list that leaves it out would otherwise lock it.
    return eEntry.GetIntValue() != QorMenuEntryId::eMenuEntryUndef &&
           IsLockedBy(m_bSettingsValid, m_aAvailableMenus, eEntry);
}

bool QorContentLockManager::IsRallyLocked(const QorNationality& eCountry) const
{
    // The default rallies never lock anything: when no loaded list decides, even a country outside
    // the thirteen is answered as open.
    return HasRallyList() && !FindRally(m_aAvailableRallies, eCountry);
}

const std::vector<QorContentLockRally>& QorContentLockManager::GetEffectiveRallies() const
{
    return HasRallyList() ? m_aAvailableRallies : m_aDefaultRallies;
}

uint32_t QorContentLockManager::GetAvailableRallyCount() const
{
    return static_cast<uint32_t>(GetEffectiveRallies().size());
}

// The position is unsigned, so a caller's -1 arrives as 4294967295 and falls past the list like
// any other large position.
QorNationality QorContentLockManager::GetAvailableRally(uint32_t uPosition) const
{
    const std::vector<QorContentLockRally>& aRallies = GetEffectiveRallies();
    // bounded: a position past the list names no rally rather than reading past it
    return uPosition < aRallies.size() ? aRallies[uPosition].m_eCountry : NoRally();
}

QorNationality QorContentLockManager::GetFirstInstalledRally() const
{
    // Without an installation manager the search is skipped and the first rally of the list is the
    // answer, MC when the defaults apply. Since the search follows list order, the script's order
    // sets the preference.
    if (const QorInstallationManager* pInstaller = QorInstallationManager::s_pInstance) {
        for (const QorContentLockRally& rally : GetEffectiveRallies()) {
            if (pInstaller->IsRallyAccessible(rally.m_eCountry.GetIntValue()))
                return rally.m_eCountry;
        }
    }
    return GetAvailableRally(0);
}

bool QorContentLockManager::IsSpecialLocked(const QorNationality& eCountry, int iSpecial) const
{
    if (!HasRallyList())
        return false;
    // Every entry of the country is looked at, not just the first, so a country listed twice has
    // the stages of both entries open. With the single entry {0, 2}, stage 2 is open and 3 is
    // locked; a country not listed has all its stages locked.
    for (const QorContentLockRally& rally : m_aAvailableRallies) {
        if (rally.m_eCountry == eCountry && (rally.m_aSpecials.empty() || Contains(rally.m_aSpecials, iSpecial)))
            return false;
    }
    return true;
}

int QorContentLockManager::GetAvailableSpecialCount(const QorNationality& eCountry) const
{
    // Without a deciding list every country answers six, while with one a country outside it
    // answers 0 below. A stage list {1, 4} answers 2.
    if (!HasRallyList())
        return kAllSpecials;
    const QorContentLockRally* pRally = FindRally(m_aAvailableRallies, eCountry);
    if (!pRally)
        return 0;
    return pRally->m_aSpecials.empty() ? kAllSpecials : static_cast<int>(pRally->m_aSpecials.size());
}

int QorContentLockManager::GetFirstAvailableSpecial(const QorNationality& eCountry) const
{
    if (!HasRallyList())
        return 0;
    const QorContentLockRally* pRally = FindRally(m_aAvailableRallies, eCountry);
    // This is the first stage as listed, not the lowest: {4, 1} gives 4. The answer 0 is also a
    // real stage index, so a caller that must tell a locked rally apart has to ask IsRallyLocked.
    return pRally && !pRally->m_aSpecials.empty() ? pRally->m_aSpecials.front() : 0;
}

int QorContentLockManager::GetAvailableSpecial(const QorNationality& eCountry, int iPosition) const
{
    // Searching the effective list makes this work for the default rallies too. For the stages {1,
    // 4}, position 0 gives 1, position 1 gives 4 and position 2 gives 0.
    const QorContentLockRally* pRally = FindRally(GetEffectiveRallies(), eCountry);
    if (!pRally)
        return 0;
    if (pRally->m_aSpecials.empty())
        return iPosition;
    // bounded: a position past the stage list answers like a missing rally
    if (iPosition < 0 || static_cast<size_t>(iPosition) >= pRally->m_aSpecials.size())
        return 0;
    return pRally->m_aSpecials[static_cast<size_t>(iPosition)];
}

bool QorContentLockManager::IsTeamLocked(const QorTeamDriversId& eTeam) const
{
    return IsLockedBy(m_bSettingsValid, m_aAvailableTeams, eTeam);
}

int QorContentLockManager::GetAvailableCategoryCount() const
{
    // The 3 is the number of championship lists in the class. With valid settings only the lists
    // filled by UpdateTeamsByCategory count, so before that call the answer is 0.
    if (!m_bSettingsValid)
        return 3;
    int iCount = 0;
    for (const std::vector<QorTeamDriversId>& aTeams : m_aAvailableTeamsByChampionship)
        iCount += aTeams.empty() ? 0 : 1;
    return iCount;
}

bool QorContentLockManager::IsTimeOfDayLocked(const QorTimeofDay& eTime) const
{
    return IsLockedBy(m_bSettingsValid, m_aAvailableTimes, eTime);
}

bool QorContentLockManager::IsWeatherLocked(const QorWeather& eWeather) const
{
    return IsLockedBy(m_bSettingsValid, m_aAvailableWeathers, eWeather);
}

const std::vector<QorTeamDriversId>& QorContentLockManager::GetAvailableTeamsByChampionship(int eChampionship) const
{
    // The method returns a reference, so the empty answer needs a vector that outlives the call.
    static const std::vector<QorTeamDriversId> kNone;
    return eChampionship >= 0 && eChampionship < 3 ? m_aAvailableTeamsByChampionship[eChampionship] : kNone;
}

void QorContentLockManager::UpdateTeamsByCategory()
{
    const char* pFunction = "QorContentLockManager::UpdateTeamsByCategory";
    const std::function<const TeamData*(int)>& fnLookup = TeamLookupForTests();
    const QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance;
    // A test lookup is enough by itself; the race manager is needed only when no lookup is set.
    if (!fnLookup && !pRaceManager) {
        QMU_LOG_FN(LOG_WARNING, 0, pFunction, "Cannot update teams by category, race manager doesn't exist !");
        return;
    }
    for (const QorTeamDriversId& eTeam : m_aAvailableTeams) {
        const int eTeamId = eTeam.GetIntValue();
        const TeamData* pTeam = fnLookup ? fnLookup(eTeamId) : pRaceManager->GetTeamDataById(eTeamId);
        if (!pTeam) {
            QMU_LOG_FN(LOG_WARNING, 0, pFunction, "ContentManagerLock : no team data found for team %s",
                       eTeam.GetName());
            // The team is left out of its championship list only. It stays in the list of
            // available teams, so IsTeamLocked still answers that it is open.
            continue;
        }
        // The category indexes the three-element array directly, so this test keeps the index
        // within it. A team of any other category is passed over without a log line.
        if (pTeam->m_eCategory >= QorChampionships::QOR && pTeam->m_eCategory <= QorChampionships::JQOR)
            m_aAvailableTeamsByChampionship[pTeam->m_eCategory].push_back(eTeam);
    }
}

void QorContentLockManager::SetTeamLookupForTests(std::function<const TeamData*(int eTeamId)> fnLookup)
{
    TeamLookupForTests() = std::move(fnLookup);
}

const QorContentLockRally* QorContentLockManager::FindRally(const std::vector<QorContentLockRally>& aRallies,
                                                            const QorNationality& eCountry)
{
    // The first match wins when a country is listed twice. The pointer leads into the caller's
    // vector and holds only as long as that vector is not changed.
    for (const QorContentLockRally& rally : aRallies) {
        if (rally.m_eCountry == eCountry)
            return &rally;
    }
    return nullptr;
}
