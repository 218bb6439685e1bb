#pragma once
// The front-end owner: the component of the menu level that holds the front-end menus and
// the car preview, and answers the menu level's Lua functions. It has no properties.
#include <vector>

#include "game/enums/QorTeamDriversId.h"
#include "platform/object/Component.h"

class QorMain : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(QorMain, Brenmor::GameServices::Component)

public:
    // The front-end owner of the loaded menu level; null outside the front end.
    static QorMain* s_pInstance;

    QorMain(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorMain() override;

    bool m_bPreviewCarChosen = false;                // the start-up preview was given its car
    std::vector<QorTeamDriversId> m_AvailableTeams;  // teams the start-up preview may show
};
