#pragma once
// The service park of a career rally: the level the career goes to before a new day of a
// rally. Its menu ("DATA:/TUNING/SERVICEPARK.LUA", table "ServiceParkMenu") offers the
// repairs, the car setup presets, the calendar, the team, the standings and the start of the
// next special; a panel about the next special and the player's car (on the level's actor
// "Car_Position") stand beside it. At most one exists. No properties.
//
// The menu's items call the Lua table "QorMotorHome" (published by Start, deleted by Stop):
//   ReturnMain, LaunchSpecial, OpenMotorHome, OpenRepairMenu, OpenSetupMenu,
//   OpenRankingsMenu, OpenTeamMenu, OpenCalendar
// An item whose callback calls anything else is refused with a logged error when the menu
// is read: it stays on the strip, greyed, rather than failing in Lua when chosen.
//
// Everything runs on the main thread.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "game/common/QorMemberCallback.h"
#include "game/menu/framework/QorLuaMemberFunction.h"
#include "game/menu/frontend/QorSetupSubmenu.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/object/Component.h"

class QorMenuCarPreview;
class RallyData;
class QorNavigationMenu;
class QorCareerCalendarSubmenu;
class QorCareerRankingSubmenu;
class QorCareerTeamSubmenu;
class QorNavigationSubmenu;
class QorRepairSubMenu;

// What the mechanics did at the service park: the damage left on each part (0 intact ..
// 1 broken, in repair-type order, bodywork last) and the time they took beyond the allowed
// service, in seconds of penalty (>= 0).
struct QorRepairResult {
    std::array<float, 8> m_afDamageLeft{};
    float m_fPenalty = 0.f; // s
};

class QorMotorHome : public Brenmor::GameServices::Component, public QorLuaBoundObject {
    QMU_DECLARE_COMPONENT(QorMotorHome, Brenmor::GameServices::Component)

public:
    static constexpr const char* kMenuFile = "DATA:/TUNING/SERVICEPARK.LUA";
    static constexpr const char* kMenuTable = "ServiceParkMenu";
    static constexpr const char* kLuaTable = "QorMotorHome";
    static constexpr const char* kSpecialPanelScene = "DATA:/GUI_QOR5/FLASH/MENUS/Info_Presets.FLS";
    static constexpr const char* kCarSkinset = "DATA:/GUI_QOR5/TEXTURES/MENUS/PILOTAGE_VOITURES.PSK";
    static constexpr const char* kSpecialSkinsetFormat = "DATA:/GUI_QOR5/TEXTURES/PARTAGES/SPECIALES/%s.PSK";
    static constexpr const char* kFlagSkinset = "DATA:/GUI_QOR5/TEXTURES/MENUS/Drapeaux.PSK";
    static constexpr const char* kConstructorSkinset = "DATA:/GUI_QOR5/TEXTURES/MENUS/ConstructeursAutomobile.PSK";
    static constexpr int kServiceParkMenuMode = 2; // the engine menu mode while the park's menu shows
    static constexpr int kRepairMenuMode = 4;      // ... while the repairs open
    static constexpr int kBodywork = 7;            // repair type of the body
    static constexpr int kAchievementMechanics = 27;
    static constexpr int kAchievementReadyAtDawn = 28;
    static constexpr int kPanelVoiceOver = 7;
    static constexpr int kRepairVoiceOver = 8;
    // The Lua functions the menu's items may call, in the order the table publishes them.
    static const std::vector<std::string>& GetLuaFunctionNames();

    static QorMotorHome* s_pInstance;

