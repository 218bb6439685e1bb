/*
 * Builds the items and two scenes in Create, then shows the card through a 3D list that the menu
 * holds from construction to destruction. Open registers that list with the HUD, places it by the
 * camera and links the card into it; Close undoes this, so the two can repeat without another
 * Create. Manage moves the card outside the countdown and updates the event panel while its item
 * is highlighted. That panel hangs from the HUD root, not from the 3D list, so Close, Dismiss and
 * the destructor each unlink it separately.
 */
#include "game/menu/race/QorStageInfoMenu.h"

#include <string>

#include "game/career/QorCareerManager.h"
#include "game/common/QorMemberCallback.h"
#include "game/enums/QorGameEnums.h"
#include "game/menu/race/QorPauseOptionsMenu.h"
#include "game/menu/race/QorRaceEventPanel.h"
#include "game/menu/race/QorRallyCard.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorVehicleRaceStats.h"
#include "game/race/data/RallyData.h"
#include "platform/camera/QMUCamera.h"
#include "platform/core/WString.h"
#include "platform/engine/GameEngine.h"
#include "platform/gui/DummyCallback.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/locale/LocaleManager.h"
#include "platform/profile/ProfileBase.h"
#include "runtime/racing/paths/Va2Geometry.h"

using namespace Brenmor;

namespace {

constexpr int kHudItemList = 0; // the HUD list that carries the 3D lists
constexpr int kInfoSceneDepth = 5;

// Gives -1 when there is no locale manager, where Text gives an empty string.
int LocaId(const char* pKey)
{
    const Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance();
    return pLocale ? pLocale->GetLocaId(pKey) : -1;
}

std::u16string Text(const char* pKey)
{
    const Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance();
    return pLocale ? std::u16string(pLocale->GetString16(pKey).c_str()) : std::u16string();
}

// Without a race manager the mode is MODE_NONE, so the menu behaves as offline: the launch item
// gets its action and the first opening saves the profile.
int GameMode()
{
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    return pRaces ? pRaces->GetGameMode() : QorGameMode::MODE_NONE;
}

QorRace* CurrentRace()
{
    QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    return pRaces ? pRaces->GetCurrentRace() : nullptr;
}

Graphics::HudItemList* HudItemList()
{
    QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance();
    return pGui ? pGui->GetHudItemList(kHudItemList) : nullptr;
}

// The card's scene or panel, built from its file; 0 or the loader's status.
int CreateScene(Graphics::FlashRendererPtr& pScene, const char* pPath, Graphics::Pivot ePivot, int iDepth)
{
    // pScene is written only once the file has loaded, so after a failure it still holds what it
    // held before.
    Graphics::FlashRendererPtr pNew(new Graphics::FlashRenderer());
    if (const int iStatus = pNew->CreateFromFile(pPath))
        return iStatus;
    pNew->SetPivots(ePivot, ePivot);
    pNew->SetDepth(iDepth);
    pScene = pNew;
    return 0;
}

// The shared navigation scene stops drawing when it is a scene with a timeline.
void StopSharedScene(Graphics::HudNode* pNode)
{
    if (auto* pFlash = dynamic_cast<Graphics::FlashRenderer*>(pNode))
        pFlash->Stop();
}

} // namespace

// The 3D list is made here and kept, which is why Open, Close and the destructor use it without a
// null test.
QorStageInfoMenu::QorStageInfoMenu() : m_p3DList(new Graphics::HudList3D(Math::Matrix34::Identity()))
{
    m_abFlags[0] = 0;
    m_abFlags[1] = 1;
    SetWantedCamera(QMUGuiManager::s_sNoCamera);
}

QorStageInfoMenu::~QorStageInfoMenu()
{
    // The HUD was handed a raw pointer to the 3D list, so the list is taken out before the member
    // releases it.
    if (Graphics::HudItemList* pList = HudItemList())
        pList->Remove3DList(m_p3DList.Get());
    if (m_pEventPanel)
        m_pEventPanel->Unlink();
    if (m_pInfoScene)
        m_pInfoScene->Unlink();
}

