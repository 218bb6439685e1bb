// The fields of the driver creation screen: the two name editors, the nationality grid, the
// co-driver voice list, and the drawing of the identity into the flash.
#include "game/menu/frontend/QorSetupCareerPlayer.h"

#include "game/enums/QorNationality.h"
#include "game/menu/frontend/QorSetupCareerPlayerText.h"

#include <cstdio>

using namespace Brenmor;
using Input::InputHandler;

namespace {

// Tells only the two name areas apart: an entry other than kFirstNameEntry gets the second area,
// so callers pass kFirstNameEntry or kLastNameEntry. LabelOf follows the same rule.
const char* AreaOf(QorSetupCareerPlayer::Entry eEntry)
{
    return eEntry == QorSetupCareerPlayer::kFirstNameEntry ? "TxtArea_1" : "TxtArea_2";
}

const char* LabelOf(QorSetupCareerPlayer::Entry eEntry)
{
    return eEntry == QorSetupCareerPlayer::kFirstNameEntry ? "TxtArea_1.TXT_Content" : "TxtArea_2.TXT_Content";
}

// The flag skin and text key of a nationality; null past the table.
const char* NationalityName(uint8_t uNationality)
{
    return uNationality < QorSetupCareerPlayer::kNationalityCount ? QorNationality(uNationality).c_str() : nullptr;
}

} // namespace

// Checks the flash itself, so callers may play a label without a test of their own.
void QorSetupCareerPlayer::PlaySub(const char* pPath, const char* pLabel)
{
    if (m_pFlash)
        m_pFlash->SubAutoplay(pPath, pLabel);
}

void QorSetupCareerPlayer::ShowFlag(const char* pDummy, uint8_t uNationality)
{
    const char* pName = NationalityName(uNationality);
    // The test comes before ClearDummy, so a value past the table, such as kNoNationality (80),
    // leaves the flag and the text already shown in place.
    if (!m_pFlash || !pName)
        return;
    m_pFlash->ClearDummy(pDummy);
    m_pFlash->AddSkin(pDummy, kFlagSkinset, pName, Graphics::HC_HUDCOORDS_0, Graphics::PIVOT_TOP_LEFT,
                      Graphics::PIVOT_TOP_LEFT);
    // The name goes to the third area whatever pDummy is; only the flag follows the parameter.
    m_pFlash->FillSublabel("TxtArea_3.TXT_Content",
                           QorSetupCareerPlayerText::Localised("NATIONALITY_%s", pName).c_str());
}

// Any value other than kVoiceMale counts as female, here and in RefreshVoiceList, so picture, text
// and list highlight agree.
void QorSetupCareerPlayer::ShowVoice(uint8_t uVoice)
{
    if (!m_pFlash)
        return;
    const bool bFemale = uVoice != kVoiceMale;
    m_pFlash->ClearDummy("TxtArea_4.Sexe");
    m_pFlash->AddSkin("TxtArea_4.Sexe", kVoiceSkinset, bFemale ? "Female" : "Male", Graphics::HC_HUDCOORDS_0,
                      Graphics::PIVOT_TOP_LEFT, Graphics::PIVOT_TOP_LEFT);
    m_pFlash->FillSublabel(
        "TxtArea_4.TXT_Content",
        QorSetupCareerPlayerText::Localised("MENU_OPTIONS_CODRIVERVOICE_%s", bFemale ? "F" : "M").c_str());
}

void QorSetupCareerPlayer::Refresh()
{
    if (!m_pFlash)
        return;
    m_pFlash->FillSublabel("TxtArea_1.TXT_Content", m_sFirstName.c_str());
    m_pFlash->FillSublabel("TxtArea_2.TXT_Content", m_sLastName.c_str());
    ShowFlag("TxtArea_3.Flag", m_uNationality);
    ShowVoice(m_uVoice);
    // Each entry is set on every call, selected or not, so the entry just left loses its highlight
    // without anyone remembering which it was. With kNoEntry all five turn inactive.
    PlaySub("TxtArea_1", m_iSelected == kFirstNameEntry ? "validate" : "inactive");
    PlaySub("TxtArea_2", m_iSelected == kLastNameEntry ? "validate" : "inactive");
    PlaySub("TxtArea_3", m_iSelected == kNationalityEntry ? "dropdown_validate" : "dropdown_inactive");
    PlaySub("TxtArea_4", m_iSelected == kVoiceEntry ? "dropdown2_validate" : "dropdown2_inactive");
    PlaySub("Btn", m_iSelected == kConfirmEntry ? "selection" : "inactive");
}

