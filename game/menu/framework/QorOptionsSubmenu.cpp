/*
 * Draws a panel of option lines, one cell for each shown line, and lets the player step the
 * selected line's value. The lines are kept in one list with the hidden ones among them:
 * selection, drawing and stepping work with places among the shown lines, while SetLineValue and
 * SetGaugeText take indexes into the whole list. A step goes through StepValue to ChangeValue,
 * which clamps, animates and stores the value, and then the value-changed callback runs. Open
 * draws the lines before it takes the input; Close gives the input up, rewinds the panel and lets
 * FinishClose pass the callback on.
 */
#include "game/menu/framework/QorOptionsSubmenu.h"

#include "game/menu/framework/QorNavigationMenu.h"
#include "game/sound/QorMenuSoundPlayer.h"
#include "platform/core/Log.h"
#include "platform/gui/HudWidgets.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/gui/QMUGuiTransitions.h"
#include "platform/input/InputHandler.h"
#include "platform/locale/LocaleManager.h"

#include <algorithm>
#include <cstdio>

using Brenmor::Graphics::FlashRenderer;
using Brenmor::Graphics::HudNode;
using Brenmor::Graphics::HudTextLabel;

namespace {

constexpr int kSegmentMax = 9;
constexpr int kPercentMax = 100;

FlashRenderer* AsFlash(HudNode* pNode) { return dynamic_cast<FlashRenderer*>(pNode); }

std::string Format(const char* pFormat, int a, int b = 0, int c = 0)
{
    char acText[64];
    std::snprintf(acText, sizeof(acText), pFormat, a, b, c);
    return acText;
}

void SetText(HudNode* pNode, const std::string& sPath, const std::u16string& sText, bool bFit = false)
{
    auto* pLabel = dynamic_cast<HudTextLabel*>(pNode->GetChild(sPath.c_str()));
    if (!pLabel) {
        QMU_LOG(Brenmor::Core::LOG_WARNING, 0, "Option line '%s' has no text '%s'", pNode->GetName().c_str(),
                sPath.c_str());
        return;
    }
    if (bFit)
        pLabel->SetFit(true);
    pLabel->SetText(sText);
}

// Shows or hides a label of the line (when the line has it).
void ShowLabel(HudNode* pNode, const std::string& sPath, bool bShown)
{
    if (HudNode* pLabel = pNode->GetChild(sPath.c_str()))
        pLabel->SetVisible(bShown);
}

} // namespace

std::u16string QorOptionsSubmenu::Text::Resolve() const
{
    // A text given by id is looked up at each call, not stored; the literal text counts only when
    // the id is the empty one.
    if (m_iLocaId == Brenmor::Core::s_LocaIdEmpty)
        return m_sText;
    return Brenmor::Core::LocaleManager::GetInstance()->GetString16(m_iLocaId);
}

QorOptionsSubmenu::QorOptionsSubmenu()
{
    // Unlike in the base list, no cell is kept for neighbours here: the visible count equals the
    // cell count.
    SetCellCount(kCellCount);
    SetVisibleCount(kCellCount);
}

QorOptionsSubmenu::~QorOptionsSubmenu()
{
    m_pValueChangedCallback.Reset();
    m_aLines.clear();
}

const QorOptionsSubmenu::Line* QorOptionsSubmenu::GetLine(int iLine) const
{
    return iLine >= 0 && iLine < static_cast<int>(m_aLines.size()) ? &m_aLines[static_cast<size_t>(iLine)] : nullptr;
}

int QorOptionsSubmenu::GetItemCount() const
{
    // Hidden lines do not count, so the selection, which the base class clamps with this number,
    // is a place among the shown lines.
    return static_cast<int>(std::count_if(m_aLines.begin(), m_aLines.end(), [](const Line& line) { return line.m_bShown != 0; }));
}

int QorOptionsSubmenu::GetLineIndex(int iShown) const
{
    // Counts shown lines until it reaches the wanted place. With lines shown, hidden, shown, place
    // 0 gives index 0 and place 1 gives index 2.
    int iSeen = 0;
    for (size_t i = 0; i < m_aLines.size(); ++i) {
        if (!m_aLines[i].m_bShown)
            continue;
        if (iSeen == iShown)
            return static_cast<int>(i);
        ++iSeen;
    }
    return iShown;
}

QorOptionsSubmenu::Line* QorOptionsSubmenu::GetShownLine(int iShown)
{
    return const_cast<Line*>(static_cast<const QorOptionsSubmenu*>(this)->GetShownLine(iShown));
}

