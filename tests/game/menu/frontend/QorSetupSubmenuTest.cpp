// The car-setup presets over the sample data with a signed-in profile: the setup a stage's
// tyres make current, the presets each stage offers (stages without a usable tyre list
// included), browsing that leaves the profile alone until validated, the garage's confirm
// and cancel, the voice-over, and the setup the stage's car is given at launch.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "game/menu/frontend/QorMenuCarPreview.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/menu/frontend/QorSetupSubmenu.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRacePlayer.h"
#include "game/race/data/CarData.h"
#include "game/race/data/RallyData.h"
#include "game/sound/QorMenuSoundPlayer.h"
#include "game/sound/QorVoiceOver.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "runtime/racing/vehicle/Va2GarageSetupInfos.h"
#include "support/CountingCallback.h"
#include "support/MenuServices.h"
#include "support/SubmenuOwner.h"
#include "tests/game/profile/ProfileTestSupport.h"

using namespace Brenmor;
using TestSupport::CountingCallback;

namespace {

using TestOwner = TestSupport::SubmenuOwner;

// The owner's validate callback: counts its calls and answers what the test says.
class AnsweringCallback : public CallbackBase {
public:
    // Keeps a reference to the counter, not a copy, so the int must outlive the callback. The
    // fixture's own counters do, because they are members.
    AnsweringCallback(int& iCount, int iAnswer) : m_iCount(iCount), m_iAnswer(iAnswer) {}
    int Invoke() override
    {
        ++m_iCount;
        // The answer goes back to the submenu. The garage test shows that 0 lets it carry on and 1
        // means the owner takes over the preview.
        return m_iAnswer;
    }

private:
    int& m_iCount;
    int m_iAnswer;
};

// Gives every level the same value, so a setup is recognised by two numbers: MakeSetup(kGravel, 6)
// can only be the gravel preset set in SetUp.
QorCarSetup MakeSetup(uint8_t uTyre, uint8_t uLevel)
{
    QorCarSetup setup;
    setup.m_uTyreType = uTyre;
    setup.m_auLevels.fill(uLevel);
    return setup;
}

// The first three values also index m_aTyreSetups, so SetUp's list must stay in this order.
// kNoTyre lies outside that array and marks a setup that has no tyre type yet.
constexpr uint8_t kTarmac = 0, kGravel = 1, kSnow = 2, kNoTyre = 15;

// Each test gets a signed-in profile, a preview without a car and a submenu that is created but
// not open. Tests write the wanted state straight into the record, call OpenOn, then drive the
// submenu and check record, preview and callback counters.
class SetupSubmenuTest : public ProfileTest::Fixture {
protected:
    void SetUp() override
    {
        ProfileTest::Fixture::SetUp();
        m_pRaces = TestSupport::MakeMenuServicesOnSampleData();
        // Must be mounted before CreateFromFile below, which loads its movie through the GUITEST
        // path.
        Core::FileSystemController::GetInstance()->Mount("GUITEST:/", QorTestSourcePath("/tests/fixtures/gui"));
        m_pEngine = std::make_unique<ProfileTest::RecordingEngine>();
        m_pProfile = MakeProfile(m_pEngine.get());
        ASSERT_EQ(m_pProfile->SignInUser(0, u"Player"), 0);
        m_pProfile->FlushTasks();
        // The global points at a fixture member, so TearDown has to clear it before the fixture is
        // destroyed.
        QorMenuSoundPlayer::s_pInstance = &m_soundPlayer;
        ASSERT_EQ(QorNavigationMenu::InitFlashResources(), 0);
        m_pScene = new Graphics::FlashRenderer();
        ASSERT_EQ(m_pScene->CreateFromFile("GUITEST:/paged_submenu.fls", "SetupList"), 0);
        QMUGuiManager::GetInstance()->GetMenuRootNode()->AddNode(m_pScene.Get());
        m_pPreview = std::make_unique<QorMenuCarPreview>();
        m_pSubmenu = std::make_unique<QorSetupSubmenu>();
        // the lines come before the garage: a garage the sample data cannot build yet fails
        // Create's status but leaves the presets working
        m_iCreateStatus = m_pSubmenu->Create(&m_owner, m_pScene.Get());
        m_pSubmenu->OnStart();
        SetCallbacks(0);

        // a distinct preset per tyre type, so each choice is told apart by its levels
        Record().m_aTyreSetups = {MakeSetup(kTarmac, 2), MakeSetup(kGravel, 6), MakeSetup(kSnow, 7)};
    }
    // Undoes SetUp roughly in reverse. Menus are closed while the submenu still exists, and the
    // submenu goes before the preview whose raw pointer it was given by LoadSavedSetup.
    void TearDown() override
    {
        Game::MessageBoxManager::GetInstance()->HideMessageBox();
        QMUGuiManager::GetInstance()->CloseAllMenus();
        m_pSubmenu.reset();
        m_pPreview.reset();
        // Runs after every test, although just the voice-over test calls Create.
        QorVoiceOver::Destroy();
        QorNavigationMenu::ReleaseFlashResources();
        QorMenuSoundPlayer::s_pInstance = nullptr;
        m_pEngine.reset();
        TestSupport::ReleaseMenuServices(m_pRaces);
        ProfileTest::Fixture::TearDown();
    }

