/*
 * Keeps the map's description and a list of icon nodes, each linked under the map and paired with
 * its actor, and unlinks them when the list is cleared or the map destroyed.
 */
#include "game/menu/race/QorSpectatorMiniMap.h"

QorSpectatorMiniMap::~QorSpectatorMiniMap() { ClearIcons(); }

int QorSpectatorMiniMap::Build(const QorMiniMapDesc& desc)
{
    if (!desc.pMaterial)
        return Brenmor::Graphics::HUD_STATUS_FAILED;
    m_desc = desc;
    SetName(desc.sName.c_str());
    SetPivots(desc.ePivot, desc.ePivot);
    SetBlendMode(desc.eBlendMode);
    return Brenmor::Graphics::HUD_STATUS_OK;
}

void QorSpectatorMiniMap::AddIcon(Brenmor::Graphics::HudNode* pNode, const Brenmor::GameServices::Actor* pActor)
{
    if (!pNode)
        return;
    AddNode(pNode);
    m_icons.push_back({Brenmor::Graphics::HudNodePtr(pNode), pActor});
}

void QorSpectatorMiniMap::ClearIcons()
{
    // A node that has since moved to another parent is left there, and just its entry is dropped.
    for (Icon& icon : m_icons)
        if (icon.pNode && icon.pNode->GetParent() == this)
            icon.pNode->Unlink();
    m_icons.clear();
}
