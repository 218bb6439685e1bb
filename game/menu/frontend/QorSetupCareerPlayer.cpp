// The driver creation screen: building it, opening and closing it, the five entries and
// the confirmation. The name editors and the two drop-down lists are in
// QorSetupCareerPlayerFields.cpp.
#include "game/menu/frontend/QorSetupCareerPlayer.h"

#include "game/career/QorCareerData.h"
#include "game/career/QorCareerManager.h"
#include "game/enums/QorGameEnums.h"
#include "game/enums/QorNationality.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/menu/frontend/QorSetupCareerPlayerText.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRaceManager.h"
#include "game/sound/QorMenuSoundPlayer.h"
#include "platform/core/Log.h"
#include "platform/core/StringId.h"
#include "platform/core/WString.h"
#include "platform/engine/GameEngine.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/math/Random.h"

#include <cstdio>

using namespace Brenmor;
using Graphics::FlashRenderer;
using Graphics::HudCoords;
using Math::RandomIntInRange;

namespace {

constexpr char kFunctionValidate[] = "QorSetupCareerPlayer::Validate";
constexpr char kFlashName[] = "SetupCareerPlayer";

// Where the flash stands: centred on the screen, or aside beside the driver profile menu.
constexpr HudCoords kCentredPosition{0.f, 0.f, 0.f, 0.04f};
constexpr HudCoords kAsidePosition{-128.f, 0.f, 0.f, 0.07f};

// 0 inside a career or season, anything else outside: the career start or an edit.
bool IsCareerStart()
{
    const Game::GameEngine* pEngine = Game::GameEngine::s_pInstance;
    // With no engine this is false, so the screen then behaves as an edit: the button reads
    // GUI_VALIDATE and a confirmation leaves through PopBack.
    return pEngine && pEngine->GetMode() == 0;
}

} // namespace

QorSetupCareerPlayer::QorSetupCareerPlayer()
{
    // Formatting halves the percent signs: %%%%Secondary%%%% comes out as %%Secondary%%, a key
    // marker around which the localised texts are laid. This is the legend GetButtonLegendText
    // falls back on when it has no special case.
    m_sLegend = WSprintf(u"%%%%Secondary%%%% %ls   %%%%Validate%%%% %ls   %%%%Cancel%%%% %ls",
                         QorMenuText("CAREER_SETUP_RANDOMIZENAME").c_str(), QorMenuText("GUI_PERSONALIZE").c_str(),
                         QorMenuText("GUI_BACK").c_str());
}

QorSetupCareerPlayer::~QorSetupCareerPlayer()
{
    // The handlers are members: none may stay on the input stack, and the flash leaves the
    // menu root with the menu.
    m_FirstNameEditor.Stop();
    m_LastNameEditor.Stop();
    Input::InputHandler::PopCurrentHandler(&m_NationalityList);
    Input::InputHandler::PopCurrentHandler(&m_VoiceList);
    // The box is hidden only when it is this menu's own PromptCancel; a box put up by someone else
    // stays.
    if (Game::MessageBoxManager* pBoxes = Game::MessageBoxManager::GetInstance();
        pBoxes && pBoxes->IsMessagePoped(StringId("PromptCancel")))
        pBoxes->HideMessageBox();
    if (m_pFlash)
        m_pFlash->Unlink();
}

// ---- Building -------------------------------------------------------------------------------

