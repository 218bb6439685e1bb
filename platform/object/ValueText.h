#pragma once
// Text and Lua forms of every property value kind. Levels, prefabs, the editor and Lua
// read and write properties through these, so a value written to text and read back is
// the same value (floats use their shortest exact form).
//
// Text forms:
//   float, int, unsigned long  decimal ("1.5", "-3", "42"); floats also "nan", "inf"
//   bool                       "true" / "false" (also "1" / "0" when read)
//   string                     the text itself, blanks included
//   Vector2, Vector3, Color    numbers separated by blanks ("1 2 3"; Color "r g b a")
//   vector of float            numbers separated by blanks, "" for an empty list
//   vector of string, Models,
//   entity lists               elements separated by ';', "" for an empty list
//   string enumerations        the enumerator's name (an integer value is read too)
//   RelativeRangedFloat        "value min max reference"
//   EntityProperty             the linked actor's name, "" for none
//   resources                  the resource path
// A text that does not parse leaves the value untouched and reports false.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/object/ValueTypes.h"

struct lua_State;

namespace Brenmor::Core {

enum class MemberValueKind {
    Float,
    Int,
    UnsignedLong,
    Bool,
    String,
    Vector2,
    Vector3,
    Color,
    GenericStringEnum,
    DynamicStringEnum,
    RelativeRangedFloat,
    EntityProperty,
    EntityPropertyVector,
    FloatVector,
    StringVector,
    ModelVector,
    ResourceId,
    TextureResource,
    Callback,
    Category,
};

const char* GetValueKindName(MemberValueKind kind);

// Maps a value type to its kind; only the types below are property value types.
template <typename T>
struct ValueKindOf;
#define QMU_VALUE_KIND(Type, Kind)                                           \
    template <>                                                              \
    struct ValueKindOf<Type> {                                               \
        static constexpr MemberValueKind kKind = MemberValueKind::Kind;      \
    };
QMU_VALUE_KIND(float, Float)
QMU_VALUE_KIND(int, Int)
QMU_VALUE_KIND(unsigned long, UnsignedLong)
QMU_VALUE_KIND(bool, Bool)
QMU_VALUE_KIND(std::string, String)
QMU_VALUE_KIND(Math::Vector2, Vector2)
QMU_VALUE_KIND(Math::Vector3, Vector3)
QMU_VALUE_KIND(Math::Color, Color)
QMU_VALUE_KIND(GenericStringEnum, GenericStringEnum)
QMU_VALUE_KIND(DynamicStringEnum, DynamicStringEnum)
QMU_VALUE_KIND(RelativeRangedFloat, RelativeRangedFloat)
QMU_VALUE_KIND(GameServices::EntityProperty, EntityProperty)
QMU_VALUE_KIND(GameServices::EntityPropertyVector, EntityPropertyVector)
QMU_VALUE_KIND(std::vector<float>, FloatVector)
QMU_VALUE_KIND(std::vector<std::string>, StringVector)
QMU_VALUE_KIND(std::vector<GameServices::Model>, ModelVector)
QMU_VALUE_KIND(ResourceIdWrapper, ResourceId)
QMU_VALUE_KIND(TextureResource, TextureResource)
#undef QMU_VALUE_KIND

#define QMU_VALUE_CONVERSIONS(Type)                                          \
    void ValueToText(const Type& value, std::string& out);                   \
    bool ValueFromText(std::string_view text, Type& value);                  \
    void ValueToLua(lua_State* L, const Type& value);                        \
    bool ValueFromLua(lua_State* L, int iIndex, Type& value);
QMU_VALUE_CONVERSIONS(float)
QMU_VALUE_CONVERSIONS(int)
QMU_VALUE_CONVERSIONS(unsigned long)
QMU_VALUE_CONVERSIONS(bool)
QMU_VALUE_CONVERSIONS(std::string)
QMU_VALUE_CONVERSIONS(Math::Vector2)
QMU_VALUE_CONVERSIONS(Math::Vector3)
QMU_VALUE_CONVERSIONS(Math::Color)
QMU_VALUE_CONVERSIONS(GenericStringEnum)
QMU_VALUE_CONVERSIONS(DynamicStringEnum)
QMU_VALUE_CONVERSIONS(RelativeRangedFloat)
QMU_VALUE_CONVERSIONS(GameServices::EntityProperty)
QMU_VALUE_CONVERSIONS(GameServices::EntityPropertyVector)
QMU_VALUE_CONVERSIONS(std::vector<float>)
QMU_VALUE_CONVERSIONS(std::vector<std::string>)
QMU_VALUE_CONVERSIONS(std::vector<GameServices::Model>)
QMU_VALUE_CONVERSIONS(ResourceIdWrapper)
QMU_VALUE_CONVERSIONS(TextureResource)
#undef QMU_VALUE_CONVERSIONS

// How a field copy between two objects treats a kind (the editor's copy of a property):
// some kinds cannot be copied and the copy reports false.
template <typename T>
struct ValueCopyRule {
    static constexpr bool kField = true;
    static constexpr bool kAccessor = true;
};
template <>
struct ValueCopyRule<DynamicStringEnum> {
    static constexpr bool kField = true;
    static constexpr bool kAccessor = false;
};
template <>
struct ValueCopyRule<RelativeRangedFloat> {
    static constexpr bool kField = false; // only ever an accessor
    static constexpr bool kAccessor = false;
};
template <>
struct ValueCopyRule<GameServices::EntityPropertyVector> {
    static constexpr bool kField = false;
    static constexpr bool kAccessor = false;
};
template <>
struct ValueCopyRule<std::vector<GameServices::Model>> {
    static constexpr bool kField = false;
    static constexpr bool kAccessor = false;
};

// Field copy: plain assignment, except that an entity link keeps its own reference object
// and points it at the source's entity, then lets it refresh.
template <typename T>
inline void CopyFieldValue(T& dst, const T& src)
{
    dst = src;
}
void CopyFieldValue(GameServices::EntityProperty& dst, const GameServices::EntityProperty& src);

// What a description (a level, a prefab) may give a property of a float kind, every
// coordinate and list element alike. A number that is not finite is refused whatever the
// rule: a setter would clamp it, drop it or pass it on without a word.
enum class ValueRule : uint8_t { Finite, NotNegative, Positive };
// Checks the numbers of a property's text as a description gives it: false, with the
// reason in sWhy, when one is not finite or breaks the rule. Kinds without float numbers
// pass, and so does a text that does not read as numbers (the property's parser reports it).
bool CheckDescribedValue(MemberValueKind kind, ValueRule rule, std::string_view text, std::string& sWhy);

// Clamping used by the property setters. A value below the low end stores the low end,
// above the high end the high end; NaN stores the low end (so "not negative" turns NaN
// into 0). Vectors clamp per coordinate.
float ClampPropertyValue(float fValue, float fMin, float fMax);
int ClampPropertyValue(int iValue, int iMin, int iMax);
inline float ClampNotNegative(float fValue) { return fValue > 0.f ? fValue : 0.f; }

} // namespace Brenmor::Core
