// The controls screen's binding list: the mapping page with one line per driving action of
// the kind, captures through the binding manager and their refusals, resets.
#include "game/menu/settings/QorInputMenu.h"

#include "game/inputs/QorBindingManager.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRaceManager.h"
#include "platform/core/Log.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/input/QMUInputManager.h"

using namespace Brenmor;
using Graphics::FlashRenderer;
using Graphics::HudNode;

namespace {

// One row of the binding list: the driving action, its text key and whether the player may rebind
// it.
struct LineDecl {
    int iActionId;
    const char* pLabel;
    bool bBindable;
};

// The lines of each kind, in the order the list shows them.
const std::vector<LineDecl>& LineDecls(int iKind)
{
    static const std::vector<LineDecl> kKeyboard = {
        {100, "CONTROL_ACCELERATE", true},   {101, "CONTROL_BRAKE", true},        {102, "CONTROL_LEAN_LEFT", true},
        {103, "CONTROL_LEAN_RIGHT", true},   {113, "CONTROL_HANDBRAKE", true},    {114, "CONTROL_SHIFT_UP", true},
        {115, "CONTROL_SHIFT_DOWN", true},   {119, "CONTROL_SNAPSHOT", true},     {109, "CONTROL_RESPAWN", true},
        {120, "CONTROL_TOGGLE_DAMAGE", true}, {118, "CONTROL_TOGGLE_GHOST", true}, {105, "CONTROL_TOGGLE_VIEW", true},
        {106, "CONTROL_LOOK_BACK", true},    {107, "CONTROL_LOOK_LEFT", true},    {108, "CONTROL_LOOK_RIGHT", true},
    };
    // The pad shows the combined lean and camera rotation rows as fixed entries, while lean left
    // and right can be bound separately. On the wheel the combined rows are bindable.
    static const std::vector<LineDecl> kPad = {
        {100, "CONTROL_ACCELERATE", true},    {101, "CONTROL_BRAKE", true},        {104, "CONTROL_LEAN", false},
        {102, "CONTROL_LEAN_LEFT", true},     {103, "CONTROL_LEAN_RIGHT", true},   {113, "CONTROL_HANDBRAKE", true},
        {114, "CONTROL_SHIFT_UP", true},      {115, "CONTROL_SHIFT_DOWN", true},   {119, "CONTROL_SNAPSHOT", true},
        {109, "CONTROL_RESPAWN", true},       {120, "CONTROL_TOGGLE_DAMAGE", true}, {118, "CONTROL_TOGGLE_GHOST", true},
        {105, "CONTROL_TOGGLE_VIEW", true},   {121, "CONTROL_ROTATE_CAMERA", false},
    };
    static const std::vector<LineDecl> kWheel = {
        {100, "CONTROL_ACCELERATE", true},  {101, "CONTROL_BRAKE", true},         {104, "CONTROL_LEAN", true},
        {113, "CONTROL_HANDBRAKE", true},   {114, "CONTROL_SHIFT_UP", true},      {115, "CONTROL_SHIFT_DOWN", true},
        {119, "CONTROL_SNAPSHOT", true},    {109, "CONTROL_RESPAWN", true},       {120, "CONTROL_TOGGLE_DAMAGE", true},
        {118, "CONTROL_TOGGLE_GHOST", true}, {105, "CONTROL_TOGGLE_VIEW", true},  {121, "CONTROL_ROTATE_CAMERA", true},
    };
    // Kind 0 is the keyboard and 1 the pad; whatever else is passed gets the wheel's list.
    return iKind == 0 ? kKeyboard : iKind == 1 ? kPad : kWheel;
}

// Gives null for a missing line, a missing child or a child of another type, so callers need a
// single test.
FlashRenderer* Content(HudNode* pLine) { return pLine ? dynamic_cast<FlashRenderer*>(pLine->GetChild("Ligne_Contenu")) : nullptr; }

} // namespace