    // Returns the live record by reference, so a write through it changes what the submenu reads
    // next.
    QorSaveRecord& Record() { return m_pProfile->GetRecord(); }
    // Installs the owner's validate and cancel callbacks and leaves the other two empty. Calling
    // it again replaces the answer, as the garage test does for each of its cases.
    void SetCallbacks(int iValidateAnswer)
    {
        m_pSubmenu->SetCallbacks(CallbackPtr(new AnsweringCallback(m_iValidated, iValidateAnswer)), nullptr,
                                 CallbackPtr(new CountingCallback(m_iCancelled)), nullptr);
    }
    void SaveSlots(const std::vector<QorCarSetup>& slots)
    {
        // The field receives the number of filled slots, not the index of one: four setups give 4,
        // one past the last slot written. The list must fit in m_aSlots.
        Record().m_uSelectedSlot = static_cast<uint8_t>(slots.size());
        for (size_t n = 0; n < slots.size(); ++n)
            Record().m_aSlots[n] = slots[n];
    }
    // The owner's garage entry: load, then open.
    void OpenOn(std::vector<int> allowedTyres)
    {
        m_stage.m_aAllowedTyres = std::move(allowedTyres);
        // The submenu receives the addresses of the preview and of m_stage, which is why both are
        // fixture members and not locals of a test.
        m_pSubmenu->LoadSavedSetup(m_pPreview.get(), &m_stage);
        m_owner.SetActiveSubmenu(m_pSubmenu.get());
        Settle();
    }
    static void Settle()
    {
        // Ten updates of half a second, five seconds of menu time, so that opening, closing and
        // the callbacks they trigger are finished before anything is checked.
        for (int i = 0; i < 10; ++i)
            QMUGuiManager::GetInstance()->Update(0.5f);
    }
    // Refers to the submenu's own line, so the choices and the selection are those of the latest
    // opening.
    const QorPagedSubmenu::Line& Presets() const { return *m_pSubmenu->GetLine(QorSetupSubmenu::kPresetLine); }
    // Textures identify the choices: a tyre type has its own name, and a saved setup is "Preset"
    // plus its slot index plus one, so slot 3 reads "Preset4".
    std::vector<std::string> PresetTextures() const
    {
        std::vector<std::string> textures;
        for (const auto& choice : Presets().m_aChoices)
            textures.push_back(choice.m_sTexture);
        return textures;
    }

