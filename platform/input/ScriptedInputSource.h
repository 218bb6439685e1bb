#pragma once
// Scripted input: a text file of timed input changes that drives a headless run
// (the program's --input option). Format in docs/input-script.md:
//   <frame> <event> <value> [player]
//   <frame> control <family> <code> <value>
//   <frame> type <text>
// A value holds until a later line changes it. Damaged lines are logged with the file
// name and line number and skipped.
#include <cstdint>
#include <string>
#include <vector>

namespace Brenmor::Input {

class InputManager;

struct ScriptedInputLine {
    uint32_t uFrame = 0;
    bool bControl = false;  // false: an event line; true: a control line
    bool bText = false;     // a type line: sText is typed (bControl false)
    std::u16string sText;   // type lines
    uint32_t uEvent = 0;    // event lines
    int iPlayer = 0;        // event lines
    int iFamily = 0;        // control lines
    int iControl = 0;       // control lines
    int32_t iValue = 0;
    int iSourceLine = 0;    // line number in the file, for messages
};

class ScriptedInputSource {
public:
    // Reads a file from the host file system. Returns 0, or 0x10000 when the file
    // cannot be opened (then the source is empty).
    int LoadFile(const std::string& sPath);
    // Parses text already in memory; sName is used in messages. Returns the number of
    // damaged lines.
    int Parse(const std::string& sText, const std::string& sName);

    // Applies every line of the frame to the manager (called at the start of the frame).
    void Apply(uint32_t uFrame, InputManager& manager) const;

    const std::vector<ScriptedInputLine>& GetLines() const { return m_aLines; }
    bool IsEmpty() const { return m_aLines.empty(); }
    // Last frame that has a line (0 when empty).
    uint32_t GetLastFrame() const;
    void Clear() { m_aLines.clear(); }

private:
    std::vector<ScriptedInputLine> m_aLines;  // sorted by frame, file order within a frame
};

// The text of a type line from what follows the word "type" (comment taken off): the blanks
// around it go, "\\b" is the erase key and "\\\\" a backslash. False for an empty text, another
// escape or bytes that are not UTF-8.
bool ParseTypedText(const std::string& sRaw, std::u16string& sOut);

// Event names the script accepts besides numbers (menu inputs); 0 when unknown.
uint32_t FindInputEventByName(const std::string& sName);

} // namespace Brenmor::Input
