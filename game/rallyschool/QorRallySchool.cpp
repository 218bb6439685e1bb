/*
 * Holds the rally school together: it reads the lessons, pairs them with the actors of the level,
 * fills the lessons menu, judges attempts and answers Lua's queries. One lesson index runs through
 * everything: it is the position in the lesson factory, in m_lessons and in m_itemPositions, the
 * bit in the profile's completed mask, and what the unlocked index is compared with. Reordering
 * the lesson file therefore changes what saved progress means. The constructor loads the data and
 * publishes the school; InitLessons must run before lesson actors or list lines can be found. For
 * judging, CollectAttemptFacts gathers plain values from a lesson and JudgeAttempt decides on
 * those alone.
 */
#include "game/rallyschool/QorRallySchool.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <string>

#include "game/career/QorCareerManager.h"
#include "game/enums/QorGameEnums.h"
#include "game/menu/framework/QorChecklistSubmenu.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/menu/frontend/QorContractInfo.h"
#include "game/online/QorAnalytics.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRaceManager.h"
#include "game/rallyschool/QorHeadQuarters.h"
#include "game/rallyschool/QorRallySchoolHud.h"
#include "game/rallyschool/QorRallySchoolPauseMenu.h"
#include "game/rallyschool/QorSchoolAction.h"
#include "game/rallyschool/QorSchoolLesson.h"
#include "game/rallyschool/QorSchoolLessonData.h"
#include "game/vehicle/QorHumanController.h"
#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/input/InputManager.h"
#include "platform/input/InputTypes.h"
#include "platform/locale/LocaleManager.h"
#include "platform/lua/LuaScript.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "platform/object/ObjectFactory.h"

QMU_IMPLEMENT_TYPE(QorRallySchool, "QorRallySchool", Brenmor::GameServices::Component)

QorRallySchool* g_pQorRallySchool = nullptr;

namespace {

constexpr int kLogChannel = 6;

QorProfile* Profile() { return QorProfile::Get(); }

// Every actor below the root, each before its own children.
template <typename Visit>
void VisitDescendants(const Brenmor::GameServices::Actor& root, Visit&& visit)
{
    for (Brenmor::GameServices::Actor* pChild : root.GetChildren()) {
        if (!pChild)
            continue;
        visit(*pChild);
        // The visitor is handed on as the same object, so whatever it gathers builds up over the
        // whole tree.
        VisitDescendants(*pChild, visit);
    }
}

} // namespace

QorRallySchool::QorRallySchool(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc)
    : Component(owner, desc)
{
    m_pHud = std::make_unique<QorRallySchoolHud>();
    m_pLessonsMenu = std::make_unique<QorNavigationMenu>();
    // Loaded into a local first and moved into the member only on success, so m_pLessonFactory is
    // either null or completely read.
    auto pFactory = std::make_unique<QMUFactory<SchoolLessonData>>();
    if (!LoadSchoolLessons(*pFactory)) {
        // the factory logged why; this school stays harmless: no lessons, not the global one
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, kLogChannel, "QorRallySchool::QorRallySchool",
                   "Rally school: the lessons could not be read from %s; the school has no lessons", kSchoolLessonFile);
        // Leaves the headquarters null and neither the global nor the Lua table set, which is why
        // the other methods test m_pHeadQuarters and the factory before using them.
        return;
    }
    m_pLessonFactory = std::move(pFactory);
    g_pQorRallySchool = this;
    // The school is still being constructed here; that works because the headquarters' constructor
    // only stores the reference.
    m_pHeadQuarters = std::make_unique<QorHeadQuarters>(*this);
    PublishLuaTable();
    QMU_LOG(Brenmor::Core::LOG_INFO, 0, "Rally school: %u lessons read", m_pLessonFactory->GetCount());
}

