/*
 * Runs the menu shown over a paused stage and carries out what the player picks. Create builds the
 * two scenes, the item list and the player markers; Open then hangs the pause scene on the HUD
 * root, and Manage refreshes it from the current race while the menu is up. Restart, give up and
 * return to the main menu go through a prompt whose yes answer is a free function that first
 * closes the pause menu, then acts. In the weekly challenge the selected item decides which scene
 * is linked, so Close and the destructor unlink both.
 */
#include "game/menu/race/QorPauseMenu.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

#include "game/career/QorCareerManager.h"
#include "game/career/QorContractTeam.h"
#include "game/common/QorMemberCallback.h"
#include "game/enums/QorGameEnums.h"
#include "game/enums/QorVehicleEnums.h"
#include "game/hud/QorHUD.h"
#include "game/menu/framework/QorGuiManagerCallback.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/menu/race/QorPauseOptionsMenu.h"
#include "game/menu/race/QorRaceEventPanel.h"
#include "game/menu/race/QorRallyCard.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorRacePlayer.h"
#include "game/race/QorVehicleRaceStats.h"
#include "game/race/data/CarData.h"
#include "game/race/data/RallyData.h"
#include "game/race/data/TeamData.h"
#include "game/vehicle/wear/QorWearAndTearManager.h"
#include "platform/core/Log.h"
#include "platform/core/WString.h"
#include "platform/engine/GameEngine.h"
#include "platform/engine/QMUUtils.h"
#include "platform/gui/DummyCallback.h"
#include "platform/gui/GuiResources.h"
#include "platform/gui/GuiText.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/locale/LocaleManager.h"
#include "platform/object/Actor.h"
#include "platform/online/NetworkManager.h"
#include "runtime/racing/hud/Va2BaseHUD.h"

using namespace Brenmor;

