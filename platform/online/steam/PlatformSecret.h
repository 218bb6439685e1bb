#pragma once
// The player's secret for the platform service: made at random the first time this user
// folder signs in, kept in a file of the folder readable by its owner only, and sent with
// every sign-in. The service keeps the secret of each name from its first sign-in and refuses
// a sign-in without it. Never logged.
#include <string>

namespace Brenmor::Platform {

inline constexpr size_t kSecretFileBytes = 64; // 32 random bytes as hexadecimal digits

// The secret kept in sPath, or a new one written there first (whole or not at all: a new file
// beside it, synced, then renamed over; a missing folder is made, owner-only). Empty, with the reason in sError, when the file is
// unreadable or damaged or the new one cannot be written; the file is then left as it was.
std::string LoadOrMakeSecret(const std::string& sPath, std::string& sError);

} // namespace Brenmor::Platform
