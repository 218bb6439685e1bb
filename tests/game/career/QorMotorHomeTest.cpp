// The career's service park over the sample data: the career manager's way there, the
// service-park menu read from its file and the start of the next special from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "components/ComponentTestFixture.h"
#include "game/career/QorCareerData.h"
#include "game/career/QorCareerManager.h"
#include "game/career/QorMotorHome.h"
#include "game/career/QorRepairSubMenu.h"
#include "game/profile/QorProfile.h"
#include "game/enums/QorGameEnums.h"
#include "game/enums/QorLuaEnumerations.h"
#include "game/locale/QorLocalisationIds.h"
#include "game/menu/framework/QorMenuLuaReaders.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "platform/core/Log.h"
#include "platform/engine/QMUScriptEventManager.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/input/InputHandler.h"
#include "platform/input/InputManager.h"
#include "platform/locale/LocaleManager.h"
#include "platform/lua/LuaScript.h"
#include "tests/game/career/QorCareerManagerTestFixture.h"
#include "tests/game/career/QorCareerMenuServices.h"

using namespace Brenmor;
using QorTest::ActorScope;
using QorTest::AddComponent;

namespace {

// The sample teams' service park (data/levels/motorhomes).
constexpr const char* kServiceParkLevel = "DATA:/LEVELS/MOTORHOMES/MOTORHOMES.PLM";

class QorMotorHomeTest : public CareerTest::Fixture {
protected:
    void SetUp() override
    {
        CareerTest::Fixture::SetUp();
        CareerTest::StartMenuServices();
        QorPublishLuaEnumerations(); // the game publishes them at start-up; the repair declaration names them
        ASSERT_EQ(QorNavigationMenu::InitFlashResources(), 0);
        m_iTeam = FirstTeamOf(QorChampionships::QOR);
    }
    void TearDown() override
    {
        Game::MessageBoxManager::GetInstance()->HideMessageBox();
        QMUGuiManager::GetInstance()->CloseAllMenus();
        QMUScriptEventManager::GetInstance().Clear();
        m_pParkActor.reset();
        QorNavigationMenu::ReleaseFlashResources();
        QMUGuiManager::ResetInstance();
        Input::InputManager::ResetInstance();
        CareerTest::Fixture::TearDown();
        Core::LocaleManager::ResetInstance();
    }

    // The service-park level's component, made, initialised and started as the level does.
    QorMotorHome* MakeServicePark()
    {
        m_pParkActor = std::make_unique<ActorScope>("ServicePark");
        GameServices::CreationDesc desc;
        QorMotorHome* pPark = AddComponent<QorMotorHome>(**m_pParkActor, desc);
        EXPECT_EQ(pPark->PostObjectInit(desc), 0);
        EXPECT_EQ(pPark->Start(m_context.Context()), 0);
        return pPark;
    }
    // The item of the park's menu whose callback is this Lua code; null when none.
    static QorNavigationMenuItem* ItemCalling(QorMotorHome& park, const std::string& sCode)
    {
        for (int i = 0; i < park.GetMenu()->GetItemCount(); ++i) {
            QorNavigationMenuItem* pItem = park.GetMenu()->GetItem(i);
            const auto* pCode = dynamic_cast<const QorLuaCodeCallback*>(pItem->m_pCallback.Get());
            if (pCode && pCode->GetCode() == sCode)
                return pItem;
        }
        return nullptr;
    }
    bool Prompted(const char* pBox) const { return Game::MessageBoxManager::GetInstance()->IsMessagePoped(StringId(pBox)); }
    int Answer(bool bYes) { return Game::MessageBoxManager::GetInstance()->AnswerTopMessageBox(bYes); }