namespace {

// The game's own prompts sit on this layer of the message boxes.
constexpr int kPromptLayer = 1;

int LocaId(const char* pName) { return QorMenuTextId(pName); }

std::u16string Localised(int iId)
{
    // A missing locale manager or a negative text id gives an empty string, so callers can join
    // the result into longer texts without checking it.
    const Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance();
    return pLocale && iId >= 0 ? std::u16string(pLocale->GetString16(iId).c_str()) : std::u16string();
}

std::u16string Wide(const std::string& sText) { return Graphics::GuiUtf8ToWide(sText.c_str()); }

// A prompt answer that calls a free function.
class FunctionCallback : public CallbackBase {
public:
    explicit FunctionCallback(void (*pFunction)()) : m_pFunction(pFunction) {}
    size_t SizeOf() const override { return sizeof(FunctionCallback); }
    int Invoke() override
    {
        // A null function is allowed and makes the answer do nothing.
        if (m_pFunction)
            m_pFunction();
        return 0;
    }

private:
    // A plain function pointer: the prompt holds no reference to the menu, so the answer does not
    // depend on the menu object.
    void (*m_pFunction)();
};

QorRace* CurrentRace()
{
    // The race is looked up at each use and not kept, so a caller must be ready for null when
    // there is no manager or no race.
    QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    return pRaces ? pRaces->GetCurrentRace() : nullptr;
}

int GameMode()
{
    // Without a race manager the mode is MODE_NONE, which falls into the default branch of the
    // give-up switch and adds no weekly event item.
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    return pRaces ? pRaces->GetGameMode() : QorGameMode::MODE_NONE;
}

Game::NetworkManager* Network()
{
    Game::GameEngine* pEngine = Game::GameEngine::s_pInstance;
    return pEngine ? pEngine->GetNetworkManager() : nullptr;
}

bool IsSessionActive()
{
    const Game::NetworkManager* pNetwork = Network();
    return pNetwork && pNetwork->IsSessionActive();
}

bool IsLocalSpectator()
{
    // The slot is tested only while a session is active; offline the answer is false, so the
    // give-up item is offered.
    const Game::NetworkManager* pNetwork = Network();
    return pNetwork && pNetwork->IsSessionActive() && pNetwork->IsSpectatorSlot(pNetwork->GetLocalSlotIndex());
}

// The pause menu leaves the stack (and the game runs again) before a confirmed action acts.
void LeavePauseMenu()
{
    // Closes menus from the top down, so an options page opened above the pause menu goes too. The
    // loop ends once the pause menu itself is off the stack; with no GUI manager or no pause menu
    // nothing is closed.
    QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance();
    QMUMenuBase* pPause = pGui ? pGui->GetPauseMenu() : nullptr;
    while (pGui && pPause && pGui->IsMenuInStack(pPause))
        pGui->CloseCurrentMenu();
}

void ConfirmRestart()
{
    // The race is fetched after the menus are closed, at the time of the answer, not when the
    // prompt was opened. If it is gone by then, only the menus close.
    LeavePauseMenu();
    if (QorRace* pRace = CurrentRace())
        pRace->ConfirmRestart();
}

void ConfirmGiveUp()
{
    LeavePauseMenu();
    if (QorRace* pRace = CurrentRace())
        pRace->EndRace();
}

void ConfirmGiveUpOnline()
{
    // An online give-up goes through the network manager instead of calling EndRace on the local
    // race.
    LeavePauseMenu();
    if (Game::NetworkManager* pNetwork = Network())
        pNetwork->Network_RacingForcingFinished();
}

void ConfirmReturnMain()
{
    LeavePauseMenu();
    Game::GameEngine* pEngine = Game::GameEngine::s_pInstance;
    if (!pEngine)
        return;
    // The session is tested when the player answers, so one that ended while the prompt was up
    // takes the offline way out.
    if (IsSessionActive())
        pEngine->ReturnMainNetwork();
    else
        pEngine->ReturnMain();
}

void PopPrompt(const char* pBox, void (*pYes)())
{
    // Only the yes answer gets an action. The other one gets the shared dummy callback, so
    // refusing leaves the pause menu as it was.
    Game::MessageBoxManager::GetInstance()->PopMessageBox(StringId(pBox), CallbackPtr(new FunctionCallback(pYes)),
                                                         DummyCallback::s_GlobalDummyCallback, kPromptLayer);
}

const char* RepairTypeName(int iPart)
{
    // The index is the repair type. The same name serves three ends in FillCarCondition: the
    // slot's node path, the icon's skin name and, in capitals, the text id. Changing the order or
    // the spelling breaks all three.
    static const char* const kNames[QorPauseMenu::kPartCount] = {"Engine", "Steering",   "Gearbox",     "Brakes",
                                                                 "Tyres",  "Suspension", "Electronics", "Bodywork"};
    return iPart >= 0 && iPart < QorPauseMenu::kPartCount ? kNames[iPart] : nullptr;
}

} // namespace

std::vector<int> QorPauseMenu::GetListedRepairParts(const QorWearAndTearManager& wear)
{
    // Types are tested in rising order and each is added at most once, so the result is sorted,
    // free of duplicates and never longer than kPartCount. FillCarCondition turns the position in
    // this list into a slot.
    std::vector<int> aiParts;
    for (int iType = 0; iType < kPartCount; ++iType)
        if (wear.FindFirstPartOfRepairType(iType))
            aiParts.push_back(iType);
    return aiParts;
}

QorPauseMenu::QorPauseMenu()
{
    m_iTitle = LocaId("MENU_PAUSE_TITLE");
    m_abFlags[0] = 1;
    m_abFlags[1] = 1;
    SetWantedCamera(QMUGuiManager::s_sNoCamera);
}

QorPauseMenu::~QorPauseMenu()
{
    // Which of the two nodes is linked depends on the last selected item, so both are unlinked.
    // Either can be null when Create stopped early or was not called.
    if (m_pPauseNode)
        m_pPauseNode->Unlink();
    if (m_pEventPanel)
        m_pEventPanel->Unlink();
}

