// A paged submenu on its sample scene, driven through its input slots: the choices page
// around, the highlight slides left or right, the pager dots mark the selected and the
// locked choices, a picture line closes with its own callback.
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/menu/framework/QorPagedSubmenu.h"
#include "game/sound/QorMenuSoundPlayer.h"
#include "platform/audio/AudioDriver.h"
#include "platform/core/Log.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/HudWidgets.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/input/InputHandler.h"
#include "support/CountingCallback.h"
#include "support/MenuServices.h"
#include "support/SubmenuOwner.h"

#include <gtest/gtest.h>

using namespace Brenmor;
using Brenmor::Graphics::FlashRenderer;
using Brenmor::Graphics::HudTextLabel;
using TestSupport::CountingCallback;

namespace {

// The owner as far as a submenu sees it: it opens the submenu at once and runs the close
// callback at once, counting the closes.
using TestOwner = TestSupport::SubmenuOwner;

// Shortens the common case to the label alone. The tyre test builds its choices with a lambda of
// its own because it needs another choice type.
QorPagedSubmenu::Choice Plain(const char16_t* pLabel)
{
    return QorPagedSubmenu::MakeChoice(pLabel, "", "", QorPagedSubmenu::CHOICE_PLAIN);
}

// Each test gets a new fixture, so the counters start at 0 and the submenu without lines. A test
// fills it through OpenWith, calls its input methods and reads the scene nodes back with the
// helpers below.
class PagedSubmenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pRaces = TestSupport::MakeMenuServicesOnSampleData();
        // Has to come before CreateFromFile, whose path starts with this mount's prefix.
        Core::FileSystemController::GetInstance()->Mount("GUITEST:/", QorTestSourcePath("/tests/fixtures/gui"));
        Audio::AudioDriver::ResetInstance(true);
        // The global pointer refers to a member of this fixture, so TearDown sets it back to null
        // before the member is destroyed.
        QorMenuSoundPlayer::s_pInstance = &m_soundPlayer;
        m_pScene = new FlashRenderer();
        // A fatal failure here skips the rest of SetUp and the test body, but gtest still runs
        // TearDown, which therefore must not rely on the submenu having been created.
        ASSERT_EQ(m_pScene->CreateFromFile("GUITEST:/paged_submenu.fls", "PagedList"), 0);
        QMUGuiManager::GetInstance()->GetMenuRootNode()->AddNode(m_pScene.Get());
        ASSERT_EQ(m_submenu.Create(&m_owner, m_pScene.Get()), 0);
        // Only the first slot is filled. A line's own callback counts into m_iChanges instead, so
        // the two counters tell which one ran.
        m_submenu.SetCallbacks(CallbackPtr(new CountingCallback(m_iValidates)), nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        QorMenuSoundPlayer::s_pInstance = nullptr;
        TestSupport::ReleaseMenuServices(m_pRaces);
    }

