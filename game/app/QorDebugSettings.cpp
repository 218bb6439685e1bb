/*
 * Builds the QOR debug menu and carries out what its entries trigger. AddMenuEntries ties the
 * value entries to fields of this settings block, and where a change must reach a running object,
 * a static callback passes it on to the HUD, the race, the tyres or the replay paths. The
 * callbacks look their targets up at the moment they run, through the singletons and the actor
 * list, and return without effect when there is no target. The block must stay at its address
 * while its entries exist, so the destructor takes them out of the menu.
 */
#include "game/app/QorDebugSettings.h"

#include <cstdio>
#include <string>

#include "game/race/QorRace.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorVehicleRaceStats.h"
#include "game/rallyschool/QorReplayPath.h"
#include "game/vehicle/QorTyreGrip.h"
#include "game/vehicle/fx/QorVehicleSnapshot.h"
#include "game/vehicle/fx/QorVehicleSurfaceFx.h"
#include "platform/core/Log.h"
#include "platform/debug/MenuDebug.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/object/Actor.h"
#include "platform/render/WeatherRenderer.h"
#include "game/hud/QorHUD.h"
#include "platform/gui/QMUGuiManager.h"
#include "runtime/racing/hud/Va2BaseHUD.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"
#include "runtime/racing/wheel/Va2TyreGrip.h"

using Brenmor::Core::MenuDebug;
using Brenmor::Core::MenuDebugEntry;

namespace {

// Engine actor flags that keep an actor out of the debug actions.
constexpr uint32_t kActorFlagSkipped = 0x10;
// The tyre and arrow callbacks skip an actor that has either flag, testing 0x10 | 0x20 = 0x30.
// FindSnapshotSource tests 0x10 alone, so an actor with just 0x20 can still be a snapshot source.
constexpr uint32_t kActorFlagSkipped2 = 0x20;

// Asked afresh by each callback rather than stored, since the current race changes. Null covers
// both no race manager and a manager without a race.
QorRace* GetCurrentRace()
{
    const QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance;
    return pRaceManager ? pRaceManager->GetCurrentRace() : nullptr;
}

// The name and step of one slider; the range 0 to 1 is the same for all of them and is given in
// AddMenuEntries.
struct VibrationEntry {
    const char* pName;
    float fStep;
};
// Entry i controls m_afVibrationLevels[i], so the order here is the meaning of that array and must
// not change on its own. A step of 0.1 crosses the range in 10 steps, the finer 0.01 of the
// offroad pair in 100.
constexpr VibrationEntry kVibrationEntries[QorDebugSettings::kVibrationLevelCount] = {
    {"Low freq drift", 0.1f},   {"High freq drift", 0.1f},   {"Low freq start/brake", 0.1f},
    {"High freq start/brake", 0.1f}, {"Low freq engine", 0.1f},  {"High freq engine", 0.1f},
    {"Low freq puddle", 0.1f},  {"High freq puddle", 0.1f},  {"Low freq offroad", 0.01f},
    {"High freq offroad", 0.01f},
};

} // namespace

QorDebugSettings::~QorDebugSettings()
{
    // The entries point into this block: they must not outlive it.
    const MenuDebugEntry* pFirst = MenuDebug::FindEntry({"QOR", "WetTarmac Grip Modifier"});
    // Comparing addresses shows whether the menu entries belong to this block. A block that never
    // added entries, or whose entries now point into another block, must leave the menu alone. The
    // path looked up has to match the names used in AddMenuEntries, or the entries would stay
    // behind with dangling pointers.
    if (pFirst && pFirst->GetFloatPointer() == &m_fWetTarmacGripModifier)
        MenuDebug::RemoveEntry({"QOR"});
}

