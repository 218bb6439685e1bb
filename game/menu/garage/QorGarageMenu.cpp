/*
 * Loads a garage menu declaration, builds the pages and lists around it, and edits one in-memory
 * car setup, m_EditSetup. Create comes first, then InitFromSetup, then Open. InitFromSetup copies
 * the setup in and fills the tyre choices and category pages from it. A page or the tyres submenu
 * writes back when validated and is reset from m_EditSetup when cancelled. The owner reads the
 * result in the callback that Confirm invokes. Gauge steps and stored levels are converted at each
 * crossing by LevelToStep and StepToLevel.
 */
#include "game/menu/garage/QorGarageMenu.h"

#include <algorithm>
#include <cmath>

#include "game/enums/QorGameEnums.h"
#include "game/menu/framework/QorMenuLuaReaders.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/race/QorRaceManager.h"
#include "game/race/data/CarData.h"
#include "game/race/data/RallyData.h"
#include "game/sound/QorMenuSoundPlayer.h"
#include "platform/audio/IAudioDriver.h"
#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/files/VirtualPath.h"
#include "platform/gui/HudWidgets.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUFreeEditableLabel.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/locale/LocaleManager.h"
#include "platform/lua/LuaObject.h"
#include "platform/lua/LuaSandbox.h"
#include "platform/lua/LuaScript.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"

using namespace Brenmor;
using Graphics::FlashRenderer;
using Graphics::HudNode;

namespace {

// Where the validated declaration waits while the navigation menu reads it.
constexpr const char* kDeclarationGlobal = "QorGarageMenuDeclaration";
// Indexed by category, so the order has to match m_aPages: entry 2 is the camera key of the page
// that EditTransmission opens.
constexpr const char* kCameraKeys[QorGarageMenu::kPageCount] = {"FrontSuspensionCamera", "RearSuspensionCamera",
                                                                "TransmissionCamera", "BrakeCamera"};
// This array and kTyreTexts are both indexed by the tyre type number stored in the setup. A new
// type needs an entry in each and a higher kTyreTypeCount, which is the bound RebuildTyres checks
// before indexing.
constexpr const char* kTyreTextures[] = {"Tarmac", "Gravel", "IceSnow"};
constexpr const char* kTyreTexts[] = {"CAR_PARAMETER_TYRE_TARMAC", "CAR_PARAMETER_TYRE_GRAVEL",
                                      "CAR_PARAMETER_TYRE_SNOWICE"};
constexpr int kTyreTypeCount = 3;

std::u16string Text(const char* pKey) { return QorMenuText(pKey); }

// Why a declaration cannot be used, or null when it can.
const char* CheckDeclaration(const Core::LuaObject& table)
{
    if (!table.IsTable())
        return "no \"GarageMenu\" table";
    const Core::LuaObject items = table.GetByName("Items");
    if (!items.IsTable())
        return "\"Items\" is not a table";
    // With kPageCount at 4, a count of 4 is refused and 5 is the smallest accepted. Load and save
    // may therefore be absent, but not the tyres or a category.
    const int iCount = items.GetCount();
    // items 0 to 4 are the tyres and the four categories: the garage opens them by position
    if (iCount <= QorGarageMenu::kPageCount)
        return "fewer than five items (tyres and the four categories)";
    if (iCount > QorGarageMenu::kMaxItems)
        return "too many items";
    // Lua arrays start at 1, so the loop runs from 1 to iCount inclusive. Checking every entry
    // here lets SetScriptLua read fields of each item without testing it again.
    for (int i = 1; i <= iCount; ++i) {
        if (!items.GetByIndex(i).IsTable())
            return "an item is not a table";
    }
    return nullptr;
}

void ReadMeshes(const Core::LuaObject& value, std::vector<StringId>& meshes)
{
    // Cleared before the type test, so a missing or malformed "Meshes" gives an empty list and not
    // the one from an earlier reading. Entries that are not strings are skipped, which means
    // positions in the result can differ from those in the Lua table.
    meshes.clear();
    if (!value.IsTable())
        return; // a "Meshes" that is not a table is ignored
    for (int i = 1; i <= value.GetCount(); ++i) {
        const Core::LuaObject mesh = value.GetByIndex(i);
        if (mesh.IsString())
            meshes.emplace_back(mesh.GetString());
    }
}

} // namespace

