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
    switch (uInputId) {
    case INPUT_MENU_UP: return "Up";
    case INPUT_MENU_DOWN: return "Down";
    case INPUT_MENU_LEFT: return "Left";
    case INPUT_MENU_RIGHT: return "Right";
    case INPUT_MENU_VALIDATE: return "Validate";
    case INPUT_MENU_CANCEL: return "Cancel";
    case INPUT_MENU_SECONDARY: return "Secondary";
    case INPUT_MENU_PAUSE: return "Pause";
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
