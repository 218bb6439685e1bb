#pragma once
// A network session for the tests: always active, its slots by index (a missing index is a
// player who left), the local one among them.
#include <map>

#include "platform/online/NetworkManager.h"

namespace TestSupport {

class SlotSession : public Brenmor::Game::NetworkManager {
public:
    bool IsSessionActive() const override { return true; }
    int GetLocalSlotIndex() const override { return m_iLocal; }
    const Slot* GetSlot(int iIndex) const override
    {
        const auto it = m_slots.find(iIndex);
        return it != m_slots.end() ? &it->second : nullptr;
    }

    int m_iLocal = 0;
    std::map<int, Slot> m_slots;
};

} // namespace TestSupport
