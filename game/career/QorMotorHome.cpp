/*
 * Builds the service park's menu and screens, gives the menu's items their Lua functions, and
 * writes what the player confirms into the active career record. PostObjectInit creates the menu
 * before the screens that hang on it, UpdateTillReady holds the level until the car preview has
 * settled, and Start publishes the Lua table before opening the menu. From then on items call in
 * through Lua, and a prompt's Yes comes back through a callback. Confirmed repairs pass from
 * OnRepairsValidated to OnRepairsDone, which sets the state AfterRepairs that the repair item and
 * the launch prompt both read.
 */
#include "game/career/QorMotorHome.h"
#include "game/career/QorRepairSubMenu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/career/QorCareerCalendarSubmenu.h"
#include "game/career/QorCareerData.h"
#include "game/career/QorCareerManager.h"
#include "game/career/QorCareerRankingSubmenu.h"
#include "game/career/QorCareerTeamSubmenu.h"
#include "game/enums/QorGameEnums.h"
#include "game/enums/QorNationality.h"
#include "game/menu/frontend/QorMenuCarPreview.h"
#include "game/menu/framework/QorMenuLuaReaders.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/menu/framework/QorNavigationSubmenu.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRaceManager.h"
#include "game/race/data/RallyData.h"
#include "game/race/data/TeamData.h"
#include "game/sound/QorMenuSoundPlayer.h"
#include "game/sound/QorVoiceOver.h"
#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/engine/GameEngine.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/gui/QMUGuiTransitions.h"
#include "platform/locale/LocaleManager.h"
#include "platform/lua/LuaScript.h"
#include "platform/object/MemberMap.h"
#include "platform/object/ObjectFactory.h"

QMU_IMPLEMENT_TYPE(QorMotorHome, "QorMotorHome", Brenmor::GameServices::Component)

QorMotorHome* QorMotorHome::s_pInstance = nullptr;

using namespace Brenmor;

namespace {

constexpr const char* kSurfaceLegendScene = "DATA:/GUI_QOR5/FLASH/PARTAGES/ELEMENT_SURFACE_LEGENDE.FLS";
// Preloaded in one pass by PostObjectInit. The flag and constructor paths are the class constants
// because the special panel draws from the same two sets.
constexpr const char* kOtherSkinsets[] = {
    "DATA:/GUI_QOR5/TEXTURES/MENUS/CARSETUP.PSK", "DATA:/GUI_QOR5/TEXTURES/MENUS/BOUTON_COURSE_SPECIALES.PSK",
    QorMotorHome::kFlagSkinset, QorMotorHome::kConstructorSkinset, "DATA:/GUI_QOR5/TEXTURES/MENUS/METEO.PSK"};
constexpr int kLengthTitleText = 1106; // SPECIALSTAGE_LENGTH_TITLE
// LaunchSpecial looks this text up to decide which prompt it can show; an empty text means the
// ordinary confirmation is used.
constexpr int kNoRepairText = 2894;    // PROMPT_MSG_NOREPAIR

// Null without a career manager, so callers test the result before they touch the record.
QorCareerData* ActiveRecord() { return g_pQorCareerManager ? g_pQorCareerManager->GetActiveRecord() : nullptr; }

// Without a message box manager the prompt is dropped and neither callback is handed on, so an
// action that waits for Yes does not happen. Prompts that only inform pass no callbacks.
void Prompt(const char* pBox, CallbackPtr pYes = nullptr, CallbackPtr pNo = nullptr)
{
    if (Game::MessageBoxManager* pBoxes = Game::MessageBoxManager::GetInstance())
        pBoxes->PopMessageBox(StringId(pBox), std::move(pYes), std::move(pNo));
}

void PlaySound(QorGuiSound::Value eSound) { QorMenuSoundPlayer::Play(QorMenuSoundPlayer::s_pInstance, eSound); }

void Unlock(int iAchievement)
{
    if (Game::GameEngine* pEngine = Game::GameEngine::s_pInstance)
        pEngine->UnlockAchievement(0, iAchievement);
}

} // namespace

