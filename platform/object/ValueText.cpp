/*
 * Converts property values between C++ objects, description text and Lua values, with ValueToText,
 * ValueFromText, ValueToLua and ValueFromLua overloaded for each value type. The overloads are
 * thin: number parsing, splitting and table walking sit in shared helpers at the top, which write
 * their result only once the whole input has been accepted. A reader returns false for input it
 * refuses. Writers and readers of a type must agree on component order and separators.
 * CheckDescribedValue is a separate test on raw text, while CopyFieldValue and ClampPropertyValue
 * work on values already read.
 */
#include "platform/object/ValueText.h"

#include <charconv>
#include <cmath>
#include <limits>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace Brenmor::Core {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view Trim(std::string_view text)
{
    // The result is a view into the same characters, so it lives no longer than the caller's text;
    // text made of blanks alone becomes empty.
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

void AppendFloat(std::string& out, float f)
{
    // Library spellings of NaN can carry a sign or a payload; one fixed word keeps the text the
    // same everywhere, and ParseFloat reads it back.
    if (std::isnan(f)) {
        out += "nan";
        return;
    }
    char buffer[32];
    // Without a precision, to_chars writes the shortest text that reads back to the same float,
    // 0.1f as "0.1", and ignores the locale. 32 characters are ample for that.
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), f);
    out.append(buffer, result.ptr);
}

// Accepts one number and nothing else. from_chars takes neither leading blanks nor a plus sign, so
// both are removed first. "inf" and "nan" parse as numbers here; CheckDescribedValue is where they
// are refused.
bool ParseFloat(std::string_view text, float& f)
{
    text = Trim(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    float value = 0.f;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // Stopping early means trailing characters: "1.5x" parses as 1.5 but leaves "x" and is
    // refused. A number too large for a float arrives as an error code.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return false;
    f = value;
    return true;
}

template <typename I>
bool ParseInteger(std::string_view text, I& value)
{
    text = Trim(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    I parsed{};
    auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return false;
    value = parsed;
    return true;
}

// Splits on blanks; empty pieces are skipped.
std::vector<std::string_view> SplitBlanks(std::string_view text)
{
    std::vector<std::string_view> parts;
    size_t i = 0;
    while (i < text.size()) {
        // " 1  2 " gives "1" and "2": this loop eats a run of blanks of any length, and the test
        // below drops the empty piece left by trailing ones.
        while (i < text.size() && IsBlank(text[i]))
            ++i;
        const size_t start = i;
        while (i < text.size() && !IsBlank(text[i]))
            ++i;
        if (i > start)
            parts.push_back(text.substr(start, i - start));
    }
    return parts;
}

// Splits on ';'; an empty text is an empty list.
std::vector<std::string_view> SplitList(std::string_view text)
{
    std::vector<std::string_view> parts;
    if (text.empty())
        return parts;
    size_t start = 0;
    for (;;) {
        const size_t pos = text.find(';', start);
        // Pieces keep their blanks and may be empty: "a;;b" gives "a", "" and "b", and "a;" ends
        // with an empty piece.
        parts.push_back(text.substr(start, pos == std::string_view::npos ? std::string_view::npos : pos - start));
        if (pos == std::string_view::npos)
            break;
        start = pos + 1;
    }
    return parts;
}

// uCount must not exceed 4, the size of the local buffer. "1 2" for three floats fails on the
// count alone, and pOut stays untouched unless every piece parses.
bool ParseFloats(std::string_view text, float* pOut, size_t uCount)
{
    auto parts = SplitBlanks(text);
    if (parts.size() != uCount)
        return false;
    float values[4];
    for (size_t i = 0; i < uCount; ++i) {
        if (!ParseFloat(parts[i], values[i]))
            return false;
    }
    for (size_t i = 0; i < uCount; ++i)
        pOut[i] = values[i];
    return true;
}

void FloatsToText(const float* pValues, size_t uCount, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < uCount; ++i) {
        if (i)
            out += ' ';
        AppendFloat(out, pValues[i]);
    }
}

// Lua helpers -------------------------------------------------------------------------

bool LuaNumber(lua_State* L, int iIndex, double& d)
{
    // lua_isnumber would also accept a string such as "5"; the type test admits real numbers only.
    if (lua_type(L, iIndex) != LUA_TNUMBER)
        return false;
    d = lua_tonumber(L, iIndex);
    return true;
}

// Reads named fields of a table, or its array part when the names are missing.
bool LuaFloatsFromTable(lua_State* L, int iIndex, const char* const* pNames, float* pOut, size_t uCount)
{
    if (lua_type(L, iIndex) != LUA_TTABLE)
        return false;
    // The pushes below shift relative indices, so -1 with 3 values on the stack becomes 3.
    // Pseudo-indices such as the registry are not relative and stay as they are.
    if (iIndex < 0 && iIndex > LUA_REGISTRYINDEX)
        iIndex = lua_gettop(L) + iIndex + 1;
    float values[4];
    for (size_t i = 0; i < uCount; ++i) {
        lua_getfield(L, iIndex, pNames[i]);
        // The fallback is decided per field: {x = 1, [2] = 7} read as x and y gives 1 and 7. A
        // name wins over a position.
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            lua_rawgeti(L, iIndex, static_cast<int>(i + 1));
        }
        double d = 0.0;
        const bool bOk = LuaNumber(L, -1, d);
        // Popped before the test so that the failure return leaves the stack as it was found.
        lua_pop(L, 1);
        if (!bOk)
            return false;
        values[i] = static_cast<float>(d);
    }
    for (size_t i = 0; i < uCount; ++i)
        pOut[i] = values[i];
    return true;
}