QorGarageMenu::QorGarageMenu()
{
    SetDepthLevel(3); // the menu car preview hides its car under a menu this deep
    // The text is a printf-style format: four percent signs leave two in the result, so the button
    // tokens reach the legend as %%Secondary%% and so on. The temporary strings behind c_str()
    // live until the whole statement ends, which is long enough for the formatting.
    m_sLegend = WSprintf(u"%%%%Secondary%%%% %ls   %%%%Validate%%%% %ls   %%%%Cancel%%%% %ls",
                         Text("CARSETUP_RESET_DEFAULT").c_str(), Text("GUI_VALIDATE").c_str(), Text("GUI_BACK").c_str());
    for (int e = 0; e < kPageCount; ++e)
        m_aPages[static_cast<size_t>(e)].SetCategory(e);
}

QorGarageMenu::~QorGarageMenu()
{
    // The published Lua functions are bound to this object, so the table goes before anything they
    // could reach is torn down. This does nothing if Close has already deleted it.
    DeleteLuaTable();
    for (QMUFreeEditableLabel* pEditor : {m_pLoadNameEditor.get(), m_pSaveNameEditor.get()}) {
        if (pEditor)
            pEditor->Stop(); // leaves the input-handler stack
    }
    // Create hung the background under the menu root node, so releasing our own pointer would not
    // take it out of the scene.
    if (m_pBackground)
        m_pBackground->Unlink();
    m_pLoadNameEditor.reset();
    m_pSaveNameEditor.reset();
    // The submenus are members and are destroyed only after this body ends. Dropping their
    // callbacks now keeps them from calling into a menu that is already partly gone.
    for (QorNavigationSubmenu* pSubmenu :
         std::initializer_list<QorNavigationSubmenu*>{&m_Tyres, &m_LoadList, &m_SaveList, &m_aPages[0], &m_aPages[1],
                                                      &m_aPages[2], &m_aPages[3]})
        pSubmenu->SetCallbacks(nullptr, nullptr, nullptr, nullptr);
}

// ---- Creation ---------------------------------------------------------------------------------

