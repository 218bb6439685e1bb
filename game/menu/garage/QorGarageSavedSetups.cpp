// The garage's saved setups: up to six car setups of the player's own in the profile, loaded
// into the edit setup, saved over or added, named and deleted through the garage's load and
// save lists.
#include <algorithm>

#include "game/menu/garage/QorGarageMenu.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/profile/QorProfile.h"
#include "game/sound/QorMenuSoundPlayer.h"
#include "platform/core/Log.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUFreeEditableLabel.h"

using namespace Brenmor;

namespace {

// Taken from the record itself, so the bounds here always match the arrays they guard.
constexpr int kSlotCount = QorSaveRecord::kSlotCount;

// Points into the live profile, so a write through it changes the profile at once but is saved
// only by AutoSaveProfile. Null while there is no profile.
QorSaveRecord* Record()
{
    QorProfile* pProfile = QorProfile::Get();
    return pProfile ? &pProfile->GetRecord() : nullptr;
}

// Slots in use, 0..6; a damaged count byte never reaches past the six slots.
int UsedSlots()
{
    const QorSaveRecord* pRecord = Record();
    // m_uSelectedSlot serves as a count here, not an index: 3 means slots 0 to 2 are filled, and a
    // stored 9 is read as 6.
    return pRecord ? std::min<int>(pRecord->m_uSelectedSlot, kSlotCount) : 0;
}

void AutoSaveProfile()
{
    if (QorProfile* pProfile = QorProfile::Get())
        pProfile->AutoSave(0, true);
}

// Gives the raw characters up to the first zero, or the whole array when no zero ends it. An index
// outside the slots gives an empty name.
std::u16string StoredName(int iSlot)
{
    const QorSaveRecord* pRecord = Record();
    if (!pRecord || iSlot < 0 || iSlot >= kSlotCount)
        return {};
    const auto& acName = pRecord->m_aacSlotNames[static_cast<size_t>(iSlot)];
    return std::u16string(acName.begin(), std::find(acName.begin(), acName.end(), char16_t{0}));
}

std::u16string ShownName(int iSlot)
{
    const QorProfile* pProfile = QorProfile::Get();
    return pProfile ? pProfile->GetSetupSlotName(iSlot) : std::u16string();
}

} // namespace

// Matches the list by address. Null for any other list, a null one included, which is how
// EndNaming and CancelNaming notice that no naming is under way.
QMUFreeEditableLabel* QorGarageMenu::GetNameEditor(const QorChecklistSubmenu* pList) const
{
    if (pList == &m_LoadList)
        return m_pLoadNameEditor.get();
    if (pList == &m_SaveList)
        return m_pSaveNameEditor.get();
    return nullptr;
}

// Searches by title id, so the item's place in the menu does not matter.
QorNavigationMenuItem* QorGarageMenu::FindLoadItem()
{
    const int iLoad = QorMenuTextId("MENU_GARAGE_LOAD");
    for (QorNavigationMenuItem& item : m_aItems) {
        if (item.m_iTitle == iLoad)
            return &item;
    }
    return nullptr;
}

// A null callback takes the item's action away, so the load list is not opened from it with
// nothing to load.
void QorGarageMenu::SetLoadItemCallback(bool bEnabled)
{
    if (QorNavigationMenuItem* pItem = FindLoadItem())
        pItem->m_pCallback = bEnabled ? QorMakeGuardedCallback(m_pLife, &QorGarageMenu::OpenLoadList, this) : nullptr;
}

void QorGarageMenu::UpdateLoadItem() { SetLoadItemCallback(UsedSlots() > 0); }

// ---- Load -------------------------------------------------------------------------------------

