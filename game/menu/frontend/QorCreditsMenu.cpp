/*
 * Rolls a text file up the screen over a darkening backdrop and then goes back to the menu below.
 * Create builds the hidden label and backdrop, Open resets the roll and shows them, and Manage
 * advances it each time it is called. m_eRollState goes from fade in through rolling and fade out
 * to done, while m_fScrollOffset and m_fSpeed carry the motion. The input callbacks only leave
 * requests, which UpdateSpeed turns into a target speed.
 */
#include "game/menu/frontend/QorCreditsMenu.h"

#include <algorithm>
#include <string>

#include "game/common/QorMemberCallback.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/menu/framework/QorPopBackCallback.h"
#include "platform/core/Log.h"
#include "platform/core/WString.h"
#include "platform/engine/GameContext.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/input/InputManager.h"

using Brenmor::Graphics::HudMetaLabel;
using Brenmor::Graphics::HudPanel;

namespace {

// Any nonzero status counts as a failure for callers that test it as Create does with its base
// class.
constexpr int kStatusFailed = 0x10000;
const Brenmor::Math::Color kBlackTransparent{0.f, 0.f, 0.f, 0.f};

} // namespace

QorCreditsMenu::QorCreditsMenu()
{
    m_iTitle = QorMenuTextId("MAIN_OPTIONSEXTRAS_EXTRAS_CREDITS");
}

// Both nodes may be null, after a failed Create or after DropBackdrop.
QorCreditsMenu::~QorCreditsMenu()
{
    if (m_pText)
        m_pText->Unlink();
    if (m_pBackdrop)
        m_pBackdrop->Unlink();
}

int QorCreditsMenu::Create(const char* pTableName, const char* pLuaFile)
{
    if (const int iStatus = QorNavigationMenu::Create(pTableName, pLuaFile))
        return iStatus;
    m_iTitle = QorMenuTextId("MAIN_OPTIONSEXTRAS_EXTRAS_CREDITS");
    m_pCancelCallback = Brenmor::CallbackPtr(new QorPopBackCallback());
    SetWantedCamera(Brenmor::StringId(kWantedCamera));

    BindInput(kPauseInput, QorMakeMemberCallback(this, &QorCreditsMenu::TogglePause));
    BindInput(kPauseInput2, QorMakeMemberCallback(this, &QorCreditsMenu::TogglePause));
    BindInput(kFastForwardInput, QorMakeMemberCallback(this, &QorCreditsMenu::RequestFastForward));
    BindInput(kRewindInput, QorMakeMemberCallback(this, &QorCreditsMenu::RequestRewind));

    // The text hangs from the bottom of the screen by its top edge, so offset 0 starts it
    // just out of sight and a negative offset brings it up.
    std::string sText;
    // A missing credits file fails the whole menu before the label and backdrop are made, so both
    // pointers stay null.
    if (Brenmor::Core::FileSystemController::GetInstance()->ReadWholeFile(Brenmor::Core::VirtualPath(kCreditsFile),
                                                                           sText) != 0) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorCreditsMenu::Create", "Cannot read the credits \"%s\"", kCreditsFile);
        return kStatusFailed;
    }
    if (sText.size() > kMaxCreditsBytes) {
        QMU_LOG_FN(Brenmor::Core::LOG_WARNING, 0, "QorCreditsMenu::Create",
                   "The credits \"%s\" are longer than %zu bytes; the rest is left out", kCreditsFile, kMaxCreditsBytes);
        sText.resize(kMaxCreditsBytes);
    }
    HudMetaLabel::Desc desc;
    desc.sName = "Credits";
    desc.eAnchor = Brenmor::Graphics::PIVOT_BOTTOM;
    desc.ePivot = Brenmor::Graphics::PIVOT_TOP;
    desc.iInt1 = 100;
    desc.iInt2 = 1;
    desc.sText = Brenmor::Core::Utf8ToWide(sText);
    m_pText = Brenmor::StrongPtr<HudMetaLabel>(new HudMetaLabel());
    if (const int iStatus = m_pText->Create(desc)) {
        m_pText.Reset();
        return iStatus;
    }
    m_pText->ForceUpdate();
    m_pText->SetVisible(false);
    QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance();
    Brenmor::Graphics::HudNode* pRoot = pGui ? pGui->GetMenuRootNode() : nullptr;
    // Without a GUI manager the label exists but hangs under no root; Create still succeeds.
    if (pRoot)
        pRoot->AddNode(m_pText.Get());

    m_pBackdrop = Brenmor::Graphics::CreateTexture(kBackdropTexture, Brenmor::Graphics::HC_HUDCOORDS_1,
                                                   Brenmor::Graphics::PIVOT_CENTER, Brenmor::Graphics::PIVOT_CENTER);
    if (m_pBackdrop) {
        m_pBackdrop->SetDepth(101);
        m_pBackdrop->SetVisible(false);
        SetBackdropAlpha(0.f);
        if (pRoot)
            pRoot->AddNode(m_pBackdrop.Get());
    }

    // This string goes through a formatter, so four percent signs are needed to leave the two that
    // enclose a button name.
    m_sLegend = Brenmor::WSprintf(u"%%%%Y%%%% %ls   %%%%LB%%%% %ls   %%%%RB%%%% %ls   %%%%Cancel%%%% %ls",
                                  QorMenuText("CREDITS_PAUSE").c_str(), QorMenuText("CREDITS_REWIND").c_str(),
                                  QorMenuText("CREDITS_FORWARD").c_str(), QorMenuText("GUI_BACK").c_str());
    return 0;
}

