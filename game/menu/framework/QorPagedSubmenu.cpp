/*
 * Shows lines of choices in the list scene's cells and its highlight, with a row of pager dots
 * counting the selected line's choices. Create builds the base submenu first, then the dot row and
 * the Flash resource the dots are made from. Left and right go through ChangeChoice, which stores
 * the new index and redraws through FillItem, where nearly all the drawing is done. The line's
 * selected choice is the state behind every drawing, so it has to be written between drawing the
 * old content and drawing the new one. Dots are kept in a pool and attached to the row only as the
 * highlight needs them.
 */
#include "game/menu/framework/QorPagedSubmenu.h"

#include "game/menu/framework/QorNavigationMenu.h"
#include "game/sound/QorMenuSoundPlayer.h"
#include "platform/core/Log.h"
#include "platform/gui/HudWidgets.h"

#include <algorithm>
#include <cstdio>

using Brenmor::Graphics::FlashRenderer;
using Brenmor::Graphics::FlashRendererPtr;
using Brenmor::Graphics::HudNode;
using Brenmor::Graphics::HudPanel;
using Brenmor::Graphics::HudStack;
using Brenmor::Graphics::HudTextLabel;

namespace {

// Width of the pager row's end pieces, HUD units.
constexpr float kDotEndWidth = 5.f;

// Null for a null node as well as for one that is not a Flash scene, so a failed GetChild can be
// passed straight in.
FlashRenderer* AsFlash(HudNode* pNode) { return dynamic_cast<FlashRenderer*>(pNode); }

// Plays a label on the node at the path when it is a Flash scene; a missing one is skipped
// quietly: scenes of some lists leave optional parts out.
void PlayIfPresent(HudNode* pNode, const std::string& sPath, const char* pLabel)
{
    if (FlashRenderer* pFlash = AsFlash(pNode->GetChild(sPath.c_str())))
        pFlash->AutoPlay(pLabel);
}

void SetTextIfPresent(HudNode* pNode, const std::string& sPath, const std::u16string& sText)
{
    // One cast covers both cases: a missing node and a node that is not a text label are skipped
    // alike.
    if (auto* pLabel = dynamic_cast<HudTextLabel*>(pNode->GetChild(sPath.c_str())))
        pLabel->SetText(sText);
}

// The cells are shared by every submenu of the list scene: the texts another submenu left
// in the cell's element layers are emptied, so only this line's element shows a value.
void ClearOtherElementTexts(HudNode* pCell, const std::string& sContent, const std::string& sElementText)
{
    HudNode* pContent = pCell->GetChild(sContent.c_str());
    if (!pContent)
        return;
    for (const Brenmor::Graphics::HudNodePtr& pChild : pContent->GetChildren()) {
        auto* pLabel = dynamic_cast<HudTextLabel*>(pChild.Get());
        // rfind with position 0 can only match at the start, so this is a prefix test. With
        // "TXT_Vehicule" kept, a "TXT_Content" sibling is emptied too, which is why FillItem calls
        // this before it writes any text.
        if (pLabel && pLabel->GetName().rfind("TXT_", 0) == 0 && pLabel->GetName() != sElementText)
            pLabel->SetText(u"");
    }
}

} // namespace

QorPagedSubmenu::QorPagedSubmenu() = default;

// The dots leave the row while m_pDotStack is still set, since ClearDots compares each dot's
// parent with it; only then is the row itself unlinked and released.
QorPagedSubmenu::~QorPagedSubmenu()
{
    ClearDots();
    m_aDots.clear();
    if (m_pDotStack)
        m_pDotStack->Unlink();
    m_pDotStack.Reset();
    m_pDotRightEnd.Reset();
    m_dotDesc.pResource.Reset();
    m_aLines.clear();
}

// The value starts at -1; a caller that needs its own value writes it into the returned choice.
QorPagedSubmenu::Choice QorPagedSubmenu::MakeChoice(const std::u16string& sLabel, const std::string& sSkinset,
                                                    const std::string& sTexture, int iKind)
{
    Choice choice;
    choice.m_sLabel = sLabel;
    choice.m_sSkinset = sSkinset;
    choice.m_sTexture = sTexture;
    choice.m_iKind = iKind;
    choice.m_iValue = -1;
    return choice;
}