void QorGarageMenu::FillLoadList()
{
    m_LoadList.m_aLines.clear();
    const std::vector<int>& allowed = GetAllowedTyres();
    const QorSaveRecord* pRecord = Record();
    // UsedSlots is 0 without a profile, so the loop body never reads a null record.
    for (int n = 0; n < UsedSlots(); ++n) {
        QorChecklistSubmenu::Line line;
        line.sTitle = ShownName(n);
        line.bClose = 1;
        // Line n stands for slot n. The tyre type saved in the setup decides whether the line
        // loads the setup or only explains why it cannot.
        const int eTyre = pRecord->m_aSlots[static_cast<size_t>(n)].m_uTyreType;
        if (std::find(allowed.begin(), allowed.end(), eTyre) != allowed.end()) {
            line.iState = QorChecklistSubmenu::STATE_CHECKED;
            line.pCallback = QorMakeGuardedCallback(m_pLife, &QorGarageMenu::LoadSlot, this, n);
        } else {
            // a setup for tyres the stage does not allow is shown but cannot be loaded
            line.iState = QorChecklistSubmenu::STATE_LOCKED;
            line.pCallback = QorMakeGuardedCallback(m_pLife, &QorGarageMenu::ShowCannotLoad, this);
        }
        m_LoadList.m_aLines.push_back(std::move(line));
    }
}

void QorGarageMenu::ShowCannotLoad()
{
    Game::MessageBoxManager::GetInstance()->PopMessageBox(StringId("CannotLoadInvalidTyres"), nullptr, nullptr);
}

void QorGarageMenu::OpenLoadList()
{
    // Refilled at each opening, because setups may have been saved, renamed or deleted since the
    // last one.
    FillLoadList();
    PlayOpenAnimation(&m_LoadList);
}

void QorGarageMenu::LoadSlot(int iSlot)
{
    const QorSaveRecord* pRecord = Record();
    // The index was fixed when the list was filled, so it is checked against the count as it
    // stands now.
    if (!pRecord || iSlot < 0 || iSlot >= UsedSlots())
        return;
    // The edit setup is replaced first; the tyre choice and the pages are refreshed after it.
    m_EditSetup = pRecord->m_aSlots[static_cast<size_t>(iSlot)];
    SelectTyreChoice();
    FillAllPages();
}

// ---- Save -------------------------------------------------------------------------------------

void QorGarageMenu::FillSaveList()
{
    m_SaveList.m_aLines.clear();
    const int iCount = UsedSlots();
    for (int n = 0; n < kSlotCount; ++n) {
        QorChecklistSubmenu::Line line;
        line.pCallback = QorMakeGuardedCallback(m_pLife, &QorGarageMenu::SaveLine, this, n);
        if (n < iCount) {
            line.sTitle = ShownName(n);
            line.iState = QorChecklistSubmenu::STATE_CHECKED;
            line.bClose = 1;
            m_SaveList.m_aLines.push_back(std::move(line));
            continue;
        }
        line.sTitle = QorMenuText("MENU_GARAGE_PRESET_NEW");
        line.iState = QorChecklistSubmenu::STATE_UNCHECKED;
        line.bClose = 0;
        m_SaveList.m_aLines.push_back(std::move(line));
        break; // one new line; a full profile has none
    }
}

void QorGarageMenu::OpenSave()
{
    FillSaveList();
    PlayOpenAnimation(&m_SaveList);
}

void QorGarageMenu::SaveLine(int iLine)
{
    // A line below the count would overwrite a setup, so the player confirms first. The new line's
    // index equals the count and is saved at once.
    if (iLine < UsedSlots()) {
        Game::MessageBoxManager::GetInstance()->PopMessageBox(
            StringId("ConfirmSaveSetup"),
            QorMakeGuardedCallback(m_pLife, &QorGarageMenu::SaveIntoSlotUnnamed, this, iLine), nullptr);
        return;
    }
    SaveIntoSlot(iLine, std::u16string());
    // The count has grown by one, so the refill turns the new line into a used one and adds
    // another new line while a slot is free.
    RefillActiveList(m_SaveList);
}