int QorGarageMenu::Create(const char* pTableName, const char* pLuaFile)
{
    // A null or an empty argument both select the default, for the file as well as for the table
    // name.
    const char* pFile = pLuaFile && *pLuaFile ? pLuaFile : kLuaFile;
    const char* pTable = pTableName && *pTableName ? pTableName : kTableName;
    // The declaration is read first: a damaged file is refused before anything changes.
    Core::LuaObject result;
    if (Core::LuaSandbox::RunFile(Core::VirtualPath(pFile), result) != Core::LuaSandbox::kOk) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorGarageMenu::Create", "Garage declaration %s does not run; refused", pFile);
        return 0x10000;
    }
    const Core::LuaObject declaration = result.GetByName(pTable);
    if (const char* pReason = CheckDeclaration(declaration)) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorGarageMenu::Create", "Garage declaration %s refused: %s", pFile, pReason);
        return 0x10000;
    }

    for (const char* pSkinset : kSkinsets) {
        if (const int iStatus = PreloadSkinset(pSkinset))
            return iStatus;
    }
    // Built once: a second Create keeps the existing background, card and parts scene and goes on
    // to read the declaration again.
    if (!m_pBackground) {
        Graphics::HudNode::Desc desc;
        desc.sName = kBackgroundName;
        desc.position = Graphics::HC_HUDCOORDS_1;
        desc.size = Graphics::HC_HUDCOORDS_1;
        m_pBackground = new Graphics::HudDummy();
        m_pBackground->Create(desc);
        if (HudNode* pRoot = QMUGuiManager::GetInstance()->GetMenuRootNode())
            pRoot->AddNode(m_pBackground.Get());
        Graphics::FlashRendererPtr pCard = new FlashRenderer();
        // A card that fails to load does not fail Create. It is then not attached to the
        // background, and FillCard finds no child of that name and writes nothing.
        if (pCard->CreateFromFile(kCardFlash, "Reglages_Cartouche") == 0) {
            pCard->SetDepth(1);
            pCard->SetPosition(Graphics::HudCoords{-128.f, -136.f, 0.f, 0.f});
            pCard->SetPivots(Graphics::Pivot(10), Graphics::Pivot(10));
            m_pBackground->AddNode(pCard.Get());
            pCard->AutoPlay("empty");
        }
        m_pPartsFlash = new FlashRenderer();
        if (m_pPartsFlash->CreateFromFile(kPartsFlash, "REGLAGES_ANIMATION") == 0) {
            m_pBackground->AddNode(m_pPartsFlash.Get());
            Graphics::HudNode::Desc tails;
            tails.sName = "BubbleTails";
            Graphics::HudNodePtr pTails = new Graphics::HudDummy();
            pTails->Create(tails);
            m_pPartsFlash->AddNode(pTails.Get());
            m_pPartsFlash->Stop();
        }
        // Stays hidden until Open shows it; Close hides it again.
        m_pBackground->SetVisible(false);
    }

    // The navigation menu reads the checked declaration from the game's state, as data.
    Core::LuaScript* pScript = Core::LuaScript::GetInstance();
    lua_State* L = pScript->GetState();
    // Push leaves the table on top of the Lua stack and lua_setglobal pops it, so the stack ends
    // level. The global exists just long enough for OpenTable to make it the current table for
    // SetScriptLua, and is deleted afterwards so that nothing else comes to depend on it.
    declaration.Push(L);
    lua_setglobal(L, kDeclarationGlobal);
    if (pScript->OpenTable(kDeclarationGlobal)) {
        SetScriptLua();
        pScript->CloseTable();
    }
    pScript->DeleteVar(kDeclarationGlobal);
    SetActionTables({kLuaTable});
    CheckActions(pTable, pFile);

    HudNode* pSelectionRoot = QorNavigationMenu::GetSelectionNode();
    for (int e = 0; e < kPageCount; ++e) {
        QorGarageSettingsPage& page = m_aPages[static_cast<size_t>(e)];
        page.SetCategory(e);
        if (const int iStatus = page.Create(this, pSelectionRoot))
            return iStatus;
        // The first callback stores the page into the edit setup on validate. The third refills
        // the page from the edit setup on cancel, which discards the steps the player moved. The
        // category is bound as an argument so one pair of methods serves all four pages.
        page.SetCallbacks(QorMakeGuardedCallback(m_pLife, &QorGarageMenu::StorePageOf, this, e), nullptr,
                          QorMakeGuardedCallback(m_pLife, &QorGarageMenu::FillPageOf, this, e), nullptr);
    }
    if (const int iStatus = m_Tyres.Create(this, pSelectionRoot))
        return iStatus;
    // Same scheme as the pages: validating copies the choice into the setup, cancelling selects
    // the stored tyre type again.
    m_Tyres.SetCallbacks(QorMakeGuardedCallback(m_pLife, &QorGarageMenu::StoreTyre, this), nullptr,
                         QorMakeGuardedCallback(m_pLife, &QorGarageMenu::CancelTyre, this), nullptr);

    HudNode* pListRoot = QorNavigationMenu::GetListNode();
    // Both lists share the delete and rename inputs. StartNaming receives the list it was started
    // from, and only the first word of the legend differs, load or save.
    for (QorChecklistSubmenu* pList : {&m_LoadList, &m_SaveList}) {
        if (const int iStatus = pList->Create(this, pListRoot))
            return iStatus;
        pList->BindInput(kDeleteInput, QorMakeGuardedCallback(m_pLife, &QorGarageMenu::AskDeleteSlot, this));
        pList->BindSecondary(QorMakeGuardedCallback(m_pLife, &QorGarageMenu::StartNaming, this, pList));
        pList->SetButtonLegend(WSprintf(
            u"%%%%Validate%%%% %ls   %%%%Cancel%%%% %ls   %%%%Secondary%%%% %ls   %%%%Y%%%% %ls",
            Text(pList == &m_LoadList ? "MENU_GARAGE_LOAD" : "MENU_GARAGE_SAVE").c_str(), Text("GUI_BACK").c_str(),
            Text("MENU_GARAGE_RENAME").c_str(), Text("MENU_GARAGE_DELETE").c_str()));
    }
    m_SaveList.SetCallbacks(nullptr, QorMakeGuardedCallback(m_pLife, &QorGarageMenu::RefreshSaveLegend, this), nullptr,
                            nullptr);

    for (QorChecklistSubmenu* pList : {&m_LoadList, &m_SaveList}) {
        auto pEditor = std::make_unique<QMUFreeEditableLabel>();
        QorTextEntryField field;
        FlashRenderer* pSelection = pList->GetSelectionNode();
        // The cast gives null both when the child is absent and when it is not a text label, so
        // the fallback below covers the two cases.
        field.pLabel = pSelection ? dynamic_cast<Graphics::HudTextLabel*>(pSelection->GetChild("Contenu.TXT_Lecon_Titre"))
                                  : nullptr;
        if (!field.pLabel) {
            // a list scene without the title text still gets an editor: the name is then typed unseen
            Graphics::HudTextLabel::Desc desc;
            desc.sName = "TXT_Lecon_Titre";
            field.pLabel = new Graphics::HudTextLabel();
            field.pLabel->Create(desc);
        }
        field.pValidate = QorMakeGuardedCallback(m_pLife, &QorGarageMenu::EndNaming, this);
        field.pCancel = QorMakeGuardedCallback(m_pLife, &QorGarageMenu::CancelNaming, this);
        field.iMaxLength = kMaxSlotNameLength;
        field.sInitialText = Text("MENU_SOLOQUICKSTAGE_CARSETUP");
        // On failure the local unique_ptr frees the editor, and the member for this list is left
        // as it was. Only an editor that was fully created is moved into it.
        if (const int iStatus = field.CreateEditableLabel(*pEditor))
            return iStatus;
        (pList == &m_LoadList ? m_pLoadNameEditor : m_pSaveNameEditor) = std::move(pEditor);
    }
    // The early returns above skip this line, so the flag is set only after the pages, submenus,
    // lists and editors have all been created.
    m_bCreated = true;
    return 0;
}

