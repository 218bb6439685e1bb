// The driver creation screen over the sample data and the English texts, with a signed-in
// profile: typing the names (letters, an over-long name, refused characters, empty
// entries), the nationality grid and its edges, the co-driver voice, the random identity,
// confirming at a career start and when editing, and leaving with or without changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/career/QorCareerData.h"
#include "game/career/QorCareerManager.h"
#include "game/enums/QorGameEnums.h"
#include "game/enums/QorNationality.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/menu/frontend/QorSetupCareerPlayer.h"
#include "game/menu/frontend/QorSetupCareerPlayerText.h"
#include "game/sound/QorMenuSoundPlayer.h"
#include "platform/audio/AudioDriver.h"
#include "platform/core/Log.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/HudWidgets.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/input/InputHandler.h"
#include "platform/input/InputManager.h"
#include "platform/locale/LocaleManager.h"
#include "platform/math/Random.h"
#include "support/MenuServices.h"
#include "tests/game/profile/ProfileTestSupport.h"

using namespace Brenmor;
using Graphics::FlashRenderer;
using Graphics::HudPanel;
using Graphics::HudTextLabel;

namespace {

// These two values steer the confirm step. Mode 0 labels the button "CAREER_START", only closes
// the screen and moves the career on to the first lesson; -1 labels it "GUI_VALIDATE", reopens the
// menu below and keeps the career state.
constexpr int kCareerStartMode = 0; // the engine's mode inside a career
constexpr int kFrontEndMode = -1;   // outside

// Builds the screen once per test, created but not opened, so a test can store a driver first.
// Confirmed identities are collected in m_aHanded through the receiver; tests about the career
// manager remove that receiver. Sounds are read relative to m_uHeard, so a test sees only those
// started since its last ClearSounds.
class SetupCareerPlayerTest : public ProfileTest::Fixture {
protected:
    void SetUp() override
    {
        ProfileTest::Fixture::SetUp();
        m_pRaces = TestSupport::MakeMenuServicesOnSampleData();
        // The texts must be in place before the menu is created and opened, since its titles,
        // nationality names and drawn names are compared with them.
        ASSERT_EQ(Core::LocaleManager::GetInstance()->LoadText("DATA:/LOCALISATION/LOCALISATION_%LOCALE%.PLOC", "EN",
                                                               false),
                  0);
        m_pEngine = std::make_unique<ProfileTest::RecordingEngine>();
        m_pEngine->SetMode(kFrontEndMode);
        m_pProfile = MakeProfile(m_pEngine.get());
        ASSERT_EQ(m_pProfile->SignInUser(0, u"Player"), 0);
        m_pProfile->FlushTasks();
        Audio::AudioDriver::ResetInstance(true);
        QorMenuSoundPlayer::s_pInstance = &m_soundPlayer;
        // A fixed seed makes the random identities repeat from run to run, so the checks on drawn
        // names and nationalities cannot pass one day and fail the next.
        Math::SeedEngineRandom(1234);
        ASSERT_EQ(QorNavigationMenu::InitFlashResources(), 0);
        m_previous.SetName("Previous");
        m_pMenu = std::make_unique<QorSetupCareerPlayer>();
        ASSERT_EQ(m_pMenu->Create(), 0);
        // The lambda captures this fixture and copies each identity, so entries stay valid after
        // the menu is gone. TearDown destroys the menu while the fixture is still alive.
        m_pMenu->SetPlayerCreatedReceiver([this](const QorCareerPlayerInfo& info) { m_aHanded.push_back(info); });
    }
    void TearDown() override
    {
        Game::MessageBoxManager::GetInstance()->HideMessageBox();
        // The manager was given plain pointers to m_pMenu and m_previous, so the menus are closed
        // before m_pMenu is destroyed. The shared Flash resources are released only after that.
        QMUGuiManager::GetInstance()->CloseAllMenus();
        m_pMenu.reset();
        QorNavigationMenu::ReleaseFlashResources();
        QorMenuSoundPlayer::s_pInstance = nullptr;
        m_pEngine.reset();
        TestSupport::ReleaseMenuServices(m_pRaces);
        ProfileTest::Fixture::TearDown();
    }

