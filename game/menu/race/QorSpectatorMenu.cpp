/*
 * Lets a player without a car watch an online race: a list of the cars, a mini-map, and panels for
 * the followed one. The list holds pointers to race statistics sorted by a key, and
 * m_iFollowedRow, an index into it, says which car the camera, panels and highlighted row show.
 * Init builds the scene, bindings, map and legend; Open makes the markers and the first list. Each
 * frame Manage drops players who left, moves on from a finished car, and re-sorts once the ranks
 * have differed from the keys for long enough.
 */
#include "game/menu/race/QorSpectatorMenu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/app/QorGameEngine.h"
#include "game/camera/QorGameCameraViews.h"
#include "game/common/QorMemberCallback.h"
#include "game/enums/QorNationality.h"
#include "game/hud/QorHUD.h"
#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorVehicleRaceStats.h"
#include "game/race/data/CarData.h"
#include "game/race/data/RallyData.h"
#include "game/race/data/TeamData.h"
#include "game/vehicle/QorCarLoader.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/camera/QMUCamera.h"
#include "platform/core/WString.h"
#include "platform/engine/GameEngine.h"
#include "platform/engine/QMUUtils.h"
#include "platform/gui/DummyCallback.h"
#include "platform/gui/GuiText.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/locale/LocaleManager.h"
#include "platform/math/MathHelpers.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "platform/online/NetworkManager.h"
#include "runtime/racing/camera/Va2CameraModeMgr.h"
#include "runtime/racing/paths/Va2MultiPath.h"
#include "runtime/racing/race/Va2PortalAction.h"
#include "runtime/racing/race/Va2RacePath.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"
#include "platform/vehicle/VehicleDrive4W.h"

using namespace Brenmor;

namespace {

constexpr int kPromptLayer = 1;

QorRaceManager* Races() { return QorRaceManager::s_pSingletonInstance; }

QorRace* CurrentRace()
{
    QorRaceManager* pRaces = Races();
    return pRaces ? pRaces->GetCurrentRace() : nullptr;
}

const Game::NetworkManager* Network()
{
    const Game::GameEngine* pEngine = Game::GameEngine::s_pInstance;
    return pEngine ? pEngine->GetNetworkManager() : nullptr;
}

std::u16string Text(const char* pKey)
{
    const Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance();
    return pLocale ? std::u16string(pLocale->GetString16(pKey).c_str()) : std::u16string();
}

std::u16string Time(int iTimeMs) { return Core::Utf8ToWide(QMUUtils::FormatTimeMs(iTimeMs)); }

std::string RowPath(const char* pFormat, int iRow)
{
    char acPath[96];
    std::snprintf(acPath, sizeof(acPath), pFormat, iRow);
    return acPath;
}

// Gives -1 for null statistics or statistics without a vehicle. Otherwise the vehicle's network
// index is the player's slot in the session.
int SlotOf(const Va2VehicleRaceStats* pStats)
{
    const Va2Vehicle* pVehicle = pStats ? pStats->GetVehicle() : nullptr;
    return pVehicle ? static_cast<int>(pVehicle->m_iNetworkIndex) : -1;
}

// A give-up or a finish without a time has no result to compare.
bool HasFinalTime(const Va2VehicleRaceStats& stats) { return !stats.m_bAbandoned && stats.GetTotalTime() > 0; }

float LapLength(const Va2Race* pRace)
{
    const Va2MultiPath* pPath = pRace ? pRace->GetMultiPath() : nullptr;
    return pPath ? pPath->GetLapLength() : 0.f;
}

// Metres driven: the lap length less what is left, not below 0.
float Driven(const Va2VehicleRaceStats& stats, float fLapLength)
{
    return std::max(0.f, fLapLength - stats.GetRemainingDistance());
}

// Accepts a null scene and gives null for a missing node or one that is not a clip. Hold and
// StopClip accept that null in turn, so the calls can be chained without tests.
Graphics::FlashRenderer* Clip(Graphics::HudNode* pScene, const std::string& sPath)
{
    return pScene ? dynamic_cast<Graphics::FlashRenderer*>(pScene->GetChild(sPath.c_str())) : nullptr;
}

// Starts the label unless the clip already plays or holds it (the rows are refreshed each frame).
void Hold(Graphics::FlashRenderer* pClip, const char* pLabel)
{
    if (pClip && (pClip->IsStopped() || pClip->GetCurrentLabel() != pLabel))
        pClip->AutoPlay(pLabel);
}

void StopClip(Graphics::FlashRenderer* pClip)
{
    if (pClip)
        pClip->Stop();
}

// The prompt's yes: the session is left for the main menu.
class ReturnMainCallback : public CallbackBase {
public:
    size_t SizeOf() const override { return sizeof(ReturnMainCallback); }
    int Invoke() override
    {
        if (Game::GameEngine* pEngine = Game::GameEngine::s_pInstance)
            pEngine->ReturnMainNetwork();
        return 0;
    }
};

} // namespace

QorSpectatorMenu::QorSpectatorMenu()
{
    m_abFlags[0] = 0;
    m_abFlags[1] = 1;
}

QorSpectatorMenu::~QorSpectatorMenu()
{
    if (m_pScene)
        m_pScene->Unlink();
    if (m_pLegend)
        m_pLegend->Unlink();
    // The entries only borrow the race's statistics, so clearing them frees no car. The markers
    // are unlinked before the map's icons are cleared and the map is let go.
    m_entries.clear();
    for (Marker& marker : m_markers)
        if (marker.pSkin)
            marker.pSkin->Unlink();
    m_markers.clear();
    if (m_pMiniMap)
        m_pMiniMap->ClearIcons();
    m_pMiniMap = nullptr;
    m_pScene = nullptr;
}

// ---- Building -------------------------------------------------------------------------------

