#pragma once
// The game's in-race HUD over the racing library's HUD base. No properties. It loads the
// HUD's scenes, keeps a handle on every node it animates and each frame drives them from
// the race state, the followed car and its race statistics: the countdown, the chrono with
// splits and penalties, speed, gear and tachometer (and the in-car display), the progress
// bar with the player arrows, the car damage schematic, the wrong-way warning with its
// fade, the rewind counters, the ranking board and the podiums. Nothing is drawn: tests and
// scripts read the nodes' texts and animations.
//
// The work is spread over several files, one per element: QorHUD.cpp (life cycle, frame
// dispatch, countdown, wrong way, rewind), QorHUDChrono.cpp, QorHUDSpeed.cpp,
// QorHUDOptions.cpp, QorHUDProgress.cpp, QorHUDSchematic.cpp, QorHUDPodium.cpp, and the
// ranking board in QorHUDRanking.h/.cpp.
#include "game/hud/QorHUDBonusMalus.h"
#include "game/hud/QorHUDPaceNotes.h"
#include "game/hud/QorHUDRanking.h"
#include "game/hud/QorHUDReplayableElement.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/HudList3D.h"
#include "platform/gui/HudWidgets.h"
#include "platform/math/Color.h"
#include "runtime/racing/hud/Va2BaseHUD.h"

#include <array>
#include <mutex>
#include <string>
#include <vector>

class QorRace;
class QorVehicleRaceStats;
struct QorRacePlayer;

namespace Brenmor::Graphics {
class HudList3D;
class GraphNode;
}

// The HUD options (one bit per element, the low six bits of the profile's value).
enum QorHudOptionItem {
    eHudOptionItemSpeedometer = 0,
    eHudOptionItemTimer = 1,
    eHudOptionItemDamages = 2,
    eHudOptionItemProgressBar = 3,
    eHudOptionItemPaceNotes = 4,
    eHudOptionItemCountdown = 5,
    eHudOptionItemCount = 6,
};

class QorHUD : public Va2BaseHUD {
    QMU_DECLARE_COMPONENT(QorHUD, Va2BaseHUD)

public:
    using FlashPtr = Brenmor::Graphics::FlashRendererPtr;
    using NodePtr = Brenmor::Graphics::HudNodePtr;
    using LabelPtr = Brenmor::StrongPtr<Brenmor::Graphics::HudTextLabel>;

    static constexpr float kWrongWayFadeMax = 2.f; // s
    static constexpr int kSectorCount = 5;
    static constexpr int kArrowCount = 8;
    static constexpr const char* kZeroTime = "00'00\"000";
    // Scenes and resources the HUD builds from.
    static constexpr const char* kCountdownScene = "DATA:/GUI_QOR5/FLASH/HUD/HUD_COUNTDOWN.FLS";
    static constexpr const char* kHudScene = "DATA:/GUI_QOR5/FLASH/HUD/HUD.FLS";
    static constexpr const char* kPenaltyMessageScene = "DATA:/GUI_QOR5/FLASH/MENUS/ELEMENT_BTN_LARGE.FLS";
    static constexpr const char* kNavigationSkinset = "DATA:/GUI_QOR5/FLASH/HUD/PACENOTES/QOR5_HUD_NAVIGATION.PSK";
    static constexpr const char* kFontPath = "DATA:/FONTS/QOR_Clean_Roman.FNT";
    static constexpr const char* kLoaderScene = "DATA:/GUI_QOR5/Flash/PARTAGES/ELEMENT_CHARGEMENT.FLS";
    static constexpr const char* kMalusBonusScene = "DATA:/GUI_QOR5/Flash/Hud/Element_MalusBonus.fls";
    static constexpr const char* kModifiersSkinset = "DATA:/GUI_QOR5/Textures/Menus/Defis_Modificateurs.psk";
    // A car's "CockpitHud" names its in-car display scene in this folder.
    static constexpr const char* kCockpitScenePattern = "DATA:/GUI_QOR5/FLASH/HUD/COCKPIT/%s.FLS";
    static constexpr float kMaxEngineSpeed = 6000.f; // rpm, the tachometer's end
    static constexpr int kSnapshotInputEvent = 120;  // the car schematic's key
    static constexpr float kPenaltyMessageTime = 2.f; // s the respawn penalty message stays
    static constexpr int kRespawnPenaltySeconds = 5;