int QorSetupCareerPlayer::Create(const char* /*pTableName*/, const char* /*pLuaFile*/)
{
    m_uActive = 1;
    // Steps that can fail return their status at once, and 0 means the screen is built. The flags
    // come first, so a failure here leaves before the base menu or the scene is touched.
    if (const int iStatus = PreloadSkinset(kFlagSkinset))
        return iStatus;

    m_iTitle = QorMenuTextId("MENU_CAREER_NEWCAREER");
    SetWantedCamera(StringId("QS_QuickGame"));
    // The start callback leads to the same OnValidated that Validate calls on the confirm entry,
    // so both ways of confirming run the same checks.
    m_pStartCallback = QorMakeMemberCallback(this, &QorSetupCareerPlayer::OnValidated);
    if (const int iStatus = QorNavigationMenu::Create(nullptr, nullptr))
        return iStatus;

    if (m_pFlash)
        m_pFlash->Unlink(); // built again: the old scene goes
    m_pFlash = Graphics::FlashRendererPtr(new FlashRenderer());
    if (const int iStatus = m_pFlash->CreateFromFile(kScene, kFlashName)) {
        // The pointer goes back to null on a failed load because the placing, opening and closing
        // methods test it before they touch the scene.
        m_pFlash.Reset();
        return iStatus;
    }
    if (Graphics::HudNode* pRoot = QMUGuiManager::GetInstance()->GetMenuRootNode())
        pRoot->AddNode(m_pFlash.Get());
    PlaceCentred();
    // The scene waits stopped until Open or RestartIdle plays "idle".
    m_pFlash->Stop();

    m_pFlash->FillSublabel("TXT_FirstName_Titre", QorMenuTextId("GUI_NAME"));
    m_pFlash->FillSublabel("TXT_Name_Titre", QorMenuTextId("GUI_SURNAME"));
    m_pFlash->FillSublabel("TXT_Nation_Titre", QorMenuTextId("NATIONALITY"));
    m_pFlash->FillSublabel("TXT_Voice_Titre", QorMenuTextId("MENU_OPTIONS_CODRIVERVOICE"));

    // Nationalities count from 0 but the scene's flag cells count from 1: v = 0 fills the cell
    // Flag_1, through its child Flag_1.Flag, with the skin named by QorNationality(0). A shift
    // between the two would show the wrong flag for every choice.
    for (int v = 0; v < kNationalityCount; ++v) {
        char acFlag[32];
        std::snprintf(acFlag, sizeof(acFlag), "Flag_%d", v + 1);
        const std::string sDummy = std::string(acFlag) + ".Flag";
        m_pFlash->AddSkin(sDummy.c_str(), kFlagSkinset, QorNationality(v).c_str(), Graphics::HC_HUDCOORDS_0,
                          Graphics::PIVOT_TOP_LEFT, Graphics::PIVOT_TOP_LEFT);
        m_pFlash->SubAutoplay(acFlag, "normal");
    }

    m_pFlash->AddSkin("Male.Sexe", kVoiceSkinset, "Male", Graphics::HC_HUDCOORDS_0, Graphics::PIVOT_TOP_LEFT,
                      Graphics::PIVOT_TOP_LEFT);
    m_pFlash->AddSkin("Female.Sexe", kVoiceSkinset, "Female", Graphics::HC_HUDCOORDS_0, Graphics::PIVOT_TOP_LEFT,
                      Graphics::PIVOT_TOP_LEFT);
    m_pFlash->FillSublabel("Male.TXT_Content", QorMenuTextId("MENU_OPTIONS_CODRIVERVOICE_M"));
    m_pFlash->FillSublabel("Female.TXT_Content", QorMenuTextId("MENU_OPTIONS_CODRIVERVOICE_F"));
    m_pFlash->SubAutoplay("Male", "normal");
    m_pFlash->SubAutoplay("Female", "normal");

    BindSecondary(QorMakeMemberCallback(this, &QorSetupCareerPlayer::RandomizeName), std::u16string());

    // The editors take their labels out of the scene, so they can be created only once the flash
    // has loaded.
    if (const int iStatus = CreateEditor(m_FirstNameEditor, "TxtArea_1.TXT_Content",
                                         &QorSetupCareerPlayer::OnFirstNameValidated,
                                         &QorSetupCareerPlayer::OnFirstNameCancelled))
        return iStatus;
    if (const int iStatus = CreateEditor(m_LastNameEditor, "TxtArea_2.TXT_Content",
                                         &QorSetupCareerPlayer::OnLastNameValidated,
                                         &QorSetupCareerPlayer::OnLastNameCancelled))
        return iStatus;

    // Create can run more than once, as the unlinking of the old scene shows, so the bindings are
    // cleared before they are set again.
    m_NationalityList.ClearBindings();
    m_NationalityList.BindCancel(QorMakeMemberCallback(this, &QorSetupCareerPlayer::OnNationalityCancelled));
    m_NationalityList.BindValidate(QorMakeMemberCallback(this, &QorSetupCareerPlayer::OnNationalityValidated));
    m_NationalityList.BindMoveUp(QorMakeMemberCallback(this, &QorSetupCareerPlayer::OnNationalityUp));
    m_NationalityList.BindMoveDown(QorMakeMemberCallback(this, &QorSetupCareerPlayer::OnNationalityDown));
    m_NationalityList.BindMoveLeft(QorMakeMemberCallback(this, &QorSetupCareerPlayer::OnNationalityLeft));
    m_NationalityList.BindMoveRight(QorMakeMemberCallback(this, &QorSetupCareerPlayer::OnNationalityRight));

    m_VoiceList.ClearBindings();
    m_VoiceList.BindCancel(QorMakeMemberCallback(this, &QorSetupCareerPlayer::OnVoiceCancelled));
    m_VoiceList.BindValidate(QorMakeMemberCallback(this, &QorSetupCareerPlayer::OnVoiceValidated));
    // With two voices to choose from, up and down are the same move and share one toggle. Left and
    // right are bound only for the nationality list.
    m_VoiceList.BindMoveUp(QorMakeMemberCallback(this, &QorSetupCareerPlayer::OnVoiceToggle));
    m_VoiceList.BindMoveDown(QorMakeMemberCallback(this, &QorSetupCareerPlayer::OnVoiceToggle));
    return 0;
}