    StrongPtr<QorRaceManager> m_pRaces;
    std::unique_ptr<ProfileTest::RecordingEngine> m_pEngine;
    QorProfile* m_pProfile = nullptr;
    QorMenuSoundPlayer m_soundPlayer;
    StrongPtr<Graphics::FlashRenderer> m_pScene;
    TestOwner m_owner;
    std::unique_ptr<QorMenuCarPreview> m_pPreview;
    std::unique_ptr<QorSetupSubmenu> m_pSubmenu;
    SpecialData m_stage;
    int m_iValidated = 0;
    int m_iCancelled = 0;
    int m_iCreateStatus = 0;
};

} // namespace

// Loading alone repairs a missing tyre type and nothing else. With {snow, tarmac} the first entry
// wins, and the whole snow preset at level 7 replaces the setup, so the old level 3 is not carried
// over.
TEST_F(SetupSubmenuTest, LoadingRepairsOnlyASetupWithoutTyreTypeWithTheStagesFirstTyres)
{
    struct Case {
        const char* pWhat;
        QorCarSetup current;
        std::vector<int> allowed;
        QorCarSetup expected; // current in the profile and on the preview
        // False when nothing was repaired: loading then sends no request and the preview keeps
        // what it had.
        bool bPreviewAsked;
    };
    const Case kCases[] = {
        {"no tyre type, gravel-only stage", MakeSetup(kNoTyre, 4), {kGravel}, MakeSetup(kGravel, 6), true},
        {"no tyre type, snow first", MakeSetup(kNoTyre, 3), {kSnow, kTarmac}, MakeSetup(kSnow, 7), true},
        {"tarmac on a gravel-only stage is kept", MakeSetup(kTarmac, 5), {kGravel}, MakeSetup(kTarmac, 5), false},
        // an empty list: the car's own tyres, tarmac when the setup has none
        {"no tyre type, empty list", MakeSetup(kNoTyre, 4), {}, MakeSetup(kTarmac, 2), true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pWhat);
        Record().m_CurrentSetup = c.current;
        // A marker that equals none of the expected setups, so a preview still holding it was not
        // asked for anything.
        m_pPreview->RequestSetup(MakeSetup(kSnow, 0));
        m_pPreview->ApplySetup(); // no car: the block stays as it is
        m_stage.m_aAllowedTyres = c.allowed;
        m_pSubmenu->LoadSavedSetup(m_pPreview.get(), &m_stage);
        EXPECT_EQ(Record().m_CurrentSetup, c.expected);
        EXPECT_EQ(m_pSubmenu->GetSetup(), c.expected);
        EXPECT_EQ(m_pPreview->GetSetup(), c.bPreviewAsked ? c.expected : MakeSetup(kSnow, 0));
    }
}

TEST_F(SetupSubmenuTest, AFreshProfileOnAGravelStageMakesTheNeutralGravelSetupCurrent)
{
    // Replaces the presets from SetUp, which is why gravel is expected at level 4 here and not at
    // 6.
    m_pProfile->ResetGameData();
    Record().m_CurrentSetup = MakeSetup(kNoTyre, 4);
    m_stage.m_aAllowedTyres = {kGravel};
    m_pSubmenu->LoadSavedSetup(m_pPreview.get(), &m_stage);
    EXPECT_EQ(Record().m_CurrentSetup, MakeSetup(kGravel, 4));
    EXPECT_EQ(m_pPreview->GetSetup(), MakeSetup(kGravel, 4));
    // Loading only requests the setup. Applying it is a separate step of the preview, so it is
    // still pending.
    EXPECT_FALSE(m_pPreview->IsSetupApplied());
}

