/*
 * Runs the menu shown over a paused lesson: six items wired to callbacks, a scene behind them, and
 * an options menu that one item opens. Create must come first, since it makes the shared cancel
 * callback, the scene and the items. Open then refreshes the scene from the school's current
 * lesson and attaches it to the GUI root before the base menu opens, and Close detaches it again.
 * The school and its HUD are only referenced: the school acts on the choices, and the HUD fills
 * the information panel and the progress rows.
 */
#include "game/rallyschool/QorRallySchoolPauseMenu.h"

#include "game/common/QorMemberCallback.h"
#include "game/menu/framework/QorGuiManagerCallback.h"
#include "game/menu/race/QorPauseOptionsMenu.h"
#include "game/rallyschool/QorRallySchool.h"
#include "game/rallyschool/QorRallySchoolHud.h"
#include "game/rallyschool/QorSchoolLesson.h"
#include "game/rallyschool/QorSchoolLessonData.h"
#include "platform/core/Log.h"
#include "platform/engine/GameEngine.h"
#include "platform/gui/DummyCallback.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/input/InputTypes.h"
#include "platform/locale/LocaleManager.h"

using namespace Brenmor;

namespace {

constexpr int kTextTitle = 793;  // "MENU_PAUSE_TITLE"
constexpr int kTextBack = 5;     // "GUI_BACK"
constexpr int kTextSelect = 25;  // "GUI_SELECT"
constexpr int kPromptLayer = 1;  // the game's own prompts

// Returns an empty string when there is no locale manager, so the legend built from it keeps its
// button marks and merely lacks the words.
std::u16string Localised(int iId)
{
    const Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance();
    return pLocale ? std::u16string(pLocale->GetString16(iId).c_str()) : std::u16string();
}

// Opens a menu owned elsewhere; the owner outlives the pause menu's items.
class OpenMenuCallback : public CallbackBase {
public:
    explicit OpenMenuCallback(QMUMenuBase* pMenu) : m_pMenu(pMenu) {}
    size_t SizeOf() const override { return sizeof(OpenMenuCallback); }
    int Invoke() override
    {
        QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance();
        // A missing GUI manager or a null menu makes the item do nothing; the result is 0 either
        // way.
        if (pGui && m_pMenu) {
            m_pMenu->m_abFlags[0] = 1; // opened from the pause
            pGui->OpenMenu(m_pMenu);
        }
        return 0;
    }

private:
    QMUMenuBase* m_pMenu; // not owned
};

// Asks before leaving the lesson for the main menu.
class AskReturnMainCallback : public CallbackBase {
public:
    size_t SizeOf() const override { return sizeof(AskReturnMainCallback); }
    int Invoke() override
    {
        // The engine instance is read when the item is chosen, not when the menu is built.
        // ReturnMain is reached only through the message box's callback, so choosing the item
        // leaves nothing by itself.
        CallbackPtr pYes(new QorMemberCallbackResult<Game::GameEngine>(&Game::GameEngine::ReturnMain,
                                                                       Game::GameEngine::s_pInstance));
        return Game::MessageBoxManager::GetInstance()->PopMessageBox(
            StringId("PromptReturnMain"), pYes, DummyCallback::s_GlobalDummyCallback, kPromptLayer);
    }
};

} // namespace

QorRallySchoolPauseMenu::QorRallySchoolPauseMenu(QorRallySchool& school, QorRallySchoolHud& hud)
    : m_school(school), m_hud(hud)
{
    m_iTitle = kTextTitle;
    m_sLegend = u"%%Cancel%% " + Localised(kTextBack) + u" %%Validate%% " + Localised(kTextSelect);
    SetWantedCamera(QMUGuiManager::s_sNoCamera);
    m_abFlags[0] = 1;
    m_abFlags[1] = 1;
}

QorRallySchoolPauseMenu::~QorRallySchoolPauseMenu()
{
    // The scene may still hang under the GUI root if the menu is destroyed while open.
    if (m_pPauseScene)
        m_pPauseScene->Unlink();
    m_pOptionsMenu.reset();
}

