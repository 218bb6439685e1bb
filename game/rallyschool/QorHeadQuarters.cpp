/*
 * Runs the career's screens between rallies: it builds the headquarters menu with its submenus,
 * the contract menu and the car preview, and carries out the steps that lead from one to the next.
 * Menu items reach it through a Lua table, message boxes and timed events through callbacks, many
 * of them guarded by the life token. The steps share the active career record, whose state field
 * they write directly, and the school, which holds the flow state and the lessons. Create must
 * come before any step that opens a menu, and Destroy takes everything down in the reverse sense,
 * submenus before their parent.
 */
#include "game/rallyschool/QorHeadQuarters.h"

#include <cstdio>
#include <string>

#include "game/career/QorCareerCalendarSubmenu.h"
#include "game/career/QorCareerData.h"
#include "game/career/QorCareerManager.h"
#include "game/career/QorCareerRankingSubmenu.h"
#include "game/career/QorCareerTeamSubmenu.h"
#include "game/enums/QorGameEnums.h"
#include "game/menu/frontend/QorContractInfo.h"
#include "game/menu/frontend/QorMenuCarPreview.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/profile/QorProfile.h"
#include "game/rallyschool/QorRallySchool.h"
#include "game/rallyschool/QorSchoolLessonData.h"
#include "platform/core/Log.h"
#include "platform/engine/GameEngine.h"
#include "platform/engine/QMUScriptEventManager.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/locale/LocaleManager.h"
#include "platform/lua/LuaScript.h"
#include "runtime/factory/QMUFactory.h"

using namespace Brenmor;

namespace {

constexpr int kDrivingStyleTitle = 943; // the driving style
constexpr int kDifficultyTitle = 233;
constexpr int kStyleHint = 962;         // where to change them later
// Title of the proposal box; the three ids above go into its text, in ChooseDrivingStyle.
constexpr int kSettingsTitle = 530;

QorCareerData* ActiveRecord() { return g_pQorCareerManager ? g_pQorCareerManager->GetActiveRecord() : nullptr; }


// Without a message box manager nothing pops up and neither callback runs, so a career step
// waiting for the answer does not advance.
void Prompt(const char* pBox, CallbackPtr pYes, CallbackPtr pNo)
{
    if (Game::MessageBoxManager* pBoxes = Game::MessageBoxManager::GetInstance())
        pBoxes->PopMessageBox(StringId(pBox), std::move(pYes), std::move(pNo));
}

// The school can switch the same profile to MODE_RALLYSCHOOL through SetProfileGameMode, so
// opening the headquarters or the contract choice has to put the career mode back.
void SetCareerMode()
{
    if (QorProfile* pProfile = QorProfile::Get())
        pProfile->SetGameMode(QorGameMode::MODE_CAREER);
}

// Takes a numeric localisation id, where TextOfKey takes a key by name; both give an empty text
// without a locale manager.
std::u16string Text(int iId)
{
    const Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance();
    return pLocale ? std::u16string(pLocale->GetString16(iId)) : std::u16string();
}

std::u16string TextOfKey(const std::string& sKey)
{
    const Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance();
    return pLocale ? std::u16string(pLocale->GetString16(StringId(sKey.c_str()))) : std::u16string();
}

// Lua's OpenLessonsMenu(pending): the argument must be a boolean. The check comes before
// anything is built on this frame, so Lua's error jump leaves nothing behind.
int LuaOpenLessonsMenu(lua_State* L)
{
    if (!lua_isboolean(L, 1))
        return luaL_argerror(L, 1, "boolean expected");
    const bool bPending = lua_toboolean(L, 1) != 0;
    const auto* pCall = static_cast<const QorLuaBoundCall*>(lua_touserdata(L, lua_upvalueindex(1)));
    // The handle is tested before pObject is touched: a script may keep this function after the
    // headquarters are gone, and the pointer in the bound call would then be stale.
    if (!pCall || !QorLuaBoundObject::IsLuaHandleAlive(pCall->uHandle)) {
        QMU_LOG(Core::LOG_ERROR, 0, "Lua called 'OpenLessonsMenu' on an object that no longer exists");
        return 0;
    }
    static_cast<QorHeadQuarters*>(pCall->pObject)->OpenLessonsMenu(bPending);
    return 0;
}

} // namespace

QorHeadQuarters::QorHeadQuarters(QorRallySchool& school) : m_school(school) {}

