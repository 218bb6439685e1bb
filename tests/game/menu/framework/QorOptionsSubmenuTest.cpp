// An options submenu on the options panel of the sample data, driven through its input
// slots: lines of the five kinds, hidden lines, gauges at their ends, the labels the panel
// and the highlight play, the sounds and the callbacks.
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/menu/framework/QorOptionsSubmenu.h"
#include "game/sound/QorMenuSoundPlayer.h"
#include "platform/audio/AudioDriver.h"
#include "platform/core/Log.h"
#include "platform/core/WString.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/HudWidgets.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/input/InputHandler.h"
#include "platform/input/InputManager.h"
#include "platform/locale/LocaleManager.h"
#include "support/CountingCallback.h"
#include "support/MenuServices.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Brenmor;
using Brenmor::Graphics::FlashRenderer;
using Brenmor::Graphics::HudNode;
using Brenmor::Graphics::HudTextLabel;
using Line = QorOptionsSubmenu::Line;
using TestSupport::CountingCallback;

namespace {

constexpr const char* kPanel = "DATA:/GUI_QOR5/FLASH/MENUS/INFO_OPTIONS_MAIN.FLS";

// The owner as far as a submenu sees it: it opens the submenu at once and runs the close
// callback at once, counting the closes.
class TestOwner : public QorNavigationMenu {
public:
    // Opening without an animation leaves the panel's own animation as the only thing the tests
    // have to wait for.
    void SetActiveSubmenu(QorNavigationSubmenu* pSubmenu) override
    {
        m_pActiveSubmenu = pSubmenu;
        if (pSubmenu)
            pSubmenu->Open();
    }
    // The submenu calls this once its panel has rewound, so m_iCloses tells whether a close got
    // that far. The active submenu is cleared before the callback runs.
    void PlayCloseAnimation(CallbackPtr pCallback) override
    {
        ++m_iCloses;
        m_pActiveSubmenu = nullptr;
        InvokeCallback(pCallback);
    }
    int m_iCloses = 0;
};

// Pairs the empty text id with a literal, which is then shown as it is. With a real id, the id's
// text is shown and the literal is ignored.
QorOptionsSubmenu::Text Literal(const char16_t* pText) { return {Core::s_LocaIdEmpty, pText}; }

// Builds a line as the tests need it; fields not set here, such as m_bShown, keep their defaults
// and are changed by the test afterwards.
Line MakeLine(const char16_t* pTitle, int iKind, int iValue, std::vector<QorOptionsSubmenu::Text> choices = {},
              int iStep = 1)
{
    Line line;
    line.m_sTitle = pTitle;
    line.m_iKind = iKind;
    line.m_iValue = iValue;
    line.m_aChoices = std::move(choices);
    line.m_iStep = iStep;
    return line;
}

// Three choices make the valid values 0 to 2.
std::vector<QorOptionsSubmenu::Text> Three()
{
    return {Literal(u"Low"), Literal(u"Medium"), Literal(u"High")};
}

class OptionsSubmenuTest : public ::testing::Test {
protected:
    // The panel must be loaded before Create, which takes it along with the owner. Callbacks are
    // set here once, so tests that loop over cases reset the counters themselves.
    void SetUp() override
    {
        m_pRaces = TestSupport::MakeMenuServicesOnSampleData();
        Audio::AudioDriver::ResetInstance(true);
        QorMenuSoundPlayer::s_pInstance = &m_soundPlayer;
        m_pPanel = new FlashRenderer();
        ASSERT_EQ(m_pPanel->CreateFromFile(kPanel, "OptionsInfo"), 0);
        QMUGuiManager::GetInstance()->GetMenuRootNode()->AddNode(m_pPanel.Get());
        m_pSubmenu = std::make_unique<QorOptionsSubmenu>();
        ASSERT_EQ(m_pSubmenu->Create(&m_owner, m_pPanel.Get()), 0);
        // Both counters are fixture members, so they outlive the submenu that holds the callbacks.
        m_pSubmenu->SetCallbacks(CallbackPtr(new CountingCallback(m_iValidates)), nullptr, nullptr, nullptr);
        m_pSubmenu->SetValueChangedCallback(CallbackPtr(new CountingCallback(m_iValueChanges)));
    }
    // The submenu goes first, while its owner, the panel and the services it was created on still
    // exist. The global player pointer is cleared because it points into this fixture.
    void TearDown() override
    {
        m_pSubmenu.reset();
        QorMenuSoundPlayer::s_pInstance = nullptr;
        TestSupport::ReleaseMenuServices(m_pRaces);
    }

