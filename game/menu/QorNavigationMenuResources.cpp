// The navigation menus' shared GUI resources: made once with the game managers and
// released with them.
#include "game/menu/QorNavigationMenu.h"

#include "platform/core/Log.h"
#include "platform/gui/QMUGuiManager.h"

using Brenmor::Graphics::HudNode;

namespace {

// A node under the menu root node, named as the menus look it up.
int CreateSharedNode(const char* pName, Brenmor::StrongPtr<HudNode>& pNode)
{
    Brenmor::StrongPtr<HudNode> pNew(new HudNode());
    HudNode::Desc desc;
    desc.sName = pName;
    const int iResult = pNew->Create(desc);
    if (iResult != 0)
        return iResult;
    pNode = pNew;
    if (HudNode* pRoot = QMUGuiManager::GetInstance()->GetMenuRootNode())
        return pRoot->AddNode(pNode.Get());
    return 0;
}

} // namespace

int QorNavigationMenu::InitFlashResources()
{
    if (s_pNavigationFlash) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorNavigationMenu::InitFlashResources",
                   "NavigationMenu flash resources already created !");
        return 0x10000;
    }
    int iResult = CreateSharedNode("NavigationMenu", s_pNavigationFlash);
    if (iResult != 0)
        return iResult; // what was built stays until the release
    return CreateSharedNode("NavigationInfo", s_pNavigationInfo);
}

int QorNavigationMenu::ReleaseFlashResources()
{
    if (s_pNavigationFlash) {
        s_pNavigationFlash->Unlink();
        s_pNavigationFlash.Reset();
    }
    if (s_pNavigationInfo) {
        s_pNavigationInfo->Unlink();
        s_pNavigationInfo.Reset();
    }
    return 0;
}
