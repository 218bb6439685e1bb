/*
 * Runs the 3D home menu: a board model whose slots carry tile backgrounds, with a tile scene per
 * slot drawn on its own 3D list and placed from the board's nodes. Pages are loaded from a file
 * and give slots their tiles. OpenPage only stores the wanted page and starts the board's turn;
 * Manage notices the end of that turn, and RefreshPage then swaps the page, refills the tiles and
 * takes the inputs back. Moves change a cursor cell and the selected tile, and Validate runs that
 * tile's action. Create must have succeeded before Open, which otherwise refuses.
 */
#include "game/menu/frontend/QorMainMenu3d.h"

#include <algorithm>
#include <vector>

#include "game/app/QorContentLockManager.h"
#include "game/app/QorInstallationManager.h"
#include "game/common/QorMemberCallback.h"
#include "game/menu/framework/QorMenuAction.h"
#include "platform/files/FileSystemController.h"
#include "game/enums/QorGameEnums.h"
#include "game/profile/QorProfile.h"
#include "game/sound/QorMenuSoundPlayer.h"
#include "game/sound/QorVoiceOver.h"
#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/engine/GameEngine.h"
#include "platform/engine/QMUScriptEventManager.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/locale/LocaleManager.h"
#include "platform/lua/LuaScript.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "platform/render/Material.h"
#include "platform/render/ModelNodes.h"

using namespace Brenmor;
using Graphics::FlashRenderer;
using Graphics::HudNode;
using Graphics::HudTextLabel;
using Slot = QorMainMenu3dItemType;

namespace {

// Automate states of the board: its opening, its turn to another page, its closing.
const StringId kStateIntro("INTRO");
// The end of this state, not its start, swaps the page: OnAutomateState answers it with
// RefreshPage.
const StringId kStateNext("NEXT");
// OnAutomateState does nothing for this state; the clean-up after closing comes from the timed
// event that Close queues.
const StringId kStateClose("CLOSE");

// Outside the slot range, so it can mean both "no such cell" in GetMoveTarget and "no tile found"
// in MoveToCell.
constexpr int kNoCell = -1;

// Indexed by SlotFamily, so the order must stay standard, large, wide, small.
const char* const kBackgroundModels[] = {
    "DATA:/GUI_QOR5/3D/Menus/Menu3D_Fond_St.psi",
    "DATA:/GUI_QOR5/3D/Menus/Menu3D_Fond_Ev1.psi",
    "DATA:/GUI_QOR5/3D/Menus/Menu3D_Fond_Ev2.psi",
    "DATA:/GUI_QOR5/3D/Menus/Menu3D_Fond_Ev3.psi",
};

// The family of a slot: 0 standard, 1 large event, 2 wide event, 3 small event.
int SlotFamily(int eSlot)
{
    // Relies on the slot enumeration keeping each family contiguous and in this order. Slot 9
    // fails the first test and passes the second, giving 1; slot 12 gives 2. There is no range
    // check: a value below the first slot counts as standard and one past the last as small, so
    // callers pass real slots.
    if (eSlot <= Slot::St_Fond_08)
        return 0;
    if (eSlot <= Slot::Ev1_Fond_02)
        return 1;
    if (eSlot <= Slot::Ev2_Fond_04)
        return 2;
    return 3;
}

// Takes channels from 0 to 255 and gives the engine's colour type, so colours here can be written
// as bytes.
Math::Color Rgba(int r, int g, int b, int a) { return Graphics::ToColor(Graphics::MakeColor32(r, g, b, a)); }
const Math::Color kLightGrey = Rgba(204, 204, 204, 255);
const Math::Color kDarkGrey = Rgba(17, 17, 17, 192);

void PlaySound(QorGuiSound::Value eSound) { QorMenuSoundPlayer::Play(QorMenuSoundPlayer::s_pInstance, eSound); }

// A callback that runs a member of the menu only while the menu lives: a closing event
// may still be queued when the front end deletes its menus.
class QorMainMenu3dGuardedCallback : public CallbackBase {
public:
    // Keeps a plain pointer to the menu and only a weak reference to its token, so a queued
    // callback does not prolong the menu's life. The menu's destructor resets the token, which
    // turns callbacks still waiting into no-ops.
    QorMainMenu3dGuardedCallback(QorMainMenu3d* pMenu, void (QorMainMenu3d::*pFunction)(), std::weak_ptr<int> token)
        : m_pMenu(pMenu), m_pFunction(pFunction), m_token(std::move(token))
    {
    }
    size_t SizeOf() const override { return sizeof(QorMainMenu3dGuardedCallback); }
    int Invoke() override
    {
        // The test and the call are two separate steps, so the callback has to run on the thread
        // that deletes the menu. Nothing of the menu is touched after the call.
        if (!m_token.expired())
            (m_pMenu->*m_pFunction)();
        return 0;
    }

private:
    QorMainMenu3d* m_pMenu;
    void (QorMainMenu3d::*m_pFunction)();
    std::weak_ptr<int> m_token;
};

} // namespace

QorMainMenu3d::QorMainMenu3d()
{
    SetName("MainMenu3d");
    SetDepthLevel(1);
    m_iOnlineRecheck.store(0);
}

// Also has to cope with a menu whose Create stopped halfway, hence the null tests on the board,
// the slots' parts and the lists. Nodes and lists are taken out of the scene and the GUI here,
// because those hold them independently of this object's members.
QorMainMenu3d::~QorMainMenu3d()
{
    CancelEventRequests();
    // Expires the guarded callbacks before anything is taken apart, so an OnClosed or QuitGame
    // still queued can no longer reach this menu.
    m_pAliveToken.reset();
    // The table's functions are bound to this object, so they must not outlive it. The flag is set
    // at the end of PublishLuaTable, so the table is removed even when a later step of Create
    // failed.
    if (m_bLuaTablePublished)
        Core::LuaScript::GetInstance()->DeleteVar(kLuaTable, true);
    if (m_pBoard)
        m_pBoard->Unlink();
    // The GUI manager may already be gone when the menu is deleted; without it the 3D lists have
    // nothing to be removed from and those steps are skipped.
    auto* pGui = QMUGuiManager::GetExistingInstance();
    Graphics::HudItemList* pLists = pGui ? pGui->GetHudItemList(0) : nullptr;
    for (SlotParts& slot : m_aSlots) {
        if (slot.pBackground)
            slot.pBackground->Unlink();
        if (pLists && slot.pList)
            pLists->Remove3DList(slot.pList.Get());
    }
    if (pLists && m_pSelectionList)
        pLists->Remove3DList(m_pSelectionList.Get());
    for (HudNode* pNode : {static_cast<HudNode*>(m_pTitleFlash.Get()), m_pInfoBox.Get(), m_pLegend.Get()})
        if (pNode)
            pNode->Unlink();
}

// ---- Creation ----

