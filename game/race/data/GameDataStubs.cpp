// Placeholder builds: the game-data elements are being filled in.
#include "game/race/data/CarData.h"
#include "game/race/data/RallyData.h"
#include "game/race/data/TeamData.h"

// These definitions have the same signatures as those in CarData.cpp and RallyData.cpp, so a
// program can link only one of the two sets. Here a Build reads nothing, leaves the object's
// fields at their present values and reports failure.
bool SpecialData::Build(const Brenmor::Core::LuaObject&) { return false; }
bool SpecialPlaylistEntry::Build(const Brenmor::Core::LuaObject&) { return false; }
bool RallyData::Build(const Brenmor::Core::LuaObject&, const Brenmor::StringId&) { return false; }
const SpecialData* RallyData::GetSpecialData(int) const { return nullptr; }
// 3 is also what the full lookup answers for an index past the last day.
int RallyData::GetPlaylistGroupOfIndex(int) const { return 3; }
int RallyData::GetFirstPlaylistIndexOfGroup(int) const { return 0; }
bool RallyData::HasCategory(int) const { return false; }
std::string RallyData::GetLevelFolder() const { return ""; }
bool ConstructorData::Build(const Brenmor::Core::LuaObject&, const Brenmor::StringId&) { return false; }
bool CarData::Build(const Brenmor::Core::LuaObject&, const Brenmor::StringId&) { return false; }
std::string CarData::GetContentId() const { return ""; }
bool CarParameter::Build(const Brenmor::Core::LuaObject&, const Brenmor::StringId&) { return false; }
bool TeamData::Build(const Brenmor::Core::LuaObject&, const Brenmor::StringId&) { return false; }
bool TeamData::TakesPartInRally(int, const TeamData&) { return true; }
