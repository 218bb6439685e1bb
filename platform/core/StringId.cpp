#include "platform/core/StringId.h"

#include <memory>
#include <mutex>
#include <unordered_set>

namespace Brenmor {
namespace {

struct Interner {
    std::mutex mutex;
    std::unordered_set<std::string> texts;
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
    auto it = interner.texts.emplace(text).first;
    return it->c_str();
}

} // namespace

const StringId StringId::s_empty;

StringId::StringId() : m_pText("") {}
StringId::StringId(const char* pText) : m_pText(Intern(pText ? std::string_view(pText) : std::string_view())) {}
StringId::StringId(std::string_view text) : m_pText(Intern(text)) {}

} // namespace Brenmor
