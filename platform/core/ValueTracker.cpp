/*
 * Keeps one process-wide table of groups whose variables are callbacks, not stored values. Groups
 * are created, filled and destroyed by id; ReadValue finds the group, then calls the matching
 * reader on the spot, so what a reader refers to must outlive its group.
 */
#include "platform/core/ValueTracker.h"

#include <map>

#include "platform/core/Log.h"

namespace Brenmor::Core {

namespace {

struct Registry {
    std::map<uint32_t, ValueTracker::Group> groups; // by id: creation order
    uint32_t uNextId = 1;
};

// Built on the first call, so code running during static initialisation can already create groups.
Registry& GetRegistry()
{
    static Registry s_registry;
    return s_registry;
}

} // namespace

uint32_t ValueTracker::CreateGroup(const std::string& sName, int iFrequency)
{
    Registry& r = GetRegistry();
    if (r.groups.size() >= kMaxGroups) {
        QMU_LOG_FN(LOG_ERROR, 0, "ValueTracker::CreateGroup", "ValueTracker::CreateGroup : no room for group %s",
                   sName.c_str());
        return 0;
    }
    const uint32_t uId = r.uNextId++;
    // After id 0xFFFFFFFF the counter wraps to 0 and is moved on to 1.
    if (r.uNextId == 0)
        r.uNextId = 1; // 0 stays the "no group" id
    Group& g = r.groups[uId];
    g.uId = uId;
    g.sName = sName;
    // Zero or a negative frequency becomes 1, which keeps the field's lower bound.
    g.iFrequency = iFrequency >= 1 ? iFrequency : 1;
    return uId;
}

bool ValueTracker::AddVariable(uint32_t uGroup, const std::string& sName, Reader reader)
{
    Registry& r = GetRegistry();
    auto it = r.groups.find(uGroup);
    if (it == r.groups.end() || !reader || it->second.variables.size() >= kMaxVariablesPerGroup) {
        QMU_LOG_FN(LOG_ERROR, 0, "ValueTracker::AddVariable", "ValueTracker::AddVariable : cannot add %s to group %u",
                   sName.c_str(), uGroup);
        return false;
    }
    it->second.variables.push_back({sName, std::move(reader)});
    return true;
}

void ValueTracker::DestroyGroup(uint32_t uGroup)
{
    GetRegistry().groups.erase(uGroup);
}

// The pointer survives the creation of other groups, since map nodes do not move, but not the
// destruction of its own.
const ValueTracker::Group* ValueTracker::FindGroup(uint32_t uGroup)
{
    const Registry& r = GetRegistry();
    auto it = r.groups.find(uGroup);
    return it == r.groups.end() ? nullptr : &it->second;
}

std::vector<uint32_t> ValueTracker::FindGroups(const std::string& sName)
{
    std::vector<uint32_t> ids;
    for (const auto& [uId, g] : GetRegistry().groups)
        if (g.sName == sName)
            ids.push_back(uId);
    return ids;
}

bool ValueTracker::ReadValue(uint32_t uGroup, const std::string& sVariable, float& fValue)
{
    const Group* pGroup = FindGroup(uGroup);
    if (!pGroup)
        return false;
    // Names are not checked for duplicates when added; the first one added answers. fValue is left
    // untouched on failure.
    for (const Variable& v : pGroup->variables) {
        if (v.sName == sVariable) {
            fValue = v.reader();
            return true;
        }
    }
    return false;
}

size_t ValueTracker::GetGroupCount()
{
    return GetRegistry().groups.size();
}

} // namespace Brenmor::Core
