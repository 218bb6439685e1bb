#pragma once
// The display settings menu of the options, reached from the front end or, over a paused
// stage, from the pause options (the first flag of the menu base: 1 from the pause). Four
// items, each opening an option page on the shared options panel:
//   HUD       - one line per HUD element, on or off; kept in the profile on validate and
//               shown at once while a stage's HUD exists;
//   camera    - the cockpit and third-person camera distances (0 very close .. 4 very far);
//   video     - window style, resolution, refresh rate, vertical sync; applied on validate,
//               asked to be kept ("DisplaySettingsValidation") when the display mode changed;
//   graphics  - the quality preset and the seven quality values; applied on validate.
// The video and graphics pages stay empty without graphics settings.
//
// Use: construct, Create(nullptr, nullptr) once, open through the GUI manager.
#include <cstdint>

#include "game/common/QorMemberCallback.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/menu/framework/QorOptionsSubmenu.h"

class QorDisplaySettingsMenu : public QorNavigationMenu {
public:
    enum Item : int { eItemHud = 0, eItemCamera = 1, eItemVideo = 2, eItemGraphics = 3 };
    enum VideoLine : int { eVideoWindow = 0, eVideoResolution = 1, eVideoRefresh = 2, eVideoVSync = 3, eVideoVersion = 4 };
    static constexpr const char* kTitle = "MAIN_OPTIONSEXTRAS_OPTIONS_DISPLAY";
    static constexpr const char* kWantedCamera = "Main_OnLine_2";
    static constexpr const char* kValidationBox = "DisplaySettingsValidation";
    static constexpr int kWindowThinBorders = 2;
    static constexpr int kWindowFullscreen = 1;

    QorDisplaySettingsMenu();
    ~QorDisplaySettingsMenu() override;

    // Unlinks the shared options panel, then closes the strip.
    void Close() override;
    // The declaration (none over a paused stage), then title, items and the four pages in
    // code. 0 or the first failing status (the base's, then a page's).
    int Create(const char* pTableName = nullptr, const char* pLuaFile = nullptr) override;
    // Fills the highlighted item's page from the stored values.
    void OnSelectionChanged() override;

    // The HUD options (bit i shows QorHudOptionItem i): the profile's, all shown without one.
    static uint32_t GetHudOptions();
    // Keeps bits 0..5 of the options in the profile (the other bits of the stored mask stay)
    // and hands the mask to the HUD while one exists.
    static void StoreHudOptions(uint32_t uOptions);
    // Switches one HUD element (QorHudOptionItem 0..5); other values change nothing.
    static void ToggleHudOption(int iItem);

    QorOptionsSubmenu& GetHudPage() { return m_Hud; }
    QorOptionsSubmenu& GetCameraPage() { return m_Camera; }
    QorOptionsSubmenu& GetVideoPage() { return m_Video; }
    QorOptionsSubmenu& GetGraphicsPage() { return m_Graphics; }

    // Item actions.
    void OpenHud() { PlayOpenAnimation(&m_Hud); }
    void OpenCamera() { PlayOpenAnimation(&m_Camera); }
    void OpenVideo() { PlayOpenAnimation(&m_Video); }
    void OpenGraphics() { PlayOpenAnimation(&m_Graphics); }

private:
    int BuildHudPage();
    int BuildCameraPage();
    int BuildVideoPage();
    int BuildGraphicsPage();

    uint32_t HudLinesMask() const;
    void StoreHud();
    void TestHudChange();
    void ShowHudTip();
    void StoreCamera();
    void PreviewCamera();
    void ShowCameraTip();

    void RefreshVideo();
    void ChangeVideo();
    void ValidateVideo();
    void RevertVideo();
    void RefreshGraphics();
    void ChangeGraphics();
    void ValidateGraphics();
    void RevertAll();
    void RevertGraphics();
    // Applies the current values; asks to keep them when the display mode changed, else
    // keeps them at once.
    void ApplyAndConfirm(void (QorDisplaySettingsMenu::*pRefuse)());
    void KeepGraphics();
    // The confirmed copy back into the current values, re-applied when an unconfirmed
    // apply happened.
    static void RestoreConfirmed();

    QorOptionsSubmenu m_Hud;
    QorOptionsSubmenu m_Camera;
    QorOptionsSubmenu m_Video;
    QorOptionsSubmenu m_Graphics;
    // Prompt answers that come after the menu went find it gone.
    QorLifeToken m_pLife = QorMakeLifeToken();
};