const QorPagedSubmenu::Line* QorPagedSubmenu::GetLine(int iLine) const
{
    // Null for a negative index, one past the end, or any index into an empty list. The methods
    // here rely on this check instead of testing m_iSelected themselves.
    return iLine >= 0 && iLine < GetItemCount() ? &m_aLines[static_cast<size_t>(iLine)] : nullptr;
}

QorPagedSubmenu::Line* QorPagedSubmenu::GetLine(int iLine)
{
    return iLine >= 0 && iLine < GetItemCount() ? &m_aLines[static_cast<size_t>(iLine)] : nullptr;
}

int QorPagedSubmenu::Create(QorNavigationMenu* pOwner, HudNode* pRoot)
{
    if (pOwner)
        if (const int iStatus = pOwner->PreloadSkinset(kInputsSkinset))
            return iStatus;
    // Has to come before the pager row, which is hung under the highlight read from
    // m_pSelectionNode below.
    if (const int iStatus = QorNavigationSubmenu::Create(pOwner, pRoot))
        return iStatus;

    QorHudStackDesc stackDesc;
    stackDesc.sName = "SelectionStack";
    stackDesc.eStackingPivot = Brenmor::Graphics::PIVOT_LEFT;
    stackDesc.eStackingPivot2 = Brenmor::Graphics::PIVOT_CENTER;
    stackDesc.fSpacing = 16.f;
    m_pDotStack = Brenmor::StrongPtr<HudStack>(new HudStack());
    if (const int iStatus = m_pDotStack->Create(stackDesc))
        return iStatus;
    // A highlight without "Etapes" is not an error: the row is still built and filled, but stays
    // unattached, and Create goes on.
    HudNode* pPlace = m_pSelectionNode ? m_pSelectionNode->GetDirectChild("Etapes") : nullptr;
    if (pPlace)
        pPlace->AddNode(m_pDotStack.Get());
    else
        QMU_LOG(Brenmor::Core::LOG_WARNING, 0, "QorPagedSubmenu::Create: the selection has no \"Etapes\"; no pager dots");

    // The row's end pieces: a stretched piece with its rounded corner on each side, and the
    // background behind the dots.
    const Brenmor::Graphics::HudCoords endSize(kDotEndWidth, 0.f, 0.f, 1.f);
    HudPanel* pLeft = m_pDotStack->AddSkin("BackgroundLeft", kBackgroundSkinset, "Etape_C",
                                           Brenmor::Graphics::HC_HUDCOORDS_0, Brenmor::Graphics::PIVOT_LEFT,
                                           Brenmor::Graphics::PIVOT_LEFT);
    HudPanel* pLeftCorner = pLeft ? pLeft->AddSkin("Corner", kBackgroundSkinset, "Etape_G",
                                                   Brenmor::Graphics::HC_HUDCOORDS_0, Brenmor::Graphics::PIVOT_RIGHT,
                                                   Brenmor::Graphics::PIVOT_RIGHT)
                                  : nullptr;
    HudPanel* pRight = m_pDotStack->AddSkin("BackgroundRight", kBackgroundSkinset, "Etape_C",
                                            Brenmor::Graphics::HC_HUDCOORDS_0, Brenmor::Graphics::PIVOT_LEFT,
                                            Brenmor::Graphics::PIVOT_LEFT);
    HudPanel* pRightCorner = pRight ? pRight->AddSkin("Corner", kBackgroundSkinset, "Etape_D",
                                                      Brenmor::Graphics::HC_HUDCOORDS_0, Brenmor::Graphics::PIVOT_LEFT,
                                                      Brenmor::Graphics::PIVOT_LEFT)
                                    : nullptr;
    HudPanel* pBackground = m_pDotStack->AddSkin("SubmenuSelectionDotBackground", kBackgroundSkinset, "Etape_C",
                                                 Brenmor::Graphics::HC_HUDCOORDS_0, Brenmor::Graphics::PIVOT_LEFT,
                                                 Brenmor::Graphics::PIVOT_LEFT);
    // A corner is null whenever its end piece is, so testing the two corners also covers pLeft and
    // pRight, which are dereferenced right after.
    if (!pLeftCorner || !pRightCorner || !pBackground) {
        QMU_LOG(Brenmor::Core::LOG_ERROR, 0, "QorPagedSubmenu::Create: %s lacks the pager pieces Etape_C/G/D",
                kBackgroundSkinset);
        return Brenmor::Graphics::HUD_STATUS_FAILED;
    }
    pLeft->SetSize(endSize);
    pRight->SetSize(endSize);
    // Kept because FillItem adds this piece again after every new set of dots.
    m_pDotRightEnd = Brenmor::StrongPtr<HudNode>(pRight);
    // The background was added after the right end, so the end is added once more to give the
    // order left, background, right.
    m_pDotStack->AddNode(pRight); // the right end stays last in the row

    // One descriptor serves every dot; EnsureDotCount makes none while its resource is null. The
    // load status is Create's own result.
    m_dotDesc.sName = "SubmenuSelectionDot";
    return Brenmor::Graphics::GetFlashResourceManager()->Load(kDotFlash, m_dotDesc.pResource);
}

