#pragma once
// The action of a menu item or tile, as a data file writes it: one call of a function of a
// table the game publishes, with literal arguments, e.g. "QorMainMenu3d.OpenPage(\"Solo\")"
// or "QorHQMenu.OpenLessonsMenu(false);". Nothing else is accepted: no other expression, no
// second statement, no variable. An accepted action is run by the game itself (the
// published function is looked up and called with the literal values); no Lua text of the
// file is ever run, so an action reaches nothing but the one published function.
#include <string>
#include <vector>

struct lua_State;

class QorMenuAction {
public:
    struct Literal {
        enum class Kind { Nil, Boolean, Number, String } eKind = Kind::Nil;
        bool bValue = false;
        double fValue = 0;
        std::string sValue;
    };

    // Reads the text. On failure returns false and sReason says why (for the log).
    // allowedTables: the published tables the action may call into, each a table name
    // (any of its functions) or "Table.Function" (that one function); allowedFunctions,
    // when not empty, the function names it may call.
    static bool Parse(const std::string& sText, const std::vector<std::string>& allowedTables,
                      const std::vector<std::string>& allowedFunctions, QorMenuAction& action, std::string& sReason);

    // Calls the function in the published table with the literal arguments. A table or
    // function that is not there (not published now) is a logged error and calls nothing.
    // 0 on success.
    int Run(const char* pWhere) const;

    const std::string& GetTable() const { return m_sTable; }
    const std::string& GetFunction() const { return m_sFunction; }
    const std::vector<Literal>& GetArguments() const { return m_aArguments; }

    // Line (from 1) of the file text where the action first appears (as written, or with
    // its quotes escaped as in a Lua string), 0 when it does not.
    static int FindLine(const std::string& sText, const std::string& sAction);

private:
    std::string m_sTable;
    std::string m_sFunction;
    std::vector<Literal> m_aArguments;
};
