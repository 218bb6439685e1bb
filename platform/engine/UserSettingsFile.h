#pragma once
// The user's settings file "UserSettings.cfg": Lua text in the user's folder that
// overrides the configuration tables "Engine" and "UserSettings". It is outside input:
// it only ever runs in the configuration sandbox, a file that does not run (syntax
// error, forbidden call, endless loop, runaway memory) is logged and changes nothing,
// and it is replaced atomically so a reader never sees half of it.
#include <string>

namespace Brenmor::Game {

class GameEngine;

class UserSettingsFile {
public:
    static constexpr int kOk = 0;
    static constexpr int kFailure = 0x10000;
    static constexpr const char* kFileName = "UserSettings.cfg";
    // Larger files are refused: the settings are a few kilobytes of text.
    static constexpr size_t kMaxFileSize = 1u << 20; // bytes

    // The host path: the engine's user settings path, "\" and the file name, with the
    // separators the host uses. Empty without a game-engine object or a user folder.
    static std::string GetHostPath(const GameEngine& engine);
    static std::string GetHostPath();

    // The whole file, byte for byte. A missing file gives empty text and kOk; a file that
    // exists but cannot be read, or is too large, is logged and gives kFailure.
    static int Read(const std::string& sHostPath, std::string& sText);
    // Replaces the file with the text (temporary file beside it, then a rename); logged
    // and kFailure when it cannot be written, the old file then being left as it was.
    static int Write(const std::string& sHostPath, const std::string& sText);

    // Start-up, right after the built-in configuration has run: runs the user's file in
    // the sandbox over the globals "Engine" and "UserSettings" (a missing file is fine),
    // then sets the video device, renderer and crowd manager from the configuration.
    // kFailure when the file exists but was refused; the defaults then stand.
    static int RunAtStartUp(const GameEngine& engine);
};

} // namespace Brenmor::Game