int QorPauseMenu::Create(const char*, const char*)
{
    // One callback serves the cancel input, the resume item and the pause button, so all three
    // leave the menu in the same way.
    m_pCloseCallback = CallbackPtr(new QorGuiManagerCallback(&QMUGuiManager::CloseCurrentMenu));
    m_pCancelCallback = m_pCloseCallback;

    if (const int iStatus = PreloadFlash("DATA:/GUI_QOR5/FLASH/MENUS/ELEMENT_CHART.FLS"))
        return iStatus;
    if (const int iStatus = PreloadFlash("DATA:/GUI_QOR5/FLASH/PARTAGES/ELEMENT_SURFACE_LEGENDE.FLS"))
        return iStatus;

    m_pEventPanel = new Graphics::FlashRenderer();
    if (const int iStatus = m_pEventPanel->CreateFromFile(kEventPanelFile, "EventPanel"))
        return iStatus;
    m_pEventPanel->SetPivots(Graphics::PIVOT_LEFT, Graphics::PIVOT_LEFT);

    m_pPauseNode = new Graphics::FlashRenderer();
    if (const int iStatus = m_pPauseNode->CreateFromFile(kSceneFile, "PauseMenu"))
        return iStatus;
    m_pPauseNode->SetDepth(kSceneDepth);

    // Items: resume, the weekly event, options, restart, give up, main menu.
    m_aItems.clear();
    m_aItems.reserve(6);
    // Returns the index of the item just added. Indices shift with the mode, so code that needs an
    // item later must keep this value: restart is item 2 normally, but item 3 in the weekly
    // challenge, where the event item takes place 1.
    const auto AddItem = [this](const char* pTitle, const char* pTip, CallbackPtr pAction) {
        QorNavigationMenuItem item;
        item.m_iTitle = LocaId(pTitle);
        item.m_iInformation = LocaId(pTip);
        item.m_pCallback = std::move(pAction);
        m_aItems.push_back(std::move(item));
        return GetItemCount() - 1;
    };
    AddItem("MENU_PAUSE_CONTINUE", "MENU_PAUSE_CONTINUE_TIPS", m_pCloseCallback);
    // Reset to -1, meaning no event item; Manage and OnSelectionChanged test for it before they
    // touch the event panel.
    m_iEventItem = -1;
    if (GameMode() == QorGameMode::MODE_WEEKLY_CHALLENGE) {
        // The event item does nothing when validated. Selecting it is what shows the panel,
        // through OnSelectionChanged.
        m_iEventItem = AddItem("WEEKLY_CHALLENGE_INFO", "EMPTY", DummyCallback::s_GlobalDummyCallback);
        QorRaceEventPanel::Fill(m_pEventPanel.Get());
    }
    AddItem("MENU_PAUSE_OPTIONS", "MENU_PAUSE_OPTIONS_TIPS", QorMakeMemberCallback(this, &QorPauseMenu::OpenOptions));
    // Created without an action, because Open decides on each opening whether a restart is
    // allowed. The index is kept for that.
    m_iRestartItem = AddItem("MENU_PAUSE_RESTARTSTAGE", "MENU_PAUSE_RESTARTSTAGE_TIPS", nullptr);
    if (!IsLocalSpectator())
        AddItem("GUI_GIVE_UP", "GUI_GIVE_UP_TIPS", QorMakeMemberCallback(this, &QorPauseMenu::AskGiveUp));
    AddItem("MENU_PAUSE_EXITMAIN", "MENU_PAUSE_EXITMAIN_TIPS", QorMakeMemberCallback(this, &QorPauseMenu::AskReturnMain));

    if (const int iStatus = QorNavigationMenu::Create(nullptr, nullptr))
        return iStatus;

    // The pause button resumes.
    BindInput(Input::INPUT_MENU_PAUSE, m_pCloseCallback, u"");

    if (const int iStatus = PreloadSkinset(kRepairIcons))
        return iStatus;

    m_pPauseNode->FillSublabel("Pause.Time.TXT_Time_Titre", LocaId("MENU_INGAME_INFO_STAGE_TIME"));
    m_pPauseNode->FillSublabel("Pause.Penalties.TXT_Penalties_Titre", LocaId("MENU_INGAME_INFO_PENALTY"));
    m_pPauseNode->FillSublabel("Pause.Snapshots.TXT_Snapshots", LocaId("MENU_INGAME_INFO_SNAPSHOTS"));
    m_pPauseNode->FillSublabel("Pause.Restart.TXT_Restart", LocaId("MENU_INGAME_INFO_RESTARTS"));
    m_pPauseNode->FillSublabel("Pause.Snapshots.TXT_x", u"+");
    m_pPauseNode->FillSublabel("Pause.Restart.TXT_x", u"+");

    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    const Game::GameEngine* pEngine = Game::GameEngine::s_pInstance;
    // The rally is found by the path of the loaded level. If the manager, the engine or a match is
    // missing, the card is left unfilled and Create still goes on.
    if (const RallyData* pRally = pRaces && pEngine ? pRaces->GetRallyDataByName(pEngine->GetLevelPath()) : nullptr) {
        // The skinset is named after the rally, so a new rally needs a .PSK of the same name in
        // this folder, or the preload fails and Create returns its status.
        const std::string sSkins =
            std::string("DATA:/GUI_QOR5/TEXTURES/PARTAGES/SPECIALES/") + pRally->GetName().c_str() + ".PSK";
        if (const int iStatus = PreloadSkinset(sSkins.c_str()))
            return iStatus;
        FillRallyCard(m_pPauseNode->GetChild("Rally"));
    }

    // The hot-seat markers on the mirrored progress bar, one per player, hidden until the
    // HUD places them.
    if (const int iStatus = Graphics::GetFlashResourceManager()->Load(kMarkerFile, m_pMarkerScene))
        return iStatus;
    // The bar may be missing from the scene. The markers are still created and stored then, just
    // not attached, so GetMarker and RefreshRaceInfo find them either way.
    Graphics::HudNode* pBar = m_pPauseNode->GetChild("ProgressBar");
    for (int i = 0; i < kMarkerCount; ++i) {
        Graphics::FlashRenderer::Desc desc;
        char acName[16];
        // Names and labels count from 1 while the array counts from 0: marker 0 is "Player_1" and
        // shows the label "J1", marker 7 is "Player_8" with "J8".
        std::snprintf(acName, sizeof(acName), "Player_%d", i + 1);
        desc.sName = acName;
        desc.eAnchor = Graphics::PIVOT_RIGHT;
        desc.ePivot = Graphics::PIVOT_BOTTOM_LEFT;
        // The marker scene is loaded once and shared by all eight renderers.
        desc.pResource = m_pMarkerScene;
        Graphics::FlashRendererPtr pMarker(new Graphics::FlashRenderer());
        if (const int iStatus = pMarker->Create(desc))
            return iStatus;
        if (pBar)
            pBar->AddNode(pMarker.Get());
        pMarker->SetVisible(false);
        char acLabel[8];
        std::snprintf(acLabel, sizeof(acLabel), "J%d", i + 1);
        // The same label is start and stop, which holds each marker on its own player's picture
        // instead of letting it run on into the next one.
        pMarker->PlayThenPause(acLabel, acLabel);
        m_apMarkers[static_cast<size_t>(i)] = pMarker;
    }
    return 0;
}

