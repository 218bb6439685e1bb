#pragma once
// Live telemetry: named groups of named float values that a debug view samples and plots
// (engine speed, pedal inputs, brake forces). A variable is read through its reader each
// time it is sampled, so it follows its source without copies; the owner of a group
// destroys it before its sources go away. Headless builds keep the groups readable for
// tests and tools.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Brenmor::Core {

class ValueTracker {
public:
    using Reader = std::function<float()>;
    static constexpr size_t kMaxGroups = 256;            // live groups in the process
    static constexpr size_t kMaxVariablesPerGroup = 32;

    struct Variable {
        std::string sName;
        Reader reader;
    };
    struct Group {
        uint32_t uId = 0;
        std::string sName;
        int iFrequency = 1;             // frames between two samples of a view, >= 1
        std::vector<Variable> variables; // in the order they were added
    };

    // A new group; several groups may share a name (one per car), each is destroyed by its
    // own id. 0 (logged) when the table is full.
    static uint32_t CreateGroup(const std::string& sName, int iFrequency);
    // false (logged) for an unknown group, an empty reader or a full group.
    static bool AddVariable(uint32_t uGroup, const std::string& sName, Reader reader);
    // Nothing for 0 or an id already destroyed.
    static void DestroyGroup(uint32_t uGroup);

    static const Group* FindGroup(uint32_t uGroup);
    // Ids of the live groups of that name, oldest first.
    static std::vector<uint32_t> FindGroups(const std::string& sName);
    // The variable's current value; false when the group or the variable does not exist.
    static bool ReadValue(uint32_t uGroup, const std::string& sVariable, float& fValue);
    static size_t GetGroupCount();
};

} // namespace Brenmor::Core
