/*
 * Switches a car's front and rear lamps, fading their levels, for a driven car, a replayed one and
 * the showroom and garage displays. Starting builds five groups of optic units from the breakable
 * parts, captures the authored levels on the first set-up and darkens everything. Each frame,
 * breakage decides which lamps are enabled, the lamp choice then switches the groups, and the
 * units advance their fades last. Reversing and stop flags are recorded, and a replay feeds them
 * to the same switches the driven car uses. The display variants take their choice from key
 * toggles, and the garage also from a fixed beam level.
 */
#include "game/vehicle/lights/QorVehicleOpticsController.h"

#include <iterator>

#include "game/enums/QorWeatherEnums.h"
#include "game/race/QorRaceManager.h"
#include "game/race/QorRacePlayer.h"
#include "game/race/data/RallyData.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/input/InputManager.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "platform/render/Lights.h"
#include "platform/render/MeshComponent.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/vehicle/Va2VehicleBreakables.h"
#include "runtime/racing/vehicle/Va2VehicleSnd.h"

using namespace Brenmor;
using Brenmor::Core::MemberTable;

// The garage type derives from the showroom type, so it inherits the key-driven lamp choice and
// overrides only where the lights are found and how it starts.
QMU_IMPLEMENT_TYPE(QorVehicleOpticsController, "QorVehicleOpticsController", GameServices::Component)
QMU_IMPLEMENT_TYPE(QorVehicleOpticsControllerShowroom, "QorVehicleOpticsControllerShowroom", QorVehicleOpticsController)
QMU_IMPLEMENT_TYPE(QorVehicleOpticsControllerGarage, "QorVehicleOpticsControllerGarage",
                   QorVehicleOpticsControllerShowroom)

namespace {

// The component of type T on the child of pParent named sName; null for an empty name.
template <class T>
T* FindCoupled(GameServices::Actor* pParent, const std::string& sName)
{
    if (!pParent || sName.empty())
        return nullptr;
    return GameServices::GetComponent<T>(pParent->FindChild(StringId(sName)));
}

// Captured level pairs of the front lamps, by lamp: the index of side 0 in m_afLevels.
constexpr int kFrontLevelIndex[4] = {4, 6, 2, 0}; // high, low, fog, position
// Slots 0..7 of a front group's m_afLevels are four pairs, one value per side, in the order
// position, fog, high, low. From here on each slot holds a single value for a coupled light or
// flare.
constexpr int kFrontOmniBase = 8;
constexpr int kFrontLowSpotBase = 9;
constexpr int kFrontHighSpotBase = 10;
constexpr int kFrontHighFlareAngle = 11;
constexpr int kFrontLowFlareAngle = 12;
// The optic channel of each front lamp.
constexpr int kFrontChannel[4] = {Va2FrontOptic::CHANNEL_HIGH, Va2FrontOptic::CHANNEL_LOW, Va2FrontOptic::CHANNEL_FOG,
                                  Va2FrontOptic::CHANNEL_POSITION};
// In a rear group, slots 0..5 are the side, stop and reversing pairs, so the spot's intensity
// comes right after them.
constexpr int kRearSpotBase = 6;

} // namespace