const QorOptionsSubmenu::Line* QorOptionsSubmenu::GetShownLine(int iShown) const
{
    if (iShown < 0)
        return nullptr;
    const Line* pLine = GetLine(GetLineIndex(iShown));
    return pLine && pLine->m_bShown ? pLine : nullptr;
}

int QorOptionsSubmenu::Create(QorNavigationMenu* pOwner, HudNode* pRoot)
{
    m_pOwner = pOwner;
    // SetCellCount sets the cell pointers back to null, so it must come before BindCells.
    SetCellCount(kCellCount);
    SetVisibleCount(kCellCount);
    // A menu made before the shared options panel exists (the pause options of a run that
    // starts on a stage) finds its cells when it first opens.
    if (pRoot)
        BindCells(pRoot);
    Brenmor::Graphics::FlashRendererPtr pSelection(new FlashRenderer());
    // The highlight comes from its own file rather than from a node of the panel, so it can be
    // made while the panel does not exist yet.
    if (const int iStatus = pSelection->CreateFromFile(kSelectionFlash, "OptionsSelection"))
        return iStatus;
    pSelection->SetDefferedLayerId(1);
    m_pSelectionNode = pSelection;
    return 0;
}

void QorOptionsSubmenu::SetLineValue(int iLine, int iValue, QorOptionsSubmenu* pSubmenu)
{
    // iLine counts the hidden lines too, unlike the places used for drawing. The value is stored
    // without a redraw and without the value-changed callback.
    if (!pSubmenu || !pSubmenu->GetLine(iLine)) {
        QMU_LOG(Brenmor::Core::LOG_ERROR, 0, "QorOptionsSubmenu::SetLineValue: no line %d (%d lines)", iLine,
                pSubmenu ? static_cast<int>(pSubmenu->m_aLines.size()) : 0);
        return;
    }
    Line& line = pSubmenu->m_aLines[static_cast<size_t>(iLine)];
    switch (line.m_iKind) {
    case LINE_SEGMENT_GAUGE:
        // Values out of range are clamped, not refused: 12 becomes 9 here, and with 3 choices 5
        // becomes 2 in the last case below.
        line.m_iValue = std::clamp(iValue, 0, kSegmentMax);
        break;
    case LINE_PERCENT_GAUGE:
        line.m_iValue = std::clamp(iValue, 0, kPercentMax);
        break;
    case LINE_VALIDATE:
        line.m_iValue = 0;
        break;
    case LINE_CHOICES:
    case LINE_MULTIPLE:
        if (line.m_aChoices.empty()) {
            // No choice to point at: any index would be read past the list later.
            QMU_LOG(Brenmor::Core::LOG_ERROR, 0, "QorOptionsSubmenu::SetLineValue: line %d has no choices", iLine);
            return;
        }
        line.m_iValue = std::clamp(iValue, 0, static_cast<int>(line.m_aChoices.size()) - 1);
        break;
    default:
        break;
    }
}

void QorOptionsSubmenu::ShowLines()
{
    if (HudNode* pRoot = GetRoot()) {
        // The panel is hung again under the menu root; with no GUI manager or no menu root it
        // stays out of the tree.
        pRoot->Unlink();
        if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance())
            if (HudNode* pMenuRoot = pGui->GetMenuRootNode())
                pMenuRoot->AddNode(pRoot);
    }
    const int iShown = GetItemCount();
    for (int k = 0; k < iShown; ++k)
        FillItem(GetCell(k), k, false);
    // The label name carries the number of shown lines: three of them play "ligne_3".
    if (FlashRenderer* pRoot = AsFlash(GetRoot()))
        pRoot->AutoPlay(Format("ligne_%d", iShown).c_str());
    if (m_pSelectionNode)
        m_pSelectionNode->Stop();
}

void QorOptionsSubmenu::SetGaugeText(int iLine, const std::u16string& sText)
{
    const Line* pLine = GetLine(iLine);
    if (!pLine) {
        QMU_LOG(Brenmor::Core::LOG_ERROR, 0, "QorOptionsSubmenu::SetGaugeText: no line %d (%d lines)", iLine,
                static_cast<int>(m_aLines.size()));
        return;
    }
    if (!pLine->m_bShown || (pLine->m_iKind != LINE_SEGMENT_GAUGE && pLine->m_iKind != LINE_PERCENT_GAUGE))
        return;
    // The line's cell is its place among the shown lines.
    int iShown = 0;
    for (int i = 0; i < iLine; ++i)
        iShown += m_aLines[static_cast<size_t>(i)].m_bShown ? 1 : 0;
    HudNode* pCell = GetCell(iShown);
    if (!pCell)
        return;
    SetText(pCell, "Ligne_Contenu.TXT_Jauge", sText);
    if (m_pSelectionNode) {
        SetText(m_pSelectionNode.Get(), "Ligne_Contenu.TXT_Jauge", sText);
        SetText(m_pSelectionNode.Get(), "Ligne_Contenu_P.TXT_Jauge", sText);
    }
}

