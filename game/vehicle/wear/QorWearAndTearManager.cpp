/*
 * Runs the wear of one car, from the data files and the hits of a frame to the changes in its
 * handling. PostObjectInit loads the four files, Start finds the car's components and binds the
 * modifiers, and Manage then turns hits into used life and feeds the life ratios to the car and
 * wheel modifiers. FeedModifiers skips its work while neither the ratios nor the applied sums have
 * moved, which rests on the copies kept by KeepAppliedSums. End-of-race wear and saved states
 * change the parts' life directly and reach the handling with the next feed. Stop puts the base
 * values back.
 */
#include "game/vehicle/wear/QorWearAndTearManager.h"

#include <cmath>

#include "game/app/QorContentLockManager.h"
#include "game/enums/QorVehicleEnums.h"
#include "game/hud/QorHUD.h"
#include "game/vehicle/wear/QorWearAndTearMonitor.h"
#include "game/vehicle/wear/QorWearAndTearState.h"
#include "game/vehicle/wear/QorWearEnums.h"
#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/input/InputManager.h"
#include "platform/math/Random.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "runtime/racing/hud/Va2BaseHUD.h"
#include "runtime/racing/race/Va2Race.h"
#include "runtime/racing/race/Va2RaceManager.h"
#include "runtime/racing/settings/Va2SettingMgr.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/vehicle/Va2VehicleBreakables.h"
#include "runtime/racing/wheel/Va2PhysicWheel.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(QorWearAndTearManager, "QorWearAndTearManager", GameServices::Component)

namespace {

// The non-zero status that LoadFile, PostObjectInit and Start return on failure; 0 means success.
constexpr int kFailure = 0x10000;
constexpr int kDebugResetEvent = 84; // gives every part its life back while "Display Life" is on
// The order must match abValues in PostObjectInit, which pairs the two by index.
// UpdateSettingValue and PushApplySettings spell the same names out again, so a renamed setting
// has to change there too.
constexpr const char* kSettingNames[] = {"Activate", "Display Life", "Apply Damages", "Apply Wat"};

// Wheels by QorTyrePosition.
constexpr int kFL = QorTyrePosition::front_left_wheel;
constexpr int kFR = QorTyrePosition::front_right_wheel;
constexpr int kRL = QorTyrePosition::rear_left_wheel;
constexpr int kRR = QorTyrePosition::rear_right_wheel;

// Whether the content locks keep wear and tear off.
bool IsLockedOff()
{
    const QorContentLockManager* pLocks = QorContentLockManager::s_pInstance;
    // Without locks, or before their settings are valid, nothing is locked and the player's
    // setting decides.
    return pLocks && pLocks->IsSettingsValid() && !pLocks->IsWearAndTearEnabled();
}

// What one hit does to the mechanics, by side and level 1..4. An engine's amount is drawn
// within its range; a wheel's suspension takes its amount whatever the hit's flag.
struct HitCell {
    // A table row lists engine minimum, engine maximum, gearbox, steering and the suspension slots
    // in this order. A Front hit of level 3, for example, reads 30 to 50 for the engine, 50 for
    // the gearbox, 0 for the steering and 40 for each front suspension.
    float fEngineMin = 0.f, fEngineMax = 0.f; // no engine wear when both are 0
    float fGearbox = 0.f;
    float fSteering = 0.f;
    struct Suspension {
        int iWheel;
        float fAmount;
    };
    // Wheel -1 marks an unused slot, which ApplyDamageEvent skips. A cell written as {} takes
    // these defaults and wears nothing; the electronics still take their amount, which comes from
    // the level alone.
    Suspension aSuspension[2] = {{-1, 0.f}, {-1, 0.f}};
};

// [side][level - 1]
const HitCell kHitTable[8][4] = {
    // Right
    {{0, 0, 10, 0, {{kFR, 15}, {kRR, 15}}},
     {0, 0, 20, 0, {{kFR, 25}, {kRR, 25}}},
     {10, 30, 30, 0, {{kFR, 50}, {kRR, 50}}},
     {30, 50, 40, 0, {{kFR, 100}, {kRR, 100}}}},
    // Left
    {{0, 0, 10, 0, {{kFL, 15}, {kRL, 15}}},
     {0, 0, 20, 0, {{kFL, 25}, {kRL, 25}}},
     {10, 30, 30, 0, {{kFL, 50}, {kRL, 50}}},
     {30, 50, 40, 0, {{kFL, 100}, {kRL, 100}}}},
    // Front
    {{0, 10, 0, 0, {{kFR, 10}, {kFL, 10}}},
     {10, 30, 20, 0, {{kFR, 15}, {kFL, 15}}},
     {30, 50, 50, 0, {{kFR, 40}, {kFL, 40}}},
     {90, 100, 100, 0, {{kFR, 100}, {kFL, 100}}}},
    // Rear
    {{},
     {0, 0, 0, 0, {{kRR, 15}, {kRL, 15}}},
     {0, 0, 0, 0, {{kRR, 35}, {kRL, 35}}},
     {0, 0, 0, 0, {{kRR, 100}, {kRL, 100}}}},
    // FrontLeft
    {{0, 0, 5, 5, {{kFL, 10}, {-1, 0}}},
     {5, 20, 20, 10, {{kFL, 15}, {-1, 0}}},
     {20, 30, 50, 30, {{kFL, 40}, {-1, 0}}},
     {90, 100, 100, 60, {{kFL, 100}, {-1, 0}}}},
    // FrontRight
    {{0, 0, 5, 5, {{kFR, 10}, {-1, 0}}},
     {5, 20, 20, 10, {{kFR, 15}, {-1, 0}}},
     {20, 30, 50, 30, {{kFR, 40}, {-1, 0}}},
     {90, 100, 100, 60, {{kFR, 100}, {-1, 0}}}},
    // RearLeft
    {{}, {0, 0, 0, 0, {{kRL, 15}, {-1, 0}}}, {0, 0, 0, 0, {{kRL, 35}, {-1, 0}}}, {0, 0, 0, 0, {{kRL, 100}, {-1, 0}}}},
    // RearRight
    {{}, {0, 0, 0, 0, {{kRR, 15}, {-1, 0}}}, {0, 0, 0, 0, {{kRR, 35}, {-1, 0}}}, {0, 0, 0, 0, {{kRR, 100}, {-1, 0}}}},
};

// Electronics wear of a hit by level; other levels add nothing.
float ElectronicsAmount(int iLevel)
{
    // Entry 0 only fills the place of level 0, so that the level can be the index without an
    // offset.
    constexpr float kAmounts[] = {0.f, 2.f, 5.f, 10.f, 25.f};
    return iLevel >= 1 && iLevel <= 4 ? kAmounts[iLevel] : 0.f;
}

} // namespace