QorRallySchool::~QorRallySchool()
{
    // prompts and timed events handed out by the school find it gone
    m_pLife.reset();
    // The handler is a member of this object, so it has to leave the input list before the
    // object's memory goes.
    if (Brenmor::Input::InputHandler::IsHandlerExistInList(&m_InputHandler))
        Brenmor::Input::InputHandler::PopCurrentHandler(&m_InputHandler);
    if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance()) {
        // The pause menu is taken out only if it is still the school's own; one set by somebody
        // else in the meantime stays.
        if (m_pPauseMenu && pGui->GetPauseMenu() == static_cast<QMUMenuBase*>(m_pPauseMenu.get()))
            pGui->SetPauseMenu(nullptr);
        if (m_bPauseBlocked)
            pGui->SetBlockInGameMenu(false); // what the school shut it leaves open again
        // The GUI manager must drop its references while the menus still exist, as they are freed
        // further down or with the members.
        for (QMUMenuBase* pMenu : {static_cast<QMUMenuBase*>(m_pLessonsMenu.get()),
                                   static_cast<QMUMenuBase*>(m_pPauseMenu.get())})
            if (pMenu)
                pGui->ForgetMenu(pMenu);
    }
    // The category submenus were created under the lessons menu, so they go first; the lessons
    // menu itself is released with the remaining members.
    m_categories.clear();
    m_pPauseMenu.reset();
    if (m_pHeadQuarters)
        m_pHeadQuarters->Destroy();
    m_pHeadQuarters.reset();
    if (m_pHud)
        m_pHud->Destroy();
    if (m_bLuaTablePublished)
        Brenmor::Core::LuaScript::GetInstance()->DeleteVar(kLuaTable);
    // Another school may have taken over the global since, and its pointer must not be cleared.
    if (g_pQorRallySchool == this)
        g_pQorRallySchool = nullptr;
}

void QorRallySchool::RegisterMembers()
{
    Brenmor::Core::MemberTable<QorRallySchool> t;
    // Fields are added on the first call only; a repeated registration finds the table filled and
    // leaves it alone.
    if (!t.IsNew())
        return;
    t.Field("Lessons in editor", &QorRallySchool::m_bLessonsInEditor);
}

const char* QorRallySchool::GetInputDeviceName()
{
    return GetInputDeviceName(Brenmor::Input::InputManager::GetInstance()->GetCurrentDeviceFamily());
}

// Keyboard and mouse share one name, so the two cannot be told apart in the analytics.
const char* QorRallySchool::GetInputDeviceName(int iFamily)
{
    switch (iFamily) {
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
        return "Unkown"; // the analytics service files unknown devices under this spelling
    }
}

// ---- The lessons ----

const QMUFactory<SchoolLessonData>* QorRallySchool::GetLessonFactory() const { return m_pLessonFactory.get(); }

int QorRallySchool::GetLessonCount() const
{
    return m_pLessonFactory ? static_cast<int>(m_pLessonFactory->GetCount()) : 0;
}

const SchoolLessonData* QorRallySchool::GetLessonData(int iLesson) const
{
    // Negative indices are refused before the cast, which would turn -1 into 4294967295. The upper
    // bound is left to the factory.
    if (!m_pLessonFactory || iLesson < 0)
        return nullptr;
    return m_pLessonFactory->GetElementAt(static_cast<uint32_t>(iLesson));
}

// Null for an index out of range, and also for a lesson that has data but no actor in the level,
// whose slot InitLessons leaves null.
QorSchoolLesson* QorRallySchool::GetLesson(int iLesson) const
{
    if (iLesson < 0 || iLesson >= static_cast<int>(m_lessons.size()))
        return nullptr;
    return m_lessons[static_cast<size_t>(iLesson)];
}

QorSchoolLesson* QorRallySchool::GetCurrentLesson() const { return GetLesson(m_iCurrentLesson); }

const SchoolLessonData* QorRallySchool::GetCurrentLessonData() const { return GetLessonData(m_iCurrentLesson); }

Brenmor::GameServices::Actor* QorRallySchool::FindLessonCar(const Brenmor::StringId& carName) const
{
    // A lesson that names no car uses the default one, the same fallback PostLessonAnalytics
    // reports.
    const Brenmor::StringId name = carName.IsEmpty() ? Brenmor::StringId(kDefaultCarName) : carName;
    auto it = m_carControllers.find(name);
    if (it == m_carControllers.end() || !it->second)
        return nullptr;
    return it->second->GetOwner();
}