// Sets up one name editor on a text label of the scene; the two member functions become its
// validate and cancel callbacks. Needs m_pFlash to be loaded, and hands the editor's own status
// back for Create to return.
int QorSetupCareerPlayer::CreateEditor(QMUFreeEditableLabel& editor, const char* pLabel,
                                       void (QorSetupCareerPlayer::*pValidate)(),
                                       void (QorSetupCareerPlayer::*pCancel)())
{
    QMUFreeEditableLabel::Desc desc;
    // The cast gives null when the path is missing from the scene or names a node that is not a
    // text label, so renaming a label in the scene also means changing the path passed in by
    // Create.
    desc.pLabel = dynamic_cast<Graphics::HudTextLabel*>(m_pFlash->GetChild(pLabel));
    desc.pValidate = QorMakeMemberCallback(this, pValidate);
    desc.pCancel = QorMakeMemberCallback(this, pCancel);
    desc.sCharacterSet = QMUFreeEditableLabel::s_sStandardCharacterSet;
    desc.iMaxLength = kNameLength;
    return editor.Create(desc);
}

// ---- Placing the flash ----------------------------------------------------------------------

void QorSetupCareerPlayer::PlaceCentred()
{
    if (!m_pFlash)
        return;
    // Pivot and position belong together: PlaceAside changes both, so both are set again here.
    // Restoring the position alone would measure it from the right-hand pivot.
    m_pFlash->SetPivots(Graphics::PIVOT_CENTER, Graphics::PIVOT_CENTER);
    m_pFlash->SetPosition(kCentredPosition);
}

void QorSetupCareerPlayer::PlaceAside()
{
    if (!m_pFlash)
        return;
    m_pFlash->SetPivots(Graphics::PIVOT_RIGHT, Graphics::PIVOT_RIGHT);
    m_pFlash->SetPosition(kAsidePosition);
}

void QorSetupCareerPlayer::RestartIdle()
{
    // The selection is set before LoadIdentity because that ends in Refresh, which should already
    // find no entry selected. While it is kNoEntry, RandomizeName draws a whole identity and
    // Validate just logs an error.
    m_iSelected = kNoEntry;
    LoadIdentity();
    PlaceAside();
    if (!m_pFlash)
        return;
    m_pFlash->StopSubFlash("Btn");
    m_pFlash->AutoPlay("idle");
}

