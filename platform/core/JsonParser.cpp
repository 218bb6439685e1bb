/*
 * Parses text into one owned tree and reads typed members out of it. ReadFromString replaces the
 * root; the static readers then find a key through FindMember and write their target only once the
 * type fits. Object and array readers hand out pointers into the tree, not copies, so these last
 * only until the next ReadFromString or the parser's end.
 */
#include "platform/core/JsonParser.h"

#include "platform/core/Log.h"

#include <limits>

namespace Brenmor::Core {
namespace {

// A null or non-object parent gives the same null as a missing key, so lookups can be chained if
// the caller's pointer starts as null. A key holding JSON null is found, then refused by the
// readers' type checks.
const JsonValue* FindMember(const JsonValue* pObject, const char* pKey)
{
    if (!pObject || !pKey || !pObject->is_object())
        return nullptr;
    const auto it = pObject->find(pKey);
    return it == pObject->end() ? nullptr : &*it;
}

} // namespace

int JsonParser::ReadFromString(std::string_view text)
{
    // Reset before any check, so each error return leaves a null root and IsValid false. Empty
    // text ends that way too, as a parse error.
    m_root = JsonValue();
    m_bValid = false;
    if (text.size() > kMaxTextLength) {
        QMU_LOG_FN(LOG_ERROR, 0, "Brenmor::Core::JsonParser::ReadFromString", "JSON text too long (%zu bytes)",
                   text.size());
        return kErrorTooLarge;
    }
    try {
        m_root = JsonValue::parse(text.begin(), text.end());
    } catch (const JsonValue::exception& e) {
        m_root = JsonValue();
        QMU_LOG_FN(LOG_ERROR, 0, "Brenmor::Core::JsonParser::ReadFromString", "JSON parse error: %s", e.what());
        return kErrorParse;
    }
    m_bValid = true;
    return 0;
}

bool JsonParser::KeyValueAsString(const JsonValue* pObject, const char* pKey, std::string& out)
{
    const JsonValue* pValue = FindMember(pObject, pKey);
    return pValue && JsonValueToString(*pValue, out);
}

bool JsonParser::KeyValueAsString16(const JsonValue* pObject, const char* pKey, WString& out)
{
    const JsonValue* pValue = FindMember(pObject, pKey);
    return pValue && JsonValueToString16(*pValue, out);
}

bool JsonParser::KeyValueAsInt64(const JsonValue* pObject, const char* pKey, int64_t& out)
{
    const JsonValue* pValue = FindMember(pObject, pKey);
    if (!pValue)
        return false;
    // Must come before the signed test, since is_number_integer is also true for unsigned values.
    // 9223372036854775808 is refused here; the signed branch would turn it negative.
    if (pValue->is_number_unsigned()) {
        const uint64_t u = pValue->get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return false;
        out = static_cast<int64_t>(u);
        return true;
    }
    if (pValue->is_number_integer()) {
        out = pValue->get<int64_t>();
        return true;
    }
    return false;
}

bool JsonParser::KeyValueAsInt(const JsonValue* pObject, const char* pKey, int& out)
{
    // Read into a local so out stays untouched when the range test fails: 3000000000 fits int64_t
    // but not int.
    int64_t value = 0;
    if (!KeyValueAsInt64(pObject, pKey, value))
        return false;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return false;
    out = static_cast<int>(value);
    return true;
}

bool JsonParser::KeyValueAsFloat(const JsonValue* pObject, const char* pKey, float& out)
{
    const JsonValue* pValue = FindMember(pObject, pKey);
    // Integers pass too, rounded to float precision: 16777217 reads as 16777216.
    if (!pValue || !pValue->is_number())
        return false;
    out = pValue->get<float>();
    return true;
}

bool JsonParser::KeyValueAsBool(const JsonValue* pObject, const char* pKey, bool& out)
{
    const JsonValue* pValue = FindMember(pObject, pKey);
    // No conversion from numbers or text: 1 and "true" are both refused.
    if (!pValue || !pValue->is_boolean())
        return false;
    out = pValue->get<bool>();
    return true;
}

bool JsonParser::KeyValueAsObject(const JsonValue* pObject, const char* pKey, const JsonValue*& out)
{
    const JsonValue* pValue = FindMember(pObject, pKey);
    if (!pValue || !pValue->is_object())
        return false;
    out = pValue;
    return true;
}

bool JsonParser::KeyValueAsArray(const JsonValue* pObject, const char* pKey, const JsonValue*& out)
{
    const JsonValue* pValue = FindMember(pObject, pKey);
    if (!pValue || !pValue->is_array())
        return false;
    out = pValue;
    return true;
}

bool JsonParser::JsonValueToString(const JsonValue& value, std::string& out)
{
    if (!value.is_string())
        return false;
    out = value.get_ref<const std::string&>();
    return true;
}

bool JsonParser::JsonValueToString16(const JsonValue& value, WString& out)
{
    if (!value.is_string())
        return false;
    out = Utf8ToWide(value.get_ref<const std::string&>());
    return true;
}

} // namespace Brenmor::Core