// The preload and the panel's map both take their path from here, so they name the same set. If
// GetName gives "Finland", the result is DATA:/GUI_QOR5/TEXTURES/PARTAGES/SPECIALES/Finland.PSK.
// The fixed part takes 47 characters, which leaves room for a name of 152 before snprintf cuts the
// path.
std::string QorMotorHome::SpecialSkinset(const RallyData& rally)
{
    char acPath[200];
    std::snprintf(acPath, sizeof(acPath), kSpecialSkinsetFormat, QorNationality(rally.m_eCountry).GetName());
    return acPath;
}

// Must stay in step with the registrations in Start: a name listed here but not registered there
// would pass the check and then fail when its item is chosen, and one registered but not listed
// would have its items refused. The list is built on the first call and lives until the program
// ends, so the reference stays valid.
const std::vector<std::string>& QorMotorHome::GetLuaFunctionNames()
{
    static const std::vector<std::string> kNames = {"ReturnMain",     "LaunchSpecial",    "OpenMotorHome",
                                                    "OpenRepairMenu", "OpenSetupMenu",    "OpenRankingsMenu",
                                                    "OpenTeamMenu",   "OpenCalendar"};
    return kNames;
}

// The menu and the preview exist from here on, which is why the engine operations mostly use them
// without a null test; their content comes later, in PostObjectInit and UpdateTillReady.
QorMotorHome::QorMotorHome(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : Component(owner, desc), m_pMenu(std::make_unique<QorNavigationMenu>()),
      m_pCarPreview(std::make_unique<QorMenuCarPreview>())
{
    s_pInstance = this;
}

QorMotorHome::~QorMotorHome()
{
    // The panel hangs on the GUI's HUD root, not on the menu, so resetting the menu would not take
    // it off the screen.
    if (m_pSpecialPanel)
        m_pSpecialPanel->Unlink();
    // a menu still on the GUI's stack would outlive us there
    if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance(); pGui && m_pMenu && pGui->GetTopMenu() == m_pMenu.get())
        pGui->CloseCurrentMenu();
    // Still set only when Stop did not run after Start; Stop clears the flag, so the table is not
    // deleted twice.
    if (m_bLuaTablePublished)
        Core::LuaScript::GetInstance()->DeleteVar(kLuaTable);
    // the screens first: they belong to the menu
    m_pRepairSubmenu = nullptr;
    m_pRepair.reset();
    m_pCalendar.reset();
    m_pRanking.reset();
    m_pTeam.reset();
    m_pMenu.reset();
    m_pCarPreview.reset();
    // A park built later may already have taken the pointer, and it must then keep it.
    if (s_pInstance == this)
        s_pInstance = nullptr;
}

void QorMotorHome::RegisterMembers()
{
    Brenmor::Core::MemberTable<QorMotorHome> t; // no rows
}

// ---- Engine operations -----------------------------------------------------------------------