int QorSpectatorMenu::Init()
{
    Graphics::FlashRendererPtr pScene(new Graphics::FlashRenderer());
    if (const int iStatus = pScene->CreateFromFile(kScenePath))
        return iStatus;
    // The scene is kept before the later steps because BuildMiniMap adds the map to it. A failing
    // status after this point leaves the scene in place for the destructor to unlink.
    m_pScene = pScene;
    m_pScene->SetPivots(Graphics::PIVOT_RIGHT, Graphics::PIVOT_RIGHT);
    if (Graphics::HudNode* pRoot = QMUGuiManager::GetInstance()->GetHudRootNode())
        pRoot->AddNode(m_pScene.Get());

    if (const int iStatus = PreloadSkinset(kFlagsPath))
        return iStatus;
    if (const int iStatus = PreloadSkinset(kCarsPath))
        return iStatus;

    // The bindings come before BuildLegend, since the legend is generated from this menu.
    ClearBindings();
    BindCancel(QorMakeMemberCallback(this, &QorSpectatorMenu::AskReturnMain), Text("GUI_BACK_MAIN_MENU"));
    BindSecondary(QorMakeMemberCallback(this, &QorSpectatorMenu::CycleInterface), Text("SPECTATOR_CHANGE_INTERFACE"));
    BindInput(kInputCycleView, QorMakeMemberCallback(this, &QorSpectatorMenu::CycleCarView), Text("CONTROL_TOGGLE_VIEW"));
    BindInput(kInputPreviousTarget, QorMakeMemberCallback(this, &QorSpectatorMenu::PreviousTarget),
              Text("SPECTATOR_PREVIOUS_TARGET"));
    BindInput(kInputNextTarget, QorMakeMemberCallback(this, &QorSpectatorMenu::NextTarget),
              Text("SPECTATOR_NEXT_TARGET"));

    if (const int iStatus = BuildMiniMap())
        return iStatus;
    BuildLegend();

    m_pScene->Stop();
    // Row 1 of the list is no car: it carries the race clock, whose value Manage writes each
    // frame. Its highlighted twin is stopped because the row can't be selected.
    m_pScene->FillSublabel("Liste.Joueur1.Contenu.TXT_Nom", Text("RALLYSCHOOL_TIME").c_str());
    Hold(Clip(m_pScene.Get(), "Liste.Joueur1.Contenu"), "premier");
    StopClip(Clip(m_pScene.Get(), "Liste.Joueur1S"));
    return 0;
}

// Tells a missing map from a broken one. No rally, no map texture or no special gives 0 with
// m_pMiniMap left null, and the menu runs without it; a failure in the resources loaded after the
// map texture is returned to Init.
int QorSpectatorMenu::BuildMiniMap()
{
    const QorRaceManager* pRaces = Races();
    const RallyData* pRally = pRaces ? pRaces->GetCurrentRallyData() : nullptr;
    if (!pRally)
        return 0; // no rally: the menu works without a map
    char acMap[160];
    std::snprintf(acMap, sizeof(acMap), kMiniMapFormat, pRally->GetName().c_str());
    Graphics::TexturePtr pMapTexture;
    if (Graphics::GetTextureManager()->Load(acMap, pMapTexture) != 0)
        return 0; // no map drawn for this rally
    Graphics::TexturePtr pPixel;
    if (const int iStatus = Graphics::GetTextureManager()->Load(kPixelPath, pPixel))
        return iStatus;
    if (const int iStatus = PreloadSkinset(kLegendPath))
        return iStatus;
    if (const int iStatus = PreloadFont(kFontPath))
        return iStatus;
    Graphics::EffectPtr pEffect;
    if (const int iStatus = Graphics::GetEffectManager()->Load(kEffectPath, pEffect))
        return iStatus;

    Graphics::SkinsetPtr pLegend;
    Graphics::GetSkinsetManager()->Load(kLegendPath, pLegend);
    const Graphics::Skinset* pSkins = pLegend ? pLegend->Get() : nullptr;
    // Only the skin names are kept here. Manage looks them up in the skinset to give the followed
    // car's marker a different look from the others.
    if (const Graphics::SkinDefinition* pSkin = pSkins ? pSkins->FindSkin("Adversaire") : nullptr)
        m_opponentSkin.sSprite = pSkin->sName;
    if (const Graphics::SkinDefinition* pSkin = pSkins ? pSkins->FindSkin("Cible") : nullptr)
        m_targetSkin.sSprite = pSkin->sName;

    const SpecialData* pSpecial = pRally->GetSpecialData(pRaces->m_iSpecialIndex);
    if (!pSpecial)
        return 0;
    QorMiniMapDesc desc;
    desc.sName = "Minimap";
    // Each special owns a run of 32 tiles in the rally's map, found from its load id: id 0 takes 0
    // to 31 and id 2 takes 64 to 95. The tile numbers are 8 bits wide, so id 7, with 224 to 255,
    // is the last that fits.
    desc.uFirstTile = static_cast<uint8_t>(32 * pSpecial->m_iSelectiveLoadId);
    desc.uLastTile = static_cast<uint8_t>(32 * pSpecial->m_iSelectiveLoadId + 31);
    desc.pMaterial = new Graphics::Material();
    desc.pMaterial->SetName("MinimapMaterial");
    desc.pMaterial->SetEffectName(StringId(pEffect->Get()->m_sName.c_str()));
    desc.pMaterial->GetDefinition().AddVector(StringId("g_tileSize"), Math::Vector4(960.f, 360.f, 0.f, 0.f));
    desc.sDiffuseMap = acMap;
    desc.sTileMask = kPixelPath;
    desc.bAlphaBlend = true;
    desc.bHudCoords = true;
    desc.ePivot = Graphics::PIVOT_CENTER;
    desc.eBlendMode = 19;
    desc.fWorldWidth = 4096.f;
    desc.fWorldHeight = 4096.f;
    desc.fScale = 0.5f;
    StrongPtr<QorSpectatorMiniMap> pMap(new QorSpectatorMiniMap());
    // The member is set only after the build has succeeded, so elsewhere a non-null m_pMiniMap
    // means a map that is ready to use.
    if (const int iStatus = pMap->Build(desc))
        return iStatus;
    m_pMiniMap = pMap;
    return m_pScene->AddSubNode("Carte", m_pMiniMap.Get());
}

