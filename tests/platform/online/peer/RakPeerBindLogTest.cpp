// How loudly the peer reports a port it cannot bind: a port another game holds is routine (the
// session tries the next one), an address this machine does not have is a real fault.
#include "platform/online/peer/RakPeerInterface.h"

#include <gtest/gtest.h>

#include "PeerHarness.h"

#include "platform/core/Log.h"

using namespace RakNet;
using Brenmor::Core::LOG_INFO;
using Brenmor::Core::LOG_WARNING;

TEST(RakPeerBindLog, APortInUseIsAnInfoLineNotAWarning)
{
    PeerTest::Peer holder;
    ASSERT_EQ(holder.StartupResult(), RAKNET_STARTED);

    RakPeerInterface* pSecond = RakPeerInterface::GetInstance();
    SocketDescriptor same(holder.Port(), "");
    Brenmor::Core::LogCapture log;
    EXPECT_EQ(pSecond->Startup(7, &same, 1), SOCKET_PORT_ALREADY_IN_USE);
    RakPeerInterface::DestroyInstance(pSecond);

    EXPECT_TRUE(log.Contains("cannot bind UDP port", LOG_INFO));
    EXPECT_FALSE(log.Contains("cannot bind UDP port", LOG_WARNING));
}

TEST(RakPeerBindLog, AnAddressThisMachineLacksIsAWarning)
{
    RakPeerInterface* pPeer = RakPeerInterface::GetInstance();
    // 192.0.2.0/24 is reserved for documentation: no interface has it, so the bind fails.
    SocketDescriptor foreign(0, "192.0.2.1");
    Brenmor::Core::LogCapture log;
    EXPECT_EQ(pPeer->Startup(7, &foreign, 1), SOCKET_FAILED_TO_BIND);
    RakPeerInterface::DestroyInstance(pPeer);

    EXPECT_TRUE(log.Contains("cannot bind UDP port", LOG_WARNING));
}