void QorPauseMenu::Open()
{
    // A restart is offered only while the race allows one.
    if (QorNavigationMenuItem* pRestart = GetItem(m_iRestartItem)) {
        // Asked again on each opening, since the answer can change during a stage. The action is
        // set before the base class opens the list; a null action leaves the item without effect.
        const QorRace* pRace = CurrentRace();
        pRestart->m_pCallback = pRace && pRace->CanRestart() ? QorMakeMemberCallback(this, &QorPauseMenu::AskRestart) : nullptr;
    }
    if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance(); pGui && m_pPauseNode)
        pGui->GetHudRootNode()->AddNode(m_pPauseNode.Get());
    QorNavigationMenu::Open();
    // The texts and gauges are filled before the sub-scenes start, so the panel does not begin on
    // old values.
    RefreshRaceInfo();
    if (m_pPauseNode)
        for (const char* pPath : {"Pause.CS", "Pause.Penalties", "Pause.Time", "Pause", "Rally"})
            m_pPauseNode->SubAutoplay(pPath, "idle");
}

void QorPauseMenu::Close()
{
    QorNavigationMenu::Close();
    if (m_pPauseNode)
        m_pPauseNode->Unlink();
    if (m_pEventPanel)
        m_pEventPanel->Unlink();
}

int QorPauseMenu::Manage()
{
    // Runs while the event panel is shown as well, so the unlinked pause scene stays up to date.
    RefreshRaceInfo();
    // The countdown minutes and the score request are kept in the menu between frames and handed
    // to the panel on each update.
    if (m_iEventItem >= 0 && GetSelectedIndex() == m_iEventItem && GameMode() == QorGameMode::MODE_WEEKLY_CHALLENGE)
        QorRaceEventPanel::Update(m_pEventPanel.Get(), m_iCountdownMinutes, m_bScoresRequested);
    return 0;
}

