#pragma once
// Shared pieces of the session tests: a session manager that opens its inner steps and
// counts its car-state sends, a callback table whose entries count their calls, and a
// callback that runs a function.
#include <array>
#include <functional>

#include "platform/core/Callback.h"
#include "runtime/online/RaknetNetworkManager.h"

namespace NetworkTest {

class FnCallback : public Brenmor::CallbackBase {
public:
    explicit FnCallback(std::function<void()> fn) : m_fn(std::move(fn)) {}
    int Invoke() override
    {
        m_fn();
        return 0;
    }

private:
    std::function<void()> m_fn;
};

inline Brenmor::CallbackPtr MakeCallback(std::function<void()> fn) { return Brenmor::CallbackPtr(new FnCallback(std::move(fn))); }

// 21 entries; entry n counts into aCounts[n].
struct CallbackTable {
    std::array<int, Brenmor::Network::RaknetNetworkManager::kCallbackCount> aCounts{};
    std::array<Brenmor::CallbackPtr, Brenmor::Network::RaknetNetworkManager::kCallbackCount> aTable{};
    CallbackTable()
    {
        for (size_t i = 0; i < aTable.size(); ++i)
            aTable[i] = MakeCallback([this, i] { ++aCounts[i]; });
    }
};

class TestSessionManager : public Brenmor::Network::RaknetNetworkManager {
public:
    using RaknetNetworkManager::ProcessRPC;
    using RaknetNetworkManager::RunStateHandler;
    using RaknetNetworkManager::SetLobbyDriver;
    using RaknetNetworkManager::UpdateTimeOut;
    using RaknetNetworkManager::UpdateVehicleStates;

    void SendVehicleStates() override { ++iVehicleStateSends; }
    int iVehicleStateSends = 0;
};

} // namespace NetworkTest