void QorSetupCareerPlayer::StopIdle()
{
    m_iSelected = kNoEntry;
    PlaceCentred(); // where the screen of its own shows it next
    if (m_pFlash)
        m_pFlash->Stop();
}

// ---- Opening and closing --------------------------------------------------------------------

void QorSetupCareerPlayer::Open()
{
    // A confirmation clears this flag, and Validate and OnValidated ignore input while it is 0.
    // Without setting it here a menu opened a second time could not be confirmed.
    m_uActive = 1;
    QorNavigationMenu::Open();
    if (m_pFlash) {
        m_pFlash->FillSublabel("Btn.TXT_Content", QorMenuTextId(IsCareerStart() ? "CAREER_START" : "GUI_VALIDATE"));
        m_pFlash->AutoPlay("idle");
    }
    m_iSelected = kFirstNameEntry;
    LoadIdentity();
    // The copies are taken after LoadIdentity, which may itself fill in random names. A stored
    // driver with an empty first name gets a drawn one here, and since the copy holds that same
    // name, an immediate Cancel finds no change and asks nothing.
    m_sFirstNameAtOpen = m_sFirstName;
    m_sLastNameAtOpen = m_sLastName;
    m_uNationalityAtOpen = m_uNationality;
    m_uVoiceAtOpen = m_uVoice;
    RefreshButtonLegend();
}

void QorSetupCareerPlayer::Close()
{
    // A menu closed from outside (all menus at once) must not leave an editor or a list
    // holding the inputs.
    m_FirstNameEditor.Stop();
    m_LastNameEditor.Stop();
    Input::InputHandler::PopCurrentHandler(&m_NationalityList);
    Input::InputHandler::PopCurrentHandler(&m_VoiceList);
    if (m_pFlash)
        m_pFlash->Stop();
    QorNavigationMenu::Close();
}

// ---- The entries ----------------------------------------------------------------------------

void QorSetupCareerPlayer::MoveUp()
{
    // The entries do not wrap: on the first name the call returns with no move, refresh or sound.
    // MoveDown stops the same way on the confirm entry.
    if (m_iSelected <= kFirstNameEntry)
        return;
    --m_iSelected;
    OnSelectionChanged();
    QorMenuSoundPlayer::Play(QorMenuSoundPlayer::s_pInstance, QorGuiSound::Valid);
}

void QorSetupCareerPlayer::MoveDown()
{
    if (m_iSelected >= kConfirmEntry)
        return;
    ++m_iSelected;
    OnSelectionChanged();
    QorMenuSoundPlayer::Play(QorMenuSoundPlayer::s_pInstance, QorGuiSound::Valid);
}

// Acts on the selected entry: the first two start a name editor, the next two open a list, and the
// last confirms the driver. The fields change the members only; nothing reaches the profile before
// OnValidated.
void QorSetupCareerPlayer::Validate()
{
    if (!m_uActive)
        return;
    switch (m_iSelected) {
    case kFirstNameEntry:
        EditFirstName();
        break;
    case kLastNameEntry:
        EditLastName();
        break;
    case kNationalityEntry:
        OpenNationalityList();
        break;
    case kVoiceEntry:
        OpenVoiceList();
        break;
    case kConfirmEntry:
        OnValidated();
        break;
    default:
        QMU_LOG_FN(Core::LOG_ERROR, 0, kFunctionValidate, "Invalid selection in SetupCareerPlayer");
        break;
    }
}

// Compares values, not edits: a voice switched to female and back to male counts as unchanged.
// Cancel uses the result to decide whether to ask first, and OnValidated to decide on the
// achievement.
bool QorSetupCareerPlayer::HasChanges() const
{
    return m_sFirstName != m_sFirstNameAtOpen || m_sLastName != m_sLastNameAtOpen ||
           m_uNationality != m_uNationalityAtOpen || m_uVoice != m_uVoiceAtOpen;
}