int QorMotorHome::PostObjectInit(GameServices::CreationDesc& desc)
{
    // Skin sets and the legend scene are requested before Create, ahead of the screens that are
    // built below.
    m_pMenu->PreloadSkinset(kCarSkinset);
    // the special maps of the rallies that can be driven (those with a level), by country
    if (const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance)
        for (int i = 0; i < static_cast<int>(pRaces->GetRallyCount()); ++i)
            if (const RallyData* pRally = pRaces->GetRallyDataByIndex(i); pRally && !pRally->m_sLevel.empty())
                m_pMenu->PreloadSkinset(SpecialSkinset(*pRally).c_str());
    for (const char* pSkinset : kOtherSkinsets)
        m_pMenu->PreloadSkinset(pSkinset);
    m_pMenu->PreloadFlash(kSurfaceLegendScene);

    // Has to come before Create: the items are read there, and their callbacks are held against
    // this table and these names.
    m_pMenu->SetActionTables({kLuaTable}, GetLuaFunctionNames());
    // A nonzero status ends the initialisation and goes to the caller as it is. The same holds for
    // the setup, calendar, standings and team screens and for the panel; only the repair screen
    // may fail without stopping the park.
    if (const int iStatus = m_pMenu->Create(kMenuTable, kMenuFile))
        return iStatus;
    // The service park is the level's root screen: Back asks about the main menu, as the
    // menu's own item does, rather than taking the only menu off the screen.
    if (!m_pMenu->m_pCancelCallback)
        m_pMenu->m_pCancelCallback = QorMakeGuardedCallback(m_pLife, &QorMotorHome::ReturnMain, this);

    // The repairs open on the list node. A declaration the player broke leaves the park
    // without its repair screen (logged): the car is then mended fully before the special,
    // rather than the whole park failing to load.
    m_pRepair = std::make_unique<QorRepairSubMenu>();
    // Confirming takes the result to the record; the other callback just reopens the park's menu,
    // so the car's damages and the record's state stay as they were. Both hold the life token and
    // do nothing once the park is gone.
    m_pRepair->SetCallbacks(QorMakeGuardedCallback(m_pLife, &QorMotorHome::OnRepairsValidated, this), nullptr,
                            QorMakeGuardedCallback(m_pLife, &QorMotorHome::OpenMotorHome, this), nullptr);
    if (const int iStatus = m_pRepair->Create(m_pMenu.get(), QorNavigationMenu::GetListNode())) {
        QMU_LOG(Core::LOG_ERROR, 0, "Service park: the repair screen could not be made (status 0x%x); "
                "the mechanics will mend the whole car before the special", iStatus);
        m_pRepair.reset();
    }
    // Null after a failed Create. OpenSubmenu and ConfirmLaunchSpecial read this pointer to learn
    // that there is no repair screen.
    m_pRepairSubmenu = m_pRepair.get();

    Graphics::HudNode* pSelection = QorNavigationMenu::GetSelectionNode();
    if (const int iStatus = m_SetupSubmenu.Create(m_pMenu.get(), pSelection))
        return iStatus;
    m_pCalendar = std::make_unique<QorCareerCalendarSubmenu>();
    if (const int iStatus = m_pCalendar->Create(false, m_pMenu.get(), pSelection))
        return iStatus;
    m_pRanking = std::make_unique<QorCareerRankingSubmenu>();
    if (const int iStatus = m_pRanking->Create(m_pMenu.get(), pSelection))
        return iStatus;
    m_pTeam = std::make_unique<QorCareerTeamSubmenu>();
    if (const int iStatus = m_pTeam->Create(m_pMenu.get(), pSelection))
        return iStatus;
    // Set only when all three screens have been created, so an early return above leaves these
    // pointers null and their items answer with a log line.
    m_pCalendarSubmenu = m_pCalendar.get();
    m_pRankingSubmenu = m_pRanking.get();
    m_pTeamSubmenu = m_pTeam.get();

    const Game::GameContext* pContext = Game::GameContext::s_pInstance;
    // In a career or season the player starts from the saved setup for the coming special's first
    // allowed tyre; the editor leaves the profile alone.
    if (QorCareerManager::IsCareerOrSeasonMode() && !(pContext && pContext->IsEditorPresent()) && g_pQorCareerManager)
        if (QorProfile* pProfile = QorProfile::Get()) {
            const SpecialData* pSpecial = g_pQorCareerManager->GetCurrentSpecialData();
            // The tyre becomes an index into m_aTyreSetups, so it is held to 0..2: an entry of 1
            // stays 1 and an entry of 5 becomes 2. Without a special or an allowed tyre it is 0.
            const int iTyre =
                pSpecial && !pSpecial->m_aAllowedTyres.empty() ? std::clamp(pSpecial->m_aAllowedTyres.front(), 0, 2) : 0;
            // LaunchSpecial later copies this current setup into the career record, so it is what
            // the car runs with if the player changes nothing.
            pProfile->SetCurrentSetup(pProfile->GetRecord().m_aTyreSetups[static_cast<size_t>(iTyre)]);
        }
    // the calendar attaches here in its motor-home mode once it exists

    Graphics::FlashRendererPtr pPanel(new Graphics::FlashRenderer());
    // The panel is kept in a local until it is complete; on failure m_pSpecialPanel stays null and
    // PostUpdate leaves the panel out.
    if (const int iStatus = pPanel->CreateFromFile(kSpecialPanelScene))
        return iStatus;
    pPanel->SetPivots(static_cast<Graphics::Pivot>(2), static_cast<Graphics::Pivot>(2));
    pPanel->SetPosition(Graphics::HudCoords(-100.f, 0.f, 0.f, 0.f));
    if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance(); pGui && pGui->GetHudRootNode())
        pGui->GetHudRootNode()->AddNode(pPanel.Get());
    // PostUpdate waits for a panel that is not playing before it fills it, so it must not be left
    // running here.
    pPanel->Stop();
    // The title does not depend on the special, so it is set once; FillSpecialDetails writes only
    // the length beside it.
    pPanel->FillSublabel("TXT_Longueur_Titre", kLengthTitleText);
    m_pSpecialPanel = pPanel;

    return Component::PostObjectInit(desc);
}

