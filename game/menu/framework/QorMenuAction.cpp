#include "game/menu/framework/QorMenuAction.h"

#include "platform/core/Log.h"
#include "platform/lua/LuaScript.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

constexpr size_t kMaxActionLength = 512; // an action is one short call
constexpr size_t kMaxArguments = 8;

class Reader {
public:
    explicit Reader(const std::string& sText) : m_sText(sText) {}

    void SkipBlanks()
    {
        while (m_uAt < m_sText.size() && std::isspace(static_cast<unsigned char>(m_sText[m_uAt])))
            ++m_uAt;
    }
    bool AtEnd() const { return m_uAt >= m_sText.size(); }
    char Peek() const { return AtEnd() ? '\0' : m_sText[m_uAt]; }
    bool Take(char c)
    {
        if (Peek() != c)
            return false;
        ++m_uAt;
        return true;
    }

    bool Name(std::string& sName)
    {
        const size_t uStart = m_uAt;
        if (AtEnd() || !(std::isalpha(static_cast<unsigned char>(Peek())) || Peek() == '_'))
            return false;
        while (!AtEnd() && (std::isalnum(static_cast<unsigned char>(Peek())) || Peek() == '_'))
            ++m_uAt;
        sName = m_sText.substr(uStart, m_uAt - uStart);
        return true;
    }

    bool Literal(QorMenuAction::Literal& value, std::string& sReason)
    {
        using Kind = QorMenuAction::Literal::Kind;
        const char c = Peek();
        if (c == '"' || c == '\'')
            return QuotedString(value, sReason);
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.')
            return Number(value, sReason);
        std::string sWord;
        if (!Name(sWord)) {
            sReason = "an argument is not a literal value";
            return false;
        }
        if (sWord == "true" || sWord == "false") {
            value.eKind = Kind::Boolean;
            value.bValue = sWord == "true";
            return true;
        }
        if (sWord == "nil") {
            value.eKind = Kind::Nil;
            return true;
        }
        sReason = "argument '" + sWord + "' is not a literal value";
        return false;
    }

private:
    bool QuotedString(QorMenuAction::Literal& value, std::string& sReason)
    {
        const char cQuote = m_sText[m_uAt++];
        std::string sValue;
        while (!AtEnd() && Peek() != cQuote) {
            char c = m_sText[m_uAt++];
            if (c == '\n' || c == '\r') {
                sReason = "a string argument is not closed on its line";
                return false;
            }
            if (c == '\\') {
                const char cEscaped = Peek();
                ++m_uAt;
                switch (cEscaped) {
                case '\\': case '"': case '\'': c = cEscaped; break;
                case 'n': c = '\n'; break;
                case 't': c = '\t'; break;
                default:
                    sReason = "a string argument holds an escape other than \\\\, \\\", \\', \\n or \\t";
                    return false;
                }
            }
            sValue += c;
        }
        if (!Take(cQuote)) {
            sReason = "a string argument is not closed";
            return false;
        }
        value.eKind = QorMenuAction::Literal::Kind::String;
        value.sValue = std::move(sValue);
        return true;
    }

    bool Number(QorMenuAction::Literal& value, std::string& sReason)
    {
        const size_t uStart = m_uAt;
        Take('-');
        while (!AtEnd() && (std::isalnum(static_cast<unsigned char>(Peek())) || Peek() == '.' ||
                            ((Peek() == '+' || Peek() == '-') && (m_sText[m_uAt - 1] == 'e' || m_sText[m_uAt - 1] == 'E'))))
            ++m_uAt;
        const std::string sNumber = m_sText.substr(uStart, m_uAt - uStart);
        // decimal numbers only (no hexadecimal, no inf or nan spellings)
        const bool bDecimal = std::all_of(sNumber.begin(), sNumber.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' ||
                   c == 'E';
        });
        char* pEnd = nullptr;
        errno = 0;
        const double fValue = bDecimal ? std::strtod(sNumber.c_str(), &pEnd) : 0.0;
        if (!bDecimal || sNumber.empty() || pEnd != sNumber.c_str() + sNumber.size() || !std::isfinite(fValue)) {
            sReason = "argument '" + sNumber + "' is not a number";
            return false;
        }
        value.eKind = QorMenuAction::Literal::Kind::Number;
        value.fValue = fValue;
        return true;
    }

    const std::string& m_sText;
    size_t m_uAt = 0;
};

bool Contains(const std::vector<std::string>& names, const std::string& sName)
{
    return std::find(names.begin(), names.end(), sName) != names.end();
}

std::string JoinNames(const std::vector<std::string>& names)
{
    std::string s;
    for (const std::string& sName : names)
        s += (s.empty() ? "" : ", ") + sName;
    return s.empty() ? std::string("(none)") : s;
}

} // namespace