// Only stores the list and the selection: nothing is drawn and the index is not clamped. With an
// index outside the list GetLine returns null, and the moves then do nothing.
void QorPagedSubmenu::SetLines(const std::vector<Line>& aLines, int iSelectedLine)
{
    m_aLines = aLines;
    m_iSelected = iSelectedLine;
}

// The line's lock bits are kept and applied to the new choices, so new locks must be in place
// before this call. Locks {1, 1, 0} with three choices select choice 2; locks {1} with two choices
// select choice 1. The change callback is not invoked.
void QorPagedSubmenu::SetLineChoices(int iLine, const std::vector<Choice>& aChoices)
{
    Line* pLine = GetLine(iLine);
    if (!pLine) {
        QMU_LOG(Brenmor::Core::LOG_ERROR, 0, "QorPagedSubmenu::SetLineChoices: no line %d (%d lines)", iLine,
                GetItemCount());
        return;
    }
    pLine->m_aChoices = aChoices;
    // The first choice not locked; a choice past the end of the lock list has no lock. With
    // every choice locked the line still shows its first one.
    pLine->m_iSelectedChoice = 0;
    for (size_t i = 0; i < pLine->m_aChoices.size(); ++i) {
        if (i >= pLine->m_abLocked.size() || !pLine->m_abLocked[i]) {
            pLine->m_iSelectedChoice = static_cast<int>(i);
            break;
        }
    }
    RefreshItem(iLine);
}

void QorPagedSubmenu::RefreshItem(int iLine)
{
    if (!GetLine(iLine)) {
        QMU_LOG(Brenmor::Core::LOG_ERROR, 0, "QorPagedSubmenu::RefreshItem: no line %d (%d lines)", iLine,
                GetItemCount());
        return;
    }
    const int iCell = iLine - GetFirstVisible(m_iSelected) + 1;
    if (iCell >= 1 && iCell <= GetCellCount() - 2)
        if (HudNode* pCell = GetCell(iCell))
            FillItem(pCell, iLine, false);
    if (iLine == m_iSelected && m_pSelectionNode) {
        FillItem(m_pSelectionNode.Get(), iLine, false);
        // The same label ChangeChoice plays when the choice stays put, so a refresh does not start
        // the left or right slide.
        m_pSelectionNode->AutoPlay("gauche_end");
    }
}

// The pool never shrinks: dots beyond the current line's count stay in m_aDots, outside the row,
// for a longer line later. After a failure it is shorter than asked, so callers must check its
// size.
void QorPagedSubmenu::EnsureDotCount(int iCount)
{
    while (static_cast<int>(m_aDots.size()) < iCount) {
        FlashRendererPtr pDot(new FlashRenderer());
        if (!m_dotDesc.pResource || pDot->Create(m_dotDesc) != 0) {
            QMU_LOG(Brenmor::Core::LOG_ERROR, 0, "QorPagedSubmenu::EnsureDotCount: cannot make pager dot %d",
                    static_cast<int>(m_aDots.size()));
            return;
        }
        m_aDots.push_back(pDot);
    }
}

