// The car damage schematic: a drawing of the followed car whose body sides and mechanical
// parts are coloured from green (intact) through orange to red, shown for a few seconds when
// the car is damaged or on request, and kept on screen while the engine or the gearbox is
// about to fail.
#include "game/hud/QorHUD.h"

#include <algorithm>
#include <string>

#include "game/race/QorVehicleRaceStats.h"
#include "game/rallyschool/QorRallySchool.h"
#include "game/vehicle/wear/QorWearAndTearManager.h"
#include "platform/engine/GameEngine.h"
#include "platform/object/Actor.h"
#include "platform/online/NetworkManager.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"

using namespace Brenmor;
using Brenmor::Graphics::FlashRenderer;
using Brenmor::Graphics::HudNode;

namespace {

// Part life ratios rise with wear, so 0.98 means nearly worn out; side ratios run the other way,
// with 1 as intact.
constexpr float kCriticalWearRatio = 0.98f;

// Body-side children and the index of the car's side condition each shows (right 0, left 1,
// front 2, rear 3; 1 is intact).
struct SideNode {
    const char* pName;
    int iSide;
};
constexpr SideNode kSideNodes[] = {{"BW_L", 1}, {"BW_R", 0}, {"BW_F", 2}, {"BW_B", 3}};

// Mechanical children before the wear parts colour them.
struct FirstColour {
    const char* pName;
    Math::Color color;
};
// The four opening entries are faint white and the others opaque grey; a part without a wear entry
// keeps this colour.
constexpr FirstColour kFirstColours[] = {
    {"Engine", {1.f, 1.f, 1.f, 0.2f}},        {"Steering", {1.f, 1.f, 1.f, 0.2f}},
    {"Gearbox", {1.f, 1.f, 1.f, 0.2f}},       {"Electronics", {1.f, 1.f, 1.f, 0.2f}},
    {"Brake_T_L", {0.3f, 0.3f, 0.3f, 1.f}},   {"Brake_T_R", {0.3f, 0.3f, 0.3f, 1.f}},
    {"Brake_B_L", {0.3f, 0.3f, 0.3f, 1.f}},   {"Brake_B_R", {0.3f, 0.3f, 0.3f, 1.f}},
    {"Exhaust", {0.3f, 0.3f, 0.3f, 1.f}},     {"Intercooler", {0.3f, 0.3f, 0.3f, 1.f}},
};
// Node-name suffixes of the parts on each corner, by QorTyrePosition.
constexpr const char* kPositionSuffixes[] = {"_T_L", "_T_R", "_B_L", "_B_R"};

// The kind is tested before the static_cast, so a null node or one of another kind gives null and
// callers need one check only.
FlashRenderer* AsFlash(HudNode* pNode)
{
    return pNode && pNode->GetKind() == HudNode::Kind::Flash ? static_cast<FlashRenderer*>(pNode) : nullptr;
}

// Falls back to the running HUD, and gives null when that is absent or not a QorHUD.
QorHUD* HudOrInstance(QorHUD* pHud) { return pHud ? pHud : dynamic_cast<QorHUD*>(Va2BaseHUD::s_pInstance); }

bool IsLocalNetworkSpectator()
{
    const Game::GameEngine* pEngine = Game::GameEngine::s_pInstance;
    const Game::NetworkManager* pNetwork = pEngine ? pEngine->GetNetworkManager() : nullptr;
    if (!pNetwork || !pNetwork->IsSessionActive())
        return false;
    const Game::NetworkManager::Slot* pSlot = pNetwork->GetSlot(pNetwork->GetLocalSlotIndex());
    return pSlot && pSlot->bSpectator;
}

// A part of a corner is drawn by its own node ("Brake_T_L"), or by its name and the corner's suffix.
FlashRenderer* PartNode(FlashRenderer& renderer, const MechaPartLife& part)
{
    FlashRenderer* pChild = AsFlash(renderer.GetChild(part.m_Name.c_str()));
    // The range test guards the index into kPositionSuffixes. For a part named Brake at position
    // 2, the second lookup asks for Brake_B_L.
    if (!pChild && part.m_WheelPosition >= 0 && part.m_WheelPosition < 4)
        pChild = AsFlash(
            renderer.GetChild((std::string(part.m_Name.c_str()) + kPositionSuffixes[part.m_WheelPosition]).c_str()));
    return pChild;
}

const QorWearAndTearManager* WearOf(const Va2Vehicle* pCar)
{
    return pCar && pCar->GetOwner() ? GameServices::GetComponent<QorWearAndTearManager>(pCar->GetOwner()) : nullptr;
}

// Whether the car's engine or gearbox is about to fail; false without wear and tear.
bool IsCritical(const Va2Vehicle* pCar)
{
    const QorWearAndTearManager* pWear = WearOf(pCar);
    return pWear && (pWear->GetPartLifeRatio("Engine") >= kCriticalWearRatio ||
                     pWear->GetPartLifeRatio("Gearbox") >= kCriticalWearRatio);
}

} // namespace

// Takes the remaining condition, 1 intact and 0 destroyed, and blends linearly in two halves that
// meet at orange. In 255ths, 0 gives (191, 37, 0), 0.25 gives (223, 82, 0), 0.5 gives (255, 127,
// 0) and 1 gives (140, 199, 43).
Math::Color QorHUD::DamageRatioToColor(float fRatio)
{
    const float x = std::clamp(fRatio, 0.f, 1.f);
    if (x <= 0.5f) {
        const float a = 2.f * x;
        return {191.f / 255.f + 64.f / 255.f * a, 37.f / 255.f + 90.f / 255.f * a, 0.f, 1.f};
    }
    const float a = 2.f * (x - 0.5f);
    return {1.f - 115.f / 255.f * a, 127.f / 255.f + 72.f / 255.f * a, 43.f / 255.f * a, 1.f};
}