// Expects the declaration to be the current table of the script, as Create arranges with
// OpenTable. The base class reads its part first, because the item count used further down belongs
// to the navigation menu.
bool QorGarageMenu::SetScriptLua()
{
    QorNavigationMenu::SetScriptLua();
    Core::LuaScript* pScript = Core::LuaScript::GetInstance();
    lua_State* L = pScript->GetState();
    for (int e = 0; e < kPageCount; ++e) {
        // A fresh id for each page, like the reset of m_sTyresCamera below, keeps an earlier
        // camera from carrying over if the read sets nothing.
        StringId sCamera;
        LuaReadStringIdField(pScript, kCameraKeys[e], sCamera);
        m_aPageCameras[static_cast<size_t>(e)] = sCamera;
        m_aPages[static_cast<size_t>(e)].SetWantedCamera(sCamera);
    }
    m_sTyresCamera = StringId();
    LuaReadStringIdField(pScript, "TyresCamera", m_sTyresCamera);
    m_Tyres.SetWantedCamera(m_sTyresCamera);

    const Core::LuaObject table(L, pScript->GetCurrentTableIndex());
    ReadMeshes(table.GetByName("Meshes"), m_aMeshes);
    const Core::LuaObject items = table.GetByName("Items");
    // One list per item, emptied first, so that GetItemMeshes can index by item number. Item i
    // here is entry i + 1 in Lua: the tyres, item 0, come from Items[1].
    m_aItemMeshes.assign(static_cast<size_t>(GetItemCount()), {});
    for (int i = 0; i < GetItemCount(); ++i)
        ReadMeshes(items.GetByIndex(i + 1).GetByName("Meshes"), m_aItemMeshes[static_cast<size_t>(i)]);
    return true;
}

// Adds to the keys of the base class. These are the same names that SetScriptLua reads, so a key
// added there belongs here too.
void QorGarageMenu::GetDeclarationKeys(std::vector<std::string>& keys) const
{
    QorNavigationMenu::GetDeclarationKeys(keys);
    keys.insert(keys.end(), {"Meshes", "FrontSuspensionCamera", "RearSuspensionCamera", "TransmissionCamera",
                             "BrakeCamera", "TyresCamera"});
}

// ---- Setup in and out -------------------------------------------------------------------------

