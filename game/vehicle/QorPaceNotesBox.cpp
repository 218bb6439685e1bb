#include "game/vehicle/QorPaceNotesBox.h"

#include <algorithm>
#include <cmath>

#include "game/app/QorGameEngine.h"
#include "game/profile/QorProfile.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/core/WString.h"
#include "platform/math/CatmullSpline.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "platform/physics/TriggeringType.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"

using namespace Brenmor;

namespace {

// The running engine's debug settings, null when it is not the game's engine. Every car's box
// asks every frame: the game's own engine is told by one compare of addresses, any other
// engine takes the language's cast (the same answer either way).
const QorDebugSettings* DebugSettingsOf(Game::GameEngine* pEngine)
{
    if (!pEngine)
        return nullptr;
    if (g_pQorGameEngine && static_cast<Game::GameEngine*>(g_pQorGameEngine) == pEngine)
        return &g_pQorGameEngine->GetDebugSettings();
    auto* pGame = dynamic_cast<QorGameEngine*>(pEngine);
    return pGame ? &pGame->GetDebugSettings() : nullptr;
}

} // namespace

QorPaceNotesBox::QorPaceNotesBox()
    : m_aLookAhead{{200.f, 1.f}, {180.f, 1.f}, {160.f, 1.f}, {140.f, 1.f}, {80.f, 1.f}}
{
}

std::string QorPaceNotesBox::MakeActorName(const std::u16string& sPlayerName)
{
    std::string sName = "PaceNotesBox_" + Core::ConvertWideCharToASCII(sPlayerName);
    if (sName.size() > kMaxNameLength)
        sName.resize(kMaxNameLength); // a long player name must not make a name without bound
    return sName;
}

int QorPaceNotesBox::Start(QorVehicle* pOwner)
{
    if (!pOwner)
        return 0x10000;
    m_pOwner = pOwner;
    GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
    GameServices::Actor* pMain = pFactory->GetActorByName(StringId("Main"));
    m_pBoxActor = pFactory->CreateActor(StringId(MakeActorName(pOwner->m_sPlayerName).c_str()), 0, pMain);
    // the box enters the stage's triggers as the car would (and touches nothing else)
    if (m_pBoxActor) {
        GameServices::CreationDesc desc;
        if (auto* pSource = dynamic_cast<GameServices::TriggeringType*>(
                pFactory->CreateComponent(*m_pBoxActor, StringId("Brenmor::GameServices::TriggeringType"), desc))) {
            pSource->PostObjectInit(desc);
            pSource->SetTriggeringType(kTriggeringType);
        }
    }
    return 0;
}

void QorPaceNotesBox::Destroy()
{
    if (m_pBoxActor)
        GameServices::ObjectFactory::GetInstance()->DestroyActor(m_pBoxActor);
    m_pBoxActor = nullptr;
}

QorPaceNotesBox::LookAhead QorPaceNotesBox::GetLookAhead(int iLevel) const
{
    if (iLevel < 0 || iLevel >= kLevelCount)
        return {0.f, 1.f};
    return m_aLookAhead[iLevel];
}

float QorPaceNotesBox::ComputeTargetDistance(float fCarDistance, float fSpeedKmh, float fTopSpeedKmh,
                                             const LookAhead& lookAhead)
{
    // Whole km/h on both sides, so the look-ahead grows in steps of 1 km/h.
    const float fSpeed = std::floor(std::fabs(fSpeedKmh));
    const float fFull = std::floor(fTopSpeedKmh * lookAhead.fFullDistanceSpeedRatio);
    float t = fSpeed / fFull; // 0/0 at standstill without a top speed: no look-ahead
    if (std::isnan(t))
        t = 0.f;
    t = std::clamp(t, 0.f, 1.f);
    return fCarDistance + t * lookAhead.fDistance;
}

int QorPaceNotesBox::Update()
{
    const GameServices::CatmullSpline* pLine = m_pOwner ? m_pOwner->m_pRacingLine : nullptr;
    if (!pLine || !m_pOwner->GetOwner())
        return 0;
    const Math::Vector3 carPos = m_pOwner->GetOwner()->GetPos();
    const float fCarDistance = m_pOwner->GetLineTracker().Project(*pLine, carPos).fDistance;

    const QorDebugSettings* pDebug = DebugSettingsOf(Game::GameEngine::s_pInstance);
    Math::Vector3 position, direction;
    if (pDebug && pDebug->m_bPaceNoteBoxDebug) {
        // A fixed offset both ways, for placing notes by hand; the ordinary run stays untouched.
        pLine->GetPosDirAtDistance(fCarDistance + static_cast<float>(pDebug->m_iPaceNoteBoxDistance), position,
                                   direction);
    } else {
        int iLevel = 2;
        if (QorProfile* pProfile = QorProfile::Get())
            iLevel = pProfile->GetRecord().m_iPaceNoteDistance;
        LookAhead lookAhead = GetLookAhead(iLevel);
        if (pDebug && pDebug->m_bOverrideFullDistanceSpeedRatio)
            lookAhead.fFullDistanceSpeedRatio = pDebug->m_fFullDistanceSpeedRatio;
        const float fSpeedKmh =
            m_pOwner->m_pVehicleSDK ? std::fabs(m_pOwner->m_pVehicleSDK->GetForwardSpeed()) * 3.6f : 0.f;
        const float fTarget =
            ComputeTargetDistance(fCarDistance, fSpeedKmh, m_pOwner->GetTopSpeedKmh(), lookAhead);
        const float fBox = m_fLastDistance - fTarget >= 0.f ? m_fLastDistance : fTarget;
        m_fLastDistance = fBox;
        pLine->GetPosDirAtDistance(fBox, position, direction);
    }
    if (m_pBoxActor)
        m_pBoxActor->SetPos(position);
    return 0;
}