void QorOptionsSubmenu::BindCells(HudNode* pRoot)
{
    m_pRoot = decltype(m_pRoot)(pRoot);
    for (int k = 0; k < kCellCount; ++k) {
        // The panel numbers its cells from 1, the array from 0: cell 0 is "Ligne_1". A missing one
        // stays null, and FillItem returns at once for it.
        const std::string sName = Format("Ligne_%d", k + 1);
        m_aCells[static_cast<size_t>(k)] = pRoot->GetDirectChild(sName.c_str());
        if (!m_aCells[static_cast<size_t>(k)])
            QMU_LOG(Brenmor::Core::LOG_WARNING, 0, "QorOptionsSubmenu::Create: the panel has no cell %s", sName.c_str());
    }
}

void QorOptionsSubmenu::Open()
{
    if (!GetRoot())
        if (FlashRenderer* pPanel = QorNavigationMenu::GetOptionsInfoFlash())
            BindCells(pPanel);
    // The last closing sped the panel up for its rewind; it opens at its own pace.
    if (FlashRenderer* pRoot = AsFlash(GetRoot()))
        pRoot->SetPlaySpeed(1.f);
    ShowLines();
    // An opening starts on the first line, where the base list would return to its kept selection.
    SetSelection(0);
    m_bOpen = true;
    Brenmor::Input::InputHandler::PushCurrentHandler(this);
    // If the selection was already 0, SetSelection saw no change and told nobody, so the callback
    // and the legend are brought up to date here.
    OnSelectionChanged();
}

void QorOptionsSubmenu::Close(Brenmor::CallbackPtr pCallback)
{
    if (m_pSelectionNode)
        m_pSelectionNode->Stop();
    Brenmor::Input::InputHandler::PopCurrentHandler(this);
    m_bOpen = false;
    // The rewind's end finds the submenu gone if it was deleted meanwhile, and does nothing.
    Brenmor::CallbackPtr pEnd =
        QorMakeGuardedCallback(m_pLife, &QorOptionsSubmenu::FinishClose, this, std::move(pCallback));
    // The rewind is a GUI transition on the owner's behalf: it ends with the rewind's end, run
    // or dropped, or with the owner's closing, whichever comes first.
    pEnd = QMUGuiTransitions::StartUntil(m_pOwner, std::move(pEnd));
    FlashRenderer* pRoot = AsFlash(GetRoot());
    // No panel means no rewind to wait for: the end is run at once, so the closing still reaches
    // FinishClose.
    if (!pRoot) {
        pEnd->Invoke();
        return;
    }
    pRoot->SetPlaySpeed(kClosePlaySpeed);
    pRoot->SmoothStop("idle", pEnd);
}

void QorOptionsSubmenu::FinishClose(Brenmor::CallbackPtr pCallback)
{
    if (m_pOwner)
        m_pOwner->PlayCloseAnimation(std::move(pCallback));
    else
        Brenmor::InvokeCallback(pCallback);
}

void QorOptionsSubmenu::Validate()
{
    QorMenuSoundPlayer::Play(QorMenuSoundPlayer::s_pInstance, QorGuiSound::Valid);
    // With the flag set the callback waits for the closing; without it the panel stays open and
    // the callback runs at once.
    if (m_bCloseOnValidate) {
        Close(m_pValidateCallback);
        return;
    }
    Brenmor::InvokeCallback(m_pValidateCallback);
}

void QorOptionsSubmenu::StepValue(int iDirection)
{
    if (m_iSelected < 0)
        return;
    const Line* pLine = GetShownLine(m_iSelected);
    if (!pLine)
        return;
    // With value 50 and step 5, left asks for 45 and right for 55. ChangeValue answers false when
    // clamping leaves the value as it was, so at the ends of the range there is neither sound nor
    // callback.
    if (ChangeValue(pLine->m_iValue + iDirection * pLine->m_iStep, iDirection < 0)) {
        QorMenuSoundPlayer::Play(QorMenuSoundPlayer::s_pInstance, QorGuiSound::SecondaryMove);
        Brenmor::InvokeCallback(m_pValueChangedCallback);
    }
}

