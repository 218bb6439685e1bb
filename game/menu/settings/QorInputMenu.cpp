// The controls screen: its device list, its modes and the menu's own inputs.
#include "game/menu/settings/QorInputMenu.h"

#include "game/app/QorGameEngine.h"
#include "game/inputs/QorBindingManager.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/menu/framework/QorPopBackCallback.h"
#include "game/profile/QorProfile.h"
#include "game/sound/QorMenuSoundPlayer.h"
#include "platform/core/Log.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/input/InputManager.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/locale/LocaleManager.h"

#include <cmath>
#include <cstdio>
#include <cstring>

using namespace Brenmor;

namespace {

constexpr int kFamilyPad = Input::DEVICE_FAMILY_PAD;
constexpr int kFamilyWheel = Input::DEVICE_FAMILY_STEERING_WHEEL;
constexpr int kFamilyAddon = Input::DEVICE_FAMILY_ADDON;

// With no input manager this answers 0, so callers treat a missing input layer like no device
// connected: Open then lists the keyboard and the wheel entry and nothing else.
int ControllerCount(int iFamily)
{
    Input::InputManager* pInput = Input::InputManager::GetInstance();
    return pInput ? pInput->GetDriver().GetControllerCount(static_cast<uint32_t>(iFamily)) : 0;
}

std::u16string Text(const char* pKey) { return QorMenuText(pKey); }

} // namespace

QorInputMenu::QorInputMenu()
{
    m_iTitle = QorMenuTextId("MAIN_OPTIONSEXTRAS_OPTIONS_CONTROLLER");
    SetDepthLevel(2);
    ResetDetectionState();
}

QorInputMenu::~QorInputMenu()
{
    m_pLife.reset(); // prompts still shown find the menu gone
    // Passing false skips LeavePage, so no profile save is started while the menu is being
    // destroyed.
    EndPendingWork(false); // a menu deleted unclosed (its level going) leaves no capture running
    for (auto& pPicture : m_apDevicePictures)
        if (pPicture)
            pPicture->Unlink();
    // The pages are members and outlive this body, so their callbacks are cleared first; nothing
    // they do during their own destruction can then call into the menu.
    for (QorOptionsSubmenu& page : m_aPages) {
        page.SetValueChangedCallback(nullptr);
        page.SetCallbacks(nullptr, nullptr, nullptr, nullptr);
    }
    m_PeripheralPage.SetValueChangedCallback(nullptr);
    m_PeripheralPage.SetCallbacks(nullptr, nullptr, nullptr, nullptr);
    if (m_pMappingFlash)
        m_pMappingFlash->Unlink();
    if (m_pAxisPanel)
        m_pAxisPanel->Unlink();
}

Brenmor::StringId QorInputMenu::GetWantedCamera() const
{
    // over a paused stage the pause options give the menu no camera
    if (m_abFlags[0])
        return QorNavigationMenu::GetWantedCamera();
    return Brenmor::StringId(kWantedCamera);
}

int QorInputMenu::Create(const char* pTableName, const char* pLuaFile)
{
    m_iTitle = QorMenuTextId("MAIN_OPTIONSEXTRAS_OPTIONS_CONTROLLER");
    m_pCancelCallback = Brenmor::CallbackPtr(new QorPopBackCallback());
    // Fills m_aAllItems, the full set of entries. Open copies the ones that apply into m_aItems,
    // so this has to have run before the first Open.
    BuildItems();
    // Here and below, a nonzero status stops the sequence and is returned as it is, which leaves
    // the later parts of the menu unbuilt.
    if (const int iStatus = QorNavigationMenu::Create(pTableName, pLuaFile))
        return iStatus;
    m_aItems.clear(); // the list is the connected devices', built at Open
    if (const int iStatus = CreateMappingFlash())
        return iStatus;
    BindInput(kInputReset, QorMakeGuardedCallback(m_pLife, &QorInputMenu::OnResetBindingsRequested, this));
    if (const int iStatus = CreatePeripheralPage())
        return iStatus;
    for (int iKind = 0; iKind < kKindCount; ++iKind)
        if (const int iStatus = CreateParametersPage(iKind))
            return iStatus;
    // Success here does not prove that the pages stand on the panel, since the panel may not exist
    // yet. Open tries again, and m_bPageScenesBuilt tells OpenPage whether it has happened.
    if (const int iStatus = CreatePageScenes())
        return iStatus;
    if (const int iStatus = CreateAxisDetectionPanel())
        return iStatus;
    SetLegend(nullptr, "GUI_BACK", "MENU_INPUT_CHOOSE_DEVICE");
    return CreateDevicePictures();
}

