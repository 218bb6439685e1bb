#pragma once
// The pause menu of a rally-school lesson: continue, restart the lesson, options, skip the
// lesson, watch the demonstration, back to the main menu. While an attempt runs it shows the
// lesson's information and the attempt's progress.
#include <memory>

#include "game/menu/framework/QorNavigationMenu.h"

class QorRallySchool;
class QorRallySchoolHud;
class QorPauseOptionsMenu;

class QorRallySchoolPauseMenu : public QorNavigationMenu {
public:
    static constexpr const char* kPauseScene = "DATA:/GUI_QOR5/FLASH/Ingame/Pause.FLS";
    static constexpr const char* kChartScene = "DATA:/GUI_QOR5/FLASH/MENUS/ELEMENT_CHART.FLS";
    static constexpr int kPauseSceneDepth = 5;
    static constexpr int kItemCount = 6;

    // The school and its HUD outlive the menu (the school owns all three).
    QorRallySchoolPauseMenu(QorRallySchool& school, QorRallySchoolHud& hud);
    ~QorRallySchoolPauseMenu() override;

    int Create(const char* pTableName, const char* pLuaFile) override;
    void Open() override;
    void Close() override;

    Brenmor::Graphics::FlashRenderer* GetPauseScene() const { return m_pPauseScene.Get(); }
    QorPauseOptionsMenu* GetOptionsMenu() const { return m_pOptionsMenu.get(); }

private:
    QorRallySchool& m_school;
    QorRallySchoolHud& m_hud;
    Brenmor::Graphics::FlashRendererPtr m_pPauseScene;
    std::unique_ptr<QorPauseOptionsMenu> m_pOptionsMenu;
};
