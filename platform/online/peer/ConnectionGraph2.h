#pragma once
// Attached beside the mesh plug-in so that the set of plug-ins matches on every peer; this
// game never asks it anything, so it only passes packets on.
#include "platform/online/peer/PluginInterface2.h"

namespace RakNet {

class ConnectionGraph2 : public PluginInterface2 {
public:
    static ConnectionGraph2* GetInstance() { return new ConnectionGraph2(); }
    static void DestroyInstance(ConnectionGraph2* instance) { delete instance; }
};

} // namespace RakNet