void QorInputMenu::BuildItems()
{
    struct Entry {
        const char* pTitle;
        const char* pTip;
        QorMenuEntryId::Value eLock;
        void (QorInputMenu::*pAction)();
    };
    // Row order must follow the Item enum, because row i fills m_aAllItems[i] and Open picks
    // entries by role. Row 2, for example, is eItemPad and opens the pad page. The keyboard, pad
    // and wheel rows must also stay next to each other, as OnSelectionChanged gets the kind by
    // subtracting eItemKeyboard.
    static const Entry kEntries[eItemCount] = {
        {"MENU_CONTROLS_CONTROLLERS", "MENU_INPUT_CHOOSE_DEVICE", QorMenuEntryId::eMenuEntryUndef,
         &QorInputMenu::OpenPeripheralPage},
        {"CONTROLLER_KEYBOARD", "MENU_INPUT_PARAMETERS_TIPS", QorMenuEntryId::eMenuInputItemKeyboard,
         &QorInputMenu::OpenKeyboardPage},
        {"CONTROLLER_PAD", "MENU_INPUT_PARAMETERS_TIPS", QorMenuEntryId::eMenuInputItemPad, &QorInputMenu::OpenPadPage},
        {"CONTROLLER_STEERING_WHEEL", "MENU_INPUT_PARAMETERS_TIPS", QorMenuEntryId::eMenuInputItemSteeringWheel,
         &QorInputMenu::OpenWheelPage},
        {"AXIS_DETECTION_TITLE", "AXIS_DETECTION_MENU_TOOLTIP", QorMenuEntryId::eMenuEntryUndef,
         &QorInputMenu::StartSteeringWheelAxisDetection},
    };
    for (int i = 0; i < eItemCount; ++i) {
        QorNavigationMenuItem& item = m_aAllItems[static_cast<size_t>(i)];
        item.m_iTitle = QorMenuTextId(kEntries[i].pTitle);
        item.m_iInformation = QorMenuTextId(kEntries[i].pTip);
        item.m_eLockId = QorMenuEntryId(kEntries[i].eLock);
        // The callback is tied to m_pLife, which the destructor resets before anything else, so an
        // entry's action is bound to the menu's lifetime.
        item.m_pCallback = QorMakeGuardedCallback(m_pLife, kEntries[i].pAction, this);
    }
}

void QorInputMenu::OpenPage(QorOptionsSubmenu& page)
{
    // Validate has already switched to eModeParameters when a device's action gets here. Without a
    // page to show, the mode must go back to the device list, or the next inputs would be handled
    // for a page that is not open.
    if (!m_bPageScenesBuilt) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorInputMenu::OpenPage", "The options panel is missing: no page to open");
        ShowDeviceList();
        return;
    }
    PlayOpenAnimation(&page);
}

// The index is the device kind: 0 keyboard, 1 pad, 2 wheel, the same numbering m_iCurrentKind and
// m_apDevicePictures use.
void QorInputMenu::OpenKeyboardPage() { OpenPage(m_aPages[0]); }
void QorInputMenu::OpenPadPage() { OpenPage(m_aPages[1]); }
void QorInputMenu::OpenWheelPage() { OpenPage(m_aPages[2]); }
void QorInputMenu::OpenPeripheralPage() { OpenPage(m_PeripheralPage); }

// A position does not identify an entry, because the list depends on what is connected. With a pad
// alone, position 0 is eItemKeyboard; with a pad and a wheel it is eItemPeripheral. A negative
// index also gives eItemCount, which the switches on the role send to their default case.
int QorInputMenu::GetItemRole(int iIndex) const
{
    return iIndex >= 0 && iIndex < static_cast<int>(m_aiShownItems.size()) ? m_aiShownItems[static_cast<size_t>(iIndex)]
                                                                            : eItemCount;
}

