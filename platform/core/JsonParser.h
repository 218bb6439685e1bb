#pragma once
// JSON reading for service replies and data files, over nlohmann-json. Parsing never
// throws out of here: bad text gives an error code and a logged error. The readers
// answer false and leave their target unchanged when the key is missing or its value
// has another type.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/core/WString.h"

namespace Brenmor::Core {

using JsonValue = nlohmann::json;

class JsonParser {
public:
    static constexpr int kErrorParse = 0x10003;    // the text is not valid JSON
    static constexpr int kErrorTooLarge = 0x10004; // the text is longer than kMaxTextLength
    static constexpr size_t kMaxTextLength = 16u * 1024u * 1024u;

    // Parses the text; 0 on success, else an error code (the previous root is dropped).
    int ReadFromString(std::string_view text);
    int ReadFromString(const char* pText) { return ReadFromString(std::string_view(pText ? pText : "")); }

    // The parsed root (null value before a successful read).
    const JsonValue* GetRootObject() const { return &m_root; }
    bool IsValid() const { return m_bValid; }

    // Member readers on an object value. A null or non-object value answers false.
    static bool KeyValueAsString(const JsonValue* pObject, const char* pKey, std::string& out);
    static bool KeyValueAsString16(const JsonValue* pObject, const char* pKey, WString& out);
    // Integers only (no fractional numbers), within the target's range.
    static bool KeyValueAsInt(const JsonValue* pObject, const char* pKey, int& out);
    static bool KeyValueAsInt64(const JsonValue* pObject, const char* pKey, int64_t& out);
    // Any number.
    static bool KeyValueAsFloat(const JsonValue* pObject, const char* pKey, float& out);
    static bool KeyValueAsBool(const JsonValue* pObject, const char* pKey, bool& out);
    static bool KeyValueAsObject(const JsonValue* pObject, const char* pKey, const JsonValue*& out);
    static bool KeyValueAsArray(const JsonValue* pObject, const char* pKey, const JsonValue*& out);

    // A string value (e.g. an array element) as text; false for any other type.
    static bool JsonValueToString(const JsonValue& value, std::string& out);
    static bool JsonValueToString16(const JsonValue& value, WString& out);

private:
    JsonValue m_root;
    bool m_bValid = false;
};

} // namespace Brenmor::Core