bool QorMenuAction::Parse(const std::string& sText, const std::vector<std::string>& allowedTables,
                          const std::vector<std::string>& allowedFunctions, QorMenuAction& action, std::string& sReason)
{
    if (sText.size() > kMaxActionLength) {
        sReason = "the action is longer than " + std::to_string(kMaxActionLength) + " characters";
        return false;
    }
    QorMenuAction parsed;
    Reader reader(sText);
    reader.SkipBlanks();
    if (!reader.Name(parsed.m_sTable) || !reader.Take('.') || !reader.Name(parsed.m_sFunction)) {
        sReason = "the action is not a call Table.Function(...)";
        return false;
    }
    // a table is allowed whole ("Table") or one function at a time ("Table.Function")
    if (!Contains(allowedTables, parsed.m_sTable) &&
        !Contains(allowedTables, parsed.m_sTable + "." + parsed.m_sFunction)) {
        sReason = "'" + parsed.m_sTable + "." + parsed.m_sFunction + "' is not a function this menu offers (" +
                  JoinNames(allowedTables) + ")";
        return false;
    }
    if (!allowedFunctions.empty() && !Contains(allowedFunctions, parsed.m_sFunction)) {
        sReason = "'" + parsed.m_sFunction + "' is not a function of " + parsed.m_sTable;
        return false;
    }
    reader.SkipBlanks();
    if (!reader.Take('(')) {
        sReason = "the action is not a call Table.Function(...)";
        return false;
    }
    reader.SkipBlanks();
    if (!reader.Take(')')) {
        for (;;) {
            Literal value;
            if (!reader.Literal(value, sReason))
                return false;
            parsed.m_aArguments.push_back(std::move(value));
            if (parsed.m_aArguments.size() > kMaxArguments) {
                sReason = "the action passes more than " + std::to_string(kMaxArguments) + " arguments";
                return false;
            }
            reader.SkipBlanks();
            if (reader.Take(')'))
                break;
            if (!reader.Take(',')) {
                sReason = "the arguments are not a list of literal values";
                return false;
            }
            reader.SkipBlanks();
        }
    }
    reader.SkipBlanks();
    reader.Take(';');
    reader.SkipBlanks();
    if (!reader.AtEnd()) {
        sReason = "the action holds more than one call";
        return false;
    }
    action = std::move(parsed);
    return true;
}

int QorMenuAction::Run(const char* pWhere) const
{
    using namespace Brenmor::Core;
    lua_State* L = LuaScript::GetInstance()->GetState();
    const int iTop = lua_gettop(L);
    const char* pName = pWhere ? pWhere : "menu action";
    lua_getglobal(L, m_sTable.c_str());
    if (lua_istable(L, -1))
        lua_getfield(L, -1, m_sFunction.c_str());
    else
        lua_pushnil(L);
    // a data file never puts a function there: every declaration is copied out of the
    // sandbox as data, so what is found is the game's own
    if (!lua_isfunction(L, -1)) {
        QMU_LOG(LOG_ERROR, 0, "%s: %s.%s is not a function the game publishes now; nothing is done", pName,
                m_sTable.c_str(), m_sFunction.c_str());
        lua_settop(L, iTop);
        return LuaScript::kFailure;
    }
    for (const Literal& value : m_aArguments) {
        switch (value.eKind) {
        case Literal::Kind::Nil: lua_pushnil(L); break;
        case Literal::Kind::Boolean: lua_pushboolean(L, value.bValue ? 1 : 0); break;
        case Literal::Kind::Number: lua_pushnumber(L, value.fValue); break;
        case Literal::Kind::String: lua_pushlstring(L, value.sValue.data(), value.sValue.size()); break;
        }
    }
    const int iStatus = lua_pcall(L, static_cast<int>(m_aArguments.size()), 0, 0);
    if (iStatus != 0) {
        const char* pMessage = lua_tostring(L, -1);
        QMU_LOG(LOG_ERROR, 0, "%s: %s.%s failed: %s", pName, m_sTable.c_str(), m_sFunction.c_str(),
                pMessage ? pMessage : "(no message)");
    }
    lua_settop(L, iTop);
    return iStatus == 0 ? 0 : LuaScript::kFailure;
}

int QorMenuAction::FindLine(const std::string& sText, const std::string& sAction)
{
    if (sAction.empty())
        return 0;
    size_t uAt = sText.find(sAction);
    if (uAt == std::string::npos) { // as a Lua string writes it: quotes escaped
        std::string sEscaped;
        for (char c : sAction)
            sEscaped += c == '"' ? std::string("\\\"") : std::string(1, c);
        uAt = sText.find(sEscaped);
    }
    if (uAt == std::string::npos)
        return 0;
    return 1 + static_cast<int>(std::count(sText.begin(), sText.begin() + static_cast<std::ptrdiff_t>(uAt), '\n'));
}
