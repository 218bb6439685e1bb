// The start line's stage card and the replay's transport bar on the sample stage, in one game
// run: the race opens the card's menu on its start line (the profile is saved at the first
// opening only), Validate on its launch item starts the countdown and the menu stops taking
// inputs; the quick stage's script (its drive alone) drives to the finish; then the replay is watched through its menu:
// pause holds the replay clock, fast forward and slow motion move it at the asked speed, the
// time labels and the gauge follow it, rewinding stops at the start, restart goes back to 0
// and Cancel returns the race to its finished state.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "game/menu/race/QorReplayMenu.h"
#include "game/menu/race/QorStageInfoMenu.h"
#include "game/race/QorRace.h"
#include "game/race/QorReplayManager.h"
#include "platform/engine/GameEngine.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/HudWidgets.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/input/InputManager.h"
#include "platform/locale/LocaleManager.h"
#include "platform/lua/LuaScript.h"
#include "platform/object/BaseObject.h"
#include "platform/profile/ProfileBase.h"
#include "support/RunGame.h"
#include "support/StageRace.h"

using namespace Brenmor;

namespace {

const std::string kData = std::string(QOR_SOURCE_DIR) + "/data";
// Frame limit of the run: 60 * 360 = 21600 frames, or six minutes at 60 frames a second. The probe
// asks to quit 60 frames earlier, from frame 21541 on.
constexpr int kFrames = 60 * 360;
// Length of one frame, about 16.67 ms. The expected clock movements are worked out from it: 60
// frames at normal speed are 1000 ms.
constexpr float kFrameMs = 1000.f / 60.f;

// What the probe saw; checked by the tests once the run is over.
struct Seen {
    // start line
    std::string sTopOnStartLine, sTitle, sStageName, sLength, sInfoLabel, sSurface;
    std::vector<std::string> lines;
    bool bCardOnThe3DList = false;
    bool bSaveAskedAtFirstOpening = false;
    // Starts at the value that fails the test, as do most fields here, so a step that was not
    // reached cannot pass for one that went well.
    bool bSaveAskedAtSecondOpening = true;
    bool bValidatePressed = false;
    bool bCountedDownAfterValidate = false;
    // Starts at the passing value, so it means something only together with
    // bCountedDownAfterValidate, which proves that a countdown was seen.
    bool bMenuTookInputsInCountdown = false;
    // Overwritten on each racing frame, so the test sees the last one; the menu may still be on
    // the stack when racing begins.
    bool bMenuStackedWhileRacing = true;
    // replay
    bool bFinished = false;
    std::string sTopInReplay;
    float fLength = 0.f;
    // Empty is the passing value. The two flags below show that the displays were in fact checked.
    std::vector<std::string> mismatches; // labels or gauge off the replay clock
    bool bSawLightLabel = false, bSawDarkLabel = false;
    // Clock movement in milliseconds over a measured stretch. They start at -1 because 0 is the
    // right answer for the pause.
    float fPausedDelta = -1.f, fDoubleDelta = -1.f, fQuadDelta = -1.f, fSlowDelta = -1.f;
    std::string sSlowText, sSlowIcon, sAfterSlowText, sAfterSlowIcon, sPausedText, sPausedIcon;
    float fSpeedAfterSlow = -1.f;
    bool bRewindStoppedAtStart = false;
    float fSpeedAtStart = -1.f, fHeldAtStartDelta = -1.f;
    float fTimeBeforeRestart = -1.f, fTimeAfterRestart = -1.f, fSpeedAfterRestart = -1.f;
    int iStateAfterExit = -1;
    bool bReplayingAfterExit = true;
    bool bDone = false;
};
// The run is given the probe's type and not an object, so a global carries the results from the
// probe to the tests.
Seen g_seen;

// Enough for comparing plain ASCII menu lines. Any other UTF-16 unit becomes one '?', so a
// character stored as a surrogate pair gives two.
std::string Utf8(const std::u16string& s)
{
    std::string out;
    for (char16_t c : s)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// A null scene, a wrong path and a node that is not a text label all give "<missing>", so the test
// fails on a readable value instead of crashing the run.
std::string LabelText(Graphics::HudNode* pScene, const char* pPath)
{
    auto* pLabel = pScene ? dynamic_cast<Graphics::HudTextLabel*>(pScene->GetChild(pPath)) : nullptr;
    return pLabel ? pLabel->GetTextUtf8() : "<missing>";
}

// The name of the skin shown in a dummy, "<none>" when empty.
std::string IconName(Graphics::HudNode* pScene, const char* pPath)
{
    Graphics::HudNode* pDummy = pScene ? pScene->GetChild(pPath) : nullptr;
    if (!pDummy || pDummy->GetChildren().empty())
        return "<none>";
    // The last child is taken as the icon, so a skin left behind it in the same dummy would not be
    // noticed.
    auto* pPanel = dynamic_cast<Graphics::HudPanel*>(pDummy->GetChildren().back().Get());
    return pPanel ? pPanel->GetSkinName() : "<not a skin>";
}

// The race screens' time: minutes, apostrophe, seconds, double quote, milliseconds.
std::string RaceTime(int iMs)
{
    // 83456 ms gives 01'23"456. Minutes are not wrapped into hours; a longer run simply shows a
    // larger number.
    char ac[32];
    std::snprintf(ac, sizeof(ac), "%02d'%02d\"%03d", iMs / 60000, iMs / 1000 % 60, iMs % 1000);
    return ac;
}

// Plays the part of the player, one small step per frame, and records what it sees in g_seen. The
// race's state picks the part: StartLine before the countdown, Replay once the race is over. It
// makes no test checks itself, since the tests read the results after the run has ended.
class MenusProbe : public Game::BaseObject {
public:
    int OnManage(Game::GameContext*) override
    {
        // Counted before the race is looked up, so the frame limit also ends a run in which no
        // race appears.
        ++m_iFrame;
        if (m_iFrame > kFrames - 60)
            Quit(); // a stuck run still ends with what it saw
        QorRace* pRace = TestSupport::StageRace();
        if (!pRace)
            return 0;
        switch (pRace->GetState()) {
        case Va2Race::STATE_PRESTART:
            StartLine(*pRace);
            break;
        case Va2Race::STATE_COUNTDOWN:
            // A countdown counts only after the probe has asked for the launch; one that began by
            // itself would leave the flag false.
            if (g_seen.bValidatePressed)
                g_seen.bCountedDownAfterValidate = true;
            // Gathered over the whole countdown: a single frame with the menu still among the
            // input handlers is enough to fail.
            g_seen.bMenuTookInputsInCountdown |=
                Input::InputHandler::IsHandlerExistInList(pRace->GetStageInfoMenu());
            break;
        case Va2Race::STATE_RACING:
            g_seen.bMenuStackedWhileRacing = QMUGuiManager::GetInstance()->IsMenuInStack(pRace->GetStageInfoMenu());
            break;
        default:
            // Takes the states not named above, the finished race among them, so the replay's
            // steps go on from here too.
            Replay(*pRace);
            break;
        }
        return 0;
    }

private:
    static void Press(uint32_t uEvent) { Input::InputManager::GetInstance()->PulseEvent(uEvent); }
    static void Hold(uint32_t uEvent, bool bOn)
    {
        // The input counts as held from the call with true to the call with false; steps 11 and 13
        // are such a pair.
        Input::InputManager::GetInstance()->InjectEvent(uEvent, bOn ? Input::kEventScale : 0);
    }
    static void Quit()
    {
        if (Game::GameEngine::s_pInstance)
            Game::GameEngine::s_pInstance->RequestQuit();
    }
    static bool Saving() { return Game::GameEngine::s_pInstance->GetProfile()->IsSavingOrLoading(); }

    // Runs in three stages over several frames: record the card on the first frame, reopen the
    // menu once the first save is done, and on a later frame let the script launch.
    void StartLine(QorRace& race)
    {
        QMUGuiManager* pGui = QMUGuiManager::GetInstance();
        QorStageInfoMenu* pMenu = race.GetStageInfoMenu();
        if (m_iStartLineFrame++ == 0) {
            // the race opened the menu as it entered the state, earlier in this frame
            g_seen.sTopOnStartLine = pGui->GetTopMenu() ? pGui->GetTopMenu()->GetName() : "<none>";
            // Read on the very first frame, because the save ends a few frames later and would
            // then no longer show.
            g_seen.bSaveAskedAtFirstOpening = Saving();
            const char* pTitle = Core::LocaleManager::GetInstance()->GetLocaIdName(pMenu->m_iTitle);
            g_seen.sTitle = pTitle ? pTitle : "<none>";
            Graphics::FlashRenderer* pCard = pMenu->GetInfoScene();
            // The name is checked through its text id and so by key, while the length below is
            // read as the text drawn. The casts give null for a missing node, which then becomes a
            // placeholder.
            auto* pName = dynamic_cast<Graphics::HudTextLabel*>(pCard->GetChild("Nom.TXT_SSName"));
            const char* pNameKey = pName ? Core::LocaleManager::GetInstance()->GetLocaIdName(pName->GetTextId()) : nullptr;
            g_seen.sStageName = pNameKey ? pNameKey : "<none>";
            g_seen.sLength = LabelText(pCard, "Trace.TXT_Longueur");
            auto* pSurface = dynamic_cast<Graphics::FlashRenderer*>(pCard->GetChild("Piste.Surface.Base"));
            g_seen.sSurface = pSurface ? pSurface->GetCurrentLabel() : "<no chart>";
            g_seen.sInfoLabel = pCard->GetCurrentLabel();
            for (const std::u16string& sLine : pMenu->GetItemLines())
                g_seen.lines.push_back(Utf8(sLine));
            // Both links must hold for the same list: the menu's 3D list is on the HUD and the
            // card hangs under that list.
            for (const auto& pList : pGui->GetHudItemList(0)->Get3DLists())
                g_seen.bCardOnThe3DList |= pList.Get() == pMenu->Get3DList() && pCard->GetParent() == pList.Get();
            return;
        }
        // Reached from the frame after the reopening, so the launch comes on a menu that has been
        // open for a frame.
        if (m_bReopened) {
            if (!g_seen.bValidatePressed) {
                // the script presses Validate on the menu (its launch item is selected)
                lua_State* L = Core::LuaScript::GetInstance()->GetState();
                // The script's replacement for QorRace.Start waits for this global to be true.
                // lua_setglobal pops the pushed value, so the Lua stack is left as it was.
                lua_pushboolean(L, 1);
                lua_setglobal(L, "StageMenusLaunch");
                g_seen.bValidatePressed = true;
            }
            return;
        }
        // Without this wait, the reading after the second opening could still show the first save.
        if (Saving())
            return; // the first save is still being written
        // opened a second time in the same level
        pGui->CloseCurrentMenu();
        pGui->OpenMenu(pMenu);
        // Read straight after opening, with no frame between, so a save asked for by this opening
        // cannot have finished unseen.
        g_seen.bSaveAskedAtSecondOpening = Saving();
        m_bReopened = true;
    }

    // Checks the time labels and the gauge against the replay clock the menu showed last frame.
    void CheckDisplays(QorReplayMenu& menu, const QorReplayManager& replay)
    {
        const float fTime = replay.GetReplayTime();
        const float fProgress = fTime / replay.GetRecordedLength();
        // The cast drops the fraction: 1234.9 ms is expected as 00'01"234, not rounded up to 235.
        const std::string sExpected = RaceTime(static_cast<int>(fTime));
        auto note = [&](const std::string& s) {
            // Ten entries are enough to tell what went wrong; a lasting mismatch would otherwise
            // add one on every frame.
            if (g_seen.mismatches.size() < 10)
                g_seen.mismatches.push_back(s + " at " + std::to_string(fTime) + " ms, step " +
                                            std::to_string(m_iStep));
        };
        // Both labels must carry the time, including the hidden one, so that the change at the
        // middle does not bring up an old value.
        if (menu.GetLightLabel()->GetTextUtf8() != sExpected || menu.GetDarkLabel()->GetTextUtf8() != sExpected)
            note("time label " + menu.GetLightLabel()->GetTextUtf8() + " / " + menu.GetDarkLabel()->GetTextUtf8() +
                 " instead of " + sExpected);
        const Graphics::HudCoords size = menu.GetGaugeFill()->GetSize();
        if (std::fabs(size.vFraction.x - fProgress) > 1e-6f || size.vFraction.y != 1.f || size.iMode != 1)
            note("gauge " + std::to_string(size.vFraction.x));
        // Exactly half still belongs to the light label. In a run of 200000 ms, 100000 gives 0.5
        // and the light one, 120000 gives 0.6 and the dark one.
        const bool bDark = fProgress > 0.5f;
        // Together the two conditions ask for exactly one visible label; both shown or both hidden
        // is also a mismatch.
        if (menu.GetDarkLabel()->IsVisible() != bDark || menu.GetLightLabel()->IsVisible() == bDark)
            note("label shown on the wrong side of the gauge");
        g_seen.bSawDarkLabel |= menu.GetDarkLabel()->IsVisible();
        g_seen.bSawLightLabel |= menu.GetLightLabel()->IsVisible();
    }

    // Works through numbered steps: each presses an input or takes a reading, then sets how many
    // frames to wait, so that the menu and the clock can react before the next.
    void Replay(QorRace& race)
    {
        QorReplayManager* pReplay = QorReplayManager::s_pSingletonInstance;
        QorReplayMenu* pMenu = race.GetReplayMenu();
        // Once the last step is done nothing more may be pressed or recorded, though the game can
        // run a few frames before it quits.
        if (!pReplay || !pMenu || g_seen.bDone)
            return;
        if (race.GetState() == Va2Race::STATE_FINISHED && !g_seen.bFinished) {
            g_seen.bFinished = true;
            // 180 frames are three seconds. Step 0 is held back until then.
            m_iAt = m_iFrame + 180; // the car brakes to a stop first
            return;
        }
        // up to the restart, which moves the clock before the menu's next frame
        if (m_iStep > 0 && m_iStep <= 20 && pReplay->IsReplaying())
            CheckDisplays(*pMenu, *pReplay);
        Graphics::FlashRenderer* pScene = pMenu->GetScene();
        const float fTime = pReplay->GetReplayTime();
        // The display check above has already run, so it also covers the frames spent waiting;
        // just the steps are held back.
        if (m_iFrame < m_iAt)
            return;
        // The following step runs exactly iFrames frames later. A step that does not call this is
        // tried again on the next frame, which is how steps 9 and 17 wait for the clock.
        auto next = [&](int iFrames) {
            ++m_iStep;
            m_iAt = m_iFrame + iFrames;
        };
        switch (m_iStep) {
        case 0:
            race.Generic_Replay();
            // Read right after the call, so the replay has to open its menu at once, not on a
            // later frame.
            g_seen.sTopInReplay = QMUGuiManager::GetInstance()->GetTopMenu()
                                      ? QMUGuiManager::GetInstance()->GetTopMenu()->GetName()
                                      : "<none>";
            g_seen.fLength = pReplay->GetRecordedLength();
            next(60);
            break;
        case 1:
            Press(Input::INPUT_MENU_VALIDATE); // pause
            next(4);
            break;
        case 2:
            // Marked four frames after the press, so the frames in which the pause takes hold are
            // not part of the measurement.
            m_fMark = fTime;
            next(30);
            break;
        case 3:
            g_seen.fPausedDelta = fTime - m_fMark;
            g_seen.sPausedText = LabelText(pScene, "Lecture.TXT_Vitesse0");
            g_seen.sPausedIcon = IconName(pScene, "Lecture.Icone");
            Press(QorReplayMenu::kInputSpeedUp); // 0 -> 1
            next(2);
            break;
        case 4:
            Press(QorReplayMenu::kInputSpeedUp); // 1 -> 2
            next(4);
            break;
        case 5:
            // Marked once the speed has settled; 60 frames at double speed should then move the
            // clock by 2000 ms.
            m_fMark = fTime;
            next(60);
            break;
        case 6:
            g_seen.fDoubleDelta = fTime - m_fMark;
            Press(QorReplayMenu::kInputSpeedUp); // 2 -> 4
            next(4);
            break;
        case 7:
            // The same stretch at four times the speed should give 4000 ms.
            m_fMark = fTime;
            next(60);
            break;
        case 8:
            g_seen.fQuadDelta = fTime - m_fMark;
            next(1);
            break;
        case 9: // on at 4x past the middle of the run
            // Going to 60 percent passes the middle with room to spare, so the dark label must
            // have been shown by then.
            if (fTime > 0.6f * pReplay->GetRecordedLength()) {
                Press(QorReplayMenu::kInputSpeedDown); // 4 -> 2
                next(2);
            }
            break;
        case 10:
            Press(QorReplayMenu::kInputSpeedDown); // 2 -> 1
            next(4);
            break;
        case 11:
            Hold(QorReplayMenu::kInputSlowForward, true);
            next(4);
            break;
        case 12:
            // 60 frames at a tenth of the speed move the clock by just 100 ms.
            m_fMark = fTime;
            next(60);
            break;
        case 13:
            g_seen.fSlowDelta = fTime - m_fMark;
            // Text and icon are read while the input is still held; after the release below they
            // go back to normal play.
            g_seen.sSlowText = LabelText(pScene, "Lecture.TXT_Vitesse0");
            g_seen.sSlowIcon = IconName(pScene, "Lecture.Icone");
            Hold(QorReplayMenu::kInputSlowForward, false);
            next(4);
            break;
        case 14:
            g_seen.fSpeedAfterSlow = pMenu->GetSpeed();
            g_seen.sAfterSlowText = LabelText(pScene, "Lecture.TXT_Vitesse0");
            g_seen.sAfterSlowIcon = IconName(pScene, "Lecture.Icone");
            // Going down from 1 leads straight to rewinding and does not pass through the pause.
            Press(QorReplayMenu::kInputSpeedDown); // 1 -> -1
            next(2);
            break;
        case 15:
            Press(QorReplayMenu::kInputSpeedDown); // -1 -> -2
            next(2);
            break;
        case 16:
            Press(QorReplayMenu::kInputSpeedDown); // -2 -> -4
            next(4);
            break;
        case 17: // rewinding until the start (the frame clock's, which the menu shows)
            // An exact comparison works because the rewind stops the clock at 0. If that did not
            // happen, the step would repeat until the frame limit and the flag would stay false.
            if (fTime == 0.f) {
                g_seen.bRewindStoppedAtStart = true;
                next(4);
            }
            break;
        case 18:
            g_seen.fSpeedAtStart = pMenu->GetSpeed();
            // A second mark at the start, to see over 30 frames that the clock stays there and
            // does not go on rewinding.
            m_fMark = fTime;
            next(30);
            break;
        case 19:
            g_seen.fHeldAtStartDelta = fTime - m_fMark;
            // The rewind left the replay paused, so the same input that paused it in step 1 now
            // plays it.
            Press(Input::INPUT_MENU_VALIDATE); // play
            next(60);
            break;
        case 20:
            // Read before the restart is pressed: after 60 frames of play it should be near 1000
            // ms, which proves there was something to go back from.
            g_seen.fTimeBeforeRestart = fTime;
            Press(Input::INPUT_MENU_SECONDARY);
            next(2);
            break;
        case 21:
            g_seen.fTimeAfterRestart = fTime;
            g_seen.fSpeedAfterRestart = pMenu->GetSpeed();
            // The speed is read first, as leaving the replay ends what the menu shows.
            Press(Input::INPUT_MENU_CANCEL);
            next(3);
            break;
        default:
            g_seen.iStateAfterExit = race.GetState();
            g_seen.bReplayingAfterExit = pReplay->IsReplaying();
            // Set before the request to quit, so the frames still to come return early.
            g_seen.bDone = true;
            Quit();
            break;
        }
    }

    int m_iFrame = 0;
    int m_iStartLineFrame = 0;
    bool m_bReopened = false;
    int m_iStep = 0;
    // The first frame on which the current step may run.
    int m_iAt = 0;
    // Clock value at the start of a measured stretch; the reading at its end is compared with it.
    float m_fMark = 0.f;
};

class QorStageMenus : public ::testing::Test {
protected:
    // Runs once for the suite, so both tests share a single long game run. They just read its
    // results and can run in either order.
    static void SetUpTestSuite()
    {
        g_seen = Seen();
        // The quick stage, started from the card's menu instead of by the script, and kept
        // running past the finish for the replay.
        const std::string sScript = "QuickStage = { DriveOnly = true }\n"
                                    "QorRace.Start = function()\n"
                                    "    return StageMenusLaunch == true and QorMenu.Press('Validate')\n"
                                    "end\n"
                                    "QMUEngine.Quit = function() end\n"
                                    "dofile('" + kData + "/scripts/quick_stage.lua')\n";
        // The overrides stand before dofile so that the quick stage's script meets them. An unset
        // StageMenusLaunch is nil, so Start returns false until the probe sets it. With the
        // script's Quit emptied, the run ends through the probe's own request.
        s_iResult = TestSupport::RunProbedScript<MenusProbe>("qor_stage_menus", sScript, kFrames, &s_sLog);
    }
    // Starts as a failure, so the tests cannot pass on a run that did not take place.
    static inline int s_iResult = -1;
    static inline std::string s_sLog;
};

} // namespace

TEST_F(QorStageMenus, TheStartLineShowsTheStageCardAndItsLaunchItemStartsTheCountdown)
{
    // Shows the last 3000 characters of the log. The size is compared first because the unsigned
    // subtraction would wrap for a shorter log.
    ASSERT_EQ(s_iResult, 0) << s_sLog.substr(s_sLog.size() > 3000 ? s_sLog.size() - 3000 : 0);
    EXPECT_EQ(g_seen.sTopOnStartLine, "StageInfo");
    EXPECT_EQ(g_seen.sTitle, "STAGENAME_FI_SS1") << "the menu's title is the special's name";
    EXPECT_EQ(g_seen.sStageName, "STAGENAME_FI_SS1");
    EXPECT_EQ(g_seen.sLength, "3.86 km") << "3855 m in km, to the nearest ten metres as on every screen";
    EXPECT_EQ(g_seen.sSurface, "tarmac") << "the stage's main surface on its chart";
    EXPECT_EQ(g_seen.sInfoLabel, "idle");
    EXPECT_TRUE(g_seen.bCardOnThe3DList);
    // The arrow marks stand around the selected item, so this also shows that the launch item is
    // selected on opening.
    const std::vector<std::string> lines = {"> Start the stage <", "  Options", "  Main menu"};
    EXPECT_EQ(g_seen.lines, lines) << "a quick race offers no give-up";
    EXPECT_TRUE(g_seen.bSaveAskedAtFirstOpening);
    EXPECT_FALSE(g_seen.bSaveAskedAtSecondOpening) << "a second opening in the same level saves nothing";
    EXPECT_TRUE(g_seen.bCountedDownAfterValidate);
    EXPECT_FALSE(g_seen.bMenuTookInputsInCountdown) << "the countdown dismisses the menu";
    EXPECT_FALSE(g_seen.bMenuStackedWhileRacing) << "the race closes the menu once it runs";
}

TEST_F(QorStageMenus, TheReplayMenuDrivesTheReplayClockAndItsDisplaysFollowIt)
{
    ASSERT_EQ(s_iResult, 0);
    ASSERT_TRUE(g_seen.bFinished) << "the script drove to the finish";
    EXPECT_EQ(g_seen.sTopInReplay, "Replay");
    // Over a minute of recording leaves room for the stretches measured below.
    ASSERT_GT(g_seen.fLength, 60000.f) << "the whole run was recorded";
    EXPECT_TRUE(g_seen.mismatches.empty()) << ::testing::PrintToString(g_seen.mismatches);
    EXPECT_TRUE(g_seen.bSawLightLabel);
    EXPECT_TRUE(g_seen.bSawDarkLabel) << "past the middle the dark label shows";

    // Compared exactly: a paused clock must not move at all, not even by a rounding error.
    EXPECT_EQ(g_seen.fPausedDelta, 0.f) << "pause holds the replay clock";
    EXPECT_EQ(g_seen.sPausedText, "x0");
    EXPECT_EQ(g_seen.sPausedIcon, "Grand_Pause");
    // One millisecond of tolerance is far less than a frame, so a stretch that is one frame too
    // long or too short fails.
    EXPECT_NEAR(g_seen.fDoubleDelta, 60 * kFrameMs * 2.f, 1.f);
    EXPECT_NEAR(g_seen.fQuadDelta, 60 * kFrameMs * 4.f, 1.f);
    EXPECT_NEAR(g_seen.fSlowDelta, 60 * kFrameMs * 0.1f, 1.f);
    EXPECT_EQ(g_seen.sSlowText, "x0.1");
    EXPECT_EQ(g_seen.sSlowIcon, "Grand_RalentisAv");
    EXPECT_EQ(g_seen.fSpeedAfterSlow, 1.f) << "letting go of slow motion plays on";
    EXPECT_EQ(g_seen.sAfterSlowText, "x1");
    EXPECT_EQ(g_seen.sAfterSlowIcon, "Grand_Lecture");

    EXPECT_TRUE(g_seen.bRewindStoppedAtStart);
    EXPECT_EQ(g_seen.fSpeedAtStart, 0.f) << "rewinding to the start pauses there";
    EXPECT_EQ(g_seen.fHeldAtStartDelta, 0.f);
    // The press may take a frame or two to start the play, hence about 33 ms of tolerance.
    EXPECT_NEAR(g_seen.fTimeBeforeRestart, 1000.f, 2 * kFrameMs);
    // Two frames after the press, at most one frame of play may have passed since the clock went
    // back to 0.
    EXPECT_LT(g_seen.fTimeAfterRestart, kFrameMs + 0.5f) << "restart goes back to the start";
    EXPECT_EQ(g_seen.fSpeedAfterRestart, 1.f);
    EXPECT_EQ(g_seen.iStateAfterExit, Va2Race::STATE_FINISHED);
    EXPECT_FALSE(g_seen.bReplayingAfterExit);
}