// Tyre choices come first, in the stage's order, then the saved slots whose tyres are offered. A
// skipped slot keeps its number: with gravel and tarmac allowed, snow slot 1 drops out and the
// rest still read Preset1, Preset3 and Preset4. A tyre listed twice is offered once.
TEST_F(SetupSubmenuTest, PresetsAreTheOfferedTyresThenTheSavedSetupsOnThoseTyres)
{
    struct Case {
        const char* pWhat;
        std::vector<int> allowed;
        uint8_t uCurrentTyre;
        std::vector<std::string> textures;
        // Index of the choice the line opens on. With gravel then tarmac offered and a tarmac
        // setup, that is 1.
        int iSelected;
    };
    // slots: 0 gravel, 1 snow, 2 tarmac, 3 gravel
    const Case kCases[] = {
        {"gravel then tarmac", {kGravel, kTarmac}, kTarmac, {"Gravel", "Tarmac", "Preset1", "Preset3", "Preset4"}, 1},
        {"gravel only: slots 0 and 3", {kGravel}, kGravel, {"Gravel", "Preset1", "Preset4"}, 0},
        {"snow only", {kSnow}, kSnow, {"Snow", "Preset2"}, 0},
        // values that name no tyre type offer nothing and shift nothing
        {"damaged list", {9, kGravel, 200, kGravel}, kGravel, {"Gravel", "Preset1", "Preset4"}, 0},
        // no list: the car's own tyres
        {"empty list, snow setup", {}, kSnow, {"Snow", "Preset2"}, 0},
    };
    SaveSlots({MakeSetup(kGravel, 1), MakeSetup(kSnow, 3), MakeSetup(kTarmac, 5), MakeSetup(kGravel, 8)});
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pWhat);
        // Level 0 matches no preset or slot, so the selection can only come from the tyre type.
        Record().m_CurrentSetup = MakeSetup(c.uCurrentTyre, 0);
        OpenOn(c.allowed);
        EXPECT_EQ(PresetTextures(), c.textures);
        EXPECT_EQ(Presets().m_iSelectedChoice, c.iSelected);
        // Closes the submenu so that the next case opens it afresh and rebuilds the choices.
        m_pSubmenu->Cancel();
        Settle();
    }
}

TEST_F(SetupSubmenuTest, EachPresetShowsOnThePreviewAtOnce)
{
    SaveSlots({MakeSetup(kGravel, 1), MakeSetup(kSnow, 3), MakeSetup(kTarmac, 5)});
    Record().m_CurrentSetup = MakeSetup(kGravel, 0);
    OpenOn({kGravel, kTarmac}); // Gravel, Tarmac, slot 0, slot 2
    // Starts at the second choice because the line opens on Gravel. The fourth move wraps from
    // slot 2 back to the Gravel preset, and snow slot 1 is never reached.
    const QorCarSetup kExpected[] = {MakeSetup(kTarmac, 2), MakeSetup(kGravel, 1), MakeSetup(kTarmac, 5), MakeSetup(kGravel, 6)};
    for (const QorCarSetup& expected : kExpected) {
        m_pSubmenu->MoveRight();
        EXPECT_EQ(m_pSubmenu->GetSetup(), expected);
        EXPECT_EQ(m_pPreview->GetSetup(), expected);
        EXPECT_FALSE(m_pPreview->IsSetupApplied());
    }
}

TEST_F(SetupSubmenuTest, BrowsingThenCancellingLeavesTheProfileAndPutsItsSetupBackOnThePreview)
{
    SaveSlots({MakeSetup(kGravel, 1), MakeSetup(kTarmac, 5)});
    Record().m_CurrentSetup = MakeSetup(kGravel, 3);
    std::vector<uint8_t> before;
    // The whole record is serialised, so a change to any saved field shows up, not just one to the
    // current setup. It is taken before opening, so loading must leave the record alone too.
    Record().Write(before);
    OpenOn({kGravel, kTarmac});
    for (int i = 0; i < 3; ++i)
        m_pSubmenu->MoveRight();
    // Three moves from Gravel pass Tarmac and slot 0 and end on slot 1, tarmac at level 5. Without
    // this check the test could pass with a preview that never changed.
    ASSERT_NE(m_pPreview->GetSetup(), MakeSetup(kGravel, 3)) << "browsing shows the presets";
    m_pSubmenu->Cancel();
    Settle();
    std::vector<uint8_t> after;
    Record().Write(after);
    EXPECT_EQ(after, before);
    EXPECT_EQ(m_pPreview->GetSetup(), MakeSetup(kGravel, 3));
    EXPECT_EQ(m_pSubmenu->GetSetup(), MakeSetup(kGravel, 3));
    EXPECT_EQ(m_iCancelled, 1);
    EXPECT_EQ(m_iValidated, 0);
}

