#pragma once
// Writing into a named text label under a HUD node, as the menus fill their scenes: a
// missing node or label is left alone (a scene without that text shows nothing there).
#include <string>

#include "platform/gui/HudWidgets.h"

namespace QorHudLabels {

inline Brenmor::Graphics::HudTextLabel* Label(const Brenmor::Graphics::HudNode* pNode, const char* pPath)
{
    return pNode ? dynamic_cast<Brenmor::Graphics::HudTextLabel*>(pNode->GetChild(pPath)) : nullptr;
}

inline void SetText(Brenmor::Graphics::HudNode* pNode, const char* pPath, const std::u16string& sText)
{
    if (Brenmor::Graphics::HudTextLabel* pLabel = Label(pNode, pPath))
        pLabel->SetText(sText);
}

inline void SetTextId(Brenmor::Graphics::HudNode* pNode, const char* pPath, int iId)
{
    if (Brenmor::Graphics::HudTextLabel* pLabel = Label(pNode, pPath))
        pLabel->SetTextId(iId);
}

} // namespace QorHudLabels
