#pragma once
// The engine's platform-service wrapper: the one object through which the game reaches the
// platform's user identity, overlay, cloud files and statistics. The game makes the
// platform's own wrapper in its CreateSteamWrapper hook and hands it to the engine's slot;
// the engine owns it until the game-engine object goes, and pumps its callbacks once a
// frame (RunCallbacks). This base is the wrapper of a build without a platform: nothing
// started, nothing changed, every question answered "none".
#include <cstdint>
#include <string>

namespace Brenmor::Game {

class SteamWrapper {
public:
    SteamWrapper() = default;
    virtual ~SteamWrapper() = default;
    SteamWrapper(const SteamWrapper&) = delete;
    SteamWrapper& operator=(const SteamWrapper&) = delete;

    // Whether the platform service started; false until a platform wrapper says otherwise.
    virtual bool IsStarted() const { return false; }
    // The user's region ("NORTHAMERICA", "JAPAN", "EUROPE") and the game's language; the
    // text is left as it was when the platform cannot tell.
    virtual void GetRegion(std::string& sRegion) const {}
    virtual void GetLanguage(std::string& sLanguage) const {}
    virtual std::string GetPersonaName() const { return {}; }
    virtual uint64_t GetUserId() const { return 0; }
    virtual void OpenOverlayWebPage(const char* pUrl) {}
    virtual void OpenOverlayUserProfile(uint64_t uUserId) {}
    virtual void OpenOverlayStore(uint32_t uAppId) {}
    virtual bool IsLoggedOn() const { return false; }
    // The friend whose invitation the game is following (0: none).
    virtual void SetInvitation(uint64_t uFriendId) { m_uInvitationFriendId = uFriendId; }
    virtual uint64_t GetInvitationFriendId() const { return m_uInvitationFriendId; }
    // Reads (bRead) or writes the cloud copy of a file: 0 done (or no cloud quota at all:
    // nothing to do), 1 failed, 3 no such file to read.
    virtual int CloudFile(const char* pName, bool bRead, void* pData, int iSize) { return 1; }
    // Hands out the platform's answers; the engine calls it once a frame.
    virtual void RunCallbacks() {}
    virtual void AddDebugMenu() {}
    // Unix seconds on the platform's clock; 0 without a platform.
    virtual uint32_t GetServerRealTime() const { return 0; }
    // A ticket other services can check, as upper-case hexadecimal; empty on failure.
    virtual std::string GetAuthSessionTicket() { return {}; }

private:
    uint64_t m_uInvitationFriendId = 0;
};

} // namespace Brenmor::Game