QorHeadQuarters::~QorHeadQuarters() { Destroy(); }

int QorHeadQuarters::Create(Graphics::HudNode* pNavigationNode)
{
    m_pNavigationNode = pNavigationNode;
    m_pCarPreview = std::make_unique<QorMenuCarPreview>();

    m_pContractMenu = std::make_unique<QorContractInfo>();
    m_pContractMenu->SetWantedCamera(StringId(kWantedCamera));
    // Any non-zero status ends the set-up at once. What was built until then stays in its members,
    // and Destroy copes with the ones still null.
    if (const int iStatus = m_pContractMenu->Create(nullptr, nullptr))
        return iStatus;
    // The contract menu keeps working with the preview owned here, which is why the preview is
    // made first and Destroy drops it last.
    m_pContractMenu->SetCarPreview(m_pCarPreview.get());

    // the table first: the menu's declaration names its functions
    Core::LuaScript* pScript = Core::LuaScript::GetInstance();
    if (pScript->CreateTable(kLuaTable)) {
        // Remembered so that Destroy deletes only a table made here. When the table cannot be
        // made, the set-up goes on without the functions.
        m_bLuaTableCreated = true;
        RegisterLuaMemberFunction(pScript, this, &QorHeadQuarters::ReturnMain, "ReturnMain");
        RegisterLuaMemberFunction(pScript, this, &QorHeadQuarters::GotoRally, "GotoRally");
        RegisterLuaMemberFunction(pScript, this, &QorHeadQuarters::OpenCalendar, "OpenCalendar");
        RegisterLuaMemberFunction(pScript, this, &QorHeadQuarters::OpenRankingsMenu, "OpenRankingsMenu");
        RegisterLuaMemberFunction(pScript, this, &QorHeadQuarters::OpenTeamSubmenu, "OpenTeamSubmenu");
        lua_State* L = pScript->GetState();
        const int iTable = pScript->GetCurrentTableIndex();
        lua_pushstring(L, "OpenLessonsMenu");
        // OpenLessonsMenu takes an argument, unlike the methods registered above, so it is bound
        // by hand. The userdata belongs to Lua and becomes the closure's first upvalue, where
        // LuaOpenLessonsMenu finds the object and its handle.
        auto* pCall = static_cast<QorLuaBoundCall*>(lua_newuserdata(L, sizeof(QorLuaBoundCall)));
        *pCall = QorLuaBoundCall{};
        pCall->pObject = this;
        pCall->uHandle = GetLuaHandle();
        pCall->pName = "OpenLessonsMenu";
        lua_pushcclosure(L, &LuaOpenLessonsMenu, 1);
        // The key and the closure now lie above the table, so an index relative to the stack top
        // must go two further down: -1 becomes -3. Absolute indices and pseudo-indices do not move
        // with the stack and are used as they are.
        lua_settable(L, iTable > 0 || iTable <= LUA_REGISTRYINDEX ? iTable : iTable - 2);
        pScript->CloseTable();
    }

    m_pHeadQuartersMenu = std::make_unique<QorNavigationMenu>();
    m_pHeadQuartersMenu->SetWantedCamera(StringId(kWantedCamera));
    m_pHeadQuartersMenu->SetActionTables({kLuaTable});
    if (const int iStatus = m_pHeadQuartersMenu->Create(kMenuTable, kMenuFile))
        return iStatus;
    // The headquarters are the career's root screen: Back asks about the main menu, as the
    // menu's own item does, rather than taking the only menu off the screen.
    if (!m_pHeadQuartersMenu->m_pCancelCallback)
        m_pHeadQuartersMenu->m_pCancelCallback = QorMakeGuardedCallback(m_pLife, &QorHeadQuarters::ReturnMain, this);

    // the calendar (the championship's rallies), the standings and the team
    Graphics::HudNode* pSelection = QorNavigationMenu::GetSelectionNode();
    // The three submenus are created under the headquarters menu, so they can only follow its own
    // successful Create.
    m_pCalendar = std::make_unique<QorCareerCalendarSubmenu>();
    if (const int iStatus = m_pCalendar->Create(true, m_pHeadQuartersMenu.get(), pSelection))
        return iStatus;
    m_pRanking = std::make_unique<QorCareerRankingSubmenu>();
    if (const int iStatus = m_pRanking->Create(m_pHeadQuartersMenu.get(), pSelection))
        return iStatus;
    m_pTeam = std::make_unique<QorCareerTeamSubmenu>();
    if (const int iStatus = m_pTeam->Create(m_pHeadQuartersMenu.get(), pSelection))
        return iStatus;
    return 0;
}

