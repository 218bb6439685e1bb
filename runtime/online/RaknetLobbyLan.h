#pragma once
// The lobby driver of a LAN session. There is no lobby service: the driver answers the
// session manager's lobby requests itself. A host makes its room visible by setting the
// peer's offline ping response to the game id; a joining peer pings the discovery address
// on every port of the session's range, 0.2 s apart, and connects to the first peer whose
// answer carries the same text. When no host answers (or the one that did cannot be
// reached), the joining peer creates a public room itself.
#include <string>

#include "platform/online/peer/RakNetTypes.h"
#include "runtime/online/RaknetLobbyGeneric.h"

namespace Brenmor::Network {

class RaknetLobbyLan : public RaknetLobbyGeneric {
public:
    static constexpr const char* kGameId = "QOR5 PC";
    static constexpr float kPingInterval = 0.2f;  // s between two ports of the scan
    static constexpr float kScanEndWait = 0.5f;   // s after the last ping before creating a room

    explicit RaknetLobbyLan(RaknetNetworkManager* pManager);

    void Startup() override;
    void Update(float fFrameTime) override;
    void OnUnconnectedPong(const RakNet::Packet& packet) override;
    // The scan is the search: one room to try.
    bool SearchRooms() override;
    bool LockRoom() override;
    bool UnlockRoom() override;

    // The ping response and the expected answer: the game id and both extra texts.
    std::string GetPingText() const;
    void SetExtraTexts(const std::string& sFirst, const std::string& sSecond);
    unsigned GetScanPort() const { return m_uScanPort; }
    float GetScanTimer() const { return m_fScanTimer; }

private:
    void UpdateScan(float fFrameTime);

    std::string m_sFirstText;
    std::string m_sSecondText;
    unsigned m_uScanPort = 0;   // next port pinged; past the range's last once the scan ran
    float m_fScanTimer = 0.f;   // s
    RakNet::SystemAddress m_answered;   // the room whose answer was last taken up
    bool m_bWaitingForRoom = false;     // the scan waits for the connection to it
};

} // namespace Brenmor::Network
