/*
 * Draws the lobby's player lines and the block of the chosen stage into one Flash scene, and keeps
 * track of the selected line. Create loads the scene and looks up the nodes that the fill methods
 * write to, so it has to come first. The lobby calls the fills on every frame; texts are simply
 * rewritten, while animations and pictures are compared with what was last shown and touched only
 * on a difference. Stopping or restarting the scene forgets the played labels, so the next fill
 * starts them again.
 */
#include "game/menu/frontend/QorLobbyPanel.h"

#include "game/common/QorStageLength.h"
#include "game/enums/QorNationality.h"
#include "game/menu/frontend/QorStageChart.h"
#include "game/menu/frontend/QorStagePanel.h"
#include "game/race/QorRaceManager.h"
#include "game/race/data/CarData.h"
#include "game/race/data/RallyData.h"
#include "game/race/data/TeamData.h"
#include "platform/core/Log.h"
#include "platform/core/WString.h"
#include "game/menu/framework/QorHudLabels.h"
#include "platform/gui/HudWidgets.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/gui/QMUMenuBase.h"
#include "platform/locale/LocaleManager.h"

#include <cstdio>

using namespace Brenmor;
using Graphics::FlashRenderer;
using Graphics::HudNode;
using Graphics::HudTextLabel;

namespace {

constexpr int kFreeCountryText = 2884;   // ONLINEMULTIPLAYER_LOBBY_ADD
constexpr int kEmptySlotText = 2885;     // ONLINEMULTIPLAYER_LOBBY_SLOT
constexpr int kHostTitleText = 2441;     // USER_USERNAME_PC
constexpr int kKilometreText = 1105;     // DISTANCE_UNIT_KM
constexpr int kLengthTitleText = 1106;   // SPECIALSTAGE_LENGTH_TITLE

using QorHudLabels::Label;
using QorHudLabels::SetText;
using QorHudLabels::SetTextId;

// A null node, or one that is not a FlashRenderer, is silently skipped, so callers may pass the
// result of GetChild directly.
void Play(HudNode* pNode, const std::string& sLabel)
{
    if (auto* pScene = dynamic_cast<FlashRenderer*>(pNode))
        pScene->AutoPlay(sLabel.c_str());
}

// The dummy is emptied first so that the new picture replaces the old one instead of joining it.
void PutSkin(HudNode* pNode, const char* pDummy, const char* pSkinset, const char* pTexture)
{
    pNode->ClearDummy(pDummy);
    pNode->AddSkin(pDummy, pSkinset, pTexture, Graphics::HC_HUDCOORDS_1, Graphics::PIVOT_TOP_LEFT,
                   Graphics::PIVOT_TOP_LEFT);
}

const TeamData* Team(int iTeam)
{
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    // The sign is tested before the cast: -1 would otherwise become position 4294967295.
    return pRaces && iTeam >= 0 ? pRaces->GetTeamDataByIndex(static_cast<uint32_t>(iTeam)) : nullptr;
}

} // namespace

QorLobbyPanel::~QorLobbyPanel()
{
    // The scene was added to the GUI's root node in Create, so it is unlinked there before the
    // panel drops its reference.
    if (m_pScene) {
        m_pScene->Stop();
        m_pScene->Unlink();
        m_pScene.Reset();
    }
    m_aLines.clear();
}

// Returns 0 or the first failing status. A missing resource or scene is fatal, but a missing line
// or stage node is only logged, and the fills then pass over it.
int QorLobbyPanel::Create(QMUMenuBase& menu)
{
    for (const char* pSkinset : {kFlagSkinset, kCarSkinset})
        if (const int iStatus = menu.PreloadSkinset(pSkinset))
            return iStatus;
    if (const int iStatus = menu.PreloadFlash(kLegendFlash))
        return iStatus;

    FlashRenderer::Desc desc;
    desc.sName = kSceneName;
    if (const int iStatus = Graphics::GetFlashResourceManager()->Load(kScene, desc.pResource)) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorLobbyPanel::Create", "Lobby scene %s not loaded", kScene);
        return iStatus;
    }
    Graphics::FlashRendererPtr pScene(new FlashRenderer());
    if (const int iStatus = pScene->Create(desc))
        return iStatus;
    // Stored only after its creation succeeded, so an earlier failure never leaves a half-built
    // scene in the panel.
    m_pScene = pScene;
    if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance())
        if (HudNode* pRoot = pGui->GetRootNode())
            pRoot->AddNode(m_pScene.Get());
    // The scene stays stopped until SetIdle(true) plays it.
    m_pScene->Stop();

    m_iLineCount = kLineCount;
    m_aLines.assign(static_cast<size_t>(m_iLineCount), Line{});
    for (int k = 0; k < m_iLineCount; ++k) {
        char acName[32];
        std::snprintf(acName, sizeof(acName), kLineFormat, k + 1);
        m_aLines[static_cast<size_t>(k)].pNode = m_pScene->GetChild(acName);
        if (!m_aLines[static_cast<size_t>(k)].pNode)
            QMU_LOG_FN(Core::LOG_ERROR, 0, "QorLobbyPanel::Create", "Lobby scene has no line %s", acName);
        FillFreeLine(k);
    }
    // A scene drawn for more players than the lines: the extra lines are hidden.
    for (int k = m_iLineCount + 1; k < 100; ++k) {
        char acName[32];
        std::snprintf(acName, sizeof(acName), kLineFormat, k);
        HudNode* pExtra = m_pScene->GetChild(acName);
        // With eight lines the search starts at number 9 and ends at the first one missing, so the
        // extra lines must be numbered without gaps to be hidden.
        if (!pExtra)
            break;
        Play(pExtra, "void");
    }
    m_pStageNode = m_pScene->GetChild(kStageNode);
    if (!m_pStageNode)
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorLobbyPanel::Create", "Lobby scene has no stage node %s", kStageNode);
    return 0;
}