    // The lines are set before the opening, which draws them. The 30 frames make one second for
    // the opening to finish, and the sound mark is taken after that.
    void OpenWith(const std::vector<Line>& lines)
    {
        m_pSubmenu->SetLines(lines);
        m_owner.SetActiveSubmenu(m_pSubmenu.get());
        Frames(30);
        m_uSoundsBefore = Audio::AudioDriver::GetInstance()->GetStartedEvents().size();
    }
    // Advances the GUI and the audio together, and stops the running sounds on each frame.
    // Stopping does not take them out of the driver's started events, so Sounds still reports them
    // afterwards.
    static void Frames(int iCount)
    {
        for (int i = 0; i < iCount; ++i) {
            QMUGuiManager::GetInstance()->Update(1.f / 30.f);
            Audio::AudioDriver::GetInstance()->Update(1.f / 30.f);
            if (QorMenuSoundPlayer::s_pInstance)
                QorMenuSoundPlayer::s_pInstance->StopAll();
        }
    }
    std::vector<std::string> Sounds() const
    {
        const std::vector<std::string> all = Audio::AudioDriver::GetInstance()->GetStartedEvents();
        // The mark stays within the list because the driver is reset only in SetUp, when the
        // fixture's mark is still 0.
        return std::vector<std::string>(all.begin() + static_cast<long>(m_uSoundsBefore), all.end());
    }
    static std::string Text(const HudNode* pNode, const char* pPath)
    {
        auto* pLabel = pNode ? dynamic_cast<HudTextLabel*>(pNode->GetChild(pPath)) : nullptr;
        // A label that cannot be found reads "<missing>", which keeps it apart from a label that
        // is there but empty.
        return pLabel ? pLabel->GetTextUtf8() : "<missing>";
    }
    static FlashRenderer* Clip(const HudNode* pNode, const char* pPath)
    {
        // Gives null when the path leads nowhere or to a node that is not a clip.
        return pNode ? dynamic_cast<FlashRenderer*>(pNode->GetChild(pPath)) : nullptr;
    }
    FlashRenderer* Selection() const { return m_pSubmenu->GetSelectionNode(); }
    // Cells count from 1, while lines and selections count from 0: the first shown line is in
    // "Ligne_1".
    HudNode* Cell(int iNumber) const { return m_pPanel->GetDirectChild(("Ligne_" + std::to_string(iNumber)).c_str()); }
    std::string SelectionContentLabel() const { return Clip(Selection(), "Ligne_Contenu")->GetCurrentLabel(); }

    StrongPtr<QorRaceManager> m_pRaces;
    QorMenuSoundPlayer m_soundPlayer;
    TestOwner m_owner;
    Graphics::FlashRendererPtr m_pPanel;
    std::unique_ptr<QorOptionsSubmenu> m_pSubmenu;
    int m_iValidates = 0;
    int m_iValueChanges = 0;
    size_t m_uSoundsBefore = 0;
};

} // namespace

