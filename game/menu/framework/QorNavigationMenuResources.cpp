// The navigation menus' shared GUI resources: made once with the game managers and
// released with them. Every list menu draws into these nodes while it is open.
#include "game/hud/QorHudNodeDesc.h"
#include "game/menu/framework/QorNavigationMenu.h"

#include "platform/core/Log.h"
#include "platform/gui/QMUGuiManager.h"

#include <string>

using namespace Brenmor;
using Graphics::FlashRenderer;
using Graphics::HudNode;
using Graphics::HudTextLabel;

namespace {

constexpr const char* kOptionsInfoFile = "DATA:/GUI_QOR5/FLASH/MENUS/INFO_OPTIONS_MAIN.FLS";
constexpr const char* kNavigationFile = "DATA:/GUI_QOR5/Flash/Menus/Navigation.fls";
constexpr const char* kHorizontalFile = "DATA:/GUI_QOR5/Flash/Menus/Navigation_Menu_Horizontal.fls";
constexpr const char* kSelectionDotFile = "DATA:/GUI_QOR5/Flash/Menus/Navigation_Titre_Nav.fls";

// Titles may be long in some languages: they shrink onto one line rather than overflow.
void FitOnOneLine(HudNode* pLabelNode)
{
    // The cast gives null for a missing child as well as for a node that is no text label, so a
    // lookup result can be passed in without checking it first.
    if (auto* pLabel = dynamic_cast<HudTextLabel*>(pLabelNode)) {
        pLabel->SetSingleLine(true);
        pLabel->SetFit(true);
    }
}

void StopScene(HudNode* pNode)
{
    if (auto* pScene = dynamic_cast<FlashRenderer*>(pNode))
        pScene->Stop();
}

} // namespace

