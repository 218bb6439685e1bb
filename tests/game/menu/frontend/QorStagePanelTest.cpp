// The stage and crew summaries: the stage's map trace, flag, weather icons by weather, hour
// and rally, and names; nothing left over without a selection; the crew's names, flags,
// logo and picture from a team of the sample data.
#include "game/enums/QorNationality.h"
#include "game/enums/QorWeatherEnums.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/menu/frontend/QorRaceSelection.h"
#include "game/menu/frontend/QorStagePanel.h"
#include "game/race/data/CarData.h"
#include "game/race/data/RallyData.h"
#include "game/race/data/TeamData.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/HudWidgets.h"
#include "support/MenuServices.h"

#include <gtest/gtest.h>

using namespace Brenmor;
using Graphics::FlashRenderer;
using Graphics::FlashRendererPtr;
using Graphics::HudPanel;
using Graphics::HudTextLabel;

namespace {

// The skin names a dummy holds, in the order they were added.
std::vector<std::string> Skins(Graphics::HudNode* pNode, const char* pDummy)
{
    std::vector<std::string> names;
    Graphics::HudNode* pHolder = pNode->GetChild(pDummy);
    // A dummy that does not exist gives a marker entry, not an empty list, so a check that a dummy
    // holds nothing cannot pass because of a wrong path.
    if (!pHolder)
        return {"<missing dummy>"};
    // Children that are not panels have no skin name and are passed over, so the list's size
    // counts panels only.
    for (const Graphics::HudNodePtr& pChild : pHolder->GetChildren())
        if (auto* pPanel = dynamic_cast<HudPanel*>(pChild.Get()))
            names.push_back(pPanel->GetSkinName());
    return names;
}

// Gives null when the path is not found or is no text label. The tests use the result directly, so
// the paths they pass must name text labels of the loaded scene.
HudTextLabel* Label(Graphics::HudNode* pNode, const char* pPath)
{
    return dynamic_cast<HudTextLabel*>(pNode->GetChild(pPath));
}

class StagePanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pRaces = TestSupport::MakeMenuServicesOnSampleData();
        Core::FileSystemController::GetInstance()->Mount("GUITEST:/", QorTestSourcePath("/tests/fixtures/gui"));
        m_pPanel = new FlashRenderer();
        // If the scene fails to load, gtest skips the test body, so the tests can rely on m_pPanel
        // being filled.
        ASSERT_EQ(m_pPanel->CreateFromFile("GUITEST:/stage_panel.fls"), 0);
    }
    void TearDown() override
    {
        // The panel is let go before the menu services it was created under.
        m_pPanel.Reset();
        TestSupport::ReleaseMenuServices(m_pRaces);
    }
    QorRaceSelection Selection(const char* pRally, int iSpecial, int eTime, int eWeather) const
    {
        const RallyData* pRally_ = m_pRaces->GetRallyDataById(StringId(pRally));
        EXPECT_NE(pRally_, nullptr) << pRally;
        QorRaceSelection selection;
        // A selection names its rally by its index in the rally factory, so the id is turned into
        // that index here. An unknown rally fails the check above and leaves -1.
        selection.m_iRally = pRally_ ? m_pRaces->GetRallyFactory().IndexOfElement(pRally_) : -1;
        selection.m_iSpecial = iSpecial;
        selection.m_eTimeOfDay = eTime;
        selection.m_eWeather = eWeather;
        return selection;
    }

    StrongPtr<QorRaceManager> m_pRaces;
    FlashRendererPtr m_pPanel;
};

