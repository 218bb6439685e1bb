/*
 * Turns impacts and ground scrapes on a car into damage to its breakable parts, each of which
 * steps through a list of states that can end as a physics body hung on joints and then let go.
 * PostObjectInit loads the descriptions, and Start ties them to the model and puts the parts in
 * their first state. A hit runs from OnCollisionGameplay or Manage through ApplyDamage, DamagePart
 * and DamageState, with AdvancePart moving to the next state when a life is used up. Manage also
 * runs the timers and samples the speed that later contacts are graded by. PostManage then passes
 * the life left on the sides to the vehicle.
 */
#include "runtime/racing/vehicle/Va2VehicleBreakables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/engine/GameEngine.h"
#include "platform/files/VirtualPath.h"
#include "platform/lua/LuaSandbox.h"
#include "platform/math/Random.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "platform/online/NetworkManager.h"
#include "platform/physics/CollisionInfo.h"
#include "platform/physics/Joint.h"
#include "platform/physics/PhysicActor.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/MeshComponent.h"
#include "platform/render/SceneGraph.h"
#include "platform/vehicle/VehicleDrive4W.h"
#include "runtime/racing/race/Va2Race.h"
#include "runtime/racing/settings/Va2SettingMgr.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2VehicleBreakables, "Va2VehicleBreakables", GameServices::Component)

namespace {

constexpr int kDebrisSlotsPerDescription = 5;
constexpr int kRaceStateReplay = 5; // the game's race state while a replay plays

// With no network manager the car counts as local, so play without a network takes the same damage
// path as a car driven here.
bool IsCarLocal(int32_t iNetworkIndex)
{
    const Game::NetworkManager* pNetwork =
        Game::GameEngine::s_pInstance ? Game::GameEngine::s_pInstance->GetNetworkManager() : nullptr;
    return !pNetwork || pNetwork->IsLocallyControlled(iNetworkIndex);
}

// A hit on a car driven here goes to the other players, whose copies of the car break the same
// way. Only the car's own machine tells: a remote copy's hits (and hits it is told about)
// never go back out, so nothing echoes.
void SendHitToSession(const Va2Vehicle* pVehicle, CollisionLocation::Value location, float fAmount)
{
    Game::NetworkManager* pNetwork =
        Game::GameEngine::s_pInstance ? Game::GameEngine::s_pInstance->GetNetworkManager() : nullptr;
    if (!pVehicle || !pNetwork || !pNetwork->IsSessionActive() || !pNetwork->IsLocallyControlled(pVehicle->m_iNetworkIndex))
        return;
    pNetwork->Network_RaceRPC_BreakableForce_Send(pVehicle->m_iNetworkIndex, static_cast<int>(location), fAmount);
}

// Builds the full setting key, for example "Car.QorVehicle.Debug Breakable" for an actor named
// Car. Declaring, listening and reading all go through here, because a key spelled differently in
// one of them would name another setting.
std::string SettingPath(const std::string& sActor, const char* pName)
{
    return sActor + ".QorVehicle." + pName;
}

} // namespace

void Va2VehicleBreakables::RegisterMembers()
{
    Core::MemberTable<Va2VehicleBreakables> t;
    if (!t.IsNew())
        return;
    t.Field("Breakables File", &Va2VehicleBreakables::m_sBreakablesFile);
    t.Field("Breakables Setup File", &Va2VehicleBreakables::m_sSetupFile);
    t.Field("BreakablesFX File", &Va2VehicleBreakables::m_sFxFile);
    t.Field("PlateHit Collision Factor (Mini = 1.0f)", &Va2VehicleBreakables::m_fPlateHitFactor);
}