void QorOptionsSubmenu::MoveRight() { StepValue(1); }

void QorOptionsSubmenu::MoveLeft() { StepValue(-1); }

bool QorOptionsSubmenu::ChangeValue(int iValue, bool bTowardLower)
{
    Line* pLine = GetShownLine(m_iSelected);
    if (!pLine)
        return false;
    // Only the highlight is animated in this method; the line's own cell keeps its old drawing
    // until FillItem is next called for it.
    HudNode* pSelection = m_pSelectionNode.Get();
    const int iOld = pLine->m_iValue;
    const int iChoices = static_cast<int>(pLine->m_aChoices.size());
    int iNew = iOld;
    switch (pLine->m_iKind) {
    case LINE_CHOICES:
        if (iChoices == 0)
            return false; // nothing to choose between
        iNew = std::clamp(iValue, 0, iChoices - 1);
        if (iNew != iOld && pSelection) {
            // Labels count choices from 1. With 3 choices, going from index 0 to 1 plays
            // "choix_3_select_1to2"; going back names the same pair in the same order, from
            // "choix_3_select_1to2_end" to "choix_3_select_1to2_start".
            if (!bTowardLower) {
                pSelection->SubAutoplay("Ligne_Contenu",
                                        Format("choix_%d_select_%dto%d", iChoices, iOld + 1, iNew + 1).c_str());
            } else if (FlashRenderer* pContent = AsFlash(pSelection->GetChild("Ligne_Contenu"))) {
                pContent->PlayThenPause(Format("choix_%d_select_%dto%d_end", iChoices, iNew + 1, iOld + 1).c_str(),
                                        Format("choix_%d_select_%dto%d_start", iChoices, iNew + 1, iOld + 1).c_str());
            }
        }
        break;
    case LINE_SEGMENT_GAUGE:
        iNew = std::clamp(iValue, 0, kSegmentMax);
        if (pSelection)
            if (FlashRenderer* pGauge = AsFlash(pSelection->GetChild("Ligne_Contenu.Jauge")))
                pGauge->SmoothGoto(Format("segment_%d", iNew).c_str());
        break;
    case LINE_PERCENT_GAUGE:
        // The value is used directly as a time on the gauge, 50 percent being time 50; FillItem
        // jumps to the frame of the same number.
        iNew = std::clamp(iValue, 0, kPercentMax);
        if (pSelection)
            if (FlashRenderer* pGauge = AsFlash(pSelection->GetChild("Ligne_Contenu.Jauge_2")))
                pGauge->SmoothGotoTime(static_cast<float>(iNew));
        break;
    case LINE_MULTIPLE:
        if (iChoices == 0)
            return false;
        iNew = std::clamp(iValue, 0, iChoices - 1);
        if (iNew != iOld && pSelection) {
            // The old choice slides out; the next drawing of the line shows the new one.
            const std::u16string sOld =
                iOld >= 0 && iOld < iChoices ? pLine->m_aChoices[static_cast<size_t>(iOld)].Resolve() : u"";
            SetText(pSelection, "Ligne_Contenu.TXT_Choix_Mult_old", sOld);
            SetText(pSelection, "Ligne_Contenu.TXT_Choix_Mult", sOld);
            pSelection->SubAutoplay("Ligne_Contenu", bTowardLower ? "choix_mult_L" : "choix_mult_R");
        }
        break;
    case LINE_VALIDATE:
    default:
        return false; // a button has no value to move
    }
    // Stored before StepValue runs the value-changed callback, which can then read the new value.
    pLine->m_iValue = iNew;
    return iNew != iOld;
}