TEST_F(OptionsSubmenuTest, HiddenLineIsSkippedAndTakesNoCell)
{
    Line hidden = MakeLine(u"Hidden", QorOptionsSubmenu::LINE_SEGMENT_GAUGE, 3);
    hidden.m_bShown = 0;
    OpenWith({MakeLine(u"Quality", QorOptionsSubmenu::LINE_CHOICES, 1, Three()), hidden,
              MakeLine(u"Volume", QorOptionsSubmenu::LINE_PERCENT_GAUGE, 40)});

    EXPECT_EQ(m_pSubmenu->GetItemCount(), 2);
    EXPECT_EQ(m_pSubmenu->GetLineIndex(1), 2);
    EXPECT_EQ(m_pSubmenu->GetLineIndex(5), 5); // no such shown line
    EXPECT_EQ(Text(Cell(1), "Ligne_Contenu.TXT_Param_Titre"), "Quality");
    EXPECT_EQ(Text(Cell(2), "Ligne_Contenu.TXT_Param_Titre"), "Volume");
    EXPECT_EQ(m_pPanel->GetPlayedLabels().front(), "ligne_2");
    // The label reads as three choices with the second chosen, the value 1 counted from one.
    EXPECT_EQ(Clip(Cell(1), "Ligne_Contenu")->GetCurrentLabel(), "choix_3_2");
    EXPECT_EQ(Clip(Cell(2), "Ligne_Contenu")->GetCurrentLabel(), "jauge_2");
    // A percent gauge shows its value as the frame of its clip, so 40 stands on frame 40.
    EXPECT_EQ(Clip(Cell(2), "Ligne_Contenu.Jauge_2")->GetCurrentFrame(), 40);
    // Every opening starts on the first line.
    EXPECT_EQ(Text(Selection(), "Ligne_Contenu.TXT_Param_Titre"), "Quality");
    EXPECT_EQ(Selection()->GetParent(), Cell(1));

    m_pSubmenu->MoveDown();
    EXPECT_EQ(m_pSubmenu->GetSelectedIndex(), 1);
    EXPECT_EQ(Text(Selection(), "Ligne_Contenu.TXT_Param_Titre"), "Volume");
    EXPECT_EQ(SelectionContentLabel(), "jauge_2_select");
    m_pSubmenu->MoveDown(); // the last shown line
    EXPECT_EQ(m_pSubmenu->GetSelectedIndex(), 1);
    m_pSubmenu->MoveRight();
    EXPECT_EQ(m_pSubmenu->GetLine(2)->m_iValue, 41);
    EXPECT_EQ(m_pSubmenu->GetLine(1)->m_iValue, 3);
}

TEST_F(OptionsSubmenuTest, GaugesStopAtTheirEnds)
{
    struct Case {
        int iKind;
        int iValue;
        int iStep;
        bool bRight;
        int iExpected;
    };
    // Percent gauges run from 0 to 100 and segment gauges from 0 to 9. A step that overshoots is
    // cut at the end: 5 less 10 gives 0 and still counts as a move, while 0 less 10 stays at 0 and
    // does not.
    const Case cases[] = {
        {QorOptionsSubmenu::LINE_PERCENT_GAUGE, 100, 10, true, 100},
        {QorOptionsSubmenu::LINE_PERCENT_GAUGE, 5, 10, false, 0},
        {QorOptionsSubmenu::LINE_PERCENT_GAUGE, 0, 10, false, 0},
        {QorOptionsSubmenu::LINE_PERCENT_GAUGE, 90, 10, true, 100},
        {QorOptionsSubmenu::LINE_SEGMENT_GAUGE, 9, 1, true, 9},
        {QorOptionsSubmenu::LINE_SEGMENT_GAUGE, 0, 1, false, 0},
        {QorOptionsSubmenu::LINE_SEGMENT_GAUGE, 4, 1, true, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.iKind) + " from " + std::to_string(c.iValue));
        // The fixture is shared by all the cases, so the count starts again for each one.
        m_iValueChanges = 0;
        OpenWith({MakeLine(u"Gauge", c.iKind, c.iValue, {}, c.iStep)});
        if (c.bRight)
            m_pSubmenu->MoveRight();
        else
            m_pSubmenu->MoveLeft();
        // Sound and callback follow the change of the stored value, not the key press.
        const bool bMoved = c.iExpected != c.iValue;
        EXPECT_EQ(m_pSubmenu->GetLine(0)->m_iValue, c.iExpected);
        EXPECT_EQ(Sounds(), bMoved ? std::vector<std::string>{"GUI/SecondaryMove"} : std::vector<std::string>{});
        EXPECT_EQ(m_iValueChanges, bMoved ? 1 : 0);
        // Gives the highlight time to reach its resting place before its frame or label is read.
        Frames(30);
        if (c.iKind == QorOptionsSubmenu::LINE_PERCENT_GAUGE)
            EXPECT_EQ(Clip(Selection(), "Ligne_Contenu.Jauge_2")->GetCurrentFrame(), c.iExpected);
        else
            EXPECT_EQ(Clip(Selection(), "Ligne_Contenu.Jauge")->GetCurrentLabel(),
                      "segment_" + std::to_string(c.iExpected));
        // The submenu is opened again by the next case, so this one is closed and its rewind given
        // time to end.
        m_pSubmenu->Close(nullptr);
        Frames(30);
    }
}

