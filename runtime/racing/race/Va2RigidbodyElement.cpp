/*
 * Gives a loose physics object its reactions to being hit: a collision sound when a car strikes
 * it, and lens flares that go out shortly after a hard blow. PostObjectInit records the object's
 * placement and finds its body and sound; Start puts it back there and relights the flares.
 * OnCollisionGameplay turns a contact into an impact speed, which sets the sound's volume and,
 * through OnImpact, may start a countdown. Manage runs that countdown and switches the flares off.
 * The timer m_fLensFlareTimer links the two: negative means ready for a hit, positive means
 * counting.
 */
#include "runtime/racing/race/Va2RigidbodyElement.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/BankSound.h"
#include "platform/audio/IAudioDriver.h"
#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/object/Actor.h"
#include "platform/object/ComponentBases.h"
#include "platform/object/MemberMap.h"
#include "platform/physics/CollisionInfo.h"
#include "platform/physics/PhysicActor.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Lights.h"
#include "runtime/racing/race/Va2InstanceList.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2RigidbodyElement, "Va2RigidbodyElement", GameServices::Component)

namespace {

// The game clock for the log, 0 before the game runs.
double GameClock()
{
    const Game::GameContext* pContext = Game::GameContext::s_pInstance;
    return pContext ? pContext->GetClock() : 0.0;
}

} // namespace

