#pragma once
// Values of the developer debug menu kept on the game-engine object. The entries join
// with the debug menu itself; until then the block is empty.
struct QorDebugSettings {
};