int QorStageInfoMenu::Create(const char*, const char*)
{
    // This stays the title when no rally or special is found for the loaded level at the end of
    // Create.
    m_iTitle = LocaId("EMPTY");
    // Formatting turns each %%%% into %%, so the legend holds %%Validate%% followed by the
    // localized text.
    m_sLegend = WSprintf(u"%%%%Validate%%%% %ls   %%%%Cancel%%%% %ls", Text("GUI_VALIDATE").c_str(),
                         Text("GUI_BACK_MAIN_MENU").c_str());
    m_pCancelCallback = QorMakeMemberCallback(this, &QorStageInfoMenu::AskReturnMain);

    if (const int iStatus = PreloadFlash(kChartPath))
        return iStatus;
    // Both scenes must exist before the items are built and the card filled, since
    // QorRaceEventPanel::Fill and FillRallyCard are given them to write into. A failure here
    // returns with the item list untouched.
    if (const int iStatus = CreateScene(m_pInfoScene, kInfoScenePath, Graphics::PIVOT_TOP_LEFT, kInfoSceneDepth))
        return iStatus;
    if (const int iStatus = CreateScene(m_pEventPanel, kEventPanelPath, Graphics::PIVOT_LEFT, 0))
        return iStatus;

    const int iEmpty = LocaId("EMPTY");
    auto AddItem = [&](const char* pTitle, CallbackPtr pAction) {
        QorNavigationMenuItem item;
        item.m_iTitle = LocaId(pTitle);
        item.m_iInformation = iEmpty;
        item.m_pCallback = std::move(pAction);
        m_aItems.push_back(item);
    };
    m_aItems.clear();
    // Five is the most this can add: launch, event, options, give up and exit.
    m_aItems.reserve(5);
    const int eMode = GameMode();
    // online, the network start drives the countdown
    AddItem("MENU_SOLOQUICKSTAGE_LAUNCH",
            eMode == QorGameMode::MODE_ONLINE ? CallbackPtr() : QorMakeMemberCallback(this, &QorStageInfoMenu::Launch));
    m_iEventItem = -1;
    if (eMode == QorGameMode::MODE_WEEKLY_CHALLENGE) {
        // Read before the item is added, so the count is the new item's index: 1, as only the
        // launch item precedes it. Manage and OnSelectionChanged compare the selection with it.
        m_iEventItem = GetItemCount();
        AddItem("WEEKLY_CHALLENGE_INFO", DummyCallback::s_GlobalDummyCallback);
        QorRaceEventPanel::Fill(m_pEventPanel.Get());
    }
    AddItem("MENU_PAUSE_OPTIONS", QorMakeMemberCallback(this, &QorStageInfoMenu::OpenOptions));
    if (QorCareerManager::IsCareerOrSeasonMode())
        AddItem("GUI_GIVE_UP", QorMakeMemberCallback(this, &QorStageInfoMenu::AskGiveUp));
    // The exit item shares the cancel button's callback, so both ask the same question.
    AddItem("MENU_PAUSE_EXITMAIN", m_pCancelCallback);

    if (const int iStatus = QorNavigationMenu::Create(nullptr, nullptr))
        return iStatus;
    FillRallyCard(m_pInfoScene.Get());
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    const Game::GameEngine* pEngine = Game::GameEngine::s_pInstance;
    // A rally is looked up only with both singletons present, so a non-null pRally also proves
    // pRaces valid on the next line.
    const RallyData* pRally = pRaces && pEngine ? pRaces->GetRallyDataByName(pEngine->GetLevelPath()) : nullptr;
    if (const SpecialData* pSpecial = pRally ? pRally->GetSpecialData(pRaces->m_iSpecialIndex) : nullptr)
        m_iTitle = pSpecial->m_iNameId;
    return 0;
}

Math::Matrix34 QorStageInfoMenu::ComputePanelMatrix(const Math::Matrix34& cameraWorld)
{
    // Only the axes are scaled, so the panel doubles in size while its offset from the camera
    // stays as given. For an identity camera it stands at (-1.786, -0.635, -5.322); any other
    // camera carries that offset and tilt along with it.
    constexpr float kScale = 2.f;
    Math::Matrix34 local =
        Math::Matrix34::FromQuaternion(QuaternionFromEuler(0.f, -0.06237458f, 0.6241717f),
                                       Math::Vector3(-1.786011f, -0.635193f, -5.32151f));
    local.xAxis = local.xAxis * kScale;
    local.yAxis = local.yAxis * kScale;
    local.zAxis = local.zAxis * kScale;
    return cameraWorld * local;
}

void QorStageInfoMenu::Update3DListMatrix()
{
    if (const QMUCamera* pCamera = QMUCamera::GetInstance(0))
        m_p3DList->SetMatrix(ComputePanelMatrix(pCamera->GetMatrix()));
}

void QorStageInfoMenu::Open()
{
    // The flag is set even when there is no profile, so the save is tried at one opening only. An
    // online opening leaves it clear.
    if (!m_bSavedOnce && GameMode() != QorGameMode::MODE_ONLINE) {
        const Game::GameEngine* pEngine = Game::GameEngine::s_pInstance;
        if (Game::ProfileBase* pProfile = pEngine ? pEngine->GetProfile() : nullptr)
            pProfile->AutoSave(0, true);
        m_bSavedOnce = 1;
    }
    if (Graphics::HudItemList* pList = HudItemList()) {
        pList->Remove3DList(m_p3DList.Get()); // listed once, however often the menu opens
        pList->Add3DList(m_p3DList.Get());
    }
    // Manage does not place the card during the countdown, so each opening places it once itself.
    Update3DListMatrix();
    // Close unlinks the card, so every opening has to link it again.
    if (m_pInfoScene)
        m_p3DList->AddNode(m_pInfoScene.Get());
    m_p3DList->SetValue(k3DListValue);
    QorNavigationMenu::Open();
    if (m_pInfoScene)
        m_pInfoScene->AutoPlay("idle");
}

void QorStageInfoMenu::Close()
{
    if (m_pEventPanel)
        m_pEventPanel->Unlink();
    if (Graphics::HudItemList* pList = HudItemList())
        pList->Remove3DList(m_p3DList.Get());
    QorNavigationMenu::Close();
    if (m_pInfoScene)
        m_pInfoScene->Unlink();
}

