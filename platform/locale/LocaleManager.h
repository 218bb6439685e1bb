#pragma once
// The locale manager: the texts of one language, loaded from a text table
// (docs/locale.md), and the game's table of text ids. Game code asks for a text by id
// (the index into the id table) or by key; a key without a text gives the key itself, so
// a missing translation shows (and tests can read) which text is missing.
#include <cstdarg>
#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/StringId.h"
#include "platform/core/WString.h"

namespace Brenmor::Core {

// The localisation id that stands for "no id": a text given with it shows its literal wide
// string instead of a text of the table.
inline constexpr int s_LocaIdEmpty = -1;

class LocaleManager {
public:
    static LocaleManager* GetInstance();
    // Drops the instance (texts and id table); tests start from a fresh one.
    static void ResetInstance();

    // Loads the text table at a virtual path ("DATA:/...", read through the file system
    // controller); "%LOCALE%" in the path is
    // replaced by the language name. bReplace clears the texts loaded before, otherwise
    // the new texts are added over them. Damaged lines are logged with file and line and
    // skipped. Returns 0, or 0x10000 when the file cannot be read (texts unchanged).
    int LoadText(const char* pPath, const char* pLanguage, bool bReplace = true);
    // Parses a table already in memory (sName in messages). Returns the number of
    // damaged lines.
    int ParseText(const std::string& sText, const std::string& sName, bool bReplace = true);
    const std::string& GetLanguage() const { return m_sLanguage; }
    size_t GetTextCount() const { return m_texts.size(); }

    // The game's id table: ids run from the first entry up to (not including) the first
    // empty id. The manager keeps its own copy of the names.
    void SetStringIds(const StringId* pFirst);
    void SetStringIds(const char* const* ppNames, size_t uCount);
    size_t GetStringIdCount() const { return m_aIds.size(); }

    // Text of an id; a key without text gives the key; an id outside the table gives the
    // empty text.
    WString GetString16(int iId) const;
    WString GetString16(const StringId& key) const;
    WString GetString16(const char* pKey) const;
    // UTF-8 forms.
    std::string GetString(int iId) const;
    std::string GetString(const char* pKey) const;
    // The text used as a wide printf format ("%ls" for wide text, "%s" for 8-bit text,
    // "%d" ...) with the arguments.
    WString PrintString16(int iId, ...) const;
    WString PrintString16(const char* pKey, ...) const;
    bool HasText(const char* pKey) const;

    // Index of a key in the id table, -1 when absent.
    int GetLocaId(const char* pKey) const;
    int GetLocaId(const StringId& key) const;
    // Key of an id, null outside the table.
    const char* GetLocaIdName(int iId) const;

private:
    WString Lookup(const std::string& sKey) const;

    std::string m_sLanguage;
    std::unordered_map<std::string, WString> m_texts;
    std::vector<std::string> m_aIds;
    std::unordered_map<std::string, int> m_idIndex;
};

} // namespace Brenmor::Core
