#include "platform/object/MemberRange.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/core/Log.h"
#include "platform/object/MemberTraits.h"

namespace Brenmor::Core {

namespace {

struct Range {
    double dMin;
    double dMax;
};

// Ranges are given while the tables are built (once, at registration) and read on every
// write through a table; the lock keeps a table built on another thread safe.
std::mutex s_mutex;
std::unordered_map<const MemberTraitsInterface*, Range>& Ranges()
{
    static std::unordered_map<const MemberTraitsInterface*, Range> s_ranges;
    return s_ranges;
}

bool IsNumberKind(MemberValueKind kind)
{
    return kind == MemberValueKind::Float || kind == MemberValueKind::Vector2 || kind == MemberValueKind::Vector3 ||
           kind == MemberValueKind::FloatVector;
}

// The numbers of a value's text outside the range: false with the reason.
bool CheckRange(std::string_view text, const Range& range, std::string& sWhy)
{
    const std::string sText(text);
    const char* p = sText.c_str();
    while (*p) {
        char* pEnd = nullptr;
        const float f = std::strtof(p, &pEnd);
        if (pEnd == p) {
            ++p; // a separator, or a word the property's parser reports
            continue;
        }
        p = pEnd;
        if (!(f >= range.dMin && f <= range.dMax)) {
            char acWhy[96];
            std::snprintf(acWhy, sizeof(acWhy), "must be from %g to %g", range.dMin, range.dMax);
            sWhy = acWhy;
            return false;
        }
    }
    return true;
}

bool RefusedWithReason(const MemberTraitsInterface& member, std::string_view text)
{
    std::string sWhy;
    if (CheckMemberValueText(member, text, sWhy))
        return false;
    QMU_LOG(LOG_ERROR, 0, "value \"%.*s\" of property \"%s\" refused: %s", static_cast<int>(text.size()), text.data(),
            member.GetName().c_str(), sWhy.c_str());
    return true;
}

// A Lua value of a number kind as the text the table would read.
template <typename T>
bool LuaAsText(lua_State* L, int iIndex, std::string& out)
{
    T value{};
    if (!ValueFromLua(L, iIndex, value))
        return false;
    ValueToText(value, out);
    return true;
}

} // namespace

void SetMemberRange(const MemberTraitsInterface& member, double dMin, double dMax)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    Ranges()[&member] = {dMin, dMax};
}

bool GetMemberRange(const MemberTraitsInterface& member, double& dMin, double& dMax)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    const auto it = Ranges().find(&member);
    if (it == Ranges().end())
        return false;
    dMin = it->second.dMin;
    dMax = it->second.dMax;
    return true;
}

bool CheckMemberValueText(const MemberTraitsInterface& member, std::string_view text, std::string& sWhy)
{
    if (!CheckDescribedValue(member.GetValueKind(), member.GetRequiredRule(), text, sWhy))
        return false;
    double dMin = 0.0, dMax = 0.0;
    if (!IsNumberKind(member.GetValueKind()) || !GetMemberRange(member, dMin, dMax))
        return true;
    return CheckRange(text, {dMin, dMax}, sWhy);
}

int WriteMemberFromText(const MemberTraitsInterface& member, MemberRegistry& owner, std::string_view text)
{
    double dMin = 0.0, dMax = 0.0;
    if (GetMemberRange(member, dMin, dMax) && RefusedWithReason(member, text))
        return kMemberStatusRefused;
    return member.WriteFromText(owner, text);
}

int WriteMemberFromLua(const MemberTraitsInterface& member, MemberRegistry& owner, lua_State* L, int iIndex)
{
    double dMin = 0.0, dMax = 0.0;
    if (GetMemberRange(member, dMin, dMax)) {
        std::string sText;
        bool bRead = false;
        switch (member.GetValueKind()) {
        case MemberValueKind::Float: bRead = LuaAsText<float>(L, iIndex, sText); break;
        case MemberValueKind::Vector2: bRead = LuaAsText<Math::Vector2>(L, iIndex, sText); break;
        case MemberValueKind::Vector3: bRead = LuaAsText<Math::Vector3>(L, iIndex, sText); break;
        case MemberValueKind::FloatVector: bRead = LuaAsText<std::vector<float>>(L, iIndex, sText); break;
        default: break;
        }
        // a value that does not read is left to the member's own write, which reports it
        if (bRead && RefusedWithReason(member, sText))
            return kMemberStatusRefused;
    }
    return member.WriteFromLua(owner, L, iIndex);
}

} // namespace Brenmor::Core
