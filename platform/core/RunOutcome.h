#pragma once
// Failures that do not stop the program at once but must not let its run end as a success:
// a save that could not be written (the run's progress is lost), a script that gave up.
// Whatever part of the game meets one notes it here; the program's run starts with none and,
// at its end, fails its exit status with the first one noted and says it on the terminal.
#include <string>

namespace Brenmor::Core {

// Notes a failure (a sentence naming what failed and why). The first one noted is the one
// told; the later ones are counted.
void NoteRunFailure(const std::string& sWhat);
// The first failure noted since the last reset, "" when there is none.
std::string GetRunFailure();
// How many failures were noted since the last reset.
int GetRunFailureCount();
// Forgets the failures noted (a run starts with none).
void ResetRunFailures();

} // namespace Brenmor::Core