void LuaFloatsToTable(lua_State* L, const char* const* pNames, const float* pValues, size_t uCount)
{
    lua_createtable(L, 0, static_cast<int>(uCount));
    for (size_t i = 0; i < uCount; ++i) {
        lua_pushnumber(L, pValues[i]);
        // The number is on top, so the table sits at -2; lua_setfield pops the number and leaves
        // the table as the one result.
        lua_setfield(L, -2, pNames[i]);
    }
}

// Reads elements 1 up to the table's length through read, which finds each at index -1. One
// refused element, such as a number in a list of strings, fails the whole list and leaves out
// unchanged.
template <typename E, typename Reader>
bool LuaListFromTable(lua_State* L, int iIndex, std::vector<E>& out, Reader read)
{
    if (lua_type(L, iIndex) != LUA_TTABLE)
        return false;
    if (iIndex < 0 && iIndex > LUA_REGISTRYINDEX)
        iIndex = lua_gettop(L) + iIndex + 1;
    std::vector<E> values;
    const size_t uCount = lua_objlen(L, iIndex);
    for (size_t i = 1; i <= uCount; ++i) {
        lua_rawgeti(L, iIndex, static_cast<int>(i));
        E element{};
        const bool bOk = read(L, -1, element);
        lua_pop(L, 1);
        if (!bOk)
            return false;
        values.push_back(std::move(element));
    }
    out = std::move(values);
    return true;
}

bool LuaString(lua_State* L, int iIndex, std::string& s)
{
    // lua_tolstring converts a number in place on the stack, so the type test must come first; the
    // number 5 is not taken as "5".
    if (lua_type(L, iIndex) != LUA_TSTRING)
        return false;
    size_t uLength = 0;
    // The explicit length keeps zero bytes inside the string.
    const char* p = lua_tolstring(L, iIndex, &uLength);
    s.assign(p, uLength);
    return true;
}

// Vector2 uses the first two names. The order in these tables must match the order of the float
// arrays passed with them.
const char* const kXyz[] = {"x", "y", "z"};
const char* const kRgba[] = {"r", "g", "b", "a"};
const char* const kRanged[] = {"value", "min", "max", "reference"};

} // namespace

