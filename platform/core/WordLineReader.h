#pragma once
// Reads the small line-based text formats (collision meshes, physical materials, input
// scripts): a '#' starts a comment to the end of its line, words are separated by white
// space, and lines left without a word are passed over.
#include <sstream>
#include <string>
#include <vector>

namespace Brenmor::Core {

class WordLineReader {
public:
    explicit WordLineReader(const std::string& sText) : m_input(sText) {}

    // The words of the next line that has any; false at the end of the text.
    bool NextWords(std::vector<std::string>& words);

    // 1-based number of the line last read (the last line of the text once at the end).
    int GetLineNumber() const { return m_iLineNumber; }
    // That line, without its comment.
    const std::string& GetLine() const { return m_sLine; }

private:
    std::istringstream m_input;
    std::string m_sLine;
    int m_iLineNumber = 0;
};

} // namespace Brenmor::Core