void QorGarageMenu::InitFromSetup(const QorCarSetup& setup, const SpecialData* pStage, const CarData* pCar)
{
    // The stage and the setup are assigned before the rebuild, since RebuildTyres reads the
    // allowed types from one and the current type from the other. The setup is copied, while the
    // stage and car are kept as pointers and must outlive their use here.
    m_pStage = pStage;
    m_EditSetup = setup;
    m_pCar = pCar;
    RebuildTyres();
    FillAllPages();
}

const std::vector<int>& QorGarageMenu::GetAllowedTyres() const
{
    // The shared empty vector lets callers loop over the result or take its size without asking
    // whether there is a stage. The returned reference is otherwise the stage's own list and lives
    // as long as the stage.
    static const std::vector<int> s_none;
    return m_pStage ? m_pStage->m_aAllowedTyres : s_none;
}

const std::vector<StringId>& QorGarageMenu::GetItemMeshes(int iItem) const
{
    static const std::vector<StringId> s_none;
    return iItem >= 0 && iItem < static_cast<int>(m_aItemMeshes.size()) ? m_aItemMeshes[static_cast<size_t>(iItem)]
                                                                        : s_none;
}

int QorGarageMenu::GetStepCount(const CarParameter& part)
{
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    if (!pRaces)
        return kMaxStepCount;
    const QorSetupContext context = pRaces->GetSetupContext();
    if (context.iGameMode != QorGameMode::MODE_CAREER)
        return kMaxStepCount;
    // Bounds the index to the three mentality values, so an odd context cannot read past the
    // array.
    const int iMentality = std::clamp(context.iMentality, 0, 2);
    const float fCount = part.m_afMentality[iMentality];
    // clamp: a count of 0 would leave the gauge without a step, one above 9 would reach
    // levels past 8; the tuning data gives 1 to 9
    if (!(fCount >= 1.f && fCount < 10.f)) {
        // The test above is written as a negated range so that NaN, which fails every comparison,
        // lands here as well. NaN and counts below 1 become 1, and 10 or more becomes 9. A value
        // such as 9.7 passes the test and is truncated to 9.
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorGarageMenu::GetStepCount", "CarParameter %s: step count %g outside 1..9",
                   part.GetName().c_str(), static_cast<double>(fCount));
        return std::isnan(fCount) || fCount < 1.f ? 1 : kMaxStepCount;
    }
    return static_cast<int>(fCount);
}

int QorGarageMenu::LevelToStep(int iLevel, int iCount)
{
    iCount = std::clamp(iCount, 1, kMaxStepCount);
    // The offset centres the steps within the nine levels. With a count of 5 it is (9 - 5) / 2 =
    // 2, so level 4 is step 2, while level 8 gives 6 and is clamped to step 4. An even count
    // rounds the offset down: 4 steps cover levels 2 to 5.
    return std::clamp(iLevel - (kMaxStepCount - iCount) / 2, 0, iCount - 1);
}

int QorGarageMenu::StepToLevel(int iStep, int iCount)
{
    iCount = std::clamp(iCount, 1, kMaxStepCount);
    // Inverse of LevelToStep for levels inside the window: with 5 steps, step 2 gives level 4
    // again. A level outside it does not survive the round trip, as level 8 becomes step 4 and
    // returns as level 6.
    return std::clamp(iStep, 0, iCount - 1) + (kMaxStepCount - iCount) / 2;
}

void QorGarageMenu::FillPage(QorGarageSettingsPage& page)
{
    // The race manager must exist here and in StorePage; FillAllPages tests for it before calling.
    const auto& factory = QorRaceManager::s_pSingletonInstance->GetCarParameterFactory();
    for (const CarParameter* pPart : page.GetParts()) {
        const int iPart = factory.IndexOfElement(pPart);
        // a part past the setup's fifteen levels shows the middle level
        const int iLevel = iPart >= 0 && iPart < QorCarSetup::kPartCount ? m_EditSetup.m_auLevels[iPart]
                                                                          : QorCarSetup::kNeutralLevel;
        const int iCount = GetStepCount(*pPart);
        // The count is kept in the page along with the step, because StorePage needs the same
        // count to turn the step back into a level.
        page.SetStepCount(pPart, static_cast<uint8_t>(iCount));
        page.SetStep(pPart, static_cast<uint8_t>(LevelToStep(iLevel, iCount)));
    }
}