void QorSetupCareerPlayer::Cancel()
{
    if (!HasChanges()) {
        QorNavigationMenu::Cancel();
        return;
    }
    // The answer arrives later, when the menu may be gone, so the callback is tied to m_pLife
    // instead of holding a bare pointer to this menu.
    if (Game::MessageBoxManager* pBoxes = Game::MessageBoxManager::GetInstance())
        pBoxes->PopMessageBox(StringId("PromptCancel"),
                              QorMakeGuardedCallback(m_pLife, &QorSetupCareerPlayer::OnPromptCancelConfirmed, this),
                              nullptr);
}

void QorSetupCareerPlayer::OnPromptCancelConfirmed()
{
    QorMenuSoundPlayer::Play(QorMenuSoundPlayer::s_pInstance, QorGuiSound::Back);
    // Goes straight to OnCancel. Calling Cancel again would find the same changes still there and
    // put the question up once more.
    OnCancel();
}

// The text is built on every call into m_sShownLegend and returned by reference, so a later call
// overwrites what an earlier one returned. Keep a copy if it must last.
const std::u16string& QorSetupCareerPlayer::GetButtonLegendText() const
{
    const Input::InputHandler* pCurrent = Input::InputHandler::GetCurrentHandler();
    // The handler holding the input is tested before the selected entry, because an open editor or
    // nationality list takes the keys whatever entry lies beneath it.
    if (pCurrent == &m_FirstNameEditor || pCurrent == &m_LastNameEditor || pCurrent == &m_NationalityList)
        m_sShownLegend = WSprintf(u"%%%%Validate%%%% %ls   %%%%Cancel%%%% %ls", QorMenuText("GUI_VALIDATE").c_str(),
                                  QorMenuText("GUI_BACK").c_str());
    else if (m_iSelected == kConfirmEntry)
        m_sShownLegend = WSprintf(u"%%%%Secondary%%%% %ls   %%%%Validate%%%% %ls   %%%%Cancel%%%% %ls",
                                  QorMenuText("CAREER_SETUP_RANDOMIZENAME").c_str(),
                                  QorMenuText(IsCareerStart() ? "CAREER_START" : "GUI_VALIDATE").c_str(),
                                  QorMenuText("GUI_BACK").c_str());
    else
        m_sShownLegend = m_sLegend;
    return m_sShownLegend;
}

void QorSetupCareerPlayer::OnSelectionChanged()
{
    // The legend depends on m_iSelected, so code that changes the entry has to come through here
    // or refresh both parts itself.
    Refresh();
    RefreshButtonLegend();
}

// ---- Random identities ----------------------------------------------------------------------

void QorSetupCareerPlayer::RandomizeName()
{
    // Redraws the field of the selected entry alone. On the confirm entry, or with none selected,
    // the whole identity is drawn, and the early return avoids a second Refresh since RandomizeAll
    // does its own.
    switch (m_iSelected) {
    case kFirstNameEntry:
        // The number drawn completes a text key: 12 gives F_NAME_12, whose localised text becomes
        // the name. It is cut like a typed name, as a translation may be longer than the record
        // can hold.
        m_sFirstName = QorSetupCareerPlayerText::CutName(
            QorSetupCareerPlayerText::Localised("F_NAME_%u", RandomIntInRange(kMenFirstNameLast, 0)));
        break;
    case kLastNameEntry:
        m_sLastName = QorSetupCareerPlayerText::CutName(
            QorSetupCareerPlayerText::Localised("L_NAME_%u", RandomIntInRange(kLastNameLast, 0)));
        break;
    case kNationalityEntry:
        m_uNationality = static_cast<uint8_t>(RandomIntInRange(kRandomNationalityLast, 0));
        break;
    case kVoiceEntry:
        m_uVoice = RandomIntInRange(1, 0) == 1 ? kVoiceFemale : kVoiceMale;
        break;
    default:
        RandomizeAll();
        return;
    }
    Refresh();
}

