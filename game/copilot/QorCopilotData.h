#pragma once
// Pace notes: one element per note the co-driver can call, with the voice samples played
// in order, the HUD sign of each part and a text per sign. The race manager keeps the
// loaded table here; the co-driver triggers choose their notes by name from it.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/core/StringId.h"
#include "platform/object/ValueTypes.h"

namespace Brenmor::Core {
class LuaObject;
}

struct QorCopilotData {
    // Each list starts empty, so a table may give a note by its name alone.
    std::string sName{};
    std::vector<std::string> sounds{}; // voice samples, played in order
    std::vector<std::string> signs{};  // HUD sign skins, one per part of the note
    std::vector<std::string> texts{};  // one per sign

    // One note of a pace-note factory file: the arrays "Sounds", "Signs" and "Texts" (a
    // missing array reads as empty). False at the first entry that is no text; the
    // arrays read before it stay filled.
    bool Build(const Brenmor::Core::LuaObject& table, const Brenmor::StringId& name);
};

class QorPaceNoteTable {
public:
    // Name of the element that means silence.
    static constexpr const char* kNoneName = "_None";

    static QorPaceNoteTable& GetInstance();

    // Replaces the elements; the choice list follows (choices keep their positions).
    void SetElements(std::vector<QorCopilotData> elements);
    const std::vector<QorCopilotData>& GetElements() const { return m_elements; }
    // The element at a choice position; null past the end.
    const QorCopilotData* GetElement(size_t uIndex) const
    {
        return uIndex < m_elements.size() ? &m_elements[uIndex] : nullptr;
    }
    // The element names as a choice list for the editor and the levels.
    const Brenmor::Core::DynamicStringEnumeration* GetNames() const { return &m_names; }

private:
    std::vector<QorCopilotData> m_elements;
    Brenmor::Core::DynamicStringEnumeration m_names;
};
