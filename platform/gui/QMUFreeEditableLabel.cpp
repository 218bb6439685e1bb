/*
 * Edits a short text and copies each change to a label through Refresh. Characters pass a length
 * test and a character set test in AddCharacter, whether typed or given as a whole text. Create
 * must come first: before it the character set is empty and every character is refused. Start
 * saves the text for Cancel and pushes the editor as an input handler, and Stop takes it off.
 */
#include "platform/gui/QMUFreeEditableLabel.h"

#include "platform/core/Log.h"

// The accented letters are those of the languages the game's texts are written in (French,
// German, Italian, Spanish, Portuguese, Polish) and of the rallies' countries' names
// (Nordic letters): a name such as "Ærø Ñoël" is kept whole.
const std::u16string QMUFreeEditableLabel::s_sStandardCharacterSet =
    u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 -_.'"
    u"ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛÜÝÞßàáâãäåæçèéêëìíîïðñòóôõöøùúûüýþÿ"
    u"ĄąĆćĘęŁłŃńŚśŹźŻżŒœŸ";

int QMUFreeEditableLabel::Create(const Desc& desc)
{
    if (!desc.pLabel) {
        QMU_LOG(Brenmor::Core::LOG_ERROR, 5, "An editable label needs a text label");
        return 0x10000;
    }
    m_pLabel = desc.pLabel;
    m_pValidate = desc.pValidate;
    m_pCancel = desc.pCancel;
    m_sCharacterSet = desc.sCharacterSet;
    m_iMaxLength = desc.iMaxLength > 0 ? desc.iMaxLength : kDefaultMaxLength;
    m_sText.clear();
    // The initial text is filtered like typing, so the set and maximum length must be stored
    // before this loop. With the standard set and a maximum of 3, "Anna" becomes "Ann".
    for (char16_t c : desc.sInitialText)
        AddCharacter(c);
    Refresh();
    return 0;
}

void QMUFreeEditableLabel::Start()
{
    m_sTextAtStart = m_sText;
    m_bEditing = true;
    Refresh();
    PushCurrentHandler(this);
}

void QMUFreeEditableLabel::Stop()
{
    m_bEditing = false;
    // Stop may be called when editing never started, so the handler is popped only if it is
    // listed.
    if (IsHandlerExistInList(this))
        PopCurrentHandler(this);
}

bool QMUFreeEditableLabel::AddCharacter(char16_t c)
{
    if (static_cast<int>(m_sText.size()) >= m_iMaxLength)
        return false;
    if (m_sCharacterSet.find(c) == std::u16string::npos)
        return false;
    m_sText.push_back(c);
    Refresh();
    return true;
}

void QMUFreeEditableLabel::RemoveLastCharacter()
{
    if (!m_sText.empty())
        m_sText.pop_back();
    Refresh();
}

void QMUFreeEditableLabel::SetText(const std::u16string& sText)
{
    m_sText.clear();
    for (char16_t c : sText)
        AddCharacter(c);
    Refresh();
}

void QMUFreeEditableLabel::OnCharacter(char16_t c)
{
    if (!m_bEditing)
        return;
    if (c == u'\b')
        RemoveLastCharacter();
    else
        AddCharacter(c);
}

void QMUFreeEditableLabel::Validate()
{
    // Stopping comes before the callback, so a callback that calls Start again leaves the editor
    // running.
    Stop();
    Brenmor::InvokeCallback(m_pValidate);
}

void QMUFreeEditableLabel::Cancel()
{
    m_sText = m_sTextAtStart;
    Refresh();
    Stop();
    Brenmor::InvokeCallback(m_pCancel);
}

void QMUFreeEditableLabel::Refresh()
{
    if (m_pLabel)
        m_pLabel->SetText(m_sText);
}