    QorTest::EditModeScope m_context;
    std::unique_ptr<ActorScope> m_pParkActor;
    int m_iTeam = 0;
};

// From the headquarters the career goes to its team's service park: the park's level is asked
// for, the state becomes MotorHome and the profile is saved once; coming back to a park it is
// already at (or after the repairs) loads it again without another save.
TEST_F(QorMotorHomeTest, GoToMotorHomeLoadsTheTeamsServiceParkAndSavesOnce)
{
    ASSERT_EQ(Team(m_iTeam).m_sMotorHome, kServiceParkLevel) << "sample data: the teams' service park";
    QorCareerData& record = CareerRecord(m_iTeam, QorCareerState::HeadQuarters);
    TakeRequestedLevel();
    const uint32_t uSaves = m_career.GetAutoSaveCount();

    m_career.GoToMotorHome();
    EXPECT_EQ(record.m_uState, QorCareerState::MotorHome);
    EXPECT_EQ(TakeRequestedLevel(), kServiceParkLevel);
    EXPECT_EQ(m_career.GetAutoSaveCount() - uSaves, 1u);

    m_career.GoToMotorHome();
    EXPECT_EQ(record.m_uState, QorCareerState::MotorHome);
    EXPECT_EQ(TakeRequestedLevel(), kServiceParkLevel);
    EXPECT_EQ(m_career.GetAutoSaveCount() - uSaves, 1u) << "already at the park: no second save";

    record.m_uState = QorCareerState::AfterRepairs;
    m_career.GoToMotorHome();
    EXPECT_EQ(record.m_uState, QorCareerState::AfterRepairs) << "the repairs stay done";
    EXPECT_EQ(TakeRequestedLevel(), kServiceParkLevel);
    EXPECT_EQ(m_career.GetAutoSaveCount() - uSaves, 1u);
}

// The menu's start item asks for the start (an intact car: the plain prompt); yes starts the
// special the calendar has next, on its rally's level, with the car as the repairs left it.
TEST_F(QorMotorHomeTest, TheLaunchItemStartsTheNextSpecial)
{
    QorCareerData& record = CareerRecord(m_iTeam, QorCareerState::MotorHome, 0, 2);
    QorMotorHome* pPark = MakeServicePark();
    ASSERT_TRUE(pPark->IsLuaTablePublished());
    QorNavigationMenuItem* pLaunch = ItemCalling(*pPark, "QorMotorHome.LaunchSpecial()");
    ASSERT_NE(pLaunch, nullptr) << "SERVICEPARK.LUA has a start item";
    TakeRequestedLevel();

    ASSERT_EQ(pLaunch->m_pCallback->Invoke(), 0);
    ASSERT_TRUE(Prompted("CareerLaunchSpecialConf"));
    EXPECT_EQ(record.m_uState, QorCareerState::MotorHome) << "nothing starts before the answer";
    EXPECT_EQ(TakeRequestedLevel(), "");

    // no: the park stays
    ASSERT_EQ(Answer(false), 0);
    EXPECT_EQ(record.m_uState, QorCareerState::MotorHome);
    EXPECT_EQ(TakeRequestedLevel(), "");

    record.m_Contract.m_CarState.m_afPartDamages[3] = 0.4f; // brakes
    ASSERT_EQ(pLaunch->m_pCallback->Invoke(), 0);
    ASSERT_EQ(Answer(true), 0);
    EXPECT_EQ(record.m_uState, QorCareerState::Special);
    EXPECT_EQ(record.m_uCurrentSpecial, 2);
    EXPECT_EQ(TakeRequestedLevel(), Rally(0).m_sLevel);
    EXPECT_EQ(m_pRaceManager->m_iSpecialIndex, Rally(0).m_aPlaylist[2].m_iSpecialId);
    EXPECT_EQ(record.m_Contract.m_CarState.m_afPartDamages[3], 0.4f) << "not repaired: the car leaves as it came";
}

// The park's calendar (this rally's specials), standings and team items open their screens.
TEST_F(QorMotorHomeTest, TheInformationItemsOpenTheirScreens)
{
    CareerRecord(m_iTeam, QorCareerState::MotorHome, 0, 2);
    QorMotorHome* pPark = MakeServicePark();
    for (const char* pCall : {"QorMotorHome.OpenCalendar()", "QorMotorHome.OpenRankingsMenu()",
                              "QorMotorHome.OpenTeamMenu()"}) {
        SCOPED_TRACE(pCall);
        QorNavigationMenuItem* pItem = ItemCalling(*pPark, pCall);
        ASSERT_NE(pItem, nullptr) << "SERVICEPARK.LUA has the item";
        const QorNavigationSubmenu* pBefore = pPark->GetMenu()->GetActiveSubmenu();
        ASSERT_EQ(pItem->m_pCallback->Invoke(), 0);
        EXPECT_NE(pPark->GetMenu()->GetActiveSubmenu(), nullptr);
        EXPECT_NE(pPark->GetMenu()->GetActiveSubmenu(), pBefore) << "each item opens a screen of its own";
    }
}

// Every item of the shipped menu calls a function of the park's table; an item calling
// anything else (another function, another table, more than one call) is refused with a
// message naming it, and the others keep their callbacks, literal arguments included.
TEST_F(QorMotorHomeTest, TheMenuFileRefusesAnItemCallingAnUnknownFunction)
{
    QorMotorHome* pPark = MakeServicePark();
    ASSERT_EQ(pPark->GetMenu()->GetItemCount(), 7);
    for (int i = 0; i < pPark->GetMenu()->GetItemCount(); ++i)
        EXPECT_NE(pPark->GetMenu()->GetItem(i)->m_pCallback, nullptr) << "item " << i + 1;

    Core::LuaScript* pScript = Core::LuaScript::GetInstance();
    ASSERT_EQ(pScript->DoString("ProbeParkMenu = { Items = {"
                                " { Loca = 215, Callback = 'QorMotorHome.LaunchSpecial()' },"
                                " { Loca = 282, Callback = 'QorMotorHome.RepairEverything()' },"
                                " { Loca = 283, Callback = 'os.exit()' },"
                                " { Loca = 284, Callback = 'QorMotorHome.OpenTeamMenu(1)' },"
                                " { Loca = 286, Callback = 'QorMotorHome.OpenTeamMenu() os.exit()' },"
                                " { Loca = 285 } } }"),
              0);
    QorNavigationMenu menu;
    ASSERT_EQ(menu.Create("ProbeParkMenu", nullptr), 0);
    ASSERT_EQ(menu.GetItemCount(), 6);
    Core::LogCapture capture;
    EXPECT_EQ(QorMotorHome::RefuseUnknownCallbacks(menu, "probe.lua"), 3);
    EXPECT_TRUE(capture.Contains("probe.lua: item 2 of 'ServiceParkMenu' calls 'QorMotorHome.RepairEverything()'",
                                 Core::LOG_ERROR));
    EXPECT_TRUE(capture.Contains("calls 'os.exit()'", Core::LOG_ERROR));
    EXPECT_TRUE(capture.Contains("the action holds more than one call", Core::LOG_ERROR));
    for (int i : {0, 3})
        EXPECT_NE(menu.GetItem(i)->m_pCallback, nullptr) << "item " << i + 1;
    for (int i : {1, 2, 4})
        EXPECT_EQ(menu.GetItem(i)->m_pCallback, nullptr) << "item " << i + 1;
    EXPECT_EQ(menu.GetItem(5)->m_pCallback, nullptr) << "no callback to begin with";
}

// An intact car needs no repairs; after the repairs they are done. Neither changes the state.
TEST_F(QorMotorHomeTest, TheRepairItemAnswersAnIntactCarAndRepairsDone)
{
    QorCareerData& record = CareerRecord(m_iTeam, QorCareerState::MotorHome, 0, 2);
    QorMotorHome* pPark = MakeServicePark();
    pPark->OpenRepairMenu();
    EXPECT_TRUE(Prompted("RepairNotNeeded"));
    Answer(true);
    record.m_uState = QorCareerState::AfterRepairs;
    record.m_Contract.m_CarState.m_afPartDamages[0] = 0.5f;
    pPark->OpenRepairMenu();
    EXPECT_TRUE(Prompted("RepairDone"));
    EXPECT_EQ(record.m_uState, QorCareerState::AfterRepairs);
}

// The repair screen counts the penalty of a long service; the park adds the whole seconds it
// is given to the rally's extra penalty (a negative one counts as none), unlocks the
// early-riser achievement only for a penalty and the mechanics' one on every confirmation,
// and keeps the damage each part has left.
TEST_F(QorMotorHomeTest, ConfirmedRepairsGoOnTheRecord)
{
    struct Case {
        float fPenalty; // s
        uint32_t uExtraPenalty; // ms expected
        bool bReadyAtDawn;
    };
    const Case aCases[] = {{0.f, 0u, false}, {10.f, 10000u, true}, {10.9f, 10000u, true}, {-5.f, 0u, false}};
    for (const Case& c : aCases) {
        QorCareerData& record = CareerRecord(m_iTeam, QorCareerState::MotorHome, 1, 0);
        const int iSlot = m_career.GetPlayerResultSlot();
        record.m_aTeamResults[static_cast<size_t>(iSlot)].m_aRallies[1].m_uExtraPenalty = 0;
        record.m_Contract.m_CarState.m_afPartDamages = {0.5f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.8f};
        m_engine.m_aiAchievements.clear();
        QorMotorHome* pPark = MakeServicePark();
        QorRepairResult result;
        result.m_afDamageLeft = {0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.2f};
        result.m_fPenalty = c.fPenalty;
        pPark->OnRepairsDone(result);
        EXPECT_EQ(record.m_aTeamResults[static_cast<size_t>(iSlot)].m_aRallies[1].m_uExtraPenalty, c.uExtraPenalty)
            << c.fPenalty;
        EXPECT_EQ(record.m_uState, QorCareerState::AfterRepairs);
        EXPECT_FLOAT_EQ(record.m_Contract.m_CarState.m_afPartDamages[0], 0.f);
        EXPECT_FLOAT_EQ(record.m_Contract.m_CarState.m_afPartDamages[7], 0.2f);
        const auto& a = m_engine.m_aiAchievements;
        EXPECT_EQ(std::count(a.begin(), a.end(), 28) == 1, c.bReadyAtDawn) << c.fPenalty;
        EXPECT_EQ(std::count(a.begin(), a.end(), 27), 1) << c.fPenalty;
        m_pParkActor.reset();
    }
}

// The bodywork's repair mends the car's breakable parts by the share of the body it mends
// (0.8 to 0.2: 0.6 of them, the most damaged first), all of them when nothing is left, none
// when the body is left as it was; the body keeps the damage left.
TEST_F(QorMotorHomeTest, TheBodyworksRepairMendsThatShareOfTheBreakableParts)
{
    struct Case {
        float fBefore, fAfter;
        int iMended;       // of the five dented parts
        float fBodyRatio;  // the body's damage ratio afterwards (0.8 before)
    };
    const Case aCases[] = {{0.8f, 0.2f, 3, 0.2f}, {0.8f, 0.f, 5, 0.f}, {0.8f, 0.8f, 0, 0.8f}};
    for (const Case& c : aCases) {
        SCOPED_TRACE(testing::Message() << c.fBefore << " to " << c.fAfter);
        QorCareerData& record = CareerRecord(m_iTeam, QorCareerState::MotorHome, 1, 0);
        QorCareerCarState& car = record.m_Contract.m_CarState;
        car.m_Breakables.Reset();
        for (int a = 0; a < 5; ++a) { // dented: in their second state, the first spent
            Va2BreakablePartDamage& part = car.m_Breakables.aParts[car.m_Breakables.uCount++];
            part.uCurrentType = 1;
            part.iRepairPriorityIndex = 0;
            part.uEntryCount = 2;
            for (uint8_t j = 0; j < 2; ++j) {
                part.aEntries[j].uType = j;
                part.aEntries[j].fLife = part.aEntries[j].fMaxLife = 100.f;
                part.aEntries[j].uValid = 1;
            }
        }
        car.m_fDamageRatio = 0.8f;
        car.m_fDirtRatio = 0.5f;
        car.m_afPartDamages = {0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, c.fBefore};
        QorMotorHome* pPark = MakeServicePark();
        QorRepairResult result;
        result.m_afDamageLeft = {0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, c.fAfter};
        pPark->OnRepairsDone(result);
        int iMended = 0;
        for (int a = 0; a < 5; ++a)
            iMended += car.m_Breakables.aParts[a].uCurrentType == 0 ? 1 : 0;
        EXPECT_EQ(iMended, c.iMended);
        EXPECT_FLOAT_EQ(car.m_fDamageRatio, c.fBodyRatio);
        EXPECT_EQ(car.m_fDirtRatio, 0.f) << "washed at the service";
        m_pParkActor.reset();
    }
}

// The repair item opens the repair screen with the car's damages; what the player confirms
// there (a full engine repair) goes on the record; cancelling changes nothing.
TEST_F(QorMotorHomeTest, TheRepairItemOpensTheRepairScreenOnTheCarsDamages)
{
    QorCareerData& record = CareerRecord(m_iTeam, QorCareerState::MotorHome, 1, 0);
    record.m_Contract.m_CarState.m_afPartDamages = {0.5f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f};
    if (QorProfile* pProfile = QorProfile::Get())
        pProfile->GetRecord().m_uRepairInfoShown = 1; // the tutorial was seen
    QorMotorHome* pPark = MakeServicePark();
    QorRepairSubMenu* pRepairs = pPark->GetRepairSubmenu();
    ASSERT_NE(pRepairs, nullptr) << "the game's repair declaration reads";

    pPark->OpenRepairMenu();
    EXPECT_EQ(pPark->GetMenuMode(), QorMotorHome::kRepairMenuMode);
    EXPECT_FLOAT_EQ(pRepairs->GetDamage(0), 0.5f);
    EXPECT_EQ(pRepairs->GetDamage(7), 0.f);
    pRepairs->Cancel();
    ASSERT_TRUE(Prompted("PromptCancel"));
    Answer(true);
    QMUGuiManager::GetInstance()->Update(1.f);
    EXPECT_EQ(record.m_uState, QorCareerState::MotorHome) << "cancelled";
    EXPECT_FLOAT_EQ(record.m_Contract.m_CarState.m_afPartDamages[0], 0.5f);
    EXPECT_EQ(pPark->GetMenuMode(), QorMotorHome::kServiceParkMenuMode);

    pPark->OpenRepairMenu();
    pRepairs->SetSelection(0);
    pRepairs->SetRepairLevel(RepairData::kLevelFull);
    pRepairs->Validate();
    ASSERT_TRUE(Prompted("PromptRepair"));
    Answer(true);
    QMUGuiManager::GetInstance()->Update(1.f);
    EXPECT_EQ(record.m_uState, QorCareerState::AfterRepairs);
    EXPECT_EQ(record.m_Contract.m_CarState.m_afPartDamages[0], 0.f);
}

// A service beyond the free 45 minutes is asked about and costs 10 s of the rally per started
// minute: an experienced chief mechanic's full engine (30 min), medium gearbox (15 min) and
// fast steering (5 min) repairs take 50 minutes, 5 over, 50 s.
TEST_F(QorMotorHomeTest, AnOvertimeServiceCostsTenSecondsAMinuteOfTheRally)
{
    QorCareerData& record = CareerRecord(m_iTeam, QorCareerState::MotorHome, 1, 0);
    const int iSlot = m_career.GetPlayerResultSlot();
    uint32_t& uExtra = record.m_aTeamResults[static_cast<size_t>(iSlot)].m_aRallies[1].m_uExtraPenalty;
    uExtra = 0;
    record.m_Contract.m_CarState.m_afPartDamages = {0.9f, 0.9f, 0.9f, 0.f, 0.f, 0.f, 0.f, 0.f};
    if (QorProfile* pProfile = QorProfile::Get())
        pProfile->GetRecord().m_uRepairInfoShown = 1;
    m_engine.m_aiAchievements.clear();
    QorMotorHome* pPark = MakeServicePark();
    QorRepairSubMenu* pRepairs = pPark->GetRepairSubmenu();
    ASSERT_NE(pRepairs, nullptr);
    pRepairs->SetMechanic(1, 1.f); // experienced, the morale neither helps nor hinders
    pPark->OpenRepairMenu();
    const int aiLevels[] = {RepairData::kLevelFull, 0, 1}; // engine, steering, gearbox
    for (int i = 0; i < 3; ++i) {
        pRepairs->SetSelection(i);
        pRepairs->SetRepairLevel(aiLevels[i]);
    }
    EXPECT_FLOAT_EQ(pRepairs->GetTotalTime(), 50.f);
    pRepairs->Validate();
    ASSERT_TRUE(Prompted("YesNo")) << "the overtime is asked about";
    Answer(true);
    QMUGuiManager::GetInstance()->Update(1.f);
    EXPECT_EQ(uExtra, 50000u);
    EXPECT_EQ(record.m_uState, QorCareerState::AfterRepairs);
    const auto& afLeft = record.m_Contract.m_CarState.m_afPartDamages;
    EXPECT_FLOAT_EQ(afLeft[0], 0.f);
    EXPECT_FLOAT_EQ(afLeft[1], 0.6f) << "a fast repair takes 0.3 off";
    EXPECT_FLOAT_EQ(afLeft[2], 0.3f) << "a medium repair takes 0.6 off";
    const auto& a = m_engine.m_aiAchievements;
    EXPECT_EQ(std::count(a.begin(), a.end(), 28), 1) << "a penalty: up at dawn";
}

} // namespace