QorVehicleOpticsController::QorVehicleOpticsController(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : Component(owner, desc)
{
}

QorVehicleOpticsController::~QorVehicleOpticsController() { ClearGroups(); }

// Stores the value only. Units copy it in SetupOptics, so a change made while the car runs reaches
// the lamps at the next start.
void QorVehicleOpticsController::SetTransitionSpeed(const float& fSpeed)
{
    m_fTransitionSpeed = fSpeed > 0.f ? fSpeed : 0.f; // NaN stores 0 as well
}

void QorVehicleOpticsController::RegisterMembers()
{
    using C = QorVehicleOpticsController;
    MemberTable<C> t;
    // The table is filled once; later calls find it already built and must not add the rows again.
    if (!t.IsNew())
        return;
    t.BeginCategory("Lights Configuration");
    // Registered through its accessors rather than as a plain field, so that a value written
    // through the table passes the lower bound in SetTransitionSpeed.
    t.Accessor("Transition speed - Rear optics", &C::GetTransitionSpeed, &C::SetTransitionSpeed)
        .DeclareClamp(0.0, MemberTable<C>::kNoUpperBound);
    // These strings name child actors of the lights actor, looked up at each start. An empty name
    // leaves its lamp without that light, while the material levels still work.
    t.Field("Coupled Spot - Rear left", &C::m_sCoupledSpotRearLeft);
    t.Field("Coupled Spot - Rear right", &C::m_sCoupledSpotRearRight);
    t.Field("Coupled Omni - Front right", &C::m_sCoupledOmniFrontRight);
    t.Field("Coupled Omni - Front left", &C::m_sCoupledOmniFrontLeft);
    t.Field("Coupled Spot - Front right High", &C::m_sCoupledSpotFrontRightHigh);
    t.Field("Coupled Spot - Front right Low", &C::m_sCoupledSpotFrontRightLow);
    t.Field("Coupled Spot - Front left High", &C::m_sCoupledSpotFrontLeftHigh);
    t.Field("Coupled Spot - Front left Low", &C::m_sCoupledSpotFrontLeftLow);
    t.Field("Coupled LensFlare - Front right", &C::m_sCoupledFlareFrontRight);
    t.Field("Coupled LensFlare - Front left", &C::m_sCoupledFlareFrontLeft);
    t.Field("Coupled LensFlare - Low right", &C::m_sCoupledFlareLowRight);
    t.Field("Coupled LensFlare - Low left", &C::m_sCoupledFlareLowLeft);
    t.EndCategory();
}

// Drops the units only. The captured m_afLevels have to outlive them, because they are read from
// the materials just once, on the first set-up.
void QorVehicleOpticsController::ClearGroups()
{
    m_RearLeft.m_units.clear();
    m_RearRight.m_units.clear();
    m_RearMid.m_units.clear();
    m_FrontLeft.m_units.clear();
    m_FrontRight.m_units.clear();
}

// ---- Engine component -------------------------------------------------------------------

int QorVehicleOpticsController::PostObjectInit(GameServices::CreationDesc& desc)
{
    if (const int iResult = Component::PostObjectInit(desc))
        return iResult;
    RegisterCallback(GameServices::CALLBACK_MANAGE);
    // the car is the actor that holds the lights (the showroom's body hangs under its car)
    GameServices::Actor* pCar = GetLightsActor();
    m_pVehicle = pCar ? GameServices::GetComponent<QorVehicle>(pCar) : nullptr;
    m_pVehicleSDK = pCar ? GameServices::GetComponent<VA2VehicleSDK>(pCar) : nullptr;
    // the showroom and garage lamps do not follow a car, so they light a car body as well
    if (FollowsTheCar() && (!m_pVehicle || !m_pVehicleSDK))
        return 0x10000;
    return 0;
}

// Registers the replay element first, then builds the lamps. In edit mode no units are built, so
// the materials keep their authored levels; Manage leaves edit mode alone in the same way.
int QorVehicleOpticsController::Start(Game::GameContext& context)
{
    if (const int iResult = Start())
        return iResult;
    if (context.IsEditMode())
        return 0;
    // The groups must be empty before SetupOptics: the builders append, and only the first unit of
    // an empty group receives the coupled lights. Leftover units would double the lamps and leave
    // the new ones without lights.
    ClearGroups();
    m_RearLeft.ResetStatus();
    m_RearRight.ResetStatus();
    m_RearMid.ResetStatus();
    m_FrontLeft.ResetStatus();
    m_FrontRight.ResetStatus();
    SetupOptics();
    return 0;
}

int QorVehicleOpticsController::Stop(Game::GameContext&) { return Element::Stop(); }

int QorVehicleOpticsController::Manage(Game::GameContext& context)
{
    if (context.IsEditMode())
        return 0;
    // The order matters within the frame: breakage sets the enabled flags that the lamp choice
    // reads, and the choice sets the levels that the units then fade towards. A lamp that breaks
    // therefore starts to go out in the same frame.
    UpdateBreakage();
    UpdateLamps();
    const float fDt = context.GetTime();
    for (Va2RearOptic& unit : m_RearLeft.m_units)
        unit.Update(fDt);
    for (Va2RearOptic& unit : m_RearRight.m_units)
        unit.Update(fDt);
    for (Va2RearOptic& unit : m_RearMid.m_units)
        unit.Update(fDt);
    for (Va2FrontOptic& unit : m_FrontLeft.m_units)
        unit.Update(fDt);
    for (Va2FrontOptic& unit : m_FrontRight.m_units)
        unit.Update(fDt);
    return 0;
}

// ---- Recorded element -------------------------------------------------------------------

bool QorVehicleOpticsController::IsSkipped() const
{
    const GameServices::Actor* pActor = GetOwner();
    return !pActor || (pActor->GetFlags() & kActorFlagNotReplayed) != 0;
}

int QorVehicleOpticsController::Start()
{
    // the ghost car's lamps are never recorded: a replay holds one block of them
    if (m_pVehicle && m_pVehicle->m_bGhost)
        return 0;
    const GameServices::Actor* pActor = GetOwner();
    if (const int iResult = Register(std::string(GetTypeInfo()->GetTypeName().View()),
                                     pActor ? static_cast<int32_t>(pActor->GetUID()) : 0, false))
        return iResult;
    // One track carries both flags of the record. A ghost returns before this point, and
    // RecordFrame and ReplayFrame do nothing while there is no track.
    ClearTracks();
    SetTrackCount(1);
    return Element::Start();
}

void QorVehicleOpticsController::RecordFrame(float fTimeMs)
{
    if (IsSkipped() || m_Tracks.empty() || !m_pVehicle || !m_pVehicleSDK)
        return;
    QorVehicleOpticsControllerReplayable record;
    // Gear 0 is reverse, the same test UpdateLamps makes for a driven car, so recorded and live
    // lamps agree. The beam level is not part of the record.
    if (m_pVehicle->GetCurrentGear() == 0)
        record.m_uFlags |= QorVehicleOpticsControllerReplayable::kReversing;
    if (m_pVehicle->IsBrakePressed())
        record.m_uFlags |= QorVehicleOpticsControllerReplayable::kStop;
    m_Tracks[0].AddPoint(record, fTimeMs);
}

void QorVehicleOpticsController::ReplayFrame(float fTimeMs, float fLengthMs)
{
    if (IsSkipped() || m_Tracks.empty())
        return;
    QorVehicleOpticsControllerReplayable record;
    m_Tracks[0].GetPointAt(fLengthMs, fTimeMs, &record);
    // Goes through the same switches as live driving. They return early when the lamp already has
    // the wanted state, so calling them every replayed frame does not restart a fade.
    SetReversingLamps((record.m_uFlags & QorVehicleOpticsControllerReplayable::kReversing) != 0);
    SetStopLamps((record.m_uFlags & QorVehicleOpticsControllerReplayable::kStop) != 0);
}

// ---- Set-up -----------------------------------------------------------------------------

GameServices::Actor* QorVehicleOpticsController::GetLightsActor() const { return GetOwner(); }

// Makes one unit per element of the breakable part. Only the first unit gets the spot, so that
// several units do not drive the same light; a part with three elements gives one unit with the
// spot and two with null.
template <class Group>
static void BuildRearUnits(Group& group, const char* pPart, Va2VehicleBreakables* pBreakables, GameServices::Mesh* pMesh,
                           GameServices::SpotLight* pSpot)
{
    if (BreakableData* pData = pBreakables ? pBreakables->FindPart(pPart) : nullptr) {
        group.m_pPart = pData;
        for (const std::string& sName : pData->GetElementNames())
            group.m_units.emplace_back(sName, pMesh, group.m_units.empty() ? pSpot : nullptr);
    }
    // Without breakables, without the part or with a part that has no elements, a single unit
    // named after the part itself stands in, so the group still has a lamp to switch.
    if (group.m_units.empty())
        group.m_units.emplace_back(pPart, pMesh, pSpot);
}

void QorVehicleOpticsController::BuildFrontGroup(FrontGroup& group, const char* pPart, GameServices::Actor* pLights,
                                                 GameServices::Mesh* pMesh, GameServices::OmniLight* pOmni,
                                                 GameServices::SpotLight* pHighSpot, GameServices::SpotLight* pLowSpot,
                                                 GameServices::LensFlareComponent* pHighFlare,
                                                 GameServices::LensFlareComponent* pLowFlare)
{
    // Works like BuildRearUnits, with five shared lights and flares instead of one spot: the first
    // unit takes them all and later units only drive their material levels.
    Va2VehicleBreakables* pBreakables = GameServices::GetComponent<Va2VehicleBreakables>(pLights);
    if (BreakableData* pData = pBreakables ? pBreakables->FindPart(pPart) : nullptr) {
        group.m_pPart = pData;
        for (const std::string& sName : pData->GetElementNames()) {
            if (group.m_units.empty())
                group.m_units.emplace_back(sName, pMesh, pOmni, pHighSpot, pLowSpot, pHighFlare, pLowFlare);
            else
                group.m_units.emplace_back(sName, pMesh, nullptr, nullptr, nullptr, nullptr, nullptr);
        }
    }
    if (group.m_units.empty())
        group.m_units.emplace_back(pPart, pMesh, pOmni, pHighSpot, pLowSpot, pHighFlare, pLowFlare);
}

void QorVehicleOpticsController::SetupOptics()
{
    GameServices::Actor* pLights = GetLightsActor();
    // The mesh comes from the component's own actor, but the lights and breakables come from
    // GetLightsActor. For the showroom these are two actors, the body and its parent.
    GameServices::Mesh* pMesh = GameServices::GetComponent<GameServices::Mesh>(GetOwner());
    if (!pLights || !pMesh) {
        m_bFirstSetup = false;
        return;
    }
    using GameServices::LensFlareComponent;
    using GameServices::OmniLight;
    using GameServices::SpotLight;
    SpotLight* pSpotRearLeft = FindCoupled<SpotLight>(pLights, m_sCoupledSpotRearLeft);
    SpotLight* pSpotRearRight = FindCoupled<SpotLight>(pLights, m_sCoupledSpotRearRight);
    OmniLight* pOmniLeft = FindCoupled<OmniLight>(pLights, m_sCoupledOmniFrontLeft);
    OmniLight* pOmniRight = FindCoupled<OmniLight>(pLights, m_sCoupledOmniFrontRight);
    SpotLight* pHighLeft = FindCoupled<SpotLight>(pLights, m_sCoupledSpotFrontLeftHigh);
    SpotLight* pHighRight = FindCoupled<SpotLight>(pLights, m_sCoupledSpotFrontRightHigh);
    SpotLight* pLowLeft = FindCoupled<SpotLight>(pLights, m_sCoupledSpotFrontLeftLow);
    SpotLight* pLowRight = FindCoupled<SpotLight>(pLights, m_sCoupledSpotFrontRightLow);
    LensFlareComponent* pFlareRight = FindCoupled<LensFlareComponent>(pLights, m_sCoupledFlareFrontRight);
    LensFlareComponent* pFlareLeft = FindCoupled<LensFlareComponent>(pLights, m_sCoupledFlareFrontLeft);
    LensFlareComponent* pFlareLowRight = FindCoupled<LensFlareComponent>(pLights, m_sCoupledFlareLowRight);
    LensFlareComponent* pFlareLowLeft = FindCoupled<LensFlareComponent>(pLights, m_sCoupledFlareLowLeft);

    Va2VehicleBreakables* pBreakables = GameServices::GetComponent<Va2VehicleBreakables>(pLights);
    BuildRearUnits(m_RearLeft, kRearLeftPart, pBreakables, pMesh, pSpotRearLeft);
    BuildRearUnits(m_RearRight, kRearRightPart, pBreakables, pMesh, pSpotRearRight);
    BuildRearUnits(m_RearMid, kRearMidPart, pBreakables, pMesh, nullptr);

    // the low beams cast shadows only on a night rally run in the evening
    bool bShadows = false;
    if (const QorRaceManager* pRace = QorRaceManager::s_pSingletonInstance) {
        const RallyData* pRally = pRace->GetCurrentRallyData();
        bShadows = pRally && pRally->m_bHasNight && pRace->m_TimeOfDay == QorTimeofDay::Evening;
    }
    if (pLowLeft)
        pLowLeft->SetCastShadow(bShadows);
    if (pLowRight)
        pLowRight->SetCastShadow(bShadows);

    BuildFrontGroup(m_FrontLeft, kFrontLeftPart, pLights, pMesh, pOmniLeft, pHighLeft, pLowLeft, pFlareLeft, pFlareLowLeft);
    BuildFrontGroup(m_FrontRight, kFrontRightPart, pLights, pMesh, pOmniRight, pHighRight, pLowRight, pFlareRight,
                    pFlareLowRight);

    // Every group gets the speed, front as well as rear. The units are new at each start, so it
    // has to be handed out again each time.
    auto setSpeed = [this](auto& group) {
        for (auto& unit : group.m_units)
            unit.m_fSpeed = m_fTransitionSpeed;
    };
    setSpeed(m_RearLeft);
    setSpeed(m_RearRight);
    setSpeed(m_RearMid);
    setSpeed(m_FrontLeft);
    setSpeed(m_FrontRight);

    // Must run before the darkening below, or the captured levels would be 0. It is skipped on
    // later starts for the same reason: by then the materials hold whatever the lamps last set,
    // not the authored values.
    if (m_bFirstSetup) {
        // the levels the materials were authored with are the levels the lamps light to
        for (RearGroup* pGroup : {&m_RearLeft, &m_RearRight}) {
            if (pGroup->m_units.empty())
                continue;
            const Va2RearOptic& first = pGroup->m_units.front();
            // Channel c fills slots 2c and 2c + 1 with the levels of side 0 and side 1, so channel
            // 1 goes to slots 2 and 3, the pair SetStopLamps reads.
            for (int c = 0; c < Va2RearOptic::kChannelCount; ++c) {
                pGroup->m_afLevels[2 * c] = first.m_afInitial[0][c];
                pGroup->m_afLevels[2 * c + 1] = first.m_afInitial[1][c];
            }
            pGroup->m_afLevels[kRearSpotBase] = first.m_fSpotIntensity;
        }
        if (!m_RearMid.m_units.empty())
            m_RearMid.m_afLevels[0] = m_RearMid.m_units.front().m_afInitial[1][Va2RearOptic::CHANNEL_SIDE];
        for (FrontGroup* pGroup : {&m_FrontLeft, &m_FrontRight}) {
            if (pGroup->m_units.empty())
                continue;
            const Va2FrontOptic& first = pGroup->m_units.front();
            // This order has to match kFrontLevelIndex. The low beam is entry 3 here and fills
            // slots 6 and 7, and kFrontLevelIndex gives 6 for the low lamp; reordering just one of
            // the two would light lamps with another lamp's levels.
            const int aiChannels[4] = {Va2FrontOptic::CHANNEL_POSITION, Va2FrontOptic::CHANNEL_FOG,
                                       Va2FrontOptic::CHANNEL_HIGH, Va2FrontOptic::CHANNEL_LOW};
            for (int i = 0; i < 4; ++i) {
                pGroup->m_afLevels[2 * i] = first.m_afInitial[0][aiChannels[i]];
                pGroup->m_afLevels[2 * i + 1] = first.m_afInitial[1][aiChannels[i]];
            }
            pGroup->m_afLevels[kFrontOmniBase] = first.m_fOmniIntensity;
            pGroup->m_afLevels[kFrontLowSpotBase] = first.m_fLowSpotIntensity;
            pGroup->m_afLevels[kFrontHighSpotBase] = first.m_fHighSpotIntensity;
            pGroup->m_afLevels[kFrontHighFlareAngle] = first.m_fHighFlareAngle;
            pGroup->m_afLevels[kFrontLowFlareAngle] = first.m_fLowFlareAngle;
        }
    }

    // every lamp dark at once
    for (RearGroup* pGroup : {&m_RearLeft, &m_RearRight}) {
        for (Va2RearOptic& unit : pGroup->m_units) {
            for (int s = 0; s < Va2Optic::kSides; ++s)
                for (int c = 0; c < Va2RearOptic::kChannelCount; ++c)
                    unit.SetLevel(s, c, 0.f, false);
            // The base intensity comes from the group's captured value rather than from the new
            // unit, so that every start lights to the same strength as the first. The front units
            // below get theirs in the same way.
            unit.m_fSpotIntensity = pGroup->m_afLevels[kRearSpotBase];
        }
    }
    for (Va2RearOptic& unit : m_RearMid.m_units) {
        // The mid lamp uses side 1 only, so side 0 is not touched here, just as SetStopLamps
        // passes it over.
        unit.SetLevel(1, Va2RearOptic::CHANNEL_STOP, 0.f, false);
        unit.SetLevel(1, Va2RearOptic::CHANNEL_REVERSING, 0.f, false);
        unit.SetLevel(1, Va2RearOptic::CHANNEL_SIDE, 0.f, false);
    }
    for (FrontGroup* pGroup : {&m_FrontLeft, &m_FrontRight}) {
        for (Va2FrontOptic& unit : pGroup->m_units) {
            for (int s = 0; s < Va2Optic::kSides; ++s)
                for (int c = 0; c < Va2FrontOptic::kChannelCount; ++c)
                    unit.SetLevel(s, c, 0.f, false);
            // Flares are not faded like the levels: a visible angle of 0 hides them, and
            // SwitchFrontLamp later puts back the angle stored in the unit.
            if (unit.m_pHighFlare)
                unit.m_pHighFlare->GetLensFlare()->SetVisibleAngleRadian(0.f);
            if (unit.m_pLowFlare)
                unit.m_pLowFlare->GetLensFlare()->SetVisibleAngleRadian(0.f);
            unit.m_fOmniIntensity = pGroup->m_afLevels[kFrontOmniBase];
            unit.m_fLowSpotIntensity = pGroup->m_afLevels[kFrontLowSpotBase];
            unit.m_fHighSpotIntensity = pGroup->m_afLevels[kFrontHighSpotBase];
            unit.m_fHighFlareAngle = pGroup->m_afLevels[kFrontHighFlareAngle];
            unit.m_fLowFlareAngle = pGroup->m_afLevels[kFrontLowFlareAngle];
        }
    }
    m_bFirstSetup = false;
}

// ---- Breakage ---------------------------------------------------------------------------

template <class Group>
void QorVehicleOpticsController::UpdateGroupBreakage(Group& group, bool bFront, float fImpactIntensity)
{
    // Turns the state of the part into enabled flags for the group's lamps. It switches nothing
    // itself: UpdateLamps sees the changed flags through LampBits and then reruns the switches.
    const bool bWasBroken = group.m_bBroken;
    const BreakableState* pCurrent = group.m_pPart ? group.m_pPart->pCurrentState : nullptr;
    // A part that is only damaged still counts as whole; any other state besides clean is broken.
    // A group without a part, or a part without a current state, is not broken.
    const bool bBroken = pCurrent && pCurrent->eType != BreakableType::Clean && pCurrent->eType != BreakableType::Damage;
    if (bFront) {
        // Front flags are worked out afresh every frame, so a repaired front part gets its lamps
        // back at once, unlike a rear one.
        group.m_bBroken = bBroken;
        for (bool& b : group.m_abEnabled)
            b = !bBroken;
        if (bBroken)
            group.m_abEnabled[FRONT_HIGH] = true; // the high beam stays, with its flare
    } else if (bBroken) {
        group.m_bBroken = true;
        for (bool& b : group.m_abEnabled)
            b = false;
    } else if (!pCurrent) {
        for (bool& b : group.m_abEnabled)
            b = true;
    }
    // a rear group that broke stays dark until the next start, even once repaired
    if (bWasBroken || !group.m_bBroken || !group.m_pPart)
        return;
    // Reached only in the frame in which the group goes from whole to broken, so the glass sound
    // plays once per break. A front group that is repaired and broken again plays it again.
    Va2VehicleSnd* pSound = GameServices::GetComponent<Va2VehicleSnd>(GetOwner());
    if (!pSound)
        return;
    Math::Vector3 position;
    if (!group.m_pPart->states.empty()) {
        const BreakableState& first = group.m_pPart->states.front();
        if (first.pNode)
            position = BreakableNodeWorldMatrix(first.pNode.Get()).translation;
    }
    pSound->PlayImpact(kGlassImpact, position, fImpactIntensity);
}

void QorVehicleOpticsController::UpdateBreakage()
{
    UpdateGroupBreakage(m_FrontRight, true, kGlassImpactIntensity);
    UpdateGroupBreakage(m_FrontLeft, true, kGlassImpactIntensity);
    UpdateGroupBreakage(m_RearLeft, false, kGlassImpactIntensity);
    UpdateGroupBreakage(m_RearRight, false, kGlassImpactIntensity);
    UpdateGroupBreakage(m_RearMid, false, kGlassImpactIntensityMid);
}

// ---- Lamp choice ------------------------------------------------------------------------

namespace {
// Packs a group's lamp flags into one byte, the enabled flags in bits 0..3 and the on flags in
// bits 4..7. Lamps 0 and 1 enabled with only lamp 0 on give 0x03 | 0x10 = 0x13. There is room for
// four lamps; a fifth would mix its enabled bit with the on bit of lamp 0.
template <class Group>
uint8_t LampBits(const Group& group)
{
    uint8_t u = 0;
    for (size_t i = 0; i < std::size(group.m_abEnabled); ++i)
        u |= static_cast<uint8_t>((group.m_abEnabled[i] ? 1u : 0u) << i | (group.m_abOn[i] ? 16u : 0u) << i);
    return u;
}
} // namespace

void QorVehicleOpticsController::ReadLampBits(LampChoice& choice) const
{
    choice.auGroupBits[0] = LampBits(m_RearLeft);
    choice.auGroupBits[1] = LampBits(m_RearRight);
    choice.auGroupBits[2] = LampBits(m_RearMid);
    choice.auGroupBits[3] = LampBits(m_FrontLeft);
    choice.auGroupBits[4] = LampBits(m_FrontRight);
}

// Builds the choice from beam level, gear, brake and the groups' lamp bits, and runs the switches
// only when it differs from the last one. The lamp bits are included so that a break or a repair
// counts as a change even if the driver does nothing.
void QorVehicleOpticsController::UpdateLamps()
{
    if (!m_pVehicle)
        return;
    const QorReplayManager* pReplay = QorReplayManager::s_pSingletonInstance;
    // During a replay the reversing and stop lamps belong to ReplayFrame. Setting them here as
    // well would overwrite the recorded state with that of the live controls.
    const bool bDriven = m_pVehicleSDK && !(pReplay && pReplay->IsReplaying());
    LampChoice choice;
    choice.iBeamLevel = m_pVehicle->m_iBeamLevel;
    if (bDriven) {
        choice.iReversing = m_pVehicle->GetCurrentGear() == 0 ? 1 : 0;
        choice.iStop = m_pVehicle->IsBrakePressed() ? 1 : 0;
    }
    ReadLampBits(choice);
    if (m_bLastChoice && choice == m_lastChoice)
        return;
    SetBeamLevel(choice.iBeamLevel);
    if (bDriven) {
        SetReversingLamps(choice.iReversing != 0);
        SetStopLamps(choice.iStop != 0);
    }
    // The switches have just changed the on flags, so the bits are read again before the choice is
    // kept. With the bits from before the switch, the next frame would see a difference that is
    // not there and run the switches once more.
    ReadLampBits(choice);
    m_lastChoice = choice;
    m_bLastChoice = true;
}

// The levels build on each other: 1 lights the position lamps, 2 adds the fog and rear side lamps,
// 3 the low beams, 4 the high beams. Level 3 thus lights all but the high beams, and a value
// outside 1..4 turns all of these off.
void QorVehicleOpticsController::SetBeamLevel(int iLevel)
{
    const bool bKnown = iLevel >= 1 && iLevel <= 4;
    SetPositionLamps(bKnown);
    SetFogLamps(bKnown && iLevel >= 2);
    SetSideLamps(bKnown && iLevel >= 2);
    SetLowBeams(bKnown && iLevel >= 3);
    SetHighBeams(iLevel == 4);
}

// Changes one front lamp of one side. m_abOn makes it act on changes only: a lamp that is already
// on, or already off, returns without starting a new fade. A lamp that is wanted but disabled
// takes the path for switching off.
void QorVehicleOpticsController::SwitchFrontLamp(FrontGroup& group, int iLamp, bool bOn)
{
    const int iChannel = kFrontChannel[iLamp];
    const float fLevel0 = group.m_afLevels[kFrontLevelIndex[iLamp]];
    const float fLevel1 = group.m_afLevels[kFrontLevelIndex[iLamp] + 1];
    bool& bLampOn = group.m_abOn[iLamp];
    const bool bEnabled = group.m_abEnabled[iLamp];
    auto setFlares = [&](bool bShown) {
        for (Va2FrontOptic& unit : group.m_units) {
            // Only the high and low beams have flares; for the fog and position lamps this does
            // nothing.
            if (iLamp == FRONT_HIGH && unit.m_pHighFlare)
                unit.m_pHighFlare->GetLensFlare()->SetVisibleAngleRadian(bShown ? unit.m_fHighFlareAngle : 0.f);
            if (iLamp == FRONT_LOW && unit.m_pLowFlare)
                unit.m_pLowFlare->GetLensFlare()->SetVisibleAngleRadian(bShown ? unit.m_fLowFlareAngle : 0.f);
        }
    };
    auto fade = [&](float f0, float f1) {
        for (Va2FrontOptic& unit : group.m_units) {
            unit.SetLevel(0, iChannel, f0, true);
            unit.SetLevel(1, iChannel, f1, true);
        }
    };
    if (bOn && bEnabled) {
        if (bLampOn)
            return;
        fade(fLevel0, fLevel1);
        setFlares(true);
        bLampOn = true;
        return;
    }
    // A lamp that was never lit needs no fade, which also covers a lamp asked for while its part
    // is broken: it stays off, and its on flag stays false until the part is whole.
    if (!bLampOn)
        return;
    // switched off, or its part broke while it was lit
    bool bKeepLit = false;
    if (bOn && iLamp == FRONT_LOW) {
        // with damage impact switched off the player keeps the low beams of a broken lamp
        const QorRaceManager* pRace = QorRaceManager::s_pSingletonInstance;
        const QorRacePlayer* pPlayer = pRace ? const_cast<QorRaceManager*>(pRace)->GetCurrentRacePlayer() : nullptr;
        bKeepLit = pPlayer && pPlayer->m_auDrivingAids[kDamageImpactAid] != 0;
    }
    if (bKeepLit)
        fade(fLevel0, fLevel1);
    else
        fade(0.f, 0.f);
    setFlares(false);
    bLampOn = false;
}

template <class Group>
void QorVehicleOpticsController::SwitchRearLamp(Group& group, int iLamp, float fLevel0, float fLevel1, bool bOn,
                                                bool bStop)
{
    // The rear counterpart of SwitchFrontLamp. iLamp serves both as index of the group's flags and
    // as channel of the unit, so the REAR_ values must equal the channel numbers. The flag changes
    // before the units do, and an unchanged lamp returns early.
    bool& bLampOn = group.m_abOn[iLamp];
    const bool bEnabled = group.m_abEnabled[iLamp];
    float f0 = 0.f;
    float f1 = 0.f;
    if (bOn && bEnabled) {
        if (bLampOn)
            return;
        f0 = fLevel0;
        f1 = fLevel1;
        bLampOn = true;
    } else {
        if (!bLampOn)
            return;
        bLampOn = false;
    }
    for (Va2RearOptic& unit : group.m_units) {
        // the stop lamp leaves a side alone whose level says it has none (the mid lamp's side 0)
        if (!bStop || fLevel0 >= 0.f)
            unit.SetLevel(0, iLamp, f0, true);
        // The level passed in decides whether a side takes part, not the target f0 or f1, so a
        // side with a negative level is passed over when switching off too. For the mid lamp with
        // -1 and 0.8, only side 1 moves, to 0.8 or back to 0.
        if (!bStop || fLevel1 >= 0.f)
            unit.SetLevel(1, iLamp, f1, true);
    }
}

void QorVehicleOpticsController::SetPositionLamps(bool bOn)
{
    SwitchFrontLamp(m_FrontLeft, FRONT_POSITION, bOn);
    SwitchFrontLamp(m_FrontRight, FRONT_POSITION, bOn);
}

void QorVehicleOpticsController::SetFogLamps(bool bOn)
{
    SwitchFrontLamp(m_FrontLeft, FRONT_FOG, bOn);
    SwitchFrontLamp(m_FrontRight, FRONT_FOG, bOn);
}

void QorVehicleOpticsController::SetLowBeams(bool bOn)
{
    SwitchFrontLamp(m_FrontLeft, FRONT_LOW, bOn);
    SwitchFrontLamp(m_FrontRight, FRONT_LOW, bOn);
}

void QorVehicleOpticsController::SetHighBeams(bool bOn)
{
    SwitchFrontLamp(m_FrontLeft, FRONT_HIGH, bOn);
    SwitchFrontLamp(m_FrontRight, FRONT_HIGH, bOn);
}

void QorVehicleOpticsController::SetSideLamps(bool bOn)
{
    // Left and right each use their own captured pair, so materials authored differently on the
    // two sides keep that difference.
    for (RearGroup* pGroup : {&m_RearLeft, &m_RearRight})
        SwitchRearLamp(*pGroup, REAR_SIDE, pGroup->m_afLevels[0], pGroup->m_afLevels[1], bOn, false);
}

void QorVehicleOpticsController::SetReversingLamps(bool bOn)
{
    for (RearGroup* pGroup : {&m_RearLeft, &m_RearRight})
        SwitchRearLamp(*pGroup, REAR_REVERSING, pGroup->m_afLevels[4], pGroup->m_afLevels[5], bOn, false);
}

void QorVehicleOpticsController::SetStopLamps(bool bOn)
{
    for (RearGroup* pGroup : {&m_RearLeft, &m_RearRight})
        SwitchRearLamp(*pGroup, REAR_STOP, pGroup->m_afLevels[2], pGroup->m_afLevels[3], bOn, true);
    // The mid group holds one captured level, for side 1; the -1 marks side 0 as absent.
    SwitchRearLamp(m_RearMid, REAR_STOP, -1.f, m_RearMid.m_afLevels[0], bOn, true);
}

// ---- Showroom ---------------------------------------------------------------------------

QorVehicleOpticsControllerShowroom::QorVehicleOpticsControllerShowroom(GameServices::Actor& owner,
                                                                       GameServices::CreationDesc& desc)
    : QorVehicleOpticsController(owner, desc)
{
}

void QorVehicleOpticsControllerShowroom::RegisterMembers()
{
    MemberTable<QorVehicleOpticsControllerShowroom> t; // no rows of its own
}

// The showroom component sits on the body, and the car with the lights is its parent. Without an
// owner or a parent this gives null, and SetupOptics then builds no lamps.
GameServices::Actor* QorVehicleOpticsControllerShowroom::GetLightsActor() const
{
    return GetOwner() ? GetOwner()->GetParent() : nullptr;
}

// Replaces the car's lamp choice altogether, so neither beam level, gear nor brake is read here.
// The chains of else allow one toggle per frame, and the rear modifier wins when both are held.
void QorVehicleOpticsControllerShowroom::UpdateLamps()
{
    const Input::InputManager* pInput = Input::InputManager::GetInstance();
    if (!pInput)
        return;
    // a key toggles its lamp once per press while its modifier is held
    auto held = [pInput](uint32_t uEvent) { return pInput->GetEventState(uEvent, 4, -1, -1) != 0; };
    auto pressed = [pInput](uint32_t uEvent) { return pInput->IsEventPressed(uEvent); };
    auto toggle = [this](int iLamp, void (QorVehicleOpticsController::*pSwitch)(bool)) {
        static const char* const apLamps[] = {"position lamps", "fog lamps",   "low beams",      "high beams",
                                              "side lamps",     "stop lamps", "reversing lamps"};
        // The index picks both the stored state and the name in apLamps, so the numbers passed
        // below have to follow that order. The state is what was asked for: a disabled lamp still
        // flips it.
        m_abDebugLamps[iLamp] = !m_abDebugLamps[iLamp];
        (this->*pSwitch)(m_abDebugLamps[iLamp]);
        QMU_LOG(Core::LOG_INFO, 0, "Showroom lights of %s: %s %s", GetOwner() ? GetOwner()->GetName().c_str() : "?",
                apLamps[iLamp], m_abDebugLamps[iLamp] ? "on" : "off");
    };
    using C = QorVehicleOpticsController;
    if (held(kEventRearModifier)) {
        // The same event numbers mean other lamps under the other modifier: 8 is the side lamps
        // here and the high beams below.
        if (pressed(8))
            toggle(4, &C::SetSideLamps);
        else if (pressed(10))
            toggle(5, &C::SetStopLamps);
        else if (pressed(11))
            toggle(6, &C::SetReversingLamps);
    } else if (held(kEventFrontModifier)) {
        if (pressed(10))
            toggle(0, &C::SetPositionLamps);
        else if (pressed(11))
            toggle(1, &C::SetFogLamps);
        else if (pressed(8))
            toggle(3, &C::SetHighBeams);
        else if (pressed(9))
            toggle(2, &C::SetLowBeams);
    }
}

// ---- Garage -----------------------------------------------------------------------------

QorVehicleOpticsControllerGarage::QorVehicleOpticsControllerGarage(GameServices::Actor& owner,
                                                                   GameServices::CreationDesc& desc)
    : QorVehicleOpticsControllerShowroom(owner, desc)
{
}

void QorVehicleOpticsControllerGarage::RegisterMembers()
{
    MemberTable<QorVehicleOpticsControllerGarage> t;
    if (!t.IsNew())
        return;
    t.BeginCategory("Beam Level Configuration");
    t.Field("Beam Level", &QorVehicleOpticsControllerGarage::m_uBeamLevel);
    t.EndCategory();
}

// Undoes the showroom's step to the parent: in the garage, lights, breakables and mesh all come
// from the component's own actor.
GameServices::Actor* QorVehicleOpticsControllerGarage::GetLightsActor() const { return GetOwner(); }

// The beam level is set after the base start, because that start builds the units, captures the
// levels and darkens every lamp; set earlier, the level would be wiped out. A level above 4, such
// as 7, becomes 0 and leaves the lamps dark.
int QorVehicleOpticsControllerGarage::Start(Game::GameContext& context)
{
    if (const int iResult = QorVehicleOpticsController::Start(context))
        return iResult;
    SetBeamLevel(m_uBeamLevel > 4 ? 0 : static_cast<int>(m_uBeamLevel));
    return 0;
}