void QorGarageMenu::SaveIntoSlot(int iSlot, const std::u16string& sName)
{
    QorProfile* pProfile = QorProfile::Get();
    if (!pProfile || iSlot < 0 || iSlot >= kSlotCount) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorGarageMenu::SaveIntoSlot", "No profile slot %d to save the setup in", iSlot);
        return;
    }
    QorSaveRecord& record = pProfile->GetRecord();
    // An empty or unchanged name skips the profile call, so overwriting a setup keeps the name it
    // had.
    if (!sName.empty() && sName != StoredName(iSlot))
        pProfile->SetSetupSlotName(iSlot, sName);
    // The count only grows here: with 3 slots used, saving into slot 1 leaves 3, and saving into
    // slot 3 makes it 4.
    if (iSlot >= UsedSlots())
        record.m_uSelectedSlot = static_cast<uint8_t>(iSlot + 1);
    record.m_aSlots[static_cast<size_t>(iSlot)] = m_EditSetup;
    // Follows the count update, because the legend depends on whether the selected line is a used
    // slot.
    RefreshSaveLegend();
    AutoSaveProfile();
    SetLoadItemCallback(true);
}

// Fits the confirmation callback, which carries only a slot index.
void QorGarageMenu::SaveIntoSlotUnnamed(int iSlot) { SaveIntoSlot(iSlot, std::u16string()); }

// ---- Delete -----------------------------------------------------------------------------------

void QorGarageMenu::AskDeleteSlot()
{
    // With no active submenu the index is -1, which the range check below turns away.
    const int iLine = m_pActiveSubmenu ? m_pActiveSubmenu->GetSelectedIndex() : -1;
    if (iLine < 0 || iLine >= UsedSlots())
        return; // the new line has nothing to delete
    Game::MessageBoxManager::GetInstance()->PopMessageBox(
        StringId("ConfirmDeleteSetup"), QorMakeGuardedCallback(m_pLife, &QorGarageMenu::DeleteSlot, this, iLine),
        nullptr);
}

// Closes the gap so that the used slots stay contiguous from 0. Deleting slot 1 of 4 moves slot 2
// to 1 and slot 3 to 2, sets the count to 3 and clears the name and number of slot 3.
void QorGarageMenu::DeleteSlot(int iSlot)
{
    QorSaveRecord* pRecord = Record();
    const int iCount = UsedSlots();
    if (!pRecord || iSlot < 0 || iSlot >= iCount)
        return;
    // Name, setup and number move together, or a name would end up beside another car setup. The n
    // + 1 bound keeps the last read inside the arrays; deleting slot 5 moves nothing.
    for (int n = iSlot; n + 1 < kSlotCount; ++n) {
        pRecord->m_aacSlotNames[static_cast<size_t>(n)] = pRecord->m_aacSlotNames[static_cast<size_t>(n + 1)];
        pRecord->m_aSlots[static_cast<size_t>(n)] = pRecord->m_aSlots[static_cast<size_t>(n + 1)];
        pRecord->m_auSlotNumbers[static_cast<size_t>(n)] = pRecord->m_auSlotNumbers[static_cast<size_t>(n + 1)];
    }
    // The check above guarantees a count of at least 1, so this is a valid index from 0 to 5.
    const int iFreed = iCount - 1;
    pRecord->m_uSelectedSlot = static_cast<uint8_t>(iFreed);
    pRecord->m_auSlotNumbers[static_cast<size_t>(iFreed)] = 0;
    pRecord->m_aacSlotNames[static_cast<size_t>(iFreed)].fill(0);
    AutoSaveProfile();
    RefreshSaveLegend();
    // With no setup left the load list has no lines and is closed instead of refilled. The save
    // list still has its new line, so it goes on to the refill.
    if (iFreed == 0) {
        SetLoadItemCallback(false);
        if (m_pActiveSubmenu == &m_LoadList) {
            m_LoadList.Close(nullptr);
            return;
        }
    }
    RefillActiveList(m_pActiveSubmenu == &m_LoadList ? m_LoadList : m_SaveList);
}

void QorGarageMenu::RefillActiveList(QorChecklistSubmenu& list)
{
    // Read before the lines are rebuilt, so the cursor can return to the same line number
    // afterwards.
    const int iSelected = list.GetSelectedIndex();
    if (&list == &m_LoadList)
        FillLoadList();
    else
        FillSaveList();
    if (list.IsOpen())
        list.SetSelection(iSelected); // clamped to the lines
    RefreshSaveLegend();
}

