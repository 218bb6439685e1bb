#pragma once
// Values of the developer debug menu kept on the game-engine object for the whole run,
// and the menu's "QOR" directory bound to them. A few entries act when changed; the
// others are read by the systems they tune. Nothing of it is saved.
#include <cstdint>
#include <string>

#include "game/enums/QorGameEnums.h"

namespace Brenmor::Core {
class MenuDebugEntry;
}
class QorVehicleSurfaceFx;

struct QorDebugSettings {
    static constexpr int kVibrationLevelCount = 10;

    QorDebugSettings() = default;
    // Takes the menu's "QOR" directory away when its entries are bound to this block.
    ~QorDebugSettings();
    QorDebugSettings(const QorDebugSettings&) = default;
    QorDebugSettings& operator=(const QorDebugSettings&) = default;

    // Builds the directory "QOR" of the debug menu, bound to these fields. Adding again
    // binds the same entries anew.
    void AddMenuEntries();

    // ---- On-change actions of the entries ----
    // Pace-note level into the race manager.
    static void OnPaceNoteLevelChanged(Brenmor::Core::MenuDebugEntry& entry, void* pUserData);
    // Links the HUD's root under the GUI root (shown) or unlinks it (hidden).
    static void OnShowHudChanged(Brenmor::Core::MenuDebugEntry& entry, void* pUserData);
    // Reverse-respawn switch into the current race.
    static void OnReverseRespawnChanged(Brenmor::Core::MenuDebugEntry& entry, void* pUserData);
    // Wet-tarmac grip modifier into the four tyre grips of each of the current race's cars
    // (not those flagged 0x10 or 0x20), whose friction table is then recomputed.
    static void OnWetTarmacGripChanged(Brenmor::Core::MenuDebugEntry& entry, void* pUserData);
    // Writes the surface-effect snapshot of the first car to the first free
    // "COMMON:/FXSnapshots/Snapshot_%d.BIN".
    static void TakeFxSnapshot(Brenmor::Core::MenuDebugEntry& entry, void* pUserData);
    // The first "COMMON:/FXSnapshots/Snapshot_%d.BIN", n from 1, that does not exist.
    static std::string FindFreeSnapshotPath();
    // The surface effects of the first actor (in actor-list order) that carries them and
    // not the engine's actor flag 0x10; null when none.
    static QorVehicleSurfaceFx* FindSnapshotSource();
    // Hides (true) or shows the rally-school replay ribbons.
    static void OnHideArrowsChanged(Brenmor::Core::MenuDebugEntry& entry, void* pUserData);
    // "Teleport to endline": puts every race car on its next checkpoint.
    static void JumpToCheckpoint(Brenmor::Core::MenuDebugEntry& entry, void* pUserData);

    QorPaceNoteLevel m_ePaceNoteLevel;              // Simple until changed
    bool m_bShowPaceNoteText = false;
    bool m_bTakeSnapshot = false;
    bool m_bShowHud = true;          // the HUD is drawn; while clear the wrong-way fade stays off
    bool m_bHideWrongWay = false;    // no wrong-way warning
    bool m_bSpectatorDisplay = false; // a spectator slot still gets the in-car display
    bool m_bPadControlInReplay = false;
    int32_t m_iSelectedReplayFileIndex = 0;         // 0..99
    bool m_bCheckpointJump = false;
    bool m_bPostScoreAfterCheckpointJump = false;
    bool m_bPaceNoteBoxDebug = false;
    bool m_bOverrideFullDistanceSpeedRatio = false;
    float m_fFullDistanceSpeedRatio = 1.f;          // 0.05..1
    bool m_bHideRallySchoolArrows = false;
    int32_t m_iPaceNoteBoxDistance = 0;             // -99..99
    float m_fWetTarmacGripModifier = 0.95f;         // factor on tarmac grip in the wet, 0..1
    bool m_bReverseRespawn = false;
    // Pad vibration levels, 0..1: drift, start/brake, engine, puddle, offroad (low then
    // high frequency motor of each).
    float m_afVibrationLevels[kVibrationLevelCount] = {};
    bool m_bShowRoadsDistance = false;
    bool m_bShowAllPaceNotes = false;
    bool m_bDisableCarSounds = false;
    bool m_bDisplayCameraName = true;
    bool m_bInputDetectionDebug = false;
};