// Only unlinks; the dots remain in m_aDots for reuse. The parent test skips pooled dots that are
// not in the row.
void QorPagedSubmenu::ClearDots()
{
    for (FlashRendererPtr& pDot : m_aDots)
        if (pDot && m_pDotStack && pDot->GetParent() == m_pDotStack.Get())
            pDot->Unlink();
}

Brenmor::StringId QorPagedSubmenu::GetWantedCamera() const
{
    const Line* pLine = GetLine(m_iSelected);
    if (pLine && !pLine->m_sWantedCamera.IsEmpty())
        return pLine->m_sWantedCamera;
    return m_sWantedCamera;
}

// Draws line iIndex into a cell or the highlight. bPrevious selects the sliding twin's nodes
// ("ContenuP", "TXT_TitreP") but not another choice: the content always comes from the line's
// current m_iSelectedChoice, so the caller decides what "previous" means by when it calls.
void QorPagedSubmenu::FillItem(HudNode* pCell, int iIndex, bool bPrevious)
{
    if (!pCell)
        return;
    FlashRenderer* pCellFlash = AsFlash(pCell);
    const Line* pLine = GetLine(iIndex);
    if (!pLine) {
        if (pCellFlash)
            pCellFlash->Stop();
        return;
    }
    if (pCellFlash)
        pCellFlash->AutoPlay("idle");

    // The dots and arrows belong to the highlight alone, so they are updated only for this node,
    // and not in its bPrevious pass, which draws the content sliding away.
    const bool bSelection = pCell == m_pSelectionNode.Get();
    const std::string sContent = bPrevious ? "ContenuP" : "Contenu";
    const std::string sAnimation = pLine->m_sAnimationName + (bSelection ? "_S" : "");
    const std::string sContentLabel = sContent + ".TXT_Content";
    const std::string sTitleLabel = bPrevious ? "TXT_TitreP" : "TXT_Titre";
    // With the default element these paths are "Contenu.Vehicule" for the picture and
    // "Contenu.TXT_Vehicule" for the text.
    const std::string sElement = sContent + "." + pLine->m_sElementName;
    ClearOtherElementTexts(pCell, sContent, "TXT_" + pLine->m_sElementName);

    if (pLine->m_aChoices.empty()) {
        if (bSelection && !bPrevious) {
            ClearDots();
            if (m_pDotStack)
                m_pDotStack->SetVisible(false);
            pCell->StopSubFlash("FlecheD");
            pCell->StopSubFlash("FlecheG");
        }
        if (pCell->GetChild(sElement.c_str())) {
            // Cleared even when the line has no picture of its own, because the cell may still
            // hold the one from the line it showed before.
            pCell->ClearDummy(sElement.c_str());
            if (!pLine->m_sSkinset.empty() && !pLine->m_sTexture.empty())
                pCell->AddSkin(sElement.c_str(), pLine->m_sSkinset.c_str(), pLine->m_sTexture.c_str(),
                               Brenmor::Graphics::HC_HUDCOORDS_1, Brenmor::Graphics::PIVOT_TOP_LEFT,
                               Brenmor::Graphics::PIVOT_TOP_LEFT);
        }
        pCell->SubAutoplay(sContent.c_str(), sAnimation.c_str());
        SetTextIfPresent(pCell, sContentLabel, u"");
        SetTextIfPresent(pCell, sTitleLabel, pLine->m_sTitle);
        return;
    }

    const int iChoiceCount = static_cast<int>(pLine->m_aChoices.size());
    const int iChoice = pLine->m_iSelectedChoice;
    if (iChoice < 0 || iChoice >= iChoiceCount) {
        // A selected choice past the list is never read; the line shows its title only.
        QMU_LOG(Brenmor::Core::LOG_ERROR, 0, "QorPagedSubmenu::FillItem: line %d selects choice %d of %d", iIndex,
                iChoice, iChoiceCount);
        SetTextIfPresent(pCell, sTitleLabel, pLine->m_sTitle);
        return;
    }
    const Choice& choice = pLine->m_aChoices[static_cast<size_t>(iChoice)];

    if (bSelection && !bPrevious) {
        // Every dot is taken out first, so that those added below follow in choice order and none
        // is left over from a line with more choices.
        ClearDots();
        EnsureDotCount(iChoiceCount);
        // EnsureDotCount may have stopped early; the smaller count keeps the loop inside the pool.
        const int iDots = std::min(iChoiceCount, static_cast<int>(m_aDots.size()));
        for (int i = 0; i < iDots && m_pDotStack; ++i) {
            // An earlier line without choices, or a tyre gauge, may have left the row hidden.
            m_pDotStack->SetVisible(true);
            FlashRenderer* pDot = m_aDots[static_cast<size_t>(i)].Get();
            m_pDotStack->AddNode(pDot);
            const bool bLocked = static_cast<size_t>(i) < pLine->m_abLocked.size() && pLine->m_abLocked[static_cast<size_t>(i)];
            // Selection wins over the lock mark. Three choices with choice 1 selected and locks
            // {0, 0, 1} give "base_end", "selection", "locked".
            pDot->AutoPlay(i == iChoice ? "selection" : bLocked ? "locked" : "base_end");
        }
        if (m_pDotStack && m_pDotRightEnd) {
            // The dots were appended after the right end, so it is added again to close the row
            // before the layout is computed.
            m_pDotStack->AddNode(m_pDotRightEnd.Get());
            m_pDotStack->Layout();
        }
        pCell->SubAutoplay("FlecheG", "idle");
        pCell->SubAutoplay("FlecheD", "idle");
    }
    SetTextIfPresent(pCell, sContent + ".TXT_" + pLine->m_sElementName, choice.m_sLabel);

    if (!choice.m_sSkinset.empty() && !choice.m_sTexture.empty()) {
        pCell->SubAutoplay(sContent.c_str(), sAnimation.c_str());
        // Some contents have no node named after the element itself; the picture then goes to the
        // "_Fond" one, if there is one.
        const std::string sDummy = pCell->GetChild(sElement.c_str()) ? sElement : sElement + "_Fond";
        if (pCell->GetChild(sDummy.c_str())) {
            pCell->ClearDummy(sDummy.c_str());
            pCell->AddSkin(sDummy.c_str(), choice.m_sSkinset.c_str(), choice.m_sTexture.c_str(),
                           Brenmor::Graphics::HC_HUDCOORDS_1, Brenmor::Graphics::PIVOT_TOP_LEFT,
                           Brenmor::Graphics::PIVOT_TOP_LEFT);
        }
        SetTextIfPresent(pCell, sContentLabel, u"");
    } else {
        // Without a picture the label stands in for it in "TXT_Content", besides the element text
        // already written above.
        pCell->SubAutoplay(sContent.c_str(), "idle");
        SetTextIfPresent(pCell, sContentLabel, choice.m_sLabel);
    }

    SetTextIfPresent(pCell, sTitleLabel, pLine->m_sTitle);

    // Comes after the common drawing because it overrides part of it: a gauge choice without a
    // picture has just been set to "idle" with its label in "TXT_Content", and both are replaced
    // here.
    if (choice.m_iKind == CHOICE_TYRE_GAUGE) {
        pCell->SubAutoplay(sContent.c_str(), sAnimation.c_str());
        SetTextIfPresent(pCell, sContentLabel, u"");
        char acLabel[32];
        // The label counts choices from 1: the second of three gives "Pneus3_2".
        std::snprintf(acLabel, sizeof(acLabel), "Pneus%d_%d", iChoiceCount, iChoice + 1);
        for (const char* pPart : {".JaugePneus.Barre", ".JaugePneus.Nom"}) {
            if (FlashRenderer* pFlash = AsFlash(pCell->GetChild((sContent + pPart).c_str()))) {
                // Only the highlight moves smoothly to the new gauge position; an ordinary cell
                // jumps to it.
                if (bSelection)
                    pFlash->SmoothGoto(acLabel);
                else
                    pFlash->GotoLabel(acLabel);
            }
        }
        PlayIfPresent(pCell, sContent + ".Piece", "tyres_b");
        PlayIfPresent(pCell, sContent + ".Pieces_Ombres", "tyres_b");
        PlayIfPresent(pCell, sContent + ".JaugePneus", bSelection ? "selection" : "idle");
        SetTextIfPresent(pCell, "Contenu.JaugePneus.Nom.TXT_Pneu", choice.m_sLabel);
        if (m_pDotStack)
            m_pDotStack->SetVisible(false);
    }
}

