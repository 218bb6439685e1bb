#include "runtime/racing/wheel/Va2SkidMarks.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "runtime/racing/settings/Va2SettingMgr.h"
#include "runtime/racing/race/Va2RaceManager.h"
#include "runtime/racing/settings/Va2SettingPush.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"
#include "runtime/racing/wheel/Va2PhysicWheel.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2SkidMarks, "Va2SkidMarks", GameServices::Component)

int Va2SkidMarks::s_iInstanceCount = 0;
StrongPtr<Va2SkidMarksRenderer> Va2SkidMarks::s_spRenderer;

namespace {

constexpr float kBrakeDelay = 0.3f;           // s of braking before the brakes alone mark
constexpr float kBrakeGain = 0.5f;            // strength per second of braking
constexpr float kLateralGain = 0.75f;         // strength per unit of the wheel's lateral slip
constexpr float kLongitudinalThreshold = 0.75f; // wheel spin or lock that marks by itself
constexpr float kNoMarkSpeedKmh = 10.f;       // nothing up to this speed
constexpr float kFullMarkSpeedRangeKmh = 20.f; // full strength this far above it
// Least strength that lays a mark: far below one step of a mark's alpha, and above the
// rounding of the replay's recorded inputs, so a replay lays the run's marks and no others.
constexpr float kFaintestMark = 1e-4f;

// Ground-plane distance: z is the world's up axis, so a climb does not lengthen a quad.
float GroundDistance(const Math::Vector3& a, const Math::Vector3& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

Va2SkidMarks::Va2SkidMarks(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Component(owner, desc)
{
    ++s_iInstanceCount;
}

Va2SkidMarks::~Va2SkidMarks()
{
    if (m_pListenedVehicle)
        static_cast<Va2Vehicle*>(m_pListenedVehicle.Get())->RemoveListener(VA2_VEHICLE_EVENT_TELEPORTED, this);
    if (Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance())
        pMgr->RemoveListener(this);
    ReleasePool();
    if (--s_iInstanceCount == 0 && s_spRenderer) {
        s_spRenderer->Unlink();
        s_spRenderer.Reset();
    }
}

void Va2SkidMarks::CreateSharedRenderer(Graphics::GraphNode* pSceneNode)
{
    const Va2RaceManager* pRaceManager = Va2RaceManager::s_pSingletonInstance;
    StrongPtr<Va2SkidMarksRenderer> pRenderer(new Va2SkidMarksRenderer());
    if (pRenderer->CreateGeometry() != 0)
        QMU_LOG_FN(Core::LOG_ERROR, 0, "Va2SkidMarks::CreateSharedRenderer",
                   "Va2SkidMarks::CreateSharedRenderer : No vertex buffer, skid marks are not drawn");
    pRenderer->SetMaterial(Va2SkidMarksRenderer::CreateMaterial());
    pRenderer->SetDiffuseMap(pRaceManager ? pRaceManager->GetSkidMarkTexture() : Va2RaceManager::kSkidMarkTexture);
    if (s_spRenderer)
        s_spRenderer->Unlink();
    s_spRenderer = pRenderer;
    if (pSceneNode)
        pSceneNode->AddChild(pRenderer.Get());
}

void Va2SkidMarks::ReleasePool()
{
    if (m_pQuads && s_spRenderer)
        s_spRenderer->UnregisterPool(m_pQuads.get());
    m_pQuads.reset();
    m_pActiveBits.reset();
    m_iQuadCount = 0;
    m_iCurrentQuad = 0;
    m_bStripActive = false;
}

int Va2SkidMarks::PostObjectInit(GameServices::CreationDesc& desc)
{
    if (int iStatus = Component::PostObjectInit(desc))
        return iStatus;
    RegisterCallback(GameServices::CALLBACK_MANAGE);
    GameServices::Actor* pOwner = GetOwner();
    m_pWheel = GetComponent<Va2PhysicWheel>(pOwner);
    if (!m_pWheel || !pOwner->GetParent())
        return 0x10000;
    m_pVehicle = GetComponent<Va2Vehicle>(pOwner->GetParent());
    if (!m_pVehicle)
        return 0x10000;
    if (m_pListenedVehicle.Get() != m_pVehicle) {
        m_pVehicle->AddListener(VA2_VEHICLE_EVENT_TELEPORTED, this);
        m_pListenedVehicle = m_pVehicle;
    }
    Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance();
    if (!pOwner->HasFlags(kActorFlagNoSettings) && pMgr) {
        const std::string sPrefix = BuildSettingPrefix();
        using Va2SettingPush::MakePath;
        pMgr->AddSetting(MakePath(sPrefix, "%s.Width"), 0, m_fQuadWidth, 0.01f, 0.f, 1.f);
        pMgr->AddSetting(MakePath(sPrefix, "%s.Length"), 0, m_fQuadLength, 0.1f, 0.f, 100.f);
        pMgr->AddSetting(MakePath(sPrefix, "%s.Offset.x"), 0, m_vOffset.x, 0.01f, -2147483648.f, 2147483648.f);
        pMgr->AddSetting(MakePath(sPrefix, "%s.Offset.y"), 0, m_vOffset.y, 0.01f, -2147483648.f, 2147483648.f);
        pMgr->AddSetting(MakePath(sPrefix, "%s.Offset.z"), 0, m_vOffset.z, 0.01f, -2147483648.f, 2147483648.f);
        m_bSettingsDeclared = true;
    }
    if (!s_spRenderer)
        CreateSharedRenderer(Graphics::Scene::GetInstance().GetSceneGraph());
    return 0;
}

int Va2SkidMarks::Start(Game::GameContext& context)
{
    if (Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance(); pMgr && m_bSettingsDeclared) {
        const std::string sPrefix = BuildSettingPrefix();
        for (const char* pFormat : {"%s.Width", "%s.Length", "%s.Offset.x", "%s.Offset.y", "%s.Offset.z"})
            pMgr->AddListener(pMgr->GetID(Va2SettingPush::MakePath(sPrefix, pFormat)), this);
        UpdateSettingValue(Va2SettingMgr::GetRereadAllId());
    }
    ReleasePool();
    // A pool size never set stays 0: no quad to write into, so no mark is laid.
    if (m_iPoolSize > 0) {
        m_pQuads = std::make_unique<Va2SkidMarkQuad[]>(static_cast<size_t>(m_iPoolSize));
        m_pActiveBits = std::make_unique<uint64_t[]>((static_cast<size_t>(m_iPoolSize) + 63) / 64); // all clear
        m_iQuadCount = m_iPoolSize;
    }
    m_bStripActive = false;
    return 0;
}

int Va2SkidMarks::Stop(Game::GameContext& context)
{
    ReleasePool();
    if (Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance())
        pMgr->RemoveListener(this);
    return 0;
}

void Va2SkidMarks::UpdateSettingValue(uint32_t uSettingId)
{
    // Without declared settings the tree holds none of ours: the properties stay as set.
    Va2SettingMgr* pMgr = Va2SettingMgr::GetInstance();
    if (!pMgr || !m_bSettingsDeclared)
        return;
    const std::string sPrefix = BuildSettingPrefix();
    auto read = [&](const char* pFormat) {
        return pMgr->GetFloat(pMgr->GetID(Va2SettingPush::MakePath(sPrefix, pFormat)));
    };
    m_fQuadWidth = read("%s.Width");
    m_fQuadLength = read("%s.Length");
    m_vOffset = Math::Vector3(read("%s.Offset.x"), read("%s.Offset.y"), read("%s.Offset.z"));
}

void Va2SkidMarks::UpdateWheelData()
{
    if (!m_pWheel || !m_pVehicle)
        return;
    const VA2VehicleSDK* pSDK = m_pVehicle->m_pVehicleSDK;
    m_fForwardSpeed = pSDK ? pSDK->GetForwardSpeed() : 0.f;
    m_fDriveInput = m_pVehicle->m_fThrottleBrakeInput;
    // The ground is judged here, with the other inputs, and not when the strength is: a
    // replay feeds the recorded inputs back, and the ground under its car (a pose blended
    // between samples) need not be the run's; the inputs alone must lay the run's marks.
    const bool bKnownGround = pSDK && pSDK->m_groundContact.uMaterialMask != 0;
    m_fAverageLateralSlip = bKnownGround && m_pVehicle->IsAnyWheelOnGround() ? pSDK->GetAverageLateralSlip() : 0.f;
    m_fLateralSlip = std::fabs(m_pWheel->m_stepResults.lateralSlip);
    m_fLongitudinalSlip = std::fabs(m_pWheel->m_stepResults.longitudinalSlip);
    m_vContactNormal = m_pWheel->m_stepResults.tireContactNormal;
    m_vContactPoint = m_pWheel->m_stepResults.tireContactPoint;
}

int Va2SkidMarks::Manage(Game::GameContext& context)
{
    if (context.IsComponentSkip())
        return 0;
    UpdateWheelData();
    Step(context.GetTime());
    return 0;
}

float Va2SkidMarks::ComputeIntensity(float dt)
{
    float I = std::fabs(m_fAverageLateralSlip);
    if (m_fDriveInput < 0.f && m_fForwardSpeed > 0.f)
        m_fBrakeTimer += dt;
    else
        m_fBrakeTimer = 0.f;
    if (m_fBrakeTimer > kBrakeDelay)
        I = std::max(I, std::clamp(m_fBrakeTimer * kBrakeGain, 0.f, 1.f));
    I = std::max(I, m_fLateralSlip * kLateralGain);
    if (m_fLongitudinalSlip >= kLongitudinalThreshold)
        I = std::max(I, m_fLongitudinalSlip);
    const float s =
        std::clamp((std::fabs(m_fForwardSpeed) * 3.6f - kNoMarkSpeedKmh) / kFullMarkSpeedRangeKmh, 0.f, 1.f);
    return I * s * m_fGlobalAlphaFactor;
}

void Va2SkidMarks::FadeQuads(float dt)
{
    if (!(dt > 0.f))
        return; // a paused frame fades nothing
    // The ring lays its quads one after the other, so the active ones come in long runs of
    // set bits: each run is walked quad after quad, and the quads gone out are taken out of
    // the word at its end.
    const int32_t iWords = (m_iQuadCount + 63) / 64;
    for (int32_t w = 0; w < iWords; ++w) {
        uint64_t uBits = m_pActiveBits[w];
        uint64_t uGone = 0;
        Va2SkidMarkQuad* const pWord = &m_pQuads[static_cast<size_t>(w) * 64];
        while (uBits != 0) {
            const int iFirst = std::countr_zero(uBits);
            const int iEnd = iFirst + std::countr_one(uBits >> iFirst);
            for (int b = iFirst; b < iEnd; ++b) {
                Va2SkidMarkQuad& quad = pWord[b];
                quad.m_fAlpha -= dt * quad.m_fFadeRate;
                if (!(quad.m_fAlpha > 0.f)) {
                    quad.m_bActive = false;
                    uGone |= uint64_t{1} << b;
                }
            }
            uBits = iEnd < 64 ? uBits & (~uint64_t{0} << iEnd) : 0;
        }
        m_pActiveBits[w] &= ~uGone;
    }
}

void Va2SkidMarks::Step(float dt)
{
    FadeQuads(dt);
    const float I = ComputeIntensity(dt);
    m_fIntensity = I;
    const bool bInAir = m_pWheel && m_pWheel->m_stepResults.isInAir;
    // Inputs that are not numbers (a damaged replay) lay nothing rather than a quad at infinity.
    const bool bFinite = std::isfinite(I) && std::isfinite(m_vContactPoint.x) && std::isfinite(m_vContactPoint.y) &&
                         std::isfinite(m_vContactPoint.z) && std::isfinite(m_vContactNormal.x) &&
                         std::isfinite(m_vContactNormal.y) && std::isfinite(m_vContactNormal.z);
    if (bInAir || !(I >= kFaintestMark) || m_bSuppressed || !bFinite || m_iQuadCount <= 0 || !m_pVehicle) {
        m_bStripActive = false;
    } else {
        const GameServices::Actor* pCar = m_pVehicle->GetOwner();
        const Math::Vector3 R = pCar->GetWorldTransform().TransformVector(Math::Vector3(0.f, -1.f, 0.f));
        const Math::Vector3 N = m_vContactNormal;
        const Math::Vector3 A = N.Cross(R); // towards the car's left on flat ground
        const Math::Vector3 F = N.Cross(A);
        Math::Vector3 P = m_vContactPoint + N * m_vOffset.z + F * m_vOffset.y;
        // one offset serves both sides: it pushes a left wheel's mark along +A, a right one's along -A
        P = (m_pWheel && m_pWheel->m_iRightSide == 1) ? P - A * m_vOffset.x : P + A * m_vOffset.x;
        if (!m_bStripActive) {
            m_vLastPoint = P;
            m_vLastSide = A;
        }
        const float d = GroundDistance(m_vLastPoint, P);
        const bool bBackward = (P - m_vLastPoint).Dot(F) < 0.f;
        // a fade time that is not positive removes a quad at the next frame that runs
        const float fRate =
            m_fFadeOutTime > 0.f ? 0.5f / m_fFadeOutTime : std::numeric_limits<float>::infinity();
        SetQuad(P, m_vLastPoint, m_vLastSide, A, m_fQuadWidth, 0.5f * I, fRate, bBackward);
        if (d > m_fQuadLength) {
            if (++m_iCurrentQuad >= m_iQuadCount)
                m_iCurrentQuad = 0;
            m_vLastPoint = P;
            m_vLastSide = A;
        }
        m_bStripActive = true;
    }
    if (s_spRenderer && m_pQuads)
        s_spRenderer->RegisterPool(m_pQuads.get(), m_iQuadCount, m_pActiveBits.get());
}

void Va2SkidMarks::SetQuad(const Math::Vector3& P, const Math::Vector3& L, const Math::Vector3& SL,
                           const Math::Vector3& S, float w, float fAlpha, float fRate, bool bBackward)
{
    if (m_iCurrentQuad < 0 || m_iCurrentQuad >= m_iQuadCount)
        return;
    Va2SkidMarkQuad& q = m_pQuads[m_iCurrentQuad];
    q.m_bActive = true;
    m_pActiveBits[m_iCurrentQuad / 64] |= uint64_t{1} << (m_iCurrentQuad % 64);
    ++q.m_uRevision;
    q.m_fAlpha = fAlpha;
    q.m_fFadeRate = fRate;
    const float v = GroundDistance(L, P);
    if (!bBackward) {
        q.m_avCorners[0] = L - SL * w;
        q.m_avCorners[1] = L + SL * w;
        q.m_avCorners[2] = P + S * w;
        q.m_avCorners[3] = P - S * w;
        q.m_avUVs[0] = {0.f, 0.f};
        q.m_avUVs[1] = {1.f, 0.f};
        q.m_avUVs[2] = {1.f, v};
        q.m_avUVs[3] = {0.f, v};
    } else {
        q.m_avCorners[0] = P - S * w;
        q.m_avCorners[1] = P + S * w;
        q.m_avCorners[2] = L + SL * w;
        q.m_avCorners[3] = L - SL * w;
        q.m_avUVs[0] = {0.f, v};
        q.m_avUVs[1] = {1.f, v};
        q.m_avUVs[2] = {1.f, 0.f};
        q.m_avUVs[3] = {0.f, 0.f};
    }
}

void Va2SkidMarks::OnVehicleEvent(const Va2VehicleEvent& event, void*)
{
    if (event.iKind == VA2_VEHICLE_EVENT_TELEPORTED)
        m_bStripActive = false;
}

std::string Va2SkidMarks::BuildSettingPrefix() const
{
    const GameServices::Actor* pOwner = GetOwner();
    const GameServices::Actor* pParent = pOwner ? pOwner->GetParent() : nullptr;
    char acPrefix[256];
    std::snprintf(acPrefix, sizeof(acPrefix), "%s.%s.Va2SkidMarks", pParent ? pParent->GetName().c_str() : "",
                  pOwner ? pOwner->GetName().c_str() : "");
    return acPrefix;
}

bool Va2SkidMarks::ShouldPush() const
{
    return Va2SettingPush::IsLive(m_bSettingsDeclared);
}

void Va2SkidMarks::SetOffset(const Math::Vector3& v)
{
    m_vOffset = v;
    if (ShouldPush()) {
        const std::string sPrefix = BuildSettingPrefix();
        Va2SettingPush::PushFloat(Va2SettingPush::MakePath(sPrefix, "%s.Offset.x"), v.x);
        Va2SettingPush::PushFloat(Va2SettingPush::MakePath(sPrefix, "%s.Offset.y"), v.y);
        Va2SettingPush::PushFloat(Va2SettingPush::MakePath(sPrefix, "%s.Offset.z"), v.z);
    }
}

void Va2SkidMarks::SetQuadWidth(const float& f)
{
    m_fQuadWidth = f;
    if (ShouldPush())
        Va2SettingPush::PushFloat(Va2SettingPush::MakePath(BuildSettingPrefix(), "%s.Width"), f);
}

void Va2SkidMarks::SetQuadLength(const float& f)
{
    m_fQuadLength = f;
    if (ShouldPush())
        Va2SettingPush::PushFloat(Va2SettingPush::MakePath(BuildSettingPrefix(), "%s.Length"), f);
}

void Va2SkidMarks::SetPoolSize(const int& i)
{
    m_iPoolSize = std::max(i, 1); // the ring needs at least one quad
}

void Va2SkidMarks::RegisterMembers()
{
    Core::MemberTable<Va2SkidMarks> t;
    if (!t.IsNew())
        return;
    // The offset pushes its coordinates to "%s.Offset.x", ".y" and ".z".
    t.Accessor("Offset", &Va2SkidMarks::GetOffset, &Va2SkidMarks::SetOffset).DeclareSettingKey("%s.Offset");
    t.Accessor("Quads width", &Va2SkidMarks::GetQuadWidth, &Va2SkidMarks::SetQuadWidth).DeclareSettingKey("%s.Width");
    t.Accessor("Quads length", &Va2SkidMarks::GetQuadLength, &Va2SkidMarks::SetQuadLength)
        .DeclareSettingKey("%s.Length");
    t.Accessor("Pool size", &Va2SkidMarks::GetPoolSize, &Va2SkidMarks::SetPoolSize).DeclareClamp(1, 2147483647.0);
    t.Field("FadeOut Time", &Va2SkidMarks::m_fFadeOutTime);
    t.Field("Global Alpha Factor", &Va2SkidMarks::m_fGlobalAlphaFactor);
}