void QorPauseMenu::OnSelectionChanged()
{
    // Outside the weekly challenge the pause scene is the only one used, so there is nothing to
    // swap and the button legend is left alone.
    if (m_iEventItem < 0 || GameMode() != QorGameMode::MODE_WEEKLY_CHALLENGE)
        return;
    QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance();
    Graphics::HudNode* pRoot = pGui ? pGui->GetHudRootNode() : nullptr;
    if (GetSelectedIndex() == m_iEventItem) {
        // Only the back button is named here, because the event item has no action to validate.
        // The other branch puts the select button back.
        m_sLegend = u"%%Cancel%% " + Localised(LocaId("GUI_BACK"));
        RefreshButtonLegend();
        if (m_pPauseNode)
            m_pPauseNode->Unlink();
        if (pRoot && m_pEventPanel)
            pRoot->AddNode(m_pEventPanel.Get());
        // Scores are asked for each time the item is selected. The result tells Manage's update
        // whether there are scores to wait for.
        m_bScoresRequested = QorRaceEventPanel::AskScores();
    } else {
        m_sLegend = u"%%Cancel%% " + Localised(LocaId("GUI_BACK")) + u" %%Validate%% " +
                    Localised(LocaId("GUI_SELECT"));
        RefreshButtonLegend();
        if (m_pEventPanel)
            m_pEventPanel->Unlink();
        if (pRoot && m_pPauseNode)
            pRoot->AddNode(m_pPauseNode.Get());
        // Refreshed at once, so the scene that comes back has current values without waiting for
        // the next Manage.
        RefreshRaceInfo();
    }
}

std::u16string QorPauseMenu::FormatCount(int iCount)
{
    // Only a negative count means unlimited: -1 gives the infinite sign, 0 gives "0" and 3 gives
    // "3".
    return iCount < 0 ? std::u16string(u"%%Infinite%%") : Wide(std::to_string(iCount));
}

const char* QorPauseMenu::GetGaugeLabel(float fDamage)
{
    // The index is the number of whole levels left, so the order must stay from empty to nearly
    // full.
    static const char* const kLabels[] = {"zero_end", "one_end", "two_end", "three_end", "four_end", "five_end"};
    // 6.1 as a single-precision constant, the product in double precision: an intact part
    // (damage 0) reaches level 6 and shows the full gauge "idle".
    const double dLevel = (1.0 - static_cast<double>(fDamage)) * static_cast<double>(6.1f);
    // Damage 0.5 gives 0.5 x 6.1 = 3.05, so level 3 and "three_end"; damage 1 gives 0 and
    // "zero_end". The extra 0.1 lets light wear still count as full: 0.01 gives 6.039 and "idle",
    // while 0.02 gives 5.978 and "five_end".
    const int iLevel = static_cast<int>(dLevel); // toward zero
    return iLevel >= 0 && iLevel <= 5 ? kLabels[iLevel] : "idle";
}

