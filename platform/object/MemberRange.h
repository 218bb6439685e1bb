#pragma once
// The values a real object can have for a number property (a car's mass, springs, gears):
// its range. A value outside is refused wherever it comes through the property table: a
// level or prefab (logged with its file and line; the actor is kept), Lua's SetValue and
// the editor's text (logged). Either way the property keeps the value it had. Code calling
// a setter directly is not checked: the setter's own rule applies.
#include <string>
#include <string_view>

struct lua_State;

namespace Brenmor::Core {

class MemberTraitsInterface;
class MemberRegistry;

// What a write through the table returns when the value was refused (the reason logged).
constexpr int kMemberStatusRefused = 0x10001;

// Gives a member its range (every coordinate and list element alike), in the property's unit.
void SetMemberRange(const MemberTraitsInterface& member, double dMin, double dMax);
// False when the member has none.
bool GetMemberRange(const MemberTraitsInterface& member, double& dMin, double& dMax);

// Whether a value's text may be given to the member: the member's rule for descriptions
// (finite, not negative, positive) and its range. False with the reason in sWhy.
bool CheckMemberValueText(const MemberTraitsInterface& member, std::string_view text, std::string& sWhy);

// Writes through the table, a ranged member's value checked first: kMemberStatusRefused
// (logged, nothing written) for a value outside, else what the member's write returns.
int WriteMemberFromText(const MemberTraitsInterface& member, MemberRegistry& owner, std::string_view text);
int WriteMemberFromLua(const MemberTraitsInterface& member, MemberRegistry& owner, lua_State* L, int iIndex);

} // namespace Brenmor::Core