TEST_F(OptionsSubmenuTest, SetLineValueClampsByKind)
{
    struct Case {
        int iKind;
        size_t uChoices;
        int iValue;
        int iExpected;
    };
    // Choice lines are held between 0 and their count less 1, so 7 of three choices becomes 2 and
    // 5 of two becomes 1. A validate line has no value and ends at 0.
    const Case cases[] = {
        {QorOptionsSubmenu::LINE_SEGMENT_GAUGE, 0, 12, 9},
        {QorOptionsSubmenu::LINE_SEGMENT_GAUGE, 0, -4, 0},
        {QorOptionsSubmenu::LINE_PERCENT_GAUGE, 0, 150, 100},
        {QorOptionsSubmenu::LINE_PERCENT_GAUGE, 0, 55, 55},
        {QorOptionsSubmenu::LINE_VALIDATE, 0, 5, 0},
        {QorOptionsSubmenu::LINE_CHOICES, 3, 7, 2},
        {QorOptionsSubmenu::LINE_CHOICES, 3, -1, 0},
        {QorOptionsSubmenu::LINE_MULTIPLE, 2, 1, 1},
        {QorOptionsSubmenu::LINE_MULTIPLE, 2, 5, 1},
        {7, 0, 5, 3}, // an unknown kind stores nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.iKind) + ": " + std::to_string(c.iValue));
        std::vector<QorOptionsSubmenu::Text> choices(c.uChoices, Literal(u"x"));
        // Each line starts at 3, a value the unknown kind must still hold afterwards; that tells
        // "stored nothing" from "stored 0".
        m_pSubmenu->SetLines({MakeLine(u"Line", c.iKind, 3, choices)});
        QorOptionsSubmenu::SetLineValue(0, c.iValue, m_pSubmenu.get());
        EXPECT_EQ(m_pSubmenu->GetLine(0)->m_iValue, c.iExpected);
    }
    // The stored value is what the line shows.
    m_pSubmenu->SetLines({MakeLine(u"Segments", QorOptionsSubmenu::LINE_SEGMENT_GAUGE, 0)});
    // The value 12 is stored as 9, and the drawing that follows must show that stored value rather
    // than the one passed in.
    QorOptionsSubmenu::SetLineValue(0, 12, m_pSubmenu.get());
    m_pSubmenu->ShowLines();
    EXPECT_EQ(Clip(Cell(1), "Ligne_Contenu.Jauge")->GetCurrentLabel(), "segment_9");
    EXPECT_EQ(Clip(Cell(1), "Ligne_Contenu")->GetCurrentLabel(), "jauge");
}