void QorSpectatorMenu::BuildLegend()
{
    // the same legend as the end-of-stage menu's
    StrongPtr<Graphics::HudStack> pStack = GenerateInputStack(
        *this, 32.f, "DATA:/FONTS/QOR_Clean_Roman.FNT", "DATA:/GUI_QOR5/Textures/Menus/Fonds.PSK", "Titre_G",
        "Titre_C", "Titre_D", Graphics::ToColor(Graphics::MakeColor32(45, 199, 141, 255)),
        Graphics::ToColor(Graphics::MakeColor32(17, 17, 17, 192)), 28.f, 38.f, Graphics::PIVOT_RIGHT);
    if (!pStack)
        return;
    pStack->SetPivots(Graphics::PIVOT_BOTTOM_RIGHT, Graphics::PIVOT_BOTTOM_RIGHT);
    pStack->SetPosition(Graphics::HudCoords(-150.f, -84.f, 0.f, 0.f));
    pStack->SetDepth(-1);
    // Kept without a parent for now. Open hangs it under the HUD root rather than in the scene, so
    // it stays when CycleInterface takes the scene away.
    m_pLegend = StrongPtr<Graphics::HudNode>(pStack.Get());
}

// ---- Opening and closing --------------------------------------------------------------------

void QorSpectatorMenu::Open()
{
    if (m_pLegend)
        if (Graphics::HudNode* pRoot = QMUGuiManager::GetInstance()->GetHudRootNode())
            pRoot->AddNode(m_pLegend.Get());

    // The markers are made anew at each opening because their number follows the race's vehicles.
    // The old panels are unlinked first so that none stays on the map.
    for (Marker& marker : m_markers)
        if (marker.pSkin)
            marker.pSkin->Unlink();
    m_markers.clear();
    const QorRace* pRace = CurrentRace();
    // No race gives 0, and the clamp keeps an odd count from reaching the resize below, where a
    // negative number would turn into a huge size.
    const int iVehicles = pRace ? std::clamp(pRace->GetVehicleCount(), 0, int(Va2Race::kMaxVehicles)) : 0;
    Graphics::SkinsetPtr pLegend;
    Graphics::GetSkinsetManager()->Load(kLegendPath, pLegend);
    const Graphics::Skinset* pSkins = pLegend ? pLegend->Get() : nullptr;
    const Graphics::SkinDefinition* pOpponent = pSkins ? pSkins->FindSkin("Adversaire") : nullptr;
    m_markers.resize(static_cast<size_t>(iVehicles));
    for (int i = 0; i < iVehicles; ++i) {
        Marker& marker = m_markers[static_cast<size_t>(i)];
        marker.pSkin = new Graphics::HudPanel();
        Graphics::HudPanel::Desc desc;
        desc.sName = "Adversaire";
        desc.eAnchor = Graphics::PIVOT_TOP_LEFT;
        desc.ePivot = Graphics::PIVOT_TOP_LEFT;
        marker.pSkin->Create(desc);
        if (pOpponent)
            marker.pSkin->SetSkin(pLegend, *pOpponent);
        // The number is only a start value, 1 for the first marker. RefreshRows replaces it with
        // the rank of the car in the same row.
        marker.pRank = marker.pSkin->AddText("Rank", kFontPath, kRankTextSize, Graphics::PIVOT_CENTER,
                                             Math::Color(0.f, 0.f, 0.f, 1.f));
        if (marker.pRank)
            marker.pRank->SetText(WSprintf(u"%d", i + 1));
    }

    m_iInterfaceMode = INTERFACE_SPECTATOR;
    if (m_pScene)
        m_pScene->AutoPlay("idle");
    // Set to -1 so that RebuildPlayerList doesn't keep an earlier choice: with cars in the list it
    // then takes the first row and runs a full SelectTarget on it.
    m_iFollowedRow = -1;
    RebuildPlayerList();
    QMUMenuBase::Open();
}

void QorSpectatorMenu::Close()
{
    if (auto* pEngine = dynamic_cast<QorGameEngine*>(Game::GameEngine::s_pInstance))
        if (QorCarLoader* pLoader = pEngine->GetCarLoader())
            pLoader->UnloadCar();
    if (m_pLegend)
        m_pLegend->Unlink();
    QMUMenuBase::Close();
    if (m_pScene)
        m_pScene->Stop();
}

// Nothing is left yet at this point. The session ends only if the prompt's yes invokes
// ReturnMainCallback; the other answer gets a callback that stands for no action.
void QorSpectatorMenu::AskReturnMain()
{
    Game::MessageBoxManager::GetInstance()->PopMessageBox(StringId("PromptReturnMain"),
                                                         CallbackPtr(new ReturnMainCallback()),
                                                         DummyCallback::s_GlobalDummyCallback, kPromptLayer);
}

// ---- The list -------------------------------------------------------------------------------

Va2VehicleRaceStats* QorSpectatorMenu::FollowedStats() const
{
    return m_iFollowedRow >= 0 && m_iFollowedRow < int(m_entries.size()) ? m_entries[size_t(m_iFollowedRow)].pStats
                                                                            : nullptr;
}

// A car can be followed while it is still racing and its player is still in the session.
// MoveTarget and RefreshPlayerList both rely on this test, so the arrows and the moves follow the
// same rule.
bool QorSpectatorMenu::IsSelectable(const Va2VehicleRaceStats* pStats) const
{
    return pStats && !pStats->IsFinished() && IsInSession(pStats);
}