const char* GetValueKindName(MemberValueKind kind)
{
    switch (kind) {
    case MemberValueKind::Float: return "float";
    case MemberValueKind::Int: return "int";
    case MemberValueKind::UnsignedLong: return "unsigned long";
    case MemberValueKind::Bool: return "bool";
    case MemberValueKind::String: return "string";
    case MemberValueKind::Vector2: return "Vector2";
    case MemberValueKind::Vector3: return "Vector3";
    case MemberValueKind::Color: return "Color";
    case MemberValueKind::GenericStringEnum: return "GenericStringEnum";
    case MemberValueKind::DynamicStringEnum: return "DynamicStringEnum";
    case MemberValueKind::RelativeRangedFloat: return "RelativeRangedFloat";
    case MemberValueKind::EntityProperty: return "EntityProperty";
    case MemberValueKind::EntityPropertyVector: return "EntityPropertyVector";
    case MemberValueKind::FloatVector: return "vector of float";
    case MemberValueKind::StringVector: return "vector of string";
    case MemberValueKind::ModelVector: return "vector of Model";
    case MemberValueKind::ResourceId: return "resource id";
    case MemberValueKind::TextureResource: return "texture resource";
    case MemberValueKind::Callback: return "callback";
    case MemberValueKind::Category: return "category";
    }
    return "?";
}

// Tests the numbers in the text against the rule and writes sWhy only on refusal. Kinds outside
// the list below pass untested, Int among them.
bool CheckDescribedValue(MemberValueKind kind, ValueRule rule, std::string_view text, std::string& sWhy)
{
    switch (kind) {
    case MemberValueKind::Float:
    case MemberValueKind::Vector2:
    case MemberValueKind::Vector3:
    case MemberValueKind::Color:
    case MemberValueKind::RelativeRangedFloat:
    case MemberValueKind::FloatVector: break;
    default: return true;
    }
    for (std::string_view part : SplitBlanks(text)) {
        float f = 0.f;
        // Text that does not parse as a number passes here, because ValueFromText refuses it.
        if (!ParseFloat(part, f))
            continue;
        if (!std::isfinite(f)) {
            sWhy = "not a finite number";
            return false;
        }
        // Applied to each component: "1 -2 3" fails NotNegative for a Vector3. Zero passes this
        // test but fails Positive.
        if (rule == ValueRule::NotNegative && f < 0.f) {
            sWhy = "must not be negative";
            return false;
        }
        if (rule == ValueRule::Positive && !(f > 0.f)) {
            sWhy = "must be more than 0";
            return false;
        }
    }
    return true;
}

// float ------------------------------------------------------------------------------
void ValueToText(const float& value, std::string& out)
{
    out.clear();
    AppendFloat(out, value);
}
bool ValueFromText(std::string_view text, float& value) { return ParseFloat(text, value); }
// Lua gets the widened float, so 0.1f arrives as about 0.1000000015 rather than 0.1.
void ValueToLua(lua_State* L, const float& value) { lua_pushnumber(L, value); }
bool ValueFromLua(lua_State* L, int iIndex, float& value)
{
    double d = 0.0;
    if (!LuaNumber(L, iIndex, d))
        return false;
    value = static_cast<float>(d);
    return true;
}

// int --------------------------------------------------------------------------------
void ValueToText(const int& value, std::string& out) { out = std::to_string(value); }
bool ValueFromText(std::string_view text, int& value) { return ParseInteger(text, value); }
void ValueToLua(lua_State* L, const int& value) { lua_pushnumber(L, value); }
bool ValueFromLua(lua_State* L, int iIndex, int& value)
{
    double d = 0.0;
    // An integer is a number without a fractional part, inside the 32-bit range.
    if (!LuaNumber(L, iIndex, d) || d != std::floor(d) || d < -2147483648.0 || d > 2147483647.0)
        return false;
    value = static_cast<int>(d);
    return true;
}