Va2RigidbodyElement::Va2RigidbodyElement(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : Component(owner, desc)
{
    // Listed from construction on, so GetInstances can return an element whose PostObjectInit has
    // not run yet.
    Va2InstanceList<Va2RigidbodyElement>::Add(this);
}

Va2RigidbodyElement::~Va2RigidbodyElement()
{
    Va2InstanceList<Va2RigidbodyElement>::Remove(this);
}

const std::vector<Va2RigidbodyElement*>& Va2RigidbodyElement::GetInstances()
{
    return Va2InstanceList<Va2RigidbodyElement>::Get();
}

void Va2RigidbodyElement::RegisterMembers()
{
    Core::MemberTable<Va2RigidbodyElement> t;
    if (!t.IsNew())
        return;
    t.Field("Collision sound gain", &Va2RigidbodyElement::m_fCollisionSoundGain);
    t.Field("Sound min distance", &Va2RigidbodyElement::m_fSoundMinDistance);
    t.Field("Sound max distance", &Va2RigidbodyElement::m_fSoundMaxDistance);
}

int Va2RigidbodyElement::PostObjectInit(GameServices::CreationDesc& desc)
{
    if (const int iStatus = Component::PostObjectInit(desc))
        return iStatus;
    RegisterCallback(GameServices::CALLBACK_MANAGE);
    // Taken once, before play can move the object; each Start returns to this transform.
    m_initialLocal = GetOwner()->GetLocalTransform();
    m_pRigidBody = GameServices::GetComponent<GameServices::RigidBody>(GetOwner());
    if (!m_pRigidBody) {
        QMU_LOG(Core::LOG_ERROR, 0, "Va2RigidbodyElement of '%s': no rigid body", GetOwner()->GetName().c_str());
        return 0x10000;
    }
    const auto* pSounds = GameServices::GetComponent<GameServices::BankSound>(GetOwner());
    if (!pSounds) {
        QMU_LOG(Core::LOG_ERROR, 0, "Va2RigidbodyElement of '%s': no bank sound", GetOwner()->GetName().c_str());
        return 0x10000;
    }
    // The first sound of the bank is the collision sound; PlayCollisionSound treats -1 as having
    // none.
    m_iCollisionSound = pSounds->GetResource(0);
    return 0;
}

// Flares are kept as handle IDs and looked up at each use, so no component pointer is held between
// frames. The result is null for an index out of range or a handle that leads to no lens flare,
// and callers must test it.
GameServices::LensFlareComponent* Va2RigidbodyElement::LensFlare(size_t i) const
{
    return i < m_vLensFlares.size() ? dynamic_cast<GameServices::LensFlareComponent*>(
                                          GameServices::Component::FindByHandleId(m_vLensFlares[i]))
                                    : nullptr;
}

int Va2RigidbodyElement::Start(Game::GameContext&)
{
    GameServices::Actor* pOwner = GetOwner();
    // The actor has to be moved before the physics body is posed below, because the body takes its
    // pose from the actor's world transform. Without that second step the body would stay where
    // the last hit left it.
    pOwner->SetLocalTransform(m_initialLocal);
    m_vLensFlares.clear();
    // Only flares on direct children are collected; one on the owner itself or on a deeper
    // descendant is not.
    for (const GameServices::Actor* pChild : pOwner->GetChildren())
        for (const StrongPtr<GameServices::Component>& pComponent : pChild->GetComponents())
            if (auto* pFlare = dynamic_cast<GameServices::LensFlareComponent*>(pComponent.Get())) {
                pFlare->SetEnabled(true);
                m_vLensFlares.push_back(pFlare->GetHandleId());
            }
    m_fLensFlareTimer = -1.f;
    if (m_pRigidBody)
        if (Physics::PhysicActor* pActor = m_pRigidBody->GetPhysicActor())
            pActor->SetGlobalPose(pOwner->GetWorldTransform());
    return 0;
}

// Volume varies only between 2.5 and 5 m/s: an impact of 1 gives 0.1, raised to 0.25; 4 gives 0.4;
// 8 gives 0.8, cut to 0.5.
float Va2RigidbodyElement::CollisionVolumeFactor(float fImpact) { return std::clamp(fImpact / 10.f, 0.25f, 0.5f); }

void Va2RigidbodyElement::OnImpact(float fImpact)
{
    // The negative-timer test keeps further hits during a countdown from prolonging it. Without
    // flares there is nothing to put out, and the timer stays untouched.
    if (fImpact > kHardHitSpeed && m_fLensFlareTimer < 0.f && !m_vLensFlares.empty()) {
        m_fLensFlareTimer = kLensFlareDelay;
        QMU_LOG(Core::LOG_INFO, 1,
                "Va2RigidbodyElement: %s hit hard (%.2f m/s) at game time %.3f s: its lights go out in %.1f s",
                GetOwner()->GetName().c_str(), fImpact, GameClock(), kLensFlareDelay);
    }
}

void Va2RigidbodyElement::PlayCollisionSound(float fImpact, const Math::Vector3& contact)
{
    auto* pSounds = GameServices::GetComponent<GameServices::BankSound>(GetOwner());
    if (m_iCollisionSound == -1 || !pSounds)
        return;
    Audio::IAudioDriver* pAudio = Audio::GetAudioDriver();
    // The previous sound is cut off first, so repeated hits on one element do not pile up. A
    // handle of 0 means that nothing was started.
    if (pAudio && m_uCollisionSoundHandle != 0 && pAudio->IsInstancePlaying(m_uCollisionSoundHandle))
        pAudio->ControlInstance(&m_uCollisionSoundHandle, Audio::AUDIO_CMD_STOP_AND_RELEASE, nullptr, nullptr);
    const float fFactor = CollisionVolumeFactor(fImpact);
    Audio::EventStartParams params;
    // With a gain of 0.8 and an impact of 4 m/s, the volume is 0.8 x 0.4 = 0.32.
    params.fVolume = m_fCollisionSoundGain * fFactor;
    params.fMinDistance = m_fSoundMinDistance;
    params.fMaxDistance = m_fSoundMaxDistance;
    m_uCollisionSoundHandle = pSounds->Play(m_iCollisionSound, &contact, &params);
    if (m_uCollisionSoundHandle != 0)
        QMU_LOG(Core::LOG_INFO, 1,
                "Va2RigidbodyElement: %s hit by a car at %.2f m/s at game time %.3f s: collision sound %s at volume "
                "%.3f (gain %.2f x %.3f), heard %.1f to %.1f m",
                GetOwner()->GetName().c_str(), fImpact, GameClock(), pSounds->GetSoundPath(m_iCollisionSound).c_str(),
                params.fVolume, m_fCollisionSoundGain, fFactor, params.fMinDistance, params.fMaxDistance);
}

void Va2RigidbodyElement::OnCollisionGameplay(const GameServices::CollisionInfo& info)
{
    if (!info.pContacts || info.uContactCount == 0)
        return;
    // The first contact stands for the whole touch; its normal and position are the ones used.
    const Math::Vector3 normal = info.pContacts[0].normal;
    const Math::Vector3 vSelf = info.pPhysicActor ? info.pPhysicActor->GetLinearVelocity() : Math::Vector3();
    float fImpact = 0.f;
    if (GameServices::GetComponent<Va2Vehicle>(info.pOtherActor)) {
        const auto* pOtherBody = GameServices::GetComponent<GameServices::RigidBody>(info.pOtherActor);
        const Math::Vector3 vOther = pOtherBody ? pOtherBody->GetLinearVelocity() : Math::Vector3();
        // Only the closing speed along the normal counts. For an element at rest, a normal of (1,
        // 0, 0) and a car moving at (-6, 8, 0), the impact is 6 although the car does 10 m/s. The
        // absolute value makes it irrelevant which way the normal points.
        fImpact = std::fabs((vSelf - vOther).Dot(normal));
        // the physics reports a touch on every step it lasts: the sound is the touch's start,
        // not restarted each step while the car leans on the element
        if (info.iKind & GameServices::CollisionInfo::kImpact)
            PlayCollisionSound(fImpact, info.pContacts[0].position);
    } else {
        // Against anything but a vehicle, the element's own speed alone is measured and no sound
        // is played, but a fast enough fall can still put the lights out.
        fImpact = std::fabs(vSelf.Dot(normal));
    }
    // Reached on every reported touch, including the continuing ones that play no sound.
    OnImpact(fImpact);
}

int Va2RigidbodyElement::Manage(Game::GameContext& context)
{
    if (m_fLensFlareTimer <= 0.f || m_vLensFlares.empty())
        return 0;
    const GameServices::LensFlareComponent* pFirst = LensFlare(0);
    // The first flare stands for all of them. Once it is off or gone the timer no longer advances,
    // so a hard hit on an element that is already dark has no visible effect.
    if (!pFirst || !pFirst->IsEnabled())
        return 0;
    // The lights go out on the frame that uses up the remainder: with 0.03 s left and frames of
    // 0.016 s, the timer reads 0.014 and then -0.002, and the second frame switches them off.
    m_fLensFlareTimer -= context.GetTime();
    if (m_fLensFlareTimer <= 0.f) {
        for (size_t i = 0; i < m_vLensFlares.size(); ++i)
            if (GameServices::LensFlareComponent* pFlare = LensFlare(i))
                pFlare->SetEnabled(false);
        QMU_LOG(Core::LOG_INFO, 1, "Va2RigidbodyElement: %s's lights are out at game time %.3f s",
                GetOwner()->GetName().c_str(), GameClock());
    }
    return 0;
}