void QorMainMenu3d::PublishLuaTable()
{
    // Must run before the pages file is loaded, since that file reads the enumerations published
    // here.
    Core::LuaScript* pScript = Core::LuaScript::GetInstance();
    QorPublishMainMenu3dEnumerations(pScript->GetState());
    // the pages file names menu entries by name; make sure it can read them
    lua_getglobal(pScript->GetState(), "QorMenuEntryId");
    const bool bHasEntries = lua_istable(pScript->GetState(), -1);
    // Takes the looked-up global off again, keeping the Lua stack balanced whether or not the
    // enumeration was found.
    lua_pop(pScript->GetState(), 1);
    // Registered only when absent, so an enumeration published elsewhere is left as it stands.
    if (!bHasEntries)
        Core::StringEnumeration::LuaRegister(pScript->GetState(), "QorMenuEntryId", QorMenuEntryId::GetTable(),
                                             QorMenuEntryId::kEntryCount);
    pScript->CreateTable(kLuaTable, true);
    RegisterLuaMemberFunction(pScript, this, &QorMainMenu3d::LuaOpenPage, "OpenPage");
    RegisterLuaMemberFunction(pScript, this, &QorMainMenu3d::LuaOpenWeeklyMenu, "OpenWeeklyMenu");
    RegisterLuaMemberFunction(pScript, this, &QorMainMenu3d::LuaOpenSpecialMenu, "OpenSpecialMenu");
    RegisterLuaMemberFunction(pScript, this, &QorMainMenu3d::LuaOpenDLCMenu, "OpenDLCMenu");
    RegisterLuaMemberFunction(pScript, this, &QorMainMenu3d::LuaOpenTwitchLink, "OpenTwitchLink");
    pScript->CloseTable();
    m_bLuaTablePublished = true;
}

// Builds everything the menu shows but opens nothing. Returns 0 on success, otherwise 0x10000 or
// the status of the scene that failed. m_bCreated is set at the very end, so after a failure at
// any step Open keeps refusing, RefreshPage and Manage return at once, and the destructor clears
// what had been built.
int QorMainMenu3d::Create(const char* pPagesFile)
{
    if (m_bCreated) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorMainMenu3d::Create", "The 3D menu is already created");
        return 0x10000;
    }
    PublishLuaTable();

    // The pages file may read just these globals, which PublishLuaTable has made sure exist.
    m_pages.SetReadableGlobals({"QorMainMenu3dItemType", "QorMainMenuItemDataType", "QorMenuEntryId"});
    if (!m_pages.MorphLoadFromFile(pPagesFile, kPagesFactory, false))
        return 0x10000;
    // Refused actions are logged and cleared, and the count is ignored: a bad action disables its
    // tile but does not stop the menu from being created.
    CheckTileActions(pPagesFile);
    RememberEventTiles();
    m_eCurrentCell = Slot::St_Fond_01;

    m_pBoard = Graphics::LoadModelNodes(kBoardModel);
    if (!m_pBoard) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorMainMenu3d::Create", "Board model %s does not load", kBoardModel);
        return 0x10000;
    }

    HudNode* pRoot = QMUGuiManager::GetInstance()->GetMenuRootNode();
    int iResult = 0;

    // Title bar: the breadcrumbs scene, the title content hung in its last crumb.
    m_pTitleFlash = new FlashRenderer();
    if ((iResult = m_pTitleFlash->CreateFromFile(kTitleScene, "MainMenu3DTitle")) != 0)
        return iResult;
    pRoot->AddNode(m_pTitleFlash.Get());
    m_pTitleFlash->Stop();
    StrongPtr<Graphics::HudStack> pTitleContent(new Graphics::HudStack());
    Graphics::HudStack::Desc titleDesc;
    titleDesc.sName = "Menu3dTitleContent";
    if ((iResult = pTitleContent->Create(titleDesc)) != 0)
        return iResult;
    if (!pTitleContent->AddSkin("Menu3dTitleContentBackground", kBackgroundsSkinset, "Titre_C", Graphics::HudCoords(),
                                Graphics::PIVOT_TOP_LEFT, Graphics::PIVOT_TOP_LEFT) ||
        !pTitleContent->AddSkin("Menu3dTitleContentBackgroundRight", kBackgroundsSkinset, "Titre_D",
                                Graphics::HudCoords(), Graphics::PIVOT_TOP_LEFT, Graphics::PIVOT_TOP_LEFT))
        return 0x10000;
    m_pTitleLabel = pTitleContent->AddText("Menu3dTitleText", kBoldFont, 48.f, Graphics::PIVOT_TOP_LEFT, kLightGrey);
    if (!m_pTitleLabel)
        return 0x10000;
    // Kept in a member because the title content has no fixed parent: RefreshTitleBar moves it to
    // whichever crumb is last, and it is unlinked in between.
    m_pTitleContent = Graphics::HudNodePtr(pTitleContent.Get());

    // Information box, hidden until a page shows.
    StrongPtr<Graphics::HudStack> pInfo = Graphics::HudStack::BuildHorizontalBackgroundStack(
        "Menu3dInfo", kBackgroundsSkinset, "Titre_G", "Titre_C", "Titre_D", kDarkGrey, 10.f, 38.f);
    if (!pInfo)
        return 0x10000;
    pInfo->SetPivots(Graphics::PIVOT_BOTTOM_LEFT, Graphics::PIVOT_BOTTOM_LEFT);
    pInfo->SetPosition(Graphics::HudCoords(150.f, -84.f, 0.f, 0.f));
    m_pInfoLabel = pInfo->AddText("Menu3dInfoText", kRomanFont, 24.f, Graphics::PIVOT_LEFT, kLightGrey);
    if (!m_pInfoLabel)
        return 0x10000;
    pInfo->SetVisible(false);
    m_pInfoBox = Graphics::HudNodePtr(pInfo.Get());
    pRoot->AddNode(m_pInfoBox.Get());

    // The frame around the selected tile, on its own 3D list.
    m_pSelectionFlash = new FlashRenderer();
    if ((iResult = m_pSelectionFlash->CreateFromFile(kSelectionScene, "MainMenu3DSelection")) != 0)
        return iResult;
    m_pSelectionList = new Graphics::HudList3D();
    m_pSelectionList->SetName("MainMenu3dSelection");
    m_pSelectionList->AddNode(m_pSelectionFlash.Get());
    static const std::pair<const char*, const char*> kFrameSkins[] = {
        {"Fond.Bord_B", "Bord"},  {"Fond.Bord_D", "Bord"},  {"Fond.Bord_G", "Bord"},  {"Fond.Bord_H", "Bord"},
        {"Fond.Coin_BD", "Coin"}, {"Fond.Coin_BG", "Coin"}, {"Fond.Coin_HD", "Coin"}, {"Fond.Coin_HG", "Coin"},
        {"Fond.Fond", "Fond"},
    };
    // Each named place of the frame scene gets its skin; a place the scene does not have is
    // skipped without failing Create.
    for (const auto& skin : kFrameSkins) {
        if (HudNode* pDummy = m_pSelectionFlash->GetChild(skin.first))
            pDummy->AddSkin(skin.second, kFrameSkinset, skin.second, Graphics::HudCoords(), Graphics::PIVOT_TOP_LEFT,
                            Graphics::PIVOT_TOP_LEFT);
    }

    // The slots: a background model on the board's node, a tile scene on a 3D list.
    for (int eSlot = 0; eSlot < Slot::kSlotCount; ++eSlot) {
        SlotParts& slot = m_aSlots[eSlot];
        const char* pName = Slot::GetSlotName(eSlot);
        slot.pBackground = Graphics::LoadModelNodes(kBackgroundModels[SlotFamily(eSlot)]);
        if (!slot.pBackground) {
            QMU_LOG_FN(Core::LOG_ERROR, 0, "QorMainMenu3d::Create", "Tile model %s does not load",
                       kBackgroundModels[SlotFamily(eSlot)]);
            return 0x10000;
        }
        // Hidden until RefreshPage finds a tile for the slot on the current page.
        slot.pBackground->SetVisible(false);
        slot.pNode = m_pBoard->FindChildNode(StringId(pName));
        if (!slot.pNode) {
            QMU_LOG_FN(Core::LOG_ERROR, 0, "QorMainMenu3d::Create", "The board has no node %s", pName);
            return 0x10000;
        }
        slot.pNode->AddChild(slot.pBackground.Get());
        // the tile scene sits on the background's "Information" node, in front of it
        slot.pInformation = slot.pBackground->FindChildNode(StringId("Information"));
        std::vector<Graphics::Mesh*> meshes;
        Graphics::CollectMeshes(slot.pBackground.Get(), meshes);
        for (Graphics::Mesh* pMesh : meshes)
            pMesh->SwitchRenderFlag(kBackgroundClearedFlag, false);
        slot.pFlash = new FlashRenderer();
        if ((iResult = slot.pFlash->CreateFromFile(kTileScene, pName)) != 0)
            return iResult;
        slot.pList = new Graphics::HudList3D();
        slot.pList->SetName(pName);
        slot.pList->AddNode(slot.pFlash.Get());
        std::string sButton(pName);
        // The button node's name is derived from the slot's: St_Fond_01 becomes St_Bouton_01. The
        // slot name has to contain "Fond", because std::string::replace throws when find returns
        // npos.
        sButton.replace(sButton.find("Fond"), 4, "Bouton");
        slot.pButton = m_pBoard->FindChildNode(StringId(sButton));
        if (!slot.pButton) {
            QMU_LOG_FN(Core::LOG_ERROR, 0, "QorMainMenu3d::Create", "The board has no node %s", sButton.c_str());
            return 0x10000;
        }
    }

    // The event scenes the event tiles show, each with its copy for the selection frame.
    static const std::pair<const char*, const char*> kEventScenes[] = {
        {kBigEventScene, "BigEventFlash"}, {kMediumEventScene, "MediumEventFlash1"}, {kMediumEventScene, "MediumEventFlash2"}};
    // Two renderers per scene, since the tile on the board and the selection frame show the event
    // at the same time and a node hangs under one parent. The table above needs one row per
    // element of m_aEventScenes, in the order GetEventScene numbers them: large first, then the
    // two wide ones.
    for (size_t i = 0; i < m_aEventScenes.size(); ++i)
        for (Graphics::FlashRendererPtr* pScene : {&m_aEventScenes[i].pPlain, &m_aEventScenes[i].pSelected}) {
            *pScene = new FlashRenderer();
            if ((iResult = (*pScene)->CreateFromFile(kEventScenes[i].first, kEventScenes[i].second)) != 0)
                return iResult;
        }

    // The event tiles' placeholder pictures.
    if ((iResult = PreloadSkinset(kEventSkinset)) != 0)
        return iResult;

    // The standard tiles' background is darkened (its material is the standard tiles' own).
    std::vector<Graphics::Mesh*> standardMeshes;
    Graphics::CollectMeshes(m_aSlots[Slot::St_Fond_01].pBackground.Get(), standardMeshes);
    // Applied only when the model consists of exactly one mesh with a material; a model built
    // otherwise keeps its own colour.
    if (standardMeshes.size() == 1)
        if (Graphics::Material* pMaterial = standardMeshes[0]->GetMaterial(0)) {
            // Scales the grey from 0..255 to 0..1; a value of 51, for instance, would give 0.2 in
            // each channel, with alpha left at 1.
            const float fGrey = static_cast<float>(kStandardTileGrey) / 255.f;
            pMaterial->GetDefinition().SetVector(StringId("Color"), Math::Vector4(fGrey, fGrey, fGrey, 1.f));
        }

    // Install progress, stacked onto the information box while a locked tile waits for content.
    auto* pInstall = new HudTextLabel();
    // Handed to the owning pointer before Create is called, so the early return on failure does
    // not leave the label without an owner.
    m_pInstallLabel = Graphics::HudNodePtr(pInstall);
    HudNode::Desc installDesc;
    installDesc.sName = "Menu3dInfoInstallingText";
    if (pInstall->Create(installDesc) != 0)
        return 0x10000;
    pInstall->SetColor(kLightGrey);
    pInstall->SetText(u" |  " + Core::LocaleManager::GetInstance()->GetString16("INSTALLATION_PROGRESS_PC"));
    // Neither the label nor the dots are given a parent here; ShowInstallProgress hangs both on
    // the information box when needed.
    m_pLoadingDots = new FlashRenderer();
    if (m_pLoadingDots->CreateFromFile(kLoadingDotsScene, "Menu3dInfoInstallingDots") != 0)
        return 0x10000;
    m_pLoadingDots->SetColor(kLightGrey);
    for (const char* pDot : {"TXT_Pts_1", "TXT_Pts_2", "TXT_Pts_3"})
        m_pLoadingDots->FillSublabel(pDot, u".");

    m_bCreated = true;
    return 0;
}