void QorDebugSettings::AddMenuEntries()
{
    // Entries go into the directory that is open at the time, so every OpenDirectory needs its
    // CloseDirectory; a missing one would put all later entries one level too deep.
    MenuDebug::OpenDirectory("QOR");
    // The destructor finds the menu through this entry's name, so renaming it here means renaming
    // it there.
    MenuDebug::AddFloat("WetTarmac Grip Modifier", &m_fWetTarmacGripModifier, 0.f, 1.f, 0.005f,
                        &QorDebugSettings::OnWetTarmacGripChanged);

    MenuDebug::OpenDirectory("(Editor)");
    MenuDebug::AddBool("Show Roads Distance", &m_bShowRoadsDistance);
    MenuDebug::AddBool("Show All Pacenotes", &m_bShowAllPaceNotes);
    MenuDebug::CloseDirectory();

    MenuDebug::AddBool("Show HUD", &m_bShowHud, &QorDebugSettings::OnShowHudChanged);
    MenuDebug::AddBool("Activate Checkpoint Jump", &m_bCheckpointJump);
    MenuDebug::AddBool("Post Leaderboard score if checkpoint jump used", &m_bPostScoreAfterCheckpointJump);
    MenuDebug::AddBool("Display Camera Name", &m_bDisplayCameraName);

    MenuDebug::OpenDirectory("PaceNotes");
    MenuDebug::AddBool("Show Pacenotes text", &m_bShowPaceNoteText);
    MenuDebug::AddStringEnum("PaceNotes Level", &m_ePaceNoteLevel, &QorDebugSettings::OnPaceNoteLevelChanged);
    MenuDebug::AddBool("Enable Pacenotes Box Debug", &m_bPaceNoteBoxDebug);
    MenuDebug::AddBool("Override Pacenotes Full Distance Speed Ratio", &m_bOverrideFullDistanceSpeedRatio);
    MenuDebug::AddFloat("Pacenotes Full Distance Speed Ratio", &m_fFullDistanceSpeedRatio, 0.05f, 1.f, 0.05f);
    MenuDebug::AddInt("Pacenotes Box Distance", &m_iPaceNoteBoxDistance, -99, 99, 1);
    MenuDebug::AddBool("Disable car sounds", &m_bDisableCarSounds);
    MenuDebug::CloseDirectory();

    MenuDebug::OpenDirectory("Reverse");
    MenuDebug::AddBool("Toggle reverse respawn", &m_bReverseRespawn, &QorDebugSettings::OnReverseRespawnChanged);
    // This entry has no field behind it; choosing it simply runs the callback.
    MenuDebug::AddFunc("Teleport to endline", &QorDebugSettings::JumpToCheckpoint);
    MenuDebug::CloseDirectory();

    MenuDebug::OpenDirectory("FX");
    MenuDebug::AddBool("Take snapshot", &m_bTakeSnapshot, &QorDebugSettings::TakeFxSnapshot);
    MenuDebug::CloseDirectory();

    MenuDebug::OpenDirectory("Replay");
    MenuDebug::AddBool("Activate Pad Control", &m_bPadControlInReplay);
    MenuDebug::AddInt("Selected Replay File Index", &m_iSelectedReplayFileIndex, 0, 99, 1);
    MenuDebug::CloseDirectory();

    MenuDebug::OpenDirectory("RallySchool");
    MenuDebug::AddBool("Hide Arrows", &m_bHideRallySchoolArrows, &QorDebugSettings::OnHideArrowsChanged);
    MenuDebug::CloseDirectory();

    MenuDebug::OpenDirectory("Controller vibrations");
    // Each slider is tied to the address of its own array element, so the array must stay inside
    // this block and not be reallocated.
    for (int i = 0; i < kVibrationLevelCount; ++i)
        MenuDebug::AddFloat(kVibrationEntries[i].pName, &m_afVibrationLevels[i], 0.f, 1.f, kVibrationEntries[i].fStep,
                            nullptr, nullptr, false, false, true);
    MenuDebug::CloseDirectory();

    MenuDebug::OpenDirectory("InputMenu");
    MenuDebug::AddBool("Show detection debug info", &m_bInputDetectionDebug);
    MenuDebug::CloseDirectory();

    MenuDebug::CloseDirectory(); // QOR
}

void QorDebugSettings::OnPaceNoteLevelChanged(MenuDebugEntry& entry, void*)
{
    QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance;
    // The race manager holds the level as a plain int, so the index of the enum is copied. Without
    // a race manager the choice is kept in this block alone.
    if (pRaceManager && entry.GetEnumPointer())
        pRaceManager->m_ePaceNoteLevel = static_cast<int>(entry.GetEnumPointer()->GetIndex());
}

void QorDebugSettings::OnShowHudChanged(MenuDebugEntry& entry, void*)
{
    // Both the HUD's root and the GUI manager are needed to show or hide it. If either is missing
    // the switch still changes, but nothing on screen does.
    QorHUD* pHud = QorHUD::GetInstance();
    QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance();
    Brenmor::Graphics::FlashRenderer* pRoot = pHud ? pHud->GetHudRoot() : nullptr;
    if (!pRoot || !pGui)
        return;
    if (entry.GetBool())
        pGui->GetHudRootNode()->AddNode(pRoot);
    else
        pRoot->Unlink(); // the HUD keeps its own reference
}

// Only the race running at this moment gets the value; this callback does nothing for a race
// started later.
void QorDebugSettings::OnReverseRespawnChanged(MenuDebugEntry& entry, void*)
{
    if (QorRace* pRace = GetCurrentRace())
        pRace->m_bReverseRespawnEnable = entry.GetBool();
}