TEST_F(StagePanelTest, StageSummaryShowsTraceFlagNamesAndWeather)
{
    // Spain's fourth stage (selective load id 3) at noon in the rain.
    const QorRaceSelection selection = Selection("ES_ESPANA", 3, QorTimeofDay::Noon, QorWeather::StrongPrecipitations);
    QorStagePanel::FillStagePanel(m_pPanel.Get(), &selection);
    // Stage indices count from 0 and the trace skins from 1: index 3 shows PCarte_4, and index 6
    // further down shows PCarte_7.
    EXPECT_EQ(Skins(m_pPanel.Get(), "Trace"), std::vector<std::string>{"PCarte_4"});
    EXPECT_EQ(Skins(m_pPanel.Get(), "Drapeau"), std::vector<std::string>{"ES"});
    // The lists are compared in order, so the cloud has to be added before the rain.
    EXPECT_EQ(Skins(m_pPanel.Get(), "Meteo"), (std::vector<std::string>{"NuageSombre", "Pluie"}));
    // The names are compared by text id, which keeps the test independent of the wording and of
    // the language in use.
    EXPECT_EQ(Label(m_pPanel.Get(), "TXT_Speciale")->GetTextId(), QorMenuTextId("STAGENAME_ES_SS4"));
    EXPECT_EQ(Label(m_pPanel.Get(), "TXT_Rallye")->GetTextId(), QorMenuTextId("RALLY_ES"));
    EXPECT_TRUE(Label(m_pPanel.Get(), "TXT_Speciale")->IsSingleLine());
    EXPECT_TRUE(Label(m_pPanel.Get(), "TXT_Rallye")->GetFit());

    // Filled again: one of each, not two.
    QorStagePanel::FillStagePanel(m_pPanel.Get(), &selection);
    // The rain needs two icons, so adding to the old ones instead of replacing them would give
    // four here and two traces below.
    EXPECT_EQ(Skins(m_pPanel.Get(), "Meteo").size(), 2u);
    EXPECT_EQ(Skins(m_pPanel.Get(), "Trace").size(), 1u);

    // The extra special (index = the count of regular ones) shows its own trace.
    const QorRaceSelection extra = Selection("ES_ESPANA", 6, QorTimeofDay::Dawn, QorWeather::Clear);
    QorStagePanel::FillStagePanel(m_pPanel.Get(), &extra);
    EXPECT_EQ(Skins(m_pPanel.Get(), "Trace"), std::vector<std::string>{"PCarte_7"});
}

TEST_F(StagePanelTest, WithoutAStageTheSummaryIsEmpty)
{
    const QorRaceSelection selection = Selection("FI_STAGE01", 0, QorTimeofDay::Noon, QorWeather::Clear);
    QorRaceSelection pastTheStages = selection;
    pastTheStages.m_iSpecial = 7;
    QorRaceSelection noRally = selection;
    noRally.m_iRally = 99;
    // These are the three ways to have no stage: no selection at all, a stage index past the
    // rally's stages, and a rally index that finds no rally.
    const QorRaceSelection* const apEmpty[] = {nullptr, &pastTheStages, &noRally};
    for (const QorRaceSelection* pEmpty : apEmpty) {
        // The panel is filled again in each round, since the round before has emptied it;
        // otherwise the later cases would only find what was already blank.
        QorStagePanel::FillStagePanel(m_pPanel.Get(), &selection);
        ASSERT_FALSE(Skins(m_pPanel.Get(), "Trace").empty());
        // The hour is written by hand so that the label surely holds text before the call that has
        // to clear it.
        Label(m_pPanel.Get(), "TXT_Heure")->SetText(u"Noon");
        QorStagePanel::FillStagePanel(m_pPanel.Get(), pEmpty);
        for (const char* pDummy : {"Drapeau", "Meteo", "Trace"})
            EXPECT_TRUE(Skins(m_pPanel.Get(), pDummy).empty()) << pDummy;
        for (const char* pLabel : {"TXT_Speciale", "TXT_Heure", "TXT_Rallye"})
            EXPECT_EQ(Label(m_pPanel.Get(), pLabel)->GetTextUtf8(), "") << pLabel;
    }
}