// Static, so a menu can be checked without a park in existence. It uses the same table and names
// as PostObjectInit, and a file is therefore judged as the park would judge it.
int QorMotorHome::RefuseUnknownCallbacks(QorNavigationMenu& menu, const char* pFile)
{
    menu.SetActionTables({kLuaTable}, GetLuaFunctionNames());
    return menu.CheckActions(kMenuTable, pFile);
}

// Called repeatedly until bReady is true. The car is requested on the first call only; later calls
// just drive the loading.
int QorMotorHome::UpdateTillReady(Game::GameContext& context, float& fProgress, bool& bReady)
{
    if (!m_bPreviewStarted) {
        if (g_pQorCareerManager) {
            const QorLiveryInfo livery = g_pQorCareerManager->BuildPlayerLiveryInfo();
            m_pCarPreview->RequestCar(livery);
            m_pCarPreview->SetCar(livery);
        }
        m_bPreviewStarted = true;
    }
    // the park's frames only run once the level is ready: the preview loads its car here meanwhile
    if (!m_pCarPreview->GetCarActor())
        m_pCarPreview->PostUpdate();
    // Three ways to be ready: no career and so no car to wait for, a car actor that exists, or a
    // preview that reports itself unavailable. The last keeps a car that cannot be loaded from
    // holding the level back for good.
    bReady = !g_pQorCareerManager || m_pCarPreview->GetCarActor() || m_pCarPreview->IsUnavailable();
    fProgress = bReady ? 1.f : 0.f;
    return 0;
}

// In the editor nothing is published, registered or opened, so the frame callbacks are not
// requested either.
int QorMotorHome::Start(Game::GameContext& context)
{
    if (context.IsEditorPresent())
        return 0;
    if (m_pRepair)
        m_pRepair->Start();
    m_SetupSubmenu.OnStart();
    QMUGuiTransitions::EndLatestLevelChange(); // the service park the career went to is here

    Core::LuaScript* pScript = Core::LuaScript::GetInstance();
    // The flag is raised only if the table was really made, so that Stop and the destructor do not
    // delete one this park did not create.
    if (pScript->CreateTable(kLuaTable)) {
        m_bLuaTablePublished = true;
        // Each string here must also stand in GetLuaFunctionNames, or the menu's check greys the
        // items that call it.
        RegisterLuaMemberFunction(pScript, this, &QorMotorHome::ReturnMain, "ReturnMain");
        RegisterLuaMemberFunction(pScript, this, &QorMotorHome::LaunchSpecial, "LaunchSpecial");
        RegisterLuaMemberFunction(pScript, this, &QorMotorHome::OpenMotorHome, "OpenMotorHome");
        RegisterLuaMemberFunction(pScript, this, &QorMotorHome::OpenRepairMenu, "OpenRepairMenu");
        RegisterLuaMemberFunction(pScript, this, &QorMotorHome::OpenSetupMenu, "OpenSetupMenu");
        RegisterLuaMemberFunction(pScript, this, &QorMotorHome::OpenRankingsMenu, "OpenRankingsMenu");
        RegisterLuaMemberFunction(pScript, this, &QorMotorHome::OpenTeamMenu, "OpenTeamMenu");
        RegisterLuaMemberFunction(pScript, this, &QorMotorHome::OpenCalendar, "OpenCalendar");
        pScript->CloseTable();
    }

    RegisterCallback(GameServices::CALLBACK_POST_UPDATE);
    RegisterCallback(GameServices::CALLBACK_MANAGE);
    m_iMenuMode = kServiceParkMenuMode;
    QMU_LOG(Core::LOG_INFO, 0, "Service park: the menu opens");
    // Opened last: from this moment an item can be chosen, and its callback needs the Lua table
    // published above.
    QMUGuiManager::GetInstance()->OpenMenu(m_pMenu.get());
    return 0;
}