    // Returns the live record by reference: writing through it changes what the menu will load,
    // and reading through it after a confirm shows what was stored.
    QorCareerData& Career() { return m_pProfile->GetRecord().m_Career; }
    // A stored driver in the career record.
    void StoreDriver(uint8_t uNationality, const std::u16string& sFirst, const std::u16string& sLast, uint8_t uWoman)
    {
        // Writes straight into the record, past the menu. The menu shows the new driver only after
        // it is opened again or LoadIdentity is called.
        QorCareerPlayerInfo& info = Career().m_PlayerInfo;
        info.m_uNationality = uNationality;
        // Both arrays are zeroed first because the copy writes only the characters given. Without
        // this, "Lund" stored over "Koskinen" would read back as "Lundinen".
        info.m_acFirstName.fill(0);
        info.m_acLastName.fill(0);
        // The cap is 17 units, one more than a name may have, so a test can fill the array to the
        // end and leave no terminating 0.
        std::copy(sFirst.begin(), sFirst.begin() + std::min<size_t>(sFirst.size(), 17), info.m_acFirstName.begin());
        std::copy(sLast.begin(), sLast.begin() + std::min<size_t>(sLast.size(), 17), info.m_acLastName.begin());
        info.m_uReservedSelector = 0;
        info.m_uCoDriverIsWoman = uWoman;
    }
    // The driver profile menu below, then the driver creation opened over it.
    void OpenOverPrevious()
    {
        QMUGuiManager::GetInstance()->OpenMenu(&m_previous);
        QMUGuiManager::GetInstance()->OpenMenu(m_pMenu.get());
        // Sounds made by the opening itself are marked as heard, so tests count only those that
        // follow.
        ClearSounds();
    }
    // Walks with the real moves, so it makes the same sounds and highlights as a player would. The
    // target must be an entry from 0 to 4: the moves stop at both ends, and the loop would never
    // finish for a target beyond them.
    void Select(int iEntry)
    {
        while (m_pMenu->GetSelectedIndex() < iEntry)
            m_pMenu->MoveDown();
        while (m_pMenu->GetSelectedIndex() > iEntry)
            m_pMenu->MoveUp();
    }
    // Types a name into the entry's editor and validates it; the characters refused.
    int TypeName(int iEntry, const std::u16string& sTyped)
    {
        Select(iEntry);
        m_pMenu->Validate();
        // Every entry other than the first name gets the last-name editor, so this helper suits
        // only the two name entries.
        QMUFreeEditableLabel& editor = iEntry == QorSetupCareerPlayer::kFirstNameEntry ? m_pMenu->GetFirstNameEditor()
                                                                                      : m_pMenu->GetLastNameEditor();
        EXPECT_EQ(Input::InputHandler::GetCurrentHandler(), &editor);
        int iRefused = 0;
        for (char16_t c : sTyped)
            iRefused += editor.AddCharacter(c) ? 0 : 1;
        // Validates even when every character was refused or none was given; that is how the tests
        // of empty entries reach the editor.
        editor.Validate();
        return iRefused;
    }
    std::u16string Text(const char* pPath) const
    {
        auto* pLabel = dynamic_cast<HudTextLabel*>(m_pMenu->GetFlash()->GetChild(pPath));
        return pLabel ? pLabel->GetText() : u"<missing>";
    }
    int TextId(const char* pPath) const
    {
        auto* pLabel = dynamic_cast<HudTextLabel*>(m_pMenu->GetFlash()->GetChild(pPath));
        // The value -2 marks a missing or differently typed label, so a wrong path shows up as a
        // failed comparison and not as a null access.
        return pLabel ? pLabel->GetTextId() : -2;
    }
    // The skin shown in a dummy ("" when empty).
    std::string Skin(const char* pDummy) const
    {
        Graphics::HudNode* pNode = m_pMenu->GetFlash()->GetChild(pDummy);
        if (!pNode || pNode->GetChildren().empty())
            return "";
        // Reads the last child as the visible skin. A missing dummy, or a last child that is not a
        // panel, also gives "", so a check for a named skin fails plainly.
        auto* pPanel = dynamic_cast<HudPanel*>(pNode->GetChildren().back().Get());
        return pPanel ? pPanel->GetSkinName() : "";
    }
    std::string Playing(const char* pClip) const
    {
        FlashRenderer* pClipScene = m_pMenu->GetFlash()->GetSymbol(pClip);
        // Returns the label the clip's timeline is at; tests use it to tell which highlight a
        // field shows.
        return pClipScene ? pClipScene->GetCurrentLabel() : "<missing>";
    }
    std::vector<std::string> Sounds() const
    {
        const std::vector<std::string> all = Audio::AudioDriver::GetInstance()->GetStartedEvents();
        // The driver's list keeps growing, so the part already heard is skipped. The min keeps the
        // start inside the list if it has become shorter than the mark; otherwise the range would
        // begin past its end.
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(std::min(m_uHeard, all.size())),
                                        all.end());
    }
    void ClearSounds() { m_uHeard = Audio::AudioDriver::GetInstance()->GetStartedEvents().size(); }
    std::u16string Legend() const { return m_pMenu->GetButtonLegendText(); }
    static std::u16string En(const char* pKey) { return QorMenuText(pKey); }

    StrongPtr<QorRaceManager> m_pRaces;
    std::unique_ptr<ProfileTest::RecordingEngine> m_pEngine;
    QorProfile* m_pProfile = nullptr;
    QorMenuSoundPlayer m_soundPlayer;
    QMUMenuBase m_previous;
    std::unique_ptr<QorSetupCareerPlayer> m_pMenu;
    std::vector<QorCareerPlayerInfo> m_aHanded;
    size_t m_uHeard = 0;
};

TEST_F(SetupCareerPlayerTest, CreateFillsTheTitlesTheFlagGridAndTheVoiceChoices)
{
    EXPECT_EQ(m_pMenu->m_iTitle, 261); // MENU_CAREER_NEWCAREER
    EXPECT_EQ(m_pMenu->GetWantedCamera(), StringId("QS_QuickGame"));
    EXPECT_EQ(TextId("TXT_FirstName_Titre"), 47);
    EXPECT_EQ(TextId("TXT_Name_Titre"), 48);
    EXPECT_EQ(TextId("TXT_Nation_Titre"), 1625);
    EXPECT_EQ(TextId("TXT_Voice_Titre"), 2692);
    EXPECT_EQ(TextId("Male.TXT_Content"), 2693);
    EXPECT_EQ(TextId("Female.TXT_Content"), 2694);
    EXPECT_EQ(Skin("Male.Sexe"), "Male");
    EXPECT_EQ(Skin("Female.Sexe"), "Female");
    // node Flag_(v + 1) shows the flag of nationality v
    EXPECT_EQ(Skin("Flag_1.Flag"), "DZ");
    // Node numbers are one above the values: Flag_23 is value 22. Flag_74 is value 73, the first
    // one after the countries, which end at 72, and Flag_80 is value 79, the last.
    EXPECT_EQ(Skin("Flag_23.Flag"), "FI");
    EXPECT_EQ(Skin("Flag_74.Flag"), "AFRICA");
    EXPECT_EQ(Skin("Flag_80.Flag"), "WORLD");
    EXPECT_EQ(Playing("Flag_80"), "normal");
    // built but not shown until opened
    EXPECT_NE(m_pMenu->GetFlash()->GetParent(), nullptr);
    EXPECT_TRUE(m_pMenu->GetFlash()->IsStopped());
    const std::u16string sLegend = Legend();
    EXPECT_EQ(sLegend, u"%%Secondary%% Random   %%Validate%% Edit   %%Cancel%% Back");
}