int QorStageInfoMenu::Manage()
{
    // The camera placement of the intro mode's menu camera is the camera code's; here the
    // card only follows the camera.
    const QorRace* pRace = CurrentRace();
    // With no race the card keeps following the camera; in the countdown it stays at the last
    // matrix it was given.
    if (!pRace || pRace->GetState() != Va2Race::STATE_COUNTDOWN)
        Update3DListMatrix();
    if (m_iEventItem >= 0 && m_iSelected == m_iEventItem && GameMode() == QorGameMode::MODE_WEEKLY_CHALLENGE)
        QorRaceEventPanel::Update(m_pEventPanel.Get(), m_iCountdownMinutes, m_bScoresRequested);
    return 0;
}

void QorStageInfoMenu::OnSelectionChanged()
{
    // Without the event item there is nothing to swap, and the legend set in Create stays.
    if (m_iEventItem < 0)
        return;
    QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance();
    if (m_iSelected == m_iEventItem) {
        m_sLegend = WSprintf(u"%%%%Cancel%%%% %ls", Text("GUI_BACK").c_str());
        RefreshButtonLegend();
        // The card is hidden rather than unlinked, so it keeps its place in the 3D list and comes
        // back with SetVisible alone.
        if (m_pInfoScene)
            m_pInfoScene->SetVisible(false);
        if (m_pEventPanel && pGui && pGui->GetHudRootNode())
            pGui->GetHudRootNode()->AddNode(m_pEventPanel.Get());
        m_bScoresRequested = QorRaceEventPanel::AskScores();
    } else {
        m_sLegend = WSprintf(u"%%%%Cancel%%%% %ls %%%%Validate%%%% %ls", Text("GUI_BACK").c_str(),
                             Text("GUI_SELECT").c_str());
        RefreshButtonLegend();
        if (m_pEventPanel)
            m_pEventPanel->Unlink();
        if (m_pInfoScene)
            m_pInfoScene->SetVisible(true);
    }
}

void QorStageInfoMenu::Dismiss()
{
    // The 3D list stays registered and the card linked, so Close is still needed to take them off
    // the screen.
    Input::InputHandler::PopCurrentHandler(this);
    if (m_pEventPanel)
        m_pEventPanel->Unlink();
    StopSharedScene(GetNavigationFlash());
    StopSharedScene(GetNavigationInfo());
}

void QorStageInfoMenu::Launch()
{
    if (QorRace* pRace = CurrentRace())
        pRace->StartCountdown();
    else
        QMU_LOG_FN(Core::LOG_WARNING, 0, "QorStageInfoMenu::Launch", "No race on this level to start");
}

void QorStageInfoMenu::OpenOptions()
{
    if (!m_pOptionsMenu)
        return;
    // Written before the menu opens, so that the flag is already in place when its opening code
    // runs.
    m_pOptionsMenu->m_abFlags[0] = 0; // not opened from the pause menu
    QMUGuiManager::GetInstance()->OpenMenu(m_pOptionsMenu);
}

void QorStageInfoMenu::AskGiveUp()
{
    QorRace* pRace = CurrentRace();
    if (QorVehicleRaceStats* pStats = pRace ? pRace->GetLocalPlayerRaceStats() : nullptr)
        pStats->m_bAbandoned = true; // kept when the player cancels
    // a season run as a career asks as the career does
    const bool bSeasonAsCareer = g_pQorCareerManager && g_pQorCareerManager->m_bSeasonAsCareer;
    // Only a season that does not run as a career gets the season prompt: season mode with
    // m_bSeasonAsCareer set, or career mode, gives "GuiCareerGiveUp". Without a career manager the
    // flag counts as false.
    const char* pPrompt = QorCareerManager::IsSeasonMode() && !bSeasonAsCareer ? "GuiSeasonGiveUp" : "GuiCareerGiveUp";
    // Without a race the prompt still appears, but accepting it has no action to run.
    CallbackPtr pConfirm = pRace ? QorMakeMemberCallback(pRace, &QorRace::EndRace) : CallbackPtr();
    Game::MessageBoxManager::GetInstance()->PopMessageBox(StringId(pPrompt), pConfirm);
}

namespace {
// Holds no pointer to the menu and looks the engine up when invoked, so it does not depend on the
// menu still existing when the player answers.
struct ReturnMainCallback : CallbackBase {
    size_t SizeOf() const override { return sizeof(ReturnMainCallback); }
    int Invoke() override
    {
        // a network session is left first (the others' race must not wait on a player who
        // went); outside one this is the plain return
        Game::GameEngine* pEngine = Game::GameEngine::s_pInstance;
        return pEngine ? pEngine->ReturnMainNetwork() : 0;
    }
};
} // namespace

void QorStageInfoMenu::AskReturnMain()
{
    Game::MessageBoxManager::GetInstance()->PopMessageBox(StringId("PromptReturnMain"),
                                                          CallbackPtr(new ReturnMainCallback()));
}