TEST_F(OptionsSubmenuTest, ChoiceButtonsSlideBetweenButtons)
{
    // Carries both an id and a literal, to show that the id wins.
    QorOptionsSubmenu::Text localised{QorMenuTextId("GUI_BACK"), u"ignored"};
    OpenWith({MakeLine(u"Quality", QorOptionsSubmenu::LINE_CHOICES, 0,
                       {Literal(u"Low"), Literal(u"Medium"), localised})});
    // With the first button chosen, the highlight waits at the start of the slide it would take to
    // the second.
    EXPECT_EQ(SelectionContentLabel(), "choix_3_select_1to2_start");
    EXPECT_EQ(Text(Selection(), "Ligne_Contenu.TXT_Choix_3_1"), "Low");
    EXPECT_EQ(Text(Selection(), "Ligne_Contenu.TXT_Choix_3_3"), "GUI_BACK"); // the id's text
    // Checked on the cell, not the highlight: the button's label must be set to fit its text.
    auto* pFitted = dynamic_cast<HudTextLabel*>(Cell(1)->GetChild("Ligne_Contenu.TXT_Choix_3_2"));
    ASSERT_NE(pFitted, nullptr);
    EXPECT_TRUE(pFitted->GetFit());
    EXPECT_EQ(pFitted->GetTextUtf8(), "Medium");

    m_pSubmenu->MoveRight();
    EXPECT_EQ(SelectionContentLabel(), "choix_3_select_1to2");
    m_pSubmenu->MoveRight();
    EXPECT_EQ(SelectionContentLabel(), "choix_3_select_2to3");
    m_pSubmenu->MoveRight(); // the last button: no wrap-around
    EXPECT_EQ(m_pSubmenu->GetLine(0)->m_iValue, 2);
    // Going back from the third button uses the same 2to3 slide as going forward, entered at its
    // end label.
    m_pSubmenu->MoveLeft();
    EXPECT_EQ(SelectionContentLabel(), "choix_3_select_2to3_end");
    Frames(30); // rests on the start of the slide it came back along
    EXPECT_EQ(Clip(Selection(), "Ligne_Contenu")->GetCurrentFrame(),
              Clip(Selection(), "Ligne_Contenu")->GetLabelFrame("choix_3_select_2to3_start"));
    EXPECT_EQ(m_pSubmenu->GetLine(0)->m_iValue, 1);
    // Four presses were made, but the one at the last button changed nothing, so three sounds and
    // three callbacks are expected.
    EXPECT_EQ(Sounds(), std::vector<std::string>(3, "GUI/SecondaryMove"));
    EXPECT_EQ(m_iValueChanges, 3);

    // Drawn again, the highlight stands at the end of the slide onto the value.
    m_pSubmenu->ShowLines();
    // Selecting the same line again redraws the highlight from the stored value 1, with no slide
    // played.
    m_pSubmenu->SetSelection(0);
    EXPECT_EQ(SelectionContentLabel(), "choix_3_select_1to2_end");
    EXPECT_EQ(Clip(Cell(1), "Ligne_Contenu")->GetCurrentLabel(), "choix_3_2");
}

TEST_F(OptionsSubmenuTest, MultipleChoiceSlidesWithoutWrapping)
{
    // Starts on the last of three choices, so the first move right has nowhere to go and must
    // neither sound nor count.
    OpenWith({MakeLine(u"Mode", QorOptionsSubmenu::LINE_MULTIPLE, 2, Three())});
    EXPECT_EQ(SelectionContentLabel(), "choix_mult_R");
    EXPECT_EQ(Text(Selection(), "Ligne_Contenu.TXT_Choix_Mult"), "High");
    EXPECT_EQ(Clip(Cell(1), "Ligne_Contenu")->GetCurrentLabel(), "choix_mult");

    m_pSubmenu->MoveRight(); // at the last choice
    EXPECT_EQ(m_pSubmenu->GetLine(0)->m_iValue, 2);
    EXPECT_TRUE(Sounds().empty());
    EXPECT_EQ(m_iValueChanges, 0);

    // Blanked first, so that the "High" read back below can only have been written by the move
    // itself.
    dynamic_cast<HudTextLabel*>(Selection()->GetChild("Ligne_Contenu.TXT_Choix_Mult"))->SetText(u"");
    m_pSubmenu->MoveLeft(); // the old choice slides out
    EXPECT_EQ(m_pSubmenu->GetLine(0)->m_iValue, 1);
    EXPECT_EQ(SelectionContentLabel(), "choix_mult_L");
    EXPECT_EQ(Text(Selection(), "Ligne_Contenu.TXT_Choix_Mult_old"), "High");
    EXPECT_EQ(Text(Selection(), "Ligne_Contenu.TXT_Choix_Mult"), "High");
    EXPECT_EQ(Sounds(), std::vector<std::string>{"GUI/SecondaryMove"});
    EXPECT_EQ(m_iValueChanges, 1);
}

