/*
 * Parses path text into an upper-case mount name and a list of components, and answers questions
 * about the result. The constructor does the checking: it normalises slashes, finds the mount,
 * resolves "." and "..", and sets m_bValid only once everything has passed. Rebuild then derives
 * the relative and canonical texts from the mount and components, so it has to run after either
 * changes. The static helpers work on plain text and check nothing.
 */
#include "platform/files/VirtualPath.h"

#include "platform/core/Log.h"

#include <cctype>

namespace Brenmor::Core {

namespace {

// "NAME:" at the start of the text with a name of at least two letters, digits or '_'.
// One letter followed by ':' is a host drive, not a mount.
bool SplitMount(const std::string& sText, std::string& sMount, size_t& uRest)
{
    // For "DATA:/X.PLM" the colon is at 4, so the mount is "DATA" and the rest starts at 5. The
    // outputs are written only on success.
    const size_t uColon = sText.find(':');
    if (uColon == std::string::npos || uColon < 2)
        return false;
    for (size_t i = 0; i < uColon; ++i) {
        // isalnum is undefined for negative values other than EOF, which a plain char above 127
        // may be, hence the unsigned char.
        const unsigned char c = static_cast<unsigned char>(sText[i]);
        if (!std::isalnum(c) && c != '_')
            return false;
    }
    sMount = sText.substr(0, uColon);
    uRest = uColon + 1;
    return true;
}

bool IsHostDrive(const std::string& sText)
{
    return sText.size() >= 2 && std::isalpha(static_cast<unsigned char>(sText[0])) && sText[1] == ':';
}

} // namespace

// Changes a to z only, whatever the locale, so bytes of multi-byte characters stay intact.
std::string VirtualPath::ToUpperAscii(const std::string& sText)
{
    std::string s = sText;
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Works letter by letter: "." and ".." components and doubled slashes are not resolved, so they
// still give different keys.
std::string VirtualPath::ToLookupKey(const std::string& sText)
{
    std::string s = ToUpperAscii(sText);
    for (char& c : s)
        if (c == '\\')
            c = '/';
    return s;
}

bool VirtualPath::EqualsNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char ca = a[i], cb = b[i];
        if (ca >= 'a' && ca <= 'z')
            ca = static_cast<char>(ca - 'a' + 'A');
        if (cb >= 'a' && cb <= 'z')
            cb = static_cast<char>(cb - 'a' + 'A');
        if (ca != cb)
            return false;
    }
    return true;
}

VirtualPath::VirtualPath(const char* pText)
{
    m_sOriginal = pText ? pText : "";
    // Empty text gives an invalid path without an error in the log.
    if (m_sOriginal.empty())
        return;

    std::string sText = m_sOriginal;
    for (char& c : sText)
        if (c == '\\')
            c = '/';

    size_t uRest = 0;
    std::string sMount;
    if (SplitMount(sText, sMount, uRest)) {
        // Stored in upper case so that operator== can compare mounts exactly.
        m_sMount = ToUpperAscii(sMount);
    } else if (sText[0] == '/' || IsHostDrive(sText) || sText.find(':') != std::string::npos) {
        QMU_LOG_FN(LOG_ERROR, 0, "Brenmor::Core::VirtualPath::VirtualPath",
                   "Refused path %s: not a path inside a mount", m_sOriginal.c_str());
        return;
    } else {
        m_sMount = "DATA"; // relative paths live under the data mount
    }

    // Collected in a local list, so a path refused halfway leaves m_components empty.
    // "DATA:/Levels/../X.PLM" yields an empty part, adds "Levels", removes it at ".." and ends
    // with "X.PLM" alone.
    std::vector<std::string> components;
    size_t uStart = uRest;
    while (uStart <= sText.size()) {
        size_t uEnd = sText.find('/', uStart);
        if (uEnd == std::string::npos)
            uEnd = sText.size();
        const std::string sPart = sText.substr(uStart, uEnd - uStart);
        if (sPart.empty() || sPart == ".") {
            // separators and "." add nothing
        } else if (sPart == "..") {
            // Tested at each step, so "A/../../B" is refused at the second ".." even though a name
            // follows.
            if (components.empty()) {
                QMU_LOG_FN(LOG_ERROR, 0, "Brenmor::Core::VirtualPath::VirtualPath",
                           "Refused path %s: it climbs out of its mount", m_sOriginal.c_str());
                return;
            }
            components.pop_back();
        } else {
            components.push_back(sPart);
        }
        uStart = uEnd + 1;
    }
    m_components = std::move(components);
    m_bValid = true;
    Rebuild();
}

// Components "Levels" and "X.PLM" under DATA give "Levels/X.PLM" and "DATA:/Levels/X.PLM"; with no
// components the text is "DATA:/".
void VirtualPath::Rebuild()
{
    m_sRelative.clear();
    for (size_t i = 0; i < m_components.size(); ++i) {
        if (i)
            m_sRelative += '/';
        m_sRelative += m_components[i];
    }
    m_sText = m_sMount + ":/" + m_sRelative;
}

std::string VirtualPath::GetName() const
{
    return m_components.empty() ? std::string() : m_components.back();
}

std::string VirtualPath::GetExtension() const
{
    // Searching the name alone keeps a dot in a folder from being taken for the extension's.
    const std::string sName = GetName();
    const size_t uDot = sName.rfind('.');
    return uDot == std::string::npos ? std::string() : sName.substr(uDot + 1);
}

VirtualPath VirtualPath::GetParent() const
{
    VirtualPath parent = *this;
    // An invalid path or a mount root comes back as an unchanged copy. Otherwise the original text
    // is replaced too, so messages name the parent and not the child.
    if (m_bValid && !parent.m_components.empty()) {
        parent.m_components.pop_back();
        parent.Rebuild();
        parent.m_sOriginal = parent.m_sText;
    }
    return parent;
}

VirtualPath VirtualPath::Append(const std::string& sChild) const
{
    if (!m_bValid)
        return *this;
    std::string sChildText = sChild;
    while (!sChildText.empty() && (sChildText[0] == '/' || sChildText[0] == '\\'))
        sChildText.erase(0, 1);
    return VirtualPath(m_sText + sChildText);
}

bool VirtualPath::operator==(const VirtualPath& other) const
{
    if (m_bValid != other.m_bValid)
        return false;
    // Invalid paths have no dependable components, so they are equal only when their original
    // texts match exactly, case included.
    if (!m_bValid)
        return m_sOriginal == other.m_sOriginal;
    if (m_sMount != other.m_sMount || m_components.size() != other.m_components.size())
        return false;
    for (size_t i = 0; i < m_components.size(); ++i)
        if (!EqualsNoCase(m_components[i], other.m_components[i]))
            return false;
    return true;
}

std::string VirtualPath::GetFileStem(const std::string& sPath)
{
    const size_t uSlash = sPath.find_last_of("/\\:");
    const size_t uStart = uSlash == std::string::npos ? 0 : uSlash + 1;
    const size_t uDot = sPath.rfind('.');
    // A dot before the name belongs to a folder: in "A.B/FILE" the dot is at 1 and the name starts
    // at 4, so the stem is all of "FILE". Only the last extension goes: "A.B.C" gives "A.B".
    const size_t uEnd = uDot == std::string::npos || uDot < uStart ? sPath.size() : uDot;
    return sPath.substr(uStart, uEnd - uStart);
}

} // namespace Brenmor::Core
