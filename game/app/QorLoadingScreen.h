#pragma once
// The game's loading screen: while the engine loads a level it shows the loading scene
// over the rally's picture, a title, a loading tip drawn for the rally being loaded and, in
// career and season, the day's special stages. It keeps the voice-chat indicator visible
// over the load. Created and owned by the game-engine object; the level loading hands it
// the rally's picture once the loading-screen archive is read (OnBackgroundLoaded).
#include <string>

#include "platform/core/Callback.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/HudWidgets.h"
#include "platform/gui/LoadingScreen.h"

class RallyData;

class QorLoadingScreen : public Brenmor::Game::LoadingScreen {
public:
    static constexpr const char* kLoadingScenePath = "DATA:/GUI_QOR5/FLASH/PARTAGES/CHARGEMENT.FLS";
    static constexpr const char* kCalendarScenePath = "DATA:/GUI_QOR5/FLASH/MENUS/INFO_CARR_CALENDAR_SS.FLS";
    static constexpr const char* kTitleFontPath = "DATA:/FONTS/QOR_Clean_Bold.FNT";
    static constexpr const char* kWhiteTexturePath = "DATA:/ENGINE/TEXTURES/WHITE.PTX";
    // The picture inside a loading-screen archive (a folder): "<archive>/<archive name>.PTX",
    // e.g. ".../LOADING_MAIN.PAC/LOADING_MAIN.PTX".
    static std::string GetBackgroundTexturePath(const std::string& sPacPath);

    QorLoadingScreen();
    // Unlinks the loading scene, the recap frame and the permanent dummy from their parents.
    ~QorLoadingScreen() override;

    // The engine's root first, then every node of the screen in order; the first creation
    // error is returned and the nodes after it stay unbuilt.
    int Create(Brenmor::Game::GameEngine* pEngine) override;
    // Prepares the screen for the level the engine is loading.
    void Begin(Brenmor::Game::GameEngine* pEngine) override;
    // Moves the voice-chat indicator back under the GUI overlay root when the screen was shown.
    void End() override;

    // Whether the current load shows the screen (every level but the intro movie); the
    // level loading reads it to decide whether to load the loading-screen archive.
    bool IsShown() const { return m_bShown; }

    // The rally's picture is ready: when loaded, the background shows it in white.
    static void OnBackgroundLoaded(const Brenmor::Graphics::TexturePtr& pTexture, bool bLoaded,
                                   QorLoadingScreen* pScreen);
    // The loader callback to give PACLoader::LoadCustomPac with the loading-screen archive:
    // once the archive is mounted it loads the archive's picture and passes it to
    // OnBackgroundLoaded. It holds the screen weakly: a screen destroyed first gets nothing.
    Brenmor::CallbackPtr CreateBackgroundLoadedCallback(const std::string& sPacPath);

    // Nodes, for the game and tests.
    Brenmor::Graphics::HudNode* GetPermanentDummy() const { return m_pPermanentDummy.Get(); }
    Brenmor::Graphics::FlashRenderer* GetLoadingScene() const { return m_pLoadingScene.Get(); }
    Brenmor::Graphics::HudPanel* GetBackground() const { return m_pBackground.Get(); }
    Brenmor::Graphics::HudPanel* GetBlackScreen() const { return m_pBlackScreen.Get(); }
    Brenmor::Graphics::HudPanel* GetRecapFrame() const { return m_pRecapFrame.Get(); }
    Brenmor::Graphics::HudPanel* GetRecapBody() const { return m_pRecapBody.Get(); }
    Brenmor::Graphics::HudPanel* GetRecapTitleBar() const { return m_pRecapTitleBar.Get(); }
    Brenmor::Graphics::HudTextLabel* GetRecapTitle() const { return m_pRecapTitle.Get(); }
    Brenmor::Graphics::HudTextLabel* GetLevelTitle() const { return m_pLevelTitle.Get(); }
    Brenmor::Graphics::FlashRenderer* GetDayCalendar() const { return m_pDayCalendar.Get(); }

protected:
    // Where the screen reads the game's state; tests replace them.
    // The rally whose level is the path, or null (the race manager's lookup).
    virtual const RallyData* FindRally(const std::string& sLevelPath) const;
    // Playlist position of the career's (or season's) current special, 255 when none.
    virtual int GetCareerCurrentSpecial() const;
    // The voice-chat indicator's scene, or null (the game-engine object's indicator).
    virtual Brenmor::Graphics::HudNode* GetVoiceChatNode() const;

private:
    class WeakLink;
    class BackgroundLoadedCallback;

    int CreateNodes();
    void ShowDayRecap(const std::string& sLevelPath);
    void ChooseTip(const RallyData* pRally);
    void AttachVoiceChat();

    Brenmor::Graphics::HudNodePtr m_pPermanentDummy;
    Brenmor::Graphics::FlashRendererPtr m_pLoadingScene;
    Brenmor::StrongPtr<Brenmor::Graphics::HudPanel> m_pBackground;
    Brenmor::StrongPtr<Brenmor::Graphics::HudPanel> m_pBlackScreen;
    Brenmor::StrongPtr<Brenmor::Graphics::HudPanel> m_pRecapFrame;
    Brenmor::StrongPtr<Brenmor::Graphics::HudPanel> m_pRecapBody;
    Brenmor::StrongPtr<Brenmor::Graphics::HudPanel> m_pRecapTitleBar;
    Brenmor::StrongPtr<Brenmor::Graphics::HudTextLabel> m_pRecapTitle;
    Brenmor::StrongPtr<Brenmor::Graphics::HudTextLabel> m_pLevelTitle;
    Brenmor::Graphics::FlashRendererPtr m_pDayCalendar;
    bool m_bShown = false;
    Brenmor::StrongPtr<WeakLink> m_pLink; // cleared when the screen goes
};