// Locks are not looked at, so paging can stop on a locked choice. A line with a single choice
// wraps back onto itself and returns false, with no callback.
bool QorPagedSubmenu::ChangeChoice(int iChoice)
{
    Line* pLine = GetLine(m_iSelected);
    if (!pLine || pLine->m_aChoices.empty())
        return false;
    const int iCount = static_cast<int>(pLine->m_aChoices.size());
    const int iOld = pLine->m_iSelectedChoice;
    // The inner remainder can be negative in C++, hence the added count. With three choices, -1
    // gives -1, then 2, and stays 2; 3 gives 0.
    const int iNew = ((iChoice % iCount) + iCount) % iCount; // wraps both ways
    const bool bLeft = iNew < iOld;
    if (iNew == iOld) {
        if (m_pSelectionNode)
            m_pSelectionNode->AutoPlay("gauche_end");
        return false;
    }
    // Must run before the new index is stored: FillItem reads the line's selected choice, and the
    // twin has to show the old one.
    if (m_pSelectionNode)
        FillItem(m_pSelectionNode.Get(), m_iSelected, true);
    pLine->m_iSelectedChoice = iNew;
    // the line's own cell shows the new choice as well as the highlight over it: once the
    // highlight moves on, the cell is what the player reads
    const int iCell = m_iSelected - GetFirstVisible(m_iSelected) + 1;
    if (iCell >= 1 && iCell <= GetCellCount() - 2)
        if (HudNode* pCell = GetCell(iCell))
            FillItem(pCell, m_iSelected, false);
    if (m_pSelectionNode) {
        FillItem(m_pSelectionNode.Get(), m_iSelected, false);
        // The tyre gauge already moves by itself in FillItem, so the highlight goes straight to
        // the end label instead of playing the slide.
        if (pLine->m_aChoices[static_cast<size_t>(iNew)].m_iKind == CHOICE_TYRE_GAUGE)
            m_pSelectionNode->GotoLabel(bLeft ? "gauche_end" : "droite_end");
        else
            m_pSelectionNode->AutoPlay(bLeft ? "gauche" : "droite");
    }
    // Invoked last, so a callback that reads the line finds the new choice already stored and
    // drawn.
    if (pLine->m_pChangeCallback)
        pLine->m_pChangeCallback->Invoke();
    return true;
}