void QorGarageMenu::StorePage(QorGarageSettingsPage& page)
{
    const auto& factory = QorRaceManager::s_pSingletonInstance->GetCarParameterFactory();
    for (const CarParameter* pPart : page.GetParts()) {
        const int iPart = factory.IndexOfElement(pPart);
        if (iPart < 0 || iPart >= QorCarSetup::kPartCount)
            continue; // no level byte for it
        // Uses the count the page was filled with and does not ask GetStepCount again, so a step
        // is read on the scale it was shown on. Validating a page writes all its parts, including
        // those the player did not move, so levels outside a career window are narrowed to it.
        m_EditSetup.m_auLevels[iPart] =
            static_cast<uint8_t>(StepToLevel(page.GetStep(pPart), page.GetStepCount(pPart)));
    }
}

void QorGarageMenu::StorePageOf(int eCategory) { StorePage(m_aPages[static_cast<size_t>(eCategory)]); }

void QorGarageMenu::FillPageOf(int eCategory) { FillPage(m_aPages[static_cast<size_t>(eCategory)]); }

void QorGarageMenu::FillAllPages()
{
    // Without a race manager there is no part factory to look indices up in, so the pages keep
    // what they had.
    if (!QorRaceManager::s_pSingletonInstance)
        return;
    for (QorGarageSettingsPage& page : m_aPages)
        FillPage(page);
}

QorGarageSettingsPage* QorGarageMenu::GetActivePage()
{
    for (QorGarageSettingsPage& page : m_aPages) {
        if (m_pActiveSubmenu == &page)
            return &page;
    }
    return nullptr;
}

// ---- Tyres ------------------------------------------------------------------------------------

void QorGarageMenu::RebuildTyres()
{
    QorPagedSubmenu::Line line;
    line.m_sTitle = Text("MENU_GARAGE_TYRES");
    line.m_sAnimationName = "pneus";
    line.m_sElementName = "Pneus";
    for (const int eTyre : GetAllowedTyres()) {
        if (eTyre < 0 || eTyre >= kTyreTypeCount)
            continue;
        QorPagedSubmenu::Choice choice = QorPagedSubmenu::MakeChoice(
            Text(kTyreTexts[eTyre]), std::string(), kTyreTextures[eTyre], QorPagedSubmenu::CHOICE_TYRE_GAUGE);
        // The type is stored with the choice because its position follows the stage's list. If the
        // stage allows 2 and then 0, type 0 is choice 1.
        choice.m_iValue = eTyre;
        // Runs before the push_back, so the current size is the index this choice is about to get.
        // If the setup's type is not in the list, the line keeps its default selection.
        if (eTyre == m_EditSetup.m_uTyreType)
            line.m_iSelectedChoice = static_cast<int>(line.m_aChoices.size());
        line.m_aChoices.push_back(std::move(choice));
    }
    m_Tyres.SetLines({line}, 0);
    // A null callback leaves the tyres item without an action. The test is repeated on each
    // rebuild, since the next stage may allow a different number of types.
    if (QorNavigationMenuItem* pItem = GetItem(kTyresItem)) {
        // one allowed tyre type: the stage's, not the player's to change
        pItem->m_pCallback = GetAllowedTyres().size() >= 2
                                 ? QorMakeGuardedCallback(m_pLife, &QorGarageMenu::EditTyres, this)
                                 : nullptr;
    }
}

void QorGarageMenu::SelectTyreChoice()
{
    QorPagedSubmenu::Line* pLine = m_Tyres.GetLine(0);
    if (!pLine)
        return;
    // Searches by tyre type and not by position. Without a match the selection stays as it is and
    // nothing is refreshed.
    for (size_t u = 0; u < pLine->m_aChoices.size(); ++u) {
        if (pLine->m_aChoices[u].m_iValue == m_EditSetup.m_uTyreType) {
            pLine->m_iSelectedChoice = static_cast<int>(u);
            m_Tyres.RefreshItem(0);
            return;
        }
    }
}