// Resolves each page's root actor from its name. A page whose actor is not found, or any page when
// there is no object factory, keeps a null pointer, and HangBoard then uses the root of the scene
// graph.
void QorMainMenu3d::OnStart()
{
    Brenmor::GameServices::ObjectFactory* pFactory = Brenmor::GameServices::ObjectFactory::GetInstance();
    for (const auto& entry : m_pages.GetElements()) {
        MainMenu3dPage& page = *entry.second;
        page.m_pRootActor = pFactory ? pFactory->GetActorByName(StringId(page.m_sRootActorName)) : nullptr;
        if (page.m_pRootActor)
            page.m_pRootActor->SetStatic(false);
    }
}

// ---- Pages ----

MainMenu3dPage* QorMainMenu3d::GetPage(const StringId& name) const
{
    // A page declared for this platform wins over the general one: asking for a page named X first
    // tries X_PC. Callers keep the plain name, so comparisons of m_sCurrentPage with kMainPage or
    // kOnlinePage still hold when the platform's variant is the one shown.
    if (MainMenu3dPage* pPlatform = m_pages.Find(StringId(std::string(name.c_str()) + "_PC")))
        return pPlatform;
    return m_pages.Find(name);
}

// Starts the change of page but does not carry it out: the current page stays in place until the
// board's NEXT state has ended. Asking again before then simply replaces the pending name.
void QorMainMenu3d::OpenPage(const StringId& name)
{
    // a page nobody declared would leave the board turning with nothing to show and the
    // inputs gone: the current page stays, inputs included
    if (!GetPage(name)) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorMainMenu3d::OpenPage", "Unknown page %s; staying on %s", name.c_str(),
                   m_sCurrentPage.c_str());
        return;
    }
    m_sPendingPage = name;
    // The menu gives up the inputs while the board turns, so a tile of the page being left cannot
    // be validated meanwhile. RefreshPage pushes the handler again once the new page is filled.
    if (IsHandlerExistInList(this))
        PopCurrentHandler(this);
    m_automate.AddOrder(kStateNext, 1.f, true);
    // Forgets the last reported state, otherwise the second of two page turns in a row would look
    // already handled in Manage and its page would never appear.
    m_sReportedState = StringId();
}

void QorMainMenu3d::LuaOpenPage()
{
    lua_State* L = Core::LuaScript::GetInstance()->GetState();
    // Compares the type itself, so a number is refused although lua_tostring would convert it.
    if (lua_type(L, 1) != LUA_TSTRING)
        luaL_typerror(L, 1, "string"); // raises: nothing of ours is alive in this frame yet
    OpenPage(StringId(lua_tostring(L, 1)));
}