void QorInputMenu::Open()
{
    // A failure is logged and the menu still opens; OpenPage later refuses to open a page that was
    // not built.
    if (const int iStatus = CreatePageScenes())
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorInputMenu::Open", "Option pages not built (0x%x)", iStatus);
    const bool bPad = ControllerCount(kFamilyPad) != 0;
    const bool bWheel = ControllerCount(kFamilyWheel) != 0;
    const bool bAddon = ControllerCount(kFamilyAddon) != 0;
    m_aItems.clear();
    m_aiShownItems.clear();
    // Both vectors grow together, so index i in m_aItems and in m_aiShownItems is the same entry.
    // Adding to one alone would make GetItemRole answer for the wrong line.
    auto add = [this](int eItem) {
        m_aItems.push_back(m_aAllItems[static_cast<size_t>(eItem)]);
        m_aiShownItems.push_back(eItem);
    };
    // The preferred controller is a choice between pad and wheel, so the entry appears when both
    // are there.
    if (bPad && bWheel)
        add(eItemPeripheral);
    add(eItemKeyboard);
    if (bPad)
        add(eItemPad);
    add(eItemWheel);
    // back() is the wheel entry just added, so this has to come before the axis detection entry is
    // appended. It changes the copy in the list; m_aAllItems keeps its callback for an Open with a
    // wheel connected. Validate ignores an entry without a callback.
    if (!bWheel)
        m_aItems.back().m_pCallback = nullptr; // no wheel: its page has nothing to set
    if (bWheel || bAddon)
        add(eItemAxisDetection);

    // The rotation line shows the wheel's rotation when the wheel tells it, else is left out.
    const int iRotationLine = ParameterLine(QorBindingManager::eKindWheel, 11);
    // ParameterLine gives -1 when the wheel page has no line for this parameter, and -1 must not
    // reach the array index below.
    if (iRotationLine >= 0) {
        QorOptionsSubmenu& wheelPage = m_aPages[QorBindingManager::eKindWheel];
        Input::InputDriver* pDriver = Driver();
        const bool bReadable = pDriver && pDriver->CanReadWheelRotation();
        // The lines are handed back as a whole array, so the current ones are copied, one m_bShown
        // flag is changed and the set is put back. GetLine returning null ends the copy.
        std::vector<QorOptionsSubmenu::Line> aLines;
        for (int i = 0; const QorOptionsSubmenu::Line* pLine = wheelPage.GetLine(i); ++i)
            aLines.push_back(*pLine);
        aLines[static_cast<size_t>(iRotationLine)].m_bShown = bReadable ? 1 : 0;
        wheelPage.SetLines(aLines);
        if (bReadable) {
            // A 64-bit long needs at most 20 characters and the terminator, so 24 is enough. A
            // ratio of 0.5 on a 900-degree wheel gives "450".
            char acText[24];
            // where the wheel is set now, not its full range (the driver keeps it as a ratio:
            // to the nearest degree)
            std::snprintf(acText, sizeof(acText), "%ld",
                          std::lround(static_cast<double>(pDriver->GetWheelRotation()) *
                                      static_cast<double>(pDriver->GetWheelRotationDegrees())));
            // Widening char by char is correct here because the text holds nothing but ASCII
            // digits and perhaps a minus sign.
            wheelPage.SetGaugeText(iRotationLine, std::u16string(acText, acText + std::strlen(acText)));
        }
    }
    RefreshGaugesFromProfile();
    QorNavigationMenu::Open();
    const QorProfile* pProfile = QorProfile::Get();
    // Choice 1 is the wheel. Any other stored family, or no profile at all, shows as choice 0.
    const int iChoice = pProfile && pProfile->GetRecord().m_uInputFamily == kFamilyWheel ? 1 : 0;
    QorOptionsSubmenu::SetLineValue(0, iChoice, &m_PeripheralPage);
    ShowDeviceList();
    m_bBindingsChanged = 0;
    // ShowDeviceList ends by setting the general device legend whatever is selected. This second
    // call puts back the legend of the selected entry, for example GUI_VALIDATE on the preferred
    // controller line.
    OnSelectionChanged();
}

void QorInputMenu::Close()
{
    if (Graphics::HudNode* pFlash = QorNavigationMenu::GetNavigationFlash())
        pFlash->Unlink();
    // Runs with bLeavePage true, so bindings changed in an open binding list are saved before the
    // base class closes.
    EndPendingWork();
    if (m_pMappingFlash)
        m_pMappingFlash->Stop();
    QorNavigationMenu::Close();
}

