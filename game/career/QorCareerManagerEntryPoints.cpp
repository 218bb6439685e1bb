// The career manager's entry points that the race, the end-of-stage menu and the front end
// call, each handing over to the state machine.
#include "game/career/QorCareerManager.h"

void QorCareerManager::AdvanceToNextSpecial() { AdvanceCalendar(); }
void QorCareerManager::ResumeState() { ResumeStoredState(); }
void QorCareerManager::AutoSave() { SaveCareer(); }
void QorCareerManager::QuitToMainMenu() { LeaveToMainMenu(); }