void QorDebugSettings::OnWetTarmacGripChanged(MenuDebugEntry& entry, void*)
{
    const QorRace* pRace = GetCurrentRace();
    if (!pRace)
        return;
    // The tyres take the modifier together with the road's wetness of the scene's weather;
    // without a weather renderer there is no wetness to give them and nothing changes.
    const Brenmor::Graphics::WeatherRenderer* pWeather = Brenmor::Graphics::WeatherRenderer::GetInstance();
    if (!pWeather)
        return;
    // Both values are read once before the loop, so all the cars get the same pair.
    const float fModifier = entry.GetFloat();
    const float fWetness = pWeather->GetWetness();
    for (int i = 0; i < Va2Race::kMaxVehicles; ++i) {
        // A slot may have no stats, no vehicle or no owning actor. Such a slot is skipped rather
        // than ending the loop, so a gap does not hide the cars behind it.
        const Va2VehicleRaceStats* pStats = pRace->GetRegisteredStats(i);
        const Va2Vehicle* pVehicle = pStats ? pStats->GetVehicle() : nullptr;
        const Brenmor::GameServices::Actor* pActor = pVehicle ? pVehicle->GetOwner() : nullptr;
        if (!pActor || (pActor->GetFlags() & (kActorFlagSkipped | kActorFlagSkipped2)) != 0)
            continue;
        VA2VehicleSDK* pSDK = Brenmor::GetComponent<VA2VehicleSDK>(pActor);
        if (!pSDK)
            continue;
        // The array holds base-class grips. The cast gives null for a null pointer or for another
        // kind of grip, and those are passed over.
        for (Va2TyreGrip* pGrip : pSDK->m_apTyreGrips)
            if (auto* pTyre = dynamic_cast<QorTyreGrip*>(pGrip)) {
                pTyre->m_fWetTarmacFactor = fModifier;
                pTyre->m_fWetness = fWetness;
            }
        // Called after the tyre loop, so it runs once per car with the new modifier and wetness
        // already in all its tyres.
        pSDK->UpdateTireFrictionPairs();
    }
}

void QorDebugSettings::JumpToCheckpoint(MenuDebugEntry&, void*)
{
    QorRace* pRace = GetCurrentRace();
    // The jump works only while the race is in its racing state. With 4 checkpoints validated it
    // asks for number 5; once that one counts as passed, the next use asks for 6.
    if (!pRace || pRace->GetState() != Va2Race::STATE_RACING)
        return;
    // The player's car goes on the next portal it has to pass and passes it: used again and
    // again, it reaches the end line.
    if (const QorVehicleRaceStats* pStats = pRace->GetLocalPlayerRaceStats())
        pRace->JumpToCheckpoint(pStats->m_iNbCheckPointValidated + 1);
}

std::string QorDebugSettings::FindFreeSnapshotPath()
{
    const Brenmor::Core::FileSystemController* pFiles = Brenmor::Core::FileSystemController::GetInstance();
    // The fixed text takes 33 characters and an int counter from 1 at most 10 digits, so with the
    // terminating NUL the path needs no more than 44 of the 64 bytes.
    char acPath[64];
    // The numbers are tried upwards from 1 and the first unused one wins, so gaps are filled: with
    // files 1 and 3 present the answer is 2. Nothing is reserved, so the file must be written
    // before the next call or the same path comes back.
    for (int n = 1;; ++n) {
        std::snprintf(acPath, sizeof(acPath), "COMMON:/FXSnapshots/Snapshot_%d.BIN", n);
        if (!pFiles->Exists(Brenmor::Core::VirtualPath(acPath)))
            return acPath;
    }
}

QorVehicleSurfaceFx* QorDebugSettings::FindSnapshotSource()
{
    for (const Brenmor::GameServices::Actor* pActor : Brenmor::GameServices::Actor::GetActorList()) {
        QorVehicleSurfaceFx* pFx = Brenmor::GetComponent<QorVehicleSurfaceFx>(pActor);
        // The first match in actor list order is taken, so with several cars in the scene the list
        // decides which one is recorded.
        if (pFx && (pActor->GetFlags() & kActorFlagSkipped) == 0)
            return pFx;
    }
    return nullptr;
}

void QorDebugSettings::TakeFxSnapshot(MenuDebugEntry&, void*)
{
    // The entry's value is not read, so a snapshot is taken whichever way the switch went. The
    // source is looked up first; without one, no file name is searched for.
    QorVehicleSurfaceFx* pFx = FindSnapshotSource();
    if (!pFx)
        return;
    // one file per activation, through the effects' own writer, which logs what fails
    pFx->SerializeSnapshot(false, FindFreeSnapshotPath());
}

void QorDebugSettings::OnHideArrowsChanged(MenuDebugEntry& entry, void*)
{
    // The setting says hide while the path takes visible, hence the negation below. Only actors in
    // the list now are reached, and skipped ones keep the visibility they had.
    const bool bHide = entry.GetBool();
    for (const Brenmor::GameServices::Actor* pActor : Brenmor::GameServices::Actor::GetActorList()) {
        if ((pActor->GetFlags() & (kActorFlagSkipped | kActorFlagSkipped2)) != 0)
            continue;
        if (QorReplayPath* pPath = Brenmor::GetComponent<QorReplayPath>(pActor))
            pPath->SetVisible(!bHide);
    }
}