Brenmor::GameServices::Actor* QorRallySchool::GetCurrentLessonCar() const
{
    const SchoolLessonData* pData = GetCurrentLessonData();
    return pData ? FindLessonCar(pData->m_sCarName) : nullptr;
}

QorChecklistSubmenu* QorRallySchool::GetCategorySubmenu(int iCategory) const
{
    auto it = m_categories.find(iCategory);
    return it == m_categories.end() ? nullptr : it->second.pSubmenu.get();
}

// Goes from the lesson to its category's list and then to its line there. -1 means there is no
// such line, for instance for an unknown lesson or before InitLessons has run.
int QorRallySchool::GetLessonItemState(int iLesson) const
{
    const SchoolLessonData* pData = GetLessonData(iLesson);
    if (!pData || iLesson >= static_cast<int>(m_itemPositions.size()))
        return -1;
    const QorChecklistSubmenu* pList = GetCategorySubmenu(pData->m_iCategory);
    const int iLine = m_itemPositions[static_cast<size_t>(iLesson)];
    if (!pList || iLine < 0 || iLine >= static_cast<int>(pList->m_aLines.size()))
        return -1;
    return pList->m_aLines[static_cast<size_t>(iLine)].iState;
}

void QorRallySchool::InitLessons()
{
    if (!m_pLessonsMenu)
        return;
    QorNavigationMenu& menu = *m_pLessonsMenu;
    menu.m_iTitle = 200; // "MENU_SOLO_RALLYSCHOOL"
    menu.SetWantedCamera(Brenmor::StringId(kIntroCamera));
    // In a career, Back returns to the headquarters; otherwise it asks about the main menu.
    // Without headquarters the callback is left as it was.
    if (IsCareerRun() && m_pHeadQuarters)
        menu.m_pCancelCallback = QorMakeMemberCallback(m_pHeadQuarters.get(), &QorHeadQuarters::OpenHeadQuarters);
    else if (m_pHeadQuarters)
        menu.m_pCancelCallback = QorMakeMemberCallback(m_pHeadQuarters.get(), &QorHeadQuarters::ReturnMain);
    // Items, lessons, positions and categories are all emptied before filling, so a second call
    // rebuilds the menu instead of adding to it.
    menu.m_aItems.clear();

    const int iCount = GetLessonCount();
    m_lessons.assign(static_cast<size_t>(iCount), nullptr);
    m_itemPositions.assign(static_cast<size_t>(iCount), -1);
    std::vector<QorSchoolLesson*> found;
    // The actors are gathered once, in tree order, so that each lesson below is matched against a
    // flat list and not by walking the level again.
    VisitDescendants(*GetOwner(), [&found](Brenmor::GameServices::Actor& actor) {
        if (QorSchoolLesson* pLesson = Brenmor::GameServices::GetComponent<QorSchoolLesson>(&actor))
            found.push_back(pLesson);
    });
    m_categories.clear();

    const uint32_t uCompleted = GetCompletedMask();
    const int iUnlocked = GetUnlockedIndex();
    bool bAnyMatched = false;
    for (int i = 0; i < iCount; ++i) {
        const SchoolLessonData* pData = GetLessonData(i);
        const int32_t iCategory = pData->m_iCategory;
        // Looking the category up creates an empty entry the first time, and the missing submenu
        // is what marks it as new. Menu items thus appear in the order in which the lessons first
        // mention their categories.
        CategoryLessons& category = m_categories[iCategory];
        if (!category.pSubmenu) {
            QorNavigationMenuItem item;
            item.m_iTitle = iCategory;
            item.m_iInformation = QorNavigationMenuItem::kEmptyInformation;
            // The category id is bound into the callback, so the one method OpenCategory serves
            // every item.
            item.m_pCallback = Brenmor::CallbackPtr(
                new QorMemberCallbackInt<QorRallySchool>(&QorRallySchool::OpenCategory, this, iCategory));
            menu.m_aItems.push_back(std::move(item));
            category.pSubmenu = std::make_unique<QorChecklistSubmenu>();
            category.pSubmenu->SetCallbacks(
                nullptr, nullptr, QorMakeMemberCallback(this, &QorRallySchool::StopLessonInfoPanel),
                Brenmor::CallbackPtr(
                    new QorMemberCallbackInt<QorRallySchool>(&QorRallySchool::OnCategoryClosed, this, iCategory)));
        }
        category.lessons.push_back(pData);

        QorChecklistSubmenu::Line line;
        const std::string sTitle = Brenmor::Core::LocaleManager::GetInstance()->GetString(pData->m_iTitle);
        line.sTitle = std::u16string(sTitle.begin(), sTitle.end());
        line.bClose = 1;
        // The default for a lesson without an actor: its line is listed but stays locked and gets
        // no callback.
        line.iState = QorChecklistSubmenu::STATE_LOCKED;
        // Data and actor are paired by name: the actor carrying the lesson component must be
        // called exactly as the lesson is in the file. If two actors match, the first in tree
        // order is taken.
        auto itLesson = std::find_if(found.begin(), found.end(), [pData](const QorSchoolLesson* pLesson) {
            return pLesson->GetOwner()->GetName() == pData->m_sName;
        });
        if (itLesson != found.end()) {
            // The lesson was already added to its category above, so the size passed to SetData
            // counts from 1: the first lesson of a category gets 1.
            m_lessons[static_cast<size_t>(i)] = *itLesson;
            (*itLesson)->SetData(pData, static_cast<int>(category.lessons.size()));
            bAnyMatched = true;
            // Locked is tested first and wins over completed. With an unlocked index of 3 and a
            // mask of 0b0101, lessons 0 and 2 are checked, 1 and 3 unchecked, and 4 is locked.
            if (i > iUnlocked)
                line.iState = QorChecklistSubmenu::STATE_LOCKED;
            else if (uCompleted >> i & 1u)
                line.iState = QorChecklistSubmenu::STATE_CHECKED;
            else
                line.iState = QorChecklistSubmenu::STATE_UNCHECKED;
            line.pCallback = Brenmor::CallbackPtr(
                new QorMemberCallbackInt<QorRallySchool>(&QorRallySchool::OnLessonChosen, this, i));
        } else {
            QMU_LOG_FN(Brenmor::Core::LOG_WARNING, kLogChannel, "QorRallySchool::InitLessons",
                       "Lesson %s does not have an associated actor in the level!", pData->m_sName.c_str());
        }
        // Taken before the line is added, so the size is the index the line is about to get.
        // GetLessonItemState and UnlockLessonsUpTo find the line through it.
        m_itemPositions[static_cast<size_t>(i)] = static_cast<int32_t>(category.pSubmenu->m_aLines.size());
        category.pSubmenu->m_aLines.push_back(std::move(line));
    }
    // With no match at all the lesson list is emptied, so GetLesson gives null for every index;
    // the menu still lists its locked lines.
    if (!bAnyMatched) {
        m_lessons.clear();
        if (iCount > 0)
            QMU_LOG_FN(Brenmor::Core::LOG_ERROR, kLogChannel, "QorRallySchool::InitLessons",
                       "No lesson actor in the rally school matches the RallySchool.cfg");
    }
    QMU_LOG(Brenmor::Core::LOG_INFO, 0, "Rally school: %d lessons in %zu categories, lessons up to %d open", iCount,
            m_categories.size(), iUnlocked);

    // The menu is created only now that its items are filled in, and before the submenus, which
    // take it as their parent. The first submenu that fails stops the rest.
    if (menu.Create(nullptr, nullptr) != 0)
        return;
    for (auto& entry : m_categories)
        if (entry.second.pSubmenu->Create(&menu, QorNavigationMenu::GetListNode()) != 0)
            break;
}