bool QorInputMenu::IsOwnPromptShown() const
{
    Game::MessageBoxManager* pBoxes = Game::MessageBoxManager::GetInstance();
    for (int iLayer = 0; iLayer < Game::MessageBoxManager::kLayerCount; ++iLayer) {
        const QMUMessageBoxContainer* pBox = pBoxes->GetMessageBox(iLayer);
        if (pBox && pBox->IsShown() && IsOwnPrompt(pBox->GetId()))
            return true;
    }
    return false;
}

bool QorInputMenu::IsOwnPrompt(const StringId& sId)
{
    // Prompts are recognised by id alone. A new prompt popped by this screen has to be listed
    // here, or it would stay up after the screen closes and Back during a detection would act as
    // if no prompt were shown.
    static const char* const kPrompts[] = {
        "PromptBindingAlreadyUsed", "KeyNotUsable", "NotBindable", "NoDefaultBindingFound",
        "StartAxisDetection", "AxisDetectionOverwrite", "SteeringDetectionLeft", "SteeringDetectionRight",
        "AcceleratorDetection", "BrakeDetection", "ClutchDetection", "AxisDetectionFinished",
        "AxisDetectionNoConfiguration",
    };
    for (const char* pPrompt : kPrompts)
        if (sId == StringId(pPrompt))
            return true;
    return false;
}

void QorInputMenu::EndPendingWork(bool bLeavePage)
{
    // Whatever the screen started ends with it, however fast the player left: a capture armed
    // or running (the engine's capture would keep every later input), a calibration and its
    // step prompts, the binding list's page and prompts. Nothing is left owning an input the
    // player cannot see.
    EndCapture();
    // A configuration can still be held while the step is NONE, so either one is enough to call
    // for the clean-up.
    if (m_eStep != QorAxisDetectionStep::E_AXIS_DETECTION_NONE || m_pConfig) {
        AbandonAxisDetection();
        m_fStepDelay = 0.f; // the step change to NONE shows nothing: no prompt comes back
    }
    Game::MessageBoxManager* pBoxes = Game::MessageBoxManager::GetInstance();
    for (int iLayer = 0; iLayer < Game::MessageBoxManager::kLayerCount; ++iLayer) {
        const QMUMessageBoxContainer* pBox = pBoxes->GetMessageBox(iLayer);
        if (pBox && pBox->IsShown() && IsOwnPrompt(pBox->GetId()))
            pBoxes->HideMessageBox(iLayer);
    }
    if (m_pAxisPanel)
        m_pAxisPanel->SetVisible(false);
    // LeavePage decides what to do from m_eMode, so it must run before the mode is reset below.
    if (bLeavePage && m_eMode == eModeBindings)
        LeavePage(true); // the bindings captured are kept, as a Back would keep them
    m_eMode = eModeDeviceList;
}

int QorInputMenu::Manage()
{
    if (m_eMode == eModeBindings)
        ManageBindingCapture();
    else if (m_eMode == eModeAxisDetection)
        ManageAxisDetection();
    return 0;
}

// ---- inputs ----------------------------------------------------------------------------------

void QorInputMenu::MoveUp()
{
    // Up and down are handled here for the binding list alone; in the other modes the call does
    // nothing.
    if (m_eMode == eModeBindings)
        MoveBindingSelection(-1);
}

void QorInputMenu::MoveDown()
{
    if (m_eMode == eModeBindings)
        MoveBindingSelection(1);
}

void QorInputMenu::MoveLeft()
{
    // In the other modes the press is dropped and does not reach the base class.
    if (m_eMode == eModeDeviceList)
        QorNavigationMenu::MoveLeft();
}

void QorInputMenu::MoveRight()
{
    if (m_eMode == eModeDeviceList)
        QorNavigationMenu::MoveRight();
}

bool QorInputMenu::OffersValidate() const
{
    return m_eMode != eModeDeviceList || QorNavigationMenu::OffersValidate();
}