TEST_F(SetupCareerPlayerTest, EveryNationalityHasAnEnglishNameAndEveryRandomNameAText)
{
    const Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance();
    // Each text key is built from the nationality's short code, so a code without a matching entry
    // would leave the field without a name.
    for (int v = 0; v < QorSetupCareerPlayer::kNationalityCount; ++v)
        EXPECT_TRUE(pLocale->HasText(("NATIONALITY_" + std::string(QorNationality(v).c_str())).c_str())) << v;
    // Names are stored and drawn as indices from 0 to 49, the range the co-driver test also
    // expects, so both ends are included here.
    for (int i = 0; i <= 49; ++i) {
        EXPECT_TRUE(pLocale->HasText(("F_NAME_" + std::to_string(i)).c_str())) << i;
        EXPECT_TRUE(pLocale->HasText(("L_NAME_" + std::to_string(i)).c_str())) << i;
    }
}

TEST_F(SetupCareerPlayerTest, AFirstOpeningDrawsADriverALaterOneShowsTheStoredDriver)
{
    OpenOverPrevious();
    // The new profile has no stored driver yet, so the names must come from the random draw.
    EXPECT_FALSE(m_pMenu->GetFirstName().empty());
    EXPECT_FALSE(m_pMenu->GetLastName().empty());
    EXPECT_LE(m_pMenu->GetNationality(), QorNationality::ASIA);
    EXPECT_EQ(m_pMenu->GetSelectedIndex(), QorSetupCareerPlayer::kFirstNameEntry);
    EXPECT_EQ(Text("TxtArea_1.TXT_Content"), m_pMenu->GetFirstName());
    EXPECT_EQ(Text("TxtArea_2.TXT_Content"), m_pMenu->GetLastName());
    EXPECT_EQ(Playing("TxtArea_1"), "validate");
    EXPECT_EQ(Playing("Btn"), "inactive");
    EXPECT_FALSE(m_pMenu->GetFlash()->IsStopped());
    // Popping the menu must stop its clip again. The same menu object is then reopened, which
    // shows that the identity is loaded on every opening and not just the first.
    QMUGuiManager::GetInstance()->PopBack();
    EXPECT_TRUE(m_pMenu->GetFlash()->IsStopped());

    StoreDriver(QorNationality::FI, u"Aino", u"Koskinen", 1);
    QMUGuiManager::GetInstance()->OpenMenu(m_pMenu.get());
    EXPECT_EQ(m_pMenu->GetFirstName(), u"Aino");
    EXPECT_EQ(m_pMenu->GetLastName(), u"Koskinen");
    EXPECT_EQ(m_pMenu->GetNationality(), QorNationality::FI);
    EXPECT_EQ(m_pMenu->GetVoice(), QorSetupCareerPlayer::kVoiceFemale);
    EXPECT_EQ(Skin("TxtArea_3.Flag"), "FI");
    EXPECT_EQ(Text("TxtArea_3.TXT_Content"), u"Finland");
    EXPECT_EQ(Skin("TxtArea_4.Sexe"), "Female");
    EXPECT_EQ(Text("TxtArea_4.TXT_Content"), u"Female");
}

TEST_F(SetupCareerPlayerTest, ADamagedStoredDriverIsShownCleanedAndCompleted)
{
    struct Case {
        std::u16string sStoredFirst; // up to 17 units, as a damaged save may hold
        std::u16string sStoredLast;
        uint8_t uWoman;
        std::u16string sFirst; // "" : any drawn name
        std::u16string sLast;
        uint8_t uVoice;
    };
    const Case kCases[] = {
        {u"Jo\u0001e", u"Sm\u007Fith", 0, u"Joe", u"Smith", 0},
        {u"ABCDEFGHIJKLMNOPQ", u"Lund", 7, u"ABCDEFGHIJKLMNOP", u"Lund", 1}, // no terminating 0; any flag is a woman
        {u"\n\t", u"Holm", 0, u"", u"Holm", 0},                               // nothing left: a drawn name
    };
    for (const Case& c : kCases) {
        StoreDriver(QorNationality::SE, c.sStoredFirst, c.sStoredLast, c.uWoman);
        // The identity is loaded without opening the menu: the repair belongs to loading and does
        // not depend on the screen being shown.
        m_pMenu->LoadIdentity();
        if (c.sFirst.empty())
            EXPECT_FALSE(m_pMenu->GetFirstName().empty());
        else
            EXPECT_EQ(m_pMenu->GetFirstName(), c.sFirst);
        EXPECT_EQ(m_pMenu->GetLastName(), c.sLast);
        EXPECT_EQ(m_pMenu->GetVoice(), c.uVoice);
    }
}

TEST_F(SetupCareerPlayerTest, TypedNamesKeepLettersAtMostSixteenUnitsAndRefuseControlCharacters)
{
    struct Case {
        int iEntry;
        std::u16string sTyped;
        std::u16string sExpected;
        int iRefused;
    };
    // "Maximilianusabcdefgh" has 20 units, so the editor takes 16 and refuses the last 4. In the
    // row with "Vik" the spaces are accepted as typed, hence no refusals, and go only when the
    // name is validated.
    const Case kCases[] = {
        {QorSetupCareerPlayer::kFirstNameEntry, u"Ada", u"Ada", 0},
        {QorSetupCareerPlayer::kFirstNameEntry, u"Bo\nb\u0007", u"Bob", 2},
        {QorSetupCareerPlayer::kFirstNameEntry, u"Maximilianusabcdefgh", u"Maximilianusabcd", 4},
        {QorSetupCareerPlayer::kLastNameEntry, u"O'Neil-Smith", u"O'Neil-Smith", 0},
        {QorSetupCareerPlayer::kLastNameEntry, u"  Vik  ", u"Vik", 0}, // spaces at the ends are not part of a name
    };
    OpenOverPrevious();
    // The menu stays open through all rows, so each edit has to start from an empty field: the
    // second row must give "Bob" and not "AdaBob".
    for (const Case& c : kCases) {
        EXPECT_EQ(TypeName(c.iEntry, c.sTyped), c.iRefused) << c.iEntry;
        const std::u16string& sName =
            c.iEntry == QorSetupCareerPlayer::kFirstNameEntry ? m_pMenu->GetFirstName() : m_pMenu->GetLastName();
        EXPECT_EQ(sName, c.sExpected);
        EXPECT_EQ(Text(c.iEntry == QorSetupCareerPlayer::kFirstNameEntry ? "TxtArea_1.TXT_Content" : "TxtArea_2.TXT_Content"),
                  c.sExpected);
        EXPECT_EQ(Input::InputHandler::GetCurrentHandler(), m_pMenu.get()); // the menu has the inputs back
    }
    // Holds the result of the third row, the last one to change the first name. Its 16 units fill
    // elements 0 to 15 and element 16 stays as the terminator.
    const QorCareerPlayerInfo info = m_pMenu->BuildPlayerInfo();
    EXPECT_EQ(std::u16string(info.m_acFirstName.data(), 16), u"Maximilianusabcd");
    EXPECT_EQ(info.m_acFirstName[16], 0);
}