// A button line reads its title once (on its button), a value line once (beside its value),
// whichever kind of line its cell showed before (the same cell shows each in turn).
TEST_F(OptionsSubmenuTest, EachLineShowsItsTitleOnce)
{
    // the drawn labels at and under a node that read the text
    std::function<int(const HudNode&, const std::u16string&)> shown = [&](const HudNode& node,
                                                                          const std::u16string& sText) {
        // A node that is not drawn hides everything below it, so its whole branch counts as zero
        // and texts left in hidden clips are not reported.
        if (!node.IsDrawn())
            return 0;
        const auto* pLabel = dynamic_cast<const HudTextLabel*>(&node);
        int iCount = pLabel && pLabel->GetText() == sText ? 1 : 0;
        // The lambda calls itself through the std::function it captures by reference, adding the
        // children's counts to its own.
        for (const Graphics::HudNodePtr& pChild : node.GetChildren())
            if (pChild)
                iCount += shown(*pChild, sText);
        return iCount;
    };
    const Line gauge = MakeLine(u"Volume", QorOptionsSubmenu::LINE_PERCENT_GAUGE, 40);
    const Line button = MakeLine(u"Change the controls", QorOptionsSubmenu::LINE_VALIDATE, 0);
    // The two orders put the button and then the gauge into cell 2 of the same panel, so a title
    // left drawn from the first round would raise a count in the second.
    for (const std::vector<Line>& lines : {std::vector<Line>{gauge, button}, std::vector<Line>{button, gauge}}) {
        SCOPED_TRACE(Core::WideToUtf8(lines[0].m_sTitle));
        OpenWith(lines);
        // the second line's cell (the first one carries the highlight, which shows it again)
        const HudNode* pCell = Cell(2);
        ASSERT_NE(pCell, nullptr);
        EXPECT_EQ(shown(*pCell, lines[1].m_sTitle), 1);
        // Nor may the neighbouring line's title appear in this cell.
        EXPECT_EQ(shown(*pCell, lines[0].m_sTitle), 0);
        m_pSubmenu->Close(nullptr);
        Frames(30);
    }
}