    // One line of choices, its change callback counting into m_iChanges.
    QorPagedSubmenu::Line ChoiceLine(const char16_t* pTitle, std::vector<QorPagedSubmenu::Choice> choices,
                                     int iSelected)
    {
        // The selected index is stored unchecked, which lets a test hand in one past the end of
        // the list. All lines built here count into the same m_iChanges, so the count does not
        // tell which line changed.
        QorPagedSubmenu::Line line;
        line.m_sTitle = pTitle;
        line.m_aChoices = std::move(choices);
        line.m_iSelectedChoice = iSelected;
        line.m_pChangeCallback = CallbackPtr(new CountingCallback(m_iChanges));
        return line;
    }
    // Brings the submenu to rest before a test acts on it. The lines are set first because the
    // owner opens the submenu at once, and the sounds of the opening are left out of what
    // SoundsSinceOpen returns.
    void OpenWith(const std::vector<QorPagedSubmenu::Line>& lines, int iSelected = 0)
    {
        m_submenu.SetLines(lines, iSelected);
        m_owner.SetActiveSubmenu(&m_submenu);
        Frames(30);
        Audio::AudioDriver::GetInstance()->ClearCalls();
        // Taken after ClearCalls, so the offset fits the list that SoundsSinceOpen will read,
        // whether or not that call empties it.
        m_aStartedBefore = Audio::AudioDriver::GetInstance()->GetStartedEvents().size();
    }
    // Each step is 1/30 s, so the usual Frames(30) passes one second for the GUI and the audio
    // alike.
    static void Frames(int iCount)
    {
        for (int i = 0; i < iCount; ++i) {
            QMUGuiManager::GetInstance()->Update(1.f / 30.f);
            Audio::AudioDriver::GetInstance()->Update(1.f / 30.f);
            // The check lets the frames run when no player is installed.
            if (QorMenuSoundPlayer::s_pInstance)
                QorMenuSoundPlayer::s_pInstance->StopAll();
        }
    }
    // The sounds started since the submenu opened.
    std::vector<std::string> SoundsSinceOpen() const
    {
        // A local copy makes begin and end belong to the same vector. The offset holds only while
        // the driver's list has not become shorter since OpenWith.
        const std::vector<std::string> all = Audio::AudioDriver::GetInstance()->GetStartedEvents();
        return std::vector<std::string>(all.begin() + static_cast<long>(m_aStartedBefore), all.end());
    }
    FlashRenderer* Selection() const { return m_submenu.GetSelectionNode(); }
    std::string SelectionText(const char* pPath) const
    {
        // A path that leads nowhere and a node that is not a text label both give a null pointer
        // here. The "<missing>" result keeps them apart from a label whose text is empty.
        auto* pLabel = dynamic_cast<HudTextLabel*>(Selection()->GetChild(pPath));
        return pLabel ? pLabel->GetTextUtf8() : "<missing>";
    }
    // Labels come in child order, so the tests can compare position i with choice i. Children that
    // are not flash scenes are skipped.
    std::vector<std::string> DotLabels() const
    {
        std::vector<std::string> labels;
        for (const Graphics::HudNodePtr& pChild : m_submenu.GetDotStack()->GetChildren())
            if (auto* pDot = dynamic_cast<FlashRenderer*>(pChild.Get()))
                labels.push_back(pDot->GetCurrentLabel());
        return labels;
    }

    StrongPtr<QorRaceManager> m_pRaces;
    QorMenuSoundPlayer m_soundPlayer;
    // Members are destroyed in reverse order, so the submenu goes before the owner it was created
    // with.
    TestOwner m_owner;
    QorPagedSubmenu m_submenu;
    Graphics::FlashRendererPtr m_pScene;
    int m_iValidates = 0;
    int m_iChanges = 0;
    size_t m_aStartedBefore = 0;
};

} // namespace

