#pragma once
// Log lines of the session manager: level 0 (warnings for refused input), channel 0, the
// manager's qualified operation name, texts opening with the network marker.
#include "platform/core/Log.h"

#define NET_LOG(operation, ...)                                                                             \
    QMU_LOG_FN(::Brenmor::Core::LOG_INFO, 0, "Brenmor::Network::RaknetNetworkManager::" operation, \
               "[*** Network ***] " __VA_ARGS__)
#define NET_WARN(operation, ...)                                                                               \
    QMU_LOG_FN(::Brenmor::Core::LOG_WARNING, 0, "Brenmor::Network::RaknetNetworkManager::" operation, \
               "[*** Network ***] " __VA_ARGS__)