bool QorSpectatorMenu::IsInSession(const Va2VehicleRaceStats* pStats) const
{
    // the live slot: the race's copy keeps a player who left
    const Game::NetworkManager* pNetwork = Network();
    return pStats && pNetwork && pNetwork->IsSlotPresent(SlotOf(pStats));
}

// Keeps the list in ascending key order. The new entry goes after those with an equal key, so ties
// keep the order of insertion: into keys 0, 2, 2 a further 2 goes last and a 1 goes second.
void QorSpectatorMenu::InsertEntry(int iKey, Va2VehicleRaceStats* pStats)
{
    const auto it = std::upper_bound(m_entries.begin(), m_entries.end(), iKey,
                                     [](int iValue, const Entry& entry) { return iValue < entry.iKey; });
    m_entries.insert(it, Entry{iKey, pStats});
}

void QorSpectatorMenu::StopRow(int iRow)
{
    StopClip(Clip(m_pScene.Get(), RowPath("Liste.Joueur%dS", iRow)));
    StopClip(Clip(m_pScene.Get(), RowPath("Liste.Joueur%d", iRow)));
}

void QorSpectatorMenu::SetArrow(const char* pPath, bool bShown)
{
    if (Graphics::HudNode* pArrow = m_pScene ? m_pScene->GetChild(pPath) : nullptr)
        pArrow->SetColor(bShown ? Math::Color(1.f, 1.f, 1.f, 1.f) : Math::Color(1.f, 1.f, 1.f, 0.f));
}

// Builds the rows, map icons and arrows again from the session's slots, then finds the followed
// car's new row. It runs at opening, when a player leaves, after a forced change of target and
// when the order has been wrong for long enough. Both the list and the icons are cleared first, so
// nothing of the former order remains.
void QorSpectatorMenu::RebuildPlayerList()
{
    m_fResortTimer = 0.f;
    // Read before the list is cleared, because it decides below how the entries are sorted.
    const bool bWasEmpty = m_entries.empty();
    Hold(Clip(m_pScene.Get(), "Liste"), "idle");
    m_entries.clear();
    if (m_pMiniMap)
        m_pMiniMap->ClearIcons();

    QorRace* pRace = CurrentRace();
    if (m_pMiniMap && pRace && pRace->GetRacePath()) {
        const Va2RacePath* pPath = pRace->GetRacePath();
        const char* const apSkins[2] = {"Depart", "Arrivee"};
        const size_t uCount = pPath->m_checkPoints.size();
        // The start and finish icons stand at the first and last checkpoints: 0 and 11 on a path
        // of 12. With one checkpoint both use index 0, and with none the loop adds nothing.
        const size_t auIndex[2] = {0, uCount > 0 ? uCount - 1 : 0};
        for (int i = 0; i < 2; ++i) {
            const Va2PortalAction* pPortal = uCount > 0 ? pPath->GetCheckPoint(auIndex[i]) : nullptr;
            if (!pPortal)
                continue;
            // The two icons are made once and kept for later rebuilds. The holder node only serves
            // to create the skin; the member keeps the child and the holder is let go.
            if (!m_apLegendMarkers[i]) {
                StrongPtr<Graphics::HudNode> pHolder(new Graphics::HudNode());
                if (pHolder->AddSkin(apSkins[i], kLegendPath, apSkins[i], Graphics::HC_HUDCOORDS_0,
                                     Graphics::PIVOT_CENTER, Graphics::PIVOT_CENTER))
                    m_apLegendMarkers[i] = StrongPtr<Graphics::HudNode>(pHolder->GetChildren().back().Get());
            }
            m_pMiniMap->AddIcon(m_apLegendMarkers[i].Get(), pPortal->GetOwner());
        }
    }

    const Game::NetworkManager* pNetwork = Network();
    QorRaceManager* pRaces = Races();
    for (int iSlot = 0; pNetwork && pRaces && iSlot < kSessionSlots && int(m_entries.size()) < kMaxCars; ++iSlot) {
        // Empty slots and other spectators have no row. The loop as a whole needs a network
        // manager, so a list with entries also means that pNetwork is not null in the loop further
        // down.
        if (!pNetwork->IsSlotPresent(iSlot) || pNetwork->IsSpectatorSlot(iSlot))
            continue;
        Va2Vehicle* pVehicle = pRaces->GetVehicleByPlayerIndex(iSlot);
        Va2VehicleRaceStats* pStats = pVehicle ? pVehicle->m_pRaceStats : nullptr;
        if (!pStats)
            continue;
        // The first list is in slot order, each key being the number of entries so far; later ones
        // are sorted by rank. If the third car in slot order gets key 2 but has rank 0, Manage
        // sees the mismatch and has the list rebuilt by rank after the delay.
        InsertEntry(bWasEmpty ? int(m_entries.size()) : pStats->GetRank(), pStats);
    }

    const Va2CameraModeMgr* pCameras = Va2CameraModeMgr::s_pInstance;
    const Va2Vehicle* pTarget = pCameras ? pCameras->GetTargetVehicle() : nullptr;
    int iFound = -1;
    for (int i = 0; i < int(m_entries.size()); ++i) {
        Va2VehicleRaceStats* pStats = m_entries[size_t(i)].pStats;
        const int iRow = i + kFirstCarRow;
        // A marker belongs to a row, not to a car, so after each re-sort it is tied again to the
        // car now in that row.
        if (m_pMiniMap && i < int(m_markers.size()) && pStats->GetVehicle())
            m_pMiniMap->AddIcon(m_markers[size_t(i)].pSkin.Get(), pStats->GetVehicle()->GetOwner());
        StopClip(Clip(m_pScene.Get(), RowPath("Liste.Joueur%dS", iRow)));
        const Game::NetworkManager::Slot* pSlot = pNetwork->GetSlot(SlotOf(pStats));
        const std::u16string sName = pSlot ? Core::Utf8ToWide(pSlot->sPlayerName) : std::u16string();
        if (m_pScene) {
            m_pScene->FillSublabel(RowPath("Liste.Joueur%dS.Contenu.TXT_Nom", iRow).c_str(), sName.c_str());
            m_pScene->FillSublabel(RowPath("Liste.Joueur%d.Contenu.TXT_Nom", iRow).c_str(), sName.c_str());
        }
        if (pTarget && pStats->GetVehicle() == pTarget)
            iFound = i;
    }

    // The camera's target is the reference, because a re-sort may have moved the followed car to
    // another row. If the target is not in the list, or no row was followed yet, the first row is
    // taken and shown in full; an empty list leaves the index at -1.
    if (iFound >= 0 && m_iFollowedRow >= 0) {
        m_iFollowedRow = iFound;
    } else if (m_entries.empty()) {
        m_iFollowedRow = iFound;
    } else {
        m_iFollowedRow = 0;
        SelectTarget(false);
    }

    if (m_iFollowedRow >= 0)
        Hold(Clip(m_pScene.Get(), RowPath("Liste.Joueur%dS", m_iFollowedRow + kFirstCarRow)), "idle");
    // The ends of the list have nowhere to go, so the top row loses its up arrow and the last its
    // down arrow. The top row is named here as 2 outright, not through kFirstCarRow, so the two
    // must be changed together.
    SetArrow("Liste.Joueur2S.Contenu.Fleche_H", false);
    SetArrow(RowPath("Liste.Joueur%dS.Contenu.Fleche_B", int(m_entries.size()) + kFirstCarRow - 1).c_str(), false);
    // The rows below the last car are stopped, or a shorter list would still show players of the
    // former one.
    for (int iRow = int(m_entries.size()) + kFirstCarRow; iRow <= kLastRow; ++iRow)
        StopRow(iRow);
}