TEST_F(SetupSubmenuTest, ValidatingMakesTheShownPresetCurrentAndItsTyresLastValidated)
{
    SaveSlots({MakeSetup(kSnow, 1), MakeSetup(kGravel, 8)});
    Record().m_CurrentSetup = MakeSetup(kGravel, 3);
    OpenOn({kGravel}); // Gravel, slot 1
    // Slot 0 is on snow and is not offered, so one step right lands on slot 1.
    m_pSubmenu->MoveRight();
    m_pSubmenu->Validate();
    Settle();
    EXPECT_EQ(m_iValidated, 1);
    EXPECT_EQ(Record().m_CurrentSetup, MakeSetup(kGravel, 8));
    // Validating also overwrites the preset of the tyres in use: gravel goes from level 6 to 8,
    // and the Gravel choice will offer that from now on.
    EXPECT_EQ(Record().m_aTyreSetups[kGravel], MakeSetup(kGravel, 8));
    EXPECT_EQ(Record().m_aTyreSetups[kTarmac], MakeSetup(kTarmac, 2)) << "other tyres keep theirs";
    EXPECT_EQ(Record().m_aSlots[1], MakeSetup(kGravel, 8)) << "the slot is read, not written";
}

TEST_F(SetupSubmenuTest, ASetupOnForbiddenTyresIsNotWhatValidatingStoresWhenTheLineShowsAnother)
{
    Record().m_CurrentSetup = MakeSetup(kTarmac, 5);
    OpenOn({kGravel});
    // Tarmac is not among the choices, so the line falls back to the first. Loading kept the
    // tarmac setup, so the switch to gravel happens on opening.
    ASSERT_EQ(Presets().m_iSelectedChoice, 0);
    EXPECT_EQ(m_pPreview->GetSetup(), MakeSetup(kGravel, 6)) << "the line shows gravel: so does the car";
    m_pSubmenu->Validate();
    Settle();
    EXPECT_EQ(Record().m_CurrentSetup, MakeSetup(kGravel, 6));
    // The forbidden setup at level 5 is dropped, not filed as tarmac's last validated one.
    EXPECT_EQ(Record().m_aTyreSetups[kTarmac], MakeSetup(kTarmac, 2));
}

TEST_F(SetupSubmenuTest, WithoutATyreListThePresetLineStillValidatesWithTheOwnersCallback)
{
    Record().m_CurrentSetup = MakeSetup(kSnow, 1);
    OpenOn({});
    ASSERT_EQ(Presets().m_aChoices.size(), 1u);
    m_pSubmenu->Validate();
    Settle();
    EXPECT_EQ(m_iValidated, 1);
    // The level stays 1 and does not become the snow preset's 7: when the current tyres are
    // offered, opening keeps the profile's own setup until the player moves along the line.
    EXPECT_EQ(Record().m_CurrentSetup, MakeSetup(kSnow, 1));
}