// Opens every lesson from the stored index up to iLesson, in the menu lines and in the profile.
// With a stored index of 2 and iLesson 5 it visits 2, 3, 4 and 5 and ends with 5 stored. An index
// outside the lesson list changes nothing.
void QorRallySchool::UnlockLessonsUpTo(int iLesson)
{
    QorProfile* pProfile = Profile();
    if (!pProfile || iLesson < 0 || iLesson >= GetLessonCount())
        return;
    QorSaveRecord& record = pProfile->GetRecord();
    // the index never goes down: 255 already opens every lesson
    for (unsigned k = record.m_uLessonsUnlocked; k <= static_cast<unsigned>(iLesson); ++k) {
        const SchoolLessonData* pData = GetLessonData(static_cast<int>(k));
        QorChecklistSubmenu* pList = pData ? GetCategorySubmenu(pData->m_iCategory) : nullptr;
        const int iLine = k < m_itemPositions.size() ? m_itemPositions[k] : -1;
        // A lesson without an actor keeps its locked line, since there is nothing to start, but
        // the stored index still moves past it.
        if (pList && iLine >= 0 && iLine < static_cast<int>(pList->m_aLines.size()) && GetLesson(static_cast<int>(k))) {
            QorChecklistSubmenu::Line& line = pList->m_aLines[static_cast<size_t>(iLine)];
            // Only locked lines change; a checked one must not fall back to unchecked.
            if (line.iState == QorChecklistSubmenu::STATE_LOCKED)
                line.iState = QorChecklistSubmenu::STATE_UNCHECKED;
        }
        record.m_uLessonsUnlocked = static_cast<uint8_t>(k);
    }
}