// Only the pointer changes. The key stays, so the entry keeps its place in the order.
void QorSpectatorMenu::UpdateListEntry(Va2VehicleRaceStats* pStats, Va2VehicleRaceStats* pNewStats)
{
    for (Entry& entry : m_entries)
        if (entry.pStats == pStats)
            entry.pStats = pNewStats;
}

void QorSpectatorMenu::RefreshPlayerList()
{
    if (m_entries.empty())
        return;
    // The preview panels are filled with the current car before the followed row can change, so
    // they hold the car being left when the full selection plays its change.
    SelectTarget(true);
    const Va2VehicleRaceStats* pFollowed = FollowedStats();
    bool bNeedTarget = !IsSelectable(pFollowed);
    // a player who left goes from the list at once, followed or not
    const bool bSomeoneLeft = std::any_of(m_entries.begin(), m_entries.end(),
                                          [this](const Entry& entry) { return !IsInSession(entry.pStats); });

    bool bFirstFound = false;
    for (int i = 0; i < int(m_entries.size()); ++i) {
        const int iRow = i + kFirstCarRow;
        const bool bRacing = IsSelectable(m_entries[size_t(i)].pStats);
        // The arrows are set in one pass. The first racing row gets only a down arrow and later
        // ones both; a row out of the race takes back the down arrow of a racing row just above
        // it. With two racing cars and then a finished one, the third step clears the second car's
        // arrow.
        if (bRacing && !bFirstFound) {
            bFirstFound = true;
            SetArrow(RowPath("Liste.Joueur%dS.Contenu.Fleche_H", iRow).c_str(), false);
            SetArrow(RowPath("Liste.Joueur%dS.Contenu.Fleche_B", iRow).c_str(), true);
            // A followed car that finished or left gives way to the first racing row. Only the
            // index moves here; the full selection waits until the loop is over, because it can
            // change the entries.
            if (bNeedTarget) {
                StopClip(Clip(m_pScene.Get(), RowPath("Liste.Joueur%dS", m_iFollowedRow + kFirstCarRow)));
                m_iFollowedRow = i;
            }
        } else if (bRacing) {
            SetArrow(RowPath("Liste.Joueur%dS.Contenu.Fleche_H", iRow).c_str(), true);
            SetArrow(RowPath("Liste.Joueur%dS.Contenu.Fleche_B", iRow).c_str(), true);
        } else if (bFirstFound && i > 0 && IsSelectable(m_entries[size_t(i - 1)].pStats)) {
            SetArrow(RowPath("Liste.Joueur%dS.Contenu.Fleche_B", iRow - 1).c_str(), false);
        }
    }
    SetArrow(RowPath("Liste.Joueur%dS.Contenu.Fleche_B", int(m_entries.size()) + kFirstCarRow - 1).c_str(), false);

    // If nobody is left to follow, the index stays where it is, and the list is rebuilt only if a
    // player has left.
    if (bNeedTarget && bFirstFound) {
        SelectTarget(false);
        RebuildPlayerList();
    } else if (bSomeoneLeft) {
        RebuildPlayerList();
    }
}

// ---- The followed car -----------------------------------------------------------------------