void QorGarageMenu::StoreTyre()
{
    const QorPagedSubmenu::Line* pLine = m_Tyres.GetLine(0);
    // Without a stage the line has no choices, and then the setup keeps its tyre type.
    if (!pLine || pLine->m_iSelectedChoice < 0 || pLine->m_iSelectedChoice >= static_cast<int>(pLine->m_aChoices.size()))
        return;
    m_EditSetup.m_uTyreType = static_cast<uint8_t>(pLine->m_aChoices[static_cast<size_t>(pLine->m_iSelectedChoice)].m_iValue);
}

void QorGarageMenu::CancelTyre()
{
    OnSelectionChanged();
    SelectTyreChoice();
}

// ---- Actions ----------------------------------------------------------------------------------

void QorGarageMenu::EditCategory(int eCategory)
{
    // The page is opened without being filled, on the understanding that it already mirrors the
    // edit setup: InitFromSetup, ResetSetup and a cancelled page all fill it. Code that changes
    // the levels elsewhere has to refill the pages itself. The category indexes the array directly
    // and must be 0 to 3.
    OnSelectionChanged();
    PlayOpenAnimation(&m_aPages[static_cast<size_t>(eCategory)]);
}

void QorGarageMenu::EditTyres()
{
    OnSelectionChanged();
    SelectTyreChoice();
    PlayOpenAnimation(&m_Tyres);
}

void QorGarageMenu::Confirm()
{
    if (m_pConfirmCallback)
        m_pConfirmCallback->Invoke();
}

void QorGarageMenu::Cancel()
{
    // nothing changes until the player answers; "no" leaves the garage as it is
    Game::MessageBoxManager::GetInstance()->PopMessageBox(StringId("PromptCancel"), m_pGarageCancelCallback, nullptr);
}

void QorGarageMenu::Secondary()
{
    Game::MessageBoxManager::GetInstance()->PopMessageBox(
        StringId("PromptResetCarSetup"), QorMakeGuardedCallback(m_pLife, &QorGarageMenu::ResetSetup, this), nullptr);
}

void QorGarageMenu::ResetSetup()
{
    // Taken before the next line overwrites the whole setup. It is put back when there is no stage
    // or its list is empty; otherwise the first allowed type wins, so a list of 1 and 2 gives 1.
    const uint8_t uKeptTyre = m_EditSetup.m_uTyreType;
    m_EditSetup = QorCarSetup();
    const std::vector<int>& allowed = GetAllowedTyres();
    m_EditSetup.m_uTyreType = m_pStage && !allowed.empty() ? static_cast<uint8_t>(allowed.front()) : uKeptTyre;
    // The setup has to be complete by now, because both the tyre choices and the gauges are
    // rebuilt from it.
    RebuildTyres();
    FillAllPages();
    OnSelectionChanged();
}

void QorGarageMenu::OnSelectionChanged()
{
    m_fPartsRefreshTimer = 0.f;
    // A scene that is already at rest is left alone, so moving through the items does not send it
    // to "idle_start" again and again.
    if (m_pPartsFlash && m_pPartsFlash->IsPlaying())
        m_pPartsFlash->SmoothStop("idle_start");
}

// ---- Open and close ---------------------------------------------------------------------------

void QorGarageMenu::PublishLuaTable()
{
    Core::LuaScript* pScript = Core::LuaScript::GetInstance();
    pScript->CreateTable(kLuaTable, true);
    // The registered functions carry this object's pointer, so the table must not outlive the
    // menu. The names are what the declaration's items refer to, and renaming one here breaks the
    // items that use it.
    RegisterLuaMemberFunction(pScript, this, &QorGarageMenu::Confirm, "Confirm");
    RegisterLuaMemberFunction(pScript, this, &QorGarageMenu::EditFrontSuspension, "EditFrontSuspension");
    RegisterLuaMemberFunction(pScript, this, &QorGarageMenu::EditRearSuspension, "EditRearSuspension");
    RegisterLuaMemberFunction(pScript, this, &QorGarageMenu::EditTransmission, "EditTransmission");
    RegisterLuaMemberFunction(pScript, this, &QorGarageMenu::EditBrake, "EditBrake");
    RegisterLuaMemberFunction(pScript, this, &QorGarageMenu::EditTyres, "EditTyres");
    RegisterLuaMemberFunction(pScript, this, &QorGarageMenu::OpenSave, "OpenSave");
    pScript->CloseTable();
    m_bLuaTablePublished = true;
}