int QorHUD::BuildCarSchematic()
{
    FlashRenderer* pNode = m_pHudRoot ? AsFlash(m_pHudRoot->GetChild("CarSchematic")) : nullptr;
    if (!pNode)
        return 0x10000;
    m_schematic.pNode = FlashPtr(pNode);
    return 0;
}

// Showing restarts the full display time, also when the schematic is already up, and refreshes the
// colours; hiding plays the node out and clears the timer. In the rally school nothing happens,
// and a network spectator's node is stopped with bShown and the timer left as they were.
void QorHUD::ShowCarSchematic(QorHUD* pHud, bool bShow)
{
    pHud = HudOrInstance(pHud);
    if (!pHud || g_pQorRallySchool)
        return;
    Schematic& schematic = pHud->m_schematic;
    if (IsLocalNetworkSpectator()) {
        if (schematic.pNode)
            schematic.pNode->Stop();
        return;
    }
    schematic.bShown = bShow;
    if (bShow) {
        schematic.fTimer = schematic.fDuration;
        UpdateCarSchematic(schematic.pNode.Get(), pHud);
    } else {
        if (schematic.pNode)
            schematic.pNode->SmoothStop("appear_start");
        schematic.fTimer = 0.f;
    }
}

// Refreshes only the flag that UpdateCarSchematicTimer reads, without touching the drawing. Null
// stats mean the HUD's own; with no car the flag becomes false.
void QorHUD::CheckCriticalDamage(const QorVehicleRaceStats* pStats)
{
    QorHUD* pHud = HudOrInstance(nullptr);
    if (!pHud)
        return;
    const Va2VehicleRaceStats* pCar = pStats ? pStats : pHud->m_pRaceStats;
    pHud->m_schematic.bCritical = pCar && IsCritical(pCar->GetVehicle());
}

void QorHUD::UpdateCarSchematic(FlashRenderer* pRenderer, QorHUD* pHud)
{
    pHud = HudOrInstance(pHud);
    if (!pHud)
        return;
    const Va2Vehicle* pCar = pHud->m_pRaceStats ? pHud->m_pRaceStats->GetVehicle() : nullptr;
    // Set before the renderer test, so the flag is kept current even when there is no schematic
    // node to colour.
    pHud->m_schematic.bCritical = IsCritical(pCar);
    if (!pRenderer)
        return;
    pRenderer->SmoothGoto("appear_end");

    if (pCar)
        for (const SideNode& side : kSideNodes)
            if (FlashRenderer* pChild = AsFlash(pRenderer->GetChild(side.pName)))
                pChild->SetColor(DamageRatioToColor(pCar->m_afSideLifeRatios[side.iSide]));
    // The base colours must go on before the wear loop, which overwrites those of the parts it
    // finds.
    for (const FirstColour& first : kFirstColours)
        if (FlashRenderer* pChild = AsFlash(pRenderer->GetChild(first.pName)))
            pChild->SetColor(first.color);

    const QorWearAndTearManager* pWear = WearOf(pCar);
    if (!pWear)
        return;
    for (uint32_t i = 0; i < pWear->m_MechaPartLifeFactory.GetCount(); ++i) {
        const MechaPartLife& part = *pWear->m_MechaPartLifeFactory.GetElementAt(i);
        FlashRenderer* pChild = PartNode(*pRenderer, part);
        if (!pChild)
            continue;
        const float fRatio = part.GetLifeRatio();
        // The ratio is turned round because DamageRatioToColor expects 1 for intact: a part at
        // 0.98 is drawn with 0.02, close to full red.
        pChild->SetColor(DamageRatioToColor(1.f - fRatio));
        if (fRatio >= kCriticalWearRatio && pHud->m_bPartWarnings)
            pChild->PlayThenLoop("red_loop", "", "");
        else
            pChild->AutoPlay("idle");
    }
}

void QorHUD::ResetPartWarnings()
{
    // Cleared ahead of the early return, so later updates start no red_loop even if there is
    // nothing to reset now.
    m_bPartWarnings = false;
    FlashRenderer* pRenderer = m_schematic.pNode.Get();
    const QorWearAndTearManager* pWear = WearOf(m_pRaceStats ? m_pRaceStats->GetVehicle() : nullptr);
    if (!pRenderer || !pWear)
        return;
    for (uint32_t i = 0; i < pWear->m_MechaPartLifeFactory.GetCount(); ++i) {
        const MechaPartLife& part = *pWear->m_MechaPartLifeFactory.GetElementAt(i);
        FlashRenderer* pChild = PartNode(*pRenderer, part);
        // Parts in another animation are left alone rather than restarted.
        if (pChild && pChild->GetCurrentLabel() == "red_loop")
            pChild->AutoPlay("idle");
    }
}

void QorHUD::UpdateCarSchematicTimer(float fDeltaSeconds)
{
    Schematic& schematic = m_schematic;
    if (schematic.bShown) {
        schematic.fTimer = std::max(schematic.fTimer - fDeltaSeconds, 0.f);
        // A critical car holds the schematic at timer 0; it goes on the first call after bCritical
        // clears. With 0.01 s left and a 0.016 s step, the timer stops at 0 and a car that is not
        // critical loses the schematic at once.
        if (schematic.fTimer <= 0.f && !schematic.bCritical)
            ShowCarSchematic(this, false);
    }
}