int QorMotorHome::Manage(Game::GameContext& context)
{
    // the standings' panel follows its inputs while it is the open screen
    if (m_pMenu && m_pRanking && m_pMenu->GetActiveSubmenu() == m_pRanking.get())
        m_pRanking->Manage();
    return 0;
}

// The preview is updated before the pause test, so the car keeps loading and moving on while the
// game is paused or changing level; only the panel waits.
int QorMotorHome::PostUpdate(Game::GameContext& context)
{
    if (const int iStatus = m_pCarPreview->PostUpdate())
        return iStatus;
    if (context.IsPaused() || context.IsInLevelTransition())
        return 0;
    if (!m_pSpecialPanel)
        return 0;
    // filled once each time the menu shows, not every frame it stays
    if (!m_pMenu->IsOpen()) {
        // Only a panel that was shown is sent back to its start, and only once, since the flag
        // drops right after. Closing the menu thus also makes the next opening fill the panel
        // again, with whatever setup is then current.
        if (m_bPanelShown)
            m_pSpecialPanel->SmoothStop("idle_start");
        m_bPanelShown = false;
    } else if (!m_bPanelShown && !m_pSpecialPanel->IsPlaying()) {
        // Raised before the fill, so a fill that finds no signed-in user or no car is not tried
        // again every frame; the next try comes after the menu has closed and reopened.
        m_bPanelShown = true;
        OpenSetup();
    }
    return 0;
}

int QorMotorHome::Stop(Game::GameContext& context)
{
    // Closes the current menu only if it is the park's own; another one on top is left alone.
    if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance(); pGui && pGui->GetTopMenu() == m_pMenu.get())
        pGui->CloseCurrentMenu();
    if (m_bLuaTablePublished) {
        Core::LuaScript::GetInstance()->DeleteVar(kLuaTable);
        m_bLuaTablePublished = false;
    }
    return 0;
}

// ---- Lua table ------------------------------------------------------------------------------

void QorMotorHome::ReturnMain()
{
    // The callback goes straight to the career manager, not to the park, so it does not take the
    // park's life token. Without a manager the prompt has no Yes action.
    Prompt("PromptReturnMain",
           g_pQorCareerManager ? QorMakeMemberCallback(g_pQorCareerManager, &QorCareerManager::QuitToMainMenu) : nullptr);
}

// False without an active record, so OpenRepairMenu treats that case as nothing to repair.
bool QorMotorHome::HasPartDamage()
{
    const QorCareerData* pRecord = ActiveRecord();
    return pRecord && pRecord->m_Contract.m_CarState.HasPartDamage();
}

void QorMotorHome::LaunchSpecial()
{
    QorCareerData* pRecord = ActiveRecord();
    if (!pRecord)
        return;
    // Copied before the prompt, so the record takes the setup even if the player then declines;
    // choosing the item again copies it afresh.
    if (const QorProfile* pProfile = QorProfile::Get())
        pRecord->m_CarSetup = pProfile->GetRecord().m_CurrentSetup;
    const Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance();
    const bool bNoRepairText = pLocale && !pLocale->GetString16(kNoRepairText).empty();
    // All three must hold. A car with damage left in state AfterRepairs gets the ordinary
    // confirmation, because the player has already been through the repairs.
    const bool bAskNoRepair =
        bNoRepairText && pRecord->m_uState != QorCareerState::AfterRepairs && HasPartDamage();
    Prompt(bAskNoRepair ? "ConfirmNoRepair" : "CareerLaunchSpecialConf",
           QorMakeGuardedCallback(m_pLife, &QorMotorHome::ConfirmLaunchSpecial, this));
}