void QorGarageMenu::DeleteLuaTable()
{
    // The flag lets both Close and the destructor call this in either order; only the first call
    // after a publish deletes the table.
    if (!m_bLuaTablePublished)
        return;
    Core::LuaScript::GetInstance()->DeleteVar(kLuaTable);
    m_bLuaTablePublished = false;
}

void QorGarageMenu::FillCard()
{
    FlashRenderer* pCard =
        m_pBackground ? dynamic_cast<FlashRenderer*>(m_pBackground->GetDirectChild("Reglages_Cartouche")) : nullptr;
    // There is nothing to write when the card did not load or when InitFromSetup has given no car.
    // In the second case the card keeps the texts it had.
    if (!pCard || !m_pCar)
        return;
    pCard->FillSublabel("REGLAGES_CARTOUCHE.TXT_Poids",
                        WSprintf(u"%d %ls", m_pCar->m_iWeight, Text("CARWORDS_KILOGRAMS_SHORT").c_str()).c_str());
    pCard->FillSublabel("REGLAGES_CARTOUCHE.TXT_Puissance",
                        WSprintf(u"%d %ls", m_pCar->m_iHorsePower, Text("CARWORDS_HORSEPOWER_SHORT").c_str()).c_str());
}

void QorGarageMenu::Open()
{
    // Published before the navigation menu opens, so the actions exist by the time an item can be
    // selected.
    PublishLuaTable();
    if (m_pBackground)
        m_pBackground->SetVisible(true);
    FillCard();
    // The instance number is kept in the sound player so that Close can stop this same sound.
    if (QorMenuSoundPlayer* pSounds = QorMenuSoundPlayer::s_pInstance)
        pSounds->m_uHeldInstance = static_cast<uint32_t>(QorMenuSoundPlayer::Play(pSounds, QorGuiSound::XRay));

    GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
    // The blueprint actor is optional: without it the garage opens anyway. One that is present
    // must be running or start with status 0, otherwise the navigation menu is not opened. An
    // actor that already runs is not started twice.
    if (GameServices::Actor* pBluePrint = pFactory ? pFactory->GetActorByName(StringId(kBluePrintActor)) : nullptr) {
        Game::GameContext* pContext = Game::GameContext::s_pInstance;
        if (!pContext || (!pBluePrint->IsRunning() && pBluePrint->Start(*pContext) != 0)) {
            QMU_LOG_FN(Core::LOG_ERROR, 0, "QorGarageMenu::Open", "The blueprint view does not start");
            return;
        }
    }
    UpdateLoadItem();
    QorNavigationMenu::Open();
}

void QorGarageMenu::Close()
{
    DeleteLuaTable();
    if (m_pBackground)
        m_pBackground->SetVisible(false);
    // Zero means no sound is held. The number is cleared even when there is no audio driver, so a
    // later Close does not try to stop an instance that is no longer ours.
    if (QorMenuSoundPlayer* pSounds = QorMenuSoundPlayer::s_pInstance; pSounds && pSounds->m_uHeldInstance != 0) {
        if (Audio::IAudioDriver* pDriver = Audio::GetAudioDriver()) {
            // The driver takes the instance by pointer, so it is given a local copy and the shared
            // field is changed only by the line that clears it.
            uint32_t uInstance = pSounds->m_uHeldInstance;
            pDriver->ControlInstance(&uInstance, Audio::AUDIO_CMD_STOP, nullptr, nullptr);
        }
        pSounds->m_uHeldInstance = 0;
    }
    GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
    if (GameServices::Actor* pBluePrint = pFactory ? pFactory->GetActorByName(StringId(kBluePrintActor)) : nullptr) {
        Game::GameContext* pContext = Game::GameContext::s_pInstance;
        // An actor that is absent or already stopped needs no context and lets the close go on. A
        // running one needs a context and a Stop that returns 0; otherwise the method ends before
        // the navigation menu's own Close.
        if (pBluePrint->IsRunning() && (!pContext || pBluePrint->Stop(*pContext) != 0)) {
            QMU_LOG_FN(Core::LOG_ERROR, 0, "QorGarageMenu::Close", "The blueprint view does not stop");
            return;
        }
    }
    QorNavigationMenu::Close();
}