// May run twice, and does when the school calls it before the destructor: the flag is cleared with
// the table, and resetting an empty pointer does nothing.
void QorHeadQuarters::Destroy()
{
    if (m_bLuaTableCreated) {
        Core::LuaScript::GetInstance()->DeleteVar(kLuaTable);
        m_bLuaTableCreated = false;
    }
    // the submenus first: they belong to the headquarters' menu
    m_pCalendar.reset();
    m_pRanking.reset();
    m_pTeam.reset();
    m_pHeadQuartersMenu.reset();
    m_pContractMenu.reset();
    m_pCarPreview.reset();
}

void QorHeadQuarters::UpdateTillReady(float& fProgress, bool& bReady)
{
    // The request stays pending while there is no career manager to describe the player's car, and
    // is taken up by a later call.
    if (m_bPreviewRefreshPending && m_pCarPreview && g_pQorCareerManager) {
        m_pCarPreview->m_bVisible = false;
        // the request first: the preview's own update keeps the car it was asked for
        const QorLiveryInfo livery = g_pQorCareerManager->BuildPlayerLiveryInfo();
        m_pCarPreview->RequestCar(livery);
        m_pCarPreview->SetCar(livery);
        // From here on readiness depends on the preview having its car or reporting it
        // unavailable; before any request there is nothing to wait for.
        m_bCarRequested = true;
        m_bPreviewRefreshPending = false;
    }
    // the school's frames only run once the level is ready: the preview loads its car here meanwhile
    if (m_pCarPreview && m_bCarRequested && !m_pCarPreview->GetCarActor())
        m_pCarPreview->PostUpdate();
    // the car stays hidden until the headquarters show it: loaded is ready
    bReady = !m_pCarPreview || !m_bCarRequested || m_pCarPreview->GetCarActor() || m_pCarPreview->IsUnavailable();
    // There is no partial progress: the value jumps from 0 to 1 when the car is there.
    fProgress = bReady ? 1.f : 0.f;
}

void QorHeadQuarters::Manage()
{
    // the standings' panel follows its inputs while it is the open screen
    if (m_pHeadQuartersMenu && m_pRanking && m_pHeadQuartersMenu->GetActiveSubmenu() == m_pRanking.get())
        m_pRanking->Manage();
    if (m_pCarPreview)
        m_pCarPreview->PostUpdate();
}

// ---- Career steps ---------------------------------------------------------------------------

void QorHeadQuarters::OpenHeadQuarters()
{
    if (m_pCarPreview)
        m_pCarPreview->m_bVisible = true;
    m_school.ReleaseIntroCamera();
    m_school.SetFlowState(QorRallySchool::kMenu);
    m_school.DisableCurrentCarControl();
    if (QMUGuiManager* pGui = QMUGuiManager::GetInstance(); pGui && m_pHeadQuartersMenu)
        pGui->OpenMenu(m_pHeadQuartersMenu.get());

    QorCareerData* pRecord = ActiveRecord();
    // Only a record arriving from another state opens lessons and saves. Coming back from the
    // lessons menu with the state already at HeadQuarters just shows the menu again.
    if (pRecord && pRecord->m_uState != QorCareerData::HeadQuarters) {
        const uint32_t uPending = QorRallySchool::PendingLessons();
        if (uPending != 0) {
            // Finds the highest set bit; the mask is not zero, so the loop ends. A mask of 0b10100
            // gives 4, which opens lessons 0 to 4, including those whose bits are not set.
            int iHighest = 31;
            while (!(uPending & (1u << iHighest)))
                --iHighest;
            m_school.UnlockLessonsUpTo(iHighest);
        }
        // the record's state only: the manager's SetState would enter the headquarters again
        pRecord->m_uState = QorCareerData::HeadQuarters;
        g_pQorCareerManager->AutoSave();
    }
    SetCareerMode();
}