TEST_F(OptionsSubmenuTest, ValidateClosesOrStaysOpen)
{
    struct Case {
        bool bCloseOnValidate;
    };
    // The submenu and both counters are shared by the two cases, so everything a case depends on
    // is set again at the top of the loop.
    for (const Case c : {Case{false}, Case{true}}) {
        SCOPED_TRACE(c.bCloseOnValidate);
        m_iValidates = 0;
        m_owner.m_iCloses = 0;
        m_pSubmenu->SetCloseOnValidate(c.bCloseOnValidate);
        OpenWith({MakeLine(u"Apply", QorOptionsSubmenu::LINE_VALIDATE, 0)});
        EXPECT_EQ(SelectionContentLabel(), "validate_select");
        EXPECT_EQ(Text(Selection(), "Ligne_Contenu.TXT_Btn_Titre"), "Apply");
        m_pSubmenu->MoveRight(); // a button has no value
        EXPECT_TRUE(Sounds().empty());

        m_pSubmenu->Validate();
        EXPECT_EQ(Sounds(), std::vector<std::string>{"GUI/Valid"});
        // When it stays open, the callback runs at once, the submenu keeps the inputs and the
        // owner is never asked to close.
        if (!c.bCloseOnValidate) {
            EXPECT_EQ(m_iValidates, 1);
            EXPECT_TRUE(m_pSubmenu->IsOpen());
            EXPECT_EQ(Input::InputHandler::GetCurrentHandler(), m_pSubmenu.get());
            Frames(30);
            EXPECT_EQ(m_owner.m_iCloses, 0);
            // This case has to close the submenu itself, so that the next one can open it again.
            m_pSubmenu->Close(nullptr);
        } else {
            // When it closes, the submenu gives up the inputs at once and the panel runs back to
            // "idle" at ten times its speed. The callback waits for that rewind and reaches the
            // owner's close first, hence 0 now and 1 after the frames.
            EXPECT_FALSE(m_pSubmenu->IsOpen());
            EXPECT_NE(Input::InputHandler::GetCurrentHandler(), m_pSubmenu.get());
            EXPECT_TRUE(Selection()->IsStopped());
            EXPECT_EQ(m_pPanel->GetCurrentLabel(), "idle");
            EXPECT_FLOAT_EQ(m_pPanel->GetPlaySpeed(), 10.f);
            EXPECT_EQ(m_iValidates, 0); // after the panel's rewind
            Frames(30);
            EXPECT_EQ(m_iValidates, 1);
            EXPECT_EQ(m_owner.m_iCloses, 1);
        }
        Frames(30);
    }
}

TEST_F(OptionsSubmenuTest, GaugeTextGoesToTheLinesCellAndTheHighlight)
{
    Line hidden = MakeLine(u"Hidden", QorOptionsSubmenu::LINE_PERCENT_GAUGE, 0);
    hidden.m_bShown = 0;
    OpenWith({hidden, MakeLine(u"Quality", QorOptionsSubmenu::LINE_CHOICES, 0, Three()),
              MakeLine(u"Music", QorOptionsSubmenu::LINE_PERCENT_GAUGE, 30)});
    Core::LogCapture log;
    // Takes the index in the whole set, not the cell number. The highlight stands on Quality at
    // this point, yet its "Ligne_Contenu_P" copy receives the text as well.
    m_pSubmenu->SetGaugeText(2, u"30 %");
    EXPECT_EQ(Text(Cell(2), "Ligne_Contenu.TXT_Jauge"), "30 %");
    EXPECT_EQ(Text(Selection(), "Ligne_Contenu_P.TXT_Jauge"), "30 %");
    // Neither call may write anything: the first names a line that is not a gauge, the second a
    // line that has no cell. Cell 1 is read to show that nothing landed there.
    m_pSubmenu->SetGaugeText(1, u"not a gauge");
    m_pSubmenu->SetGaugeText(0, u"hidden");
    EXPECT_EQ(Text(Cell(1), "Ligne_Contenu.TXT_Jauge"), "");
    m_pSubmenu->SetGaugeText(3, u"past the end");
    EXPECT_TRUE(log.Contains("no line 3", Core::LOG_ERROR));
    // Moving onto the gauge copies the cell's text into the highlight.
    dynamic_cast<HudTextLabel*>(Selection()->GetChild("Ligne_Contenu.TXT_Jauge"))->SetText(u"");
    m_pSubmenu->MoveDown();
    EXPECT_EQ(Text(Selection(), "Ligne_Contenu.TXT_Jauge"), "30 %");
}