// unsigned long (32-bit values) ------------------------------------------------------
void ValueToText(const unsigned long& value, std::string& out) { out = std::to_string(value); }
bool ValueFromText(std::string_view text, unsigned long& value)
{
    unsigned long parsed = 0;
    // unsigned long can have 64 bits; the limit keeps the range the same where it does, so
    // "4294967296" is refused either way.
    if (!ParseInteger(text, parsed) || parsed > 0xFFFFFFFFul)
        return false;
    value = parsed;
    return true;
}
// A double holds each 32-bit integer exactly, so such values reach Lua without loss.
void ValueToLua(lua_State* L, const unsigned long& value) { lua_pushnumber(L, static_cast<double>(value)); }
bool ValueFromLua(lua_State* L, int iIndex, unsigned long& value)
{
    double d = 0.0;
    if (!LuaNumber(L, iIndex, d) || d != std::floor(d) || d < 0.0 || d > 4294967295.0)
        return false;
    value = static_cast<unsigned long>(d);
    return true;
}

// bool -------------------------------------------------------------------------------
void ValueToText(const bool& value, std::string& out) { out = value ? "true" : "false"; }
bool ValueFromText(std::string_view text, bool& value)
{
    text = Trim(text);
    // The spelling is exact: "True" or "yes" is refused and value keeps what it had.
    if (text == "true" || text == "1") {
        value = true;
        return true;
    }
    if (text == "false" || text == "0") {
        value = false;
        return true;
    }
    return false;
}
void ValueToLua(lua_State* L, const bool& value) { lua_pushboolean(L, value ? 1 : 0); }
bool ValueFromLua(lua_State* L, int iIndex, bool& value)
{
    // lua_toboolean counts anything but nil and false as true, 0 included, so other types are
    // turned away first.
    if (lua_type(L, iIndex) != LUA_TBOOLEAN)
        return false;
    value = lua_toboolean(L, iIndex) != 0;
    return true;
}

// string -----------------------------------------------------------------------------
void ValueToText(const std::string& value, std::string& out) { out = value; }
bool ValueFromText(std::string_view text, std::string& value)
{
    // Taken whole, blanks included, so no text is refused.
    value.assign(text);
    return true;
}
void ValueToLua(lua_State* L, const std::string& value) { lua_pushlstring(L, value.data(), value.size()); }
bool ValueFromLua(lua_State* L, int iIndex, std::string& value) { return LuaString(L, iIndex, value); }

// Vector2, Vector3, Color --------------------------------------------------------------
void ValueToText(const Math::Vector2& value, std::string& out)
{
    const float f[] = {value.x, value.y};
    FloatsToText(f, 2, out);
}
bool ValueFromText(std::string_view text, Math::Vector2& value)
{
    float f[2];
    if (!ParseFloats(text, f, 2))
        return false;
    value = {f[0], f[1]};
    return true;
}
void ValueToLua(lua_State* L, const Math::Vector2& value)
{
    const float f[] = {value.x, value.y};
    LuaFloatsToTable(L, kXyz, f, 2);
}
bool ValueFromLua(lua_State* L, int iIndex, Math::Vector2& value)
{
    float f[2];
    // Both {x = 1, y = 2} and {1, 2} are accepted.
    if (!LuaFloatsFromTable(L, iIndex, kXyz, f, 2))
        return false;
    value = {f[0], f[1]};
    return true;
}

void ValueToText(const Math::Vector3& value, std::string& out)
{
    const float f[] = {value.x, value.y, value.z};
    FloatsToText(f, 3, out);
}
bool ValueFromText(std::string_view text, Math::Vector3& value)
{
    float f[3];
    if (!ParseFloats(text, f, 3))
        return false;
    value = {f[0], f[1], f[2]};
    return true;
}
void ValueToLua(lua_State* L, const Math::Vector3& value)
{
    const float f[] = {value.x, value.y, value.z};
    LuaFloatsToTable(L, kXyz, f, 3);
}
bool ValueFromLua(lua_State* L, int iIndex, Math::Vector3& value)
{
    float f[3];
    if (!LuaFloatsFromTable(L, iIndex, kXyz, f, 3))
        return false;
    value = {f[0], f[1], f[2]};
    return true;
}

