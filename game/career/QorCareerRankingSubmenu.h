#pragma once
// The career's standings inside a navigation menu (the headquarters, the motor home): a paged
// submenu that hosts the ranking panel and hands it the player's inputs while open. The panel
// browses the views, championships, rallies and specials; cancel closes the submenu.
#include "game/career/QorRankingPanel.h"
#include "game/menu/framework/QorPagedSubmenu.h"

#include <string>

class QorCareerRankingSubmenu : public QorPagedSubmenu {
public:
    QorCareerRankingSubmenu() = default;
    ~QorCareerRankingSubmenu() override = default;

    // The panel takes these inputs.
    void MoveUp() override {}
    void MoveDown() override {}
    void MoveLeft() override {}
    void MoveRight() override {}
    void Validate() override {}

    // The paged submenu on the owner's node, then the panel in its career mode with its
    // browsing bound. The first failing status, else 0.
    int Create(QorNavigationMenu* pOwner, Brenmor::Graphics::HudNode* pRoot) override;
    // Opens as a submenu, then puts the panel above itself on the input-handler stack, opens
    // it and binds its cancel to closing this submenu.
    void Open() override;
    // Takes the panel off the input-handler stack and plays its closing before the submenu's.
    void Close(Brenmor::CallbackPtr pCallback) override;
    // The legend of what the panel has bound.
    const std::u16string& GetButtonLegend() const override;
    // Per frame while this is the owner's active submenu: the panel's update.
    int Manage();

    QorRankingPanel& GetPanel() { return m_Panel; }

private:
    void CloseFromPanel();
    void RefreshOwnerLegend();

    QorRankingPanel m_Panel;
    mutable std::u16string m_sPanelLegend;
};