// Expects m_sCurrentPage to be set to this page already, because SelectTile works on the current
// page. The game mode is set on the main, online and multiplayer pages; other pages leave the
// profile's mode as it was.
void QorMainMenu3d::OnEnterPage(const StringId& name)
{
    MainMenu3dPage* pPage = GetPage(name);
    if (pPage)
        SelectTile(pPage->m_eSelection); // the tile left last time, and its description
    QMU_LOG_FN(Core::LOG_INFO, 0, "QorMainMenu3d::OnEnterPage", "Entering page %s", name.c_str());
    if (m_pInfoBox)
        m_pInfoBox->SetVisible(true);
    QorProfile* pProfile = QorProfile::Get();
    if (name == StringId(kMainPage)) {
        QorVoiceOver::Play(QorVoiceOver::s_pInstance, 0); // the welcome, once per profile
        if (pProfile)
            pProfile->SetGameMode(QorGameMode::MODE_NONE);
        // Paired with CancelEventRequests in OnExitPage: what is started for the main page's event
        // tiles is cancelled when that page is left or the menu closes.
        OnEnterMainEvents();
    } else if (name == StringId(kOnlinePage)) {
        if (pProfile)
            pProfile->SetGameMode(QorGameMode::MODE_ONLINE);
    } else if (name == StringId(kMultiplayerPage)) {
        if (pProfile)
            pProfile->SetGameMode(QorGameMode::MODE_NONE);
    }
}

void QorMainMenu3d::OnExitPage(const StringId& name)
{
    QMU_LOG_FN(Core::LOG_INFO, 0, "QorMainMenu3d::OnExitPage", "Exiting page %s", name.c_str());
    if (name == StringId(kMainPage))
        CancelEventRequests();
}

// Moves the board under the page's root actor, or under the scene graph when the page has none.
// Nothing happens when it already hangs there, so refreshing the same page does not detach it.
// After OnClosed has unlinked the board, this is what brings it back.
void QorMainMenu3d::HangBoard(const MainMenu3dPage& page)
{
    Graphics::GraphNode* pParent = page.m_pRootActor ? page.m_pRootActor->GetNode() : nullptr;
    if (!pParent)
        pParent = Graphics::Scene::GetInstance().GetSceneGraph();
    if (m_pBoard && m_pBoard->GetParentNode() != pParent) {
        m_pBoard->Unlink();
        pParent->AddChild(m_pBoard.Get());
    }
}

// Brings everything on screen in line with the current page, after switching to the pending page
// if there is one. Without a pending page it simply refills the tiles, which is how Open and the
// online re-check in Manage use it to show current lock states.
void QorMainMenu3d::RefreshPage()
{
    if (!m_bCreated)
        return;
    auto* pGui = QMUGuiManager::GetInstance();
    Graphics::HudItemList* pLists = pGui->GetHudItemList(0);
    // Taken out first and added again after the tile lists, so the selection frame comes after
    // them in the GUI's list. It stays out when no page can be found.
    pLists->Remove3DList(m_pSelectionList.Get());
    if (!m_sPendingPage.IsEmpty()) {
        OnExitPage(m_sCurrentPage);
        // Switched between the two calls on purpose: OnExitPage is given the old name, while
        // OnEnterPage reads the new page through GetCurrentPage.
        m_sCurrentPage = m_sPendingPage;
        OnEnterPage(m_sCurrentPage);
        m_sPendingPage = StringId();
    }
    MainMenu3dPage* pPage = GetCurrentPage();
    if (!pPage)
        return;
    HangBoard(*pPage);

    for (int eSlot = 0; eSlot < Slot::kSlotCount; ++eSlot) {
        SlotParts& slot = m_aSlots[eSlot];
        // Every slot is cleared before the test, so tiles the previous page showed and this one
        // lacks disappear.
        pLists->Remove3DList(slot.pList.Get());
        slot.pBackground->SetVisible(false);
        if (!pPage->GetTile(eSlot))
            continue;
        pLists->Add3DList(slot.pList.Get());
        FillTile(eSlot, false, *pPage, slot.pFlash.Get());
        slot.pBackground->SetVisible(true);
    }

    // The cursor restarts at the selected tile's home cell, even if the player had last stood in
    // another cell that the tile covers.
    m_eCurrentCell = GetCellOfSlot(pPage->m_eSelection);

    const char* pGroup = GetGroupAnimation(pPage->m_eSelection);
    m_pSelectionFlash->SubAutoplay("Fond", pGroup);
    m_pSelectionFlash->SubAutoplay("Selection", pGroup);
    m_pSelectionFlash->AutoPlay("selection_end");
    // Filled here explicitly, because SelectTile returns early when the selection is unchanged and
    // would leave the frame with the previous page's tile.
    FillTile(pPage->m_eSelection, true, *pPage, m_pSelectionFlash->GetChild("Selection.Case"));

    RefreshTitleBar(*pPage);

    pLists->Add3DList(m_pSelectionList.Get());
    // Only an open menu takes the inputs, which is why Open calls the base class first. The second
    // test keeps a refresh without a page change from pushing the handler twice.
    if (IsOpen() && Input::InputHandler::GetCurrentHandler() != this)
        PushCurrentHandler(this);
    RefreshLegend();
}

// Collects the pages from this one upwards, then reverses them so that crumb 1 is the oldest. With
// three pages, Case1 plays "idle", Case2 "intermediaire", Case3 "titre", and the bar goes to
// "etape3_end"; a page without a parent plays "introduction" in Case1. When the path is deeper
// than the limit, the oldest ancestors are the ones dropped.
void QorMainMenu3d::RefreshTitleBar(const MainMenu3dPage& page)
{
    // the path from the oldest ancestor to this page, four crumbs at most
    std::vector<const MainMenu3dPage*> chain;
    for (const MainMenu3dPage* pPage = &page; pPage && chain.size() < static_cast<size_t>(kMaxTitleDepth);) {
        chain.push_back(pPage);
        const MainMenu3dPage* pPrevious = pPage->m_sPreviousPage.IsEmpty() ? nullptr : GetPage(pPage->m_sPreviousPage);
        // a page naming itself (or a loop) as parent ends the chain rather than repeating
        if (pPrevious && std::find(chain.begin(), chain.end(), pPrevious) != chain.end())
            break;
        pPage = pPrevious;
    }
    std::reverse(chain.begin(), chain.end());
    const int iLength = static_cast<int>(chain.size());
    for (int k = 1; k <= iLength; ++k) {
        const MainMenu3dPage& crumb = *chain[static_cast<size_t>(k - 1)];
        const std::string sCase = "Case" + std::to_string(k);
        const std::string sIcon = sCase + ".Icone";
        // Empties the crumb's icon place first, so the icon of the page shown before does not
        // remain under the new one.
        m_pTitleFlash->ClearDummy(sIcon.c_str());
        if (HudNode* pIcon = m_pTitleFlash->GetChild(sIcon.c_str()))
            pIcon->AddSkin(crumb.m_sIcon.c_str(), crumb.m_sIconSkinset.c_str(), crumb.m_sIcon.c_str(),
                           Graphics::HudCoords(), Graphics::PIVOT_TOP_LEFT, Graphics::PIVOT_TOP_LEFT);
        const bool bLast = k == iLength;
        if (bLast) {
            m_pTitleFlash->SubAutoplay(sCase.c_str(), k == 1 ? "introduction" : "titre");
            if (HudNode* pTitle = m_pTitleFlash->GetChild((sCase + ".Titre").c_str())) {
                // The one title content is shared by all crumbs, so it leaves its former crumb
                // before being added to the new last one.
                m_pTitleContent->Unlink();
                pTitle->AddNode(m_pTitleContent.Get());
            }
            m_pTitleLabel->SetTextId(crumb.m_iTitle);
        } else {
            m_pTitleFlash->SubAutoplay(sCase.c_str(), k == 1 ? "idle" : "intermediaire");
        }
    }
    m_pTitleFlash->SmoothGoto(("etape" + std::to_string(iLength) + "_end").c_str());
}