void QorMotorHome::ConfirmLaunchSpecial()
{
    // Looked up again rather than carried over from LaunchSpecial: the answer comes later, when
    // the record or the manager may be gone.
    QorCareerData* pRecord = ActiveRecord();
    if (!pRecord || !g_pQorCareerManager)
        return;
    if (!m_pRepairSubmenu && pRecord->m_uState != QorCareerState::AfterRepairs) {
        // no repair screen at this park (its declaration could not be read): the mechanics
        // mend the whole car rather than send it out as it came in
        QMU_LOG(Core::LOG_INFO, 0, "Service park: no repair screen; the mechanics repair the car fully");
        // Must precede the manager's LaunchSpecial, so that the special starts with the mended
        // car.
        pRecord->m_Contract.m_CarState.ResetDamages();
    }
    QMU_LOG(Core::LOG_INFO, 0, "Service park: the next special starts");
    g_pQorCareerManager->LaunchSpecial();
}

// Serves the Lua item, leaving the repair screen and the end of OnRepairsDone alike. It also puts
// the menu mode back after OpenRepairMenu changed it.
void QorMotorHome::OpenMotorHome()
{
    m_iMenuMode = kServiceParkMenuMode;
    if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance())
        pGui->OpenMenu(m_pMenu.get());
}

void QorMotorHome::OpenRepairMenu()
{
    const QorCareerData* pRecord = ActiveRecord();
    // Tested before the damage, so the repairs can be confirmed once only: a repaired car answers
    // "RepairDone" whether or not some damage was left on it.
    if (pRecord && pRecord->m_uState == QorCareerState::AfterRepairs) {
        PlaySound(QorGuiSound::Back);
        Prompt("RepairDone");
        return;
    }
    if (!HasPartDamage()) {
        PlaySound(QorGuiSound::Back);
        Prompt("RepairNotNeeded");
        return;
    }
    PlaySound(QorGuiSound::Valid);
    QorVoiceOver::Play(QorVoiceOver::s_pInstance, kRepairVoiceOver);
    m_iMenuMode = kRepairMenuMode;
    // The screen is given the record's damages each time the item is chosen, so it starts from the
    // car as it now stands.
    if (m_pRepair && pRecord)
        for (int i = 0; i < QorCareerCarState::kPartCount; ++i)
            m_pRepair->SetDamage(i, pRecord->m_Contract.m_CarState.m_afPartDamages[static_cast<size_t>(i)]);
    OpenSubmenu(m_pRepairSubmenu, "repair");
}

void QorMotorHome::OpenSetupMenu()
{
    const TeamData* pTeam = g_pQorCareerManager ? g_pQorCareerManager->GetPlayerTeam() : nullptr;
    if (pTeam && pTeam->m_eCategory == QorChampionships::JQOR) {
        // the junior championship's cars run the organiser's setup
        PlaySound(QorGuiSound::Back);
        Prompt("JQORNoSetup");
        return;
    }
    PlaySound(QorGuiSound::Valid);
    // The saved setup is loaded before the opening animation starts. The special may be null when
    // there is no career manager.
    m_SetupSubmenu.LoadSavedSetup(m_pCarPreview.get(),
                                  g_pQorCareerManager ? g_pQorCareerManager->GetCurrentSpecialData() : nullptr);
    // Goes to the menu directly, without OpenSubmenu's null test: the setup screen is a plain
    // member and exists as long as the park does.
    m_pMenu->PlayOpenAnimation(&m_SetupSubmenu);
}

void QorMotorHome::OpenRankingsMenu() { OpenSubmenu(m_pRankingSubmenu, "standings"); }
void QorMotorHome::OpenTeamMenu() { OpenSubmenu(m_pTeamSubmenu, "team"); }
void QorMotorHome::OpenCalendar() { OpenSubmenu(m_pCalendarSubmenu, "calendar"); }

