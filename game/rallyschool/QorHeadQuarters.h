#pragma once
// The career's headquarters inside the rally-school level: between rallies the player comes
// back here to see the team, the calendar and the standings, to take the lessons
// recommended before the next rally, and to choose a contract at the start and at the end
// of a season. The school owns one, creates it with its level and destroys it with itself;
// the career manager reaches it through the school when its state machine gets here.
//
// Everything runs on the main thread.
#include <cstdint>
#include <memory>
#include <string>

#include "game/common/QorMemberCallback.h"
#include "game/menu/framework/QorLuaMemberFunction.h"

class QorRallySchool;
class QorNavigationMenu;
class QorContractInfo;
class QorMenuCarPreview;
class QorCareerCalendarSubmenu;
class QorCareerRankingSubmenu;
class QorCareerTeamSubmenu;

namespace Brenmor::Graphics {
class HudNode;
}

class QorHeadQuarters : public QorLuaBoundObject {
public:
    static constexpr const char* kMenuFile = "DATA:/TUNING/HQMenu.lua";
    static constexpr const char* kMenuTable = "HQMenu";
    static constexpr const char* kLuaTable = "QorHQMenu";
    static constexpr const char* kWantedCamera = "CAM_MotorHome";
    static constexpr const char* kFirstCareerLesson = "L01_Lesson_PaceNotes1";
    static constexpr float kContractEndPromptDelay = 2.5f; // s after the season podium

    explicit QorHeadQuarters(QorRallySchool& school);
    // Destroy, when the owner did not call it.
    ~QorHeadQuarters() override;
    QorHeadQuarters(const QorHeadQuarters&) = delete;
    QorHeadQuarters& operator=(const QorHeadQuarters&) = delete;

    // The set-up: the contract menu with the car preview, the headquarters menu from its
    // declaration, and the Lua table "QorHQMenu" its items call. pNavigationNode is the
    // shared navigation HUD node the submenus attach to (may be null). 0, or the status of
    // the step that failed.
    int Create(Brenmor::Graphics::HudNode* pNavigationNode);
    // Deletes the Lua table (its functions then reach nothing) and drops the menus.
    void Destroy();

    // While the level gets ready: loads the player's team car into the preview when a
    // refresh is pending. bReady when the preview has its car or nothing to load.
    void UpdateTillReady(float& fProgress, bool& bReady);
    // The frame's update of the preview.
    void Manage();

    // ---- Career steps ----
    void OpenHeadQuarters();
    void OpenContractChoice();
    void PromptFirstCareerLesson();
    void PromptFirstContract();
    void PromptFirstContractNoLesson();
    void PromptContractEnd();
    void ChooseDrivingStyle();
    void ConfirmDrivingStyle();
    void GotoRally();

    // The driving style (QorDrivingStyle) and the difficulty (QorParLevel) proposed for a
    // first-lesson score (0..100).
    static int DrivingStyleFromScore(int iScore);
    static int ParLevelFromScore(int iScore);

    // ---- Lua table "QorHQMenu" ----
    void ReturnMain();
    void OpenCalendar();
    void OpenRankingsMenu();
    void OpenTeamSubmenu();
    // Lua's OpenLessonsMenu(pending): the school's lessons menu.
    void OpenLessonsMenu(bool bPending);

    // The driving-style proposal as last shown (the message boxes take only an id, so the
    // built title and text are kept here for the box's owner to show).
    const std::u16string& GetDrivingStyleTitle() const { return m_sDrivingStyleTitle; }
    const std::u16string& GetDrivingStyleText() const { return m_sDrivingStyleText; }

    QorMenuCarPreview* GetCarPreview() { return m_pCarPreview.get(); }
    QorContractInfo* GetContractMenu() { return m_pContractMenu.get(); }
    QorNavigationMenu* GetHeadQuartersMenu() { return m_pHeadQuartersMenu.get(); }

    bool m_bPreviewRefreshPending = false; // the player's team car must be loaded into the preview

private:
    void ChooseFirstLesson(int iLesson);
    // The career record's first-lesson score; the record's default without a career.
    static int FirstLessonScore();
    void ConfirmReturnMain();

    QorRallySchool& m_school;
    std::u16string m_sDrivingStyleTitle;
    std::u16string m_sDrivingStyleText;
    std::unique_ptr<QorMenuCarPreview> m_pCarPreview;
    std::unique_ptr<QorContractInfo> m_pContractMenu;
    std::unique_ptr<QorNavigationMenu> m_pHeadQuartersMenu;
    // The headquarters' information screens, opened out of its menu.
    std::unique_ptr<QorCareerCalendarSubmenu> m_pCalendar;
    std::unique_ptr<QorCareerRankingSubmenu> m_pRanking;
    std::unique_ptr<QorCareerTeamSubmenu> m_pTeam;
    Brenmor::Graphics::HudNode* m_pNavigationNode = nullptr; // not owned
    bool m_bLuaTableCreated = false;
    bool m_bCarRequested = false; // the preview was asked for the team car
    // Guards the timed end-of-contract prompt: it finds the headquarters gone and does nothing.
    QorLifeToken m_pLife = QorMakeLifeToken();
};