// Rebuilds the bindings together with the legend, since the legend is generated from the bindings
// just made. A page without a parent offers exit; any other offers back, so the two are never
// bound together.
void QorMainMenu3d::RefreshLegend()
{
    ClearBindings();
    Core::LocaleManager* pTexts = Core::LocaleManager::GetInstance();
    BindValidate(QorMakeMemberCallback(this, &QorMainMenu3d::Validate), pTexts->GetString16("GUI_VALIDATE"));
    const MainMenu3dPage* pPage = GetCurrentPage();
    if (!pPage || pPage->m_sPreviousPage.IsEmpty())
        BindInput(kExitInput, QorMakeMemberCallback(this, &QorMainMenu3d::OnExitInput),
                  pTexts->GetString16("GUI_EXIT"));
    else
        BindCancel(QorMakeMemberCallback(this, &QorMainMenu3d::Cancel), pTexts->GetString16("GUI_BACK"));
    if (m_pLegend)
        m_pLegend->Unlink();
    StrongPtr<Graphics::HudStack> pStack =
        GenerateInputStack(*this, 32.f, kRomanFont, kBackgroundsSkinset, "Titre_G", "Titre_C", "Titre_D",
                           Rgba(45, 199, 141, 255), kDarkGrey, 28.f, 38.f, Graphics::PIVOT_RIGHT);
    m_pLegend = Graphics::HudNodePtr(pStack.Get());
    if (!m_pLegend)
        return;
    m_pLegend->SetPivots(Graphics::PIVOT_BOTTOM_RIGHT, Graphics::PIVOT_BOTTOM_RIGHT);
    m_pLegend->SetPosition(Graphics::HudCoords(-150.f, -84.f, 0.f, 0.f));
    QMUGuiManager::GetInstance()->GetRootNode()->AddNode(m_pLegend.Get());
}

void QorMainMenu3d::OnExitInput()
{
    // leaving the game is asked first; "no" does nothing
    Game::MessageBoxManager::GetInstance()->PopMessageBox(
        StringId("GuiMsgExitPrompt"), new QorMainMenu3dGuardedCallback(this, &QorMainMenu3d::QuitGame, m_pAliveToken));
}

void QorMainMenu3d::QuitGame()
{
    if (Game::g_pGameEngine)
        Game::g_pGameEngine->RequestQuit();
}

// ---- Tiles ----

void QorMainMenu3d::ShowInstallProgress(bool bShow)
{
    // Both pieces are needed along with the box, so a menu only partly created shows no progress.
    if (!m_pInstallLabel || !m_pLoadingDots || !m_pInfoBox)
        return;
    // Detached in either case, so repeated calls with true do not add the pieces twice and a call
    // with false hides them.
    m_pInstallLabel->Unlink();
    m_pLoadingDots->Unlink();
    if (!bShow)
        return;
    m_pInfoBox->AddNode(m_pInstallLabel.Get());
    m_pInfoBox->AddNode(m_pLoadingDots.Get());
    m_pLoadingDots->AutoPlay("", nullptr, true);
}

// Fills either a tile's own scene or, with bSelected, the copy inside the selection frame. Returns
// without a change when the node is null or not a FlashRenderer, or when the page has no tile in
// the slot, so callers may pass the result of GetChild directly.
void QorMainMenu3d::FillTile(int eSlot, bool bSelected, const MainMenu3dPage& page, HudNode* pNode)
{
    auto* pFlash = dynamic_cast<FlashRenderer*>(pNode);
    const MainMenuItemData* pTile = page.GetTile(eSlot);
    if (!pFlash || !pTile)
        return;
    // every tile names itself (an event tile's caption is empty when its declaration has
    // none): the selection frame reuses one tile scene, which would show the caption of
    // the tile selected before
    pFlash->FillSublabel("TXT_Titre", pTile->m_iLabel);
    switch (SlotFamily(eSlot)) {
    case 0: {
        // A tile can be locked for two reasons, and only the first shows progress: content still
        // being installed. A "continue" entry with nothing to continue is drawn locked but without
        // the progress text.
        if (IsEntryLocked(pTile->m_eLockId)) {
            pFlash->AutoPlay(bSelected ? "selection_locked" : "locked");
            if (bSelected)
                ShowInstallProgress(!IsEntryStreamed(pTile->m_eLockId));
        } else {
            pFlash->AutoPlay(bSelected ? "selection" : "idle");
            if (bSelected)
                ShowInstallProgress(false);
        }
        // The frame's version of the scene has its own icon place, distinct from the plain tile's.
        const char* pIcon = bSelected ? "IconeS" : "Icone";
        pFlash->ClearDummy(pIcon);
        if (HudNode* pDummy = pFlash->GetChild(pIcon); pDummy && !pTile->m_sSkin.empty())
            pDummy->AddSkin(pTile->m_sSkin.c_str(), pTile->m_sSkinsetPath.c_str(), pTile->m_sSkin.c_str(),
                            Graphics::HudCoords(), Graphics::PIVOT_TOP_LEFT, Graphics::PIVOT_TOP_LEFT);
        break;
    }
    case 1:
    case 2: {
        const char* pPlace = SlotFamily(eSlot) == 1 ? "Evenement1" : "Evenement2";
        pFlash->AutoPlay(SlotFamily(eSlot) == 1 ? "ev1" : "ev2");
        pFlash->ClearDummy(pPlace);
        FlashRenderer* pEvent = GetEventScene(eSlot, bSelected);
        HudNode* pDummy = pFlash->GetChild(pPlace);
        if (!pEvent || !pDummy)
            break; // the wide tiles 10 and 11 show no event
        // Makes the frame's copy follow the scene on the board, so both show the same event.
        if (bSelected)
            pEvent->Mimic(GetEventScene(eSlot, false));
        pDummy->AddNode(pEvent);
        break;
    }
    default:
        pFlash->AutoPlay("ev3");
        pFlash->ClearDummy("Evenement3");
        if (HudNode* pDummy = pFlash->GetChild("Evenement3"); pDummy && !pTile->m_sSkin.empty())
            pDummy->AddSkin(pTile->m_sSkin.c_str(), pTile->m_sSkinsetPath.c_str(), pTile->m_sSkin.c_str(),
                            Graphics::HudCoords(), Graphics::PIVOT_TOP_LEFT, Graphics::PIVOT_TOP_LEFT);
        break;
    }
}

// Updates the description first and unconditionally, then stops if the tile is already selected.
// That makes it usable from OnEnterPage to restore the text of a remembered selection. The
// selection is stored in the page itself, so each page keeps its own when the player comes back.
void QorMainMenu3d::SelectTile(int eSlot)
{
    MainMenu3dPage* pPage = GetCurrentPage();
    if (!pPage)
        return;
    const MainMenuItemData* pTile = pPage->GetTile(eSlot);
    // An empty slot passes -1 in place of a text id.
    if (m_pInfoLabel)
        m_pInfoLabel->SetTextId(pTile ? pTile->m_iDescription : -1);
    if (pPage->m_eSelection == eSlot)
        return;
    const char* pGroup = GetGroupAnimation(eSlot);
    m_pSelectionFlash->SubAutoplay("Fond", pGroup);
    m_pSelectionFlash->SubAutoplay("Selection", pGroup);
    m_pSelectionFlash->AutoPlay("selection");
    FillTile(eSlot, true, *pPage, m_pSelectionFlash->GetChild("Selection.Case"));
    pPage->m_eSelection = eSlot;
}

// Cells are the smallest places the cursor can stand in: the first four standard slots and the
// eight small event slots. They form three rows of four: 0 1 2 3, then 14 15 18 19, then 16 17 20
// 21. The other slots are larger tiles laid over the lower two rows.
bool QorMainMenu3d::IsCell(int eCell)
{
    return (eCell >= Slot::St_Fond_01 && eCell <= Slot::St_Fond_04) ||
           (eCell >= Slot::Ev3_Fond_01 && eCell <= Slot::Ev3_Fond_08);
}