int QorNavigationMenu::InitFlashResources()
{
    // The navigation scene stands for the whole set: once it is stored, a second call answers
    // 0x10000 and builds nothing, even when the first call failed at a later step.
    // ReleaseFlashResources clears the pointer, after which the set can be built again.
    if (s_pNavigationFlash) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorNavigationMenu::InitFlashResources",
                   "NavigationMenu flash resources already created !");
        return 0x10000;
    }
    HudNode* pRoot = QMUGuiManager::GetInstance()->GetMenuRootNode();
    int iResult = 0;

    // The options panel the settings menus fill.
    StrongPtr<FlashRenderer> pOptions(new FlashRenderer());
    if ((iResult = pOptions->CreateFromFile(kOptionsInfoFile)) != 0)
        return iResult; // what was built stays until the release
    // A node created here goes into its static pointer as soon as its creation succeeds, so
    // ReleaseFlashResources can find it when a later step returns early.
    s_pOptionsInfoFlash = pOptions;
    pRoot->AddNode(pOptions.Get());
    pOptions->Stop();
    pOptions->SetPivots(Graphics::PIVOT_CENTER, Graphics::PIVOT_CENTER);
    pOptions->SetPosition(Graphics::HudCoords(0.f, 20.f, 0.f, 0.f));

    // The navigation scene: title, strip of title cells, list and selection places.
    QorFlashNodeDesc desc;
    // The scene file is loaded once into desc, and desc is used again further down for the
    // information node, which therefore shares this resource.
    if ((iResult = Graphics::GetFlashResourceManager()->Load(kNavigationFile, desc.pResource)) != 0)
        return iResult;
    desc.sName = "NavigationMenu";
    StrongPtr<FlashRenderer> pNavigation(new FlashRenderer());
    if ((iResult = pNavigation->Create(desc)) != 0)
        return iResult;
    s_pNavigationFlash = pNavigation;
    pRoot->AddNode(pNavigation.Get());

    s_pMenuNode = pNavigation->GetDirectChild("Menu");
    s_pListNode = pNavigation->GetDirectChild("Liste");
    StrongPtr<FlashRenderer> pHorizontal(new FlashRenderer());
    if ((iResult = pHorizontal->CreateFromFile(kHorizontalFile)) != 0)
        return iResult;
    s_pHorizontalFlash = pHorizontal;
    // Without a "Menu" node the strip hangs nowhere in the tree, but the set-up goes on and the
    // function can still return 0.
    if (s_pMenuNode)
        s_pMenuNode->AddNode(pHorizontal.Get());
    else
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorNavigationMenu::InitFlashResources", "%s has no \"Menu\" node",
                   kNavigationFile);
    pHorizontal->SetDefferedLayerId(1);
    pHorizontal->Stop();
    FitOnOneLine(pHorizontal->GetDirectChild("TXT_Titre"));
    FitOnOneLine(pHorizontal->GetDirectChild("TXT_Titre_Pr"));
    // Cells are named from zero: "Titre0.TXT_Titre", "Titre1.TXT_Titre" and so on. The node test
    // in the loop condition skips them together when the scene has no "Menu".
    for (int iCell = 0; iCell < kTitleCellCount && s_pMenuNode; ++iCell)
        FitOnOneLine(s_pMenuNode->GetChild(("Titre" + std::to_string(iCell) + ".TXT_Titre").c_str()));
    StopScene(s_pListNode.Get());

    // The information line and the legend: the same scene again, anchored at the bottom.
    desc.sName = "NavigationInfo";
    desc.eAnchor = Graphics::PIVOT_BOTTOM;
    desc.ePivot = Graphics::PIVOT_BOTTOM;
    desc.iInt1 = 3;
    StrongPtr<FlashRenderer> pInfo(new FlashRenderer());
    if ((iResult = pInfo->Create(desc)) != 0)
        return iResult;
    s_pNavigationInfo = pInfo;
    if (auto* pText = dynamic_cast<HudTextLabel*>(pInfo->GetChild("TXT_Info"))) {
        pText->SetMaxSize(Math::Vector2(750.f, 0.f));
        pText->SetFit(true);
    }
    pInfo->Stop();
    pRoot->AddNode(pInfo.Get());
    s_pSelectionNode = pNavigation->GetDirectChild("Selection");
    StopScene(s_pSelectionNode.Get());

    // One dot per item under the title.
    s_pSelectionDotDesc = new FlashRenderer::Desc();
    // This description is held by a plain pointer: it stays allocated after the function returns,
    // also when the load below fails, until ReleaseFlashResources deletes it.
    s_pSelectionDotDesc->sName = "NavigationMenuSelectionDot";
    if ((iResult = Graphics::GetFlashResourceManager()->Load(kSelectionDotFile, s_pSelectionDotDesc->pResource)) != 0)
        return iResult;
    QorHudStackDesc stackDesc;
    stackDesc.sName = "SelectionStack";
    stackDesc.eStackingPivot = Graphics::PIVOT_LEFT;
    stackDesc.eStackingPivot2 = Graphics::PIVOT_CENTER;
    stackDesc.fSpacing = 16.f;
    StrongPtr<Graphics::HudStack> pStack(new Graphics::HudStack());
    if ((iResult = pStack->Create(stackDesc)) != 0)
        return iResult;
    s_pSelectionDotStack = pStack;
    // A scene without this place is logged but does not fail the set-up: the stack stays held,
    // outside the tree, and the function goes on to return 0.
    if ((iResult = pNavigation->AddSubNode("Titre.Etapes", pStack.Get())) != 0)
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorNavigationMenu::InitFlashResources",
                   "%s has no \"Titre.Etapes\" for the selection dots", kNavigationFile);
    if (auto* pLegend = dynamic_cast<HudTextLabel*>(pInfo->GetChild("TXT_Navigation"))) {
        pLegend->SetMaxSize(Math::Vector2(1000.f, 0.f));
        pLegend->SetFit(true);
        pLegend->SetSingleLine(true);
    }
    return 0;
}

int QorNavigationMenu::ReleaseFlashResources()
{
    // The pointers are tested before use or may be null, so this also works after a set-up that
    // stopped half way, and a second call finds nothing left to do.
    if (s_pSelectionDotDesc)
        s_pSelectionDotDesc->pResource.Reset();
    // Clearing the list just drops its references; the dots are unlinked first, or a node they
    // hang in would still keep them.
    for (Graphics::FlashRendererPtr& pDot : s_SelectionDots)
        if (pDot)
            pDot->Unlink();
    s_SelectionDots.clear();
    // The strip, the stack and the looked-up children get no Unlink of their own: where they were
    // attached, they sit under the navigation scene, which is unlinked below.
    s_pMenuNode.Reset();
    s_pHorizontalFlash.Reset();
    s_pSelectionNode.Reset();
    s_pListNode.Reset();
    if (s_pOptionsInfoFlash) {
        s_pOptionsInfoFlash->Unlink();
        s_pOptionsInfoFlash.Reset();
    }
    s_pSelectionDotStack.Reset();
    if (s_pNavigationFlash) {
        s_pNavigationFlash->Unlink();
        s_pNavigationFlash.Reset();
    }
    if (s_pNavigationInfo) {
        s_pNavigationInfo->Unlink();
        s_pNavigationInfo.Reset();
    }
    delete s_pSelectionDotDesc;
    s_pSelectionDotDesc = nullptr;
    return 0;
}
