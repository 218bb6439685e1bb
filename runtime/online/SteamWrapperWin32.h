#pragma once
// The platform's service wrapper. Its constructor makes and starts the platform-service
// manager when none exists; its destructor shuts the service down and deletes the manager.
#include "platform/online/SteamWrapper.h"

class SteamWrapperWin32 : public Brenmor::Game::SteamWrapper {
public:
    SteamWrapperWin32();
    ~SteamWrapperWin32() override;

    // The manager exists and the service started.
    bool IsStarted() const override;
};
