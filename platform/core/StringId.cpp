#include "platform/core/StringId.h"

#include <memory>
#include <mutex>
#include <unordered_set>

namespace Brenmor {
namespace {

// Texts are looked up as views: a name asked for again (the frame code builds its ids from
// literals every frame) is found without making a string of it.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};

struct Interner {
    std::mutex mutex;
    std::unordered_set<std::string, TextHash, std::equal_to<>> texts;
};

Interner& GetInterner()
{
    static Interner* s_pInterner = new Interner(); // never freed: ids outlive static destruction
    return *s_pInterner;
}

const char* Intern(std::string_view text)
{
    if (text.empty())
        return "";
    Interner& interner = GetInterner();
    std::lock_guard<std::mutex> lock(interner.mutex);
    auto it = interner.texts.find(text);
    if (it == interner.texts.end())
        it = interner.texts.emplace(text).first;
    return it->c_str();
}

} // namespace

const StringId StringId::s_empty;

StringId::StringId() : m_pText("") {}
StringId::StringId(const char* pText) : m_pText(Intern(pText ? std::string_view(pText) : std::string_view())) {}
StringId::StringId(std::string_view text) : m_pText(Intern(text)) {}

} // namespace Brenmor