// Fills the line records of the three kinds, then builds the page and looks up its row nodes. The
// records are set first, so they are available even if the page fails to build.
int QorInputMenu::CreateMappingFlash()
{
    for (int iKind = 0; iKind < kKindCount; ++iKind) {
        const std::vector<LineDecl>& decls = LineDecls(iKind);
        // The kinds have 15, 14 and 12 rows. Entries beyond a kind's list keep their defaults. A
        // longer list must still fit kBindingLineCount, since the index is not checked here.
        for (size_t i = 0; i < decls.size(); ++i)
            m_aBindingLines[static_cast<size_t>(iKind)][i] =
                QorBindingLine{decls[i].iActionId, QorMenuTextId(decls[i].pLabel), 1, uint8_t(decls[i].bBindable)};
    }

    StrongPtr<FlashRenderer> pFlash(new FlashRenderer());
    if (const int iStatus = pFlash->CreateFromFile(kMappingFile, "LeaderboardMenuRankingInterface")) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorInputMenu::CreateMappingFlash", "Mapping page %s not built", kMappingFile);
        return iStatus;
    }
    m_pMappingFlash = pFlash;
    if (HudNode* pRoot = QMUGuiManager::GetInstance()->GetMenuRootNode())
        pRoot->AddNode(pFlash.Get());
    pFlash->Stop();
    // Emptied first because the search below stops at the first missing row. Rows after it then
    // read as null, and RefreshBindingList passes over them.
    m_apMappingLines.fill(nullptr);
    for (int i = 0; i < kBindingLineCount; ++i) {
        // The page numbers its rows from 1, so index 0 is "Ligne_1".
        const std::string sName = "Ligne_" + std::to_string(i + 1);
        HudNode* pLine = pFlash->GetDirectChild(sName.c_str());
        if (!pLine)
            break;
        m_apMappingLines[static_cast<size_t>(i)] = pLine;
        if (auto* pScene = dynamic_cast<FlashRenderer*>(pLine)) {
            pScene->Stop();
            const int iPress = QorMenuTextId("CONTROL_PRESS_NEW_BUTTON_PC");
            // The same prompt goes into both content variants of the row, so it reads the same
            // whichever one is showing.
            pScene->FillSublabel("Ligne_Contenu.TXT_PressAnyButton", iPress);
            pScene->FillSublabel("Ligne_Contenu_P.TXT_PressAnyButton", iPress);
        }
    }
    pFlash->Unlink(); // shown only while a binding list is open
    return 0;
}

// An index out of range gets a shared default record, so the returned reference is valid for
// callers that do not check first.
const QorBindingLine& QorInputMenu::GetBindingLine(int iKind, int iLine) const
{
    static const QorBindingLine kNone;
    if (iKind < 0 || iKind >= kKindCount || iLine < 0 || iLine >= kBindingLineCount)
        return kNone;
    return m_aBindingLines[static_cast<size_t>(iKind)][static_cast<size_t>(iLine)];
}

// Counts the visible lines from the top and stops at the first hidden one. Visible records
// therefore have to be contiguous from index 0; one placed after a gap could not be selected.
int QorInputMenu::GetVisibleBindingLineCount(int iKind) const
{
    int iCount = 0;
    while (iCount < kBindingLineCount && GetBindingLine(iKind, iCount).m_bVisible)
        ++iCount;
    return iCount;
}

HudNode* QorInputMenu::GetMappingLine(int iLine) const
{
    return iLine >= 0 && iLine < kBindingLineCount ? m_apMappingLines[static_cast<size_t>(iLine)] : nullptr;
}

