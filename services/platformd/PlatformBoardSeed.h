// The boards a service makes when it starts (qor-platformd --boards FILE): the game only finds
// its boards by name, so they must exist before it plays. Pure reader, for the fuzz target.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace QorPlatformd {

constexpr size_t kMaxBoardSeedBytes = 64 * 1024; // a seed file's size at most

// One board name per line; '#' starts a comment to the end of the line; blanks around a name
// and empty lines are ignored; a name given twice counts once. Names are checked as the
// service checks them (IsBoardName), and there are at most kMaxBoards. False with sError
// ("line N: ...") at the first bad line, out then untouched.
bool ReadBoardSeed(std::string_view text, std::vector<std::string>& out, std::string& sError);

} // namespace QorPlatformd
