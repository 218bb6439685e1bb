#pragma once
// Wear and tear of the car: its mechanical parts (the car's parts file) lose life to
// collisions and to the wear of the whole stage, and each frame of a race the used share of
// every part's life drives the modifiers that part lists, which change how the car drives.
// The career carries the parts' wear from one stage to the next (QorWearAndTearState).
// Data files: docs/wear-and-tear.md.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/vehicle/wear/QorWatCarModifiers.h"
#include "game/vehicle/wear/QorWatWheelModifiers.h"
#include "game/vehicle/wear/QorWearAndTearData.h"
#include "platform/object/Component.h"
#include "runtime/racing/settings/Va2SettingListener.h"
#include "runtime/racing/vehicle/Va2VehicleEnums.h"

class VA2VehicleSDK;
class Va2VehicleBreakables;
class QorWearAndTearMonitor;
struct QorWearAndTearState;

class QorWearAndTearManager : public Brenmor::GameServices::Component, public Va2SettingListener {
    QMU_DECLARE_COMPONENT(QorWearAndTearManager, Brenmor::GameServices::Component)

public:
    static constexpr int kDynaTypeCount = 12; // QorDynaWatModifier values 0..11

    // Publishes QorDynaWatModifier and QorTyrePosition to Lua for the data files.
    QorWearAndTearManager(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);

    // Declares the settings "<actor>.WearAndTearManager.*" once and loads the four data
    // files in the order parts, bodywork pairs, modifiers, tyre wear: 0x10000 at the first
    // one whose path is empty, which is missing or damaged, or which yields no element.
    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    // Binds the drive train, the monitor and the breakable parts (0x10000 without the first
    // two; without breakables wear and tear is off for the stage), gives every part its full
    // life, reads the modifier strengths and listens to its settings. Nothing while editing.
    int Start(Brenmor::Game::GameContext& context) override;
    // While racing (or without a race): the frame's collisions damage the parts, then every
    // part's used life feeds the modifiers it drives. Nothing while editing or switched off.
    int Manage(Brenmor::Game::GameContext& context) override;
    // Gives the car back what the worn parts changed. Nothing while editing.
    int Stop(Brenmor::Game::GameContext& context) override;
    // Reads "Activate" (unless the content locks keep wear and tear off), "Display Life",
    // "Apply Damages" and "Apply Wat".
    void UpdateSettingValue(uint32_t uSettingId) override;

    // ---- Damage and saved wear ----
    // Each collision of this frame (the breakables' hit list) damages every part by side and
    // strength; nothing unless active, applying damages and with breakables.
    void ApplyCollisionDamages();
    // One hit on one part: electronics from any side, then the table by side and level.
    void ApplyDamageEvent(MechaPartLife& part, CollisionLocation::Value side, int iLevel, bool bChassisOnly);
    // The wear of the whole stage, by the monitor's end-of-race rules; the race calls it once
    // when it ends.
    void ApplyEndRaceWear();
    // Every part of that repair type gets fRatio more of its life used (a part at its whole
    // life is broken).
    void AddWearToRepairType(int iRepairType, float fRatio);
    // The career keeps the wear after a stage (the first 16 parts)...
    void CaptureWearState(QorWearAndTearState* pState) const;
    // ... and gives it to the next stage's car after its start; a part past the 16, or with
    // an unset entry, stays new.
    void RestoreWearState(const QorWearAndTearState* pState);
    // A car outside the career starts every try of a stage as it started the first: every
    // part gets its whole life back and, while wear is active, what the worn parts changed on
    // the car goes back at once (only the modifiers they had changed are touched). The race
    // calls it on the start line.
    void RenewParts();
    // Writes "Apply Damages" and "Apply Wat" from m_bApplyDamages and m_bApplyWat into the
    // settings, whose listeners (this component once started) read them back.
    void PushApplySettings();

    // ---- Read by the modifiers and the HUD ----
    // Tyre wear factor of the first element for the tyre type that gives the surface, times
    // fRatio; 0 for an unknown tyre type or surface, or when no element gives it.
    float GetEndRaceTyreWearFactor(int iTyreType, int iSurface, float fRatio) const;
    // The part of that name, or null.
    const MechaPartLife* FindPart(const char* pName) const;
    // Capped life ratio of the part of that name; 0 when there is none.
    float GetPartLifeRatio(const char* pName) const;
    // The first part (in element order) of that repair type, or null.
    const MechaPartLife* FindFirstPartOfRepairType(int iRepairType) const;
    // The strength the modifier file gives a QorDynaWatModifier (read at start); 0 when none.
    float GetDynaModifierValue(int iType) const;
    // Setting group "<actor>.WearAndTearManager"; empty for an actor without a name.
    std::string GetSettingGroup() const;

    bool m_bActivate = true;
    VA2VehicleSDK* m_pVehicleSDK = nullptr;
    Va2VehicleBreakables* m_pBreakables = nullptr;
    QorWearAndTearMonitor* m_pMonitor = nullptr;
    bool m_bDisplayLife = false;  // the debug key gives every part its life back
    bool m_bApplyDamages = true;  // collisions damage the parts
    bool m_bApplyWat = true;
    std::string m_strMechaPartsLifeFile;     // virtual paths of the four data files
    QorWearDataFactory<MechaPartLife> m_MechaPartLifeFactory;
    std::string m_strBodyworkMechaPairFile;
    QorWearDataFactory<BodyworkMechaPair> m_BodyworkMechaPairFactory;
    std::string m_strDynaWatModifierFile;
    QorWearDataFactory<DynaWatModifier> m_DynaWatModifierFactory;
    std::string m_strEndRaceTyresWearsFile;
    QorWearDataFactory<EndRaceTyresWear> m_EndRaceTyresWearFactory;
    bool m_bSettingsDeclared = false;
    QorWatCarModifiers m_CarModifiers; // what the worn parts change on the car
    std::array<QorWatWheelModifiers, 4> m_WheelModifiers; // ... and on each wheel, by QorTyrePosition
    std::array<float, kDynaTypeCount> m_afDynaValues{}; // modifier strengths, by QorDynaWatModifier

private:
    // Loads one data file into its factory: 0, or 0x10000 (logged).
    template <class T>
    int LoadFile(const std::string& sPath, const char* pFactoryName, QorWearDataFactory<T>& factory);
    void RestoreFullLife();
    // Every part's used life feeds the modifiers it lists; the car and the wheels then apply
    // the ones whose sums changed.
    void FeedModifiers();
    // True when the last feed's ratios are every part's ratios now and the modifiers still
    // hold the sums it applied: the same ratios give the same sums, bit for bit, so a feed
    // would apply nothing. A ratio or sum that is not a number never matches.
    bool FeedWouldApplyNothing() const;
    void KeepAppliedSums();

    bool m_bFed = false;              // the three below hold the last feed (cleared at a new start)
    std::vector<float> m_afFedRatios; // each part's life ratio, in element order
    // The factory's revision at the last feed: while it holds, its element list is the fed
    // parts in the fed order, which the check of every frame reads without walking the map.
    uint64_t m_uFedPartsRevision = 0;
    std::array<float, QorWatCarModifiers::kTypeCount> m_afFedCarSums{};
    std::array<std::array<float, 4>, 4> m_aafFedWheelSums{}; // tyre wear, compression, extension, spring
    // Publishes to Lua the enumerations the data files name.
    static void PublishEnumerations();
};