void QorInputMenu::Validate()
{
    const int eRole = GetItemRole(m_iSelected);
    // The preferred controller entry goes straight to the base class and the mode stays
    // eModeDeviceList, so its page gets neither the parameters legend nor the reset input.
    if (m_eMode == eModeDeviceList && eRole == eItemPeripheral)
        return QorNavigationMenu::Validate();
    switch (m_eMode) {
    case eModeDeviceList: {
        const QorNavigationMenuItem* pItem = GetItem(m_iSelected);
        // An entry without a callback, such as the wheel when none is connected, ignores the press
        // and leaves the mode as it was.
        if (!pItem || !pItem->m_pCallback)
            return;
        LeavePage(true);
        // The mode and legend are set before the base Validate runs the entry's action: opening a
        // page goes through PlayOpenAnimation, which binds the reset input in eModeParameters
        // alone, and SetActiveSubmenu hands the page the legend stored by then.
        if (eRole == eItemAxisDetection)
            EnterAxisDetection();
        else
            EnterParametersPage();
        QorNavigationMenu::Validate();
        break;
    }
    case eModeParameters:
        // Called while the mode is still eModeParameters, which is what makes LeavePage save the
        // profile. EnterBindingList then changes the mode.
        LeavePage(true);
        EnterBindingList();
        QorNavigationMenu::Validate();
        break;
    case eModeBindings: {
        QorBindingManager* pBindings = QorBindingManager::s_pInstance;
        // While a capture is armed or running, the press belongs to it; starting another one here
        // would cut into it.
        if (!pBindings || pBindings->GetCaptureState() != QorBindingManager::eCaptureIdle)
            return;
        const QorBindingLine& line = GetBindingLine(m_iCurrentKind, m_iSelectedLine);
        if (!line.m_bBindable) {
            Game::MessageBoxManager::GetInstance()->PopMessageBox(StringId("NotBindable"));
            return;
        }
        pBindings->StartCaptureBinding(m_iCurrentKind, line.m_iActionId);
        // dynamic_cast on a null pointer gives null, so a missing line or child skips the
        // animation and the capture still starts.
        if (auto* pContent = dynamic_cast<Graphics::FlashRenderer*>(
                GetMappingLine(m_iSelectedLine) ? GetMappingLine(m_iSelectedLine)->GetChild("Ligne_Contenu") : nullptr))
            pContent->AutoPlay("mapping_change");
        break;
    }
    case eModeAxisDetection:
        // Validate starts a detection when none is under way; at any other step it does nothing
        // here.
        if (m_eStep == QorAxisDetectionStep::E_AXIS_DETECTION_NONE)
            StartSteeringWheelAxisDetection();
        break;
    default:
        break;
    }
}

void QorInputMenu::Cancel()
{
    switch (m_eMode) {
    case eModeDeviceList:
        QorNavigationMenu::Cancel();
        break;
    case eModeParameters:
        // The mode goes back to the device list before the base class closes the page, so what the
        // base calls in return sees the list's mode.
        ShowDeviceList();
        QorNavigationMenu::Cancel();
        break;
    case eModeBindings: {
        QorBindingManager* pBindings = QorBindingManager::s_pInstance;
        // Back works in two stages on the binding list: the first press ends a capture, and the
        // next one, with the capture idle, leaves for the parameters page.
        if (pBindings && pBindings->GetCaptureState() != QorBindingManager::eCaptureIdle) {
            // the capture ends (the engine's too, so the next press is not swallowed); the list stays
            pBindings->CancelCaptureBinding();
            if (Graphics::HudNode* pLine = GetMappingLine(m_iSelectedLine))
                if (auto* pContent = dynamic_cast<Graphics::FlashRenderer*>(pLine->GetChild("Ligne_Contenu")))
                    pContent->AutoPlay("mapping_select");
            return;
        }
        // The order matters: LeavePage saves and takes the mapping page down while the mode is
        // still eModeBindings, EnterParametersPage sets the mode, and PlayOpenAnimation then finds
        // eModeParameters and binds the reset input. The base Cancel is not called on this path,
        // so the sound is played here.
        LeavePage(true);
        EnterParametersPage();
        PlayOpenAnimation(&m_aPages[static_cast<size_t>(m_iCurrentKind)]);
        QorMenuSoundPlayer::Play(QorMenuSoundPlayer::s_pInstance, QorGuiSound::Back);
        break;
    }
    case eModeAxisDetection:
        if (m_eStep == QorAxisDetectionStep::E_AXIS_DETECTION_NONE) {
            // With no detection under way there is nothing to undo, so the screen is simply left.
            // While one of its prompts is up, neither branch runs and the answer is left to the
            // prompt.
            LeaveAxisDetection();
        } else if (!IsOwnPromptShown()) {
            // a detection waiting with no prompt up (its first prompt answered yes, the
            // device not moved yet): Back ends it and leaves, as the prompt's no would
            AbandonAxisDetection();
            m_fStepDelay = 0.f;
            LeaveAxisDetection();
        }
        break;
    default:
        break;
    }
}

