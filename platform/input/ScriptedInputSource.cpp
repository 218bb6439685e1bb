/*
 * Turns the text of an input script into timed lines and plays them into the input manager. Parse
 * checks each line, skips the damaged ones and keeps the list sorted by frame; Apply relies on
 * that order to find the lines of one frame by binary search. LoadFile replaces the list, while
 * Parse on its own adds to what is there. The parsing helpers report failure through their return
 * value, and a line is stored only when all of its fields were accepted.
 */
#include "platform/input/ScriptedInputSource.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "platform/core/Log.h"
#include "platform/core/WString.h"
#include "platform/core/WordLineReader.h"
#include "platform/files/DiskFile.h"
#include "platform/input/InputManager.h"

namespace Brenmor::Input {
namespace {

// Accepts the text only if the whole of it is a number within llMin..llMax; llOut keeps its old
// value on failure.
bool ParseInteger(const std::string& sText, long long llMin, long long llMax, long long& llOut)
{
    if (sText.empty())
        return false;
    // decimal or 0x hex; a leading zero does not make a number octal
    const size_t uDigits = sText[0] == '-' ? 1 : 0;
    // The prefix needs at least one character after it: "-0x10" reads as -16, while a bare "0x" is
    // parsed as decimal, stops at the x and is refused. "010" is 10.
    const bool bHex = sText.size() > uDigits + 2 && sText[uDigits] == '0' &&
                      (sText[uDigits + 1] == 'x' || sText[uDigits + 1] == 'X');
    // strtoll sets errno on overflow but does not reset it on success, so a stale error would
    // refuse a good number.
    errno = 0;
    char* pEnd = nullptr;
    const long long llValue = std::strtoll(sText.c_str(), &pEnd, bHex ? 16 : 10);
    if (errno != 0 || *pEnd != '\0' || llValue < llMin || llValue > llMax)
        return false;
    llOut = llValue;
    return true;
}

// Integers are event units; a number with a decimal point is a fraction of full scale.
bool ParseValue(const std::string& sText, int32_t& iOut)
{
    // The decimal point alone picks the unit: "1" is one event unit, "1.0" is 32768 and "-0.5" is
    // -16384.
    if (sText.find('.') != std::string::npos) {
        errno = 0;
        char* pEnd = nullptr;
        const double dValue = std::strtod(sText.c_str(), &pEnd);
        if (errno != 0 || *pEnd != '\0' || !std::isfinite(dValue) || dValue < -1.0 || dValue > 1.0)
            return false;
        iOut = static_cast<int32_t>(std::lround(dValue * kEventScale));
        return true;
    }
    long long llValue = 0;
    if (!ParseInteger(sText, -kEventScale, kEventScale, llValue))
        return false;
    iOut = static_cast<int32_t>(llValue);
    return true;
}

bool ParseEvent(const std::string& sText, uint32_t& uOut)
{
    // Zero can mean "no such name" because no named input has the id 0. The text "0" still gets
    // through as a number below.
    if (const uint32_t uNamed = FindInputEventByName(sText)) {
        uOut = uNamed;
        return true;
    }
    long long llValue = 0;
    if (!ParseInteger(sText, 0, 0xFFFFFFFFll, llValue))
        return false;
    uOut = static_cast<uint32_t>(llValue);
    return true;
}

} // namespace

// sOut is written only on success. Trimming comes before the escapes are read, so a blank after a
// final backslash does not count as its escaped character.
bool ParseTypedText(const std::string& sRaw, std::u16string& sOut)
{
    const size_t uFirst = sRaw.find_first_not_of(" \t\r");
    if (uFirst == std::string::npos)
        return false;
    const size_t uLast = sRaw.find_last_not_of(" \t\r");
    std::string sText;
    for (size_t i = uFirst; i <= uLast; ++i) {
        if (sRaw[i] != '\\') {
            sText.push_back(sRaw[i]);
            continue;
        }
        if (i == uLast)
            return false;
        const char cEscaped = sRaw[++i];
        if (cEscaped == 'b')
            sText.push_back('\b');
        else if (cEscaped == '\\')
            sText.push_back('\\');
        else
            return false;
    }
    // a malformed sequence decodes as U+FFFD, which no text of a script means to type
    std::u16string sWide = Core::Utf8ToWide(sText);
    // A U+FFFD written out in the script is refused as well, since it looks the same as a decoding
    // failure here.
    if (sWide.empty() || sWide.find(u'\uFFFD') != std::u16string::npos)
        return false;
    sOut = std::move(sWide);
    return true;
}

uint32_t FindInputEventByName(const std::string& sName)
{
    static const std::pair<const char*, uint32_t> s_aNames[] = {
        {"Up", INPUT_MENU_UP},           {"Down", INPUT_MENU_DOWN},     {"Left", INPUT_MENU_LEFT},
        {"Right", INPUT_MENU_RIGHT},     {"Validate", INPUT_MENU_VALIDATE}, {"Cancel", INPUT_MENU_CANCEL},
        {"Secondary", INPUT_MENU_SECONDARY},
        {"Pause", INPUT_MENU_PAUSE},     {"Y", INPUT_MENU_Y},           {"Exit", INPUT_MENU_EXIT},
        {"Debug", INPUT_MENU_DEBUG},
    };
    // The match is exact, including case: "Up" is found, "up" is not.
    for (const auto& [pName, uEvent] : s_aNames) {
        if (sName == pName)
            return uEvent;
    }
    return 0;
}

int ScriptedInputSource::LoadFile(const std::string& sPath)
{
    // Emptied before the read, so a file that fails to open does not leave the previous script's
    // lines to be played.
    m_aLines.clear();
    std::string sText;
    if (!Core::DiskFile::ReadWhole(sPath, sText)) {
        QMU_LOG(Core::LOG_ERROR, 0, "%s: cannot open the input script", sPath.c_str());
        return 0x10000;
    }
    // The count of damaged lines is not passed on: a file that opens gives 0 even if some of its
    // lines were skipped.
    Parse(sText, sPath);
    return 0;
}

int ScriptedInputSource::Parse(const std::string& sText, const std::string& sName)
{
    int iDamaged = 0;
    Core::WordLineReader reader(sText);
    std::vector<std::string> aFields;
    while (reader.NextWords(aFields)) {
        ScriptedInputLine line;
        line.iSourceLine = reader.GetLineNumber();
        long long llFrame = 0;
        bool bGood = ParseInteger(aFields[0], 0, 0xFFFFFFFFll, llFrame);
        line.uFrame = static_cast<uint32_t>(llFrame);
        // A "type" with no text after it has only two words, so it falls through to the event
        // branch and is refused there by the field count.
        if (bGood && aFields.size() >= 3 && aFields[1] == "type") {
            // the text runs to the end of the line (its comment off), blanks inside kept
            const std::string& sLine = reader.GetLine();
            // The frame field has already parsed as a number and cannot contain "type", so the
            // first match is the keyword itself.
            const size_t uWord = sLine.find("type");
            line.bText = uWord != std::string::npos && ParseTypedText(sLine.substr(uWord + 4), line.sText);
            bGood = line.bText;
        } else if (bGood && aFields.size() >= 2 && aFields[1] == "control") {
            long long llFamily = 0, llControl = 0;
            line.bControl = true;
            // The family must be a single bit: 4 & 3 is 0 and passes, while 6 & 5 is 4, so a mask
            // of two families is refused.
            bGood = aFields.size() == 5 && ParseInteger(aFields[2], 1, 128, llFamily) && (llFamily & (llFamily - 1)) == 0 &&
                    ParseInteger(aFields[3], 0, kMaxControls - 1, llControl) && ParseValue(aFields[4], line.iValue);
            line.iFamily = static_cast<int>(llFamily);
            line.iControl = static_cast<int>(llControl);
        } else if (bGood) {
            long long llPlayer = 0;
            // Without a fourth field llPlayer stays 0, so the event goes to the first player.
            bGood = (aFields.size() == 3 || aFields.size() == 4) && ParseEvent(aFields[1], line.uEvent) &&
                    ParseValue(aFields[2], line.iValue) &&
                    (aFields.size() == 3 || ParseInteger(aFields[3], 0, kMaxPlayers - 1, llPlayer));
            line.iPlayer = static_cast<int>(llPlayer);
        }
        if (!bGood) {
            ++iDamaged;
            QMU_LOG(Core::LOG_WARNING, 0, "%s:%d: bad input line skipped: %s", sName.c_str(), line.iSourceLine,
                    reader.GetLine().c_str());
            continue;
        }
        m_aLines.push_back(line);
    }
    // Stable, so lines of the same frame keep their order in the text; when two of them set the
    // same input, the later one is applied last.
    std::stable_sort(m_aLines.begin(), m_aLines.end(),
                     [](const ScriptedInputLine& a, const ScriptedInputLine& b) { return a.uFrame < b.uFrame; });
    return iDamaged;
}

void ScriptedInputSource::Apply(uint32_t uFrame, InputManager& manager) const
{
    // Finds the first line at or after uFrame. With lines at frames 5, 5 and 9, frame 5 sends two
    // lines; frame 7 lands on the line for 9, and the loop's equality test sends nothing. Nothing
    // is consumed, so a second call for a frame sends its lines again, and the lines of a frame
    // that is never asked for are not sent.
    auto it = std::lower_bound(m_aLines.begin(), m_aLines.end(), uFrame,
                               [](const ScriptedInputLine& line, uint32_t f) { return line.uFrame < f; });
    for (; it != m_aLines.end() && it->uFrame == uFrame; ++it) {
        if (it->bText)
            manager.TypeText(it->sText);
        else if (it->bControl)
            manager.InjectControl(it->iFamily, it->iControl, it->iValue);
        else
            manager.InjectEvent(it->uEvent, it->iValue, it->iPlayer);
    }
}

// The sort puts the highest frame at the back. A script with lines only on frame 0 also gives 0,
// so IsEmpty is what tells the two apart.
uint32_t ScriptedInputSource::GetLastFrame() const { return m_aLines.empty() ? 0 : m_aLines.back().uFrame; }

} // namespace Brenmor::Input
