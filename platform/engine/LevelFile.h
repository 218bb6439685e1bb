#pragma once
// Our level and prefab files: XML (docs/levels.md). Reading turns a file into actor
// descriptions (prefabs expanded) and building makes the actors through the object
// factory; writing turns live actors back into a level file that reads back to the
// same values.
//
// Damaged input never stops a load: a malformed element, an unknown element or
// attribute, a bad number, an unknown component type or property is logged as an error
// naming the file and the line ("<file>:<line>: ...") and skipped; everything else in
// the file still loads.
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