void QorSpectatorMenu::SelectTarget(bool bPreview)
{
    Va2VehicleRaceStats* pStats = FollowedStats();
    Va2Vehicle* pVehicle = pStats ? pStats->GetVehicle() : nullptr;
    if (!pVehicle || !m_pScene)
        return;
    const Game::NetworkManager* pNetwork = Network();
    const Game::NetworkManager::Slot* pSlot = pNetwork ? pNetwork->GetSlot(SlotOf(pStats)) : nullptr;

    if (!bPreview) {
        m_pScene->AutoPlay("change");
        Va2CameraModeMgr* pCameras = Va2CameraModeMgr::s_pInstance;
        if (!pCameras || pCameras->GetTargetVehicle() != pVehicle) {
            const std::u16string sName = pSlot ? Core::Utf8ToWide(pSlot->sPlayerName) : std::u16string();
            m_pScene->FillSublabel("NomJoueur.TXT_Nom", sName.c_str());
            if (Graphics::HudNode* pDriver = m_pScene->GetChild("NomJoueur")) {
                pDriver->ClearDummy("Drapeau_Joueur");
                // The last entry of the nationality list is left out as well as values outside it,
                // so such a player has a name but no flag.
                if (pSlot && pSlot->iNationality >= 0 && pSlot->iNationality < int(QorNationality::kEntryCount) - 1) {
                    const char* pFlag = QorNationality(pSlot->iNationality).GetName();
                    pDriver->AddSkin("Drapeau_Joueur", kFlagsPath, pFlag, Graphics::HC_HUDCOORDS_0,
                                     Graphics::PIVOT_TOP_LEFT, Graphics::PIVOT_TOP_LEFT);
                }
            }
            // a car whose full model was loaded before is swapped in again; the list then
            // follows that model's statistics
            QorRaceManager* pManager = Races();
            // Without a race manager the iterator is only a placeholder. It is never compared,
            // because pManager is tested first in the next statement.
            const auto it = pManager ? std::find(pManager->m_aVehicles.begin(), pManager->m_aVehicles.end(), pVehicle)
                                     : std::vector<Va2Vehicle*>::iterator();
            int iPosition = pManager && it != pManager->m_aVehicles.end()
                                ? static_cast<int>(it - pManager->m_aVehicles.begin())
                                : -1;
            // a full model put back since stands for the light car now in its place
            for (size_t i = 0; pManager && iPosition < 0 && i < pManager->m_aVehicles.size(); ++i)
                if (pManager->m_aVehicles[i] && pManager->m_aVehicles[i]->m_iNetworkIndex == pVehicle->m_iNetworkIndex)
                    iPosition = static_cast<int>(i);
            if (pManager && pManager->GetSpectatorSubstitute(iPosition)) {
                pManager->ReplaceSpectatorFollowedCar(pVehicle->m_iNetworkIndex);
                // Read again by position, since the replacement may have put another vehicle in
                // this place. The position still holds while the old pointer may not.
                Va2Vehicle* pNow = pManager->m_aVehicles[static_cast<size_t>(iPosition)];
                if (pNow && pNow != pVehicle && pNow->m_pRaceStats)
                    UpdateListEntry(pStats, pNow->m_pRaceStats);
                // The entry may now point to the other model's statistics, so the pointer is
                // fetched again; the HUD and the panels below then show the car that is really on
                // the track.
                pStats = FollowedStats();
            } else if (pCameras) {
                pCameras->SetTarget(pVehicle);
            }
            QorHUD::ShowProgressForVehicle(dynamic_cast<const QorVehicleRaceStats*>(pStats));
        }
    }

    const char* pPanel = bPreview ? "Voiture0" : "Voiture";
    const QorRaceManager* pRaces = Races();
    const TeamData* pTeam = pRaces && pSlot ? pRaces->GetTeamDataByIndex(static_cast<uint32_t>(pSlot->iTeamIndex))
                                            : nullptr;
    const CarData* pCar = pTeam ? pTeam->m_pCar : nullptr;
    if (Graphics::HudNode* pNode = m_pScene->GetChild(pPanel)) {
        pNode->ClearDummy("Voiture");
        if (pCar)
            pNode->AddSkin("Voiture", kCarsPath, pCar->m_sSkin.c_str(), Graphics::HC_HUDCOORDS_0,
                           Graphics::PIVOT_TOP_LEFT, Graphics::PIVOT_TOP_LEFT);
        // Without team or car data the picture stays empty and both names are filled with text id
        // 0.
        const int iMakerId = pCar && pCar->m_pConstructor ? pCar->m_pConstructor->m_iNameId : 0;
        pNode->FillSublabel("TXT_Constructeur", iMakerId);
        pNode->FillSublabel("TXT_Voiture", pCar ? pCar->m_iNameId : 0);
    }
    ShowStatistics(bPreview);
}

// Turns metres per second into km/h and takes off 0.35 before the conversion to an integer: 25 m/s
// is 90 km/h and 89.65 goes into the conversion.
int QorSpectatorMenu::DisplaySpeed(float fSpeed) { return Math::ToIntegerClamped<int>(fSpeed * 3.6f - 0.35f); }

// The steering clip has two runs of frames, one for each direction. Zero and positive input use 2
// to 102: 0 gives 2, 0.5 gives 52 and 1 gives 102. Negative input uses the second run: -0.5 gives
// 153 and -1 gives 203. The clamps keep input beyond 1 or -1 inside its own run.
int QorSpectatorMenu::SteeringFrame(float fSteer)
{
    const long s = std::lround(-fSteer * 100.f);
    if (s <= 0)
        return static_cast<int>(std::clamp(2 - s, 2L, 102L));
    return static_cast<int>(std::clamp(s + 103, 103L, 203L));
}

void QorSpectatorMenu::ShowStatistics(bool bPreview)
{
    const Va2VehicleRaceStats* pStats = FollowedStats();
    if (!pStats || !m_pScene)
        return;
    Graphics::HudNode* pPanel = m_pScene->GetChild(bPreview ? "Statistiques0" : "Statistiques");
    if (!pPanel)
        return;
    pPanel->FillSublabel("TXT_VitesseActuelle_T", Text("SPECTATOR_CURRENTSPEED").c_str());
    pPanel->FillSublabel("TXT_Distance_T", Text("SPECTATOR_DISTANCE").c_str());
    pPanel->FillSublabel("TXT_VitesseActuelle",
                         WSprintf(u"%d %ls", DisplaySpeed(pStats->m_fSpeed), Text("GAMEHUD_SPEED").c_str()).c_str());
    // The distance is shown in kilometres to three decimals: with a lap of 8000 m and 5500 m left,
    // 2500 m are driven and 2.500 is written.
    const float fKm = Driven(*pStats, LapLength(CurrentRace())) / 1000.f;
    pPanel->FillSublabel("TXT_Distance",
                         WSprintf(u"%.3f %ls", double(fKm), Text("DISTANCE_UNIT_KM").c_str()).c_str());
    ShowControls(pStats->GetVehicle());
}

