// The garage's blueprint car and part bubbles: while the garage is open, the meshes of the
// selected item light up on the car on "Car_VW" (and the selected part's meshes more so),
// the car plays the tuned part's animation, and 0.5 s after the selection last changed one
// bubble per part of the selected category shows the part's name and level, joined to the
// part by a tail.
#include "game/menu/garage/QorGarageMenu.h"

#include <algorithm>
#include <cmath>

#include "game/menu/garage/QorCarSetupChart.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/race/QorRaceManager.h"
#include "game/race/data/CarData.h"
#include "platform/anim/AnimAutomate.h"
#include "platform/core/Log.h"
#include "platform/core/WString.h"
#include "platform/engine/GameContext.h"
#include "platform/gui/HudWidgets.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "platform/render/Material.h"
#include "platform/render/MeshComponent.h"
#include "platform/render/ViewContext.h"

using namespace Brenmor;
using Graphics::FlashRenderer;

namespace {

constexpr const char* kIdleState = "Idle"; // the blueprint car's rest animation

// One row per bubble: which part corner it serves and where its tail starts on the GUI.
struct BubbleRow {
    int iIconAnchor;
    const char* pNode;
    const char* pAnimation;
    bool bTail;
    float fStartX, fStartY; // GUI units (1920 x 1080)
    Graphics::Pivot eTailAnchor;
};

constexpr BubbleRow kBubbleRows[] = {
    {5, "Piece1", "standard_bas", true, 400.f, 378.f, 2},
    {6, "Piece3", "standard_bas", true, 1521.f, 378.f, 1},
    {9, "Piece2", "standard_haut", true, 400.f, 634.f, 2},
    {10, "Piece4", "standard_haut", true, 1521.f, 634.f, 1},
    {0, "Piece5", "standard_bas", false, 0.f, 0.f, 0},
};
constexpr const char* kBubbleNodes[] = {"Piece1", "Piece2", "Piece3", "Piece4", "Piece5", "Piece6"};
constexpr const char* kTyresBubble = "Piece6";
constexpr float kTyresTailX = 431.f, kTyresTailY = 634.f;
constexpr Graphics::Pivot kTyresTailAnchor = 2;
constexpr int kBrakeItem = 4;

const BubbleRow* FindBubbleRow(int iIconAnchor)
{
    for (const BubbleRow& row : kBubbleRows) {
        if (row.iIconAnchor == iIconAnchor)
            return &row;
    }
    return nullptr;
}

bool Contains(const std::vector<StringId>& names, StringId name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

GameServices::Actor* FindBlueprintCar()
{
    GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
    return pFactory ? pFactory->GetActorByName(StringId(QorGarageMenu::kBlueprintCarActor)) : nullptr;
}

Graphics::GraphNode* FindModel(GameServices::Actor* pActor)
{
    GameServices::Mesh* pMesh = GetComponent<GameServices::Mesh>(pActor);
    return pMesh ? pMesh->GetModelNodes() : nullptr;
}

std::vector<Graphics::Mesh*> BlueprintMeshes()
{
    std::vector<Graphics::Mesh*> meshes;
    Graphics::CollectMeshes(FindModel(FindBlueprintCar()), meshes);
    return meshes;
}

std::string Child(const char* pBubble, const char* pSuffix) { return std::string(pBubble) + pSuffix; }

} // namespace

void QorGarageMenu::OnStart() { PrepareBlueprintMaterials(); }

int QorGarageMenu::PrepareBlueprintMaterials()
{
    GameServices::Actor* pCar = FindBlueprintCar();
    GameServices::Mesh* pMesh = GetComponent<GameServices::Mesh>(pCar);
    Graphics::GraphNode* pModel = pMesh ? pMesh->GetModelNodes() : nullptr;
    if (!pModel) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorGarageMenu::OnStart", "No blueprint car model on %s", kBlueprintCarActor);
        return 0x10000;
    }
    std::vector<Graphics::Mesh*> meshes;
    Graphics::CollectMeshes(pModel, meshes);
    // Materials are shared between the meshes that name the same file: each listed mesh gets
    // its own copy so that lighting it up changes that mesh only.
    for (Graphics::Mesh* pPart : meshes)
        if (Contains(m_aMeshes, pPart->GetName()))
            pPart->MakeOwnMaterial(0);
    return 0;
}