int QorRallySchoolPauseMenu::Create(const char* /*pTableName*/, const char* /*pLuaFile*/)
{
    // One callback serves cancel, the "continue" item and the pause button, so all three close the
    // menu in the same way. It has to exist before the item table below copies it.
    m_pCancelCallback = CallbackPtr(new QorGuiManagerCallback(&QMUGuiManager::CloseCurrentMenu));
    if (const int iStatus = PreloadFlash(kChartScene))
        return iStatus;

    m_pPauseScene = new Graphics::FlashRenderer();
    if (const int iStatus = m_pPauseScene->CreateFromFile(kPauseScene, "PauseMenu")) {
        // Dropping the scene that failed to load lets the null tests in Open, Close and the
        // destructor skip it.
        m_pPauseScene = nullptr;
        return iStatus;
    }
    m_pPauseScene->SetDepth(kPauseSceneDepth);

    // The options menu is made before the items so that its item can point at it.
    m_pOptionsMenu = std::make_unique<QorPauseOptionsMenu>();

    struct Item {
        int iLoca;
        int iInfo;
        CallbackPtr pCallback;
    };
    // The array is sized by kItemCount: a seventh row would not compile, while a missing one would
    // leave an entry with zero ids and no callback.
    const Item items[kItemCount] = {
        {794, 2832, m_pCancelCallback}, // "MENU_PAUSE_CONTINUE", the lesson's own tip
        {2812, 2813, QorMakeMemberCallback(&m_school, &QorRallySchool::StartCurrentWithoutDemonstration)},
        {798, 2811, CallbackPtr(new OpenMenuCallback(m_pOptionsMenu.get()))}, // "MENU_PAUSE_OPTIONS"
        {2814, 2815, QorMakeMemberCallback(&m_school, &QorRallySchool::ContinueAfterLesson)},
        {2816, 2817, QorMakeMemberCallback(&m_school, &QorRallySchool::StartCurrentWithDemonstration)},
        {805, 2833, CallbackPtr(new AskReturnMainCallback())}, // "MENU_PAUSE_EXITMAIN", the school's own tip
    };
    // Clearing first keeps a second Create from doubling the items.
    m_aItems.clear();
    for (const Item& item : items) {
        QorNavigationMenuItem entry;
        entry.m_iTitle = item.iLoca;
        entry.m_iInformation = item.iInfo;
        entry.m_pCallback = item.pCallback;
        m_aItems.push_back(std::move(entry));
    }
    if (const int iStatus = QorNavigationMenu::Create(nullptr, nullptr))
        return iStatus;

    BindInput(Input::INPUT_MENU_PAUSE, m_pCancelCallback, u"");
    m_pPauseScene->AutoPlay("rallyschool");
    // The options menu is created last; its item only needed the object's address, which is fixed
    // since make_unique.
    return m_pOptionsMenu->Create(nullptr, nullptr);
}

void QorRallySchoolPauseMenu::Open()
{
    // Every opening starts again at the first item, "continue", scrolled to the top.
    m_iSelected = 0;
    m_iFirstVisible = 0;
    const int iState = m_school.GetFlowState();
    const QorSchoolLesson* pLesson = m_school.GetCurrentLesson();
    // The panel and the rows are refreshed only while an attempt is ready or running and a lesson
    // is current.
    if (m_pPauseScene && pLesson && (iState == QorRallySchool::kReady || iState == QorRallySchool::kRunning)) {
        if (Graphics::FlashRenderer* pInfo = m_pPauseScene->GetSymbol("Info_Tut")) {
            if (const SchoolLessonData* pData = pLesson->GetData())
                m_hud.FillLessonInfoPanel(*pInfo, *pData);
        }
        if (Graphics::HudNode* pResults = m_pPauseScene->GetDirectChild("Results")) {
            // The rows are rebuilt at each opening; without this the new ones would be added to
            // those of the previous pause.
            pResults->RemoveAllChildren();
            // The verdict is ignored here: pausing shows how the attempt stands without ending it.
            m_hud.BuildResultRows(*pResults, *pLesson, m_school.GetLessonClock());
        }
    }
    if (m_pPauseScene)
        if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance())
            pGui->GetRootNode()->AddNode(m_pPauseScene.Get());
    QorNavigationMenu::Open();
}

void QorRallySchoolPauseMenu::Close()
{
    // The base menu closes before its backdrop is detached, the reverse of Open.
    QorNavigationMenu::Close();
    if (m_pPauseScene)
        m_pPauseScene->Unlink();
}