void ValueToText(const Math::Color& value, std::string& out)
{
    const float f[] = {value.r, value.g, value.b, value.a};
    FloatsToText(f, 4, out);
}
bool ValueFromText(std::string_view text, Math::Color& value)
{
    float f[4];
    // All four components are required; a text with only r, g and b is refused.
    if (!ParseFloats(text, f, 4))
        return false;
    value = {f[0], f[1], f[2], f[3]};
    return true;
}
void ValueToLua(lua_State* L, const Math::Color& value)
{
    const float f[] = {value.r, value.g, value.b, value.a};
    LuaFloatsToTable(L, kRgba, f, 4);
}
bool ValueFromLua(lua_State* L, int iIndex, Math::Color& value)
{
    float f[4];
    if (!LuaFloatsFromTable(L, iIndex, kRgba, f, 4))
        return false;
    value = {f[0], f[1], f[2], f[3]};
    return true;
}

// string enumerations ----------------------------------------------------------------
void ValueToText(const GenericStringEnum& value, std::string& out) { out = value.GetName(); }
// Blanks around the name are dropped here, though not in the Lua reader below.
bool ValueFromText(std::string_view text, GenericStringEnum& value) { return value.SetFromName(Trim(text)); }
void ValueToLua(lua_State* L, const GenericStringEnum& value) { lua_pushstring(L, value.GetName()); }
bool ValueFromLua(lua_State* L, int iIndex, GenericStringEnum& value)
{
    // Scripts may give the number instead of the name. The int reader refuses fractions, so 1.5
    // does not reach SetFromValue; the string "1" is tried as a name.
    if (lua_type(L, iIndex) == LUA_TNUMBER) {
        int i = 0;
        return ValueFromLua(L, iIndex, i) && value.SetFromValue(i);
    }
    std::string s;
    return LuaString(L, iIndex, s) && value.SetFromName(s);
}

void ValueToText(const DynamicStringEnum& value, std::string& out) { out = value.GetName(); }
// The name is passed on with its blanks, unlike in the GenericStringEnum reader.
bool ValueFromText(std::string_view text, DynamicStringEnum& value) { return value.SetFromName(text); }
void ValueToLua(lua_State* L, const DynamicStringEnum& value) { lua_pushstring(L, value.GetName()); }
bool ValueFromLua(lua_State* L, int iIndex, DynamicStringEnum& value)
{
    std::string s;
    return LuaString(L, iIndex, s) && value.SetFromName(s);
}

// RelativeRangedFloat ----------------------------------------------------------------
void ValueToText(const RelativeRangedFloat& value, std::string& out)
{
    // The readers, their constructor calls and kRanged rely on this order of value, min, max and
    // reference, so change them together.
    const float f[] = {value.m_fValue, value.m_fMin, value.m_fMax, value.m_fReference};
    FloatsToText(f, 4, out);
}
bool ValueFromText(std::string_view text, RelativeRangedFloat& value)
{
    float f[4];
    if (!ParseFloats(text, f, 4))
        return false;
    value = RelativeRangedFloat(f[0], f[1], f[2], f[3]);
    return true;
}
void ValueToLua(lua_State* L, const RelativeRangedFloat& value)
{
    const float f[] = {value.m_fValue, value.m_fMin, value.m_fMax, value.m_fReference};
    LuaFloatsToTable(L, kRanged, f, 4);
}
bool ValueFromLua(lua_State* L, int iIndex, RelativeRangedFloat& value)
{
    float f[4];
    if (!LuaFloatsFromTable(L, iIndex, kRanged, f, 4))
        return false;
    value = RelativeRangedFloat(f[0], f[1], f[2], f[3]);
    return true;
}