void QorGarageMenu::RefreshSaveLegend()
{
    const int iLine = m_SaveList.GetSelectedIndex();
    // Rename and delete are offered only on a used slot; the new line can just be saved or left.
    if (iLine >= 0 && iLine < UsedSlots())
        m_SaveList.SetButtonLegend(WSprintf(
            u"%%%%Validate%%%% %ls   %%%%Cancel%%%% %ls   %%%%Secondary%%%% %ls   %%%%Y%%%% %ls",
            QorMenuText("MENU_GARAGE_SAVE").c_str(), QorMenuText("GUI_BACK").c_str(),
            QorMenuText("MENU_GARAGE_RENAME").c_str(), QorMenuText("MENU_GARAGE_DELETE").c_str()));
    else
        m_SaveList.SetButtonLegend(WSprintf(u"%%%%Validate%%%% %ls   %%%%Cancel%%%% %ls",
                                            QorMenuText("MENU_GARAGE_SAVE").c_str(), QorMenuText("GUI_BACK").c_str()));
    RefreshButtonLegend();
}

// ---- Naming -----------------------------------------------------------------------------------

void QorGarageMenu::StartNaming(QorChecklistSubmenu* pList)
{
    QMUFreeEditableLabel* pEditor = GetNameEditor(pList);
    const int iLine = pList ? pList->GetSelectedIndex() : -1;
    if (!pEditor || iLine < 0 || iLine >= UsedSlots())
        return; // the new line has no name to edit
    if (Graphics::FlashRenderer* pSelection = pList->GetSelectionNode())
        pSelection->FillSublabel("Contenu.TXT_Lecon_Titre", StoredName(iLine).c_str());
    // The editor starts from the stored name, not the shown one, so a text supplied by the profile
    // is not taken for the player's own.
    pEditor->SetText(StoredName(iLine));
    // Remembered so that EndNaming and CancelNaming can find the list and its editor.
    m_pNamedList = pList;
    pEditor->Start(); // the editor takes the inputs until it is validated or cancelled
    RefreshButtonLegend();
}

void QorGarageMenu::EndNaming()
{
    QorChecklistSubmenu* pList = m_pNamedList;
    QMUFreeEditableLabel* pEditor = GetNameEditor(pList);
    // Also the way out when no naming is under way; past this point pList is not null.
    if (!pEditor)
        return;
    pEditor->Stop();
    m_pNamedList = nullptr;
    const int iSlot = pList->GetSelectedIndex();
    QorProfile* pProfile = QorProfile::Get();
    // an empty name gives the slot its next default number
    if (pProfile && iSlot >= 0 && iSlot < UsedSlots() && pEditor->GetText() != StoredName(iSlot))
        pProfile->SetSetupSlotName(iSlot, pEditor->GetText());
    // Read back from the profile, since the text shown can differ from the text typed, as with an
    // empty name.
    pEditor->SetText(ShownName(iSlot));
    // The lines hold their own titles, so a new name appears in the list only after a refill.
    RefillActiveList(*pList);
    RefreshButtonLegend();
    QorMenuSoundPlayer::Play(QorMenuSoundPlayer::s_pInstance, QorGuiSound::Valid);
}

void QorGarageMenu::CancelNaming()
{
    QorChecklistSubmenu* pList = m_pNamedList;
    QMUFreeEditableLabel* pEditor = GetNameEditor(pList);
    if (!pEditor)
        return;
    pEditor->Stop();
    m_pNamedList = nullptr;
    // Nothing was written to the profile, so the shown name is put back and the list needs no
    // refill.
    pEditor->SetText(ShownName(pList->GetSelectedIndex()));
    RefreshButtonLegend();
    QorMenuSoundPlayer::Play(QorMenuSoundPlayer::s_pInstance, QorGuiSound::Back);
}
