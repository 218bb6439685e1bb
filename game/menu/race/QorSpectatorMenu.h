#pragma once
// The screen of a player who watches a network race: the cars still in the race with their
// position and gap to the leader, the followed car (the cameras target it) with its driver,
// flag, car, speed, distance and live pedals and steering, and the stage map with a marker
// per car. The race builds it with the level's objects and opens it for a spectator.
#include "game/menu/race/QorSpectatorMiniMap.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/QMUMenuBase.h"

#include <cstdint>
#include <string>
#include <vector>

class Va2Vehicle;
class Va2VehicleRaceStats;

class QorSpectatorMenu : public QMUMenuBase {
public:
    static constexpr const char* kScenePath = "DATA:/GUI_QOR5/FLASH/Ingame/Spectateur_Informations.FLS";
    static constexpr const char* kFlagsPath = "DATA:/GUI_QOR5/Textures/Menus/Drapeaux.psk";
    static constexpr const char* kCarsPath = "DATA:/GUI_QOR5/TEXTURES/MENUS/PILOTAGE_VOITURES.PSK";
    static constexpr const char* kMiniMapFormat = "DATA:/GUI_QOR5/TEXTURES/INGAME/MINIMAPS/MINIMAP_%s.PTX";
    static constexpr const char* kPixelPath = "DATA:/GUI_QOR5/TEXTURES/INGAME/MINIMAPS/Pixel.PTX";
    static constexpr const char* kLegendPath = "DATA:/GUI_QOR5/TEXTURES/INGAME/MINIMAPS/LEGENDE.PSK";
    static constexpr const char* kFontPath = "DATA:/FONTS/Hit_the_Road.FNT";
    static constexpr const char* kEffectPath = "DATA:/Effects/MINIMAP.PFX";
    // Input events of the actions (the engine's numbers).
    static constexpr uint32_t kInputCycleView = 43;
    static constexpr uint32_t kInputPreviousTarget = 18;
    static constexpr uint32_t kInputNextTarget = 19;
    static constexpr int kHeaderRow = 1;   // the race time
    static constexpr int kFirstCarRow = 2; // cars take rows 2 and up
    static constexpr int kLastRow = 8;
    static constexpr int kMaxCars = kLastRow - kFirstCarRow + 1;
    static constexpr int kSessionSlots = 8;
    static constexpr float kResortDelay = 2.f; // s the ranks may stay out of order
    static constexpr float kRankTextSize = 25.f;

    enum InterfaceMode { INTERFACE_SPECTATOR = 0, INTERFACE_HUD = 1, INTERFACE_NONE = 2 };

    struct Entry {
        int iKey = 0;                          // the list is kept in ascending key order
        Va2VehicleRaceStats* pStats = nullptr; // not owned: the car's component
    };
    struct Marker {
        Brenmor::StrongPtr<Brenmor::Graphics::HudPanel> pSkin;
        Brenmor::Graphics::HudTextLabel* pRank = nullptr; // child of pSkin
    };
    // A skin of the map legend: its sprite and texture rectangle.
    struct SkinRecord {
        std::string sSprite = "Default";
        float afRect[4] = {0.f, 0.f, 1.f, 1.f};
    };

    QorSpectatorMenu();
    ~QorSpectatorMenu() override;

    // Scene, resources, bindings, stage map (when the level's rally has one) and legend;
    // 0 or the first failing status.
    int Init();
    void Open() override;
    void Close() override;
    int Manage() override;

    // Whether the followed car needs replacing (finished, or its player left); fixes the rows'
    // arrows and, when needed, follows the first car still racing.
    void RefreshPlayerList();
    // The cars of the session's racing slots in rank order, and the rows and markers they fill.
    void RebuildPlayerList();
    // The followed car's panels; bPreview fills the outgoing panels of the change animation only.
    void SelectTarget(bool bPreview);
    void ShowStatistics(bool bPreview);
    void ShowControls(Va2Vehicle* pVehicle);
    void RefreshRows();
    // Re-points the entry of one car's statistics to another's.
    void UpdateListEntry(Va2VehicleRaceStats* pStats, Va2VehicleRaceStats* pNewStats);

    void NextTarget();
    void PreviousTarget();
    void CycleCarView();
    void CycleInterface();
    // Cancel: the prompt back to the main menu.
    void AskReturnMain();

    // The gap of a car to the leader as the rows show it (empty before the leader drove).
    static std::u16string FormatGap(const Va2VehicleRaceStats& stats, const Va2VehicleRaceStats& leader,
                                    float fLapLength, int iRaceTimeMs);
    // km/h shown for a speed in m/s.
    static int DisplaySpeed(float fSpeed);
    // The steering gauge's frame for the drive's steer input.
    static int SteeringFrame(float fSteer);

    int GetFollowedRow() const { return m_iFollowedRow; }
    int GetInterfaceMode() const { return m_iInterfaceMode; }
    float GetResortTimer() const { return m_fResortTimer; }
    const std::vector<Entry>& GetEntries() const { return m_entries; }
    const std::vector<Marker>& GetMarkers() const { return m_markers; }
    Brenmor::Graphics::FlashRenderer* GetScene() const { return m_pScene.Get(); }
    QorSpectatorMiniMap* GetMiniMap() const { return m_pMiniMap.Get(); }
    Brenmor::Graphics::HudNode* GetLegend() const { return m_pLegend.Get(); }
    const SkinRecord& GetOpponentSkin() const { return m_opponentSkin; }
    const SkinRecord& GetTargetSkin() const { return m_targetSkin; }

private:
    int BuildMiniMap();
    void BuildLegend();
    Va2VehicleRaceStats* FollowedStats() const;
    bool IsSelectable(const Va2VehicleRaceStats* pStats) const;
    // The car's player is still in the session (not gone since the race began).
    bool IsInSession(const Va2VehicleRaceStats* pStats) const;
    void InsertEntry(int iKey, Va2VehicleRaceStats* pStats);
    void StopRow(int iRow);
    void SetArrow(const char* pPath, bool bShown);
    void MoveTarget(int iStep);

    int m_iFollowedRow = -1; // index in the list; -1 when none
    Brenmor::Graphics::FlashRendererPtr m_pScene;
    int m_iInterfaceMode = INTERFACE_SPECTATOR;
    Brenmor::StrongPtr<QorSpectatorMiniMap> m_pMiniMap; // null when the stage has no map
    float m_fResortTimer = 0.f; // s the ranks have been out of order
    std::vector<Entry> m_entries;
    std::vector<Marker> m_markers; // one per race vehicle
    SkinRecord m_opponentSkin;
    SkinRecord m_targetSkin;
    Brenmor::StrongPtr<Brenmor::Graphics::HudNode> m_pLegend;
    Brenmor::StrongPtr<Brenmor::Graphics::HudNode> m_apLegendMarkers[2]; // start and finish
};
