/*
 * Tracks which rally levels and cars are installed while content is still arriving, and keeps the
 * front-end menus in step. Creation registers a restriction and a completion callback for each
 * content id in two fixed tables. When either callback reports a chunk as present, the id is
 * marked, overall completion is checked and the affected menus are redrawn; a restriction without
 * a status clears the completion flag instead. Accessibility queries combine the base class's
 * answer with a list of left-out levels, which stays empty until the data folder has been scanned.
 * That scan needs a mounted file system.
 */
#include "game/app/QorInstallationManager.h"

#include <strings.h>

#include <cstdio>
#include <utility>

#include "game/app/QorContentLockManager.h"
#include "game/menu/frontend/QorHotSeatMenu.h"
#include "game/menu/frontend/QorMain.h"
#include "game/menu/frontend/QorMainMenu3d.h"
#include "game/menu/frontend/QorQuickraceMenu.h"
#include "game/race/QorRaceManager.h"
#include "platform/core/Log.h"
#include "platform/files/FileSystemController.h"

QorInstallationManager* QorInstallationManager::s_pInstance = nullptr;

namespace {

// The rally school's level: its lessons are no race.
constexpr const char* kRallySchoolId = "ALL_RALLYSCHOOL";

// The rally levels and the rally school, by their level folder.
const char* const kLevelIds[] = {
    "ALL_RALLYSCHOOL", "AR_ARGENTINA", "AU_AUSTRALIA", "DE_DEUTSCHLAND", "ES_ESPANA",
    "FI_FINLAND",      "FR_FRANCECORSE", "GB_WALESGB", "IT_ITALIASARDEGNA", "MC_MONTECARLO",
    "MX_MEXICO",       "PL_POLAND",    "PT_PORTUGAL",  "SE_SWEDEN",
};

// The cars' content, by the file name of their archive: a model's own id (when it has
// one) and its crew ids "<model>_01" to "<model>_<count>". In name order, so that the
// ids come out sorted with each model's ids together.
struct CarModel {
    // Also the prefix of the crew ids, so it must match the content id exactly.
    const char* pName;
    bool bModelId;   // the model has an id of its own
    int iCrewCount;  // crew-specific ids
};
// "CITROEN_DS3_R3" (false, 9) yields only "CITROEN_DS3_R3_01" to "CITROEN_DS3_R3_09", while
// "RENAULT_CLIOR3" (true, 0) yields just its bare id.
const CarModel kCarModels[] = {
    {"BMW_MINI_S2K", true, 1},     {"CITROEN_DS3", true, 4},     {"CITROEN_DS3_R3", false, 9},
    {"CITROEN_DS3_R5", false, 2},  {"EVOX", false, 2},           {"FORD_FIESTAR5", false, 5},
    {"FORD_FIESTA_RRC", false, 3}, {"FORD_FIESTA_RS", true, 7},  {"HYUNDAI_I20", true, 3},
    {"PEUGEOT_208", false, 3},     {"RENAULT_CLIOR3", true, 0},  {"SKODAR5", false, 2},
    {"SUBARU_IMPREZA", false, 2},  {"SUBARU_IMPREZA_WRX", true, 0}, {"VOLKSWAGEN_POLO", false, 2},
};

// Returned by reference so that the setter and FindRallyData share one function object. It starts
// empty, which tests as false and leaves the race manager in charge.
std::function<const RallyData*(int)>& RallyLookupForTests()
{
    static std::function<const RallyData*(int)> s_fnLookup;
    return s_fnLookup;
}

// The front-end menus that show installed content, once QorMain has built them: the quick
// race menu marks the rally's line, the home menu redraws its page.
void RefreshRallyMenus(const char* pId, int iNotInstalled)
{
    QorMain* pMain = QorMain::s_pInstance;
    if (!pMain)
        return;
    if (QorQuickraceMenu* pQuickRace = pMain->GetQuickRaceMenu())
        pQuickRace->OnRallyInstalled(pId, iNotInstalled != 0);
    if (QorMainMenu3d* pHome = pMain->GetMainMenu3d(); pHome && pHome->IsOpen())
        pHome->RefreshPage();
}

// A car's chunk changes the team lists: an open team selection lists its teams again.
void RefreshTeamSelection(QorTeamSelectionSubmenu& teams)
{
    if (!teams.IsOpen())
        return;
    teams.BuildCategoryLists();
    teams.FillTeamLine();
}

// Takes no id: whichever car arrived, both team selections and the home page are refreshed if they
// exist and are open.
void RefreshCarMenus()
{
    QorMain* pMain = QorMain::s_pInstance;
    if (!pMain)
        return;
    if (QorQuickraceMenu* pQuickRace = pMain->GetQuickRaceMenu())
        RefreshTeamSelection(pQuickRace->GetTeamSelection());
    if (QorHotSeatMenu* pHotSeat = pMain->GetHotSeatMenu())
        RefreshTeamSelection(pHotSeat->GetTeamSelection());
    if (QorMainMenu3d* pHome = pMain->GetMainMenu3d(); pHome && pHome->IsOpen())
        pHome->RefreshPage();
}

} // namespace