// Bit i stands for the lesson at index i; without a profile no lesson counts as completed.
uint32_t QorRallySchool::GetCompletedMask()
{
    const QorProfile* pProfile = Profile();
    return pProfile ? pProfile->GetRecord().m_uLessonBits : 0u;
}

// The highest open lesson, itself included. Without a profile it is 0, which leaves just the first
// lesson open.
int QorRallySchool::GetUnlockedIndex()
{
    const QorProfile* pProfile = Profile();
    return pProfile ? pProfile->GetRecord().m_uLessonsUnlocked : 0;
}

// ---- Judging ----

bool QorRallySchool::IsExercisePassed(const std::vector<QorSchoolAction*>& actions)
{
    // an exercise with no action in the level cannot be passed
    if (actions.empty())
        return false;
    // Every action has to be both done and passed; a single missing or unfinished one fails the
    // exercise.
    for (const QorSchoolAction* pAction : actions)
        if (!pAction || !pAction->m_bDone || !pAction->IsPassed())
            return false;
    return true;
}

QorRallySchool::AttemptFacts QorRallySchool::CollectAttemptFacts(const QorSchoolLesson& lesson, float fClock)
{
    AttemptFacts facts;
    facts.fClock = fClock;
    const SchoolLessonData* pData = lesson.GetData();
    facts.bTimeObjective = lesson.HasTimeObjective();
    facts.bAccuracyObjective = lesson.HasAccuracyObjective();
    facts.iControlPoints = lesson.GetReferencePointCount();
    facts.fWorstTime = pData ? pData->m_fWorstTime : 0.f;
    facts.fAccuracyRatio = lesson.GetAccuracyRatio();
    // Without data there are no groups to count, so JudgeAttempt has no group that could fail the
    // attempt.
    if (!pData)
        return facts;
    const auto& exercises = lesson.GetExerciseActions();
    for (const auto& group : pData->m_objectiveGroups) {
        int iPassed = 0;
        // An exercise number outside the level's list is skipped and so counts as not passed.
        for (int iExercise : group.m_exercises)
            if (iExercise >= 0 && iExercise < static_cast<int>(exercises.size()) &&
                IsExercisePassed(exercises[static_cast<size_t>(iExercise)]))
                ++iPassed;
        facts.groupPassed.push_back(iPassed);
    }
    return facts;
}