TEST_F(SetupCareerPlayerTest, AnEmptyOrCancelledEntryKeepsThePreviousName)
{
    OpenOverPrevious();
    TypeName(QorSetupCareerPlayer::kFirstNameEntry, u"Ada");
    // A name of four spaces counts as empty once its ends are trimmed, so both entries must fall
    // back to "Ada".
    for (const std::u16string& sTyped : {std::u16string(), std::u16string(u"    ")}) {
        TypeName(QorSetupCareerPlayer::kFirstNameEntry, sTyped);
        EXPECT_EQ(m_pMenu->GetFirstName(), u"Ada");
        EXPECT_EQ(Text("TxtArea_1.TXT_Content"), u"Ada");
    }
    // The selection is still on the first name after TypeName, so this opens the same editor
    // again.
    m_pMenu->Validate();
    EXPECT_EQ(Text("TxtArea_1.TXT_Content"), u""); // typed afresh
    EXPECT_EQ(Legend(), u"%%Validate%% Validate   %%Cancel%% Back");
    // The Z makes the typed text differ from the stored name; without it the checks after Cancel
    // could pass even if nothing was restored.
    m_pMenu->GetFirstNameEditor().AddCharacter(u'Z');
    m_pMenu->GetFirstNameEditor().Cancel();
    EXPECT_EQ(m_pMenu->GetFirstName(), u"Ada");
    EXPECT_EQ(Text("TxtArea_1.TXT_Content"), u"Ada");
    EXPECT_EQ(Playing("TxtArea_1"), "validate");
    EXPECT_EQ(Legend(), u"%%Secondary%% Random   %%Validate%% Edit   %%Cancel%% Back");
}