TEST_F(SetupSubmenuTest, ConfirmingTheGarageStoresItsSetupAndShowsItUnlessTheOwnerTakesOver)
{
    if (m_iCreateStatus != 0)
        GTEST_SKIP() << "the garage is not built on this data";
    struct Case {
        int iOwnerAnswer;
        bool bPreviewShowsGarage;
    };
    for (const Case& c : {Case{0, true}, Case{1, false}}) {
        SCOPED_TRACE(c.iOwnerAnswer);
        // Both cases share the counter and each expects exactly one call.
        m_iValidated = 0;
        SetCallbacks(c.iOwnerAnswer);
        Record().m_CurrentSetup = MakeSetup(kGravel, 3);
        OpenOn({kGravel, kTarmac});
        m_pSubmenu->MoveDown();
        m_pSubmenu->Validate(); // the advanced line: into the garage
        Settle();
        ASSERT_EQ(QMUGuiManager::GetInstance()->GetTopMenu(), &m_pSubmenu->GetGarage());
        EXPECT_EQ(m_pSubmenu->GetGarage().GetEditSetup(), MakeSetup(kGravel, 3));
        m_pSubmenu->GetGarage().ResetSetup(); // gravel, every level 4
        // Puts a marker on the preview, so the last check can tell whether confirming sent a new
        // request.
        m_pPreview->RequestSetup(MakeSetup(kSnow, 0));
        m_pSubmenu->GetGarage().Confirm();
        Settle();
        EXPECT_NE(QMUGuiManager::GetInstance()->GetTopMenu(), &m_pSubmenu->GetGarage());
        EXPECT_EQ(Record().m_CurrentSetup, MakeSetup(kGravel, 4));
        EXPECT_EQ(Record().m_aTyreSetups[kGravel], MakeSetup(kGravel, 4));
        // One call in total: entering the garage did not reach the owner's validate callback,
        // confirming did.
        EXPECT_EQ(m_iValidated, 1);
        EXPECT_EQ(m_pPreview->GetSetup(), c.bPreviewShowsGarage ? MakeSetup(kGravel, 4) : MakeSetup(kSnow, 0));
    }
}

TEST_F(SetupSubmenuTest, CancellingTheGarageGoesBackToTheProfilesSetup)
{
    if (m_iCreateStatus != 0)
        GTEST_SKIP() << "the garage is not built on this data";
    Record().m_CurrentSetup = MakeSetup(kGravel, 3);
    OpenOn({kGravel, kTarmac});
    m_pSubmenu->MoveRight(); // tarmac preset
    m_pSubmenu->MoveDown();
    m_pSubmenu->Validate(); // stores the tarmac preset, then the garage
    Settle();
    ASSERT_EQ(Record().m_CurrentSetup, MakeSetup(kTarmac, 2));
    m_pSubmenu->GetGarage().ResetSetup();
    // Called directly on the submenu, in place of a cancel made inside the garage.
    m_pSubmenu->OnGarageCancelled();
    Settle();
    EXPECT_NE(QMUGuiManager::GetInstance()->GetTopMenu(), &m_pSubmenu->GetGarage());
    // Cancelling returns to tarmac at level 2, not to the gravel setup the test began with,
    // because entering the garage had already stored the shown preset.
    EXPECT_EQ(Record().m_CurrentSetup, MakeSetup(kTarmac, 2));
    EXPECT_EQ(m_pSubmenu->GetSetup(), MakeSetup(kTarmac, 2));
    EXPECT_EQ(m_pPreview->GetSetup(), MakeSetup(kTarmac, 2));
    EXPECT_EQ(m_iCancelled, 1);
}

TEST_F(SetupSubmenuTest, OpeningSpeaksTheHintOnceAndClosingSilencesIt)
{
    ASSERT_EQ(QorVoiceOver::Create(), 0);
    Record().m_CurrentSetup = MakeSetup(kGravel, 3);
    OpenOn({kGravel});
    EXPECT_EQ(QorVoiceOver::s_pInstance->GetState(), QorSetupSubmenu::kVoiceOver);
    // The play count lives in the profile's record, indexed by the voice-over's id.
    EXPECT_EQ(Record().m_auVoiceOverPlayed[QorSetupSubmenu::kVoiceOver], 1);
    m_pSubmenu->Cancel();
    Settle();
    EXPECT_FALSE(QorVoiceOver::s_pInstance->IsPlaying());
}