// Gives the upper-left cell a larger tile covers: slot 8 spans 14, 15, 16 and 17 and starts at 14,
// while slot 11 spans 16 and 17 and starts at 16. Slots that are cells themselves map to
// themselves.
int QorMainMenu3d::GetCellOfSlot(int eSlot)
{
    switch (eSlot) {
    case 4: case 8: case 10: return 14;
    case 5: return 15;
    case 11: return 16;
    case 6: case 9: case 12: return 18;
    case 7: return 19;
    case 13: return 20;
    default: return eSlot;
    }
}

// Uses the same family order as kBackgroundModels; the name is played on the frame's "Fond" and
// "Selection" parts so that the frame takes the tile's shape.
const char* QorMainMenu3d::GetGroupAnimation(int eSlot)
{
    static const char* const kGroups[] = {"st-st_d_end", "ev1-ev1_d_end", "ev2-ev2_d_end", "ev3-ev3_d_end"};
    return kGroups[SlotFamily(eSlot)];
}

// Pure table lookup: the next cell from eCell, given s, the selected slot. At the edge of the grid
// a move returns the same cell, which MoveToCell treats as no move. A value of eCell that is not a
// cell gives kNoCell.
int QorMainMenu3d::GetMoveTarget(int eCell, Move eMove, int s)
{
    // where a large tile continues depends on which tile the cursor stands in
    const bool b8or10 = s == 8 || s == 10, b8or4 = s == 8 || s == 4, b8or11 = s == 8 || s == 11;
    const bool b8or5 = s == 8 || s == 5, b9or12 = s == 9 || s == 12, b9or6 = s == 9 || s == 6;
    const bool b9or7 = s == 9 || s == 7;
    struct Row {
        int eCell, iUp, iDown, iLeft, iRight;
    };
    // Built on each call because some targets depend on s, letting the cursor leave a large tile
    // in one step. From 14, right normally leads to 15, but with slot 10 selected, which covers
    // both, it leads to 18. From 16, up leads to 14, or straight to 0 when slot 4 or 8 covers the
    // column.
    const Row rows[] = {
        {0, 0, 14, 0, 1},
        {1, 1, 15, 0, 2},
        {2, 2, 18, 1, 3},
        {3, 3, 19, 2, 3},
        {14, 0, 16, 14, b8or10 ? 18 : 15},
        {15, 1, 17, 14, 18},
        {16, b8or4 ? 0 : 14, 16, 16, b8or11 ? 20 : 17},
        {17, b8or5 ? 1 : 15, 17, 16, 20},
        {18, 2, 20, 15, 19},
        {19, 3, 21, b9or12 ? 15 : 18, 19},
        {20, b9or6 ? 2 : 18, 20, 17, 21},
        {21, b9or7 ? 3 : 19, 21, b9or12 ? 17 : 20, 21},
    };
    for (const Row& row : rows) {
        if (row.eCell != eCell)
            continue;
        switch (eMove) {
        case MOVE_UP: return row.iUp;
        case MOVE_DOWN: return row.iDown;
        case MOVE_LEFT: return row.iLeft;
        case MOVE_RIGHT: return row.iRight;
        }
    }
    return kNoCell;
}

// Plays a sound only when another tile became selected; a move at the edge, or one that stays
// inside the same large tile, is silent.
void QorMainMenu3d::ApplyMove(Move eMove)
{
    const MainMenu3dPage* pPage = GetCurrentPage();
    if (!pPage)
        return;
    const int eTarget = GetMoveTarget(m_eCurrentCell, eMove, pPage->m_eSelection);
    if (eTarget == kNoCell) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorMainMenu3d::ApplyMove", "Invalid 3d Menu selection");
        return;
    }
    if (MoveToCell(eTarget))
        PlaySound(eMove == MOVE_UP || eMove == MOVE_DOWN ? QorGuiSound::MainMoveVertical
                                                         : QorGuiSound::MainMoveHorizontal);
}

// Puts the cursor in a cell and selects the tile found there. Returns whether the selection
// changed, not whether the cursor moved: stepping from 14 to 16 inside slot 4 updates the cell yet
// returns false. When no tile is found for the cell, both cursor and selection stay.
bool QorMainMenu3d::MoveToCell(int eCell)
{
    if (eCell == m_eCurrentCell)
        return false;
    const MainMenu3dPage* pPage = GetCurrentPage();
    if (!pPage || !IsCell(eCell))
        return false;
    // A tile declared in the cell itself comes before any larger one.
    int eTarget = pPage->GetTile(eCell) ? eCell : kNoCell;
    if (eTarget == kNoCell) {
        // the larger tiles that may cover the cell, most specific first
        static const std::vector<int> kCovers[] = {
            {4, 8, 10, 11, 12}, {5, 8, 10, 11, 12}, {4, 8, 11}, {5, 8, 11},
            {6, 9, 12, 8},      {7, 9, 12, 8},      {6, 9, 13, 12}, {7, 9, 13},
        };
        // One row per small event cell, starting at 14, tried from left to right. Cell 17 uses row
        // 3, so on a page with slot 8 but not slot 5 it selects 8. Cells of the top row have no
        // covering tiles, so an empty one refuses the move.
        if (eCell >= Slot::Ev3_Fond_01)
            for (int eSlot : kCovers[eCell - Slot::Ev3_Fond_01])
                if (pPage->GetTile(eSlot)) {
                    eTarget = eSlot;
                    break;
                }
    }
    if (eTarget == kNoCell)
        return false;
    // Read before SelectTile, which overwrites the page's selection.
    const int ePrevious = pPage->m_eSelection;
    SelectTile(eTarget);
    m_eCurrentCell = eCell;
    return eTarget != ePrevious;
}

// ---- Locks ----

bool QorMainMenu3d::IsEntryStreamed(const QorMenuEntryId& eEntry)
{
    const QorInstallationManager* pInstall = QorInstallationManager::s_pInstance;
    // Without an installation manager, or once it reports completion, everything counts as present
    // and the entry-by-entry rules below are skipped.
    if (!pInstall || pInstall->IsDownloadComplete())
        return true;
    switch (eEntry.GetIntValue()) {
    case QorMenuEntryId::eMenuMainMulti:
    case QorMenuEntryId::eMenuMainHotSeat:
    case QorMenuEntryId::eMenuMainOnline:
    case QorMenuEntryId::eMenuSoloCareerContinue:
    case QorMenuEntryId::eMenuSoloCareer:
    case QorMenuEntryId::eMenuSoloSeasonContinue:
    case QorMenuEntryId::eMenuSoloSeason:
    case QorMenuEntryId::eMenuOnlineLeaderboards:
        return false;
    // Partly installed content can be enough: the quick stage needs one installed rally, the rally
    // school its own content, while the entries above wait for the complete download.
    case QorMenuEntryId::eMenuSoloQuickStage:
        return pInstall->IsAnyRallyInstalled();
    case QorMenuEntryId::eMenuSoloRallySchool:
        return pInstall->IsAccessible("ALL_RALLYSCHOOL");
    default:
        return true;
    }
}

// Combines the three reasons for a lock, in order: content not installed, nothing to continue,
// content lock. The two "continue" entries return from their own test and do not reach the content
// lock manager here; Validate asks it about them separately.
bool QorMainMenu3d::IsEntryLocked(const QorMenuEntryId& eEntry)
{
    if (!IsEntryStreamed(eEntry))
        return true;
    const QorProfile* pProfile = QorProfile::Get();
    if (eEntry.GetIntValue() == QorMenuEntryId::eMenuSoloSeasonContinue) {
        const uint8_t uState = pProfile ? pProfile->GetRecord().m_Season.m_uState : 0;
        // A season standing at its podium is over, so it cannot be continued any more than one
        // that was not begun.
        return uState == QorCareerData::Uninitialized || uState == QorCareerData::SeasonPodium;
    }
    // The career, unlike the season, has no finished state tested here: once initialized it can be
    // continued.
    if (eEntry.GetIntValue() == QorMenuEntryId::eMenuSoloCareerContinue)
        return !pProfile || pProfile->GetRecord().m_Career.m_uState == QorCareerData::Uninitialized;
    return QorContentLockManager::s_pInstance && QorContentLockManager::s_pInstance->IsMenuEntryLocked(eEntry);
}