QorWearAndTearManager::QorWearAndTearManager(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : Component(owner, desc)
{
    m_iOrder = 11; // after the wear monitor (10), whose records it applies
    PublishEnumerations();
}

void QorWearAndTearManager::PublishEnumerations()
{
    // Has to run before a wear file is loaded, since the files name their types through these
    // tables. A further enumeration would also need its name in QorWearDataReadableGlobals, or the
    // files could not read it.
    Core::StringEnumeration::LuaRegister("QorDynaWatModifier", QorDynaWatModifier::GetTable(),
                                         QorDynaWatModifier::kEntryCount);
    Core::StringEnumeration::LuaRegister("QorTyrePosition", QorTyrePosition::GetTable(), QorTyrePosition::kEntryCount);
    // the other enumerations the files name, which the game publishes at its start: a car
    // made without the game (a tool, a test) reads its files the same
    Core::StringEnumeration::LuaRegister("QorRepairType", QorRepairType::GetTable(), QorRepairType::kEntryCount);
    Core::StringEnumeration::LuaRegister("QorTyreType", QorTyreType::GetTable(), QorTyreType::kEntryCount);
    Core::StringEnumeration::LuaRegister("QorSurfaceTypes", QorSurfaceTypes::GetTable(), QorSurfaceTypes::kEntryCount);
}

std::string QorWearAndTearManager::GetSettingGroup() const
{
    const GameServices::Actor* pOwner = GetOwner();
    // An unnamed car has no setting group. The callers take the empty text as a sign to leave the
    // settings alone; otherwise a car named Car1 gets names such as Car1.WearAndTearManager.Apply
    // Wat.
    if (!pOwner || pOwner->GetName().IsEmpty())
        return std::string();
    return std::string(pOwner->GetName().c_str()) + ".WearAndTearManager";
}

// Loads one wear file into its factory and answers 0 or kFailure. The factory is emptied first, so
// a repeated load does not mix old and new elements. A file that runs but leaves no usable element
// also counts as a failure.
template <class T>
int QorWearAndTearManager::LoadFile(const std::string& sPath, const char* pFactoryName, QorWearDataFactory<T>& factory)
{
    factory.Clear();
    if (sPath.empty()) {
        QMU_LOG(Core::LOG_ERROR, 0, "QorWearAndTearManager: no file given for %s", pFactoryName);
        return kFailure;
    }
    if (!factory.MorphLoadFromFile(sPath.c_str(), pFactoryName, false))
        return kFailure; // the factory said why
    if (factory.GetCount() == 0) {
        QMU_LOG(Core::LOG_ERROR, 0, "QorWearAndTearManager: %s holds no usable %s element", sPath.c_str(),
                pFactoryName);
        return kFailure;
    }
    return 0;
}

int QorWearAndTearManager::PostObjectInit(GameServices::CreationDesc& desc)
{
    if (const int iStatus = Component::PostObjectInit(desc))
        return iStatus;
    const std::string sGroup = GetSettingGroup();
    Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance();
    // The flag keeps the settings from being added again when the object is initialised once more.
    // It is set below even if the name or the setting manager was lacking, which is why later code
    // tests those two again.
    if (!m_bSettingsDeclared && !sGroup.empty() && pMgr) {
        const bool abValues[] = {m_bActivate, m_bDisplayLife, m_bApplyDamages, m_bApplyWat};
        for (size_t i = 0; i < std::size(kSettingNames); ++i)
            pMgr->AddSetting(sGroup + "." + kSettingNames[i], Va2SettingValue::TYPE_INT, abValues[i] ? 1.f : 0.f, 1.f,
                             0.f, 1.f);
    }
    m_bSettingsDeclared = true;
    RegisterCallback(GameServices::CALLBACK_MANAGE);
    PublishEnumerations(); // into the Lua state the files run in, which may be newer than this component

    // The first file that fails ends the initialisation with its status, and the files after it
    // are not read.
    if (const int iStatus = LoadFile(m_strMechaPartsLifeFile, "MechaPartsLife", m_MechaPartLifeFactory))
        return iStatus;
    // Belongs between the parts file and the others: the names exist only after the first load,
    // and the later files may refer to them.
    m_MechaPartLifeFactory.PublishNamesToLua("MechaPartLifeFactory");
    if (const int iStatus = LoadFile(m_strBodyworkMechaPairFile, "BodyworkMechaPair", m_BodyworkMechaPairFactory))
        return iStatus;
    if (const int iStatus = LoadFile(m_strDynaWatModifierFile, "DynaWatModifiers", m_DynaWatModifierFactory))
        return iStatus;
    return LoadFile(m_strEndRaceTyresWearsFile, "EndRaceTyresWears", m_EndRaceTyresWearFactory);
}

// Resets only the parts. The handling keeps its worn values until the next feed sees ratios of 0.
void QorWearAndTearManager::RestoreFullLife()
{
    for (uint32_t i = 0; i < m_MechaPartLifeFactory.GetCount(); ++i) {
        MechaPartLife* pPart = m_MechaPartLifeFactory.GetElementAt(i);
        pPart->m_fUsedLife = 0.f;
        pPart->m_bBroken = false;
    }
}

int QorWearAndTearManager::Start(Game::GameContext& context)
{
    if (context.IsEditMode())
        return 0;
    // A first value only: UpdateSettingValue further down replaces it with the Activate setting,
    // unless the locks keep wear off.
    if (const QorContentLockManager* pLocks = QorContentLockManager::s_pInstance; pLocks && pLocks->IsSettingsValid())
        m_bActivate = pLocks->IsWearAndTearEnabled();
    else
        m_bActivate = true;
    m_pVehicleSDK = GameServices::GetComponent<VA2VehicleSDK>(GetOwner());
    if (!m_pVehicleSDK) {
        QMU_LOG(Core::LOG_ERROR, 0, "QorWearAndTearManager: the car has no drive train");
        return kFailure;
    }
    m_pMonitor = GameServices::GetComponent<QorWearAndTearMonitor>(GetOwner());
    if (!m_pMonitor) {
        QMU_LOG(Core::LOG_ERROR, 0, "QorWearAndTearManager: the car has no wear monitor");
        return kFailure;
    }
    m_pBreakables = GameServices::GetComponent<Va2VehicleBreakables>(GetOwner());
    // A car without breakables is allowed and merely runs without wear, unlike one without a drive
    // train or monitor, which fails to start. The return comes before the modifiers are bound and
    // the listeners added.
    if (!m_pBreakables) {
        m_bActivate = false;
        return 0;
    }
    RestoreFullLife();

    // A type the file does not give keeps the strength 0. If several elements name the same type,
    // the last one in the factory's order counts.
    m_afDynaValues.fill(0.f);
    for (uint32_t i = 0; i < m_DynaWatModifierFactory.GetCount(); ++i) {
        const DynaWatModifier& modifier = *m_DynaWatModifierFactory.GetElementAt(i);
        // the "all" types are commands, not strengths
        if (modifier.m_Type >= 0 && modifier.m_Type < kDynaTypeCount && modifier.m_Type != QorDynaWatModifier::DYNA_ALL &&
            modifier.m_Type != QorDynaWatModifier::Electronic && modifier.m_Type != QorDynaWatModifier::WHEEL_ALL)
            m_afDynaValues[static_cast<size_t>(modifier.m_Type)] = modifier.m_fValue;
    }
    QorWatCarModifiers::Values values;
    values.fFrontAeroDownForce = GetDynaModifierValue(QorDynaWatModifier::FrontAeroDownForce);
    values.fRearAeroDownForce = GetDynaModifierValue(QorDynaWatModifier::RearAeroDownForce);
    values.fEnginePeakTorque = GetDynaModifierValue(QorDynaWatModifier::EnginePeakTorque);
    values.fGearboxSwitchTime = GetDynaModifierValue(QorDynaWatModifier::GearboxSwitchTime);
    values.fBrakingAttenuation = GetDynaModifierValue(QorDynaWatModifier::BrakingAttenuation);
    values.fSteeringModulation = GetDynaModifierValue(QorDynaWatModifier::SteeringModulation);
    m_CarModifiers.Init(m_pVehicleSDK, values);
    m_bFed = false; // new modifiers: the next feed is a whole one
    // A place without a physics wheel is not bound here. The tyre type is read once at the start,
    // so tyre wear goes to the type fitted at that moment.
    for (int iWheel = 0; iWheel < 4; ++iWheel)
        if (const Va2PhysicWheel* pWheel = m_pVehicleSDK->m_apWheels[iWheel]) {
            const float fDamping = GetDynaModifierValue(QorDynaWatModifier::SuspensionDamping);
            // One strength serves as the worn value for both compression and extension, hence
            // fDamping twice.
            m_WheelModifiers[static_cast<size_t>(iWheel)].Init(
                m_pVehicleSDK, iWheel, GetDynaModifierValue(QorDynaWatModifier::TireWearLevel), fDamping, fDamping,
                GetDynaModifierValue(QorDynaWatModifier::SuspensionStrength),
                static_cast<int>(pWheel->GetTireData().mType), this);
        }

    const std::string sGroup = GetSettingGroup();
    if (Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance(); pMgr && m_bSettingsDeclared && !sGroup.empty())
        for (const char* pName : kSettingNames)
            pMgr->AddListener(pMgr->GetID(sGroup + "." + pName), this);
    // Reads the current settings once, as the listeners added above only report later changes.
    UpdateSettingValue(Va2SettingMgr::GetRereadAllId());
    // a car starts with working electronics: the part warnings and the co-driver's radio work
    if (auto* pHud = dynamic_cast<QorHUD*>(Va2BaseHUD::s_pInstance)) {
        pHud->m_bPartWarnings = true;
        pHud->m_bCopilotRadio = true;
    }
    return 0;
}

// The id of the changed setting is ignored and the four settings are read anew, so one handler
// serves each listener as well as the call from Start.
void QorWearAndTearManager::UpdateSettingValue(uint32_t)
{
    const std::string sGroup = GetSettingGroup();
    Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance();
    if (!m_bSettingsDeclared || sGroup.empty() || !pMgr)
        return;
    const auto Read = [&](const char* pName) { return pMgr->GetInt(pMgr->GetID(sGroup + "." + pName)) > 0; };
    const bool bActivate = Read("Activate");
    // While the locks keep wear off, the Activate setting is not taken over and m_bActivate stays
    // as it is.
    if (!IsLockedOff())
        m_bActivate = bActivate;
    m_bDisplayLife = Read("Display Life");
    m_bApplyDamages = Read("Apply Damages");
    m_bApplyWat = Read("Apply Wat");
}

int QorWearAndTearManager::Manage(Game::GameContext& context)
{
    if (context.IsEditMode() || !m_bActivate)
        return 0;
    const Va2RaceManager* pRaces = Va2RaceManager::s_pSingletonInstance;
    // Only a race in another state than racing pauses wear. With no race manager or no race, as in
    // free driving, the car goes on wearing.
    if (pRaces && pRaces->m_pRace && pRaces->m_pRace->GetState() != Va2Race::STATE_RACING)
        return 0;
    // Hits come before the feed, so that a hit changes the handling in the same frame.
    ApplyCollisionDamages();
    FeedModifiers();

    if (m_bDisplayLife) {
        const Input::InputManager* pInput = Input::InputManager::GetInstance();
        if (pInput && pInput->GetEventState(kDebugResetEvent, Input::kAnyPlayer, -1, -1) != 0) {
            if (m_pMonitor)
                m_pMonitor->ResetData();
            // This frame's feed is already done, so the handling recovers with the feed of the
            // next frame.
            RestoreFullLife();
            QorHUD::CheckCriticalDamage(nullptr);
        }
    }
    return 0;
}

// Answers whether a feed would repeat the last one. It compares the set of parts, then each life
// ratio, then the sums the modifiers hold as applied; a difference in any of them asks for a whole
// feed.
bool QorWearAndTearManager::FeedWouldApplyNothing() const
{
    // parts added or cleared since: a whole feed (its sums equal the applied ones when the
    // ratios are the same, so it applies nothing then either)
    const std::vector<MechaPartLife*>& parts = m_MechaPartLifeFactory.GetElementList();
    if (!m_bFed || m_uFedPartsRevision != m_MechaPartLifeFactory.GetRevision() || parts.size() != m_afFedRatios.size())
        return false;
    // The ratios were stored in the order of GetElements and are compared here by position, so
    // both walks must give the parts in the same order. The negated test makes a NaN count as a
    // change.
    for (size_t i = 0; i < parts.size(); ++i)
        if (!(parts[i]->GetLifeRatio() == m_afFedRatios[i]))
            return false;
    // These sums can move without a part wearing: Apply with bReset clears them. Comparing ratios
    // alone would then skip the feed and leave a worn part without effect.
    for (int t = 0; t < QorWatCarModifiers::kTypeCount; ++t)
        if (!(m_CarModifiers.m_afAppliedSums[t] == m_afFedCarSums[static_cast<size_t>(t)]))
            return false;
    for (size_t w = 0; w < m_WheelModifiers.size(); ++w) {
        const QorWatWheelModifiers& wheel = m_WheelModifiers[w];
        const std::array<float, 4>& afFed = m_aafFedWheelSums[w];
        // The four places stand for tyre, compression, extension and spring, in the order
        // KeepAppliedSums writes them.
        if (!(wheel.m_fTireWearApplied == afFed[0] && wheel.m_fCompressionApplied == afFed[1] &&
              wheel.m_fExtensionApplied == afFed[2] && wheel.m_fSpringApplied == afFed[3]))
            return false;
    }
    return true;
}

// Remembers what the modifiers hold after a feed. It must run after ApplyChanges, which is where
// the applied sums take their new values.
void QorWearAndTearManager::KeepAppliedSums()
{
    for (int t = 0; t < QorWatCarModifiers::kTypeCount; ++t)
        m_afFedCarSums[static_cast<size_t>(t)] = m_CarModifiers.m_afAppliedSums[t];
    for (size_t w = 0; w < m_WheelModifiers.size(); ++w) {
        const QorWatWheelModifiers& wheel = m_WheelModifiers[w];
        m_aafFedWheelSums[w] = {wheel.m_fTireWearApplied, wheel.m_fCompressionApplied, wheel.m_fExtensionApplied,
                                wheel.m_fSpringApplied};
    }
    m_bFed = true;
}

void QorWearAndTearManager::FeedModifiers()
{
    // most frames no part wears: the sums would be the ones applied
    if (FeedWouldApplyNothing())
        return;
    // Ratios and revision are renewed together, so the next comparison refers to the set of parts
    // fed here.
    m_afFedRatios.clear();
    m_uFedPartsRevision = m_MechaPartLifeFactory.GetRevision();
    // walked in the factory's (name) order, once: a look-up by position per part would walk
    // the list from its start each time
    for (const auto& [name, pPart] : m_MechaPartLifeFactory.GetElements()) {
        const MechaPartLife& part = *pPart;
        const float fRatio = part.GetLifeRatio();
        m_afFedRatios.push_back(fRatio);
        for (size_t m = 0; m < part.m_DynaModifiers.size(); ++m) {
            // A part with 100 of 200 points used and a share of 0.4 adds 0.2. Two worn-out parts
            // with shares of 0.5 bring the sum to 1, where the suspension switches to its worn
            // values.
            const float fAmount = part.m_Percentages[m] * fRatio;
            // Build admits the positions 0 to 4, so after this test the position is a valid wheel
            // index.
            if (part.m_WheelPosition > 3)
                m_CarModifiers.Accumulate(part.m_DynaModifiers[m], fAmount);
            else
                m_WheelModifiers[static_cast<size_t>(part.m_WheelPosition)].Accumulate(part.m_DynaModifiers[m], fAmount);
        }
    }
    // Applied only after the whole walk, because ApplyChanges clears the sums and a type may be
    // fed by several parts.
    m_CarModifiers.ApplyChanges();
    for (QorWatWheelModifiers& wheel : m_WheelModifiers)
        wheel.ApplyChanges();
    KeepAppliedSums();
}

// Feeds at once instead of waiting for Manage, which does nothing while a race is not in its
// racing state. With wear switched off, only the life of the parts is renewed.
void QorWearAndTearManager::RenewParts()
{
    RestoreFullLife();
    // the sums fall back to 0: each modifier the wear had changed gives the car its own value
    if (m_bActivate)
        FeedModifiers();
    QorHUD::CheckCriticalDamage(nullptr);
}

int QorWearAndTearManager::Stop(Game::GameContext& context)
{
    if (context.IsEditMode())
        return 0;
    // The manager must not stay registered as a listener once it has stopped; Start adds it again.
    if (Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance())
        pMgr->RemoveListener(this);
    // With bReset the sums are cleared first, so the suspension gets its base values and the tyres
    // a wear of 0.
    if (m_bActivate) {
        m_CarModifiers.Apply(QorDynaWatModifier::DYNA_ALL, true);
        for (QorWatWheelModifiers& wheel : m_WheelModifiers)
            wheel.Apply(QorDynaWatModifier::WHEEL_ALL, true);
    }
    return 0;
}

void QorWearAndTearManager::ApplyCollisionDamages()
{
    if (!m_bActivate || !m_bApplyDamages || !m_pBreakables || m_pBreakables->m_frameHits.empty())
        return;
    // Each part goes through the hits in their recorded order and picks out what concerns it. The
    // steer side is set again for each part, with the same outcome: the last front corner hit
    // decides.
    for (const auto& [name, pPart] : m_MechaPartLifeFactory.GetElements()) {
        MechaPartLife& part = *pPart;
        for (const Va2VehicleBreakables::HitRecord& hit : m_pBreakables->m_frameHits)
            ApplyDamageEvent(part, hit.location, hit.iLevel, hit.bChassisOnly);
    }
}

// Applies one hit to one part. The part's own AddWear filters by repair type and wheel, so the
// amounts can be offered without asking first what the part is.
void QorWearAndTearManager::ApplyDamageEvent(MechaPartLife& part, CollisionLocation::Value side, int iLevel,
                                             bool bChassisOnly)
{
    // Depends on the level alone and comes before the side test below, so a hit whose side is not
    // in the table still wears the electronics.
    if (!bChassisOnly)
        part.AddWear(QorRepairType::Electronics, ElectronicsAmount(iLevel));
    // a corner hit pulls the steering to its side, whatever its strength
    if (side == CollisionLocation::FrontRight)
        m_CarModifiers.m_bSteerSide = true;
    else if (side == CollisionLocation::FrontLeft)
        m_CarModifiers.m_bSteerSide = false;
    // Guards both table indices: the sides run from Right to RearRight and the levels from 1 to 4,
    // stored one lower.
    if (iLevel < 1 || iLevel > 4 || side < CollisionLocation::Right || side > CollisionLocation::RearRight)
        return;
    const HitCell& cell = kHitTable[side][iLevel - 1];
    // A hit on the chassis only spares electronics, engine, gearbox and steering, but still
    // reaches the suspension below.
    if (!bChassisOnly) {
        // The type is tested before the call so that a random number is drawn only for engine
        // parts. If a car lists several, each draws its own amount.
        if (part.m_RepairType == QorRepairType::Engine && cell.fEngineMax > 0.f)
            part.AddWear(QorRepairType::Engine, Math::RandomFloatInRange(cell.fEngineMin, cell.fEngineMax));
        if (cell.fGearbox > 0.f)
            part.AddWear(QorRepairType::Gearbox, cell.fGearbox);
        if (cell.fSteering > 0.f)
            part.AddWear(QorRepairType::Steering, cell.fSteering);
    }
    // A Right hit of level 2, for example, costs the front right and rear right suspension 25
    // points each; a part with a life of 100 then stands at a ratio of 0.25.
    for (const HitCell::Suspension& suspension : cell.aSuspension)
        if (suspension.iWheel >= 0)
            part.AddWear(QorRepairType::Suspension, suspension.fAmount, suspension.iWheel);
}

void QorWearAndTearManager::ApplyEndRaceWear()
{
    if (!m_pMonitor)
        return;
    // Counts through the repair types, so the enumerators from Engine to Bodywork must stay
    // consecutive.
    for (int iType = QorRepairType::Engine; iType <= QorRepairType::Bodywork; ++iType) {
        // This wear is a share of a part's life, not damage points, and therefore goes through
        // SetLifeRatio rather than AddWear.
        const float fWear = m_pMonitor->GetDrivingWear(QorDrivingWATContext::EndRace, iType);
        if (fWear > 0.f)
            AddWearToRepairType(iType, fWear);
    }
}

void QorWearAndTearManager::AddWearToRepairType(int iRepairType, float fRatio)
{
    for (uint32_t i = 0; i < m_MechaPartLifeFactory.GetCount(); ++i) {
        MechaPartLife& part = *m_MechaPartLifeFactory.GetElementAt(i);
        // A part at 0.5 that takes 0.3 ends at 0.8. From 1 on, SetLifeRatio stops at the full life
        // and marks the part broken.
        if (part.m_RepairType == iRepairType)
            part.SetLifeRatio(fRatio + part.GetLifeRatio());
    }
}

void QorWearAndTearManager::CaptureWearState(QorWearAndTearState* pState) const
{
    if (!m_bActivate || !pState)
        return;
    // A part is saved under its position in the factory, so a state fits only a car whose parts
    // file gives the same parts in the same order. Parts beyond kSlots are not saved.
    for (uint32_t i = 0; i < m_MechaPartLifeFactory.GetCount() && i < QorWearAndTearState::kSlots; ++i) {
        const MechaPartLife& part = *m_MechaPartLifeFactory.GetElementAt(i);
        pState->m_afWear[i] = part.GetLifeRatio();
        // The mask keeps the low byte, which is enough for the types 0 to 8 that Build admits.
        pState->m_aiRepairType[i] = part.m_RepairType & 0xff;
    }
}

void QorWearAndTearManager::RestoreWearState(const QorWearAndTearState* pState)
{
    if (!m_bActivate || !pState)
        return;
    // SetLifeRatio also renews the broken flag, so a saved ratio of 1 comes back as a broken part.
    // Parts beyond the slots get kUnsetWear, and a ratio not above 0 makes a part new.
    for (uint32_t i = 0; i < m_MechaPartLifeFactory.GetCount(); ++i)
        m_MechaPartLifeFactory.GetElementAt(i)->SetLifeRatio(i < QorWearAndTearState::kSlots
                                                                 ? pState->m_afWear[i]
                                                                 : QorWearAndTearState::kUnsetWear);
}

// Carries the two members over to the settings after code has changed them. Otherwise the next
// UpdateSettingValue would read the old settings back over them.
void QorWearAndTearManager::PushApplySettings()
{
    const std::string sGroup = GetSettingGroup();
    Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance();
    if (sGroup.empty() || !pMgr)
        return;
    pMgr->SetInt(pMgr->GetID(sGroup + ".Apply Damages"), m_bApplyDamages ? 1 : 0);
    pMgr->SetInt(pMgr->GetID(sGroup + ".Apply Wat"), m_bApplyWat ? 1 : 0);
}

// Answers the grip loss in percent: a factor of 40 at a ratio of 0.5 gives 20. The result is not
// limited here; the wheel modifiers hold it to their range. An unknown tyre type or surface gives
// 0, which means no wear.
float QorWearAndTearManager::GetEndRaceTyreWearFactor(int iTyreType, int iSurface, float fRatio) const
{
    if (iTyreType < 0 || iTyreType >= EndRaceTyresWear::kNoTyreType || iSurface < 0 ||
        iSurface >= EndRaceTyresWear::kSurfaceCount)
        return 0.f;
    for (uint32_t i = 0; i < m_EndRaceTyresWearFactory.GetCount(); ++i) {
        const EndRaceTyresWear& wear = *m_EndRaceTyresWearFactory.GetElementAt(i);
        // The first element with a factor for the surface wins. One that lacks it is passed over,
        // so a tyre type may spread its surfaces over several elements.
        if (wear.m_TyreType == iTyreType && wear.m_abHasFactor[static_cast<size_t>(iSurface)])
            return wear.m_afFactors[static_cast<size_t>(iSurface)] * fRatio;
    }
    return 0.f;
}

const MechaPartLife* QorWearAndTearManager::FindPart(const char* pName) const
{
    // A null name is replaced before the StringId is made, so callers may pass one.
    return m_MechaPartLifeFactory.Find(StringId(pName ? pName : ""));
}

float QorWearAndTearManager::GetPartLifeRatio(const char* pName) const
{
    const MechaPartLife* pPart = FindPart(pName);
    // An unknown part answers 0, just like a new one; FindPart tells the two apart by its null.
    return pPart ? pPart->GetLifeRatio() : 0.f;
}

// First means first in the factory's name order. The part stays owned by the factory, so the
// pointer must not be kept across a reload, which clears the elements.
const MechaPartLife* QorWearAndTearManager::FindFirstPartOfRepairType(int iRepairType) const
{
    for (const auto& [name, pPart] : m_MechaPartLifeFactory.GetElements())
        if (pPart->m_RepairType == iRepairType)
            return pPart.get();
    return nullptr;
}

float QorWearAndTearManager::GetDynaModifierValue(int iType) const
{
    // A type out of range answers 0, the same as a type to which the file gives no strength.
    return iType >= 0 && iType < kDynaTypeCount ? m_afDynaValues[static_cast<size_t>(iType)] : 0.f;
}

void QorWearAndTearManager::RegisterMembers()
{
    using C = QorWearAndTearManager;
    Core::MemberTable<C> t;
    // The table is filled once; later calls find it already made and leave.
    if (!t.IsNew())
        return;
    t.BeginCategory("Config Files");
    // The four paths have to be given by the car's data, since LoadFile treats an empty one as a
    // failure.
    t.Field("MechaPartsLife File", &C::m_strMechaPartsLifeFile);
    t.Field("BodyworkMechaPair File", &C::m_strBodyworkMechaPairFile);
    t.Field("DynaWatModifier File", &C::m_strDynaWatModifierFile);
    t.Field("EndRaceTyresWears File", &C::m_strEndRaceTyresWearsFile);
    t.EndCategory();
}