TEST_F(StagePanelTest, WeatherIconsFollowWeatherHourAndRally)
{
    struct Case {
        const char* pRally; // FI_STAGE01 has a night, Monte Carlo snows, Mexico is sand
        int eTime, eWeather;
        std::vector<std::string> icons;
    };
    // Evening brings the moon only where the rally has a night: cloudy evenings give LuneCouverte
    // for FI_STAGE01 but SoleilCouvert for Spain. Strong precipitation falls as snow in Monte
    // Carlo and as rain in Mexico, under the same dark cloud. An unset weather gives the same icon
    // as a clear one.
    const Case cases[] = {
        {"FI_STAGE01", QorTimeofDay::Noon, QorWeather::Clear, {"SoleilComplet"}},
        {"FI_STAGE01", QorTimeofDay::Evening, QorWeather::Clear, {"LuneComplete"}},
        {"FI_STAGE01", QorTimeofDay::Evening, QorWeather::Cloudy, {"LuneCouverte", "NuageClaire"}},
        {"ES_ESPANA", QorTimeofDay::Evening, QorWeather::Cloudy, {"SoleilCouvert", "NuageClaire"}},
        {"MC_MONTECARLO", QorTimeofDay::Dawn, QorWeather::StrongPrecipitations, {"NuageSombre", "Neige"}},
        {"MX_MEXICO", QorTimeofDay::Noon, QorWeather::StrongPrecipitations, {"NuageSombre", "Pluie"}},
        {"ES_ESPANA", QorTimeofDay::Noon, QorRaceSelection::kUnset, {"SoleilComplet"}},
    };
    for (const Case& c : cases) {
        // All cases fill the same "Meteo" dummy, so each call must also remove the icons of the
        // case before; a leftover would lengthen the list and fail the comparison.
        QorStagePanel::FillWeatherIcons(Selection(c.pRally, 0, c.eTime, c.eWeather), m_pPanel.Get(), "Meteo");
        EXPECT_EQ(Skins(m_pPanel.Get(), "Meteo"), c.icons) << c.pRally << " " << c.eTime << " " << c.eWeather;
    }
}

TEST_F(StagePanelTest, CrewSummaryOfASampleTeam)
{
    const TeamData* pTeam = m_pRaces->GetTeamDataByIndex(0);
    // The team, its car and the car's constructor are all read below, so a missing one has to end
    // the test here.
    ASSERT_NE(pTeam, nullptr);
    ASSERT_NE(pTeam->m_pCar, nullptr);
    ASSERT_NE(pTeam->m_pCar->m_pConstructor, nullptr);
    QorStagePanel::FillDriverPanel(m_pPanel.Get(), *pTeam);
    // The second call is deliberate: the lists further down expect exactly one skin in each dummy,
    // which fails if filling adds to what is there.
    QorStagePanel::FillDriverPanel(m_pPanel.Get(), *pTeam);

    Graphics::HudNode* pPanel = m_pPanel.Get();
    // The crew's names are plain strings in the team data and are compared as text, while team,
    // maker and car names are text ids.
    EXPECT_EQ(Label(pPanel, "Pilotage.TXT_Copilote")->GetText(), pTeam->m_sCopilotFullName);
    EXPECT_EQ(Label(pPanel, "Pilotage.TXT_Pilote")->GetText(), pTeam->m_sDriverFullName);
    // Rules out that the comparison above passed on two empty strings.
    EXPECT_FALSE(pTeam->m_sDriverFullName.empty());
    EXPECT_EQ(Label(pPanel, "Pilotage.TXT_Equipe")->GetTextId(), pTeam->m_iTeamNameId);
    EXPECT_EQ(Label(pPanel, "Pilotage.TXT_Constructeur")->GetTextId(), pTeam->m_pCar->m_pConstructor->m_iNameId);
    EXPECT_EQ(Label(pPanel, "Pilotage.TXT_Voiture")->GetTextId(), pTeam->m_pCar->m_iNameId);
    for (const char* pLabel : {"Pilotage.TXT_Copilote", "Pilotage.TXT_Equipe", "Pilotage.TXT_Pilote",
                               "Pilotage.TXT_Constructeur", "Pilotage.TXT_Voiture"})
        EXPECT_TRUE(Label(pPanel, pLabel)->IsSingleLine() && Label(pPanel, pLabel)->GetFit()) << pLabel;

    EXPECT_EQ(Skins(pPanel, "Pilotage.Constructeur"), std::vector<std::string>{pTeam->m_pCar->m_pConstructor->m_sSkin});
    // The flag's skin is the country's own name from QorNationality. Driver and co-driver each
    // have a dummy, filled from their own country.
    EXPECT_EQ(Skins(pPanel, "Pilotage.Drapeau_Pilote"),
              std::vector<std::string>{QorNationality(pTeam->m_eDriverCountry).GetName()});
    EXPECT_EQ(Skins(pPanel, "Pilotage.Drapeau_Copilote"),
              std::vector<std::string>{QorNationality(pTeam->m_eCopilotCountry).GetName()});
    // One picture stands for the whole crew, and its skin comes from the driver's data.
    EXPECT_EQ(Skins(pPanel, "Pilotage.Pilotes"), std::vector<std::string>{pTeam->m_sDriverSkin});
}

} // namespace
