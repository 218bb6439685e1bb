/*
 * Cuts comments and splits lines into words, reading on until a line yields one.
 */
#include "platform/core/WordLineReader.h"

namespace Brenmor::Core {

bool WordLineReader::NextWords(std::vector<std::string>& words)
{
    while (std::getline(m_input, m_sLine)) {
        // Lines passed over count too, so the number matches the text's own lines.
        ++m_iLineNumber;
        if (const size_t uHash = m_sLine.find('#'); uHash != std::string::npos)
            m_sLine.resize(uHash);
        std::istringstream line(m_sLine);
        words.clear();
        for (std::string sWord; line >> sWord;)
            words.push_back(sWord);
        if (!words.empty())
            return true;
    }
    return false;
}

} // namespace Brenmor::Core