void QorPauseMenu::FillCarCondition(Graphics::HudNode& scene, const std::vector<int>& aiParts,
                                    const std::array<float, kPartCount>& afDamages)
{
    char acPath[96];
    // Slots fill without gaps, whatever types are listed. With parts {0, 3}, type 3 lands in slot
    // 1: the node is "Parts_Steering", but the icon is "Brakes", the text id "MENU_REPAIR_BRAKES"
    // and the damage afDamages[3]. Slots 2 to 7 are then stopped.
    int iSlot = 0;
    for (int iPart : aiParts) {
        if (iSlot >= kPartCount)
            break;
        const char* pPart = RepairTypeName(iPart);
        if (!pPart)
            continue; // not a repair type: a broken list never shifts the real parts' slots
        // Cannot be null, as iSlot was checked against kPartCount above. Note that this name is
        // only the node's address, not what the slot displays.
        const char* pSlot = RepairTypeName(iSlot);
        std::snprintf(acPath, sizeof(acPath), "Pause.CS.Parts_%s.Icon_Repair", pSlot);
        if (scene.GetChild(acPath)) {
            // The panel is refilled on each refresh, so the old icon is cleared first; otherwise
            // skins would pile up in the same place.
            scene.ClearDummy(acPath);
            scene.AddSkin(acPath, kRepairIcons, pPart, Graphics::HC_HUDCOORDS_0, Graphics::PIVOT_TOP_LEFT,
                          Graphics::PIVOT_TOP_LEFT);
        }
        std::string sTextId = std::string("MENU_REPAIR_") + pPart;
        // Taken as unsigned char because toupper is undefined for negative values other than EOF.
        std::transform(sTextId.begin(), sTextId.end(), sTextId.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        std::snprintf(acPath, sizeof(acPath), "Pause.CS.Parts_%s.TXT_Part", pSlot);
        scene.FillSublabel(acPath, LocaId(sTextId.c_str()));
        std::snprintf(acPath, sizeof(acPath), "Pause.CS.Parts_%s", pSlot);
        scene.SubAutoplay(acPath, "idle");
        // Indexed by repair type, not by slot. The clamp keeps the gauge level between 0 and 6, so
        // a damage above 1 shows an empty gauge and not the full "idle".
        const float fDamage = std::clamp(afDamages[static_cast<size_t>(iPart)], 0.f, 1.f);
        std::snprintf(acPath, sizeof(acPath), "Pause.CS.Parts_%s.Gauge", pSlot);
        scene.SubAutoplay(acPath, GetGaugeLabel(fDamage));
        ++iSlot;
    }
    for (; iSlot < kPartCount; ++iSlot) {
        std::snprintf(acPath, sizeof(acPath), "Pause.CS.Parts_%s", RepairTypeName(iSlot));
        scene.StopSubFlash(acPath);
    }
}

void QorPauseMenu::RefreshRaceInfo()
{
    QorRace* pRace = CurrentRace();
    // Without a scene or a race the panel keeps its last contents. Callers need no check of their
    // own, and it may run at any time after Create.
    if (!m_pPauseNode || !pRace)
        return;
    Graphics::FlashRenderer& scene = *m_pPauseNode;
    const QorVehicleRaceStats* pStats = pRace->GetLocalPlayerRaceStats();

    // A time of zero or less is shown as 1 ms, and the penalty below follows the same rule, also
    // when the player has no stats.
    scene.FillSublabel("Pause.Time.TXT_Time", Wide(QMUUtils::FormatTimeMs(std::max(1, pRace->GetRaceTime()))).c_str());
    const int iPenalty = pStats ? pStats->m_iPenalty : 0;
    scene.FillSublabel("Pause.Penalties.TXT_Penalties", Wide(QMUUtils::FormatTimeMs(std::max(1, iPenalty))).c_str());

    if (QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance)
        if (const QorRacePlayer* pPlayer = pRaces->GetCurrentRacePlayer()) {
            const TeamData* pTeam = pRaces->GetTeamDataByIndex(static_cast<uint32_t>(pPlayer->m_iTeamIndex));
            // A missing team or car leaves its side of the text empty, but the " / " between them
            // stays.
            const std::u16string sTeam = pTeam ? Localised(pTeam->m_iTeamNameId) : std::u16string();
            const std::u16string sCar = pPlayer->m_pCar ? Localised(pPlayer->m_pCar->m_iNameId) : std::u16string();
            scene.FillSublabel("Pause.TeamCar.TXT_TeamCar", (sTeam + u" / " + sCar).c_str());
        }

    struct Counter {
        int iCount;
        const char* pLabel;
        const char* pLabelS;
        const char* pScene;
    };
    // The names cross over here: the stage restarts feed the "Restart" counter, while
    // GetRemainingRestarts feeds the "Snapshots" one. Each count is written to two labels, which
    // must show the same text.
    const Counter counters[] = {
        {pRace->GetRemainingStageRestarts(), "Pause.Restart.TXT_NbRestart", "Pause.Restart.TXT_NbRestart_S",
         "Pause.Restart"},
        {pRace->GetRemainingRestarts(), "Pause.Snapshots.TXT_NbSnapshot", "Pause.Snapshots.TXT_NbSnapshot_S",
         "Pause.Snapshots"},
    };
    for (const Counter& counter : counters) {
        const std::u16string sCount = FormatCount(counter.iCount);
        scene.FillSublabel(counter.pLabel, sCount.c_str());
        scene.FillSublabel(counter.pLabelS, sCount.c_str());
        auto* pCounterScene = dynamic_cast<Graphics::FlashRenderer*>(scene.GetChild(counter.pScene));
        // Only a count of exactly 0 locks the counter; a negative one is unlimited and stays
        // "idle".
        const char* pWanted = counter.iCount != 0 ? "idle" : "locked";
        // Started only when the label differs from the current one; with a refresh each frame, the
        // animation would otherwise begin again and again and never advance.
        if (pCounterScene && pCounterScene->GetCurrentLabel() != pWanted)
            pCounterScene->AutoPlay(pWanted);
    }

    // The car's condition, from the player's car as it is now.
    GameServices::Actor* pCar = pStats ? pStats->GetOwner() : nullptr;
    if (pCar) {
        // Captured anew from the vehicle on each refresh, and captured before the part damages are
        // updated. A car without a wear component keeps the part slots as they were.
        QorCareerCarState state;
        state.CaptureFromVehicle(pCar);
        state.UpdatePartDamages();
        if (const QorWearAndTearManager* pWear = GameServices::GetComponent<QorWearAndTearManager>(pCar))
            FillCarCondition(scene, GetListedRepairParts(*pWear), state.m_afPartDamages);
    }

    // The schematic and the progress bar are copies of what the running HUD shows. If the current
    // HUD is not a QorHUD, both are left untouched.
    auto* pHud = dynamic_cast<QorHUD*>(Va2BaseHUD::s_pInstance);
    if (pHud) {
        if (auto* pSchematic = dynamic_cast<Graphics::FlashRenderer*>(scene.GetChild("Pause.CS.Car")))
            QorHUD::UpdateCarSchematic(pSchematic, pHud);
        if (auto* pBar = dynamic_cast<Graphics::FlashRenderer*>(scene.GetChild("ProgressBar"))) {
            // Plain pointers borrowed from m_apMarkers for the length of the call, in player
            // order.
            Graphics::FlashRenderer* apMarkers[kMarkerCount];
            for (int i = 0; i < kMarkerCount; ++i)
                apMarkers[i] = m_apMarkers[static_cast<size_t>(i)].Get();
            QorHUD::MirrorProgressBar(pBar, apMarkers);
        }
    }
}

void QorPauseMenu::AskRestart() { PopPrompt("GuiRestartLevel", &ConfirmRestart); }

void QorPauseMenu::OpenOptions()
{
    // The race sets this pointer, and until it does the options item has no effect.
    if (!m_pOptionsMenu)
        return;
    // Set just before opening, because the options menu copies this flag to the page it opens.
    m_pOptionsMenu->m_abFlags[0] = 1; // opened from the pause
    if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance())
        pGui->OpenMenu(m_pOptionsMenu);
}