TEST_F(SetupCareerPlayerTest, NamesAreCutWithoutSplittingACharacter)
{
    struct Case {
        std::u16string sIn;
        std::u16string sOut;
    };
    // The limit is 16 UTF-16 units, and U+1F600 takes two of them. After fifteen letters the pair
    // would fill units 16 and 17, so it goes entirely and 15 units remain. At the front it fits,
    // leaving room for 14 letters.
    const std::u16string sFifteen = u"ABCDEFGHIJKLMNO";
    const Case kCases[] = {
        {u"Short", u"Short"},
        {sFifteen + u"P", sFifteen + u"P"},
        {sFifteen + u"PQ", sFifteen + u"P"},
        {sFifteen + u"\U0001F600", sFifteen}, // the pair would straddle the 16th unit
        {u"\U0001F600" + sFifteen, u"\U0001F600" + sFifteen.substr(0, 14)},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(QorSetupCareerPlayerText::CutName(c.sIn), c.sOut);
}

TEST_F(SetupCareerPlayerTest, TheFlagGridMovesByOneOrARowAndStopsAtItsEnds)
{
    enum Move { Left, Right, Up, Down };
    struct Case {
        uint8_t uFrom;
        Move eMove;
        uint8_t uTo;
    };
    // A row holds 12 flags and the values run from 0 to 79. Up from 30 gives 18, and up from 5
    // would give -7 and stops at 0; down from 67 gives 79, and down from 68 would give 80 and
    // stops at 79. Left and right pass over row ends, as from 11 to 12.
    const Case kCases[] = {
        {0, Left, 0},   {79, Right, 79}, {11, Right, 12}, {12, Left, 11}, {40, Right, 41},
        {5, Up, 0},     {11, Up, 0},     {12, Up, 0},     {30, Up, 18},   {79, Up, 67},
        {0, Down, 12},  {67, Down, 79},  {68, Down, 79},  {72, Down, 79}, {79, Down, 79},
    };
    OpenOverPrevious();
    Select(QorSetupCareerPlayer::kNationalityEntry);
    for (const Case& c : kCases) {
        // Each row sets its starting flag by storing it and loading the identity again. The menu
        // stays open with the nationality entry selected, so the next Validate opens the grid at
        // that flag.
        StoreDriver(c.uFrom, u"Ada", u"Lund", 0);
        m_pMenu->LoadIdentity();
        m_pMenu->Validate();
        Input::GenericInputHandler& grid = m_pMenu->GetNationalityList();
        ASSERT_EQ(Input::InputHandler::GetCurrentHandler(), &grid);
        switch (c.eMove) {
        case Left: grid.MoveLeft(); break;
        case Right: grid.MoveRight(); break;
        case Up: grid.MoveUp(); break;
        case Down: grid.MoveDown(); break;
        }
        EXPECT_EQ(m_pMenu->GetNationalityCursor(), c.uTo) << int(c.uFrom) << " move " << c.eMove;
        // The cursor value is turned into a node name by adding one, so a move to 12 must
        // highlight "Flag_13".
        const std::string sFlag = "Flag_" + std::to_string(c.uTo + 1);
        EXPECT_EQ(Playing(sFlag.c_str()), "selected");
        // The field follows the cursor before anything is validated; the nationality itself is
        // checked only after the grid's Validate.
        EXPECT_EQ(Skin("TxtArea_3.Flag"), QorNationality(c.uTo).c_str());
        grid.Validate();
        EXPECT_EQ(m_pMenu->GetNationality(), c.uTo);
        EXPECT_EQ(Input::InputHandler::GetCurrentHandler(), m_pMenu.get());
    }
}

TEST_F(SetupCareerPlayerTest, ACancelledGridKeepsTheNationalityAndShowsItAgain)
{
    StoreDriver(QorNationality::FR, u"Ada", u"Lund", 0);
    OpenOverPrevious();
    Select(QorSetupCareerPlayer::kNationalityEntry);
    m_pMenu->Validate();
    EXPECT_EQ(Playing("TxtArea_3"), "dropdown_unfold");
    EXPECT_EQ(Legend(), u"%%Validate%% Validate   %%Cancel%% Back");
    // One step right from France is Germany, and the field already previews it. Cancel must
    // therefore restore both the flag and the text, not just leave the value alone.
    m_pMenu->GetNationalityList().MoveRight();
    EXPECT_EQ(Text("TxtArea_3.TXT_Content"), u"Germany");
    m_pMenu->GetNationalityList().Cancel();
    EXPECT_EQ(m_pMenu->GetNationality(), QorNationality::FR);
    EXPECT_EQ(Skin("TxtArea_3.Flag"), "FR");
    EXPECT_EQ(Text("TxtArea_3.TXT_Content"), u"France");
    EXPECT_EQ(Input::InputHandler::GetCurrentHandler(), m_pMenu.get());
}

TEST_F(SetupCareerPlayerTest, UpAndDownToggleTheCoDriverVoiceWhichValidateKeepsAndCancelDrops)
{
    struct Case {
        int iToggles;
        bool bValidate;
        uint8_t uVoice;
    };
    // Every round starts from the male voice, so an odd number of moves ends on female and an even
    // number on male. The last row moves to female and cancels, which must give male again.
    const Case kCases[] = {{1, true, 1}, {2, true, 0}, {3, true, 1}, {1, false, 0}};
    for (const Case& c : kCases) {
        StoreDriver(QorNationality::FR, u"Ada", u"Lund", 0);
        OpenOverPrevious();
        Select(QorSetupCareerPlayer::kVoiceEntry);
        m_pMenu->Validate();
        Input::GenericInputHandler& list = m_pMenu->GetVoiceList();
        ASSERT_EQ(Input::InputHandler::GetCurrentHandler(), &list);
        // Up and down alternate, starting with up from the male choice, so both directions are
        // shown to toggle.
        for (int i = 0; i < c.iToggles; ++i)
            (i % 2 ? list.MoveDown() : list.MoveUp());
        const bool bFemaleCursor = c.iToggles % 2 == 1;
        EXPECT_EQ(Playing("Female"), bFemaleCursor ? "selected" : "normal");
        EXPECT_EQ(Playing("Male"), bFemaleCursor ? "normal" : "selected");
        EXPECT_EQ(Skin("TxtArea_4.Sexe"), bFemaleCursor ? "Female" : "Male");
        c.bValidate ? list.Validate() : list.Cancel();
        EXPECT_EQ(m_pMenu->GetVoice(), c.uVoice);
        EXPECT_EQ(Skin("TxtArea_4.Sexe"), c.uVoice ? "Female" : "Male");
        EXPECT_EQ(Input::InputHandler::GetCurrentHandler(), m_pMenu.get());
        // Closing everything lets the next round open the menu afresh and load the driver just
        // stored, dropping the voice chosen in this one.
        QMUGuiManager::GetInstance()->CloseAllMenus();
    }
}

TEST_F(SetupCareerPlayerTest, ConfirmingHandsTheIdentityOverAndLeavesAsTheSituationWants)
{
    struct Case {
        int iEngineMode;
        const char* pButton;
        bool bPreviousReopened; // an edit goes back to the driver profile; a career start only closes
    };
    const Case kCases[] = {{kCareerStartMode, "CAREER_START", false}, {kFrontEndMode, "GUI_VALIDATE", true}};
    for (const Case& c : kCases) {
        m_aHanded.clear();
        // The mode is set before the menu opens, because the button's text is checked as soon as
        // it has opened.
        m_pEngine->SetMode(c.iEngineMode);
        StoreDriver(QorNationality::NO, u"Ada", u"Lund", 0);
        OpenOverPrevious();
        EXPECT_EQ(TextId("Btn.TXT_Content"), QorMenuTextId(c.pButton));
        // Changing only the last name shows that the identity handed over combines the edited
        // field with the stored first name and nationality.
        TypeName(QorSetupCareerPlayer::kLastNameEntry, u"Holm");
        Select(QorSetupCareerPlayer::kConfirmEntry);
        EXPECT_EQ(Playing("Btn"), "selection");
        EXPECT_EQ(Legend(), u"%%Secondary%% Random   %%Validate%% " + En(c.pButton) + u"   %%Cancel%% Back");
        m_pMenu->Validate();
        ASSERT_EQ(m_aHanded.size(), 1u) << c.pButton;
        const QorCareerPlayerInfo& info = m_aHanded[0];
        EXPECT_EQ(info.m_uNationality, QorNationality::NO);
        EXPECT_EQ(QorCareerPlayerInfo::GetFirstName(info), u"Ada");
        EXPECT_EQ(QorCareerPlayerInfo::GetLastName(info), u"Holm");
        EXPECT_EQ(info.m_uReservedSelector, 0);
        EXPECT_EQ(info.m_uCoDriverIsWoman, 0);
        EXPECT_EQ(info.m_uFirstLessonScore, 70);
        EXPECT_FALSE(m_pMenu->IsOpen());
        // The previous menu is on top of the stack in both cases; what differs is whether it is
        // open, as the next check shows.
        EXPECT_EQ(QMUGuiManager::GetInstance()->GetTopMenu(), &m_previous);
        EXPECT_EQ(m_previous.IsOpen(), c.bPreviousReopened);
        // a second press before the menu is gone does nothing
        m_pMenu->Validate();
        // Calling OnValidated directly goes past the button, so the guard against a second
        // hand-over must hold there too.
        m_pMenu->OnValidated();
        EXPECT_EQ(m_aHanded.size(), 1u);
        QMUGuiManager::GetInstance()->CloseAllMenus();
    }
}

TEST_F(SetupCareerPlayerTest, OnlyAChangedDriverEarnsTheAchievementAndOnlyANewVoiceANewCoDriver)
{
    struct Case {
        bool bNewName;
        bool bNewVoice;
        bool bAchievement;
        bool bNewCoDriver;
    };
    // A new name alone earns the achievement and leaves the co-driver as it was. A new voice earns
    // it and also replaces the co-driver, even though the driver's name is the same.
    const Case kCases[] = {{false, false, false, false}, {true, false, true, false}, {false, true, true, true}};
    for (const Case& c : kCases) {
        // The engine lives through all the rounds, so achievements raised earlier would otherwise
        // be counted again.
        m_pEngine->aRaised.clear();
        StoreDriver(QorNationality::NO, u"Ada", u"Lund", 0);
        QorCareerPerson& coDriver = Career().m_Contract.m_CoDriver;
        // The values are, in order, first name 40, last name 41, nationality 60, not a woman,
        // mentality 2 and skill 1. The reference stays on the record, so the checks below read
        // what confirming left there. The receiver only collects identities, so these changes do
        // not come from it.
        coDriver = QorCareerPerson{40, 41, 60, 0, 2, 1};
        OpenOverPrevious();
        if (c.bNewName)
            TypeName(QorSetupCareerPlayer::kFirstNameEntry, u"Eva");
        if (c.bNewVoice) {
            Select(QorSetupCareerPlayer::kVoiceEntry);
            m_pMenu->Validate();
            m_pMenu->GetVoiceList().MoveUp();
            m_pMenu->GetVoiceList().Validate();
        }
        Select(QorSetupCareerPlayer::kConfirmEntry);
        m_pMenu->Validate();
        EXPECT_EQ(m_pEngine->aRaised, c.bAchievement ? std::vector<int>{1} : std::vector<int>{});
        if (c.bNewCoDriver) {
            EXPECT_EQ(coDriver.m_uIsWoman, 1);
            // The old index 40 lies outside 0 to 14, so this check and the one on m_uIsWoman prove
            // a replacement. The old last name 41 and nationality 60 would pass their limits
            // unchanged.
            EXPECT_LE(coDriver.m_uFirstNameIndex, 14); // a woman's first name
            EXPECT_LE(coDriver.m_uLastNameIndex, 49);
            EXPECT_LE(coDriver.m_uNationality, 72); // a country, never a region
        } else {
            EXPECT_EQ(coDriver.m_uIsWoman, 0);
            EXPECT_EQ(coDriver.m_uFirstNameIndex, 40);
            EXPECT_EQ(coDriver.m_uLastNameIndex, 41);
            EXPECT_EQ(coDriver.m_uNationality, 60);
        }
        EXPECT_EQ(coDriver.m_uMentality, 2); // the team's, kept
        EXPECT_EQ(coDriver.m_uSkill, 1);
        QMUGuiManager::GetInstance()->CloseAllMenus();
    }
}

TEST_F(SetupCareerPlayerTest, BackLeavesAtOnceWithoutChangesAndAsksWithThem)
{
    struct Case {
        bool bChange;
        bool bConfirm; // the answer to "PromptCancel"
        bool bLeaves;
    };
    // The three rows are leaving unchanged, answering no and answering yes. The answer in the
    // first row is not used, because no box is expected there.
    const Case kCases[] = {{false, false, true}, {true, false, false}, {true, true, true}};
    Game::MessageBoxManager* pBoxes = Game::MessageBoxManager::GetInstance();
    for (const Case& c : kCases) {
        m_aHanded.clear();
        StoreDriver(QorNationality::NO, u"Ada", u"Lund", 0);
        // Taken before the menu opens, so the later comparison would reveal a change made by
        // opening, editing or leaving.
        const std::vector<uint8_t> before = ProfileTest::SavedBytes(*m_pProfile);
        OpenOverPrevious();
        if (c.bChange)
            TypeName(QorSetupCareerPlayer::kLastNameEntry, u"Holm");
        // Moving to the last name and editing it can make sounds, and these must not be mistaken
        // for sounds of the cancel.
        ClearSounds();
        m_pMenu->Cancel();
        EXPECT_EQ(pBoxes->IsMessagePoped(StringId("PromptCancel")), c.bChange);
        if (c.bChange) {
            EXPECT_TRUE(Sounds().empty()) << "nothing before the answer";
            ASSERT_EQ(pBoxes->AnswerTopMessageBox(c.bConfirm), 0);
        }
        EXPECT_EQ(Sounds(), c.bLeaves ? std::vector<std::string>{"GUI/Back"} : std::vector<std::string>{});
        EXPECT_EQ(m_pMenu->IsOpen(), !c.bLeaves);
        EXPECT_EQ(m_previous.IsOpen(), c.bLeaves);
        EXPECT_TRUE(m_aHanded.empty());
        // The edited name "Holm" lives only in the menu until it is confirmed, so the record must
        // still hold "Lund" even after the player leaves.
        EXPECT_EQ(QorCareerPlayerInfo::GetLastName(Career().m_PlayerInfo), u"Lund");
        EXPECT_EQ(ProfileTest::SavedBytes(*m_pProfile), before);
        QMUGuiManager::GetInstance()->CloseAllMenus();
    }
}

TEST_F(SetupCareerPlayerTest, UpAndDownWalkTheFiveEntriesWithASoundAndStopAtTheEnds)
{
    OpenOverPrevious();
    // The selection is already at the top, so the move must change nothing and make no sound. A
    // wrap would show as index 4.
    m_pMenu->MoveUp();
    EXPECT_EQ(m_pMenu->GetSelectedIndex(), 0);
    EXPECT_TRUE(Sounds().empty());
    // The highlight labels differ between fields, so each is listed with its clip. Row i - 1
    // belongs to entry i, since entry 0 is where the walk starts.
    const char* kHighlights[][2] = {{"TxtArea_2", "validate"}, {"TxtArea_3", "dropdown_validate"},
                                    {"TxtArea_4", "dropdown2_validate"}, {"Btn", "selection"}};
    for (int i = 1; i <= 4; ++i) {
        m_pMenu->MoveDown();
        EXPECT_EQ(m_pMenu->GetSelectedIndex(), i);
        EXPECT_EQ(Playing(kHighlights[i - 1][0]), kHighlights[i - 1][1]);
    }
    EXPECT_EQ(Playing("TxtArea_1"), "inactive");
    // Exactly one sound is expected for each of the four moves that changed the selection.
    EXPECT_EQ(Sounds(), std::vector<std::string>(4, "GUI/Valid"));
    ClearSounds();
    m_pMenu->MoveDown();
    EXPECT_EQ(m_pMenu->GetSelectedIndex(), 4);
    EXPECT_TRUE(Sounds().empty());
}

TEST_F(SetupCareerPlayerTest, AnUnknownSelectionIsLoggedAndIgnored)
{
    OpenOverPrevious();
    // Created after the opening, so the message it finds comes from the Validate below.
    Core::LogCapture capture;
    // Sets the selection directly because the moves cannot leave the range 0 to 4.
    m_pMenu->m_iSelected = 7;
    m_pMenu->Validate();
    EXPECT_TRUE(capture.Contains("Invalid selection in SetupCareerPlayer", Core::LOG_ERROR));
    EXPECT_EQ(Input::InputHandler::GetCurrentHandler(), m_pMenu.get());
    EXPECT_TRUE(m_aHanded.empty());
}

TEST_F(SetupCareerPlayerTest, SecondaryDrawsTheSelectedFieldNationalitiesUpToAsia)
{
    StoreDriver(QorNationality::NO, u"Ada", u"Lund", 0);
    OpenOverPrevious();
    Select(QorSetupCareerPlayer::kNationalityEntry);
    std::set<int> drawn;
    // With 75 possible values, 3000 draws give about 40 for each, enough to expect every value to
    // turn up. The set's ends and its size of 75 then prove that 0 to 74 are all drawn, without
    // gaps.
    for (int i = 0; i < 3000; ++i) {
        m_pMenu->Secondary();
        drawn.insert(m_pMenu->GetNationality());
    }
    EXPECT_EQ(*drawn.begin(), 0);
    EXPECT_EQ(*drawn.rbegin(), QorNationality::ASIA); // never a later region or WORLD
    EXPECT_EQ(drawn.size(), 75u);
    EXPECT_EQ(m_pMenu->GetFirstName(), u"Ada"); // only the selected field

    Select(QorSetupCareerPlayer::kFirstNameEntry);
    std::set<std::u16string> names;
    for (int i = 0; i < 200; ++i) {
        m_pMenu->Secondary();
        names.insert(m_pMenu->GetFirstName());
    }
    EXPECT_GT(names.size(), 10u);
    // At least one name from the loaded texts must appear, which shows that the drawn indices
    // become real names and not bare keys.
    EXPECT_TRUE(names.count(u"Thomas") || names.count(u"Gustav") || names.count(u"Marc"));
    EXPECT_EQ(Text("TxtArea_1.TXT_Content"), m_pMenu->GetFirstName());
    EXPECT_EQ(m_pMenu->GetLastName(), u"Lund");
}

TEST_F(SetupCareerPlayerTest, TheDriverProfileShowsTheStoredDriverAside)
{
    StoreDriver(QorNationality::IT, u"Luca", u"Conti", 0);
    // The menu has not been opened here: RestartIdle has to load the stored driver, place the clip
    // aside and leave no entry selected, so the panel serves as a plain display.
    m_pMenu->RestartIdle();
    EXPECT_EQ(m_pMenu->GetSelectedIndex(), QorSetupCareerPlayer::kNoEntry);
    EXPECT_EQ(Text("TxtArea_1.TXT_Content"), u"Luca");
    EXPECT_EQ(Skin("TxtArea_3.Flag"), "IT");
    EXPECT_EQ(m_pMenu->GetFlash()->GetPivot(), Graphics::PIVOT_RIGHT);
    EXPECT_EQ(m_pMenu->GetFlash()->GetPosition(), Graphics::HudCoords(-128.f, 0.f, 0.f, 0.07f));
    EXPECT_TRUE(m_pMenu->GetFlash()->GetSymbol("Btn")->IsStopped());
    EXPECT_EQ(m_pMenu->GetFlash()->GetCurrentLabel(), "idle");
    // Must undo the pivot as well as the position; with the right pivot kept, the same coordinates
    // would not centre the panel.
    m_pMenu->PlaceCentred();
    EXPECT_EQ(m_pMenu->GetFlash()->GetPivot(), Graphics::PIVOT_CENTER);
    EXPECT_EQ(m_pMenu->GetFlash()->GetPosition(), Graphics::HudCoords(0.f, 0.f, 0.f, 0.04f));
}

TEST_F(SetupCareerPlayerTest, WithoutAReceiverTheCareerManagerStoresTheDriver)
{
    struct Case {
        int iEngineMode;
        uint8_t uStateBefore;
        uint8_t uStateAfter; // a new player goes on to the first lesson; an edit keeps the state
    };
    const Case kCases[] = {{kFrontEndMode, QorCareerData::HeadQuarters, QorCareerData::HeadQuarters},
                           {kCareerStartMode, QorCareerData::SetupPlayer, QorCareerData::FirstLesson}};
    for (const Case& c : kCases) {
        // The test never calls the manager; it has to exist while the menu confirms. It is created
        // anew in each round, so nothing carries over from the one before.
        QorCareerManager manager;
        // Removes the fixture's collecting lambda, without which the confirmed identity would go
        // to m_aHanded.
        m_pMenu->SetPlayerCreatedReceiver(nullptr);
        m_pEngine->SetMode(c.iEngineMode);
        StoreDriver(QorNationality::NO, u"Ada", u"Lund", 0);
        Career().m_uState = c.uStateBefore;
        OpenOverPrevious();
        TypeName(QorSetupCareerPlayer::kLastNameEntry, u"Holm");
        Select(QorSetupCareerPlayer::kConfirmEntry);
        m_pMenu->Validate();
        EXPECT_EQ(QorCareerPlayerInfo::GetFirstName(Career().m_PlayerInfo), u"Ada");
        EXPECT_EQ(QorCareerPlayerInfo::GetLastName(Career().m_PlayerInfo), u"Holm");
        EXPECT_EQ(Career().m_uState, c.uStateAfter);
        // A box left by the confirm would otherwise still be up in the next round.
        Game::MessageBoxManager::GetInstance()->HideMessageBox();
        QMUGuiManager::GetInstance()->CloseAllMenus();
    }
}

// The player's own name, typed as an input script types it (the keyboard's text on the
// frames given), validated and confirmed: the career keeps it, and so does the save read
// back by the next run.
TEST_F(SetupCareerPlayerTest, ATypedNameIsKeptInTheSave)
{
    QorCareerManager manager;
    m_pMenu->SetPlayerCreatedReceiver(nullptr);
    StoreDriver(QorNationality::NO, u"Ada", u"Lund", 0); // a driver edited from the profile, no career under way
    OpenOverPrevious();
    ASSERT_EQ(m_pMenu->GetSelectedIndex(), QorSetupCareerPlayer::kFirstNameEntry);
    Input::InputManager* pInput = Input::InputManager::GetInstance();
    // Each press of 32768 is followed by a 0 on the next frame to release it. The name grows to
    // "Mar", then "Marie-Jo"; two erasures and an L make it "Marie-L". The fifth frame would make
    // "Marie-Louise Annabel", 20 units, so only the 16 of "Marie-Louise Ann" remain. The doubled
    // backslashes pass \b and \n differently: \\b reaches the script parser as two characters,
    // while \n ends a script line.
    ASSERT_EQ(pInput->GetScript().Parse("1 Validate 32768\n2 Validate 0\n"      // edit the first name
                                        "3 type Mar\n4 type ie-Jo%\\b\\bL\n"  // '%' refused, "Jo" erased
                                        "5 type ouise Annabel\n"                 // past 16: cut
                                        "6 Validate 32768\n7 Validate 0\n"      // keep it
                                        "8 Down 32768\n9 Down 0\n"              // the last name
                                        "10 Validate 32768\n11 Validate 0\n12 type Holm\n"
                                        "13 Validate 32768\n14 Validate 0\n",
                                        "typed_name.input"),
              0);
    for (uint32_t uFrame = 1; uFrame <= 14; ++uFrame) {
        pInput->Update(uFrame);
        // Frame 4 falls while the editor is still open, two frames before the Validate, so it
        // checks the live label and not the stored name.
        if (uFrame == 4) {
            EXPECT_EQ(Text("TxtArea_1.TXT_Content"), u"Marie-L") << "the label shows what is typed";
        }
    }
    EXPECT_EQ(m_pMenu->GetFirstName(), u"Marie-Louise Ann");
    EXPECT_EQ(m_pMenu->GetLastName(), u"Holm");
    EXPECT_EQ(Text("TxtArea_1.TXT_Content"), u"Marie-Louise Ann");
    Select(QorSetupCareerPlayer::kConfirmEntry);
    m_pMenu->Validate();
    EXPECT_EQ(QorCareerPlayerInfo::GetFirstName(Career().m_PlayerInfo), u"Marie-Louise Ann");
    // Saving is queued work; it has to be finished before the file is looked for and before a
    // second profile reads it.
    m_pProfile->FlushTasks();
    ASSERT_TRUE(std::filesystem::exists(m_folder / "Save.sav"));

    ProfileTest::RecordingEngine nextRun;
    // A second profile with its own engine reads the save from disk, so the names below cannot
    // come from the first profile's memory.
    QorProfile* pNext = MakeProfile(&nextRun);
    ASSERT_EQ(pNext->Create(), 0);
    ASSERT_EQ(pNext->SignInUser(0, u"Player"), 0);
    pNext->FlushTasks();
    EXPECT_FALSE(std::filesystem::exists(m_folder / "Save.sav.bad")) << "the save was usable";
    const QorCareerPlayerInfo& kept = pNext->GetRecord().m_Career.m_PlayerInfo;
    EXPECT_EQ(QorCareerPlayerInfo::GetFirstName(kept), u"Marie-Louise Ann");
    EXPECT_EQ(QorCareerPlayerInfo::GetLastName(kept), u"Holm");
}

TEST_F(SetupCareerPlayerTest, AMenuClosedFromOutsideLeavesNoEditorOrListHoldingTheInputs)
{
    for (int iEntry : {QorSetupCareerPlayer::kFirstNameEntry, QorSetupCareerPlayer::kNationalityEntry,
                       QorSetupCareerPlayer::kVoiceEntry}) {
        OpenOverPrevious();
        Select(iEntry);
        m_pMenu->Validate();
        // Makes sure the editor or list really took the inputs; otherwise the checks after closing
        // would pass without testing anything.
        ASSERT_NE(Input::InputHandler::GetCurrentHandler(), m_pMenu.get());
        // Closes the menu while its editor or list is still active, with neither Validate nor
        // Cancel called on it. A handler left in the list would go on receiving inputs for a
        // closed menu.
        QMUGuiManager::GetInstance()->CloseAllMenus();
        EXPECT_FALSE(Input::InputHandler::IsHandlerExistInList(&m_pMenu->GetFirstNameEditor())) << iEntry;
        EXPECT_FALSE(Input::InputHandler::IsHandlerExistInList(&m_pMenu->GetNationalityList())) << iEntry;
        EXPECT_FALSE(Input::InputHandler::IsHandlerExistInList(&m_pMenu->GetVoiceList())) << iEntry;
    }
}

} // namespace