void QorInputMenu::PlayOpenAnimation(QorNavigationSubmenu* pSubmenu)
{
    // The same input resets bindings on the menu itself, so on a parameters page it is bound to
    // the page with ResetParameters instead.
    if (m_eMode == eModeParameters && pSubmenu)
        pSubmenu->BindInput(kInputReset, QorMakeGuardedCallback(m_pLife, &QorInputMenu::ResetParameters, this));
    QorNavigationMenu::PlayOpenAnimation(pSubmenu);
}

void QorInputMenu::SetActiveSubmenu(QorNavigationSubmenu* pSubmenu)
{
    // The page takes the legend stored at this moment, so SetLegend has to be called before the
    // page becomes active.
    if (pSubmenu)
        pSubmenu->SetButtonLegend(m_sLegend);
    QorNavigationMenu::SetActiveSubmenu(pSubmenu);
}

void QorInputMenu::OnSelectionChanged()
{
    switch (GetItemRole(m_iSelected)) {
    case eItemPeripheral:
        m_PeripheralPage.ShowLines();
        SetLegend(nullptr, "GUI_BACK", "GUI_VALIDATE");
        break;
    case eItemKeyboard:
    case eItemPad:
    case eItemWheel:
        // The kind follows from the role: eItemWheel (3) minus eItemKeyboard (1) gives 2, the
        // wheel. On the other entries m_iCurrentKind keeps its last value.
        m_iCurrentKind = GetItemRole(m_iSelected) - eItemKeyboard;
        if (m_eMode != eModeBindings)
            SetLegend(nullptr, "GUI_BACK", "MENU_INPUT_CHOOSE_DEVICE");
        break;
    case eItemAxisDetection:
        SetLegend(nullptr, "GUI_BACK", "GUI_VALIDATE");
        break;
    default:
        break;
    }
    RefreshButtonLegend();
    // The binding list and the detection panel are left out because a page shown now would appear
    // along with them.
    if (m_eMode != eModeBindings && m_eMode != eModeAxisDetection && GetItemRole(m_iSelected) != eItemPeripheral &&
        GetItemRole(m_iSelected) != eItemAxisDetection)
        m_aPages[static_cast<size_t>(m_iCurrentKind)].ShowLines(); // the highlighted device's page behind the list
}

// ---- modes -----------------------------------------------------------------------------------

void QorInputMenu::SetLegend(const char* pSecondary, const char* pCancel, const char* pValidate)
{
    // This builds and stores the text without showing it; RefreshButtonLegend or SetActiveSubmenu
    // has to follow. With a null pSecondary the legend starts at the %%Cancel%% part.
    std::u16string sLegend;
    if (pSecondary)
        sLegend = u"%%Secondary%% " + Text(pSecondary) + u"   ";
    sLegend += u"%%Cancel%% " + Text(pCancel) + u"   %%Validate%% " + Text(pValidate);
    m_sLegend = sLegend;
}

void QorInputMenu::EndCapture()
{
    // a capture belongs to the binding list: it ends when the list goes, whatever takes it
    // away (a page's late callback, the screen closing)
    if (QorBindingManager* pBindings = QorBindingManager::s_pInstance;
        pBindings && pBindings->GetCaptureState() != QorBindingManager::eCaptureIdle) {
        pBindings->CancelCaptureBinding();
        // Clearing the result leaves no outcome of this capture behind for the next visit to the
        // binding list.
        pBindings->SetCaptureResult(QorBindingManager::eResultNone);
    }
}

void QorInputMenu::ShowDeviceList()
{
    EndCapture();
    // Set before OnSelectionChanged, which tests the mode to decide whether to set the legend and
    // show the device's page.
    m_eMode = eModeDeviceList;
    OnSelectionChanged();
    SetLegend(nullptr, "GUI_BACK", "MENU_INPUT_CHOOSE_DEVICE");
    RefreshButtonLegend();
}

void QorInputMenu::EnterParametersPage()
{
    EndCapture();
    m_eMode = eModeParameters;
    // There is no refresh here: the legend reaches the parameters page through SetActiveSubmenu
    // when the page opens.
    SetLegend("GUI_RESET", "GUI_BACK", "MENU_INPUT_CHANGE_BINDING");
}