int QorInstallationManager::Create()
{
    if (s_pInstance)
        return 0x10000;
    s_pInstance = new QorInstallationManager();
    // The callbacks below capture this reference, which names the heap object and not a local, so
    // they stay valid after Create returns but only until Destroy deletes the instance.
    QorInstallationManager& self = *s_pInstance;
    self.LoadMappingFile();
    self.m_sIdBuffer.clear();

    for (const char* pId : kLevelIds) {
        self.AddMenuRestriction(pId, [&self](const char* pRestricted, const char* pStatus) {
            self.OnRallyRestriction(pRestricted, pStatus);
        });
        self.SetChunksCompletedCallback(pId, [&self](const char* pDone) { self.OnRallyDownloadComplete(pDone); });
    }

    const auto declareCar = [&self](const std::string& sId) {
        self.AddMenuRestriction(sId.c_str(), [&self](const char* pRestricted, const char* pStatus) {
            self.OnCarRestriction(pRestricted, pStatus);
        });
        self.SetChunksCompletedCallback(sId.c_str(), [&self](const char* pDone) { self.OnCarDownloadComplete(pDone); });
    };
    for (const CarModel& model : kCarModels) {
        if (model.bModelId)
            declareCar(model.pName);
        // Crew numbers start at 1, so a count of 0 declares no crew id. CITROEN_DS3 with 4 crews
        // ends at "CITROEN_DS3_04".
        for (int iCrew = 1; iCrew <= model.iCrewCount; ++iCrew) {
            char aSuffix[16];
            std::snprintf(aSuffix, sizeof(aSuffix), "_%02d", iCrew);
            self.m_sIdBuffer.assign(model.pName).append(aSuffix);
            declareCar(self.m_sIdBuffer);
        }
    }
    return 0;
}

int QorInstallationManager::Destroy()
{
    if (!s_pInstance)
        return 0x10000;
    delete s_pInstance;
    // Clearing the pointer lets Create run again and makes a second Destroy answer 0x10000.
    s_pInstance = nullptr;
    return 0;
}

QorInstallationManager::~QorInstallationManager() = default;

const RallyData* QorInstallationManager::FindRallyData(int eCountry)
{
    // A test lookup that is set has the final word: when it answers null, the race manager is not
    // asked.
    if (const std::function<const RallyData*(int)>& fnLookup = RallyLookupForTests())
        return fnLookup(eCountry);
    const QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance;
    return pRaceManager ? pRaceManager->GetRallyDataByCountry(eCountry) : nullptr;
}