// Moves the selection and wraps at both ends. It does nothing while a capture has an outcome still
// to be dealt with, so the selected line cannot change under an open question.
void QorInputMenu::MoveBindingSelection(int iDirection)
{
    const QorBindingManager* pBindings = QorBindingManager::s_pInstance;
    if (!pBindings)
        return;
    const int eResult = pBindings->GetCaptureResult();
    if (eResult != QorBindingManager::eResultNone && eResult != QorBindingManager::eResultCaptured)
        return;
    const int iCount = GetVisibleBindingLineCount(m_iCurrentKind);
    if (iCount <= 0)
        return;
    m_iSelectedLine = ((m_iSelectedLine + iDirection) % iCount + iCount) % iCount;
    RefreshBindingList();
}

// Rewrites all rows for the current kind. The index i walks the records and n the rows on the
// page, so hidden records leave no gap between the rows shown.
void QorInputMenu::RefreshBindingList()
{
    const QorBindingManager* pBindings = QorBindingManager::s_pInstance;
    int n = 0;
    for (int i = 0; i < kBindingLineCount; ++i) {
        const QorBindingLine& record = GetBindingLine(m_iCurrentKind, i);
        if (!record.m_bVisible)
            continue;
        HudNode* pNode = GetMappingLine(n);
        auto* pLine = dynamic_cast<FlashRenderer*>(pNode);
        if (pLine) {
            pLine->AutoPlay("mapping_idle");
            std::u16string sShown;
            // A control of -1 means the action is unbound, and its row then shows an empty
            // mapping.
            if (pBindings && pBindings->GetBinding(m_iCurrentKind, record.m_iActionId).m_iControl != -1) {
                const std::string sName = pBindings->GetBindingDisplayName(record.m_iActionId, m_iCurrentKind);
                sShown.assign(sName.begin(), sName.end());
            }
            pLine->FillSublabel("Ligne_Contenu.TXT_Mapping", sShown.c_str());
            pLine->FillSublabel("Ligne_Contenu_P.TXT_Mapping", sShown.c_str());
            if (FlashRenderer* pContent = Content(pLine)) {
                // The highlight of a new binding is played once: the mark is cleared as soon as it
                // is used, and the next refresh shows the row as selected or plain.
                if (m_iNewlyBoundLine == i) {
                    pContent->AutoPlay("mapping_new");
                    m_iNewlyBoundLine = -1;
                } else {
                    pContent->AutoPlay(n == m_iSelectedLine ? "mapping_select" : "mapping");
                }
            }
            pLine->FillSublabel("Ligne_Contenu.TXT_Mapping_Titre", record.m_iLabel);
            pLine->FillSublabel("Ligne_Contenu_P.TXT_Mapping_Titre", record.m_iLabel);
            // The title is fitted into a width of 375, so that a long translation does not run
            // into the mapping beside it.
            if (auto* pTitle = dynamic_cast<Graphics::HudTextLabel*>(pLine->GetChild("Ligne_Contenu.TXT_Mapping_Titre"))) {
                pTitle->SetMaxSize(Math::Vector2(375.f, 0.f));
                pTitle->SetFit(true);
            }
        }
        ++n;
    }
    // Rows left over from a longer list are stopped. After the wheel's 12 lines, for instance,
    // this starts at row index 12.
    for (; n < kBindingLineCount; ++n)
        if (auto* pLine = dynamic_cast<FlashRenderer*>(GetMappingLine(n)))
            pLine->Stop();
}