// entity links -----------------------------------------------------------------------
void ValueToText(const GameServices::EntityProperty& value, std::string& out)
{
    out = value.GetEntityName().View();
}
bool ValueFromText(std::string_view text, GameServices::EntityProperty& value)
{
    value.SetEntityName(StringId(text));
    return true;
}
void ValueToLua(lua_State* L, const GameServices::EntityProperty& value)
{
    lua_pushstring(L, value.GetEntityName().c_str());
}
bool ValueFromLua(lua_State* L, int iIndex, GameServices::EntityProperty& value)
{
    std::string s;
    if (!LuaString(L, iIndex, s))
        return false;
    value.SetEntityName(StringId(s));
    return true;
}

void ValueToText(const GameServices::EntityPropertyVector& value, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < value.size(); ++i) {
        // The separator is not escaped, so a name must not contain ';' if it is to read back as
        // one.
        if (i)
            out += ';';
        out += value[i].GetEntityName().View();
    }
}
bool ValueFromText(std::string_view text, GameServices::EntityPropertyVector& value)
{
    // An empty text gives no names, while "a;;b" gives three, the middle one empty.
    std::vector<StringId> names;
    for (std::string_view part : SplitList(text))
        names.emplace_back(part);
    value.SetNames(names);
    return true;
}
void ValueToLua(lua_State* L, const GameServices::EntityPropertyVector& value)
{
    lua_createtable(L, static_cast<int>(value.size()), 0);
    for (size_t i = 0; i < value.size(); ++i) {
        lua_pushstring(L, value[i].GetEntityName().c_str());
        // Lua arrays start at 1, so element 0 goes to slot 1. lua_rawseti pops the value, which
        // leaves the table on top for the next round.
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
}
bool ValueFromLua(lua_State* L, int iIndex, GameServices::EntityPropertyVector& value)
{
    // Read as strings first, since LuaString fills a std::string; SetNames runs only when the
    // whole table was accepted.
    std::vector<std::string> texts;
    if (!LuaListFromTable(L, iIndex, texts, LuaString))
        return false;
    std::vector<StringId> names(texts.begin(), texts.end());
    value.SetNames(names);
    return true;
}

// lists ------------------------------------------------------------------------------
void ValueToText(const std::vector<float>& value, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < value.size(); ++i) {
        if (i)
            out += ' ';
        AppendFloat(out, value[i]);
    }
}
bool ValueFromText(std::string_view text, std::vector<float>& value)
{
    // Collected aside so that one bad number leaves value as it was. An empty or blank text is a
    // valid empty list.
    std::vector<float> values;
    for (std::string_view part : SplitBlanks(text)) {
        float f = 0.f;
        if (!ParseFloat(part, f))
            return false;
        values.push_back(f);
    }
    value = std::move(values);
    return true;
}
void ValueToLua(lua_State* L, const std::vector<float>& value)
{
    lua_createtable(L, static_cast<int>(value.size()), 0);
    for (size_t i = 0; i < value.size(); ++i) {
        lua_pushnumber(L, value[i]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
}
bool ValueFromLua(lua_State* L, int iIndex, std::vector<float>& value)
{
    // The lambda selects the float overload; the bare name ValueFromLua would be ambiguous as an
    // argument.
    return LuaListFromTable(L, iIndex, value, [](lua_State* S, int i, float& f) { return ValueFromLua(S, i, f); });
}

void ValueToText(const std::vector<std::string>& value, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < value.size(); ++i) {
        if (i)
            out += ';';
        out += value[i];
    }
}
bool ValueFromText(std::string_view text, std::vector<std::string>& value)
{
    std::vector<std::string> values;
    // Pieces are not trimmed: "a; b" gives "a" and " b".
    for (std::string_view part : SplitList(text))
        values.emplace_back(part);
    value = std::move(values);
    return true;
}
void ValueToLua(lua_State* L, const std::vector<std::string>& value)
{
    lua_createtable(L, static_cast<int>(value.size()), 0);
    for (size_t i = 0; i < value.size(); ++i) {
        lua_pushlstring(L, value[i].data(), value[i].size());
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
}
bool ValueFromLua(lua_State* L, int iIndex, std::vector<std::string>& value)
{
    return LuaListFromTable(L, iIndex, value, LuaString);
}

void ValueToText(const std::vector<GameServices::Model>& value, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < value.size(); ++i) {
        if (i)
            out += ';';
        // The path stands for the model: it is the only part written, and the readers below fill
        // nothing else.
        out += value[i].m_sPath;
    }
}
bool ValueFromText(std::string_view text, std::vector<GameServices::Model>& value)
{
    std::vector<GameServices::Model> values;
    for (std::string_view part : SplitList(text))
        values.push_back({std::string(part)});
    value = std::move(values);
    return true;
}
void ValueToLua(lua_State* L, const std::vector<GameServices::Model>& value)
{
    lua_createtable(L, static_cast<int>(value.size()), 0);
    for (size_t i = 0; i < value.size(); ++i) {
        lua_pushlstring(L, value[i].m_sPath.data(), value[i].m_sPath.size());
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
}
bool ValueFromLua(lua_State* L, int iIndex, std::vector<GameServices::Model>& value)
{
    return LuaListFromTable(L, iIndex, value,
                            [](lua_State* S, int i, GameServices::Model& m) { return LuaString(S, i, m.m_sPath); });
}

// resources --------------------------------------------------------------------------
void ValueToText(const ResourceIdWrapper& value, std::string& out) { out = value.m_sPath; }
bool ValueFromText(std::string_view text, ResourceIdWrapper& value)
{
    // Stored before the resolver runs, because the resolver is given the stored path. Without a
    // resolver m_resource becomes 0 and the call still succeeds, so true does not mean that the
    // resource was found.
    value.m_sPath.assign(text);
    ResourceIdResolveFn pfn = GetResourceIdResolver();
    value.m_resource = pfn ? pfn(value.m_sPath) : 0;
    return true;
}
void ValueToLua(lua_State* L, const ResourceIdWrapper& value) { ValueToLua(L, value.m_sPath); }
bool ValueFromLua(lua_State* L, int iIndex, ResourceIdWrapper& value)
{
    std::string s;
    // Going through ValueFromText resolves the resource for script assignments as well; a value
    // that is not a string leaves the old path and resource.
    return LuaString(L, iIndex, s) && ValueFromText(s, value);
}

void ValueToText(const TextureResource& value, std::string& out) { out = value.m_sPath; }
bool ValueFromText(std::string_view text, TextureResource& value)
{
    value.m_sPath.assign(text);
    TextureResolveFn pfn = GetTextureResolver();
    // Null without a resolver; the path is kept either way and the call succeeds.
    value.m_resource = pfn ? pfn(value.m_sPath) : nullptr;
    return true;
}
void ValueToLua(lua_State* L, const TextureResource& value) { ValueToLua(L, value.m_sPath); }
bool ValueFromLua(lua_State* L, int iIndex, TextureResource& value)
{
    std::string s;
    return LuaString(L, iIndex, s) && ValueFromText(s, value);
}

// copying and clamping ---------------------------------------------------------------
void CopyFieldValue(GameServices::EntityProperty& dst, const GameServices::EntityProperty& src)
{
    if (!dst.GetReference()) {
        dst = src;
        return;
    }
    // dst keeps its reference object and takes only the name from src. The name goes in before
    // Refresh, so that Refresh runs with the new one.
    dst.GetReference()->SetEntityName(src.GetEntityName());
    dst.GetReference()->Refresh();
}

float ClampPropertyValue(float fValue, float fMin, float fMax)
{
    // NaN fails both comparisons and would fall through to the last return, so it is tested apart
    // and becomes fMin. In a range of 0 to 1, 1.5 gives 1 and NaN gives 0.
    if (std::isnan(fValue) || fValue <= fMin)
        return fMin;
    if (fValue >= fMax)
        return fMax;
    return fValue;
}

int ClampPropertyValue(int iValue, int iMin, int iMax)
{
    // Both limits belong to the range: with 0 to 10, 10 stays 10 and 11 becomes 10.
    if (iValue <= iMin)
        return iMin;
    if (iValue >= iMax)
        return iMax;
    return iValue;
}

} // namespace Brenmor::Core