int QorGarageMenu::Manage()
{
    if (m_pActiveSubmenu) {
        m_fPartsRefreshTimer = 0.f; // the bubbles of the last refresh stay while a submenu is open
    } else if (m_fPartsRefreshTimer < kPartsRefreshDelay) {
        m_fPartsRefreshTimer += QMUGameContext::GetUnmodifiedTime();
        if (m_fPartsRefreshTimer >= kPartsRefreshDelay)
            RefreshPartsIcons();
    }

    const std::vector<StringId>& selected = GetItemMeshes(m_iSelected);
    const QorGarageSettingsPage* pPage = GetActivePage();
    const CarParameter* pSubSelected = pPage ? pPage->GetSelectedPart() : nullptr;
    static const std::vector<StringId> s_none;
    const std::vector<StringId>& subSelected = pSubSelected ? pSubSelected->m_aMeshes : s_none;

    GameServices::Actor* pCar = FindBlueprintCar();
    if (auto* pAutomate = GetComponent<GameServices::AnimAutomate>(pCar)) {
        const StringId wanted = pSubSelected && !pSubSelected->m_Anim3D.IsEmpty() ? pSubSelected->m_Anim3D
                                                                                 : StringId(kIdleState);
        // set every frame, but a state already playing carries on rather than restarting
        const Anim::Automate::Order* pOrder = pAutomate->GetAutomate()->GetCurrentOrder(0);
        if (!pOrder || pOrder->GetState() != wanted)
            pAutomate->AddOrderLoop(wanted, 1.f, 0.25f);
    }
    std::vector<Graphics::Mesh*> meshes;
    Graphics::CollectMeshes(FindModel(pCar), meshes);
    for (Graphics::Mesh* pPart : meshes) {
        const StringId name = pPart->GetName();
        if (!Contains(m_aMeshes, name)) {
            pPart->SetVisible(false); // the blueprint view draws the tunable parts alone
            continue;
        }
        pPart->SetVisible(true);
        if (Graphics::Material* pMaterial = pPart->GetMaterial(0)) {
            pMaterial->GetDefinition().SetFloat(StringId("IsSelected"), Contains(selected, name) ? 1.f : 0.f);
            pMaterial->GetDefinition().SetFloat(StringId("IsSubSelected"), Contains(subSelected, name) ? 1.f : 0.f);
        }
    }
    return 0;
}

void QorGarageMenu::RefreshPartsIcons()
{
    FlashRenderer* pFlash = m_pPartsFlash.Get();
    if (!pFlash)
        return;
    for (const char* pBubble : kBubbleNodes)
        pFlash->StopSubFlash(pBubble);
    pFlash->AutoPlay("idle");
    pFlash->ClearDummy("BubbleTails");

    QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    if (m_iSelected != kTyresItem) {
        if (!pRaces)
            return;
        const auto& factory = pRaces->GetCarParameterFactory();
        for (uint32_t u = 0; u < factory.GetCount(); ++u) {
            const CarParameter* pPart = factory.GetElementAt(u);
            if (!pPart || pPart->m_eCategory != m_iSelected - 1)
                continue;
            const BubbleRow* pRow = FindBubbleRow(pPart->m_iIconAnchor);
            if (!pRow) {
                QMU_LOG_FN(Core::LOG_ERROR, 2, "QorGarageMenu::RefreshPartsIcons", "CarParameter %s has not IconAnchor",
                           pPart->GetName().c_str());
                continue;
            }
            if (pRow->bTail && !pPart->m_aMeshes.empty()) {
                const Math::Vector2 vStart(pRow->fStartX, pRow->fStartY);
                // the brake item shows a bottom-left part's every mesh (both front brakes)
                const bool bEveryMesh = pRow->iIconAnchor == 9 && m_iSelected == kBrakeItem;
                const size_t uTails = bEveryMesh ? pPart->m_aMeshes.size() : 1;
                for (size_t k = 0; k < uTails; ++k)
                    AddPartTail(pPart->m_aMeshes[k], vStart, pRow->eTailAnchor);
            }
            pFlash->SubAutoplay(pRow->pNode, pRow->pAnimation);
            pFlash->SubAutoplay(Child(pRow->pNode, ".Piece").c_str(), pPart->m_sAnim.c_str());
            pFlash->SubAutoplay(Child(pRow->pNode, ".Piece_Ombes").c_str(), pPart->m_sAnim.c_str());
            pFlash->FillSublabel(Child(pRow->pNode, ".TXT_Pneus").c_str(), u"");
            pFlash->FillSublabel(Child(pRow->pNode, ".TXT_Nom").c_str(), pPart->m_iNameId);
            // a part past the setup's fifteen levels shows the middle level
            const int iLevel = u < static_cast<uint32_t>(QorCarSetup::kPartCount) ? m_EditSetup.m_auLevels[u]
                                                                                 : QorCarSetup::kNeutralLevel;
            pFlash->SubAutoplay(Child(pRow->pNode, ".Jauge").c_str(), ("standard_" + std::to_string(iLevel)).c_str());
        }
        return;
    }

    pFlash->SubAutoplay(kTyresBubble, "pneu");
    pFlash->SubAutoplay(Child(kTyresBubble, ".Piece").c_str(), "tyres");
    pFlash->SubAutoplay(Child(kTyresBubble, ".Piece_Ombes").c_str(), "tyres");
    const QorPagedSubmenu::Line* pLine = m_Tyres.GetLine(0);
    const int iChoice = pLine ? pLine->m_iSelectedChoice : 0;
    const bool bHasChoice = pLine && iChoice >= 0 && iChoice < static_cast<int>(pLine->m_aChoices.size());
    pFlash->FillSublabel(Child(kTyresBubble, ".TXT_Pneus").c_str(),
                         bHasChoice ? pLine->m_aChoices[static_cast<size_t>(iChoice)].m_sLabel.c_str() : u"");
    pFlash->FillSublabel(Child(kTyresBubble, ".TXT_Nom").c_str(), QorMenuText("MENU_GARAGE_TYRES").c_str());
    const std::string sGauge =
        "pneu_" + std::to_string(iChoice + 1) + "-" + std::to_string(GetAllowedTyres().size());
    pFlash->SubAutoplay(Child(kTyresBubble, ".Jauge").c_str(), sGauge.c_str());
    for (const StringId& mesh : GetItemMeshes(kTyresItem))
        AddPartTail(mesh, Math::Vector2(kTyresTailX, kTyresTailY), kTyresTailAnchor);
}