bool QorRallySchool::JudgeAttempt(const AttemptFacts& facts)
{
    if (facts.bTimeObjective) {
        // The allowed time grows with the number of control points, on top of the lesson's worst
        // time. A limit of 62.0004 s and a clock of 62.0009 s both become 62000 ms, and an equal
        // time passes.
        const float fLimit = kSecondsPerControlPoint * static_cast<float>(facts.iControlPoints) + facts.fWorstTime;
        // compared in whole milliseconds, as the results show them
        if (static_cast<int>(fLimit * 1000.f) < static_cast<int>(facts.fClock * 1000.f))
            return false;
    }
    // The ratio is cut down to a whole percentage before the test: 0.799 counts as 79.
    if (facts.bAccuracyObjective && static_cast<int>(facts.fAccuracyRatio * 100.f) < kLowestPassingAccuracy)
        return false;
    // One passed exercise is enough for a group, but every group needs one: counts of 2 and 1
    // pass, 2 and 0 fail. A group without a valid exercise always counts 0.
    for (int iPassed : facts.groupPassed)
        if (iPassed == 0)
            return false;
    return true;
}

int QorRallySchool::ComputeLessonScore() const
{
    const QorSchoolLesson* pLesson = GetCurrentLesson();
    // Falls back to the full score when there is no current lesson or no HUD to work it out.
    if (!pLesson || !m_pHud)
        return 100;
    return m_pHud->ComputeLessonScore(*pLesson, m_fLessonClock);
}

void QorRallySchool::PostLessonAnalytics(bool bPassed) const
{
    QorAnalytics* pAnalytics = QorAnalytics::s_pInstance;
    const SchoolLessonData* pData = GetCurrentLessonData();
    if (!pAnalytics || !pData)
        return;
    QorAnalytics::RaceEndValues values;
    // Every slot starts as "NONE", and only those that mean something for a lesson are
    // overwritten, so the event keeps the layout it has for races.
    values.fill("NONE");
    values[0] = "MODE_RALLYSCHOOL";
    values[3] = GetInputDeviceName();
    values[6] = pData->m_sCarName.IsEmpty() ? kDefaultCarName : pData->m_sCarName.c_str();
    values[12] = pData->m_sName.c_str();
    values[13] = bPassed ? "true" : "false";
    pAnalytics->PostRaceEndEvent(values);
}

// ---- Small queries ----

bool QorRallySchool::IsCareerRun()
{
    const QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance;
    const Brenmor::Game::GameContext* pContext = Brenmor::Game::GameContext::s_pInstance;
    // With the editor present this answers false even in career mode; having no game context
    // counts as having no editor.
    return pRaceManager && pRaceManager->GetGameMode() == QorGameMode::MODE_CAREER &&
           !(pContext && pContext->IsEditorPresent());
}

void QorRallySchool::SetProfileGameMode()
{
    if (QorProfile* pProfile = Profile())
        pProfile->SetGameMode(QorGameMode::MODE_RALLYSCHOOL);
}

uint32_t QorRallySchool::PendingLessons()
{
    // Bits are lesson indices, as in the completed mask; outside a career nothing is pending.
    return g_pQorCareerManager ? g_pQorCareerManager->GetPendingLessonsForCurrentRally() : 0u;
}

// ---- Lua ----

