#pragma once
// The GUI transitions the game starts, each with an owner and an id, over the GUI manager's
// count (QMUGuiManager::IsInTransition: while one runs the pause menu does not open). A
// transition is started on behalf of a menu (a submenu's closing animation, on behalf of the
// menu that owns the submenu) or of a level change (no owner). None can outlive what it
// waits for: a menu's ends with its end callback (run, or dropped unrun by a stopped or
// replaced animation) or with that menu's closing or deletion, whichever comes first; a level
// change's with the next level's start or, at the latest, the load's end, well or not.
// Ending an id twice, or one that is not running, does nothing.
#include "platform/core/Callback.h"

#include <cstddef>
#include <cstdint>

class QMUMenuBase;

namespace QMUGuiTransitions {

// Starts a transition; answers its id (0 when there is no GUI manager).
uint32_t Start(const QMUMenuBase* pOwner);
void End(uint32_t uId);
// Starts a transition on behalf of the menu that lasts as long as the end callback it answers
// waits: it ends when that callback runs (before pThen runs) or is dropped unrun.
Brenmor::CallbackPtr StartUntil(const QMUMenuBase* pOwner, Brenmor::CallbackPtr pThen);
// Ends every transition started on behalf of the menu (it closed or goes).
void EndAllOf(const QMUMenuBase* pOwner);
// A level change: started before the next level is asked for; the latest one ends when the
// level it waited for starts; every one ends when a load ends.
uint32_t StartLevelChange();
void EndLatestLevelChange();
void EndLevelChanges();
size_t GetCount();
// The GUI manager went (its count with it): the transitions are forgotten.
void Forget();

} // namespace QMUGuiTransitions
