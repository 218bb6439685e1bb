#include "platform/gui/QMUMenuBase.h"

#include "platform/gui/GuiText.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/gui/QMUGuiTransitions.h"

namespace {

// Loads a resource through its manager and keeps the holder (when one comes back) so the
// resource stays loaded while the menu lives; answers the manager's status.
template <typename Manager, typename Holder>
int PreloadInto(Manager& manager, const char* pPath, std::vector<Holder>& holders)
{
    Holder pHolder;
    const int iStatus = manager.Load(pPath, pHolder);
    if (pHolder)
        holders.push_back(pHolder);
    return iStatus;
}

} // namespace

QMUMenuBase::QMUMenuBase() = default;

QMUMenuBase::~QMUMenuBase()
{
    if (QMUGuiManager* pManager = QMUGuiManager::GetExistingInstance())
        pManager->ForgetMenu(this);
    // The input handler's destructor takes the menu off the handler stack.
}

void QMUMenuBase::Open()
{
    m_bOpen = true;
    PushCurrentHandler(this);
}

void QMUMenuBase::Close()
{
    m_bOpen = false;
    // What the menu was waiting for (a submenu's closing) ends with it, whichever closes first.
    QMUGuiTransitions::EndAllOf(this);
    if (IsHandlerExistInList(this))
        PopCurrentHandler(this);
}

int QMUMenuBase::PreloadSkinset(const char* pPath)
{
    return PreloadInto(*Brenmor::Graphics::GetSkinsetManager(), pPath, m_skinsets);
}

int QMUMenuBase::PreloadFlash(const char* pPath)
{
    return PreloadInto(*Brenmor::Graphics::GetFlashResourceManager(), pPath, m_flashes);
}

int QMUMenuBase::PreloadFont(const char* pPath)
{
    return PreloadInto(*Brenmor::Graphics::GetFontManager(), pPath, m_fonts);
}

const char* QMUMenuBase::GetInputPictureName(uint32_t uInputId)
{
    using namespace Brenmor::Input;
    // Each input shows the picture of the pad button it is on by default
    // (QMUInputManager::RegisterDeviceInputBindings), named as the binding list names pad
    // buttons, so that no legend shows the generic picture for an input a screen binds.
    switch (uInputId) {
    case INPUT_MENU_UP: return "Up";
    case INPUT_MENU_DOWN: return "Down";
    case INPUT_MENU_LEFT: return "Left";
    case INPUT_MENU_RIGHT: return "Right";
    case INPUT_MENU_VALIDATE: return "Validate";
    case INPUT_MENU_CANCEL: return "Cancel";
    case INPUT_MENU_SECONDARY: return "Secondary";
    case INPUT_MENU_PAUSE: return "Pause"; // bound with no legend: never shown
    case INPUT_MENU_Y: return "Y";
    // leaving the game from the home page: the page binds it on the Cancel button
    case INPUT_MENU_EXIT: return "Cancel";
    case 0: return "RStick"; // moving the car view's orbit camera: a stick, not a button
    case 4:                  // rewind
    case 44: return "LB";    // previous special, slower
    case 5:                  // fast forward
    case 43: return "RB";    // next special, faster, the gamer card, the car view's demo
    case 7:                  // slow motion back
    case 46: return "LT";    // previous rally, zoom out
    case 6:                  // slow motion forward
    case 45: return "RT";    // next rally, zoom in
    case 18: return "L3";    // previous target
    case 19: return "R3";    // next target
    case 39:                 // leaving an online race
    case 95: return "Select"; // the second pause
    default: return "Input";
    }
}

Brenmor::StrongPtr<Brenmor::Graphics::HudStack> QMUMenuBase::GenerateInputStack(
    const Brenmor::Input::GenericInputHandler& handler, float fSize, const char* pFontPath, const char* pSkinsetPath,
    const char* pLeft, const char* pCentre, const char* pRight, const Brenmor::Math::Color& textColor,
    const Brenmor::Math::Color& backColor, float fMargin, float fHeight, Brenmor::Graphics::Pivot ePivot)
{
    using namespace Brenmor::Graphics;
    Brenmor::StrongPtr<HudStack> pStack = HudStack::BuildHorizontalBackgroundStack("InputStack", pSkinsetPath, pLeft, pCentre,
                                                                          pRight, backColor, 0.f, fHeight);
    if (!pStack)
        return nullptr;
    pStack->SetPivots(ePivot, ePivot);
    HudNode* pCentreNode = pStack->GetDirectChild(pCentre);
    int iIndex = 0;
    for (const Brenmor::Input::InputBinding& binding : handler.GetBindings()) {
        if (binding.sLegend.empty())
            continue;
        const std::string sName = "Legend_" + std::to_string(iIndex++);
        HudTextLabel* pLabel = pCentreNode->AddText(sName.c_str(), pFontPath, fSize, ePivot, textColor);
        std::u16string sText = u"%%" + GuiUtf8ToWide(GetInputPictureName(binding.uInputId)) + u"%% ";
        pLabel->SetText(sText + binding.sLegend);
        HudCoords position = pLabel->GetPosition();
        position.vOffset.x = static_cast<float>(iIndex - 1) * fMargin;
        pLabel->SetPosition(position);
    }
    return pStack;
}