namespace {

// Like the other queries here, it returns no value when there is no school, which a script sees as
// nil.
int LuaFlowState(lua_State* L)
{
    if (!g_pQorRallySchool)
        return 0;
    lua_pushinteger(L, g_pQorRallySchool->GetFlowState());
    return 1;
}

int LuaCurrentLesson(lua_State* L)
{
    if (!g_pQorRallySchool)
        return 0;
    const SchoolLessonData* pData = g_pQorRallySchool->GetCurrentLessonData();
    // The index is returned in any case and the name only when the lesson has data, so a script
    // gets one or two values.
    lua_pushinteger(L, g_pQorRallySchool->GetCurrentLessonIndex());
    if (!pData)
        return 1;
    lua_pushstring(L, pData->m_sName.c_str());
    return 2;
}

int LuaClock(lua_State* L)
{
    if (!g_pQorRallySchool)
        return 0;
    lua_pushnumber(L, g_pQorRallySchool->GetLessonClock());
    return 1;
}

int LuaLessonCount(lua_State* L)
{
    if (!g_pQorRallySchool)
        return 0;
    lua_pushinteger(L, g_pQorRallySchool->GetLessonCount());
    return 1;
}

int LuaLessonMask(lua_State* L)
{
    if (!g_pQorRallySchool)
        return 0;
    // Pushed as a floating-point number, in which a mask with bit 31 set stays positive.
    lua_pushnumber(L, static_cast<lua_Number>(QorRallySchool::GetCompletedMask()));
    return 1;
}

int LuaUnlockedIndex(lua_State* L)
{
    if (!g_pQorRallySchool)
        return 0;
    lua_pushinteger(L, QorRallySchool::GetUnlockedIndex());
    return 1;
}

// Screen(): which of the school's screens is the one on top: "headquarters", "lessons",
// "contracts" or "pause"; nothing when none of them is (another menu, or none).
int LuaScreen(lua_State* L)
{
    QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance();
    const QMUMenuBase* pTop = pGui ? pGui->GetTopMenu() : nullptr;
    // An empty menu stack ends here, so the comparisons below cannot match a menu pointer that is
    // itself null.
    if (!g_pQorRallySchool || !pTop)
        return 0;
    QorHeadQuarters* pHeadQuarters = g_pQorRallySchool->GetHeadQuarters();
    const char* pName = nullptr;
    if (pTop == static_cast<const QMUMenuBase*>(g_pQorRallySchool->GetLessonsMenu()))
        pName = "lessons";
    else if (pTop == pGui->GetPauseMenu())
        pName = "pause";
    else if (pHeadQuarters && pTop == static_cast<const QMUMenuBase*>(pHeadQuarters->GetHeadQuartersMenu()))
        pName = "headquarters";
    else if (pHeadQuarters && pTop == static_cast<const QMUMenuBase*>(pHeadQuarters->GetContractMenu()))
        pName = "contracts";
    if (!pName)
        return 0;
    lua_pushstring(L, pName);
    return 1;
}

// RecordAttempt(path): the next attempt is recorded into that replay file (a developer's
// way to make a lesson's demonstration). True when taken; false, with the reason logged,
// otherwise.
int LuaRecordAttempt(lua_State* L)
{
    if (!g_pQorRallySchool)
        return 0;
    // The type is tested strictly because lua_tostring would also accept a number and turn it into
    // a path.
    if (lua_type(L, 1) != LUA_TSTRING) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorRallySchool.RecordAttempt",
                   "Rally school: RecordAttempt needs a replay file path (a string); nothing is recorded");
        lua_pushboolean(L, 0);
        return 1;
    }
    lua_pushboolean(L, g_pQorRallySchool->RecordNextAttempt(lua_tostring(L, 1)) ? 1 : 0);
    return 1;
}

} // namespace

void QorRallySchool::PublishLuaTable()
{
    Brenmor::Core::LuaScript* pLua = Brenmor::Core::LuaScript::GetInstance();
    lua_State* L = pLua ? pLua->GetState() : nullptr;
    if (!L)
        return;
    // the functions read the global school, so a script holding the table after the level
    // went gets nil back
    pLua->CreateTable(kLuaTable, true);
    const int iTable = pLua->GetCurrentTableIndex();
    // A new script function only needs a line in this list; the loop below puts each one into the
    // table under its name.
    const struct {
        const char* pName;
        lua_CFunction pFunction;
    } kFunctions[] = {{"FlowState", LuaFlowState},   {"CurrentLesson", LuaCurrentLesson},
                      {"Clock", LuaClock},           {"LessonCount", LuaLessonCount},
                      {"LessonMask", LuaLessonMask}, {"UnlockedIndex", LuaUnlockedIndex},
                      {"RecordAttempt", LuaRecordAttempt}, {"Screen", LuaScreen}};
    for (const auto& entry : kFunctions) {
        lua_pushcfunction(L, entry.pFunction);
        lua_setfield(L, iTable, entry.pName);
    }
    pLua->CloseTable();
    // Set only once the table exists, as the destructor deletes the table on the strength of this
    // flag.
    m_bLuaTablePublished = true;
}