// Back on the service park, the level's root screen, asks about the main menu as the menu's
// own item does; answered no, the park stays on screen with the inputs, every time, before
// and after the repairs (its menu opened again).
TEST_F(QorMotorHomeTest, BackOnTheServiceParkAsksAboutTheMainMenu)
{
    QorCareerData& record = CareerRecord(m_iTeam, QorCareerState::MotorHome, 0, 0);
    record.m_Contract.m_CarState.m_afPartDamages = {0.5f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.8f};
    QorMotorHome* pPark = MakeServicePark();
    QorNavigationMenu* pMenu = pPark->GetMenu();
    QMUGuiManager* pGui = QMUGuiManager::GetInstance();
    for (bool bRepaired : {false, true}) {
        if (bRepaired) {
            QorRepairResult result;
            result.m_afDamageLeft = {};
            pPark->OnRepairsDone(result);
            ASSERT_EQ(record.m_uState, QorCareerState::AfterRepairs);
        }
        for (int iTime = 1; iTime <= 10; ++iTime) {
            SCOPED_TRACE(testing::Message() << (bRepaired ? "after the repairs, " : "") << "time " << iTime);
            ASSERT_EQ(pGui->GetTopMenu(), static_cast<QMUMenuBase*>(pMenu));
            pMenu->Cancel();
            EXPECT_TRUE(Prompted("PromptReturnMain"));
            EXPECT_EQ(pGui->GetMenuCount(), 1u);
            ASSERT_EQ(Answer(false), 0);
            EXPECT_EQ(pGui->GetTopMenu(), static_cast<QMUMenuBase*>(pMenu));
            EXPECT_TRUE(pMenu->IsOpen());
            EXPECT_EQ(Input::InputHandler::GetCurrentHandler(), static_cast<Input::InputHandler*>(pMenu));
        }
    }
}