void QorInputMenu::EnterBindingList()
{
    // the list's prompts show the pictures of the device being bound: keyboard keys for the
    // keyboard, pad buttons for the pad and the wheel
    if (g_pQorGameEngine) {
        // The two flags are opposites, so exactly one is on while the list is open: show for the
        // keyboard, hide for the pad and the wheel. LeavePage turns both off.
        g_pQorGameEngine->SetForceShowPrompts(m_iCurrentKind == QorBindingManager::eKindKeyboard);
        g_pQorGameEngine->SetForceHidePrompts(m_iCurrentKind != QorBindingManager::eKindKeyboard);
    }
    m_eMode = eModeBindings;
    if (QorBindingManager* pBindings = QorBindingManager::s_pInstance) {
        pBindings->StopBindingProcess();
        pBindings->SetCaptureResult(QorBindingManager::eResultNone);
    }
    if (m_pMappingFlash) {
        if (Graphics::HudNode* pRoot = QMUGuiManager::GetInstance()->GetMenuRootNode())
            pRoot->AddNode(m_pMappingFlash.Get());
        // The picture from an earlier visit may belong to another kind, so all are unlinked before
        // the current kind's is added; otherwise two could be shown together.
        for (auto& pPicture : m_apDevicePictures)
            if (pPicture)
                pPicture->Unlink();
        m_pMappingFlash->AutoPlay("idle");
        // pictures: keyboard, pad, wheel, in the kinds' order
        if (auto& pPicture = m_apDevicePictures[static_cast<size_t>(m_iCurrentKind)])
            m_pMappingFlash->AddNode(pPicture.Get());
    }
    // The selection is reset before the refresh so that the list is drawn with its first line
    // selected.
    m_iSelectedLine = 0;
    RefreshBindingList();
    SetLegend("CONTROL_RESET_BINDINGS_PC", "GUI_BACK", "GUI_VALIDATE");
    RefreshButtonLegend();
}

void QorInputMenu::EnterAxisDetection()
{
    if (Graphics::HudNode* pFlash = QorNavigationMenu::GetNavigationFlash())
        pFlash->Unlink();
    if (m_pAxisPanel) {
        if (Graphics::HudNode* pRoot = QMUGuiManager::GetInstance()->GetMenuRootNode())
            pRoot->AddNode(m_pAxisPanel.Get());
        m_pAxisPanel->SetVisible(true);
    }
    m_eMode = eModeAxisDetection;
    SetLegend(nullptr, "GUI_BACK", "AXIS_DETECTION_START_CALLOUT");
    RefreshButtonLegend();
}

void QorInputMenu::LeavePage(bool bSave)
{
    // The mode tells which page is being left and is not changed here, so callers must call this
    // before they set the new one. In the other modes it does nothing.
    if (m_eMode == eModeParameters) {
        if (bSave)
            if (QorProfile* pProfile = QorProfile::Get())
                pProfile->AutoSave(0, true);
    } else if (m_eMode == eModeBindings) {
        if (m_pMappingFlash) {
            m_pMappingFlash->Stop();
            m_pMappingFlash->Unlink();
        }
        // m_bBindingsChanged avoids a save when nothing was bound. SaveToProfile comes before
        // AutoSave so that the save includes the new bindings. With bSave false the flag stays
        // set.
        if (bSave && m_bBindingsChanged) {
            if (QorBindingManager* pBindings = QorBindingManager::s_pInstance)
                pBindings->SaveToProfile();
            if (QorProfile* pProfile = QorProfile::Get())
                pProfile->AutoSave(0, true);
            m_bBindingsChanged = 0;
        }
        // Undoes what EnterBindingList forced, whether or not anything was saved; otherwise
        // prompts elsewhere would keep the binding list's setting.
        if (g_pQorGameEngine) {
            g_pQorGameEngine->SetForceShowPrompts(false);
            g_pQorGameEngine->SetForceHidePrompts(false);
        }
    }
}

// Null when there is no input manager, so callers have to test it. The driver belongs to the
// manager and must not be deleted.
Input::InputDriver* QorInputMenu::Driver() const
{
    Input::InputManager* pInput = Input::InputManager::GetInstance();
    return pInput ? &pInput->GetDriver() : nullptr;
}