void QorHeadQuarters::OpenContractChoice()
{
    m_school.ReleaseIntroCamera();
    m_school.SetFlowState(QorRallySchool::kMenu);
    m_school.DisableCurrentCarControl();
    QorCareerData* pRecord = ActiveRecord();
    // The state must be read here, before it is overwritten with ChooseContract below; otherwise
    // the end of a season could no longer be told from a first contract.
    if (pRecord && pRecord->m_uState == QorCareerData::SeasonPodium) {
        // The prompt comes on a timer, so the contract menu opens first. The guarded callback does
        // nothing if the headquarters are destroyed during the delay.
        QMUScriptEventManager::AddTimedEvent(kContractEndPromptDelay,
                                             QorMakeGuardedCallback(m_pLife, &QorHeadQuarters::PromptContractEnd, this));
        if (m_pContractMenu)
            m_pContractMenu->SetReviewMode(true);
    }
    if (QMUGuiManager* pGui = QMUGuiManager::GetInstance(); pGui && m_pContractMenu)
        pGui->OpenMenu(m_pContractMenu.get());
    // the record's state only: the manager's SetState enters the contract choice, which
    // opens this menu again, and again
    if (pRecord)
        pRecord->m_uState = QorCareerData::ChooseContract;
    SetCareerMode();
}

void QorHeadQuarters::PromptContractEnd()
{
    const QorCareerData* pRecord = ActiveRecord();
    // A morale of 49 gives the bad message, 50 the good one, as does having no career record. The
    // box has no callbacks because nothing depends on the answer.
    const bool bBad = pRecord && pRecord->m_Contract.m_uMorale < 50;
    Prompt(bBad ? "ContractEndBadMoral" : "ContractEndGoodMoral", nullptr, nullptr);
}

void QorHeadQuarters::GotoRally()
{
    if (!g_pQorCareerManager)
        return;
    // With lessons pending the player is asked first: yes opens the lessons menu on the pending
    // ones, no drives on to the motor home as if none were pending.
    if (QorRallySchool::PendingLessons() != 0) {
        Prompt("PromptRallySchool", QorMakeGuardedCallback(m_pLife, &QorHeadQuarters::OpenLessonsMenu, this, true),
               QorMakeMemberCallback(g_pQorCareerManager, &QorCareerManager::GoToMotorHome));
        return;
    }
    g_pQorCareerManager->GoToMotorHome();
}

void QorHeadQuarters::PromptFirstCareerLesson()
{
    m_school.SetFlowState(QorRallySchool::kMenu);
    const QMUFactory<SchoolLessonData>* pLessons = m_school.GetLessonFactory();
    const SchoolLessonData* pLesson = pLessons ? pLessons->Find(StringId(kFirstCareerLesson)) : nullptr;
    if (!pLesson)
        return; // the lesson file lacks it: the career waits in its state
    // The index is looked up now and bound into the yes callback, since the school chooses lessons
    // by position and not by name.
    const int iLesson = pLessons->IndexOfElement(pLesson);
    Prompt("FirstCareerRallySchool", QorMakeGuardedCallback(m_pLife, &QorHeadQuarters::ChooseFirstLesson, this, iLesson),
           QorMakeGuardedCallback(m_pLife, &QorHeadQuarters::PromptFirstContractNoLesson, this));
}

void QorHeadQuarters::ChooseFirstLesson(int iLesson) { m_school.OnLessonChosen(iLesson); }

void QorHeadQuarters::PromptFirstContractNoLesson()
{
    Prompt("FirstContractNoLesson",
           g_pQorCareerManager ? QorMakeMemberCallback(g_pQorCareerManager, &QorCareerManager::EnterChooseContract) : nullptr,
           nullptr);
}

// Both first-contract prompts lead to the career manager's EnterChooseContract; this one follows a
// lesson and therefore closes the lesson HUD first.
void QorHeadQuarters::PromptFirstContract()
{
    m_school.CloseLessonHud();
    Prompt("FirstContract",
           g_pQorCareerManager ? QorMakeMemberCallback(g_pQorCareerManager, &QorCareerManager::EnterChooseContract) : nullptr,
           nullptr);
}

// 49 gives Amateur, 50 to 89 SemiPro, 90 and above Pro. The limits differ from those of
// ParLevelFromScore, so a score of 92 proposes Pro together with HARD.
int QorHeadQuarters::DrivingStyleFromScore(int iScore)
{
    if (iScore < 50)
        return QorDrivingStyle::Amateur;
    return iScore < 90 ? QorDrivingStyle::SemiPro : QorDrivingStyle::Pro;
}