Math::Vector2 QorGarageMenu::ScreenToGui(const Math::Vector2& vScreen, int iWidth, int iHeight)
{
    const float W = static_cast<float>(iWidth), H = static_cast<float>(iHeight);
    const float r = Graphics::ComputeOriginalAspectRatio();
    const int w = static_cast<int>(H * r);
    // a screen wider than the GUI's own shape has side bars: half the unused width is skipped
    const int o = (W / H > r && iWidth > w) ? (iWidth - w) / 2 : 0;
    const float u = (vScreen.x - static_cast<float>(o)) / (r * H);
    const float v = vScreen.y / H;
    const float s = QMUGuiManager::s_fGuiScaleFactor;
    return Math::Vector2(((u - 0.5f) / s + 0.5f) * 1920.f, ((v - 0.5f) / s + 0.5f) * 1080.f);
}

void QorGarageMenu::AddPartTail(StringId mesh, const Math::Vector2& vStart, Graphics::Pivot eAnchor)
{
    if (!m_pPartsFlash)
        return;
    Graphics::Mesh* pPart = nullptr;
    for (Graphics::Mesh* pCandidate : BlueprintMeshes()) {
        if (pCandidate->GetName() == mesh) {
            pPart = pCandidate;
            break;
        }
    }
    const Graphics::ViewContext* pView = Graphics::GetViewContext(0);
    Math::Vector2 vScreen;
    if (!pPart || !pView || !pView->WorldToScreen(pPart->GetWorldMatrix().translation, vScreen))
        return; // no point, no tail
    const Math::Vector2 P = ScreenToGui(vScreen, pView->iWidth, pView->iHeight);

    QorCarSetupChartDesc desc;
    desc.position = Graphics::HudCoords(vStart.x, vStart.y, 0.f, 0.f);
    desc.size = Graphics::HudCoords(std::fabs(P.x - vStart.x), std::fabs(P.y - vStart.y), 0.f, 0.f);
    desc.fFactor = 1.f;
    if (P.y > vStart.y) { // the part lies below the start point: the tail turns at its top
        desc.eCorner = eAnchor | Graphics::PIVOT_TOP;
        desc.ePivot = eAnchor == 1 ? 6 : 5;
    } else {
        desc.eCorner = eAnchor | Graphics::PIVOT_BOTTOM;
        desc.ePivot = eAnchor == 2 ? 9 : 10;
    }
    StrongPtr<QorCarSetupChart> pTail(new QorCarSetupChart());
    if (pTail->Create(desc) == 0)
        m_pPartsFlash->AddSubNode("BubbleTails", pTail.Get());
}