// ---- Inputs ----

void QorMainMenu3d::Validate()
{
    // A tile without an action, including one whose action CheckTileActions refused, ignores the
    // input without sound or message.
    const MainMenu3dPage* pPage = GetCurrentPage();
    const MainMenuItemData* pTile = pPage ? pPage->GetTile(pPage->m_eSelection) : nullptr;
    if (!pTile || pTile->m_sCallback.empty())
        return;
    Game::MessageBoxManager* pBoxes = Game::MessageBoxManager::GetInstance();
    // The specific reasons are tested before the general IsEntryLocked below, because each has its
    // own message. Testing IsEntryLocked first would swallow both messages, as it is true in these
    // cases too.
    if (!IsEntryStreamed(pTile->m_eLockId)) {
        pBoxes->PopMessageBox(StringId("StreamingNotYetLoaded"));
        return;
    }
    if (QorContentLockManager::s_pInstance && QorContentLockManager::s_pInstance->IsMenuEntryLocked(pTile->m_eLockId)) {
        pBoxes->PopMessageBox(StringId("ContentLocked"));
        return;
    }
    if (IsEntryLocked(pTile->m_eLockId))
        return; // a "continue" without anything to continue
    PlaySound(QorGuiSound::Valid);
    // Whatever is being said stops before the chosen entry's own speech is started.
    if (QorVoiceOver::s_pInstance)
        QorVoiceOver::s_pInstance->Stop();
    // the entries a new player is talked through the first time
    switch (pTile->m_eLockId.GetIntValue()) {
    case QorMenuEntryId::eMenuSoloQuickStage:
        QorVoiceOver::Play(QorVoiceOver::s_pInstance, 1);
        break;
    case QorMenuEntryId::eMenuMainHotSeat:
        QorVoiceOver::Play(QorVoiceOver::s_pInstance, 3);
        break;
    case QorMenuEntryId::eMenuMainOnline:
        QorVoiceOver::Play(QorVoiceOver::s_pInstance, 4);
        break;
    case QorMenuEntryId::eMenuSoloCareer:
        QorVoiceOver::Play(QorVoiceOver::s_pInstance, 6);
        break;
    case QorMenuEntryId::eMenuMainWeekly1:
    case QorMenuEntryId::eMenuMainWeekly2:
    case QorMenuEntryId::eMenuMainWeekly3:
    case QorMenuEntryId::eMenuOnlineWeekly:
        QorVoiceOver::Play(QorVoiceOver::s_pInstance, 5);
        break;
    default:
        break;
    }
    // copied: the callback may open another page or menu
    const std::string sCode = pTile->m_sCallback;
    // Names the page and the slot, so an error raised by the action can be traced to its tile.
    // Like the code, it is built before the action runs and may change the selection.
    const std::string sChunk =
        std::string("MainMenu3d tile ") + pPage->m_sName.c_str() + "/" + Slot::GetSlotName(pPage->m_eSelection);
    QorMenuAction action;
    std::string sReason;
    if (!QorMenuAction::Parse(sCode, GetActionTables(), {}, action, sReason)) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorMainMenu3d::Validate", "%s: action '%s' refused: %s", sChunk.c_str(),
                   sCode.c_str(), sReason.c_str());
        return;
    }
    action.Run(sChunk.c_str());
}

// The tables a tile's action may call into. CheckTileActions and Validate share this list, so an
// action accepted when the pages are loaded is judged by the same rule when it is run. A new entry
// point called from the pages file needs its table here.
const std::vector<std::string>& QorMainMenu3d::GetActionTables()
{
    // the home menu's own table, the front end's, and the engine's ways into the solo modes
    static const std::vector<std::string> kTables = {kLuaTable, "QorMainMenu", "QORGameEngine.SoloQuickStage",
                                                     "QORGameEngine.SoloCareer", "QORGameEngine.SoloRallySchool"};
    return kTables;
}

// Parses each tile's action once at creation, so mistakes in the pages file are logged at start
// rather than when a player picks the tile. A refused action is emptied, which makes Validate skip
// it. Returns the number refused.
int QorMainMenu3d::CheckTileActions(const char* pPagesFile)
{
    std::string sText;
    // The text is read only to find the line number for the error message; the parsing uses the
    // actions already loaded.
    Core::FileSystemController::GetInstance()->ReadWholeFile(Core::VirtualPath(pPagesFile ? pPagesFile : ""), sText);
    int iRefused = 0;
    for (const auto& entry : m_pages.GetElements()) {
        for (int eSlot = 0; eSlot < Slot::kSlotCount; ++eSlot) {
            MainMenuItemData* pTile = entry.second->GetTile(eSlot);
            if (!pTile || pTile->m_sCallback.empty())
                continue;
            QorMenuAction action;
            std::string sReason;
            if (QorMenuAction::Parse(pTile->m_sCallback, GetActionTables(), {}, action, sReason))
                continue;
            const int iLine = QorMenuAction::FindLine(sText, pTile->m_sCallback);
            QMU_LOG_FN(Core::LOG_ERROR, 0, "QorMainMenu3d::Create", "%s:%d: page %s, tile %s: action '%s' refused: %s; "
                       "the tile does nothing", pPagesFile ? pPagesFile : "", iLine, entry.first.c_str(),
                       Slot::GetSlotName(eSlot), pTile->m_sCallback.c_str(), sReason.c_str());
            pTile->m_sCallback.clear();
            ++iRefused;
        }
    }
    return iRefused;
}

// Goes back to the parent page through OpenPage, hence with the board's turn. On a page without a
// parent it only plays the sound and stops the voice. Manage also calls it when the user is no
// longer online on the online page.
void QorMainMenu3d::Cancel()
{
    PlaySound(QorGuiSound::Valid);
    if (QorVoiceOver::s_pInstance && QorVoiceOver::s_pInstance->IsPlaying())
        QorVoiceOver::s_pInstance->Stop();
    const MainMenu3dPage* pPage = GetCurrentPage();
    if (pPage && !pPage->m_sPreviousPage.IsEmpty())
        OpenPage(pPage->m_sPreviousPage);
}

// The camera comes from the selected tile, so it changes with the selection; without a page or a
// tile the id is empty.
StringId QorMainMenu3d::GetWantedCamera() const
{
    const MainMenu3dPage* pPage = GetCurrentPage();
    const MainMenuItemData* pTile = pPage ? pPage->GetTile(pPage->m_eSelection) : nullptr;
    return pTile ? pTile->m_sCameraId : StringId();
}

// ---- Opening, closing, frames ----

void QorMainMenu3d::Open()
{
    if (!m_bCreated) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorMainMenu3d::Open", "The 3D menu was not created");
        return;
    }
    if (QorProfile* pProfile = QorProfile::Get())
        pProfile->SetGameMode(QorGameMode::MODE_NONE);
    // Taken on the first opening, or when the remembered page cannot be found. Otherwise the menu
    // reopens on the page and tile where it was left. The page name is set before SelectTile,
    // which needs a current page to work on.
    if (m_sCurrentPage.IsEmpty() || !GetCurrentPage()) {
        m_sCurrentPage = StringId(kMainPage);
        m_eCurrentCell = Slot::St_Fond_01;
        SelectTile(Slot::St_Fond_01);
    }
    m_pTitleFlash->AutoPlay("idle");
    QMUMenuBase::Open(); // before the refresh, which makes the menu the input handler
    RefreshPage();
    // Forced only after the page is filled, so the board opens with its tiles in place. Manage
    // reports the end of this state, and the GUI manager is told then that the menu is open.
    m_automate.ForceOrder(kStateIntro, 1.f);
    m_sReportedState = StringId();
    OnEnterPage(m_sCurrentPage);
}