// ---- Names ----------------------------------------------------------------------------------

void QorSetupCareerPlayer::EditFirstName() { EditName(kFirstNameEntry); }
void QorSetupCareerPlayer::EditLastName() { EditName(kLastNameEntry); }

// Only the editor and the label are emptied here. The stored name stays as it was until
// OnNameValidated, and that is what lets OnNameCancelled put it back.
void QorSetupCareerPlayer::EditName(Entry eEntry)
{
    QMUFreeEditableLabel& editor = eEntry == kFirstNameEntry ? m_FirstNameEditor : m_LastNameEditor;
    editor.SetText(std::u16string()); // the player types the name afresh
    if (m_pFlash)
        m_pFlash->FillSublabel(LabelOf(eEntry), u"");
    PlaySub(AreaOf(eEntry), "selection");
    editor.Start();
    RefreshButtonLegend();
}

void QorSetupCareerPlayer::OnNameValidated(Entry eEntry)
{
    QMUFreeEditableLabel& editor = eEntry == kFirstNameEntry ? m_FirstNameEditor : m_LastNameEditor;
    std::u16string& sName = eEntry == kFirstNameEntry ? m_sFirstName : m_sLastName;
    // The editor stops first, then its text is read and cleaned: "  Ann " is kept as "Ann", while
    // three spaces come out empty and leave sName alone.
    editor.Stop();
    // an empty entry (or one of spaces only) is not a name: the previous one stays
    const std::u16string sTyped = QorSetupCareerPlayerText::CleanName(editor.GetText());
    if (!sTyped.empty())
        sName = sTyped;
    // Written even when the name did not change, because EditName blanked the label.
    if (m_pFlash)
        m_pFlash->FillSublabel(LabelOf(eEntry), sName.c_str());
    PlaySub(AreaOf(eEntry), "validate");
    RefreshButtonLegend();
}

// Drops the typed text by never reading it: the label is filled again from the stored name.
void QorSetupCareerPlayer::OnNameCancelled(Entry eEntry)
{
    QMUFreeEditableLabel& editor = eEntry == kFirstNameEntry ? m_FirstNameEditor : m_LastNameEditor;
    editor.Stop();
    if (m_pFlash)
        m_pFlash->FillSublabel(LabelOf(eEntry), (eEntry == kFirstNameEntry ? m_sFirstName : m_sLastName).c_str());
    PlaySub(AreaOf(eEntry), "validate");
    RefreshButtonLegend();
}

// ---- Nationality grid -----------------------------------------------------------------------

void QorSetupCareerPlayer::OpenNationalityList()
{
    // The grid moves a cursor of its own. m_uNationality changes only in OnNationalityValidated,
    // so cancelling has nothing to undo but the drawing.
    m_uNationalityCursor = m_uNationality;
    RefreshNationalityList();
    InputHandler::PushCurrentHandler(&m_NationalityList);
    if (m_pFlash) {
        // Jumps to the start of the unfolding before playing to its end, so it runs in full from
        // wherever the flash stood.
        m_pFlash->GotoLabel("dropdown_start");
        m_pFlash->SmoothGoto("dropdown_end");
    }
    PlaySub("TxtArea_3", "dropdown_unfold");
    RefreshButtonLegend();
}

void QorSetupCareerPlayer::RefreshNationalityList()
{
    if (!m_pFlash)
        return;
    for (int v = 0; v < kNationalityCount; ++v) {
        char acFlag[32];
        // The flags are numbered from 1 in the flash and the values from 0: value 0 is "Flag_1",
        // value 79 is "Flag_80".
        std::snprintf(acFlag, sizeof(acFlag), "Flag_%d", v + 1);
        m_pFlash->SubAutoplay(acFlag, v == m_uNationalityCursor ? "selected" : "normal");
    }
    // Previews the flag and name under the cursor in the entry itself; the chosen nationality is
    // not touched.
    ShowFlag("TxtArea_3.Flag", m_uNationalityCursor);
}

void QorSetupCareerPlayer::MoveNationalityCursor(int iStep)
{
    // Computed as int so that a step left from 0 gives -1 and fails the range test, where a
    // uint8_t would turn into 255. Steps follow the index: right from 11, the end of the first
    // row, lands on 12, the start of the second. Only 0 and 79 stop the cursor.
    const int iNext = m_uNationalityCursor + iStep;
    if (iNext >= 0 && iNext < kNationalityCount) // no wrap-around on a row
        m_uNationalityCursor = static_cast<uint8_t>(iNext);
    RefreshNationalityList();
}