// Polls the binding manager and handles one outcome per call. Already used, not usable and
// captured are acted on while the capture still runs, and each stops it; a cancelled capture is
// recognised by the manager being idle.
void QorInputMenu::ManageBindingCapture()
{
    QorBindingManager* pBindings = QorBindingManager::s_pInstance;
    if (!pBindings)
        return;
    const bool bIdle = pBindings->GetCaptureState() == QorBindingManager::eCaptureIdle;
    const int eResult = pBindings->GetCaptureResult();
    if (!bIdle && eResult == QorBindingManager::eResultAlreadyUsed) {
        // The capture is stopped before the question opens. The result is not cleared here, unlike
        // in the refusal below, because the player's answer still has to settle the captured
        // control.
        pBindings->StopBindingProcess();
        constexpr int kGamePromptLayer = 1;
        Game::MessageBoxManager::GetInstance()->PopMessageBox(
            StringId("PromptBindingAlreadyUsed"),
            QorMakeGuardedCallback(m_pLife, &QorInputMenu::OnReuseBindingConfirmed, this),
            QorMakeGuardedCallback(m_pLife, &QorInputMenu::OnReuseBindingRefused, this), kGamePromptLayer);
    } else if (!bIdle && eResult == QorBindingManager::eResultNotUsable) {
        pBindings->StopBindingProcess();
        pBindings->SetCaptureResult(QorBindingManager::eResultNone);
        RefreshBindingList();
        Game::MessageBoxManager::GetInstance()->PopMessageBox(StringId("KeyNotUsable"));
    } else if (!bIdle && eResult == QorBindingManager::eResultCaptured) {
        pBindings->StopBindingProcess();
        // The mark must be set before the refresh, which reads it to choose the row's animation.
        m_iNewlyBoundLine = m_iSelectedLine;
        RefreshBindingList();
        m_bBindingsChanged = 1;
    } else if (bIdle && eResult == QorBindingManager::eResultCancelled) {
        QMU_LOG_FN(Core::LOG_INFO, 0, "QorBindingManager::StopBindingProcess", "BindingManager : Capture process stopped.");
        pBindings->SetCaptureResult(QorBindingManager::eResultNone);
        RefreshBindingList();
    }
}

// Yes to the reuse question: the manager swaps the captured control, and the bindings count as
// changed.
void QorInputMenu::OnReuseBindingConfirmed()
{
    if (QorBindingManager* pBindings = QorBindingManager::s_pInstance)
        pBindings->SwapCapturedBinding();
    m_bBindingsChanged = 1;
    RefreshBindingList();
}

// No to the reuse question: the manager drops the capture, and the changed flag is left as it was.
void QorInputMenu::OnReuseBindingRefused()
{
    if (QorBindingManager* pBindings = QorBindingManager::s_pInstance)
        pBindings->RefuseCapturedBinding();
    RefreshBindingList();
}

// Resets at once, except for a wheel without an active binding to take defaults from. The player
// is told first in that case, and the reset runs from the prompt's callback. Outside the binding
// mode the request is ignored.
void QorInputMenu::OnResetBindingsRequested()
{
    if (m_eMode != eModeBindings)
        return;
    const QMUInputManager* pInput = QMUInputManager::GetInstance();
    if (m_iCurrentKind == QorBindingManager::eKindWheel && (!pInput || !pInput->GetActiveSteeringWheelInputBinding())) {
        Game::MessageBoxManager::GetInstance()->PopMessageBox(
            StringId("NoDefaultBindingFound"), QorMakeGuardedCallback(m_pLife, &QorInputMenu::ResetBindings, this));
        return;
    }
    ResetBindings();
}

// Puts the current kind back to its defaults and passes the change on. The order matters: the
// bindings go into the profile before it is saved, and the device bindings are registered again
// before the race's vehicles are refreshed.
void QorInputMenu::ResetBindings()
{
    // Indexed by the current kind, so the selectors must keep the order keyboard, pad, wheel.
    static const int kSelectors[kKindCount] = {QorBindingManager::kResetKeyboard, QorBindingManager::kResetPad,
                                               QorBindingManager::kResetWheel};
    if (QorBindingManager* pBindings = QorBindingManager::s_pInstance) {
        pBindings->ResetToDefaults(kSelectors[m_iCurrentKind]);
        pBindings->SaveToProfile();
    }
    if (QorProfile* pProfile = QorProfile::Get())
        pProfile->AutoSave(0, true);
    if (QMUInputManager* pInput = QMUInputManager::GetInstance())
        pInput->RegisterDeviceInputBindings();
    if (QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance)
        pRaces->RefreshVehiclesAfterInputChange();
    RefreshBindingList();
}