void QorPagedSubmenu::MoveLeft()
{
    const Line* pLine = GetLine(m_iSelected);
    if (!pLine)
        return;
    // The sound depends on a real change, so a line with one choice or none stays silent.
    if (ChangeChoice(pLine->m_iSelectedChoice - 1))
        QorMenuSoundPlayer::Play(QorMenuSoundPlayer::s_pInstance, QorGuiSound::SecondaryMove);
}

void QorPagedSubmenu::MoveRight()
{
    const Line* pLine = GetLine(m_iSelected);
    if (!pLine)
        return;
    if (ChangeChoice(pLine->m_iSelectedChoice + 1))
        QorMenuSoundPlayer::Play(QorMenuSoundPlayer::s_pInstance, QorGuiSound::SecondaryMove);
}

// For a line without choices m_pChangeCallback acts as the closing callback and the base Validate
// is not run. Other lines, and a selection outside the list, go to the base; a locked choice is
// not held back here.
void QorPagedSubmenu::Validate()
{
    const Line* pLine = GetLine(m_iSelected);
    if (pLine && pLine->m_aChoices.empty()) {
        QorMenuSoundPlayer::Play(QorMenuSoundPlayer::s_pInstance, QorGuiSound::Valid);
        Close(pLine->m_pChangeCallback);
        return;
    }
    QorNavigationSubmenu::Validate();
}