TEST_F(OptionsSubmenuTest, LinesWithoutChoicesOrPastThemAreRefused)
{
    Core::LogCapture log;
    m_pSubmenu->SetLines({MakeLine(u"Empty", QorOptionsSubmenu::LINE_CHOICES, 0),
                          MakeLine(u"Empty slide", QorOptionsSubmenu::LINE_MULTIPLE, 0)});
    // Without choices there is no last index to clamp to, so the value is refused with an error
    // and the old one stays.
    QorOptionsSubmenu::SetLineValue(0, 2, m_pSubmenu.get());
    QorOptionsSubmenu::SetLineValue(1, 1, m_pSubmenu.get());
    EXPECT_TRUE(log.Contains("line 0 has no choices", Core::LOG_ERROR));
    EXPECT_TRUE(log.Contains("line 1 has no choices", Core::LOG_ERROR));
    EXPECT_EQ(m_pSubmenu->GetLine(0)->m_iValue, 0);
    // Two and -1 lie just outside the two lines, whose indices are 0 and 1; both are logged by
    // number. The null submenu has no check of its own beyond the call returning.
    QorOptionsSubmenu::SetLineValue(2, 1, m_pSubmenu.get());
    QorOptionsSubmenu::SetLineValue(-1, 1, m_pSubmenu.get());
    QorOptionsSubmenu::SetLineValue(0, 1, nullptr);
    EXPECT_TRUE(log.Contains("no line 2", Core::LOG_ERROR));
    EXPECT_TRUE(log.Contains("no line -1", Core::LOG_ERROR));

    // Moving on a line without choices changes nothing (no division, no read).
    OpenWith({MakeLine(u"Empty", QorOptionsSubmenu::LINE_CHOICES, 0),
              MakeLine(u"Past", QorOptionsSubmenu::LINE_CHOICES, 4, Three()),
              MakeLine(u"Past slide", QorOptionsSubmenu::LINE_MULTIPLE, 3, Three())});
    // The highlight is on the line without choices, so both directions must leave the value alone
    // and stay silent.
    m_pSubmenu->MoveRight();
    m_pSubmenu->MoveLeft();
    EXPECT_TRUE(Sounds().empty());
    EXPECT_EQ(m_iValueChanges, 0);
    // SetLines took the values 4 and 3 as they were, unlike SetLineValue, so drawing is what
    // notices them. With three choices, 3 is already one too many.
    EXPECT_TRUE(log.Contains("line 1 shows choice 4 of 3", Core::LOG_ERROR));
    EXPECT_TRUE(log.Contains("line 2 shows choice 3 of 3", Core::LOG_ERROR));
    // A bad choice costs the line only its choice text; its title is still drawn.
    EXPECT_EQ(Text(Cell(2), "Ligne_Contenu.TXT_Param_Titre"), "Past");
    EXPECT_EQ(Text(Cell(3), "Ligne_Contenu.TXT_Choix_Mult"), "");
}

TEST_F(OptionsSubmenuTest, InputLayerMovesTheValueWhileOpen)
{
    OpenWith({MakeLine(u"Segments", QorOptionsSubmenu::LINE_SEGMENT_GAUGE, 2)});
    EXPECT_EQ(Input::InputHandler::GetCurrentHandler(), m_pSubmenu.get());
    // Sent through the input manager rather than by calling MoveRight, so this also checks that
    // the open submenu receives the inputs. The value goes from 2 to 3 in the following Update.
    Input::InputManager::GetInstance()->PulseEvent(Input::INPUT_MENU_RIGHT);
    Input::InputManager::GetInstance()->Update();
    EXPECT_EQ(m_pSubmenu->GetLine(0)->m_iValue, 3);
    EXPECT_EQ(Clip(Selection(), "Ligne_Contenu.Jauge")->GetCurrentLabel(), "segment_3");
    m_pSubmenu->Close(nullptr);
    // The inputs are released by Close itself, without waiting for the rewind.
    EXPECT_NE(Input::InputHandler::GetCurrentHandler(), m_pSubmenu.get());
    m_pSubmenu.reset(); // gone while the panel rewinds: the rewind's end calls nothing
    Frames(30);
    // The owner's close would have been counted at the end of the rewind, so 0 shows that nothing
    // was called for the destroyed submenu.
    EXPECT_EQ(m_owner.m_iCloses, 0);
}