    QorMotorHome(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorMotorHome() override;

    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    int UpdateTillReady(Brenmor::Game::GameContext& context, float& fProgress, bool& bReady) override;
    int Start(Brenmor::Game::GameContext& context) override;
    int Manage(Brenmor::Game::GameContext& context) override;
    int PostUpdate(Brenmor::Game::GameContext& context) override;
    int Stop(Brenmor::Game::GameContext& context) override;

    // ---- Lua table "QorMotorHome" ----
    void ReturnMain();
    // Keeps the chosen setup for the coming special, then asks for the start: the
    // "ConfirmNoRepair" prompt for a damaged car not yet repaired, else
    // "CareerLaunchSpecialConf". Yes starts the special.
    void LaunchSpecial();
    void OpenMotorHome();
    void OpenRepairMenu();
    void OpenSetupMenu();
    void OpenRankingsMenu();
    void OpenTeamMenu();
    void OpenCalendar();

    // The repair screen's confirmation: its result goes on the record (OnRepairsDone).
    void OnRepairsValidated();
    // The repairs the player confirmed: damages left on the car (its breakable parts mended
    // with the bodywork, the saved wear with the mechanical parts), the penalty on the rally,
    // the achievements, state AfterRepairs, saved, back to the menu.
    void OnRepairsDone(const QorRepairResult& result);
    // The yes of the start prompts: the whole car is mended when the park has no repair
    // screen (its declaration was refused), then the career manager starts the special.
    void ConfirmLaunchSpecial();
    // Fills the special panel for the coming special (names, tyres, weather, surfaces).
    void OpenSetup();

    // The skin set of a rally's special maps (named after the rally's country).
    static std::string SpecialSkinset(const RallyData& rally);
    // Any part damaged (above 0) on the contract car.
    static bool HasPartDamage();

    QorNavigationMenu* GetMenu() const { return m_pMenu.get(); }
    QorMenuCarPreview* GetCarPreview() const { return m_pCarPreview.get(); }
    QorRepairSubMenu* GetRepairSubmenu() const { return m_pRepair.get(); }
    // What the engine is told the open menu is: kServiceParkMenuMode, or kRepairMenuMode
    // while the repairs open.
    int GetMenuMode() const { return m_iMenuMode; }
    QorSetupSubmenu& GetSetupSubmenu() { return m_SetupSubmenu; }
    Brenmor::Graphics::FlashRenderer* GetSpecialPanel() const { return m_pSpecialPanel.Get(); }
    bool IsLuaTablePublished() const { return m_bLuaTablePublished; }

    // The screens the menu's items open: the repairs (on the navigation list node; callbacks
    // OnRepairsValidated / OpenMotorHome), the standings, the team and the calendar (on the
    // navigation selection node). Null until created; a null one makes its item answer with
    // a log line.
    QorNavigationSubmenu* m_pRepairSubmenu = nullptr;   // the owned screens below, once created
    QorNavigationSubmenu* m_pRankingSubmenu = nullptr;
    QorNavigationSubmenu* m_pTeamSubmenu = nullptr;
    QorNavigationSubmenu* m_pCalendarSubmenu = nullptr;

    bool m_bPreviewStarted = false; // the car preview was given its car

    // Drops the actions of the menu's items that are not a call of a function of the
    // park's table with literal arguments (each logged with the file, line and item);
    // those items show greyed. Answers how many were refused.
    static int RefuseUnknownCallbacks(QorNavigationMenu& menu, const char* pFile);

private:
    void OpenSubmenu(QorNavigationSubmenu* pSubmenu, const char* pWhat);
    void FillSpecialDetails();

    Brenmor::Graphics::FlashRendererPtr m_pSpecialPanel;
    std::unique_ptr<QorNavigationMenu> m_pMenu;
    // The information screens of the service park: this rally's specials, the standings, the team.
    std::unique_ptr<QorCareerCalendarSubmenu> m_pCalendar;
    std::unique_ptr<QorCareerRankingSubmenu> m_pRanking;
    std::unique_ptr<QorCareerTeamSubmenu> m_pTeam;
    std::unique_ptr<QorRepairSubMenu> m_pRepair;
    int m_iMenuMode = kServiceParkMenuMode;
    QorSetupSubmenu m_SetupSubmenu;
    std::unique_ptr<QorMenuCarPreview> m_pCarPreview;
    bool m_bLuaTablePublished = false;
    bool m_bPanelShown = false; // the special panel was filled for the menu now open
    // Guards the prompts' answers: a prompt answered after the level is gone does nothing.
    QorLifeToken m_pLife = QorMakeLifeToken();
};