// Shared by the items whose screen may be missing; pWhat serves only the log line.
void QorMotorHome::OpenSubmenu(QorNavigationSubmenu* pSubmenu, const char* pWhat)
{
    if (!pSubmenu) {
        QMU_LOG(Core::LOG_INFO, 0, "Service park: the %s screen is not there yet", pWhat);
        return;
    }
    m_pMenu->PlayOpenAnimation(pSubmenu);
}

// ---- Repairs --------------------------------------------------------------------------------

void QorMotorHome::OnRepairsValidated()
{
    if (!m_pRepair)
        return;
    // GetRepairResult writes the damage left into the array and returns the penalty in seconds.
    // The array must keep one float per part, in repair-type order.
    QorRepairResult result;
    result.m_fPenalty = m_pRepair->GetRepairResult(result.m_afDamageLeft.data());
    OnRepairsDone(result);
}

void QorMotorHome::OnRepairsDone(const QorRepairResult& result)
{
    QorCareerData* pRecord = ActiveRecord();
    if (!pRecord || !g_pQorCareerManager)
        return;
    QorCareerCarState& car = pRecord->m_Contract.m_CarState;
    // Read before the loop overwrites it; the repair level further down needs the body's damage
    // from before the repairs.
    const float fBodyBefore = car.m_afPartDamages[QorRepairType::Bodywork];
    for (size_t i = 0; i < car.m_afPartDamages.size(); ++i) {
        // a repair never breaks a part further, nor goes below intact
        const float fLeft = result.m_afDamageLeft[i];
        // With a part at 0.6, a result of 0.2 gives 0.2, 0.8 leaves 0.6 and -0.5 gives 0. A result
        // that is not finite leaves the part as it was.
        if (std::isfinite(fLeft))
            car.m_afPartDamages[i] = std::min(car.m_afPartDamages[i], std::clamp(fLeft, 0.f, 1.f));
    }
    // hostile values (negative, not a number, past a day) count as no penalty / a day at most
    const float fPenalty = std::isfinite(result.m_fPenalty) ? std::clamp(result.m_fPenalty, 0.f, 86400.f) : 0.f;
    // Fractions of a second are dropped: 75.9 becomes 75, and 0.9 becomes 0, which brings neither
    // a penalty nor the achievement below.
    const uint32_t uSeconds = static_cast<uint32_t>(fPenalty);
    const int iSlot = g_pQorCareerManager->GetPlayerResultSlot();
    const int iRally = pRecord->m_uCurrentRally;
    // The penalty is kept in milliseconds and added to what the rally already carries, so 75 s
    // adds 75000. The cap of a day adds at most 86,400,000, well within 32 bits. A slot or rally
    // out of range skips the addition, but the achievement still depends on the seconds alone.
    if (uSeconds != 0 && iSlot >= 0 && iSlot < static_cast<int>(pRecord->m_aTeamResults.size()) && iRally >= 0 &&
        iRally < QorCareerTeamResults::kRallyCount)
        pRecord->m_aTeamResults[static_cast<size_t>(iSlot)].m_aRallies[static_cast<size_t>(iRally)].m_uExtraPenalty +=
            uSeconds * 1000u;
    if (uSeconds != 0)
        Unlock(kAchievementReadyAtDawn);

    // The breakable parts follow the bodywork: the share of the body mended, or all of it
    // when nothing is left; the mechanical parts' wear follows their damages.
    const float fBodyAfter = car.m_afPartDamages[QorRepairType::Bodywork];
    // A body going from 0.8 to 0.3 gives 0.5, and one left at 0.8 gives 0. A body at 0 afterwards
    // gives 1 whatever it was before, so the breakable parts are then fully mended.
    car.SetRepairLevel(fBodyAfter > 0.f ? fBodyBefore - fBodyAfter : 1.f);
    // Reads the part damages, so it has to follow the loop that lowers them.
    car.ApplyPartDamagesToWear();

    // Set before the autosave, so a reloaded career cannot go through the same repairs again.
    pRecord->m_uState = QorCareerState::AfterRepairs;
    if (QorProfile* pProfile = QorProfile::Get())
        pProfile->AutoSave(0, true);
    Unlock(kAchievementMechanics);
    OpenMotorHome();
}