// 49 gives EASY, 50 to 74 MEDIUM, 75 to 94 HARD, 95 and above EXPERT.
int QorHeadQuarters::ParLevelFromScore(int iScore)
{
    if (iScore < 50)
        return QorParLevel::EASY;
    if (iScore < 75)
        return QorParLevel::MEDIUM;
    return iScore < 95 ? QorParLevel::HARD : QorParLevel::EXPERT;
}

int QorHeadQuarters::FirstLessonScore()
{
    const QorCareerData* pRecord = ActiveRecord();
    return pRecord ? pRecord->m_PlayerInfo.m_uFirstLessonScore : QorCareerPlayerInfo::kDefaultFirstLessonScore;
}

void QorHeadQuarters::ChooseDrivingStyle()
{
    // Both tables are indexed with the enum values returned by the two score functions, so their
    // order and length must follow QorDrivingStyle and QorParLevel.
    static constexpr const char* kStyleNames[] = {"AMATEUR", "SEMIPRO", "PRO"};
    static constexpr const char* kLevelNames[] = {"EASY", "MEDIUM", "HARD", "EXPERT"};
    const int iScore = FirstLessonScore();
    const std::u16string sStyle = TextOfKey(std::string("MENU_DRIVINGSTYLE_") + kStyleNames[DrivingStyleFromScore(iScore)]);
    const std::u16string sLevel = TextOfKey(std::string("INFO_DIFFICULTY_") + kLevelNames[ParLevelFromScore(iScore)]);
    // Title and text are stored before the box is popped, because its owner fetches them through
    // the getters.
    m_sDrivingStyleText = Text(kDrivingStyleTitle) + u" : " + sStyle + u"\n" + Text(kDifficultyTitle) + u" : " + sLevel +
                          u"\n\n" + Text(kStyleHint);
    m_sDrivingStyleTitle = Text(kSettingsTitle);
    Game::MessageBoxManager* pBoxes = Game::MessageBoxManager::GetInstance();
    if (!pBoxes)
        return;
    // Either answer goes on to the first contract; only yes passes through ConfirmDrivingStyle and
    // changes the profile.
    pBoxes->PopMessageBox(0, StringId("ConfirmDifficulty"), 0,
                          QorMakeGuardedCallback(m_pLife, &QorHeadQuarters::ConfirmDrivingStyle, this),
                          QorMakeGuardedCallback(m_pLife, &QorHeadQuarters::PromptFirstContract, this));
}

void QorHeadQuarters::ConfirmDrivingStyle()
{
    // The proposal is worked out again from the recorded score instead of being kept, so it
    // matches what the box showed as long as that score has not changed.
    const int iScore = FirstLessonScore();
    if (QorProfile* pProfile = QorProfile::Get()) {
        pProfile->GetRecord().m_uDrivingStyle = static_cast<uint8_t>(DrivingStyleFromScore(iScore));
        pProfile->GetRecord().m_uParLevel = static_cast<uint8_t>(ParLevelFromScore(iScore));
    }
    PromptFirstContract();
}

// ---- Lua table ------------------------------------------------------------------------------

void QorHeadQuarters::ReturnMain()
{
    Prompt("PromptReturnMain", QorMakeGuardedCallback(m_pLife, &QorHeadQuarters::ConfirmReturnMain, this), nullptr);
}

void QorHeadQuarters::ConfirmReturnMain()
{
    if (Game::GameEngine* pEngine = Game::GameEngine::s_pInstance)
        pEngine->ReturnMain();
}

void QorHeadQuarters::OpenLessonsMenu(bool bPending) { m_school.OpenLessonsMenu(bPending); }

void QorHeadQuarters::OpenCalendar()
{
    // Menu and submenu can both be missing, after Destroy or when Create stopped early; the item
    // then does nothing. The two methods below follow the same rule.
    if (m_pHeadQuartersMenu && m_pCalendar)
        m_pHeadQuartersMenu->PlayOpenAnimation(m_pCalendar.get());
}

void QorHeadQuarters::OpenRankingsMenu()
{
    if (m_pHeadQuartersMenu && m_pRanking)
        m_pHeadQuartersMenu->PlayOpenAnimation(m_pRanking.get());
}

void QorHeadQuarters::OpenTeamSubmenu()
{
    if (m_pHeadQuartersMenu && m_pTeam)
        m_pHeadQuartersMenu->PlayOpenAnimation(m_pTeam.get());
}
