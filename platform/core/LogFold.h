#pragma once
// The repeat fold of the log's text outputs (the log file and stderr; Log.h), and what the
// program asks of the log file at its end.
//
// Lines of one shape (level, function and message alike but for their numbers;
// LogLineShape) are held back:
// - when more than kLogRepeatWindowLines of them come within kLogRepeatWindowSeconds of the
//   log's clock (a flood, say refusals of a peer's messages): held until a window comes
//   that is not flooded;
// - when more than kLogStillLines come in a row, each the same as the one before but for one
//   number at most (a clock or a counter ticking on an idle screen): held until a line of
//   the shape changes more.
// Held lines are counted in summary lines, "... repeated K times (numbers aside), not shown;
// the last: <line>", once the hold has reached 10, 20, 40 ... lines (a hold that lasts adds
// lines with the logarithm of its length), when it ends, and when the log is flushed or
// closes. A run's log thus stays bounded whatever a peer or an idle screen makes the game
// say over and over. Sinks (LogCapture) still receive every message.
#include <cstddef>
#include <string>
#include <string_view>

namespace Brenmor::Core {

// Lines of one shape written within one window.
inline constexpr unsigned kLogRepeatWindowLines = 100;
// The window's length, in seconds of the log's clock.
inline constexpr double kLogRepeatWindowSeconds = 10.0;
// Lines in a row alike but for one number that are written before the rest is held.
inline constexpr unsigned kLogStillLines = 30;
// The held count of a hold's first summary (then twice as many each time).
inline constexpr unsigned kLogFirstSummaryLines = 10;
// Shapes followed at once; the one seen least recently makes room.
inline constexpr size_t kLogRepeatShapes = 512;

// The shape of a line: each number (digits, with single '.', ':' or ',' between digits, and a
// sign that follows no letter or digit) replaced by '#'.
std::string LogLineShape(std::string_view text);

// The log's clock, in seconds: the engine's frame loop sets it from the game clock each
// frame, so the fold's windows are game time and two runs with the same inputs fold alike.
// A clock set back starts a new window. Any thread.
void SetLogClock(double dSeconds);

// Why the log file stopped being written ("" while it is written or when there is none): a
// write that failed (a full disk) closes the file, says so once on stderr, and is kept here
// for the program's exit status.
std::string GetLogFileError();

} // namespace Brenmor::Core
