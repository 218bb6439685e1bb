#pragma once
// The lobby's own scene "INFO_QS_ONLINE_LOBBY.fls": the eight player lines ("Player_1" to
// "Player_8": ready tick "Coche", name, car name and picture, flag, microphone, and the
// "add a player" texts of a free line) and the stage information "SS" (rally, stage, length,
// host, surface chart, weather icons, map). It is also the input handler of the player
// list: while the list is open, up and down move the selected line.
//
// Team and country shown are redrawn only when they change, so the pictures are not rebuilt
// every frame; a spectator's line keeps the last car picture it had. The lines' animations
// likewise start only when they change: a lobby drawn every frame for an hour costs nothing.
#include "game/menu/frontend/QorRaceSelection.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/input/GenericInputHandler.h"

#include <cstdint>
#include <string>
#include <vector>

class QMUMenuBase;

class QorLobbyPanel : public Brenmor::Input::GenericInputHandler {
public:
    static constexpr const char* kScene = "DATA:/GUI_QOR5/Flash/Menus/INFO_QS_ONLINE_LOBBY.fls";
    static constexpr const char* kSceneName = "QorLobby";
    static constexpr const char* kFlagSkinset = "DATA:/GUI_QOR5/TEXTURES/MENUS/Drapeaux.PSK";
    static constexpr const char* kCarSkinset = "DATA:/GUI_QOR5/TEXTURES/MENUS/PILOTAGE_VOITURES.PSK";
    static constexpr const char* kLegendFlash = "DATA:/GUI_QOR5/FLASH/PARTAGES/ELEMENT_SURFACE_LEGENDE.FLS";
    static constexpr const char* kMapSkinsetFormat = "DATA:/GUI_QOR5/TEXTURES/PARTAGES/SPECIALES/%s.PSK";
    static constexpr const char* kLineFormat = "Player_%d"; // numbered from 1
    static constexpr const char* kStageNode = "SS";
    static constexpr int kLineCount = 8;
    // The submenus' priority: pushed after the open player list, the panel takes the inputs;
    // prompts stay above it.
    static constexpr int kPriority = 6;

    struct Line {
        int iTeamShown = -1;       // -1: none yet
        uint8_t uCountryShown = 255; // 255: none yet
        Brenmor::Graphics::HudNode* pNode = nullptr; // "Player_<n>", owned by the scene
        // The animations the line, its tick and its microphone play: a fill started again
        // only what changed (a label restarted every frame never plays out, and the scene
        // keeps a record of every start). Empty: none since the scene last stopped.
        std::string sPlayed, sTickPlayed, sMicPlayed;
    };

    QorLobbyPanel() = default;
    // Takes the scene off the HUD and releases it.
    ~QorLobbyPanel() override;
    int GetPriority() const override { return kPriority; }

    // Preloads the flags, the car pictures and the surface legend through the menu, loads the
    // scene onto the HUD (stopped), finds the eight lines (each drawn free) and "SS". The
    // first failing status, else 0.
    int Create(QMUMenuBase& menu);

    void MoveUp() override;
    void MoveDown() override;

    // A free line: "empty" (plus "_selection" on the selected line), the tick idle, the name
    // emptied, the "add a player" texts. A line outside 0..7 is ignored.
    void FillFreeLine(int iLine);
    // A player's line: animation ("idle" or "spectator", plus "_selection" on the selected
    // line), tick, car name, car picture (not for a spectator; only when the team changed),
    // flag (only when the country changed), name, microphone.
    void FillPlayerLine(int iLine, const char* pAnimation, const std::u16string& sName, int iTeam, uint8_t uCountry,
                        bool bReady, bool bSpectator, bool bTalking);
    // The host's name under "SS".
    void FillHost(const std::u16string& sName);
    // Rally, stage, length under "SS"; the surface chart, weather icons and map only when the
    // selection changed since the last time.
    void FillStageInfo(const QorRaceSelection& selection);
    // True: the scene plays "idle". False: the scene stops and the stage is redrawn in full
    // next time.
    void SetIdle(bool bIdle);
    // Stops the scene and forgets the stage shown.
    void Stop();

    int GetSelectedLine() const { return m_iSelectedLine; }
    void SetSelectedLine(int iLine) { m_iSelectedLine = iLine; }
    int GetLineCount() const { return m_iLineCount; }
    const Line* GetLine(int iLine) const;
    Brenmor::Graphics::FlashRenderer* GetScene() const { return m_pScene.Get(); }
    Brenmor::Graphics::HudNode* GetStageNode() const { return m_pStageNode; }
    // The text of a label of a line (or of "SS" for iLine -1): what the player sees.
    std::u16string GetLineText(int iLine, const char* pLabel) const;
    std::u16string GetStageText(const char* pLabel) const;
    // The label a line's node (or its sub-scene at pPath, e.g. "Coche") last started.
    std::string GetLineAnimation(int iLine, const char* pPath = nullptr) const;
    // What "SS" shows the map, surface and weather of; -1 after a full reset.
    int GetStageShown() const { return m_iStageShown; }
    int GetRallyShown() const { return m_iRallyShown; }

private:
    Brenmor::Graphics::HudNode* LineNode(int iLine) const;
    // Plays the label on the node unless it is the one last played there.
    static void PlayChanged(Brenmor::Graphics::HudNode* pNode, const std::string& sLabel, std::string& sPlayed);
    // The lines' animations play again at their next fill (the scene was stopped or restarted).
    void ForgetPlayed();
    // The animation with "_selection" appended on the selected line.
    std::string WithSelection(int iLine, const char* pAnimation) const;

    Brenmor::Graphics::FlashRendererPtr m_pScene;
    std::vector<Line> m_aLines;
    Brenmor::Graphics::HudNode* m_pStageNode = nullptr; // "SS", owned by the scene
    int m_iStageShown = -1;
    int m_iRallyShown = -1;
    int m_eWeatherShown = 0;   // QorWeather value
    int m_eTimeOfDayShown = 0; // QorTimeofDay value
    int m_iLineCount = 0;
    int m_iSelectedLine = -1; // -1: none
};
