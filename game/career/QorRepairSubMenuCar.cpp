// The repair screen's 3D car ("Car_Repair" of the service park): the part meshes show the
// damage of their part before and after the chosen repair, the selected part is lit, and
// the mechanics play the selected part's animation.
#include "game/career/QorRepairSubMenu.h"

#include "platform/anim/AnimAutomate.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "platform/render/MeshComponent.h"

#include <algorithm>
#include <vector>

using namespace Brenmor;

namespace {

constexpr float kAnimBlend = 0.25f; // s of cross-fade between two parts' animations
// An unlit body stays a faint dark shell so the parts inside can be seen.
const Math::Vector4 kBodyShellColor(0.f, 0.f, 0.f, 0.1f);
const Math::Vector4 kBodyShellFalloff(0.f, 0.f, 0.f, 2.0f);

GameServices::Actor* FindRepairCar()
{
    GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
    return pFactory ? pFactory->GetActorByName(StringId(QorRepairSubMenu::kRepairCarActor)) : nullptr;
}

std::vector<Graphics::Mesh*> CarMeshes(GameServices::Actor* pCar)
{
    std::vector<Graphics::Mesh*> meshes;
    if (GameServices::Mesh* pMesh = GetComponent<GameServices::Mesh>(pCar))
        Graphics::CollectMeshes(pMesh->GetModelNodes(), meshes);
    return meshes;
}

Math::Vector4 ToVector(const Math::Color& c, float fAlphaScale = 1.f)
{
    return Math::Vector4(c.r, c.g, c.b, c.a * fAlphaScale);
}

} // namespace

int QorRepairSubMenu::Start()
{
    // The car's part meshes share their material file: each gets its own copy so that its
    // colours are its part's alone.
    for (Graphics::Mesh* pMesh : CarMeshes(FindRepairCar()))
        if (m_MenuMeshes.Contains(pMesh->GetName()))
            pMesh->MakeOwnMaterial(0);
    return 0;
}

void QorRepairSubMenu::UpdateRepairCar()
{
    GameServices::Actor* pCar = FindRepairCar();
    if (!pCar)
        return;
    const RepairData* pSelected = IsPart(m_iSelected) ? &m_aEntries[static_cast<size_t>(m_iSelected)] : nullptr;
    if (auto* pAutomate = GetComponent<GameServices::AnimAutomate>(pCar)) {
        const StringId wanted = pSelected && !pSelected->m_sAnim.IsEmpty() ? pSelected->m_sAnim : StringId(kIdleState);
        // a state already playing carries on rather than restarting
        const Anim::Automate::Order* pOrder = pAutomate->GetAutomate()->GetCurrentOrder(0);
        if (!pOrder || pOrder->GetState() != wanted)
            pAutomate->AddOrderLoop(wanted, 1.f, kAnimBlend);
    }

    for (Graphics::Mesh* pMesh : CarMeshes(pCar)) {
        const StringId name = pMesh->GetName();
        if (!m_MenuMeshes.Contains(name)) {
            pMesh->SetVisible(false); // the repair view draws the repairable parts alone
            continue;
        }
        pMesh->SetVisible(true);
        const auto owner = std::find_if(m_aEntries.begin(), m_aEntries.end(),
                                        [&](const RepairData& entry) { return entry.m_Meshes.Contains(name); });
        Graphics::Material* pMaterial = pMesh->GetMaterial(0);
        if (owner == m_aEntries.end() || !pMaterial)
            continue;
        const int iPart = static_cast<int>(owner - m_aEntries.begin());
        const float fDamage = GetDamage(iPart);
        const float fLeft = RepairData::GetDamageLeft(fDamage, owner->m_iLevel);
        const bool bSelected = pSelected && pSelected->m_Meshes.Contains(name);
        Graphics::MaterialDefinition& params = pMaterial->GetDefinition();
        if (iPart != QorRepairType::Bodywork) {
            params.SetVector(StringId("Color"), ToVector(RepairData::GetDamageColor(fLeft)));
            params.SetVector(StringId("ColorFalloff"), ToVector(RepairData::GetFalloffColor(fLeft)));
            params.SetVector(StringId("Color3"), ToVector(RepairData::GetDamageColor(fDamage)));
            params.SetVector(StringId("ColorFalloff3"), ToVector(RepairData::GetFalloffColor(fDamage)));
            params.SetFloat(StringId("IsSubSelected"), bSelected ? 1.f : 0.f);
            params.SetFloat(StringId("IsSelected"), 0.f);
        } else if (bSelected) {
            params.SetVector(StringId("Color"), ToVector(RepairData::GetDamageColor(fLeft), kBodyworkHighlightAlpha));
            params.SetVector(StringId("ColorFalloff"),
                             ToVector(RepairData::GetFalloffColor(fLeft), kBodyworkHighlightAlpha));
            params.SetFloat(StringId("IsSelected"), 1.f);
        } else {
            params.SetVector(StringId("Color"), kBodyShellColor);
            params.SetVector(StringId("ColorFalloff"), kBodyShellFalloff);
            params.SetFloat(StringId("IsSelected"), 0.f);
        }
    }
}
