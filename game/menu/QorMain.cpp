/*
 * Builds the gameplay menu with the component, declares it once the base is initialised and hands
 * it to the GUI when Lua asks. Start and PostObjectInit run the base's step first, while Stop runs
 * it last. The Lua function is bound to this object, so its table must go before the object does.
 */
#include "game/menu/QorMain.h"

#include "game/menu/QorGameplayMenu.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/lua/LuaScript.h"
#include "platform/object/MemberMap.h"

QMU_IMPLEMENT_TYPE(QorMain, "QorMain", Brenmor::GameServices::Component)

QorMain* QorMain::s_pInstance = nullptr;

QorMain::QorMain(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc)
    : Component(owner, desc), m_pGameplayMenu(std::make_unique<QorGameplayMenu>())
{
    s_pInstance = this;
}

QorMain::~QorMain()
{
    // Left to the member's own destruction, the menu would go only after s_pInstance had been
    // cleared.
    m_pGameplayMenu.reset();
    // Another owner may have registered itself since, and its pointer must stay.
    if (s_pInstance == this)
        s_pInstance = nullptr;
}

void QorMain::RegisterMembers()
{
    Brenmor::Core::MemberTable<QorMain> t; // no rows
}

int QorMain::PostObjectInit(Brenmor::GameServices::CreationDesc& desc)
{
    if (const int iStatus = Component::PostObjectInit(desc))
        return iStatus;
    return m_pGameplayMenu->Create("", "");
}

int QorMain::Start(Brenmor::Game::GameContext& context)
{
    if (const int iStatus = Component::Start(context))
        return iStatus;
    Brenmor::Core::LuaScript* pLua = Brenmor::Core::LuaScript::GetInstance();
    if (pLua && pLua->CreateTable(kLuaTable, true)) {
        RegisterLuaMemberFunction(pLua, this, &QorMain::OpenGameplayMenu, "OpenGameplayMenu");
        pLua->CloseTable();
    }
    return 0;
}

int QorMain::Stop(Brenmor::Game::GameContext& context)
{
    if (Brenmor::Core::LuaScript* pLua = Brenmor::Core::LuaScript::GetInstance())
        pLua->DeleteVar(kLuaTable);
    return Component::Stop(context);
}

void QorMain::OpenGameplayMenu()
{
    if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance())
        pGui->OpenMenu(m_pGameplayMenu.get());
}
