/*
 * Gives a wheel's grip multiplier for a tyre type on a surface, from a friction table, a wear
 * table and the wetness of the road. Both tables are flat arrays with one block of kSurfaces
 * entries per tyre type. Wear and wetness belong to a run and are cleared by Start, while friction
 * is tuning data exposed through RegisterMembers. When a friction value is edited in
 * component-skip mode, the whole friction table is copied to the other wheel of the same axle, so
 * that the two stay alike.
 */
#include "game/vehicle/QorTyreGrip.h"

#include "game/enums/QorVehicleEnums.h"
#include "platform/engine/GameContext.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "runtime/racing/vehicle/VA2VehicleSDK.h"
#include "runtime/racing/vehicle/Va2VehicleValueRanges.h"
#include "runtime/racing/wheel/Va2PhysicWheel.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(QorTyreGrip, "QorTyreGrip", Va2TyreGrip)

QorTyreGrip::QorTyreGrip(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Va2TyreGrip(owner, desc)
{
    // 1 is neutral in the product of GetGripFactor, so an entry that is never set leaves the grip
    // unchanged.
    for (float& f : m_afFriction)
        f = 1.f;
    m_iOrder = 2; // runs after the components of order 0, the wheels among them
}

int QorTyreGrip::Start(Game::GameContext&)
{
    // Friction is left out on purpose of the reset: it holds the registered values, which must
    // survive a restart.
    for (float& f : m_afWear)
        f = 0.f;
    m_fWetness = 0.f;
    return 0;
}

float QorTyreGrip::GetGripFactor(int32_t iTyreType, int32_t iSurfaceType)
{
    if (iTyreType < 0 || iTyreType >= kTyreTypes || iSurfaceType < 0 || iSurfaceType >= kSurfaces)
        return 1.f; // outside the table: the base's neutral factor rather than a read past it
    // Wetness acts as a switch here: any amount above 0 applies the full factor, and only on
    // tarmac. Wet gravel has its own entries in the table instead.
    const float fWet = m_fWetness > 0.f && iSurfaceType == QorSurfaceTypes::TARMAC ? m_fWetTarmacFactor : 1.f;
    // Wear of 0.2 and friction of 0.9 give 0.8 * 0.9 = 0.72 on a dry road; a wet tarmac factor of
    // 0.8 lowers that to 0.576.
    return (1.f - GetWear(iTyreType, iSurfaceType)) * GetFriction(iTyreType, iSurfaceType) * fWet;
}

void QorTyreGrip::AfterFrictionSet(const StringId&)
{
    // Outside component-skip mode, or with no context yet, a set value stays on this wheel alone.
    const Game::GameContext* pContext = Game::GameContext::s_pInstance;
    if (pContext && pContext->IsComponentSkip())
        SyncOtherWheels();
}

void QorTyreGrip::SyncOtherWheels()
{
    GameServices::Actor* pWheelActor = GetOwner();
    GameServices::Actor* pCarActor = pWheelActor ? pWheelActor->GetParent() : nullptr;
    const Va2PhysicWheel* pWheel = GetComponent<Va2PhysicWheel>(pWheelActor);
    // Only a wheel directly below a vehicle actor has partners to update; anything else is left
    // alone.
    if (!pCarActor || !pWheel || !GetComponent<VA2VehicleSDK>(pCarActor))
        return;
    for (const char* pName : VA2VehicleSDK::kWheelActorNames) {
        GameServices::Actor* pOther = pCarActor->FindChild(StringId(pName));
        if (!pOther || pOther == pWheelActor)
            continue;
        const Va2PhysicWheel* pOtherWheel = GetComponent<Va2PhysicWheel>(pOther);
        QorTyreGrip* pOtherGrip = GetComponent<QorTyreGrip>(pOther);
        // Equal m_iRearAxle values mean the same axle, so front and rear tables can be tuned
        // apart.
        if (!pOtherWheel || !pOtherGrip || pOtherWheel->m_iRearAxle != pWheel->m_iRearAxle)
            continue;
        // Writes the array directly rather than through the registered members, so the other
        // wheel's AfterFrictionSet does not run and the copy cannot bounce back.
        for (int i = 0; i < kTyreTypes * kSurfaces; ++i)
            pOtherGrip->m_afFriction[i] = m_afFriction[i];
    }
}

void QorTyreGrip::RegisterMembers()
{
    using C = QorTyreGrip;
    Core::MemberTable<C> t;
    if (!t.IsNew())
        return;
    // One category per tyre type; the surface names repeat, told apart by trailing blanks
    // (none for the tarmac tyre, one for the gravel tyre, two for the snow tyre).
    constexpr int T = QorTyreType::TYPE_TARMAC * kSurfaces, G = QorTyreType::TYPE_GRAVEL * kSurfaces,
                  S = QorTyreType::TYPE_SNOW * kSurfaces;
    // Handed to each entry below, so a change to any one of them triggers the sync.
    auto AfterSet = &C::AfterFrictionSet;
    t.BeginCategory("Tarmac tyre friction");
    // The number added to the block start is the surface's index within the block. It has to agree
    // with the surface type passed to GetGripFactor, so reordering entries means moving name and
    // index together.
    t.NotNegative("Tarmac", &C::m_afFriction, T + 0, AfterSet);
    t.NotNegative("Gravel", &C::m_afFriction, T + 1, AfterSet);
    t.NotNegative("WetGravel", &C::m_afFriction, T + 2, AfterSet);
    t.NotNegative("Mud", &C::m_afFriction, T + 3, AfterSet);
    t.NotNegative("Grass", &C::m_afFriction, T + 4, AfterSet);
    t.NotNegative("Sand", &C::m_afFriction, T + 5, AfterSet);
    t.NotNegative("Snow", &C::m_afFriction, T + 6, AfterSet);
    t.NotNegative("DeepSnow", &C::m_afFriction, T + 7, AfterSet);
    t.NotNegative("Ice", &C::m_afFriction, T + 8, AfterSet);
    t.NotNegative("Water", &C::m_afFriction, T + 9, AfterSet);
    t.EndCategory();
    t.BeginCategory("Gravel tyre friction");
    // The trailing blank is part of the name. Trimming it would make this entry share its name
    // with the one of the tarmac tyre.
    t.NotNegative("Tarmac ", &C::m_afFriction, G + 0, AfterSet);
    t.NotNegative("Gravel ", &C::m_afFriction, G + 1, AfterSet);
    t.NotNegative("WetGravel ", &C::m_afFriction, G + 2, AfterSet);
    t.NotNegative("Mud ", &C::m_afFriction, G + 3, AfterSet);
    t.NotNegative("Grass ", &C::m_afFriction, G + 4, AfterSet);
    t.NotNegative("Sand ", &C::m_afFriction, G + 5, AfterSet);
    t.NotNegative("Snow ", &C::m_afFriction, G + 6, AfterSet);
    t.NotNegative("DeepSnow ", &C::m_afFriction, G + 7, AfterSet);
    t.NotNegative("Ice ", &C::m_afFriction, G + 8, AfterSet);
    t.NotNegative("Water ", &C::m_afFriction, G + 9, AfterSet);
    t.EndCategory();
    t.BeginCategory("Snow tyre friction");
    t.NotNegative("Tarmac  ", &C::m_afFriction, S + 0, AfterSet);
    t.NotNegative("Gravel  ", &C::m_afFriction, S + 1, AfterSet);
    t.NotNegative("WetGravel  ", &C::m_afFriction, S + 2, AfterSet);
    t.NotNegative("Mud  ", &C::m_afFriction, S + 3, AfterSet);
    t.NotNegative("Grass  ", &C::m_afFriction, S + 4, AfterSet);
    t.NotNegative("Sand  ", &C::m_afFriction, S + 5, AfterSet);
    t.NotNegative("Snow  ", &C::m_afFriction, S + 6, AfterSet);
    t.NotNegative("DeepSnow  ", &C::m_afFriction, S + 7, AfterSet);
    t.NotNegative("Ice  ", &C::m_afFriction, S + 8, AfterSet);
    t.NotNegative("Water  ", &C::m_afFriction, S + 9, AfterSet);
    t.EndCategory();
    // Comes last because it works on the finished map, and it looks the ranges up under the base
    // type's name, not this one's.
    Va2ApplyVehicleValueRanges("Va2TyreGrip", t.GetMap());
}