void QorLobbyPanel::MoveUp()
{
    // Stops at the top without wrapping; with nothing selected (-1) it does nothing.
    if (m_iSelectedLine > 0)
        --m_iSelectedLine;
}

void QorLobbyPanel::MoveDown()
{
    if (m_iSelectedLine < m_iLineCount - 1)
        ++m_iSelectedLine;
}

// The bounds check for line access: a line outside the list gives null, which LineNode passes on.
const QorLobbyPanel::Line* QorLobbyPanel::GetLine(int iLine) const
{
    return iLine >= 0 && iLine < static_cast<int>(m_aLines.size()) ? &m_aLines[static_cast<size_t>(iLine)] : nullptr;
}

HudNode* QorLobbyPanel::LineNode(int iLine) const
{
    const Line* pLine = GetLine(iLine);
    return pLine ? pLine->pNode : nullptr;
}

std::string QorLobbyPanel::WithSelection(int iLine, const char* pAnimation) const
{
    return std::string(pAnimation) + (iLine == m_iSelectedLine ? "_selection" : "");
}

// sPlayed is the caller's memory for this one node. The fills run on every frame, and without the
// comparison the animation would restart each time and never play out.
void QorLobbyPanel::PlayChanged(HudNode* pNode, const std::string& sLabel, std::string& sPlayed)
{
    if (sLabel == sPlayed)
        return;
    sPlayed = sLabel;
    Play(pNode, sLabel);
}

// An empty string equals no label the fills use, so the next fill plays everything again. The team
// and country shown are left alone, so the car and flag pictures are not rebuilt.
void QorLobbyPanel::ForgetPlayed()
{
    for (Line& line : m_aLines) {
        line.sPlayed.clear();
        line.sTickPlayed.clear();
        line.sMicPlayed.clear();
    }
}

void QorLobbyPanel::FillFreeLine(int iLine)
{
    HudNode* pNode = LineNode(iLine);
    if (!pNode)
        return;
    Line& line = m_aLines[static_cast<size_t>(iLine)];
    PlayChanged(pNode, WithSelection(iLine, "empty"), line.sPlayed);
    // Puts the tick back to idle, otherwise a ready player who left would leave it checked on the
    // free line.
    PlayChanged(pNode->GetChild("Coche"), WithSelection(iLine, "idle"), line.sTickPlayed);
    SetText(pNode, "TXT_Name", u"");
    SetTextId(pNode, "TXT_AddPlayer", kFreeCountryText);
    SetTextId(pNode, "TXT_EmptySlot", kEmptySlotText);
}

void QorLobbyPanel::FillPlayerLine(int iLine, const char* pAnimation, const std::u16string& sName, int iTeam,
                                   uint8_t uCountry, bool bReady, bool bSpectator, bool bTalking)
{
    HudNode* pNode = LineNode(iLine);
    if (!pNode || !pAnimation)
        return;
    Line& line = m_aLines[static_cast<size_t>(iLine)];
    // The label covers both role and selection, so a change of either one starts the animation.
    PlayChanged(pNode, WithSelection(iLine, pAnimation), line.sPlayed);
    SetText(pNode, "TXT_AddPlayer", u"");
    SetText(pNode, "TXT_EmptySlot", u"");
    PlayChanged(pNode->GetChild("Coche"), WithSelection(iLine, bReady ? "checked" : "idle"), line.sTickPlayed);

    // Null for a negative index or without a race manager; the car is then null too and the line
    // is drawn without one.
    const TeamData* pTeam = Team(iTeam);
    const CarData* pCar = pTeam ? pTeam->m_pCar : nullptr;
    if (pCar)
        SetTextId(pNode, "TXT_Car", pCar->m_iNameId);
    else
        SetText(pNode, "TXT_Car", u""); // a team index the data does not have names no car
    // A spectator's team is not recorded, so the line keeps its last picture. Back in the race,
    // the car is rebuilt only if the team differs from the one last shown.
    if (!bSpectator && iTeam != line.iTeamShown) {
        line.iTeamShown = iTeam;
        // Emptied even when the new team has no car, so the previous car's picture does not
        // remain.
        pNode->ClearDummy("Voiture");
        if (pCar)
            pNode->AddSkin("Voiture", kCarSkinset, pCar->m_sSkin.c_str(), Graphics::HC_HUDCOORDS_1,
                           Graphics::PIVOT_TOP_LEFT, Graphics::PIVOT_TOP_LEFT);
    }
    // The flag is rebuilt only when the line's country changes, for instance when another player
    // takes the line.
    if (uCountry != line.uCountryShown) {
        line.uCountryShown = uCountry;
        PutSkin(pNode, "Drapeau", kFlagSkinset, QorNationality(uCountry).GetName());
    }
    SetText(pNode, "TXT_Name", sName);
    PlayChanged(pNode->GetChild("Mic"), WithSelection(iLine, bTalking ? "speak" : "idle"), line.sMicPlayed);
}

