// The race selection on the sample data: the four lines and their wrap-around, what the
// content-availability settings leave, rallies not installed, the night's one weather, the
// random pick staying inside what may be chosen, the cancel prompt and the stage panel.
#include "game/app/QorContentLockManager.h"
#include "game/app/QorInstallationManager.h"
#include "game/enums/QorLuaEnumerations.h"
#include "game/enums/QorNationality.h"
#include "game/enums/QorWeatherEnums.h"
#include "game/menu/frontend/QorMain.h"
#include "game/menu/frontend/QorMenuCarPreview.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/menu/frontend/QorRaceSelectionSubmenu.h"
#include "game/menu/frontend/QorStagePanel.h"
#include "game/race/data/RallyData.h"
#include "platform/core/Log.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/HudWidgets.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/locale/LocaleManager.h"
#include "platform/lua/LuaScript.h"
#include "platform/math/Random.h"
#include "platform/object/ObjectFactory.h"
#include "support/CountingCallback.h"
#include "support/MenuServices.h"
#include "support/SubmenuOwner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace Brenmor;
using Graphics::FlashRenderer;
using Graphics::HudTextLabel;
using TestSupport::CountingCallback;
using Line = QorRaceSelectionSubmenu;

namespace {

// Opens the submenu at once and runs the close callback at once.
using TestOwner = TestSupport::SubmenuOwner;

// Compared whole with the rally line, so the order counts as much as the content. The paging test
// leans on it too: Great Britain closes the list and Monte Carlo opens it, which is why one step
// right from Wales lands on Monte Carlo.
const int kDefaultRallies[] = {
    QorNationality::MC, QorNationality::SE, QorNationality::MX, QorNationality::AR, QorNationality::PT,
    QorNationality::IT, QorNationality::PL, QorNationality::FI, QorNationality::DE, QorNationality::AU,
    QorNationality::FR, QorNationality::ES, QorNationality::GB,
};

// Spain, Mexico and Finland (stages 3 and 5 only), at noon or evening, cloudy or wet.
constexpr const char* kSomeContent =
    "ContentLocks = { AvailableRallies = { { Country = QorNationality.ES },\n"
    "                                     { Country = QorNationality.MX },\n"
    "                                     { Country = QorNationality.FI, Specials = { 2, 4 } } },\n"
    "  AvailableTimeOfDay = { QorTimeofDay.Noon, QorTimeofDay.Evening },\n"
    "  AvailableWeathers = { QorWeather.Cloudy, QorWeather.StrongPrecipitations } }";

// SetUp stops short of making the submenu. A test first puts its installation state in place, then
// calls Build, because the content locks and the installed rallies are taken into account as the
// submenu opens. The helpers that read the submenu, the panel or the locks need Build to have run.
class RaceSelectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pRaces = TestSupport::MakeMenuServicesOnSampleData();
        // Build loads its scene from GUITEST:, so the mount has to be there before it.
        Core::FileSystemController::GetInstance()->Mount("GUITEST:/", QorTestSourcePath("/tests/fixtures/gui"));
        // The English texts are needed because some tests compare literal words such as "Night"
        // and "Rally Spain".
        ASSERT_EQ(Core::LocaleManager::GetInstance()->LoadText("DATA:/LOCALISATION/LOCALISATION_%LOCALE%.PLOC", "EN"), 0);
        // Both managers are singletons and could still hold the locks or missing rallies of an
        // earlier test. They stay absent until Build, or the test itself, creates them.
        QorContentLockManager::Destroy();
        QorInstallationManager::Destroy();
        Core::LuaScript::ResetInstance();
        // The settings text names values such as QorNationality.ES, so the enumerations must be in
        // the new script instance before Build runs it. Resetting the instance after this call
        // would lose them.
        QorPublishLuaEnumerations();
        // The same seed before each test makes draws from the engine's generator repeat from run
        // to run.
        Math::SeedEngineRandom(7);
    }
    void TearDown() override
    {
        // The submenu goes before the scene it was created on, and both before the services are
        // released. Left to the fixture's destructor, they would outlive those services.
        m_pSubmenu.reset();
        m_pScene.Reset();
        QorContentLockManager::Destroy();
        QorInstallationManager::Destroy();
        Core::LuaScript::ResetInstance();
        TestSupport::ReleaseMenuServices(m_pRaces);
    }

    // The settings (null: no settings file), then the submenu built and opened on a rally.
    void Build(const char* pSettings, const char* pRally = "ES_ESPANA", int iSpecial = 0,
               int eTime = QorTimeofDay::Noon, int eWeather = QorWeather::Clear)
    {
        // With null neither the namespace nor the settings text is run, so the lock manager below
        // is created with nothing to restrict.
        if (pSettings) {
            ASSERT_EQ(Core::LuaScript::GetInstance()->DoString("declareNamespace( \"ContentLocksManager\" );"), 0);
            ASSERT_EQ(Core::LuaScript::GetInstance()->DoString(pSettings, "=settings"), 0);
        }
        // Created after the settings have run, so that they are already in the script when the
        // manager starts.
        ASSERT_EQ(QorContentLockManager::Create(), 0);
        m_pScene = new FlashRenderer();
        ASSERT_EQ(m_pScene->CreateFromFile("GUITEST:/race_selection_submenu.fls", "RaceSelection"), 0);
        QMUGuiManager::GetInstance()->GetMenuRootNode()->AddNode(m_pScene.Get());
        m_pSubmenu = std::make_unique<QorRaceSelectionSubmenu>();
        ASSERT_EQ(m_pSubmenu->Create(&m_owner, m_pScene.Get()), 0);
        // The validate and cancel callbacks count into the fixture. A count that stays put after
        // Validate or Cancel is how the tests see that the request was refused or is still waiting
        // for an answer.
        m_pSubmenu->SetCallbacks(CallbackPtr(new CountingCallback(m_iValidates)), nullptr,
                                 CallbackPtr(new CountingCallback(m_iCancels)), nullptr);
        // The selection is applied before the submenu becomes active, so it opens on the wanted
        // rally instead of changing once open.
        m_pSubmenu->ApplySelection(Selection(pRally, iSpecial, eTime, eWeather));
        m_owner.SetActiveSubmenu(m_pSubmenu.get());
        Frames(20);
    }
    // Gives the place in the rally factory, which is what m_iRally holds. Two other numbers name a
    // rally here: the choices of the rally line carry its nationality, and SetRallyInstallLock
    // takes its position in that line. An unknown id gives -1.
    int RallyIndex(const char* pRally) const
    {
        const RallyData* pRally_ = m_pRaces->GetRallyDataById(StringId(pRally));
        return pRally_ ? m_pRaces->GetRallyFactory().IndexOfElement(pRally_) : -1;
    }
    // Nothing is checked or corrected here, so a test can ask for locked or absent content. Stages
    // count from zero: iSpecial 3 is the fourth stage, SS4.
    QorRaceSelection Selection(const char* pRally, int iSpecial, int eTime, int eWeather) const
    {
        QorRaceSelection selection;
        selection.m_iRally = RallyIndex(pRally);
        selection.m_iSpecial = iSpecial;
        selection.m_eTimeOfDay = eTime;
        selection.m_eWeather = eWeather;
        return selection;
    }
    // Values come in the order shown and are not positions: for Finland under kSomeContent the
    // stage line gives {2, 4}, where stage 4 is at position 1.
    std::vector<int> Values(int iLine) const
    {
        std::vector<int> values;
        for (const QorPagedSubmenu::Choice& choice : m_pSubmenu->GetLine(iLine)->m_aChoices)
            values.push_back(choice.m_iValue);
        return values;
    }
    // m_iSelectedChoice is a position and is turned into the value found there. An empty line has
    // no such position and gives -1.
    int Selected(int iLine) const
    {
        const QorPagedSubmenu::Line* pLine = m_pSubmenu->GetLine(iLine);
        return pLine->m_aChoices.empty() ? -1 : pLine->m_aChoices[static_cast<size_t>(pLine->m_iSelectedChoice)].m_iValue;
    }
    // Goes through MoveDown and MoveUp as a player would, so the highlight and the dots follow.
    // iLine must be a line those moves can reach, as the loops end on nothing else.
    void GoToLine(int iLine)
    {
        while (m_pSubmenu->GetSelectedIndex() < iLine)
            m_pSubmenu->MoveDown();
        while (m_pSubmenu->GetSelectedIndex() > iLine)
            m_pSubmenu->MoveUp();
    }
    // Pages the line until its choice has the value.
    void PageTo(int iLine, int iValue)
    {
        GoToLine(iLine);
        // At most one full turn of the line. From Evening to Noon on {Dawn, Noon, Evening} takes
        // two steps, wrapping through Dawn; a value the line lacks brings it round once and then
        // fails the check below.
        for (size_t i = 0; i < Values(iLine).size() && Selected(iLine) != iValue; ++i)
            m_pSubmenu->MoveRight();
        ASSERT_EQ(Selected(iLine), iValue);
    }
    // Menu time moves on only through these updates. The usual 20 frames make 20/30, about 0.67 s,
    // enough for the submenu to finish opening or closing.
    static void Frames(int iCount)
    {
        for (int i = 0; i < iCount; ++i)
            QMUGuiManager::GetInstance()->Update(1.f / 30.f);
    }
    // Skins a dummy of the highlight (or of the panel) holds.
    std::vector<std::string> HighlightSkins(const char* pDummy) const
    {
        return Skins(m_pSubmenu->GetSelectionNode(), pDummy);
    }
    std::vector<std::string> PanelSkins(const char* pDummy) const { return Skins(Panel(), pDummy); }
    // Names keep the order of the children, so comparing the result also checks which skin is laid
    // down first. Children that are not panels are skipped, and a dummy that does not exist gives
    // an empty list, the same as an empty one.
    static std::vector<std::string> Skins(Graphics::HudNode* pNode, const char* pDummy)
    {
        std::vector<std::string> names;
        if (Graphics::HudNode* pHolder = pNode->GetChild(pDummy))
            for (const Graphics::HudNodePtr& pChild : pHolder->GetChildren())
                if (auto* pPanel = dynamic_cast<Graphics::HudPanel*>(pChild.Get()))
                    names.push_back(pPanel->GetSkinName());
        return names;
    }
    FlashRenderer* Panel() const { return m_pSubmenu->GetInformationPanel(); }
    // The current selection lies inside what the settings allow.
    void ExpectAllowed(const QorRaceSelection& selection) const
    {
        const RallyData* pRally = m_pRaces->GetRallyDataByIndex(selection.m_iRally);
        ASSERT_NE(pRally, nullptr);
        // Dereferenced without a check: Build must have created the manager.
        const QorContentLockManager& locks = *QorContentLockManager::s_pInstance;
        EXPECT_FALSE(locks.IsRallyLocked(QorNationality(pRally->m_eCountry)));
        EXPECT_FALSE(locks.IsSpecialLocked(QorNationality(pRally->m_eCountry), selection.m_iSpecial));
        // Being unlocked is not enough, since the settings may offer a stage number the rally does
        // not have, as with Finland's stage 9 in a later test.
        EXPECT_NE(pRally->GetSpecialData(selection.m_iSpecial), nullptr);
        EXPECT_FALSE(locks.IsTimeOfDayLocked(QorTimeofDay(selection.m_eTimeOfDay)));
        EXPECT_FALSE(locks.IsWeatherLocked(QorWeather(selection.m_eWeather)));
        // by night clear skies, when the settings offer them
        if (pRally->m_bHasNight && selection.m_eTimeOfDay == QorTimeofDay::Evening &&
            !locks.IsWeatherLocked(QorWeather(QorWeather::Clear))) {
            // Under kSomeContent clear skies are locked, so this check is skipped and a cloudy
            // evening in Finland is accepted.
            EXPECT_EQ(selection.m_eWeather, QorWeather::Clear);
        }
    }

    StrongPtr<QorRaceManager> m_pRaces;
    // The submenu is created with this object's address, so the owner has to outlive it. Declaring
    // it first keeps that order even without TearDown.
    TestOwner m_owner;
    Graphics::FlashRendererPtr m_pScene;
    std::unique_ptr<QorRaceSelectionSubmenu> m_pSubmenu;
    int m_iValidates = 0;
    int m_iCancels = 0;
};

} // namespace