// Reads the pedals and the wheel from the vehicle's drive data, so the clips show what the physics
// is given. A pedal's input from 0 to 1 selects frame 2 to 102, so half throttle is frame 52. A
// vehicle without its drive leaves the clips as they are.
void QorSpectatorMenu::ShowControls(Va2Vehicle* pVehicle)
{
    const Vehicle::PxVehicleDrive4W* pDrive =
        pVehicle && pVehicle->m_pVehicleSDK ? pVehicle->m_pVehicleSDK->m_pVehicle : nullptr;
    if (!pDrive || !m_pScene)
        return;
    const auto Input = [pDrive](uint32_t i) { return pDrive->mDriveDynData.getAnalogInput(i); };
    if (Graphics::FlashRenderer* pClip = Clip(m_pScene.Get(), "Controles.Controles.Accelerate"))
        pClip->GotoFrame(static_cast<int>(std::lround(Input(0) * 100.f)) + 2);
    if (Graphics::FlashRenderer* pClip = Clip(m_pScene.Get(), "Controles.Controles.Brake"))
        pClip->GotoFrame(static_cast<int>(std::lround(Input(1) * 100.f)) + 2);
    if (Graphics::FlashRenderer* pClip = Clip(m_pScene.Get(), "Controles.Controles.HandBrake")) {
        // The handbrake has just two poses, split at 0.5. The frame test stops the movement from
        // being asked for again once the pose is reached.
        const char* pPose = Input(2) > 0.5f ? "used_end" : "used_start";
        if (pClip->GetCurrentFrame() != pClip->GetLabelFrame(pPose))
            pClip->SmoothGoto(pPose);
    }
    if (Graphics::FlashRenderer* pClip = Clip(m_pScene.Get(), "Controles.Controles.Steering"))
        pClip->GotoFrame(SteeringFrame(Input(4)));
}

// ---- Every frame ----------------------------------------------------------------------------

std::u16string QorSpectatorMenu::FormatGap(const Va2VehicleRaceStats& stats, const Va2VehicleRaceStats& leader,
                                           float fLapLength, int iRaceTimeMs)
{
    const float fLeaderDistance = fLapLength - leader.GetRemainingDistance();
    // Before the leader has covered any distance there is nothing to compare, and the estimate
    // below would divide by zero, so the text stays empty.
    if (fLeaderDistance <= 0.f)
        return std::u16string();
    const int iLeaderTime = leader.IsFinished() && HasFinalTime(leader) ? leader.GetTotalTime() : 0;
    if (stats.IsFinished()) {
        if (!HasFinalTime(stats))
            return Text("INFO_POS_DNF");
        if (&stats == &leader)
            return Time(stats.GetTotalTime());
        // Between two finished cars the gap is exact: 203500 against the leader's 200000 gives
        // 3500 ms.
        return u"+" + Time(stats.GetTotalTime() - iLeaderTime);
    }
    // For a car still racing the gap is an estimate: the distance behind, driven at the leader's
    // average speed over the race time. With the leader at 5000 m, this car at 4500 m and 100000
    // ms gone, it is 500 * 100000 / 5000, or 10000 ms.
    const float fBehind = (fLeaderDistance - Driven(stats, fLapLength)) * float(iRaceTimeMs) / fLeaderDistance;
    int iGap = static_cast<int>(fBehind);
    // Once the leader is home his distance no longer grows, so the time since his finish is added:
    // a finish at 200000 ms and a clock at 210000 add 10000.
    if (leader.IsFinished())
        iGap += iRaceTimeMs - iLeaderTime;
    return u"+" + Time(iGap);
}

void QorSpectatorMenu::RefreshRows()
{
    const QorRace* pRace = CurrentRace();
    const Va2VehicleRaceStats* pLeader = pRace ? pRace->GetRankedStats(0) : nullptr;
    const float fLapLength = LapLength(pRace);
    const int iRaceTime = pRace ? pRace->GetRaceTime() : 0;
    for (int i = 0; i < int(m_entries.size()); ++i) {
        const Va2VehicleRaceStats* pStats = m_entries[size_t(i)].pStats;
        const int iRow = i + kFirstCarRow;
        // Ranks count from 0, so the leader shows 1. The number is the live rank while the row's
        // place follows its key, so it can change before the row moves.
        const std::u16string sPosition = WSprintf(u"%d", pStats->GetRank() + 1);
        if (i < int(m_markers.size()) && m_markers[size_t(i)].pRank)
            m_markers[size_t(i)].pRank->SetText(sPosition);
        const std::u16string sGap = pLeader ? FormatGap(*pStats, *pLeader, fLapLength, iRaceTime) : std::u16string();
        // Each car has two clips, a plain one and a highlighted one marked S. Both get the same
        // texts every frame, so the highlighted one is up to date when the selection reaches it,
        // but only the followed row's is left running.
        for (const bool bSelected : {false, true}) {
            Graphics::FlashRenderer* pRowClip =
                Clip(m_pScene.Get(), RowPath(bSelected ? "Liste.Joueur%dS" : "Liste.Joueur%d", iRow));
            if (!pRowClip)
                continue;
            pRowClip->FillSublabel("Contenu.TXT_Position", sPosition.c_str());
            pRowClip->FillSublabel("Contenu.TXT_Retard", sGap.c_str());
            pRowClip->FillSublabel("Contenu.TXT_Retard_S", sGap.c_str());
            Hold(Clip(pRowClip, "Contenu"), bSelected ? "selection" : "idle");
            if (!bSelected)
                Hold(pRowClip, "idle");
            else if (i != m_iFollowedRow)
                pRowClip->Stop();
        }
    }
}