void QorLobbyPanel::FillHost(const std::u16string& sName)
{
    SetTextId(m_pStageNode, "TXT_Host_Titre", kHostTitleText);
    SetText(m_pStageNode, "TXT_Host", sName);
}

void QorLobbyPanel::FillStageInfo(const QorRaceSelection& selection)
{
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    // Each lookup depends on the one before, so the single test of pStage below covers a missing
    // manager, rally and stage.
    const RallyData* pRally = pRaces ? pRaces->GetRallyDataByIndex(selection.m_iRally) : nullptr;
    const SpecialData* pStage = pRally ? pRally->GetSpecialData(selection.m_iSpecial) : nullptr;
    HudNode* pNode = m_pStageNode;
    if (!pNode || !pStage)
        return; // a selection naming no stage (none chosen yet) leaves the panel as it is

    SetTextId(pNode, "TXT_Rally", pRally->m_iNameId);
    // the game data holds lengths in metres; the panel writes kilometres
    SetText(pNode, "TXT_Length_Val", QorStageLengthText(pStage->m_fLength));
    SetTextId(pNode, "TXT_Length_Sys", kKilometreText);
    SetTextId(pNode, "TXT_Length_Titre", kLengthTitleText);
    SetTextId(pNode, "TXT_SS_Name", pStage->m_iNameId);

    // The labels above are written on every call, but the surface chart, weather icons and map
    // only when one of these four values differs from the last drawn ones.
    if (selection.m_iSpecial == m_iStageShown && selection.m_iRally == m_iRallyShown &&
        selection.m_eWeather == m_eWeatherShown && selection.m_eTimeOfDay == m_eTimeOfDayShown)
        return;
    m_iStageShown = selection.m_iSpecial;
    m_iRallyShown = selection.m_iRally;
    m_eWeatherShown = selection.m_eWeather;
    m_eTimeOfDayShown = selection.m_eTimeOfDay;

    if (auto* pChart = dynamic_cast<FlashRenderer*>(pNode->GetChild("Surface")))
        QorStageChart::FillSurfaceInformations(nullptr, pChart, *pStage, nullptr);
    QorStagePanel::FillWeatherIcons(selection, pNode, "Meteo");
    char acSkinset[160];
    // The map's skinset is chosen by the rally's country, the picture in it by the stage.
    std::snprintf(acSkinset, sizeof(acSkinset), kMapSkinsetFormat, QorNationality(pRally->m_eCountry).GetName());
    // Picture names count from 1 and load ids from 0: id 0 shows "PCarte_1".
    PutSkin(pNode, "Map", acSkinset, ("PCarte_" + std::to_string(pStage->m_iSelectiveLoadId + 1)).c_str());
}

// Starting the scene resets its animations, so the remembered labels are dropped and the next fill
// plays them anew. False is the same as Stop.
void QorLobbyPanel::SetIdle(bool bIdle)
{
    if (bIdle) {
        if (m_pScene)
            m_pScene->AutoPlay("idle");
        ForgetPlayed();
        return;
    }
    Stop();
}

void QorLobbyPanel::Stop()
{
    if (m_pScene)
        m_pScene->Stop();
    // No drawable stage has index -1, so the next FillStageInfo redraws chart, icons and map.
    // Weather and time of day need no reset, as one difference is enough.
    m_iStageShown = -1;
    m_iRallyShown = -1;
    ForgetPlayed();
}

std::u16string QorLobbyPanel::GetLineText(int iLine, const char* pLabel) const
{
    // A negative line means the stage node, which is how GetStageText shares this code.
    const HudTextLabel* pText = Label(iLine < 0 ? m_pStageNode : LineNode(iLine), pLabel);
    return pText ? pText->GetText() : std::u16string();
}

std::u16string QorLobbyPanel::GetStageText(const char* pLabel) const { return GetLineText(-1, pLabel); }

// With a null path it reads the line's own animation, otherwise that of the named child. A missing
// node gives an empty label, which IsShownReady takes as not ready.
std::string QorLobbyPanel::GetLineAnimation(int iLine, const char* pPath) const
{
    HudNode* pNode = LineNode(iLine);
    if (pNode && pPath)
        pNode = pNode->GetChild(pPath);
    const auto* pScene = dynamic_cast<const FlashRenderer*>(pNode);
    return pScene ? pScene->GetCurrentLabel() : std::string();
}