TEST_F(PagedSubmenuTest, ThreeChoicesPageAroundAndSlideTheHighlight)
{
    struct Case {
        int iStart;
        bool bRight;
        int iExpected;
        const char* pSlide; // the highlight's animation
        const char* pShown;
        const char* pSlidingAway; // the choice shown before, in the sliding content
    };
    // The slide follows the change of index, not the button: a higher new index gives "droite", a
    // lower one "gauche". Moving right from 2 wraps to 0, which is lower, hence "gauche"; moving
    // left from 0 wraps to 2, hence "droite".
    const Case cases[] = {
        {2, true, 0, "gauche", "Rally", "Asphalt"}, // wraps forward: a slide to the left
        {0, false, 2, "droite", "Asphalt", "Rally"}, // wraps backward: a slide to the right
        {0, true, 1, "droite", "Gravel", "Rally"},
        {2, false, 1, "gauche", "Gravel", "Asphalt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iStart);
        // The cases share one fixture, so the count of the previous case has to be dropped.
        m_iChanges = 0;
        OpenWith({ChoiceLine(u"Surface", {Plain(u"Rally"), Plain(u"Gravel"), Plain(u"Asphalt")}, c.iStart)});
        if (c.bRight)
            m_submenu.MoveRight();
        else
            m_submenu.MoveLeft();
        EXPECT_EQ(m_submenu.GetLine(0)->m_iSelectedChoice, c.iExpected);
        // No frame has run since the move, so the label is still that of the slide itself and not
        // its "_end" form.
        EXPECT_EQ(Selection()->GetCurrentLabel(), c.pSlide);
        EXPECT_EQ(SelectionText("Contenu.TXT_Vehicule"), c.pShown);
        EXPECT_EQ(SelectionText("ContenuP.TXT_Vehicule"), c.pSlidingAway);
        EXPECT_EQ(SelectionText("TXT_Titre"), "Surface");
        EXPECT_EQ(SoundsSinceOpen(), std::vector<std::string>{"GUI/SecondaryMove"});
        EXPECT_EQ(m_iChanges, 1);
        // All dots rest on "base_end" except the chosen one. For an expected index of 1 this gives
        // base_end, selection, base_end.
        std::vector<std::string> dots(3, "base_end");
        dots[static_cast<size_t>(c.iExpected)] = "selection";
        EXPECT_EQ(DotLabels(), dots);
        // The next move slides the choice just shown away.
        m_submenu.MoveRight();
        // In the first case the start is Asphalt, the first move shows Rally and the second shows
        // Gravel, so Rally is now in the sliding content.
        EXPECT_EQ(SelectionText("ContenuP.TXT_Vehicule"), c.pShown);
        // The next case reuses this submenu, so the closing gets a second to finish before
        // OpenWith sets new lines.
        m_submenu.Close(nullptr);
        Frames(30);
    }
}

// With a single choice both directions lead back to it. The submenu treats that as no move at all:
// the highlight keeps its resting label, and neither a sound nor the change callback follows.
TEST_F(PagedSubmenuTest, OneChoiceStaysWithoutSoundOrCallback)
{
    OpenWith({ChoiceLine(u"Team", {Plain(u"Works")}, 0)});
    m_submenu.MoveLeft();
    EXPECT_EQ(Selection()->GetCurrentLabel(), "gauche_end");
    m_submenu.MoveRight();
    EXPECT_EQ(Selection()->GetCurrentLabel(), "gauche_end");
    EXPECT_EQ(m_submenu.GetLine(0)->m_iSelectedChoice, 0);
    EXPECT_TRUE(SoundsSinceOpen().empty());
    EXPECT_EQ(m_iChanges, 0);
    EXPECT_EQ(SelectionText("Contenu.TXT_Vehicule"), "Works");
}

TEST_F(PagedSubmenuTest, NewChoicesSelectTheFirstUnlockedOneAndMarkTheLocked)
{
    struct Case {
        std::vector<bool> locks;
        int iExpected;
        std::vector<std::string> dots;
    };
    // The first choice without a lock is taken: locks on 0 and 1 give 2. If all are locked the
    // selection falls back to 0, and its dot shows "selection" rather than "locked". In the last
    // case the fourth bit belongs to no choice, so the three real ones count as all locked.
    const Case cases[] = {
        {{true, true, false}, 2, {"locked", "locked", "selection"}},
        {{true, true, true}, 0, {"selection", "locked", "locked"}},
        {{false, true, false}, 0, {"selection", "locked", "base_end"}},
        // Lock bits are read only where they exist: a short list leaves the rest unlocked
        // (the first of them is chosen) and is never read past its end; one bit too many
        // never selects a missing choice.
        {{true}, 1, {"locked", "selection", "base_end"}},
        {{true, true}, 2, {"locked", "locked", "selection"}},
        {{true, true, true, false}, 0, {"selection", "locked", "locked"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iExpected);
        QorPagedSubmenu::Line line = ChoiceLine(u"Car", {Plain(u"Old")}, 0);
        // The locks sit on the line and stay there when SetLineChoices replaces the choices; that
        // call uses them to pick the selection.
        line.m_abLocked = c.locks;
        OpenWith({line});
        m_submenu.SetLineChoices(0, {Plain(u"A"), Plain(u"B"), Plain(u"C")});
        EXPECT_EQ(m_submenu.GetLine(0)->m_iSelectedChoice, c.iExpected);
        // The labels are consecutive letters, so index 2 has to show "C".
        EXPECT_EQ(SelectionText("Contenu.TXT_Vehicule"), std::string(1, static_cast<char>('A' + c.iExpected)));
        EXPECT_EQ(Selection()->GetCurrentLabel(), "gauche_end");
        EXPECT_EQ(DotLabels(), c.dots);
        m_submenu.Close(nullptr);
        Frames(30);
    }
}

// A line without choices shows a picture from its skinset and texture. Its m_pChangeCallback runs
// when the line is validated, in place of the submenu's validate callback.
TEST_F(PagedSubmenuTest, PictureLineClosesWithItsOwnCallback)
{
    QorPagedSubmenu::Line picture;
    picture.m_sTitle = u"Random";
    picture.m_sSkinset = QorPagedSubmenu::kInputsSkinset;
    picture.m_sTexture = "Validate";
    picture.m_pChangeCallback = CallbackPtr(new CountingCallback(m_iChanges));
    OpenWith({picture, ChoiceLine(u"Car", {Plain(u"A"), Plain(u"B")}, 0)});

    // The picture stands in the highlight's dummy; no pager dot, no arrows.
    Graphics::HudNode* pDummy = Selection()->GetChild("Contenu.Vehicule");
    ASSERT_NE(pDummy, nullptr);
    ASSERT_EQ(pDummy->GetChildren().size(), 1u);
    auto* pPanel = dynamic_cast<Graphics::HudPanel*>(pDummy->GetChildren()[0].Get());
    ASSERT_NE(pPanel, nullptr);
    EXPECT_EQ(pPanel->GetSkinName(), "Validate");
    EXPECT_EQ(SelectionText("TXT_Titre"), "Random");
    EXPECT_EQ(Selection()->GetSymbol("Contenu")->GetCurrentLabel(), "equipe_S");
    EXPECT_FALSE(m_submenu.GetDotStack()->IsVisible());
    EXPECT_TRUE(Selection()->GetSymbol("FlecheG")->IsStopped());

    m_submenu.MoveRight(); // no choices to page through
    EXPECT_TRUE(SoundsSinceOpen().empty());
    EXPECT_EQ(m_iChanges, 0);

    m_submenu.Validate();
    // IsOpen turns false as soon as Validate returns, while the callback and the owner's close
    // count are checked only after the frames below.
    EXPECT_FALSE(m_submenu.IsOpen());
    EXPECT_EQ(m_iChanges, 0); // the callback waits for the closing animation
    Frames(30);
    EXPECT_EQ(m_iChanges, 1);
    EXPECT_EQ(m_iValidates, 0);
    EXPECT_EQ(m_owner.m_iCloses, 1);
    EXPECT_EQ(SoundsSinceOpen(), std::vector<std::string>{"GUI/Valid"});
}

// The counterpart of the picture line: validating a line with choices runs the submenu's callback,
// and the line's change callback stays untouched because no choice changed.
TEST_F(PagedSubmenuTest, ChoiceLineValidatesWithTheSubmenuCallback)
{
    OpenWith({ChoiceLine(u"Car", {Plain(u"A"), Plain(u"B")}, 1)});
    m_submenu.Validate();
    Frames(30);
    EXPECT_EQ(m_iValidates, 1);
    EXPECT_EQ(m_iChanges, 0);
}

TEST_F(PagedSubmenuTest, TyreGaugeShowsTheTyreAndJumpsToTheSlideEnd)
{
    const auto tyre = [](const char16_t* pName) {
        return QorPagedSubmenu::MakeChoice(pName, "", "", QorPagedSubmenu::CHOICE_TYRE_GAUGE);
    };
    OpenWith({ChoiceLine(u"Tyres", {tyre(u"Soft"), tyre(u"Medium"), tyre(u"Hard")}, 0)});
    m_submenu.MoveRight();
    // Unlike plain choices, tyres go straight to the "_end" label, with no frame run in between.
    EXPECT_EQ(Selection()->GetCurrentLabel(), "droite_end");
    // The last digit follows the choice: index 1 of the three tyres gives "Pneus3_2", and index 0
    // gives "Pneus3_1" further down.
    EXPECT_EQ(Selection()->GetSymbol("Contenu.JaugePneus.Barre")->GetCurrentLabel(), "Pneus3_2");
    EXPECT_EQ(Selection()->GetSymbol("Contenu.JaugePneus")->GetCurrentLabel(), "selection");
    EXPECT_EQ(Selection()->GetSymbol("Contenu.Piece")->GetCurrentLabel(), "tyres_b");
    EXPECT_EQ(SelectionText("Contenu.JaugePneus.Nom.TXT_Pneu"), "Medium");
    EXPECT_EQ(SelectionText("Contenu.TXT_Content"), "");
    EXPECT_FALSE(m_submenu.GetDotStack()->IsVisible());
    m_submenu.MoveLeft();
    EXPECT_EQ(Selection()->GetCurrentLabel(), "gauche_end");
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(SoundsSinceOpen(), (std::vector<std::string>{"GUI/SecondaryMove", "GUI/SecondaryMove"}));
    // A cell that is not the highlight goes to the tyre at once.
    m_submenu.RefreshItem(0);
    auto* pBar = dynamic_cast<FlashRenderer*>(m_submenu.GetCell(1)->GetChild("Contenu.JaugePneus.Barre"));
    ASSERT_NE(pBar, nullptr);
    EXPECT_EQ(pBar->GetCurrentLabel(), "Pneus3_1");
}

// SetLines alone decides the camera here; the submenu is never opened. Line A brings its own
// camera and line B has none, so selecting index 1 falls back to the submenu's.
TEST_F(PagedSubmenuTest, WantedCameraIsTheSelectedLinesElseTheSubmenus)
{
    m_submenu.SetWantedCamera(StringId("SubmenuCam"));
    EXPECT_EQ(m_submenu.GetWantedCamera(), StringId("SubmenuCam")); // no lines
    QorPagedSubmenu::Line withCamera = ChoiceLine(u"A", {Plain(u"a")}, 0);
    withCamera.m_sWantedCamera = StringId("LineCam");
    m_submenu.SetLines({withCamera, ChoiceLine(u"B", {Plain(u"b")}, 0)}, 0);
    EXPECT_EQ(m_submenu.GetWantedCamera(), StringId("LineCam"));
    m_submenu.SetLines({withCamera, ChoiceLine(u"B", {Plain(u"b")}, 0)}, 1);
    EXPECT_EQ(m_submenu.GetWantedCamera(), StringId("SubmenuCam"));
}

TEST_F(PagedSubmenuTest, LinesAndChoicesOutOfRangeAreRefusedAndLogged)
{
    OpenWith({ChoiceLine(u"Car", {Plain(u"A"), Plain(u"B")}, 0)});
    Core::LogCapture log;
    m_submenu.SetLineChoices(3, {Plain(u"X")});
    m_submenu.SetLineChoices(-1, {Plain(u"X")});
    // The submenu has one line, so 1 is the first index past the end.
    m_submenu.RefreshItem(1);
    EXPECT_TRUE(log.Contains("no line 3", Core::LOG_ERROR));
    EXPECT_TRUE(log.Contains("no line -1", Core::LOG_ERROR));
    // This text is not part of "no line -1", so it can only be matched by a message of its own.
    EXPECT_TRUE(log.Contains("no line 1", Core::LOG_ERROR));
    EXPECT_EQ(m_submenu.GetLine(0)->m_aChoices.size(), 2u);
    EXPECT_EQ(SelectionText("Contenu.TXT_Vehicule"), "A");

    // A selected choice past the list is never drawn.
    m_submenu.Close(nullptr);
    Frames(30);
    log.Clear();
    // Two choices allow the indices 0 and 1. With 5 the error is logged, but the line's title is
    // still drawn.
    OpenWith({ChoiceLine(u"Car", {Plain(u"A"), Plain(u"B")}, 5)});
    EXPECT_TRUE(log.Contains("selects choice 5 of 2", Core::LOG_ERROR));
    EXPECT_EQ(SelectionText("TXT_Titre"), "Car");
}