void QorSetupCareerPlayer::OnNationalityUp()
{
    // One row up is 12 values back: 15 goes to 3. From the first row the cursor goes to 0 whatever
    // its column, so 7 also gives 0, and the subtraction never drops below zero.
    m_uNationalityCursor = m_uNationalityCursor < kFlagsPerRow
                               ? 0
                               : static_cast<uint8_t>(m_uNationalityCursor - kFlagsPerRow);
    RefreshNationalityList();
}

void QorSetupCareerPlayer::OnNationalityDown()
{
    // The limit is 80 - 1 - 12 = 67, the last value with a flag one row below: 67 goes to 79 by
    // the addition, and 68 to 79 are held at 79. The cursor therefore stays a valid nationality.
    m_uNationalityCursor = m_uNationalityCursor > kNationalityCount - 1 - kFlagsPerRow
                               ? static_cast<uint8_t>(kNationalityCount - 1)
                               : static_cast<uint8_t>(m_uNationalityCursor + kFlagsPerRow);
    RefreshNationalityList();
}

void QorSetupCareerPlayer::OnNationalityValidated()
{
    InputHandler::PopCurrentHandler(&m_NationalityList);
    // The only place where the cursor becomes the choice. The entry already shows this flag from
    // the last RefreshNationalityList, so no redraw is needed.
    m_uNationality = m_uNationalityCursor;
    if (m_pFlash)
        m_pFlash->SmoothGoto("idle_end");
    PlaySub("TxtArea_3", "dropdown_validate");
    RefreshButtonLegend();
}

void QorSetupCareerPlayer::OnNationalityCancelled()
{
    InputHandler::PopCurrentHandler(&m_NationalityList);
    if (m_pFlash)
        m_pFlash->SmoothGoto("idle_end");
    PlaySub("TxtArea_3", "dropdown_validate");
    // Needed because moving the cursor drew other flags and names into the entry; m_uNationality
    // still holds the value from before the list opened.
    Refresh(); // back to the current nationality
    RefreshButtonLegend();
}

// ---- Co-driver voice ------------------------------------------------------------------------

void QorSetupCareerPlayer::OpenVoiceList()
{
    // Same scheme as the nationality grid: the list changes the cursor, and m_uVoice waits for
    // OnVoiceValidated.
    m_uVoiceCursor = m_uVoice;
    RefreshVoiceList();
    InputHandler::PushCurrentHandler(&m_VoiceList);
    if (m_pFlash) {
        m_pFlash->GotoLabel("dropdown_2_start");
        m_pFlash->SmoothGoto("dropdown_2_end");
    }
    PlaySub("TxtArea_4", "dropdown2_unfold");
}

void QorSetupCareerPlayer::RefreshVoiceList()
{
    const bool bFemale = m_uVoiceCursor != kVoiceMale;
    PlaySub("Male", bFemale ? "normal" : "selected");
    PlaySub("Female", bFemale ? "selected" : "normal");
    ShowVoice(m_uVoiceCursor);
}

void QorSetupCareerPlayer::OnVoiceToggle()
{
    // With two choices a single toggle serves as a move in either direction, and a second call
    // returns to the first voice.
    m_uVoiceCursor = m_uVoiceCursor == kVoiceMale ? kVoiceFemale : kVoiceMale;
    RefreshVoiceList();
}

void QorSetupCareerPlayer::OnVoiceValidated()
{
    InputHandler::PopCurrentHandler(&m_VoiceList);
    m_uVoice = m_uVoiceCursor;
    if (m_pFlash)
        m_pFlash->SmoothGoto("dropdown_2_idle");
    PlaySub("TxtArea_4", "dropdown2_validate");
    RefreshButtonLegend();
}

void QorSetupCareerPlayer::OnVoiceCancelled()
{
    InputHandler::PopCurrentHandler(&m_VoiceList);
    if (m_pFlash)
        m_pFlash->SmoothGoto("dropdown_2_idle");
    PlaySub("TxtArea_4", "dropdown2_validate");
    // The toggle previewed the other voice in the entry, so the picture and text are drawn again
    // from the unchanged m_uVoice.
    Refresh();
    RefreshButtonLegend();
}