// Starts the roll from the beginning each time, also after an earlier one has reached ROLL_DONE,
// from which Manage has no way on.
void QorCreditsMenu::Open()
{
    QorNavigationMenu::Open();
    m_fScrollOffset = 0.f;
    m_bPaused = false;
    m_fSpeed = kNormalSpeed;
    m_eRollState = ROLL_FADE_IN;
    if (m_pText) {
        m_pText->SetPosition(Brenmor::Graphics::HudCoords(kTextX, m_fScrollOffset, 0.f, 0.f));
        m_pText->SetVisible(true);
    }
    if (m_pBackdrop) {
        SetBackdropAlpha(0.f);
        m_pBackdrop->SetVisible(true);
    }
}

void QorCreditsMenu::Close()
{
    if (m_pText)
        m_pText->SetVisible(false);
    m_fScrollOffset = 0.f;
    m_fSpeed = kNormalSpeed;
    if (m_pBackdrop) {
        SetBackdropAlpha(0.f);
        m_pBackdrop->SetVisible(false);
    }
    QorNavigationMenu::Close();
}

// The menu works without a backdrop: Manage then skips both fades and pops back as soon as the
// text has gone by.
void QorCreditsMenu::DropBackdrop()
{
    if (m_pBackdrop)
        m_pBackdrop->Unlink();
    m_pBackdrop.Reset();
}

// The value is kept even without a texture, because Manage reads m_fBackdropAlpha to tell how far
// a fade has come.
void QorCreditsMenu::SetBackdropAlpha(float fAlpha)
{
    m_fBackdropAlpha = fAlpha;
    if (m_pBackdrop)
        m_pBackdrop->SetColor(Brenmor::Math::Color(0.f, 0.f, 0.f, fAlpha));
}

// A request or a held control counts for one update, as both flags are cleared here. A single
// shoulder also overrides the pause, so paused credits can still be wound by hand.
void QorCreditsMenu::UpdateSpeed(float fDt)
{
    float fTarget = m_bPaused ? kPausedSpeed : kNormalSpeed;
    if (const Brenmor::Input::InputManager* pInput = Brenmor::Input::InputManager::GetInstance()) {
        if (pInput->GetControllerState(kPadFamilyMask, kFastForwardControl) != 0)
            m_bFastForward = true;
        if (pInput->GetControllerState(kPadFamilyMask, kRewindControl) != 0)
            m_bRewind = true;
    }
    // both shoulders at once cancel out and keep the target
    if (m_bFastForward && !m_bRewind)
        fTarget = kFastForwardSpeed;
    else if (m_bRewind && !m_bFastForward)
        fTarget = kRewindSpeed;
    m_bFastForward = false;
    m_bRewind = false;
    // The speed covers a share k of its distance to the target: with k at 0.25 a gap of 40 shrinks
    // to 30. The limit of 1 makes a long frame land on the target instead of beyond it.
    const float k = std::min(fDt * kSpeedRate, 1.f);
    m_fSpeed += (fTarget - m_fSpeed) * k;
}

int QorCreditsMenu::Manage()
{
    // A negative time step would run the fades and the roll backwards, so it counts as 0.
    const float fDt = std::max(QMUGameContext::GetUnmodifiedTime(), 0.f);
    UpdateSpeed(fDt);

    // The alpha rises by 1 per second. The text already scrolls during this fade, but its end is
    // tested only once the state is ROLL_ROLLING.
    if (m_eRollState == ROLL_FADE_IN) {
        if (!m_pBackdrop)
            m_eRollState = ROLL_ROLLING;
        else if (m_fBackdropAlpha < kBackdropAlpha)
            SetBackdropAlpha(std::min(m_fBackdropAlpha + fDt, 1.f));
        else
            m_eRollState = ROLL_ROLLING;
    }

    // rewinding past the top keeps the text where it started
    m_fScrollOffset = std::min(m_fScrollOffset + m_fSpeed * fDt, 0.f);
    if (m_pText)
        m_pText->SetPosition(Brenmor::Graphics::HudCoords(kTextX, m_fScrollOffset, 0.f, 0.f));

    if (m_eRollState == ROLL_ROLLING) {
        const float fHeight = m_pText ? m_pText->GetHeight() : 0.f;
        // The text starts with its top at the bottom edge, so it must travel its own height plus
        // the screen's to be gone: a height of 3000 needs an offset below -(3000 + kScreenHeight).
        if (fHeight + kScreenHeight < -m_fScrollOffset) {
            m_eRollState = ROLL_FADE_OUT;
            m_fSpeed = 0.f;
        }
    }

    // Reached in the same call that ends the rolling. ROLL_DONE is set before PopBack, so later
    // calls do not pop another menu.
    if (m_eRollState == ROLL_FADE_OUT) {
        if (m_pBackdrop && m_fBackdropAlpha > 0.f) {
            SetBackdropAlpha(std::max(m_fBackdropAlpha - fDt, 0.f));
        } else {
            m_eRollState = ROLL_DONE;
            if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance())
                pGui->PopBack();
        }
    }
    return 0;
}