void QorSetupCareerPlayer::RandomizeAll()
{
    // Random first names always come from the men's list, whatever the co-driver's voice.
    m_uNationality = static_cast<uint8_t>(RandomIntInRange(kRandomNationalityLast, 0));
    m_sFirstName = QorSetupCareerPlayerText::CutName(
        QorSetupCareerPlayerText::Localised("F_NAME_%u", RandomIntInRange(kMenFirstNameLast, 0)));
    m_sLastName = QorSetupCareerPlayerText::CutName(
        QorSetupCareerPlayerText::Localised("L_NAME_%u", RandomIntInRange(kLastNameLast, 0)));
    m_uVoice = RandomIntInRange(1, 0) == 1 ? kVoiceFemale : kVoiceMale;
    Refresh();
}

// ---- The identity ---------------------------------------------------------------------------

void QorSetupCareerPlayer::LoadIdentity()
{
    const QorProfile* pProfile = QorProfile::Get();
    const QorCareerPlayerInfo* pStored = pProfile ? &pProfile->GetRecord().m_Career.m_PlayerInfo : nullptr;
    // The record is taken as a whole or not at all. A nationality equal to kNationalityCount is
    // already out of range, and a selector of 3 or more also rejects it; BuildPlayerInfo writes 0
    // there, so drivers made by this screen pass that test.
    if (pStored && pStored->m_uNationality < kNationalityCount && pStored->m_uReservedSelector < 3) {
        m_uNationality = pStored->m_uNationality;
        // The save file is outside input: control characters are dropped and the names
        // kept within the record's length.
        m_sFirstName = QorSetupCareerPlayerText::CleanName(QorCareerPlayerInfo::GetFirstName(*pStored));
        m_sLastName = QorSetupCareerPlayerText::CleanName(QorCareerPlayerInfo::GetLastName(*pStored));
        // Any non-zero byte becomes kVoiceFemale, so that m_uVoice holds one of the two known
        // values and HasChanges can compare it directly.
        m_uVoice = pStored->m_uCoDriverIsWoman != 0 ? kVoiceFemale : kVoiceMale;
        // a damaged record without a name still gives a driver that can be confirmed
        if (m_sFirstName.empty())
            m_sFirstName = QorSetupCareerPlayerText::CutName(
                QorSetupCareerPlayerText::Localised("F_NAME_%u", RandomIntInRange(kMenFirstNameLast, 0)));
        if (m_sLastName.empty())
            m_sLastName = QorSetupCareerPlayerText::CutName(
                QorSetupCareerPlayerText::Localised("L_NAME_%u", RandomIntInRange(kLastNameLast, 0)));
    } else if (m_sFirstName.empty()) {
        // Reached without a usable record and with no first name yet. On a later call the name is
        // there, so the same driver stays instead of being drawn anew at each opening.
        RandomizeAll();
    }
    Refresh();
}

QorCareerPlayerInfo QorSetupCareerPlayer::BuildPlayerInfo() const
{
    QorCareerPlayerInfo info;
    info.m_uNationality = m_uNationality;
    // The record's name arrays have a fixed size and std::copy does not check the destination, so
    // this cut is what keeps the copies below within bounds.
    const std::u16string sFirst = QorSetupCareerPlayerText::CutName(m_sFirstName);
    const std::u16string sLast = QorSetupCareerPlayerText::CutName(m_sLastName);
    // The copies write only as many units as the name has. For a name of four units, units 0 to 3
    // are overwritten and the zeros from here remain after them.
    info.m_acFirstName.fill(0);
    info.m_acLastName.fill(0);
    std::copy(sFirst.begin(), sFirst.end(), info.m_acFirstName.begin()); // at most 16 units, then 0s
    std::copy(sLast.begin(), sLast.end(), info.m_acLastName.begin());
    info.m_uReservedSelector = 0;
    // LoadIdentity reads this back as "not 0 means female", so the round trip relies on kVoiceMale
    // being 0 and kVoiceFemale not.
    info.m_uCoDriverIsWoman = m_uVoice;
    info.m_uFirstLessonScore = QorCareerPlayerInfo::kDefaultFirstLessonScore;
    return info;
}