void QorOptionsSubmenu::FillItem(HudNode* pCell, int iIndex, bool bPrevious)
{
    // iIndex is a place among the shown lines. When no line is found, as for the -1 that
    // SetSelection passes for an empty cell, the cell is left as it was.
    const Line* pLine = GetShownLine(iIndex);
    if (!pLine || !pCell)
        return;
    const bool bSelection = pCell == m_pSelectionNode.Get();
    const std::string sContent = bPrevious ? "Ligne_Contenu_P" : "Ligne_Contenu";
    if (FlashRenderer* pCellFlash = AsFlash(pCell))
        pCellFlash->AutoPlay("idle");
    SetText(pCell, sContent + ".TXT_Param_Titre", pLine->m_sTitle);
    // A button line shows its title on the button alone, the others beside their value: a
    // cell drawn before as the other kind keeps no second title.
    ShowLabel(pCell, sContent + ".TXT_Param_Titre", pLine->m_iKind != LINE_VALIDATE);
    ShowLabel(pCell, sContent + ".TXT_Btn_Titre", pLine->m_iKind == LINE_VALIDATE);

    const int iChoices = static_cast<int>(pLine->m_aChoices.size());
    const int iValue = pLine->m_iValue;
    switch (pLine->m_iKind) {
    case LINE_CHOICES:
        // A stored value may lie outside the choices; stopping here keeps a wrong index out of the
        // label names and the choice list. The title has already been drawn by then.
        if (iValue < 0 || iValue >= iChoices) {
            QMU_LOG(Brenmor::Core::LOG_ERROR, 0, "QorOptionsSubmenu::FillItem: line %d shows choice %d of %d", iIndex,
                    iValue, iChoices);
            return;
        }
        // The highlight rests at one end of a move between two choices. With 3 choices, value 0
        // shows "choix_3_select_1to2_start" and value 2 shows "choix_3_select_2to3_end"; a plain
        // cell with value 2 shows "choix_3_3".
        if (bSelection) {
            const std::string sLabel = iValue == 0
                                           ? Format("choix_%d_select_%dto%d_start", iChoices, 1, 2)
                                           : Format("choix_%d_select_%dto%d_end", iChoices, iValue, iValue + 1);
            pCell->SubAutoplay(sContent.c_str(), sLabel.c_str());
        } else {
            pCell->SubAutoplay(sContent.c_str(), Format("choix_%d_%d", iChoices, iValue + 1).c_str());
        }
        // Each number of choices has its own set of text labels: with 3 choices the first text
        // goes to "TXT_Choix_3_1".
        for (int i = 1; i <= iChoices; ++i)
            SetText(pCell, sContent + Format(".TXT_Choix_%d_%d", iChoices, i),
                    pLine->m_aChoices[static_cast<size_t>(i - 1)].Resolve(), true);
        break;
    case LINE_SEGMENT_GAUGE:
        pCell->SubAutoplay(sContent.c_str(), bSelection ? "jauge_select" : "jauge");
        if (FlashRenderer* pGauge = AsFlash(pCell->GetChild((sContent + ".Jauge").c_str())))
            pGauge->GotoLabel(Format("segment_%d", iValue).c_str());
        break;
    case LINE_PERCENT_GAUGE:
        pCell->SubAutoplay(sContent.c_str(), bSelection ? "jauge_2_select" : "jauge_2");
        if (FlashRenderer* pGauge = AsFlash(pCell->GetChild((sContent + ".Jauge_2").c_str())))
            pGauge->GotoFrame(iValue);
        // The gauge text is not kept in the line: SetGaugeText writes it into the cell's label, so
        // the highlight copies it from there.
        if (bSelection)
            if (HudNode* pLineCell = GetCell(iIndex))
                if (auto* pText = dynamic_cast<HudTextLabel*>(pLineCell->GetChild("Ligne_Contenu.TXT_Jauge")))
                    SetText(pCell, sContent + ".TXT_Jauge", pText->GetText());
        break;
    case LINE_MULTIPLE: {
        if (iValue < 0 || iValue >= iChoices) {
            QMU_LOG(Brenmor::Core::LOG_ERROR, 0, "QorOptionsSubmenu::FillItem: line %d shows choice %d of %d", iIndex,
                    iValue, iChoices);
            return;
        }
        pCell->SubAutoplay(sContent.c_str(), bSelection ? "choix_mult_R" : "choix_mult");
        const std::u16string sChoice = pLine->m_aChoices[static_cast<size_t>(iValue)].Resolve();
        // Both labels get the current choice, so the highlight's slide shows the same text
        // throughout; this also replaces the old choice that ChangeValue left in them.
        SetText(pCell, sContent + ".TXT_Choix_Mult_old", sChoice);
        SetText(pCell, sContent + ".TXT_Choix_Mult", sChoice);
        break;
    }
    case LINE_VALIDATE:
        pCell->SubAutoplay(sContent.c_str(), bSelection ? "validate_select" : "validate");
        SetText(pCell, sContent + ".TXT_Btn_Titre", pLine->m_sTitle);
        break;
    default:
        break; // an unknown kind draws nothing
    }
}
