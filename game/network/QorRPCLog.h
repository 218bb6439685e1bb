#pragma once
// The race messages' log line: level 0 on the plug-in's channel, the network prefix and the
// message marks every send and receive line carries.
#include "game/network/QorRPC.h"
#include "platform/core/Log.h"

#define QOR_RPC_LOG(function, ...)                                                                                  \
    QMU_LOG_FN(::Brenmor::Core::LOG_INFO, QorRPC::kLogChannel, function, "[*** Network ***] ++++++++ " __VA_ARGS__)