void QorPauseMenu::AskGiveUp()
{
    // Marked before the prompt: the end-of-stage screen reads it, and cancelling keeps it (a
    // later valid finish clears it).
    if (QorRace* pRace = CurrentRace())
        if (QorVehicleRaceStats* pStats = pRace->GetLocalPlayerRaceStats())
            pStats->m_bAbandoned = true;
    switch (GameMode()) {
    case QorGameMode::MODE_CAREER:
        PopPrompt("GuiCareerGiveUp", &ConfirmGiveUp);
        break;
    case QorGameMode::MODE_SEASON:
        // A season played as a career asks the career question. Only the text differs, as the yes
        // answer is the same.
        PopPrompt(g_pQorCareerManager && g_pQorCareerManager->m_bSeasonAsCareer ? "GuiCareerGiveUp" : "GuiGiveUp",
                  &ConfirmGiveUp);
        break;
    case QorGameMode::MODE_ONLINE:
        // The network answer needs a running session, so no prompt appears without one.
        if (IsSessionActive())
            PopPrompt("GuiGiveUp", &ConfirmGiveUpOnline);
        break;
    // Covers the weekly challenge and also MODE_NONE, so the item works without a race manager.
    default:
        PopPrompt("GuiGiveUp", &ConfirmGiveUp);
        break;
    }
}

void QorPauseMenu::AskReturnMain() { PopPrompt("PromptReturnMain", &ConfirmReturnMain); }