void QorInstallationManager::LeaveOutMissingLevels()
{
    // Starting from an empty list lets the scan be repeated without keeping stale or duplicate
    // entries.
    m_aMissingLevels.clear();
    Brenmor::Core::FileSystemController* pFiles = Brenmor::Core::FileSystemController::GetInstance();
    for (const char* pId : kLevelIds) {
        const std::string sLevel = std::string("DATA:/LEVELS/") + pId + "/" + pId + ".PLM";
        std::string sText;
        const char* pWhy = nullptr;
        // Any non-zero read result counts as missing. A file that was read must also contain the
        // quoted text "QorRace", matched case-sensitively; the rally school is exempt and only has
        // to be readable.
        if (pFiles->ReadWholeFile(Brenmor::Core::VirtualPath(sLevel), sText) != 0)
            pWhy = "is not in the data folder";
        else if (strcasecmp(pId, kRallySchoolId) != 0 && sText.find("\"QorRace\"") == std::string::npos)
            pWhy = "holds no race"; // a ground to look at, not a special stage to drive
        if (pWhy) {
            m_aMissingLevels.push_back(pId);
            QMU_LOG_FN(Brenmor::Core::LOG_INFO, 0, "QorInstallationManager::LeaveOutMissingLevels",
                       "%s %s; its content is not offered", sLevel.c_str(), pWhy);
        }
    }
}

bool QorInstallationManager::IsAccessible(const char* pId) const
{
    // A refusal from the base class is final; the left-out list can only take access away, never
    // grant it.
    if (!InstallationManagerBase::IsAccessible(pId))
        return false;
    for (const std::string& sMissing : m_aMissingLevels)
        if (pId && strcasecmp(sMissing.c_str(), pId) == 0)
            return false;
    return true;
}

bool QorInstallationManager::IsRallyAccessible(int eCountry) const
{
    const RallyData* pRally = FindRallyData(eCountry);
    // Goes through this class's IsAccessible, so a level left out by the scan makes its rally
    // inaccessible even when its chunk has been downloaded.
    return pRally && IsAccessible(pRally->GetLevelFolder().c_str());
}

bool QorInstallationManager::IsAnyRallyInstalled() const
{
    const QorContentLockManager* pLocks = QorContentLockManager::s_pInstance;
    // Without the content lock manager there is no list of offered rallies, so the answer is no.
    if (!pLocks)
        return false;
    for (const QorContentLockRally& rally : pLocks->GetEffectiveRallies()) {
        if (IsRallyAccessible(rally.m_eCountry.GetIntValue()))
            return true;
    }
    return false;
}

void QorInstallationManager::OnRallyRestriction(const char* pId, const char* pStatus)
{
    OnRestriction(pId, pStatus, false);
}

void QorInstallationManager::OnCarRestriction(const char* pId, const char* pStatus)
{
    OnRestriction(pId, pStatus, true);
}

void QorInstallationManager::OnRestriction(const char* pId, const char* pStatus, bool bCar)
{
    // A null status and an empty string both mean the chunk is missing. Any other text is handled
    // exactly like a finished download, whatever it says.
    if (pStatus && pStatus[0] != '\0') {
        if (bCar)
            OnCarDownloadComplete(pId);
        else
            OnRallyDownloadComplete(pId);
        return;
    }
    m_bDownloadComplete = false;
    RefreshRallyMenus(pId, 1); // the quick-race menu shows the content as not installed
}

void QorInstallationManager::OnRallyDownloadComplete(const char* pId)
{
    // Marking comes before the refresh, so the menus are redrawn after the installation state has
    // been updated.
    MarkAndCheck(pId);
    RefreshRallyMenus(pId, 0);
}

void QorInstallationManager::OnCarDownloadComplete(const char* pId)
{
    MarkAndCheck(pId);
    RefreshCarMenus();
}

void QorInstallationManager::MarkAndCheck(const char* pId)
{
    MarkDownloaded(pId); // an id we never declared changes nothing; the menus still refresh
    // Runs after the mark so that the chunk that has just arrived is counted.
    CheckDownloadComplete();
}

void QorInstallationManager::SetRallyLookupForTests(std::function<const RallyData*(int eCountry)> fnLookup)
{
    // The lookup is static, not part of the instance: it survives Destroy and stays in force until
    // another function, or an empty one, replaces it.
    RallyLookupForTests() = std::move(fnLookup);
}