TEST_F(RaceSelectionTest, WithoutSettingsEveryDefaultRallySixStagesThreeTimesAndWeathers)
{
    Build(nullptr);
    EXPECT_EQ(Values(Line::LINE_RALLY), std::vector<int>(std::begin(kDefaultRallies), std::end(kDefaultRallies)));
    EXPECT_EQ(Values(Line::LINE_SPECIAL), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(Values(Line::LINE_TIME), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Values(Line::LINE_WEATHER), (std::vector<int>{0, 1, 2}));
    const QorPagedSubmenu::Line* pRallies = m_pSubmenu->GetLine(Line::LINE_RALLY);
    // The skin set is named after the rally's country, here the first choice, Monte Carlo.
    EXPECT_EQ(pRallies->m_aChoices[0].m_sSkinset, "DATA:/GUI_QOR5/TEXTURES/PARTAGES/SPECIALES/MC.PSK");
    EXPECT_EQ(pRallies->m_aChoices[0].m_sTexture, "Rendu");
    // Choice 3 holds stage index 3, while textures and text ids count from one: Speciale_4 and
    // SS4.
    EXPECT_EQ(m_pSubmenu->GetLine(Line::LINE_SPECIAL)->m_aChoices[3].m_sTexture, "Speciale_4");
    EXPECT_EQ(m_pSubmenu->GetLine(Line::LINE_SPECIAL)->m_aChoices[3].m_sLabel, QorMenuText("STAGENAME_ES_SS4"));
    EXPECT_EQ(m_pSubmenu->GetLine(Line::LINE_TIME)->m_aChoices[2].m_sTexture, "TIME_DUSK") << "Spain has no night";
    EXPECT_EQ(m_pSubmenu->m_CurrentSelection, Selection("ES_ESPANA", 0, QorTimeofDay::Noon, QorWeather::Clear));
    EXPECT_EQ(m_pSubmenu->GetButtonLegend(), u"%%Secondary%% " + QorMenuText("MENU_SOLOQUICKSTAGE_RANDOM") +
                                                 u"   %%Cancel%% " + QorMenuText("GUI_BACK") + u"   %%Validate%% " +
                                                 QorMenuText("GUI_VALIDATE"));
}

TEST_F(RaceSelectionTest, EachLinePagesAroundAndTheSelectionFollows)
{
    Build(nullptr, "GB_WALESGB", 5, QorTimeofDay::Evening, QorWeather::StrongPrecipitations);
    // Checked first because the cases build on it. With clear skies on offer, a rally keeps rain
    // in the evening just when it has no night, so Wales must be such a rally, and so must Monte
    // Carlo, reached further down.
    ASSERT_EQ(m_pSubmenu->m_CurrentSelection, Selection("GB_WALESGB", 5, QorTimeofDay::Evening, QorWeather::StrongPrecipitations));
    struct Case {
        int iLine;
        bool bRight;
        QorRaceSelection expected;
    };
    // From the last choice of every line, right wraps to the first; left goes back. A new
    // rally starts on its first stage and keeps the time and weather.
    const Case cases[] = {
        {Line::LINE_WEATHER, true, Selection("GB_WALESGB", 5, QorTimeofDay::Evening, QorWeather::Clear)},
        {Line::LINE_WEATHER, false, Selection("GB_WALESGB", 5, QorTimeofDay::Evening, QorWeather::StrongPrecipitations)},
        {Line::LINE_TIME, true, Selection("GB_WALESGB", 5, QorTimeofDay::Dawn, QorWeather::StrongPrecipitations)},
        {Line::LINE_TIME, false, Selection("GB_WALESGB", 5, QorTimeofDay::Evening, QorWeather::StrongPrecipitations)},
        {Line::LINE_SPECIAL, true, Selection("GB_WALESGB", 0, QorTimeofDay::Evening, QorWeather::StrongPrecipitations)},
        {Line::LINE_SPECIAL, false, Selection("GB_WALESGB", 5, QorTimeofDay::Evening, QorWeather::StrongPrecipitations)},
        {Line::LINE_RALLY, true, Selection("MC_MONTECARLO", 0, QorTimeofDay::Evening, QorWeather::StrongPrecipitations)},
        {Line::LINE_RALLY, false, Selection("GB_WALESGB", 0, QorTimeofDay::Evening, QorWeather::StrongPrecipitations)},
    };
    // The cases share one submenu and run in order, each starting where the last one ended. A left
    // step undoes the right step before it, except on the rally line: coming back to Wales gives
    // stage 0, not 5, since the rally changed.
    for (const Case& c : cases) {
        GoToLine(c.iLine);
        if (c.bRight)
            m_pSubmenu->MoveRight();
        else
            m_pSubmenu->MoveLeft();
        const QorRaceSelection& current = m_pSubmenu->m_CurrentSelection;
        EXPECT_EQ(current, c.expected) << "line " << c.iLine << (c.bRight ? " right" : " left") << ": rally "
                                       << current.m_iRally << " special " << current.m_iSpecial << " time "
                                       << current.m_eTimeOfDay << " weather " << current.m_eWeather;
    }
}

TEST_F(RaceSelectionTest, LockedContentFallsBackToWhatTheSettingsAllow)
{
    // Monte Carlo is not offered: the first available rally instead, its first available
    // stage; dawn and clear are not offered: the first listed time and weather.
    Build(kSomeContent, "MC_MONTECARLO", 1, QorTimeofDay::Dawn, QorWeather::Clear);
    // The line follows the order of the settings, not the default one, in which Mexico and Finland
    // come before Spain. That makes Spain the first fallback.
    EXPECT_EQ(Values(Line::LINE_RALLY), (std::vector<int>{QorNationality::ES, QorNationality::MX, QorNationality::FI}));
    EXPECT_EQ(Values(Line::LINE_TIME), (std::vector<int>{QorTimeofDay::Noon, QorTimeofDay::Evening}));
    EXPECT_EQ(Values(Line::LINE_WEATHER), (std::vector<int>{QorWeather::Cloudy, QorWeather::StrongPrecipitations}));
    EXPECT_EQ(m_pSubmenu->m_CurrentSelection, Selection("ES_ESPANA", 0, QorTimeofDay::Noon, QorWeather::Cloudy));
    // The request is kept as it was given, beside the corrected m_CurrentSelection.
    EXPECT_EQ(m_pSubmenu->GetAppliedSelection(), Selection("MC_MONTECARLO", 1, QorTimeofDay::Dawn, QorWeather::Clear));

    // Finland offers two stages; a stage it does not offer goes to the first it does.
    m_pSubmenu->ApplySelection(Selection("FI_FINLAND", 4, QorTimeofDay::Noon, QorWeather::StrongPrecipitations));
    EXPECT_EQ(Values(Line::LINE_SPECIAL), (std::vector<int>{2, 4}));
    EXPECT_EQ(m_pSubmenu->m_CurrentSelection, Selection("FI_FINLAND", 4, QorTimeofDay::Noon, QorWeather::StrongPrecipitations));
    m_pSubmenu->ApplySelection(Selection("FI_FINLAND", 0, QorTimeofDay::Noon, QorWeather::Cloudy));
    EXPECT_EQ(m_pSubmenu->m_CurrentSelection.m_iSpecial, 2);
    EXPECT_EQ(Selected(Line::LINE_SPECIAL), 2);

    // An owner that writes a stage Finland does not offer is refused.
    m_pSubmenu->m_CurrentSelection.m_iSpecial = 0;
    // The stage line still stands on 2, so the refusal shows that Validate judges
    // m_CurrentSelection and not the choice displayed.
    m_pSubmenu->Validate();
    Frames(20);
    EXPECT_EQ(m_iValidates, 0);
    EXPECT_TRUE(Game::MessageBoxManager::GetInstance()->IsMessagePoped(StringId("StreamingNotYetLoaded")));
    Game::MessageBoxManager::GetInstance()->HideMessageBox();

    // With Spain not installed, a locked rally falls back to the first installed one.
    ASSERT_EQ(QorInstallationManager::Create(), 0);
    // Monte Carlo is locked, so a fallback is sought in settings order: Spain is passed over as
    // not installed, and Mexico is next. This differs from asking for an offered rally that is not
    // installed, which stays selected.
    QorInstallationManager::s_pInstance->MarkNotInstalled("ES_ESPANA");
    m_pSubmenu->ApplySelection(Selection("MC_MONTECARLO", 0, QorTimeofDay::Noon, QorWeather::Cloudy));
    EXPECT_EQ(m_pSubmenu->m_CurrentSelection.m_iRally, RallyIndex("MX_MEXICO"));
    EXPECT_EQ(Selected(Line::LINE_RALLY), QorNationality::MX);
}

TEST_F(RaceSelectionTest, NightLeavesClearSkiesOnly)
{
    Build(nullptr, "FI_FINLAND", 0, QorTimeofDay::Noon, QorWeather::Cloudy);
    // The reference points into the line's own vector, so it is read before any paging that could
    // refill it.
    const QorPagedSubmenu::Choice& evening = m_pSubmenu->GetLine(Line::LINE_TIME)->m_aChoices[2];
    EXPECT_EQ(evening.m_sTexture, "TIME_NIGHT");
    EXPECT_EQ(evening.m_sLabel, u"Night");

    PageTo(Line::LINE_TIME, QorTimeofDay::Evening);
    // The weather line shrinks from three choices to one, and the cloudy weather chosen before
    // gives way to clear.
    EXPECT_EQ(Values(Line::LINE_WEATHER), std::vector<int>{QorWeather::Clear});
    EXPECT_EQ(m_pSubmenu->m_CurrentSelection.m_eWeather, QorWeather::Clear);
    // The highlight shows the skins of the line it stands on, so the cursor has to be on the
    // weather line before they are read.
    GoToLine(Line::LINE_WEATHER);
    EXPECT_EQ(HighlightSkins("Contenu.Meteo_Fond"), std::vector<std::string>{"Meteo_Fond_DegageNuit"});
    EXPECT_EQ(HighlightSkins("Contenu.Meteo_Icone"), std::vector<std::string>{"Meteo_Icone_Lune"});

    // Leaving the night brings back all three weathers. The PageTo that follows also leaves the
    // cursor on the weather line for the skin checks.
    PageTo(Line::LINE_TIME, QorTimeofDay::Noon);
    EXPECT_EQ(Values(Line::LINE_WEATHER), (std::vector<int>{0, 1, 2}));
    PageTo(Line::LINE_WEATHER, QorWeather::StrongPrecipitations);
    EXPECT_EQ(HighlightSkins("Contenu.Meteo_Fond"), std::vector<std::string>{"Meteo_Fond_CouvertJour"});
    // Heavy weather stacks two icons, the grey cloud first and the rain after it.
    EXPECT_EQ(HighlightSkins("Contenu.Meteo_Icone"), (std::vector<std::string>{"Meteo_Icone_NuageGris", "Meteo_Icone_Pluie"}));
}

TEST_F(RaceSelectionTest, RallyNotInstalledIsShownButRefusedUntilItArrives)
{
    ASSERT_EQ(QorInstallationManager::Create(), 0);
    // Marked before Build, so the submenu opens with the lock already on its rally line.
    QorInstallationManager::s_pInstance->MarkNotInstalled("MX_MEXICO");
    Build(kSomeContent, "MX_MEXICO", 2, QorTimeofDay::Noon, QorWeather::Cloudy);
    // Positions follow the settings: Spain, Mexico, Finland.
    EXPECT_EQ(m_pSubmenu->GetLine(Line::LINE_RALLY)->m_abLocked, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(m_pSubmenu->m_CurrentSelection.m_iRally, RallyIndex("MX_MEXICO"));
    EXPECT_EQ(Panel()->GetSymbol("Speciale")->GetCurrentLabel(), "locked");
    auto* pMessage = dynamic_cast<HudTextLabel*>(Panel()->GetChild("Speciale.TXT_Message"));
    ASSERT_NE(pMessage, nullptr);
    EXPECT_EQ(pMessage->GetTextId(), QorMenuTextId("STREAMING_NOTYETLOADED"));

    m_pSubmenu->Validate();
    Frames(20);
    EXPECT_TRUE(Game::MessageBoxManager::GetInstance()->IsMessagePoped(StringId("StreamingNotYetLoaded")));
    EXPECT_EQ(m_iValidates, 0);
    EXPECT_TRUE(m_pSubmenu->IsOpen());
    Game::MessageBoxManager::GetInstance()->HideMessageBox();

    // The download completes while the submenu is open; the quick race hears of it.
    QorInstallationManager::s_pInstance->DeliverChunk("MX_MEXICO");
    QorInstallationManager::s_pInstance->Update();
    // The 1 is Mexico's position in the rally line. Mexico is also the selected rally, so the
    // panel must leave its locked state without a new selection.
    m_pSubmenu->SetRallyInstallLock(1, false);
    EXPECT_EQ(Panel()->GetSymbol("Speciale")->GetCurrentLabel(), "idle");
    // Another rally's dot shows its flag as it comes and goes.
    m_pSubmenu->SetRallyInstallLock(0, true);
    EXPECT_EQ(m_pSubmenu->GetDots()[0]->GetCurrentLabel(), "locked");
    m_pSubmenu->SetRallyInstallLock(0, false);
    EXPECT_EQ(m_pSubmenu->GetDots()[0]->GetCurrentLabel(), "base_end");
    // Mexico is the rally under the cursor, so its dot shows the selection while Spain's changes.
    EXPECT_EQ(m_pSubmenu->GetDots()[1]->GetCurrentLabel(), "selection");
    // On another line the dots are that line's: a rally's flag leaves them as they are.
    GoToLine(Line::LINE_WEATHER);
    m_pSubmenu->SetRallyInstallLock(0, true);
    // The dots now stand for the two weathers. Cloudy comes first and is selected, so dot 0 keeps
    // its selection label although rally 0 was just locked.
    EXPECT_EQ(m_pSubmenu->GetDots()[0]->GetCurrentLabel(), "selection");
    EXPECT_EQ(m_pSubmenu->GetDots()[1]->GetCurrentLabel(), "base_end");
    m_pSubmenu->SetRallyInstallLock(0, false);
    m_pSubmenu->SetRallyInstallLock(7, true); // no such choice: logged, nothing changes
    EXPECT_EQ(m_pSubmenu->GetLine(Line::LINE_RALLY)->m_abLocked, (std::vector<bool>{false, false, false}));
    m_pSubmenu->Validate();
    Frames(20);
    EXPECT_EQ(m_iValidates, 1);
    EXPECT_FALSE(m_pSubmenu->IsOpen());
}

TEST_F(RaceSelectionTest, RandomPickStaysInsideWhatMayBeChosen)
{
    ASSERT_EQ(QorInstallationManager::Create(), 0);
    QorInstallationManager::s_pInstance->MarkNotInstalled("MX_MEXICO");
    Build(kSomeContent, "ES_ESPANA", 0, QorTimeofDay::Noon, QorWeather::Cloudy);
    std::set<int> rallies, times, weathers, finnishStages;
    // The sets below are compared for equality, so a pick outside the allowed content fails, and
    // so does an allowed value that is never drawn. With a handful of values per line, 300 picks
    // leave practically no chance of missing one.
    for (int i = 0; i < 300; ++i) {
        m_pSubmenu->Secondary();
        const QorRaceSelection& current = m_pSubmenu->m_CurrentSelection;
        ExpectAllowed(current);
        rallies.insert(current.m_iRally);
        times.insert(current.m_eTimeOfDay);
        weathers.insert(current.m_eWeather);
        // Finland alone has its stages limited by the settings, so its picks are recorded apart.
        if (current.m_iRally == RallyIndex("FI_FINLAND"))
            finnishStages.insert(current.m_iSpecial);
    }
    EXPECT_EQ(rallies, (std::set<int>{RallyIndex("ES_ESPANA"), RallyIndex("FI_FINLAND")})) << "never Mexico";
    EXPECT_EQ(finnishStages, (std::set<int>{2, 4}));
    EXPECT_EQ(times, (std::set<int>{QorTimeofDay::Noon, QorTimeofDay::Evening}));
    EXPECT_EQ(weathers, (std::set<int>{QorWeather::Cloudy, QorWeather::StrongPrecipitations}));
}

TEST_F(RaceSelectionTest, RandomPickWithNothingInstalledKeepsTheSelection)
{
    ASSERT_EQ(QorInstallationManager::Create(), 0);
    for (const char* pLevel : {"ES_ESPANA", "MX_MEXICO", "FI_FINLAND"})
        QorInstallationManager::s_pInstance->MarkNotInstalled(pLevel);
    Build(kSomeContent, "FI_FINLAND", 4, QorTimeofDay::Noon, QorWeather::Cloudy);
    const QorRaceSelection before = m_pSubmenu->m_CurrentSelection;
    // Capturing starts after Build, so a warning logged while the submenu was being made cannot
    // satisfy the check.
    Core::LogCapture log;
    m_pSubmenu->Secondary();
    EXPECT_EQ(m_pSubmenu->m_CurrentSelection, before);
    EXPECT_TRUE(log.Contains("No rally is both installed and available", Core::LOG_WARNING));
}

TEST_F(RaceSelectionTest, LeavingAfterAChangeAsksFirst)
{
    Build(nullptr, "ES_ESPANA", 0);
    m_pSubmenu->Cancel();
    Frames(20);
    EXPECT_EQ(m_iCancels, 1) << "nothing changed: no prompt";
    EXPECT_FALSE(Game::MessageBoxManager::GetInstance()->IsAMessageBoxPoped());

    // The first cancel closed the submenu, so it has to be made active again before it can be
    // paged.
    m_owner.SetActiveSubmenu(m_pSubmenu.get());
    Frames(20);
    PageTo(Line::LINE_SPECIAL, 3);
    m_pSubmenu->Cancel();
    Frames(20);
    EXPECT_TRUE(Game::MessageBoxManager::GetInstance()->IsMessagePoped(StringId("PromptCancel")));
    // Still 1: the cancel callback waits for the answer to the box. Answering yes lets it through
    // and makes it 2.
    EXPECT_EQ(m_iCancels, 1);
    Game::MessageBoxManager::GetInstance()->AnswerTopMessageBox(true);
    Frames(20);
    EXPECT_EQ(m_iCancels, 2);
    EXPECT_EQ(m_pSubmenu->m_CurrentSelection.m_iSpecial, 3) << "the owner decides what to keep";
}

TEST_F(RaceSelectionTest, PanelShowsTheSelectedStage)
{
    Build(nullptr, "ES_ESPANA", 0);
    // Spain's first stage: 11 450 m, 60 % tarmac then gravel.
    auto* pLength = dynamic_cast<HudTextLabel*>(Panel()->GetChild("Speciale.TXT_Longueur_Info"));
    ASSERT_NE(pLength, nullptr);
    EXPECT_EQ(pLength->GetTextUtf8(), "11.45 km");
    FlashRenderer* pChart = Panel()->GetSymbol("Speciale.Surface");
    EXPECT_EQ(pChart->GetCurrentFrame(), 12);
    EXPECT_EQ(pChart->GetSymbol("Base")->GetCurrentLabel(), "tarmac");
    auto* pRallyTitle = dynamic_cast<HudTextLabel*>(Panel()->GetChild("Speciale.Titre.SpecialTitle.RallyTitle"));
    ASSERT_NE(pRallyTitle, nullptr);
    EXPECT_EQ(pRallyTitle->GetTextUtf8(), "Rally Spain");
    // One child now and still one after the stage changes below: the new title replaces the old
    // one instead of piling up on it.
    EXPECT_EQ(Panel()->GetChild("Speciale.Titre")->GetChildren().size(), 1u);
    // Skin numbers are the stage index plus one, so stage 0 shows GCarte_1 and stage 3 shows
    // GCarte_4.
    EXPECT_EQ(PanelSkins("Speciale.Carte"), std::vector<std::string>{"GCarte_1"});
    EXPECT_EQ(PanelSkins("Speciale.Visuel"), std::vector<std::string>{"Visuel_1"});
    EXPECT_EQ(Panel()->GetSymbol("Speciale")->GetCurrentLabel(), "idle");

    PageTo(Line::LINE_SPECIAL, 3); // 22 950 m
    // Read through the pointer taken before paging, which relies on the panel rewriting the same
    // label for the new stage.
    EXPECT_EQ(pLength->GetTextUtf8(), "22.95 km");
    EXPECT_EQ(PanelSkins("Speciale.Carte"), std::vector<std::string>{"GCarte_4"});
    EXPECT_EQ(Panel()->GetChild("Speciale.Titre")->GetChildren().size(), 1u);
}

TEST_F(RaceSelectionTest, StagesTheRallyLacksAreLeftOutAndNeverValidated)
{
    Build("ContentLocks = { AvailableRallies = { { Country = QorNationality.FI, Specials = { 9 } },\n"
          "                                     { Country = QorNationality.ES } } }",
          "FI_FINLAND", 9);
    // The settings do allow stage 9, so it is the rally's own lack of it that empties the line.
    // With no stage to stand on, the current stage becomes -1, which Validate must refuse.
    EXPECT_TRUE(Values(Line::LINE_SPECIAL).empty());
    EXPECT_EQ(m_pSubmenu->m_CurrentSelection.m_iSpecial, -1);
    m_pSubmenu->Validate();
    Frames(20);
    EXPECT_EQ(m_iValidates, 0);
    EXPECT_TRUE(m_pSubmenu->IsOpen());
    m_pSubmenu->Secondary();
    ExpectAllowed(m_pSubmenu->m_CurrentSelection);
    // Finland has no stage to draw, which leaves Spain as the one possible result.
    EXPECT_EQ(m_pSubmenu->m_CurrentSelection.m_iRally, RallyIndex("ES_ESPANA"));
}

TEST_F(RaceSelectionTest, CarPreviewLightsUpForANightStage)
{
    Build(nullptr, "FI_FINLAND", 0, QorTimeofDay::Evening, QorWeather::Clear);
    GameServices::ObjectFactory factory;
    GameServices::CreationDesc desc;
    // The calls below are not handed the preview; they have to reach the one this front end made.
    // Being local, the front end goes at the end of the test, before the factory that made its
    // actor and before TearDown releases the services.
    QorMain frontEnd(*factory.CreateActor(StringId("FrontEnd")), desc);
    QorMenuCarPreview* pPreview = frontEnd.GetCarPreview();
    ASSERT_NE(pPreview, nullptr);

    struct Case {
        const char* pRally;
        int eTime;
        bool bNight;
    };
    // Finland has a night, Spain none; only the evening is night.
    const Case cases[] = {{"FI_FINLAND", QorTimeofDay::Evening, true},
                          {"FI_FINLAND", QorTimeofDay::Noon, false},
                          {"ES_ESPANA", QorTimeofDay::Evening, false}};
    for (const Case& c : cases) {
        const QorRaceSelection selection = Selection(c.pRally, 0, c.eTime, QorWeather::Clear);
        // Set to the opposite of what is expected, so a match proves that the call wrote the flag.
        // For Finland in the evening it starts false and must become true. The same is done again
        // before the validation path.
        pPreview->m_bNight = !c.bNight;
        QorStagePanel::FillStagePanel(m_pScene.Get(), &selection);
        EXPECT_EQ(pPreview->m_bNight, c.bNight) << c.pRally << " " << c.eTime << " summary";

        pPreview->m_bNight = !c.bNight;
        m_pSubmenu->ApplySelection(selection);
        // Validate closed the submenu in the previous round, so each case opens it again.
        m_owner.SetActiveSubmenu(m_pSubmenu.get());
        Frames(20);
        m_pSubmenu->Validate();
        Frames(20);
        EXPECT_EQ(pPreview->m_bNight, c.bNight) << c.pRally << " " << c.eTime << " validated";
    }
    // One for each case: none of the three selections was refused on the way.
    EXPECT_EQ(m_iValidates, 3);
}