// Leaves in two steps: the information box, legend, selection frame and title stop at once, while
// the board and its tiles stay until OnClosed. A menu that was not created only goes through the
// base class.
void QorMainMenu3d::Close()
{
    if (m_bCreated) {
        OnExitPage(m_sCurrentPage);
        m_pInfoBox->SetVisible(false);
        if (m_pLegend)
            m_pLegend->SetVisible(false);
        QMUGuiManager::GetInstance()->GetHudItemList(0)->Remove3DList(m_pSelectionList.Get());
        m_pTitleFlash->Stop();
        // the board folds at once headless; what it hides waits for the next event update
        m_automate.ForceOrder(kStateClose, 1.f);
        m_sReportedState = StringId();
        // A delay of zero still goes through the event queue, so OnClosed does not run inside this
        // call but after the base class has closed the menu.
        QMUScriptEventManager::AddTimedEvent(
            0.f, CallbackPtr(new QorMainMenu3dGuardedCallback(this, &QorMainMenu3d::OnClosed, m_pAliveToken)));
    }
    QMUMenuBase::Close();
}

// Queued by Close only for a created menu, so the slots' backgrounds and lists exist and need no
// test. The GUI manager learns of the closing here, once the board is out of the scene.
void QorMainMenu3d::OnClosed()
{
    if (IsOpen())
        return; // opened again before the board folded
    if (m_pBoard)
        m_pBoard->Unlink();
    Graphics::HudItemList* pLists = QMUGuiManager::GetInstance()->GetHudItemList(0);
    for (SlotParts& slot : m_aSlots) {
        slot.pBackground->SetVisible(false);
        pLists->Remove3DList(slot.pList.Get());
    }
    QMUGuiManager::GetInstance()->MenuClosed(this);
}

void QorMainMenu3d::OnAutomateState(const StringId& state)
{
    // Called once at the end of a state. The opening's end reports the menu as open, and the
    // turn's end shows the pending page.
    if (state == kStateIntro)
        QMUGuiManager::GetInstance()->MenuOpened(this);
    else if (state == kStateNext)
        RefreshPage();
}

// The 3D lists are not children of the board, so they do not follow its movement by themselves:
// their matrices are copied from the board's nodes again on each Manage. The frame takes the
// selected slot's button node, the tiles their "Information" node; a slot without that node keeps
// its last matrix.
void QorMainMenu3d::PlaceLists()
{
    const MainMenu3dPage* pPage = GetCurrentPage();
    if (pPage && Slot::IsSlot(pPage->m_eSelection) && m_aSlots[pPage->m_eSelection].pButton)
        m_pSelectionList->SetMatrix(m_aSlots[pPage->m_eSelection].pButton->GetWorldMatrix());
    for (SlotParts& slot : m_aSlots)
        if (slot.pInformation)
            slot.pList->SetMatrix(slot.pInformation->GetWorldMatrix());
}

// The per-frame step. The order matters: online changes and events come first, then the automate
// advances and may swap the page, and the lists are placed last so that they match the page and
// the board's latest position. Always returns 0.
int QorMainMenu3d::Manage()
{
    if (!m_bCreated)
        return 0;
    // one re-check per request: the swap puts the word back to 0
    int32_t iRequested = 1;
    // The exchange succeeds only when the word is 1 and clears it in the same step, so a request
    // made while this one is being handled stays set for the next frame. Several requests before a
    // frame lead to a single check.
    if (m_iOnlineRecheck.compare_exchange_strong(iRequested, 0)) {
        if (m_sCurrentPage == StringId(kOnlinePage)) {
            const QorProfile* pProfile = QorProfile::Get();
            if (!pProfile || !pProfile->IsUserOnline(0))
                Cancel();
        } else if (m_sCurrentPage == StringId(kMultiplayerPage)) {
            // Drawn again because the lock shown on its tiles is worked out in FillTile, not kept
            // up to date by itself.
            RefreshPage();
        }
    }
    ManageEvents();
    // a weekly challenge's tile is introduced the first time it is selected
    if (const MainMenu3dPage* pPage = GetCurrentPage()) {
        // Runs on each frame the tile stays selected, so it leaves it to the voice-over to speak
        // only the first time.
        const MainMenuItemData* pTile = pPage->GetTile(pPage->m_eSelection);
        const int eLock = pTile ? pTile->m_eLockId.GetIntValue() : -1;
        if (eLock == QorMenuEntryId::eMenuMainWeekly1 || eLock == QorMenuEntryId::eMenuMainWeekly2 ||
            eLock == QorMenuEntryId::eMenuMainWeekly3 || eLock == QorMenuEntryId::eMenuOnlineWeekly)
            QorVoiceOver::Play(QorVoiceOver::s_pInstance, 5);
    }
    m_automate.Advance(Game::g_pGameContext ? Game::g_pGameContext->GetTime() : 0.f);
    if (const Anim::Automate::Order* pOrder = m_automate.GetCurrentOrder(0)) {
        const bool bEnded = pOrder->GetCurrentFrame() >= m_automate.GetStateLastFrame(pOrder->GetState());
        // An ended state keeps satisfying the first test on later frames; m_sReportedState lets it
        // through once. If the last frame is 30, frame 30 or the first one past it reports, and
        // the following ones do not, until a new order resets the name.
        if (bEnded && m_sReportedState != pOrder->GetState()) {
            // Stored before the call, so that a reset made while the state is being handled, for
            // example by opening another page, is not overwritten.
            m_sReportedState = pOrder->GetState();
            OnAutomateState(m_sReportedState);
        }
    }
    PlaceLists();
    return 0;
}

// ---- Accessors ----

FlashRenderer* QorMainMenu3d::GetEventScene(int eSlot, bool bSelected) const
{
    // Both large slots share scene 0, so a page can show an event in only one of them; the two
    // last wide slots have a scene each. Any other slot gives null, which FillTile takes as "no
    // event to show".
    int i = -1;
    if (eSlot == Slot::Ev1_Fond_01 || eSlot == Slot::Ev1_Fond_02)
        i = 0;
    else if (eSlot == Slot::Ev2_Fond_03)
        i = 1;
    else if (eSlot == Slot::Ev2_Fond_04)
        i = 2;
    if (i < 0)
        return nullptr;
    const EventScene& scene = m_aEventScenes[static_cast<size_t>(i)];
    return (bSelected ? scene.pSelected : scene.pPlain).Get();
}

FlashRenderer* QorMainMenu3d::GetTileFlash(int eSlot) const
{
    // Like the two accessors that follow, answers null for a value outside the slots instead of
    // indexing the array with it.
    return Slot::IsSlot(eSlot) ? m_aSlots[eSlot].pFlash.Get() : nullptr;
}

Graphics::HudList3D* QorMainMenu3d::GetTileList(int eSlot) const
{
    return Slot::IsSlot(eSlot) ? m_aSlots[eSlot].pList.Get() : nullptr;
}

Graphics::GraphNode* QorMainMenu3d::GetTileBackground(int eSlot) const
{
    return Slot::IsSlot(eSlot) ? m_aSlots[eSlot].pBackground.Get() : nullptr;
}
