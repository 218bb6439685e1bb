#pragma once
// The front-end owner: the component of the menu level that holds the front-end menus and
// the car preview, and answers the menu level's Lua functions. It has no properties.
//
// The menus it holds so far: the gameplay menu (with its driving-aids menu), built with the
// component, declared in PostObjectInit and opened from the Lua table QorMainMenu, which
// exists from Start to Stop:
//   QorMainMenu.OpenGameplayMenu()
#include <memory>
#include <vector>

#include "game/enums/QorTeamDriversId.h"
#include "game/menu/QorLuaMemberFunction.h"
#include "platform/object/Component.h"

class QorGameplayMenu;

class QorMain : public Brenmor::GameServices::Component, public QorLuaBoundObject {
    QMU_DECLARE_COMPONENT(QorMain, Brenmor::GameServices::Component)

public:
    static constexpr const char* kLuaTable = "QorMainMenu";

    // The front-end owner of the loaded menu level; null outside the front end.
    static QorMain* s_pInstance;

    QorMain(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    // Deletes the menus (a menu still on the GUI stack leaves it), then forgets the instance.
    ~QorMain() override;

    // Declares the menus (built in code, no Lua file). 0 or the first failing status.
    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    // Publishes the Lua table QorMainMenu.
    int Start(Brenmor::Game::GameContext& context) override;
    // Removes the Lua table QorMainMenu.
    int Stop(Brenmor::Game::GameContext& context) override;

    // Lua "OpenGameplayMenu": pushes the gameplay menu on the GUI stack.
    void OpenGameplayMenu();

    QorGameplayMenu* GetGameplayMenu() const { return m_pGameplayMenu.get(); }

    bool m_bPreviewCarChosen = false;                // the start-up preview was given its car
    std::vector<QorTeamDriversId> m_AvailableTeams;  // teams the start-up preview may show

private:
    std::unique_ptr<QorGameplayMenu> m_pGameplayMenu;
};