// Draws a new co-driver to match the chosen voice and writes it straight into the profile's
// record. Without a profile nothing happens.
void QorSetupCareerPlayer::RegenerateCoDriver() const
{
    QorProfile* pProfile = QorProfile::Get();
    if (!pProfile)
        return;
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    // The game mode picks which contract changes: the season's in MODE_SEASON, otherwise the
    // career's, also when there is no race manager.
    const bool bSeason = pRaces && pRaces->GetGameMode() == QorGameMode::MODE_SEASON;
    QorSaveRecord& save = pProfile->GetRecord();
    QorCareerPerson& coDriver = (bSeason ? save.m_Season : save.m_Career).m_Contract.m_CoDriver;
    // mentality and skill belong to the team and stay
    coDriver.m_uIsWoman = m_uVoice;
    // The index counts within the list for the co-driver's sex, so it must be drawn again whenever
    // the voice changes; an index kept from the women's list would mean another name, or none, in
    // the men's. Last names share one list.
    coDriver.m_uFirstNameIndex =
        static_cast<uint8_t>(RandomIntInRange(m_uVoice ? kWomenFirstNameLast : kMenFirstNameLast, 0));
    coDriver.m_uLastNameIndex = static_cast<uint8_t>(RandomIntInRange(kLastNameLast, 0));
    coDriver.m_uNationality = static_cast<uint8_t>(RandomIntInRange(kCountryLast, 0));
}

// The one place where the confirmed identity leaves the menu.
void QorSetupCareerPlayer::HandOverIdentity(const QorCareerPlayerInfo& info) const
{
    // An installed receiver replaces the career manager: the driver goes to one or the other,
    // never to both.
    if (m_playerCreatedReceiver) {
        m_playerCreatedReceiver(info);
        return;
    }
    if (!g_pQorCareerManager) {
        QMU_LOG(Core::LOG_ERROR, 0, "No career manager: the driver is not stored");
        return;
    }
    g_pQorCareerManager->OnPlayerCreated(info);
}

// Confirms the driver: checks the names, renews the co-driver if the voice changed, unlocks the
// achievement if anything changed, hands the identity over and leaves the menu.
void QorSetupCareerPlayer::OnValidated()
{
    if (!m_uActive)
        return; // confirmed already; the menu is on its way out
    // An empty name never reaches the record: the player is taken back to it.
    if (m_sFirstName.empty() || m_sLastName.empty()) {
        QMU_LOG(Core::LOG_WARNING, 0, "A driver needs a first and a last name");
        // With both names empty the first name is selected; once it is filled, the next attempt
        // leads to the last name. The menu stays active, so the player can correct and confirm
        // again.
        m_iSelected = m_sFirstName.empty() ? kFirstNameEntry : kLastNameEntry;
        OnSelectionChanged();
        return;
    }
    const QorCareerPlayerInfo info = BuildPlayerInfo();
    // The comparison is with the voice at opening, so confirming with the same voice keeps the
    // present co-driver.
    if (m_uVoice != m_uVoiceAtOpen)
        RegenerateCoDriver();
    if (HasChanges())
        if (Game::GameEngine* pEngine = Game::GameEngine::s_pInstance)
            pEngine->UnlockAchievement(0, kPersonaAchievement);
    HandOverIdentity(info);

    QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance();
    // The receiver or career manager has just run and may have changed the menus. The menu is
    // closed only if it is still on top, otherwise the call would hit another one.
    if (pGui && pGui->GetTopMenu() == this) {
        if (IsCareerStart())
            pGui->CloseCurrentMenu();
        else
            pGui->PopBack();
    }
    // From here a second confirmation does nothing, so the driver is not handed over twice; Open
    // sets the flag again.
    m_uActive = 0;
}
