#pragma once
// The temporaries a save is written through. Each process writes "<save>.tmp.<process id>",
// so two processes never write (or remove) the same one; a temporary left beside the save is
// what a killed run left, unless its process still runs (its save may be on its way).
#include <string>

namespace Brenmor::Game {

// The temporary this process writes a save of sPath through.
std::string SaveTemporaryPathOf(const std::string& sPath);
// Whether sName (a file name in the save's folder) is a temporary of sSaveFile (the save's
// file name) that no running save can still be writing: the ".tmp" of older versions, or a
// ".tmp.<id>" of this process (asked when no save of its own runs) or of a process that ended.
bool IsLeftoverSaveTemporary(const std::string& sName, const std::string& sSaveFile);
// Removes the leftover temporaries beside the save sPath (logged), the links themselves and
// never what they point to.
void RemoveLeftoverSaveTemporaries(const std::string& sPath);

} // namespace Brenmor::Game
