#pragma once
// The handler's log lines carry the source place the game's log readers know it by.
#include "platform/core/Log.h"

namespace QorLeaderBoardLog {
inline constexpr const char* kPlace = "..\\Sources\\Leaderboard\\QorLeaderBoardHandler.cpp";
} // namespace QorLeaderBoardLog

#define QOR_LB_LOG(level, function, ...) \
    ::Brenmor::Core::LogFormattedMessage((level), 0, QorLeaderBoardLog::kPlace, (function), __LINE__, __VA_ARGS__)
