#pragma once
// Interned name: equal texts give equal ids, so comparison is a pointer compare.
// The interned texts live for the whole program.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace Brenmor {

class StringId {
public:
    StringId();
    StringId(const char* pText);
    StringId(std::string_view text);
    StringId(const std::string& text) : StringId(std::string_view(text)) {}

    const char* c_str() const { return m_pText; }
    std::string_view View() const { return m_pText; }
    bool IsEmpty() const { return m_pText[0] == '\0'; }
    // Numeric id, stable for the run (not across runs).
    size_t GetId() const { return reinterpret_cast<size_t>(m_pText); }

    bool operator==(const StringId& other) const { return m_pText == other.m_pText; }
    bool operator!=(const StringId& other) const { return m_pText != other.m_pText; }
    // Orders by id, not alphabetically; use StringIdAlphaLess for text order.
    bool operator<(const StringId& other) const { return m_pText < other.m_pText; }

    static const StringId s_empty;

private:
    const char* m_pText;
};

// Byte-wise text order.
struct StringIdAlphaLess {
    bool operator()(const StringId& a, const StringId& b) const { return a.View() < b.View(); }
};

} // namespace Brenmor

template <>
struct std::hash<Brenmor::StringId> {
    size_t operator()(const Brenmor::StringId& id) const noexcept { return std::hash<size_t>()(id.GetId()); }
};
