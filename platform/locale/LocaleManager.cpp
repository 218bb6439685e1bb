/*
 * Parses "key = text" lines into a map of wide strings and answers lookups by key or by numeric
 * id. LoadText fills the language into the path and reads the file, and ParseText turns its lines
 * into entries. SetStringIds installs a separate list of key names with a reverse index. An id is
 * first turned into its key name and then looked up in the texts, so the texts and the id table
 * can be set in either order.
 */
#include "platform/locale/LocaleManager.h"

#include <cctype>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/files/FileSystemController.h"

namespace Brenmor::Core {
namespace {

// GetInstance and ResetInstance share this slot. Pointers obtained before a reset dangle after it.
std::unique_ptr<LocaleManager>& InstanceSlot()
{
    static std::unique_ptr<LocaleManager> s_pInstance;
    return s_pInstance;
}

// The cast keeps bytes from 0x80 up from reaching isalnum as negative values, for which its
// behaviour is undefined.
bool IsKeyCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-'; }

std::string Trim(const std::string& s)
{
    // Carriage returns are trimmed too, so a blank line of a file with CRLF line ends comes out
    // empty.
    const size_t uBegin = s.find_first_not_of(" \t\r");
    if (uBegin == std::string::npos)
        return std::string();
    const size_t uEnd = s.find_last_not_of(" \t\r");
    return s.substr(uBegin, uEnd - uBegin + 1);
}

// \n, \t and \\ escapes; any other backslash stays as written.
std::string Unescape(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // Both characters of an escape are consumed together, so a doubled backslash followed by n
        // gives one backslash and the letter n, not a newline. A single backslash at the very end
        // is kept.
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char c = s[i + 1];
            if (c == 'n' || c == 't' || c == '\\') {
                out += c == 'n' ? '\n' : (c == 't' ? '\t' : '\\');
                ++i;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

} // namespace

LocaleManager* LocaleManager::GetInstance()
{
    std::unique_ptr<LocaleManager>& pInstance = InstanceSlot();
    if (!pInstance)
        pInstance = std::make_unique<LocaleManager>();
    return pInstance.get();
}

void LocaleManager::ResetInstance() { InstanceSlot().reset(); }

int LocaleManager::LoadText(const char* pPath, const char* pLanguage, bool bReplace)
{
    std::string sPath = pPath ? pPath : "";
    const std::string sLanguage = pLanguage ? pLanguage : "";
    const std::string sToken = "%LOCALE%";
    // The search resumes behind the inserted name, so a language name that contains the token
    // itself cannot make the loop endless.
    for (size_t uAt = sPath.find(sToken); uAt != std::string::npos; uAt = sPath.find(sToken, uAt + sLanguage.size()))
        sPath.replace(uAt, sToken.size(), sLanguage);

    std::string sText;
    // Reading comes before any member changes, so a failed load keeps the old language as well as
    // the old texts.
    if (FileSystemController::GetInstance()->ReadWholeFile(VirtualPath(sPath), sText) != 0) {
        QMU_LOG(LOG_ERROR, 0, "%s: localisation table not found", sPath.c_str());
        return 0x10000;
    }
    m_sLanguage = sLanguage;
    // The count of damaged lines is not passed on: a file with bad lines still answers 0.
    ParseText(sText, sPath, bReplace);
    return 0;
}

int LocaleManager::ParseText(const std::string& sText, const std::string& sName, bool bReplace)
{
    if (bReplace)
        m_texts.clear();
    int iDamaged = 0;
    std::istringstream input(sText);
    std::string sLine;
    int iLine = 0;
    std::unordered_map<std::string, int> seenAt; // duplicates within this file
    while (std::getline(input, sLine)) {
        ++iLine;
        // A UTF-8 byte order mark would otherwise stick to the first key, or hide the # of a
        // comment, and the line would be rejected.
        if (iLine == 1 && sLine.compare(0, 3, "\xEF\xBB\xBF") == 0)
            sLine.erase(0, 3);
        const std::string sTrimmed = Trim(sLine);
        if (sTrimmed.empty() || sTrimmed[0] == '#')
            continue;
        // The first equals sign splits the line, so the text may contain more of them. A line
        // without one gets an empty key and counts as damaged.
        const size_t uEquals = sLine.find('=');
        const std::string sKey = uEquals == std::string::npos ? std::string() : Trim(sLine.substr(0, uEquals));
        bool bGoodKey = !sKey.empty();
        for (char c : sKey)
            bGoodKey = bGoodKey && IsKeyCharacter(c);
        if (!bGoodKey) {
            ++iDamaged;
            QMU_LOG(LOG_WARNING, 0, "%s:%d: bad localisation line skipped", sName.c_str(), iLine);
            continue;
        }
        // Duplicates are judged within this call. A key left from an earlier load is overwritten
        // below instead.
        if (auto it = seenAt.find(sKey); it != seenAt.end()) {
            ++iDamaged;
            QMU_LOG(LOG_WARNING, 0, "%s:%d: key %s already given on line %d; the first text is kept", sName.c_str(),
                    iLine, sKey.c_str(), it->second);
            continue;
        }
        seenAt[sKey] = iLine;
        std::string sValue = sLine.substr(uEquals + 1);
        // Blanks before the text are dropped and those after it are kept: "a.b =  Hi " gives the
        // key "a.b" and the text "Hi ". Unescaping comes last, so a text can start with a written
        // \t.
        const size_t uStart = sValue.find_first_not_of(" \t");
        sValue = uStart == std::string::npos ? std::string() : sValue.substr(uStart);
        while (!sValue.empty() && sValue.back() == '\r')
            sValue.pop_back();
        m_texts[sKey] = Utf8ToWide(Unescape(sValue));
    }
    return iDamaged;
}

void LocaleManager::SetStringIds(const StringId* pFirst)
{
    std::vector<std::string> aNames;
    // The array must end with an empty id, or the walk runs past it. A null pointer gives an empty
    // table.
    for (const StringId* p = pFirst; p && !p->IsEmpty(); ++p)
        aNames.emplace_back(p->c_str());
    m_aIds = std::move(aNames);
    m_idIndex.clear();
    for (size_t i = 0; i < m_aIds.size(); ++i)
        m_idIndex.emplace(m_aIds[i], static_cast<int>(i)); // the first of a repeated name wins
}

void LocaleManager::SetStringIds(const char* const* ppNames, size_t uCount)
{
    m_aIds.clear();
    m_idIndex.clear();
    for (size_t i = 0; ppNames && i < uCount; ++i) {
        // A null name takes its place as an empty string, so the ids after it keep their index;
        // unlike in the other overload, an empty name does not end the list.
        m_aIds.emplace_back(ppNames[i] ? ppNames[i] : "");
        m_idIndex.emplace(m_aIds.back(), static_cast<int>(i));
    }
}

WString LocaleManager::Lookup(const std::string& sKey) const
{
    auto it = m_texts.find(sKey);
    return it != m_texts.end() ? it->second : Utf8ToWide(sKey);
}

WString LocaleManager::GetString16(int iId) const
{
    const char* pKey = GetLocaIdName(iId);
    return pKey ? Lookup(pKey) : WString();
}

WString LocaleManager::GetString16(const StringId& key) const { return Lookup(key.c_str()); }

WString LocaleManager::GetString16(const char* pKey) const { return pKey ? Lookup(pKey) : WString(); }

std::string LocaleManager::GetString(int iId) const { return WideToUtf8(GetString16(iId)); }

std::string LocaleManager::GetString(const char* pKey) const { return WideToUtf8(GetString16(pKey)); }

WString LocaleManager::PrintString16(int iId, ...) const
{
    // The text is itself the format, so its conversions must match the arguments. A key without
    // text is used as the format in the same way.
    const WString sFormat = GetString16(iId);
    va_list args;
    va_start(args, iId);
    WString sText = WSprintfV(sFormat.c_str(), args);
    va_end(args);
    return sText;
}

WString LocaleManager::PrintString16(const char* pKey, ...) const
{
    const WString sFormat = GetString16(pKey);
    va_list args;
    va_start(args, pKey);
    WString sText = WSprintfV(sFormat.c_str(), args);
    va_end(args);
    return sText;
}

// Tells a real text from the key that GetString16 gives back when there is none.
bool LocaleManager::HasText(const char* pKey) const { return pKey && m_texts.count(pKey) != 0; }

int LocaleManager::GetLocaId(const char* pKey) const
{
    if (!pKey)
        return -1;
    auto it = m_idIndex.find(pKey);
    return it != m_idIndex.end() ? it->second : -1;
}

int LocaleManager::GetLocaId(const StringId& key) const { return GetLocaId(key.c_str()); }

const char* LocaleManager::GetLocaIdName(int iId) const
{
    // The pointer leads into the id table and holds until the next SetStringIds.
    return (iId >= 0 && static_cast<size_t>(iId) < m_aIds.size()) ? m_aIds[iId].c_str() : nullptr;
}

} // namespace Brenmor::Core
