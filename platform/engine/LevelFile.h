#pragma once
// Our level and prefab files: XML (docs/levels.md). Reading turns a file into actor
// descriptions (prefabs expanded) and building makes the actors through the object
// factory; writing turns live actors back into a level file that reads back to the
// same values.
//
// Damaged input never stops a load: a malformed element, an unknown element or
// attribute, a bad number, an unknown component type or property is logged as an error
// naming the file and the line ("<file>:<line>: ...") and skipped; everything else in
// the file still loads. A value that reads but cannot be right (a position that is not
// finite, a rotation of length 0) leaves out the top-level actor holding it. A file that
// expands past the bounds below (a prefab using itself, prefabs using each other many
// times) is refused whole. A message that comes up again and again (a fault in a prefab
// used many times) is written a few times and then counted in one line.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/object/EngineTypes.h"

namespace Brenmor::GameServices {
class Actor;
}

namespace Brenmor::Game {

class LevelFile {
public:
    static constexpr int kStatusOk = 0;
    static constexpr int kStatusFailed = 0x10000;
    // Prefabs may use prefabs, this many deep at most (a cycle stops here, logged).
    static constexpr int kMaxPrefabDepth = 8;
    // Malformed spots skipped in one file before the file is given up.
    static constexpr int kMaxRecoveries = 32;
    // Bounds on what one level (or one prefab read as an archetype) expands to, every
    // prefab use counted as it is read: actors, and bytes of the description (names,
    // values and the records holding them). The sample stage holds about 8000 actors and
    // 1.2 MB: only a prefab bomb or a runaway generator gets past either bound, and
    // such a file is refused whole.
    static constexpr size_t kMaxExpandedActors = 65536;
    static constexpr size_t kMaxExpandedBytes = size_t(64) << 20;
    // m: a position farther out on any axis is refused (a float's step there is 6 cm,
    // too coarse for the physics).
    static constexpr float kMaxCoordinate = 1.0e6f;
    // A rotation quaternion (or an axis of "axes") shorter than this is refused; one
    // whose length differs from 1 by more than the tolerance is normalised with a warning.
    static constexpr double kMinRotationLength = 1e-6;
    static constexpr double kRotationLengthTolerance = 0.01;

    // Reads the level file at the virtual path into descriptions of its top-level
    // actors (children nested). kStatusFailed when the file is missing or nothing of it
    // could be parsed; damaged parts inside a readable file only log.
    static int ReadLevel(const std::string& sPath, std::vector<GameServices::ActorDesc>& actors);
    // The same from text; sFileName names the file in messages and locates prefabs.
    static int ParseLevelText(const std::string& sText, const std::string& sFileName,
                              std::vector<GameServices::ActorDesc>& actors);

    // Reads a prefab file (one <actor>, prefabs it uses expanded) into a description.
    static int ReadPrefabFile(const std::string& sPath, GameServices::ActorDesc& desc);
    // The object factory's archetype loader: an archetype's name is the path of its prefab file.
    static bool LoadArchetype(StringId name, GameServices::ActorDesc& desc)
    {
        return ReadPrefabFile(name.c_str(), desc) == kStatusOk;
    }

    // Reads the level and builds its actors through the object factory (components
    // post-initialised). Appends the top-level actors built to pBuilt when given.
    static int LoadLevel(const std::string& sPath, std::vector<GameServices::Actor*>* pBuilt = nullptr);

    // Level text of the given actors (each with its children and components).
    static std::string WriteLevelText(const std::vector<const GameServices::Actor*>& actors);
    static std::string WriteLevelText(const std::vector<GameServices::ActorDesc>& actors);
    // Writes the level text of every top-level live actor (global actor list order).
    static int WriteLevel(const std::string& sPath);
    static int WriteLevel(const std::string& sPath, const std::vector<const GameServices::Actor*>& actors);
};

} // namespace Brenmor::Game