Va2VehicleBreakables::Va2VehicleBreakables(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : Component(owner, desc)
{
    const Game::NetworkManager* pNetwork =
        Game::GameEngine::s_pInstance ? Game::GameEngine::s_pInstance->GetNetworkManager() : nullptr;
    // This is only the starting value: PostObjectInit declares the setting with it, and
    // UpdateSettingValue replaces it with whatever the setting holds.
    if (pNetwork && pNetwork->IsSessionActive())
        m_bActivateBreakable = false;
}

Va2VehicleBreakables::~Va2VehicleBreakables()
{
    // The manager keeps a pointer to this component, so it has to be dropped even when Stop was
    // not called. The manager itself may already be gone, hence the test.
    if (Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance())
        pMgr->RemoveListener(this);
}

// Loads parts, debris and setup values in that order and gives up at the first failure with a
// non-zero result. Nothing here touches the model; the parts are bound to its nodes in Start.
int Va2VehicleBreakables::PostObjectInit(GameServices::CreationDesc& desc)
{
    if (Game::GameContext::s_pInstance && Game::GameContext::s_pInstance->IsComponentSkip())
        return 0;
    const std::string sActor = GetOwner() ? GetOwner()->GetName().c_str() : "";
    Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance();
    // The flag keeps a second init from declaring the settings again, and Start listens to them
    // only when it is set. An actor without a name gets no settings, since the keys are built from
    // the name.
    if (!m_bSettingsDeclared && !sActor.empty() && pMgr) {
        pMgr->AddSetting(SettingPath(sActor, "Activate Breakable"), 1, m_bActivateBreakable ? 1.f : 0.f, 1.f, 0.f, 1.f);
        pMgr->AddSetting(SettingPath(sActor, "Debug Breakable"), 1, m_bDebugBreakable ? 1.f : 0.f, 1.f, 0.f, 1.f);
        m_bSettingsDeclared = true;
    }
    if (const int iResult = Component::PostObjectInit(desc))
        return iResult;
    RegisterCallback(GameServices::CALLBACK_MANAGE);
    RegisterCallback(GameServices::CALLBACK_POST_MANAGE);
    m_pMesh = GameServices::GetComponent<GameServices::Mesh>(GetOwner());
    m_pVehicle = GameServices::GetComponent<Va2Vehicle>(GetOwner());
    m_pRigidBody = GameServices::GetComponent<GameServices::RigidBody>(GetOwner());
    if (!m_pMesh || !m_pVehicle || !m_pRigidBody || m_sBreakablesFile.empty())
        return 0x10000;

    m_parts.Clear();
    if (!m_parts.MorphLoadFromFile(m_sBreakablesFile.c_str(), "Breakables", false) || m_parts.GetCount() == 0) {
        QMU_LOG(Core::LOG_ERROR, 0, "Breakables file %s holds no breakable part", m_sBreakablesFile.c_str());
        return 0x10000;
    }
    // the car's damage record keeps a fixed number of parts: a longer file cannot be carried over
    if (m_parts.GetCount() > static_cast<uint32_t>(kBreakableMaxParts)) {
        QMU_LOG(Core::LOG_ERROR, 0, "Breakables file %s declares %u parts, more than the %d a car keeps",
                m_sBreakablesFile.c_str(), m_parts.GetCount(), kBreakableMaxParts);
        m_parts.Clear();
        return 0x10000;
    }
    // The slots hold pointers into m_fxDescs, so the pool is emptied before the descriptions it
    // points to.
    m_fxPool.clear();
    m_fxDescs.Clear();
    if (!m_sFxFile.empty()) {
        if (!m_fxDescs.MorphLoadFromFile(m_sFxFile.c_str(), "BreakablesFX", false) || m_fxDescs.GetCount() == 0) {
            QMU_LOG(Core::LOG_ERROR, 0, "Breakables FX file %s holds no debris", m_sFxFile.c_str());
            return 0x10000;
        }
        // The passes are the outer loop so that neighbouring slots differ: descriptions A, B and C
        // give A B C A B C and so on, 15 slots in all, instead of five of A in a row.
        for (int iPass = 0; iPass < kDebrisSlotsPerDescription; ++iPass)
            for (uint32_t i = 0; i < m_fxDescs.GetCount(); ++i) {
                BreakableFX slot;
                slot.pDesc = m_fxDescs.GetElementAt(i);
                m_fxPool.push_back(slot);
            }
    }
    if (const int iResult = ReadSetupFile())
        return iResult;
    m_fSinceLastFx = 0.f;
    m_fSpeedKmh = 0.f;
    return 0;
}

// Fills m_setup and m_afDamagesFactors from the setup file. No file name, or a file without a
// BreakablesSetup table, is accepted and leaves the defaults; a file that fails to run or holds a
// bad value returns non-zero, which makes PostObjectInit fail too.
int Va2VehicleBreakables::ReadSetupFile()
{
    // Resetting first means a second init does not inherit values from an earlier file.
    m_setup = SetupValues();
    m_afDamagesFactors.clear();
    if (m_sSetupFile.empty())
        return 0;
    // users edit the file: it runs once, in the sandbox, and only the data it leaves is read
    Core::LuaObject result;
    if (Core::LuaSandbox::RunFile(Core::VirtualPath(m_sSetupFile), result) != Core::LuaSandbox::kOk) {
        QMU_LOG(Core::LOG_ERROR, 0, "Breakables setup file %s is not used: it is missing or does not run as plain data",
                m_sSetupFile.c_str());
        return 0x10000;
    }
    const Core::LuaObject table = result.GetByName("BreakablesSetup");
    if (!table.IsTable())
        return 0;
    // read whole before anything is kept: a damaged file leaves the defaults in force
    SetupValues setup;
    std::vector<float> afFactors;
    struct Key {
        const char* pName;
        float SetupValues::*pValue;
    };
    // Each key is paired with the member it fills, so one loop applies the same checks to them
    // all. A key listed here is mandatory: leaving it out of the table rejects the file.
    static const Key s_keys[] = {
        {"MinForceDetection", &SetupValues::fMinForceDetection},
        {"MaxForce", &SetupValues::fMaxForce},
        {"MaxSpeedHit", &SetupValues::fMaxSpeedHit},
        {"MinTimeBetweenCollision", &SetupValues::fMinTimeBetweenCollision},
        {"MinDistBetweenCollision", &SetupValues::fMinDistBetweenCollision},
        {"DynamicFactor", &SetupValues::fDynamicFactor},
        {"RearFactor", &SetupValues::fRearFactor},
        {"MassiveDynamicWeight", &SetupValues::fMassiveDynamicWeight},
        {"RadiusMin", &SetupValues::fRadiusMin},
        {"RadiusMax", &SetupValues::fRadiusMax},
    };
    for (const Key& key : s_keys) {
        const Core::LuaObject value = table.GetByName(key.pName);
        if (!value.IsNumber()) {
            QMU_LOG(Core::LOG_ERROR, 0, "Breakables setup file %s: %s is missing or not a number", m_sSetupFile.c_str(),
                    key.pName);
            return 0x10002;
        }
        // as a float: a number past the float range would become infinite
        const float fValue = value.GetFloat();
        // Written as !(x > 0) so that NaN, for which every comparison is false, is refused along
        // with zero and negative values. Positive infinity passes that test and is caught by
        // isfinite.
        if (!(fValue > 0.f) || !std::isfinite(fValue)) {
            QMU_LOG(Core::LOG_ERROR, 0, "Breakables setup file %s: %s must be above 0", m_sSetupFile.c_str(),
                    key.pName);
            return 0x10001;
        }
        setup.*key.pValue = fValue;
    }
    const Core::LuaObject factors = table.GetByName("DamagesFactors");
    if (!factors.IsTable()) {
        QMU_LOG(Core::LOG_ERROR, 0, "Breakables setup file %s: DamagesFactors is not a table", m_sSetupFile.c_str());
        return 0x10000;
    }
    // Entries that are not finite numbers are skipped rather than refused, so the list can end up
    // shorter than the table. Only a list with nothing left is an error.
    for (Core::LuaTableIterator it(factors); it; it.Next())
        if (const Core::LuaObject v = it.GetValue(); v.IsNumber() && std::isfinite(v.GetFloat()))
            afFactors.push_back(v.GetFloat());
    if (afFactors.empty()) {
        QMU_LOG(Core::LOG_ERROR, 0, "Breakables setup file %s: DamagesFactors holds no number", m_sSetupFile.c_str());
        return 0x10001;
    }
    // Both results are stored together, after the last check that can fail, so values from two
    // sources are never mixed.
    m_setup = setup;
    m_afDamagesFactors = std::move(afFactors);
    return 0;
}

Graphics::GraphNode* Va2VehicleBreakables::GetModelRoot() const
{
    return GetOwner() ? GetOwner()->GetNode() : nullptr;
}

// Binds the parts to the model, puts each enabled one in its first state and works out the zones
// used to place hits. A part whose nodes are not found ends the start early, before m_bStarted is
// set.
int Va2VehicleBreakables::Start(Game::GameContext& context)
{
    if (context.IsComponentSkip())
        return 0;
    const std::string sActor = GetOwner() ? GetOwner()->GetName().c_str() : "";
    if (Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance(); pMgr && m_bSettingsDeclared) {
        pMgr->AddListener(pMgr->GetID(SettingPath(sActor, "Activate Breakable")), this);
        pMgr->AddListener(pMgr->GetID(SettingPath(sActor, "Debug Breakable")), this);
        // Listeners hear of later changes, so the values already in force are read once here.
        UpdateSettingValue(Va2SettingMgr::GetRereadAllId());
    }
    if (Graphics::GraphNode* pRoot = GetModelRoot()) {
        for (const auto& [name, pPart] : m_parts.GetElements()) {
            BreakableData& part = *pPart;
            part.pOwner = this;
            if (const int iResult = part.Init(pRoot, *this)) {
                QMU_LOG(Core::LOG_ERROR, 0, "Breakable part %s: a node it names is not in the car's model",
                        part.name.c_str());
                return iResult;
            }
            // On a restart a part may still be in a state from the last run. It is switched off
            // first, and the null pointer then tells AdvancePart to begin at the first state
            // instead of stepping on.
            if (part.pCurrentState)
                SetStateActive(*part.pCurrentState, false, false);
            part.pCurrentState = nullptr;
            AdvancePart(part);
        }
    }
    UpdateSideLifeRatios();
    m_frameHits.clear();
    // A factor below 1 from the data is raised to 1, so it can strengthen scrape damage but not
    // weaken it.
    m_fPlateHitFactor = std::max(m_fPlateHitFactor, 1.f);
    m_fSpeedKmh = 0.f;
    m_dPlateTick = context.GetClock();
    m_bStarted = true;
    if (const Physics::ShapeDesc* pShape = m_pRigidBody ? m_pRigidBody->GetPhysicShape() : nullptr) {
        // The limits are measured from the car's origin: a shape 4 long gives 4 * 0.6 * 0.5 = 1.2,
        // and one 2 wide gives 2 * 0.4 * 0.5 = 0.4. Points between the two limits fall in the
        // middle row or column.
        m_fFrontRearDepth = pShape->dimensions.y * 0.6f * 0.5f;
        m_fSideWidth = pShape->dimensions.x * 0.4f * 0.5f;
    }
    return 0;
}

// The order matters: the scrape is applied first, then the hit flags are cleared and the states
// run, and the speed is sampled last.
int Va2VehicleBreakables::Manage(Game::GameContext& context)
{
    if (context.IsComponentSkip())
        return 0;
    const float fDt = context.GetTime();
    m_fSinceLastFx += fDt;
    for (BreakableFX& slot : m_fxPool)
        slot.fAge += fDt;
    const VA2VehicleSDK* pSDK = m_pVehicle ? m_pVehicle->m_pVehicleSDK : nullptr;
    if (pSDK && pSDK->m_fGroundScrapeAmount > 0.2f && IsCarLocal(m_pVehicle ? m_pVehicle->m_iNetworkIndex : 0)) {
        const double dElapsed = context.GetClock() - m_dPlateTick;
        // The tick moves on every scraping frame, whether or not damage follows, so dElapsed is
        // the time since the previous scraping frame and not since the last damage.
        m_dPlateTick = context.GetClock();
        // The amount grows with the frame time: 0.02 at factor 1 gives 0.6. It reaches chassis
        // parts only. This runs before bHitThisFrame is cleared below, so a part already hit since
        // the last Manage ignores the scrape.
        if (dElapsed > m_setup.fMinTimeBetweenCollision)
            ApplyDamage(LocationOfLocalPoint(pSDK->m_vGroundScrapePoint), fDt * 30.f * m_fPlateHitFactor, true);
    }
    for (BreakableData* pPart : m_parts.GetElementList()) {
        BreakableData& part = *pPart;
        // Cleared for disabled parts as well, so a part enabled later does not start with an old
        // flag. Until the next hit sets it, the part can take damage again.
        part.bHitThisFrame = false;
        if (part.bEnabled)
            for (BreakableState& state : part.states)
                ManageState(state, fDt);
    }
    // Contacts are graded by this stored value, not by the speed the impact leaves behind. The
    // absolute value makes reversing count like driving forward, and 3.6 turns metres per second
    // into km/h.
    if (pSDK && pSDK->m_pVehicle)
        m_fSpeedKmh = std::fabs(pSDK->m_pVehicle->computeForwardSpeed()) * 3.6f;
    return 0;
}

int Va2VehicleBreakables::PostManage(Game::GameContext&)
{
    // Several hits in one frame only mark the sides as changed, and the sums over the parts are
    // done once here.
    if (m_bSidesDirty) {
        UpdateSideLifeRatios();
        m_bSidesDirty = false;
    }
    m_frameHits.clear();
    return 0;
}

int Va2VehicleBreakables::Stop(Game::GameContext& context)
{
    if (context.IsComponentSkip())
        return 0;
    if (Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance())
        pMgr->RemoveListener(this);
    int iResult = 0;
    // Every state is unbound even after one fails; the first error is the one returned.
    for (const auto& [name, pPart] : m_parts.GetElements())
        for (BreakableState& state : pPart->states)
            if (const int iUnbind = state.Unbind(); iUnbind && !iResult)
                iResult = iUnbind;
    m_frameHits.clear();
    m_bStarted = false;
    return iResult;
}

void Va2VehicleBreakables::LimitPartCollisions(uint32_t uMask)
{
    // Masks are combined with AND, so repeated calls can take collision bits away but not give
    // them back: 1110 followed by 0111 leaves 0110.
    m_uPartCollisionLimit &= uMask;
    for (const auto& [name, pPart] : m_parts.GetElements())
        for (BreakableState& state : pPart->states)
            if (Physics::PhysicActor* pBody = state.LiveBody())
                pBody->SetCollisionMask(pBody->GetCollisionMask() & uMask);
}

// Reads both settings again whichever one changed, so the id is not looked at. This is also what
// lets Start call it with the reread-all id.
void Va2VehicleBreakables::UpdateSettingValue(uint32_t uSettingId)
{
    Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance();
    if (!m_bSettingsDeclared || !pMgr || !GetOwner())
        return;
    const std::string sActor = GetOwner()->GetName().c_str();
    m_bDebugBreakable = pMgr->GetInt(pMgr->GetID(SettingPath(sActor, "Debug Breakable"))) > 0;
    m_bActivateBreakable = pMgr->GetInt(pMgr->GetID(SettingPath(sActor, "Activate Breakable"))) > 0;
}

BreakableData* Va2VehicleBreakables::FindPart(const char* pName) const
{
    return m_parts.Find(StringId(pName ? pName : ""));
}

// Places a point in a three by three grid around the car's origin. Negative x is the right side
// and negative y the front, and a point on a limit belongs to the outer cell. With limits 0.4 and
// 1.2, the point (-0.5, -1.3) gives column 0, row 0, so FrontRight.
CollisionLocation::Value Va2VehicleBreakables::LocationOfLocalPoint(const Math::Vector3& p) const
{
    const float d = m_fFrontRearDepth;
    const float w = m_fSideWidth;
    const int iColumn = p.x <= -w ? 0 : (p.x >= w ? 2 : 1); // right, middle, left
    const int iRow = p.y <= -d ? 0 : (p.y >= d ? 2 : 1);    // front, middle, rear
    // The middle cell gives 8, one past the last side. Callers that index an array of eight by
    // location must rule it out first, as OnCollisionGameplay does.
    static const int s_aiTable[3][3] = {
        {CollisionLocation::FrontRight, CollisionLocation::Front, CollisionLocation::FrontLeft},
        {CollisionLocation::Right, 8, CollisionLocation::Left},
        {CollisionLocation::RearRight, CollisionLocation::Rear, CollisionLocation::RearLeft},
    };
    return static_cast<CollisionLocation::Value>(s_aiTable[iRow][iColumn]);
}

CollisionLocation::Value Va2VehicleBreakables::LocationOfWorldPoint(const Math::Vector3& p) const
{
    const Math::Matrix34 world = GetOwner() ? GetOwner()->GetWorldTransform() : Math::Matrix34();
    // InverseRigid undoes rotation and translation only, so this relies on a car transform without
    // scale. Without an owner the matrix is the default one.
    return LocationOfLocalPoint(world.InverseRigid().TransformPoint(p));
}

// Sorts an amount into a level for the frame's hit list. Upper bounds are inclusive so that, with
// a multiplier of 1, the amounts used for contacts land inside a band: 30 and 110 give 1, 210
// gives 2, 310 gives 3, 410 gives 4, and the 10 of a light body gives 0.
int32_t Va2VehicleBreakables::DamageLevel(float fDamage)
{
    if (fDamage <= 10.f)
        return 0;
    if (fDamage <= 110.f)
        return 1;
    if (fDamage <= 210.f)
        return 2;
    if (fDamage <= 310.f)
        return 3;
    if (fDamage <= 410.f)
        return 4;
    return 0;
}

// Grades the contacts of one impact by side and speed, and applies at most one hit per side. For a
// car driven elsewhere the contacts add no damage here; its hits come from its own machine, though
// the debris still plays.
void Va2VehicleBreakables::OnCollisionGameplay(const GameServices::CollisionInfo& info)
{
    bool bLight = false;
    if (info.bOtherIsDynamic) {
        const bool bMassive = info.fOtherMass >= m_setup.fMassiveDynamicWeight;
        if (!bMassive) {
            // Bodies of mass 20 or less are ignored altogether, debris included. Heavier ones
            // under the massive weight are light and do a fixed 10; massive and non-dynamic ones
            // get the full grading.
            if (info.fOtherMass <= 20.f)
                return;
            bLight = true;
        }
    }
    if (!info.pContacts || info.uContactCount == 0 || !info.pOtherPhysicActor ||
        info.iKind != GameServices::CollisionInfo::kImpact)
        return;
    bool abLocationHit[8] = {};
    std::vector<Math::Vector3> accepted;
    for (uint32_t i = 0; i < info.uContactCount; ++i) {
        const Math::Vector3& p = info.pContacts[i].position;
        const CollisionLocation::Value location = LocationOfWorldPoint(p);
        // The middle cell is dropped here, which also keeps the index below 8. The order of the
        // two tests matters for that reason.
        if (location > CollisionLocation::RearRight || abLocationHit[location])
            continue;
        // Contacts on the front, the rear and the corners are dropped when close to one already
        // accepted, so one bump across a zone border is not counted twice. Left and Right skip
        // this test and are not remembered, so they do not mask other contacts.
        if (location != CollisionLocation::Right && location != CollisionLocation::Left) {
            bool bNear = false;
            for (const Math::Vector3& q : accepted)
                bNear = bNear || (p - q).LengthSquared() <= m_setup.fMinDistBetweenCollision;
            if (bNear)
                continue;
            accepted.push_back(p);
        }
        abLocationHit[location] = true;
        const float fSpeed = std::clamp(m_fSpeedKmh, 0.f, 200.f);
        float fDamage = 0.f;
        // The damage follows the speed bands: 50 km/h gives 110 and 100 km/h gives 310. At 5 km/h
        // or less there is no hit at all.
        if (fSpeed > 120.f)
            fDamage = 410.f;
        else if (fSpeed > 90.f)
            fDamage = 310.f;
        else if (fSpeed > 60.f)
            fDamage = 210.f;
        else if (fSpeed > 30.f)
            fDamage = 110.f;
        else if (fSpeed > 5.f)
            fDamage = 30.f;
        else
            continue;
        if (IsCarLocal(m_pVehicle ? m_pVehicle->m_iNetworkIndex : 0)) {
            const Math::Vector3 v = m_pRigidBody ? m_pRigidBody->GetLinearVelocity() : Math::Vector3();
            const Math::Vector3 r = info.vOtherVelocity;
            // Both e and the limits below are squared, so 100 stands for a closing speed of 10. k
            // compares the two bodies: it is 1 when the other one stands still, and falls to 0 or
            // below when this car is at least as fast.
            const float e = (v - r).LengthSquared();
            const float k = r.LengthSquared() > 0.f ? 1.f - v.LengthSquared() / r.LengthSquared() : 1.f;
            // Only sides and corners are softened. A car at 15 m/s (54 km/h) touching a standing
            // wall with its side starts at 110; e is 225 and k is 1, so 55 is left.
            if (location != CollisionLocation::Front && location != CollisionLocation::Rear) {
                if (e <= 100.f)
                    fDamage = 30.f;
                else if (e <= 300.f)
                    fDamage *= k >= 0.33f ? 0.5f : 0.1f;
            }
            if (bLight)
                fDamage = 10.f;
            // ApplyDamage makes the same test, so a hit that is not applied here is not sent
            // either. The amount sent is the one before m_fDamageMultiplier.
            if (IsDamageAllowed())
                SendHitToSession(m_pVehicle, location, fDamage);
            ApplyDamage(location, fDamage, false);
        }
    }
    // The impulse is tested first because taking a slot restarts the one-second wait even if
    // nothing is played.
    if (info.pContacts[0].impulse > 10.f)
        if (BreakableFX* pSlot = TakeDebrisSlot())
            pSlot->Play(info.pContacts[0].position, info.pContacts[0].impulse);
}

// Hands out a stopped slot for a new debris effect, or null while less than one second has passed
// since the last one or when the pool is empty. The choice leans towards the slot with the
// greatest age.
BreakableFX* Va2VehicleBreakables::TakeDebrisSlot()
{
    if (m_fSinceLastFx < 1.f)
        return nullptr;
    BreakableFX* pCandidate = nullptr;
    float fBest = 0.f;
    for (BreakableFX& slot : m_fxPool) {
        if (!slot.bPlaying)
            pCandidate = &slot;
        if (slot.fAge > fBest) {
            pCandidate = &slot;
            fBest = slot.fAge;
        }
    }
    if (!pCandidate)
        return nullptr;
    // The chosen slot may still be playing, so it is stopped before it is reused.
    pCandidate->Stop();
    m_fSinceLastFx = 0.f;
    return pCandidate;
}

bool Va2VehicleBreakables::IsDamageAllowed() const
{
    if (!m_bActivateBreakable)
        return false;
    const Va2Race* pRace = Va2Race::GetCurrent();
    // Outside a race the setting alone decides. In a race, damage counts only in the racing state.
    return !pRace || pRace->GetState() == Va2Race::STATE_RACING;
}

// Common entry for impacts and scrapes. It scales the amount, records the hit even if no part
// takes it, and offers it to every part, or to the chassis parts alone.
void Va2VehicleBreakables::ApplyDamage(CollisionLocation::Value location, float fAmount, bool bChassisOnly)
{
    if (!IsDamageAllowed())
        return;
    const float d = fAmount * m_fDamageMultiplier;
    m_frameHits.push_back({location, DamageLevel(d), bChassisOnly});
    bool bAnyTook = false;
    for (const auto& [name, pPart] : m_parts.GetElements()) {
        BreakableData& part = *pPart;
        // DamagePart stands first in the expression: the other way round, the first part to take
        // damage would keep the rest from being tried.
        if (!bChassisOnly || part.bChassis)
            bAnyTook = DamagePart(part, location, d) || bAnyTook;
    }
    (void)bAnyTook; // the other players get the hit itself (the collision path sends it)
    m_bSidesDirty = true;
}

// Takes one hit on a part, passing what exceeds the current state's life on to the next. It
// returns true if the part was still able to take damage.
bool Va2VehicleBreakables::DamagePart(BreakableData& part, CollisionLocation::Value location, float fAmount)
{
    if (!part.bEnabled || part.bHitThisFrame)
        return false;
    const bool bFrontCorner = location == CollisionLocation::FrontLeft || location == CollisionLocation::FrontRight;
    const bool bRearCorner = location == CollisionLocation::RearLeft || location == CollisionLocation::RearRight;
    // A front part also takes hits on the front corners, and a rear part those on the rear
    // corners. The reverse does not hold: a corner part ignores a hit on the plain front or rear.
    if (!(location == part.eLocation || (part.eLocation == CollisionLocation::Front && bFrontCorner) ||
          (part.eLocation == CollisionLocation::Rear && bRearCorner)))
        return false;
    part.bHitThisFrame = true;
    if (!part.pCurrentState || part.states.empty() ||
        (part.pCurrentState == &part.states.back() && part.pCurrentState->fLife <= 0.f))
        return false;
    int iJoint = 0;
    // A hit on a right corner goes to the right anchor and any other hit to joint 0. An index
    // below 0 falls back to 0.
    if (location == CollisionLocation::FrontRight || location == CollisionLocation::RearRight)
        iJoint = std::max(part.iRightAnchorIndex, 0);
    float x = -fAmount;
    // x is negative while damage is left over. A state with life 100 hit by 110 returns -10; the
    // next state, starting at 50, then ends at 40 and the loop stops.
    while (x < 0.f && part.pCurrentState) {
        x = DamageState(*part.pCurrentState, x, iJoint);
        if (x < 0.f && !AdvancePart(part)) {
            // With no further state the overshoot is dropped. A negative life would otherwise pull
            // down the sums made in GetPartLifeSums.
            part.pCurrentState->fLife = 0.f;
            break;
        }
    }
    return true;
}

// Takes a negative x off the state's life and returns the result; below 0 means damage left for
// the next state. An inactive or detached state returns 0, which ends the loop in DamagePart.
float Va2VehicleBreakables::DamageState(BreakableState& state, float x, int iJoint)
{
    if (!state.bActive || state.bDetached)
        return 0.f;
    if (state.eType == BreakableType::Physic && state.bBreakable) {
        // Takes damage off one joint, breaks it when its life reaches 0, and returns what was left
        // over as a negative number. A broken joint is marked with -1.
        auto hurt = [&](int j, float fAmount) {
            const float fOverflow = std::min(state.afJointLives[j] + fAmount, 0.f);
            state.afJointLives[j] = std::max(state.afJointLives[j] + fAmount, 0.f);
            if (state.afJointLives[j] <= 0.f) {
                state.BreakJoint(j);
                state.afJointLives[j] = -1.f;
            }
            return fOverflow;
        };
        if (iJoint >= 0 && iJoint < kBreakableMaxAnchors && state.LiveJoint(iJoint)) {
            // On a part with two anchors the surplus moves to the other joint. With 50 on each and
            // a hit of 80 on joint 0, that joint breaks, 30 is left over, and the other keeps 20.
            const float fOverflow = hurt(iJoint, x);
            const int iOther = 1 - iJoint;
            if (fOverflow < 0.f && state.pOwner && state.pOwner->anchorNames.size() == 2)
                hurt(iOther, fOverflow);
        }
        float fSum = 0.f;
        for (int j = 0; j < kBreakableMaxAnchors; ++j)
            if (state.LiveJoint(j))
                fSum += std::max(state.afJointLives[j], 0.f);
        // The state's life is the sum over its live joints, with broken ones counted as 0. It
        // cannot be negative, so damage beyond the joints is not carried further.
        state.fLife = fSum;
        return state.fLife;
    }
    state.fLife = state.fLife < 0.f ? x : state.fLife + x;
    return state.fLife;
}

// Moves a part to its next state, or into its first one when it has none. It returns false when
// the part is disabled or cannot go further, and a physics state is always an end.
bool Va2VehicleBreakables::AdvancePart(BreakableData& part)
{
    if (!part.bEnabled)
        return false;
    if (BreakableState* pCurrent = part.pCurrentState) {
        if (pCurrent->eType == BreakableType::Physic)
            return false;
        int iFirstSame = -1;
        for (size_t i = 0; i < part.states.size() && iFirstSame < 0; ++i)
            if (part.states[i].eType == pCurrent->eType)
                iFirstSame = static_cast<int>(i);
        // The next state is the entry after the first one of the current type, so the walk relies
        // on a type appearing once in a part's list.
        const size_t uNext = static_cast<size_t>(iFirstSame + 1);
        if (iFirstSame < 0 || uNext >= part.states.size())
            return false;
        SetStateActive(*pCurrent, false, false);
        part.pCurrentState = &part.states[uNext];
        SetStateActive(*part.pCurrentState, true, false);
        return true;
    }
    if (part.states.empty())
        return true;
    part.pCurrentState = &part.states.front();
    SetStateActive(*part.pCurrentState, true, false);
    Physics::PhysicActor* pCar = m_pRigidBody ? m_pRigidBody->GetPhysicActor(0) : nullptr;
    // On entering the first state, the first physics state is made ready in advance: its node goes
    // to its rest place under the part's root, and the joints are created. Its body gets the car's
    // velocities so that it does not lag behind a moving car.
    for (BreakableState& state : part.states) {
        if (state.eType != BreakableType::Physic)
            continue;
        if (Physics::PhysicActor* pBody = state.LiveBody(); pBody && pCar && state.pNode && part.pRootNode) {
            part.pRootNode->AddChild(state.pNode.Get());
            state.pNode->SetLocalMatrix(state.restMatrix);
            state.CreateJoints(*this);
            pBody->SetCollisionGroup(3);
            pBody->SetContactReportFlags(0);
            pBody->SetMass(0.01f);
            pBody->SetLinearVelocity(pCar->GetLinearVelocity());
            pBody->SetAngularVelocity(pCar->GetAngularVelocity());
        }
        break;
    }
    return true;
}

// Jumps straight to a state without passing through those between. The old state is switched off
// before the new one goes on, so choosing the current state resets it to full life. If no state
// has the type, nothing changes.
bool Va2VehicleBreakables::SwitchToFirstStateOfType(BreakableData& part, BreakableType::Value eType, bool bRestoring)
{
    for (BreakableState& state : part.states) {
        if (state.eType != eType)
            continue;
        if (part.pCurrentState)
            SetStateActive(*part.pCurrentState, false, bRestoring);
        part.pCurrentState = &state;
        SetStateActive(state, true, bRestoring);
        return true;
    }
    return false;
}

// Switches one state on or off, with its visibility, life and, for a physics state, its body.
// Switching on refills the life, even for a state that was already active; switching off sets it
// to 0.
void Va2VehicleBreakables::SetStateActive(BreakableState& state, bool bActive, bool bRestoring)
{
    // In hide mode 0 the model follows the state. In mode 1 it can be hidden but not shown, which
    // is how HideAllPartModels keeps parts hidden through later state changes.
    if (state.uHideMode == 0 || (state.uHideMode == 1 && !bActive))
        state.bShown = bActive;
    state.bActive = bActive;
    state.fLife = bActive ? state.fMaxLife : 0.f;
    if (state.eType != BreakableType::Physic)
        return;
    Physics::PhysicActor* pBody = state.LiveBody();
    if (!bActive) {
        state.bDetached = false;
        // Switching off brings the node back from the physics side to its rest place on the car,
        // so a repaired part starts from where it was modelled.
        if (state.pNode && state.pOwner && state.pOwner->pRootNode) {
            state.pOwner->pRootNode->AddChild(state.pNode.Get());
            state.pNode->SetLocalMatrix(state.restMatrix);
        }
        if (pBody) {
            pBody->SetMass(0.01f);
            pBody->SetCollisionGroup(3);
            pBody->SetContactReportFlags(0);
        }
        return;
    }
    // A state with joint type 0 would be let go at once. When restoring, it is marked as already
    // gone and hidden, without throwing the part off again.
    if (bRestoring && state.iJointType == 0) {
        state.bShown = false;
        state.bDetached = true;
        return;
    }
    // The timer is the delay before a weakened part falls off, drawn between 5 and 10. At -1 the
    // countdown in ManageState does not start.
    state.fTimer = state.bAutoBreakJoint ? Math::RandomFloatInRange(5.f, 10.f) : -1.f;
    Physics::PhysicActor* pCar = m_pRigidBody ? m_pRigidBody->GetPhysicActor(0) : nullptr;
    if (!pCar || !pBody || !state.pNode || !state.pLinkedNode)
        return;
    // The world matrix is read before the node changes parent, while it still gives the place on
    // the car. The body and the linked node take that pose, and the node becomes the linked node's
    // child with a default matrix, so it does not jump.
    const Math::Matrix34 world = BreakableNodeWorldMatrix(state.pNode.Get());
    pBody->SetGlobalPose(world);
    state.pLinkedNode->SetLocalMatrix(world);
    state.pLinkedNode->AddChild(state.pNode.Get());
    state.pNode->SetLocalMatrix(Math::Matrix34());
    state.CreateJoints(*this);
    pBody->SetCollisionGroup(3);
    pBody->SetContactReportFlags(state.bReportContact ? 2u : 0u);
    pBody->SetMass(0.01f);
    // DetachState needs an active state that is not yet detached and a body already placed, so it
    // comes last.
    if (state.iJointType == 0) {
        pBody->SetLinearVelocity({});
        DetachState(state);
    }
}

// Breaks the part off the car: its remaining joints are broken and it gets a small push outwards.
// A second call does nothing, so the vehicle is told once per detachment.
void Va2VehicleBreakables::DetachState(BreakableState& state)
{
    if (state.eType != BreakableType::Physic || !state.bActive || state.bDetached)
        return;
    if (m_pVehicle)
        m_pVehicle->OnPartDetached(state.pOwner);
    // For the next second the body keeps its current group and light mass; ManageState then gives
    // it group 5 and its real mass.
    state.fTimer = 1.f;
    state.bDetached = true;
    Physics::PhysicActor* pBody = state.LiveBody();
    const Math::Vector3 carPosition = GetOwner() ? GetOwner()->GetWorldTransform().translation : Math::Vector3();
    Math::Vector3 dir = (pBody ? pBody->GetGlobalPosition() : carPosition) - carPosition;
    // The fixed height gives the push an upward share, and keeps the vector from being zero when
    // the body sits at the car's position or is missing.
    dir.z = 0.5f;
    dir = dir.Normalized();
    for (int i = 0; i < kBreakableMaxAnchors; ++i) {
        if (Physics::Joint* pJoint = state.LiveJoint(i)) {
            pJoint->SetBreakForce(Va2VehicleBreakables::kBreakAtOnce, Va2VehicleBreakables::kBreakAtOnce);
            pJoint->Break();
        }
        state.apJoints[i] = nullptr;
    }
    // The impulse lies between 0.02 and 0.05. On the mass of 0.01 set when the state was switched
    // on, that is a change of speed of 2 to 5.
    if (pBody)
        pBody->AddForce(dir * (0.02f + 0.03f * Math::RandomFloatInRange(0.f, 1.f)), Physics::ForceMode::Impulse);
}

// Runs an active state's timer, which means two things: before detaching, the time until a weak
// part falls off; afterwards, the time until the loose body gets its real mass. It also brings the
// render mode up to date.
void Va2VehicleBreakables::ManageState(BreakableState& state, float fDt)
{
    if (!state.bActive)
        return;
    BreakableData* pPart = state.pOwner;
    if (state.eType != BreakableType::Physic) {
        if (pPart && pPart->bRenderModeWanted != pPart->bRenderModeApplied)
            pPart->bRenderModeApplied = pPart->bRenderModeWanted;
        return;
    }
    if (!state.bDetached) {
        // The countdown runs only below 30 percent of full life and above 20 km/h: with a maximum
        // of 100, a life of 29 qualifies and 30 does not. Slowing down pauses the timer and does
        // not restart it.
        if (state.bAutoBreakJoint && state.fLife >= 0.f && state.fLife < 0.3f * state.fMaxLife && state.fTimer > 0.f &&
            m_fSpeedKmh > 20.f) {
            state.fTimer -= fDt;
            if (state.fTimer <= 0.f)
                DetachState(state);
        }
    } else if (state.fTimer > 0.f) {
        state.fTimer -= fDt;
        if (state.fTimer <= 0.f)
            if (Physics::PhysicActor* pBody = state.LiveBody()) {
                pBody->SetCollisionGroup(5);
                pBody->SetMass(state.fMass);
            }
    }
    if (!pPart)
        return;
    if (!HasHold(state)) {
        pPart->bRenderModeApplied = false; // a part hanging by nothing never takes the alternate mode
        return;
    }
    if (pPart->bRenderModeWanted != pPart->bRenderModeApplied)
        pPart->bRenderModeApplied = pPart->bRenderModeWanted;
}

// One intact joint is enough to hold the part. In a replay, broken joints count as gone because
// their life is -1.
bool Va2VehicleBreakables::HasHold(const BreakableState& state) const
{
    const Va2Race* pRace = Va2Race::GetCurrent();
    if (!pRace || pRace->GetState() != kRaceStateReplay)
        return state.HasIntactJoint();
    // a replay breaks no joints: the recorded joint lives tell
    for (float fLife : state.afJointLives)
        if (fLife > 0.f)
            return true;
    return false;
}

// Records the wanted mode on every part, but applies it at once only where the current state is
// active. The others catch up in ManageState.
void Va2VehicleBreakables::SwitchPartsRenderMode(bool bMode)
{
    if (!GetModelRoot())
        return;
    for (const auto& [name, pPart] : m_parts.GetElements()) {
        BreakableData& part = *pPart;
        part.bRenderModeWanted = bMode;
        if (const BreakableState* pState = part.pCurrentState; pState && pState->bActive)
            part.bRenderModeApplied = pState->eType == BreakableType::Physic && !HasHold(*pState) ? false : bMode;
    }
}

// Adds up what a part has left and what it had when whole. States of a later type than the current
// one count as full. With maxima 100, 50 and 30 and 20 left in the second, the result is 0 + 20 +
// 30 = 50 of 180. This relies on types rising along the list.
void Va2VehicleBreakables::GetPartLifeSums(const BreakableData& part, float& fRemaining, float& fMaximum)
{
    fRemaining = 0.f;
    fMaximum = 0.f;
    const int iCurrentType = part.pCurrentState ? part.pCurrentState->eType : BreakableType::eTypeUndef;
    for (const BreakableState& state : part.states) {
        fMaximum += state.fMaxLife;
        fRemaining += state.eType > iCurrentType ? state.fMaxLife : state.fLife;
    }
}

// Lives are added up per side before dividing, so large parts weigh more: front parts at 100 of
// 100 and 0 of 50 give 0.67, not 0.5. Parts placed outside the eight sides are left out.
void Va2VehicleBreakables::UpdateSideLifeRatios()
{
    float afRemaining[8] = {};
    float afMaximum[8] = {};
    for (const auto& [name, pPart] : m_parts.GetElements()) {
        const BreakableData& part = *pPart;
        if (!part.bEnabled || part.states.empty() || part.eLocation > CollisionLocation::RearRight)
            continue;
        float fRemaining = 0.f;
        float fMaximum = 0.f;
        GetPartLifeSums(part, fRemaining, fMaximum);
        afRemaining[part.eLocation] += fRemaining;
        afMaximum[part.eLocation] += fMaximum;
    }
    // a side without parts cannot be damaged: it reports whole
    auto ratio = [&](int i) { return afMaximum[i] > 0.f ? afRemaining[i] / afMaximum[i] : 1.f; };
    if (m_pVehicle)
        m_pVehicle->SetSideLifeRatios(ratio(CollisionLocation::Left), ratio(CollisionLocation::Right),
                                      ratio(CollisionLocation::Rear), ratio(CollisionLocation::Front));
}

// Puts every enabled part back in its first state with full life, by the same steps as Start:
// switch off, clear the pointer, advance. Debris still playing is stopped.
void Va2VehicleBreakables::RepairAllParts()
{
    for (const auto& [name, pPart] : m_parts.GetElements()) {
        BreakableData& part = *pPart;
        if (part.pCurrentState)
            SetStateActive(*part.pCurrentState, false, false);
        part.pCurrentState = nullptr;
        AdvancePart(part);
    }
    for (BreakableFX& slot : m_fxPool)
        slot.Stop();
}

// A single scratch is enough to return false: each enabled part must be in its first state,
// attached and at full life.
bool Va2VehicleBreakables::IsIntact() const
{
    for (const auto& [name, pPart] : m_parts.GetElements()) {
        const BreakableData& part = *pPart;
        if (!part.bEnabled || part.states.empty())
            continue;
        const BreakableState* pState = part.pCurrentState;
        // A part without a current state fails the first comparison, so the null pointer is not
        // followed.
        if (pState != &part.states.front() || pState->bDetached || pState->fLife < pState->fMaxLife)
            return false;
    }
    return true;
}

// Hides the models without changing damage or active states. Mode 1 stays in force until
// ShowCurrentPartModels sets it back to 0.
void Va2VehicleBreakables::HideAllPartModels()
{
    if (!GetModelRoot())
        return;
    for (const auto& [name, pPart] : m_parts.GetElements())
        for (BreakableState& state : pPart->states) {
            state.bShown = false;
            state.uHideMode = 1;
        }
}

void Va2VehicleBreakables::ShowCurrentPartModels()
{
    if (!GetModelRoot())
        return;
    for (const auto& [name, pPart] : m_parts.GetElements()) {
        BreakableState* pLastActive = nullptr;
        for (BreakableState& state : pPart->states) {
            state.uHideMode = 0;
            if (!state.bActive)
                state.bShown = false;
            else
                pLastActive = &state;
        }
        // Only the last active state of a part is shown here, and a physics state that has come
        // off stays hidden.
        if (pLastActive)
            pLastActive->bShown = !(pLastActive->eType == BreakableType::Physic && pLastActive->bDetached);
    }
}

// Applies the present states again without changing which are active; since SetStateActive refills
// life, damage within an active state is lost. It does nothing before Start has completed.
void Va2VehicleBreakables::RefreshParts()
{
    if (!GetModelRoot() || !m_bStarted)
        return;
    for (const auto& [name, pPart] : m_parts.GetElements())
        for (BreakableState& state : pPart->states)
            SetStateActive(state, state.bActive, false);
}