int QorSpectatorMenu::Manage()
{
    QorRace* pRace = CurrentRace();
    if (m_pScene && pRace)
        m_pScene->FillSublabel("Liste.Joueur1.Contenu.TXT_Temps", Time(pRace->GetRaceTime()).c_str());

    Graphics::SkinsetPtr pLegend;
    Graphics::GetSkinsetManager()->Load(kLegendPath, pLegend);
    const Graphics::Skinset* pSkins = pLegend ? pLegend->Get() : nullptr;
    bool bOutOfOrder = false;
    for (int i = 0; i < int(m_entries.size()); ++i) {
        const Entry& entry = m_entries[size_t(i)];
        if (i < int(m_markers.size()) && m_markers[size_t(i)].pSkin && pSkins) {
            const SkinRecord& record = i == m_iFollowedRow ? m_targetSkin : m_opponentSkin;
            // The skin is set only when it differs from the one shown, so a marker changes when
            // the followed row does and not every frame.
            if (const Graphics::SkinDefinition* pSkin = pSkins->FindSkin(record.sSprite);
                pSkin && m_markers[size_t(i)].pSkin->GetSkinName() != pSkin->sName)
                m_markers[size_t(i)].pSkin->SetSkin(pLegend, *pSkin);
        }
        // Compared before RefreshPlayerList, which may rebuild the entries and so make the
        // references taken here invalid.
        bOutOfOrder = bOutOfOrder || entry.iKey != entry.pStats->GetRank();
    }

    RefreshPlayerList();

    if (bOutOfOrder) {
        // Only an unbroken spell of wrong order adds up, since one frame in order sets the timer
        // back to 0. Two cars that swap places for a moment therefore don't make the rows jump.
        m_fResortTimer += QMUGameContext::GetUnmodifiedTime();
        if (m_fResortTimer >= kResortDelay)
            RebuildPlayerList();
    } else {
        m_fResortTimer = 0.f;
    }

    RefreshRows();
    if (!m_entries.empty())
        ShowStatistics(false);

    if (m_pMiniMap)
        if (const QMUCamera* pCamera = QMUCamera::GetInstance(0)) {
            // The map is shifted by the x and y of the camera's position, so it moves with the
            // view rather than with a car.
            const Math::Vector3& vAt = pCamera->GetMatrix().translation;
            m_pMiniMap->SetOffset(Math::Vector2(vAt.x, vAt.y));
        }
    return 0;
}

// ---- Actions --------------------------------------------------------------------------------

void QorSpectatorMenu::MoveTarget(int iStep)
{
    // Moves one row at a time and refuses to go past either end or onto a car that can't be
    // followed; it doesn't skip over such a car to the next.
    const int iNext = m_iFollowedRow + iStep;
    if (m_iFollowedRow < 0 || iNext < 0 || iNext >= int(m_entries.size()) ||
        !IsSelectable(m_entries[size_t(iNext)].pStats))
        return;
    // The preview must be filled while the index still names the old car. Only then does the
    // highlight move, and the full selection brings in the new one.
    SelectTarget(true);
    StopClip(Clip(m_pScene.Get(), RowPath("Liste.Joueur%dS", m_iFollowedRow + kFirstCarRow)));
    m_iFollowedRow = iNext;
    if (Graphics::FlashRenderer* pRow = Clip(m_pScene.Get(), RowPath("Liste.Joueur%dS", iNext + kFirstCarRow)))
        pRow->AutoPlay(iStep > 0 ? "bas" : "haut");
    SelectTarget(false);
}

void QorSpectatorMenu::NextTarget() { MoveTarget(1); }

void QorSpectatorMenu::PreviousTarget() { MoveTarget(-1); }

void QorSpectatorMenu::CycleCarView()
{
    const QorRace* pRace = CurrentRace();
    const QorVehicleRaceStats* pStats = pRace ? pRace->GetLocalPlayerRaceStats() : nullptr;
    Va2Vehicle* pVehicle = pStats ? pStats->GetVehicle() : nullptr;
    GameServices::Actor* pActor = pVehicle ? pVehicle->GetOwner() : nullptr;
    auto* pViews = pActor ? GameServices::GetComponent<QorGameCameraViews>(pActor) : nullptr;
    auto* pCar = dynamic_cast<QorVehicle*>(pVehicle);
    if (!pViews || !pCar)
        return;
    pCar->SetCameraView(pViews->SelectNextView());
}

// Goes round three views: the spectator scene, the race HUD alone, and nothing at all. The scene
// is unlinked rather than stopped, and the member keeps it alive until the third step puts it back
// under the root.
void QorSpectatorMenu::CycleInterface()
{
    QMUGuiManager* pGui = QMUGuiManager::GetInstance();
    switch (m_iInterfaceMode) {
    case INTERFACE_SPECTATOR:
        if (m_pScene)
            m_pScene->Unlink();
        pGui->ShowHud(true);
        m_iInterfaceMode = INTERFACE_HUD;
        break;
    case INTERFACE_HUD:
        pGui->ShowHud(false);
        m_iInterfaceMode = INTERFACE_NONE;
        break;
    default:
        // the scene hangs under the HUD root: showing it again needs that root shown
        pGui->ShowHud(true);
        if (m_pScene && pGui->GetHudRootNode())
            pGui->GetHudRootNode()->AddNode(m_pScene.Get());
        m_iInterfaceMode = INTERFACE_SPECTATOR;
        break;
    }
}