// The launch hands the profile's setup to the race player; the race manager spawns the
// stage's car from that entry: its archetype by the tyre type, its sliders by the levels.
TEST_F(SetupSubmenuTest, TheChosenSetupIsTheOneTheStagesCarIsGiven)
{
    SaveSlots({MakeSetup(kGravel, 7)});
    Record().m_CurrentSetup = MakeSetup(kGravel, 3);
    OpenOn({kGravel, kTarmac});
    m_pSubmenu->MoveRight();
    // The choices are Gravel, Tarmac and slot 0, so two moves reach the saved gravel setup at
    // level 7.
    m_pSubmenu->MoveRight(); // slot 0
    m_pSubmenu->Validate();
    Settle();

    const CarData* pCar = m_pRaces->GetDefaultCarData();
    ASSERT_NE(pCar, nullptr);
    m_pRaces->SetRacePlayer(0, pCar, 0, u"Player", false, nullptr);
    QorRacePlayer& player = *m_pRaces->FindRacePlayer(0);
    ASSERT_EQ(QorSetupSubmenu::GiveRacePlayerTheProfileSetup(player, &m_stage), 0);
    EXPECT_TRUE(QorRaceManager::IsTyreTypeSet(player));
    EXPECT_EQ(QorRaceManager::GetTyreType(player), kGravel);
    for (uint8_t uLevel : player.m_auSetupLevels)
        EXPECT_EQ(uLevel, 7);
    EXPECT_NE(m_pRaces->BuildCarArchetypeName("CARS/X/X_MENU.PPF", QorRaceManager::GetTyreType(player)).find("_GRAVEL"),
              std::string::npos);

    QorTest::EditModeScope editMode;
    QorTest::ActorScope carActor("SetupCar");
    Va2GarageSetupInfos* pSliders = QorTest::AddComponent<Va2GarageSetupInfos>(*carActor);
    pSliders->m_bInitialised = true;
    // The range is 10 to 40 with its reference at 20. Level 4 is neutral and 8 the top, so level 7
    // gives 20 + 3/4 * (40 - 20) = 35.
    pSliders->m_frontSpring = Core::RelativeRangedFloat(0.f, 10.f, 40.f, 20.f);
    m_pRaces->ApplySetupLevels(*pSliders, player);
    EXPECT_FLOAT_EQ(pSliders->m_frontSpring.m_fValue, 35.f) << "level 7 of 8: three quarters of the way from the reference to the maximum";
}

// Unlike loading, the launch also replaces a setup on forbidden tyres: tarmac on a snow-only stage
// becomes the snow preset at level 7. The record is updated along with the player, so each case
// sets it again.
TEST_F(SetupSubmenuTest, ALaunchOnTyresTheStageForbidsOrAfterADamagedSaveDrivesWhatTheMenusShow)
{
    struct Case {
        const char* pWhat;
        QorCarSetup current;
        std::vector<int> allowed;
        uint8_t uTyre;
        uint8_t uLevel;
    };
    QorCarSetup damaged = MakeSetup(kTarmac, 4);
    // Far above the highest level. The launch is expected to bring it down to 8 and keep the
    // tarmac tyres.
    damaged.m_auLevels[0] = 200;
    const Case kCases[] = {
        {"kept", MakeSetup(kTarmac, 5), {kGravel, kTarmac}, kTarmac, 5},
        {"forbidden tyres", MakeSetup(kTarmac, 5), {kSnow}, kSnow, 7},
        {"no tyre type", MakeSetup(kNoTyre, 5), {kGravel}, kGravel, 6},
        {"no list keeps the car's tyres", MakeSetup(kSnow, 1), {}, kSnow, 1},
        {"a damaged level", damaged, {kTarmac}, kTarmac, 8},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pWhat);
        Record().m_CurrentSetup = c.current;
        m_stage.m_aAllowedTyres = c.allowed;
        QorRacePlayer player;
        ASSERT_EQ(QorSetupSubmenu::GiveRacePlayerTheProfileSetup(player, &m_stage), 0);
        EXPECT_EQ(player.m_uTyreType, c.uTyre);
        EXPECT_EQ(player.m_auSetupLevels[0], c.uLevel);
        EXPECT_EQ(Record().m_CurrentSetup.m_uTyreType, c.uTyre) << "the profile drives what it shows";
    }
}