    QorHUD(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorHUD() override;

    // The HUD of the stage, or null.
    static QorHUD* GetInstance();
    // A callback that runs the action on the HUD of the moment, or does nothing once the
    // HUD is gone (timed events and animation ends may outlive it).
    static Brenmor::CallbackPtr MakeCallback(void (*action)(QorHUD&));

    // ---- life cycle and frame (QorHUD.cpp) ----
    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    int Start(Brenmor::Game::GameContext& context) override;
    int Stop(Brenmor::Game::GameContext& context) override;
    int Manage(Brenmor::Game::GameContext& context) override;
    int PostUpdate(Brenmor::Game::GameContext& context) override;
    void OnRaceReset() override;

    int BuildCountdown();
    int BuildHudScene();
    int BuildWrongWay();
    // First frame of the race's countdown state.
    void OnCountdownStart();
    // Starts the countdown once: the race's timer gets the countdown's length and runs.
    void UpdateCountdown();
    // Seconds the countdown lasts (the countdown scene's animation when there is one).
    float GetCountdownLength() const;
    int UpdateRacing(float fDeltaSeconds);
    void UpdateFinished();
    void UpdateReplay();
    void UpdateWrongWay(float fDeltaSeconds);
    void UpdateRewind();
    // Follows the race statistics (null: none); the in-car anchor is looked for again.
    void FollowStats(QorVehicleRaceStats* pStats);
    // The "FadeToColor" post-process of the wrong-way warning (headless: its state only).
    void SetFadeEnabled(bool bEnabled);
    // Builds the hot-seat car loader in the loader 3D list.
    int BuildHotSeatLoader();
    // Preloads the scene and skinset of the bonus and malus panels.
    void PreloadResources();

    // ---- options (QorHUDOptions.cpp) ----
    // The profile's HUD options value (all on without a profile).
    static uint32_t GetHudOptions();
    static bool IsOptionOn(QorHudOptionItem eItem);
    static void ApplyHudOptions(uint32_t uOptions);

    // ---- chrono, splits and penalties (QorHUDChrono.cpp) ----
    // The split text of a gap to the leader (s; the sign goes to "TXT_PlusMinus") and the
    // penalty text (ms, shown in whole seconds).
    static std::u16string FormatSplit(float fGapSeconds);
    static std::u16string FormatPenalty(int iPenaltyMs);
    int BuildChrono();
    int BuildNetworkChrono();
    void UpdateChrono();
    // The chrono labels show a time (ms; below 1 the zero time).
    void ShowChronoTime(int iTimeMs);
    void CrossCheckpoint();
    // The checkpoint times (ms) of the player's best finished run of this stage, null
    // without one; and keeping this run's when it finished faster.
    const int* GetBestRunTimes() const;
    void KeepFinishedRun();
    void PlaySplitResult(bool bAhead);
    void RefreshPenaltyDisplay();
    static void UpdatePenaltyDisplay();
    static void ShowRespawnPenalty();
    void UpdateNetworkCountdowns();

    // ---- speed, gear, tachometer, in-car display (QorHUDSpeed.cpp) ----
    // The speed text of a speed in m/s (km/h, negative speeds as 0) and the gear text
    // (0 reverse "R", 1 neutral "N" or nothing with an automatic box, n + 1 "n").
    static std::u16string FormatSpeed(float fSpeed);
    static std::u16string FormatGear(int iGear, bool bAutomatic);
    int BuildSpeedometer();
    void UpdateSpeedGearRpm();
    void ResetGearLabel();
    static int Build3DSpeedChronoList();
    static void Release3DSpeedChronoList();
    static void Set3DListVisible(bool bShow);
    void UpdateInCarDisplay();

    // ---- progress bar and player arrows (QorHUDProgress.cpp) ----
    int BuildProgressBar();
    int BuildHotSeatPlayer();
    // The arrow of a race player (by position) on the gauge of a sector; sectors past the
    // five gauges show none.
    void ShowSectorArrow(int iCompetitor, int iSector);
    // First frame of the countdown: the snapshot mark of the current sector, the hot-seat
    // panel and the arrows of the ghost, the earlier hot-seat players or the network cars.
    void StartProgressBar();
    // Each racing frame of a car with a stage spline: the current gauge and the arrows.
    void UpdateProgress();
    // Fraction of the stage (0..1) of a car at a spline distance that validated iValidated
    // checkpoints, between the distances of its last checkpoint and the next one.
    static float StageProgress(float fDistance, float fFrom, float fTo, int iValidated, int iCheckpointCount);
    // Fraction of the stage (0..1) an earlier hot-seat player had driven at the race time,
    // from its checkpoint times and final time (0 without a result).
    static float HotSeatProgress(int iRaceTime, const QorRacePlayer& player, int iCheckpointCount);
    static void PlaySnapshotUsed();
    static void MirrorProgressBar(Brenmor::Graphics::FlashRenderer* pRenderer,
                                  Brenmor::Graphics::FlashRenderer* const* apArrows);
    static void ShowProgressForVehicle(const QorVehicleRaceStats* pStats);

    // ---- car damage schematic (QorHUDSchematic.cpp) ----
    int BuildCarSchematic();
    static void ShowCarSchematic(QorHUD* pHud, bool bShow);
    static void CheckCriticalDamage(const QorVehicleRaceStats* pStats);
    static void UpdateCarSchematic(Brenmor::Graphics::FlashRenderer* pRenderer, QorHUD* pHud);
    // Counts the display down; at 0 the drawing hides unless the damage is critical.
    void UpdateCarSchematicTimer(float fDeltaSeconds);
    // Worn-out electronics: the part warnings go dark (the flag clears and the looping red
    // warnings of the drawing return to "idle") until the electronics are mended.
    void ResetPartWarnings();
    static Brenmor::Math::Color DamageRatioToColor(float fRatio);

    // ---- podiums (QorHUDPodium.cpp) ----
    static constexpr const char* kPlatesScenePath = "DATA:/GUI_QOR5/Flash/HUD/ELEMENT_PODIUM_RALLYPLATES.fls";
    // The end-of-stage menu's podium screens: the last rally played, the season's end.
    static void ShowRallyPodium();
    static void ShowSeasonPodium();
    // Takes the season row and the HUD root off the screen again.
    void HidePodium();
    // Each frame: the season row, while shown, runs right to left and starts over.
    void ScrollSeasonRallies(float fDeltaSeconds);
    // Keeps every rally's small plate, creates "SeasonRalliesStack" and loads the plates
    // scene; the stack's status, else the scene's.
    int BuildPodium();
    // The HUD with its root back on screen playing "podium"; null without a HUD root.
    static QorHUD* StartPodium();
    // "Element_Podium": idle, the place (0-based) and its animation.
    void PlayPodiumPlace(int iPlace);

    // ---- pace-note display (QorHUDPaceNotes.cpp) ----
    // Finds "Pacenotes" and its six slots; 0x10000 without "Pacenotes" or an "Indication".
    int BuildPaceNotes();
    // An empty sign panel showing the navigation skinset.
    Brenmor::StrongPtr<Brenmor::Graphics::HudPanel> CreatePaceNotePanel() const;
    // The co-driver calls a note: its signs join the queue (distances in m after the trigger,
    // one per sign). Without a HUD, with the option off or a sign count that does not match
    // the distances, nothing is shown.
    static void ShowPaceNotes(const std::vector<std::string>& signs, const Brenmor::Math::Vector3& triggerPos,
                              QorHUD* pHud, const std::vector<std::string>& texts, const std::vector<float>& distances);
    // The same for a note of the game's pace-note table, by its position in the table.
    static void OnPaceNoteTriggered(QorHUD* pHud, const std::vector<float>& distances,
                                    const Brenmor::Math::Vector3& triggerPos, int iNoteIndex);
    // What both entry points share: the option, the queue, the slots.
    void QueuePaceNotes(const std::vector<std::string>& signs, const Brenmor::Math::Vector3& triggerPos,
                        const std::vector<std::string>& texts, const std::vector<float>& distances);
    static void ResetPaceNotes();
    // After a respawn: the signs of triggers ahead of the followed car leave the queue.
    static void DropUnreachedPaceNotes();
    // The car's electronics are worn out: no sign shows until the slots are enabled again.
    static void DisablePaceNoteSlots();
    static void EnablePaceNoteSlots();
    // The car's wear effect on the display, with its electronics' wear ratio (0..1): worn out
    // (1) takes the signs off, below 0.5 lets them show again, in between nothing changes.
    static void OnPaceNoteWear(float fWearRatio);
    // Each frame of racing, replay and rally-school lessons: passed signs leave; returns 0.
    int UpdatePaceNotes();
    void ShowPaceNoteSlot(int iSlot, size_t uIndex);
    void SetPaceNoteSlotVisible(int iSlot, bool bVisible);
    // Slot iSlot shows the queued sign at uIndex (its skin, then ShowPaceNoteSlot).
    void FillPaceNoteSlot(int iSlot, size_t uIndex);
    // The wrong-way warning takes every sign off the screen and gives them back afterwards.
    void HidePaceNoteSlots();
    void ShowPaceNoteSlotsFromCursor();
    QorHUDPaceNotes m_paceNotes;
    std::vector<QorPaceNoteCall> m_paceNoteCalls; // the co-driver's calls, oldest first (at most kMaxCalls)

    // ---- opponent name tags (QorHUDNameTags.cpp): network races only ----
    static constexpr int kNameTagCount = 8;
    static constexpr const char* kNameTagFont = "DATA:/FONTS/QOR_Clean_Roman.FNT";
    struct NameTag {
        Brenmor::StrongPtr<Brenmor::Graphics::HudList3D> pList;
        Brenmor::StrongPtr<Brenmor::Graphics::HudTextLabel> pLabel;
    };
    // One tag per race car, named after its network slot's player; the first failing status.
    int BuildNameTags();
    // Puts the tags into the HUD item list the first time racing runs.
    void ShowNameTags();
    // Places, scales and shows or hides every tag for this frame.
    void UpdateNameTags();
    void HideNameTags();
    void ReleaseNameTags();
    // 0, 0x10000 without a 3D list, else the label's status.
    static int CreateNameTag(const char* pFont, float fSize, const Brenmor::Math::Color& color, NameTag& tag);
    // Tag scale for an opponent at that distance (m) from the player's car: 1.4 .. 3.
    static float NameTagScale(float fDistance);
    std::array<NameTag, kNameTagCount> m_aNameTags;
    bool m_bNameTagsAdded = false;

    // ---- bonus and malus points of a points challenge (QorHUDBonusMalus.cpp) ----
    // One stopped panel per kind, titled for the current event.
    int BuildBonusMalusPanels();
    // First frame of the countdown: the score panel of a weekly challenge with a score.
    void ShowScorePanel();
    int SetScorePoints(float fScore);
    // Running points of an action (negative: a malus); the kind's panel appears first.
    void UpdateBonusMalusPoints(float fPoints, QorHudEvent eKind);
    // The score before the action's points are added; the kind's panel leaves.
    void CommitBonusMalusPoints(float fScore, bool bBonus, QorHudEvent eKind);
    void AttachBonusMalusPanel(QorHudEvent eKind, bool bBonus);
    void OnBonusMalusPanelDone(QorHudEvent eKind);
    Brenmor::Graphics::FlashRenderer* GetBonusMalusPanel(QorHudEvent eKind) const;
    bool IsBonusMalusAttached(QorHudEvent eKind) const;

    // The followed car's statistics, the current race (null when none).
    QorVehicleRaceStats* GetFollowedStats() const { return m_pRaceStats; }
    static QorRace* GetCurrentRace();
    Brenmor::Graphics::FlashRenderer* GetHudRoot() const { return m_pHudRoot.Get(); }
    Brenmor::Graphics::FlashRenderer* GetCountdown() const { return m_pCountdown.Get(); }
    QorHUDRanking& GetRanking() { return m_ranking; }

    class InstanceCallback;

    // ---- state shared by the elements ----
    QorVehicleRaceStats* m_pRaceStats = nullptr; // of the car the HUD follows
    int m_iPreviousRaceState = 0;
    bool m_bCountdownStarted = false;
    float m_fSpeed = 0.f;       // m/s
    float m_fEngineSpeed = 0.f; // rpm
    int m_iGear = 1;            // 0 reverse, 1 neutral, n + 1 the nth gear
    float m_fWrongWayFadeTime = 0.f; // s, 0..kWrongWayFadeMax
    float m_fFadeGreyFactor = 1.f;
    Brenmor::Math::Color m_fadeColor{1.f, 1.f, 1.f, 1.f};
    int m_iFadePostProcess = -1; // index of "FadeToColor", -1 until found
    bool m_bFadeEnabled = false; // the fade post-process is on
    // The co-driver's radio works; worn-out electronics break it and the voice becomes a crackle.
    bool m_bCopilotRadio = true;
    // The drawing loops its red warning on parts about to fail only while this is set; worn-out
    // electronics clear it.
    bool m_bPartWarnings = true;
    float m_fFadeBlend = 1.f;    // its "fBlend": 1 - fade time / fade maximum
    bool m_b3DListVisible = false; // the in-world 3D list, shown in the cockpit views
    int m_iDisplayedSector = 0;
    std::array<bool, kSectorCount> m_abSectorResults{true, true, true, true, true};
    // The race's own time (ms since the lap start) at each checkpoint of this run, as the
    // splits were shown; offered to the profile as a best run at the finish.
    std::array<int, 16> m_aiRunCheckpointTimes{};
    bool m_bRunKept = false; // this run's finish was offered

    // Records the dashboard values above and gives them back during a replay.
    QorHUDReplayableElement m_replayElement{*this};
    QorHUDRanking m_ranking;
    std::mutex m_bonusMalusMutex; // the bonus/malus panels
    struct BonusMalus {
        std::array<FlashPtr, E_HUD_EVENT_COUNT> apPanels; // by kind
        Brenmor::Graphics::FlashRenderer* pLast = nullptr; // end of the attached chain
    } m_bonusMalus;

    // Root, countdown, wrong way, rewind (QorHUD.cpp).
    FlashPtr m_pCountdown;
    FlashPtr m_pCountdownPoints;
    FlashPtr m_pCountdownPointsS;
    FlashPtr m_pHudRoot;
    FlashPtr m_pWrongWay;
    FlashPtr m_pFeedback;
    FlashPtr m_pFeedbackRewind;
    FlashPtr m_pSnapshot;
    // What the rewind counters last showed, on which root.
    struct RewindShown {
        const Brenmor::Graphics::FlashRenderer* pRoot = nullptr;
        int iRemaining = 0;
        std::string sButton;
    } m_rewindShown;
    FlashPtr m_pHotSeatLoader;
    Brenmor::StrongPtr<Brenmor::Graphics::HudList3D> m_pLoaderList; // the second 3D list
    Brenmor::Graphics::SkinsetPtr m_pNavigationSkinset;
    Brenmor::Graphics::FontPtr m_pFont;
    // Resources loaded at build time and kept while the HUD lives.
    std::vector<Brenmor::Graphics::FlashResourcePtr> m_keepFlash;
    std::vector<Brenmor::Graphics::SkinsetPtr> m_keepSkinsets;
    std::vector<Brenmor::Graphics::TexturePtr> m_keepTextures;

    // Chrono (QorHUDChrono.cpp).
    struct Chrono {
        FlashPtr pTime;
        LabelPtr pChrono;
        LabelPtr pCheckIn;
        LabelPtr pPlusMinus;
        FlashPtr pPenaltyMessage;
        LabelPtr pPenaltyText;
        FlashPtr pNetworkTime;
        FlashPtr pElementChrono;
        bool bEndRaceShown = false;
        bool bResultsCountdownStarted = false;
    } m_chrono;

    // Speedometer and in-car display (QorHUDSpeed.cpp).
    struct Speedo {
        FlashPtr pStgt;
        LabelPtr pSpeed;
        LabelPtr pSpeedS;
        LabelPtr pGear;
        LabelPtr pGearS;
        FlashPtr pTacho;
        // in-car display
        Brenmor::StrongPtr<Brenmor::Graphics::HudList3D> pInCarList;
        FlashPtr pInCar;
        FlashPtr pInCarContent;
        LabelPtr pInCarSpeed;
        LabelPtr pInCarGear;
        LabelPtr pInCarChrono;
        FlashPtr pInCarTacho;
        const Brenmor::Graphics::GraphNode* pAnchor = nullptr; // the car model's "HUD_INT" node, once found
        bool bAnchorSearched = false;
        bool bVisible = false; // the display was built and shown
        bool bEngineRunningShown = false;
    } m_speedo;

    // Progress bar and arrows (QorHUDProgress.cpp).
    struct Progress {
        FlashPtr pBar;
        std::array<FlashPtr, kSectorCount> apGauges;
        std::array<FlashPtr, kSectorCount> apMarks;
        std::array<FlashPtr, kArrowCount> apArrows;
        std::array<float, kArrowCount> afArrowProgress{-1.f, -1.f, -1.f, -1.f, -1.f, -1.f, -1.f, -1.f};
        FlashPtr pHotSeatPlayer;
        LabelPtr pHotSeatText;
        float fGaugeFrame = 0.f;
    } m_progress;

    // Car damage schematic (QorHUDSchematic.cpp).
    struct Schematic {
        FlashPtr pNode;
        bool bShown = false;
        float fTimer = 0.f;            // s
        float fDuration = 2.f;         // s
        bool bCritical = false;        // the engine or the gearbox is about to fail
    } m_schematic;

    // Podiums (QorHUDPodium.cpp).
    struct Podium {
        Brenmor::StrongPtr<Brenmor::Graphics::HudStack> pSeasonStack;
        Brenmor::Graphics::FlashResourcePtr pPlatesScene;
        std::vector<Brenmor::Graphics::TexturePtr> aSmallPlates; // every rally's "_XS" plate
    } m_podium;
};
