// The car state with a built car on the test stage: what the local car sends, and a remote
// car following the states its driver's machine sends.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/network/QorRPC.h"
#include "game/network/QorRPCMessages.h"
#include "game/race/QorRaceManager.h"
#include "game/vehicle/QorVehicle.h"
#include "platform/online/peer/BitStream.h"
#include "runtime/online/RaknetNetworkManager.h"
#include "runtime/racing/vehicle/Va2BuiltCar.h"
#include "support/MakeRaceManager.h"

using namespace Brenmor;

namespace {

class CarRpc : public QorRPC {
public:
    using QorRPC::QorRPC;
    std::vector<std::vector<uint8_t>> frames;
    std::vector<RakNet::PacketReliability> reliabilities;
    std::vector<char> channels;
    uint32_t uNow = 10000;

protected:
    uint32_t SendFrame(const RakNet::BitStream& frame, RakNet::PacketPriority, RakNet::PacketReliability eReliability,
                       char cChannel, const RakNet::AddressOrGUID&, bool) override
    {
        frames.emplace_back(frame.GetData(), frame.GetData() + frame.GetNumberOfBytesUsed());
        reliabilities.push_back(eReliability);
        channels.push_back(cChannel);
        return 1;
    }
    uint32_t Now() const override { return uNow; }
    int LocalSlot() const override { return 1; }
};

class QorRPCCarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestSupport::ResetOnSampleData();
        m_pRaces = TestSupport::MakeRaceManager();
        m_pCar = m_built.AddToCar<QorVehicle>();
        ASSERT_EQ(m_built.Start(), 0);
        m_pCar->m_pRigidBody = m_built.m_pBody;
        m_pCar->m_pVehicleSDK = m_built.m_pSDK;
        m_pCar->m_iNetworkIndex = 2;
        m_pRaces->m_aVehicles = {m_pCar};
        m_manager.GetLobbySlot(2).guid = RakNet::RakNetGUID(1002);
    }
    void TearDown() override
    {
        if (m_pRaces)
            m_pRaces->m_aVehicles.clear();
        m_pRaces = nullptr;
    }

    void Deliver(const std::vector<uint8_t>& frame)
    {
        std::vector<uint8_t> bytes = frame;
        RakNet::Packet packet;
        packet.guid = RakNet::RakNetGUID(1002);
        packet.data = bytes.data();
        packet.length = static_cast<unsigned>(bytes.size());
        packet.bitSize = packet.length * 8;
        m_rpc.OnReceive(&packet);
    }

    // The frame of a state of slot 2 at (0, y, 0.75) moving along -Y, stamped with the time.
    static std::vector<uint8_t> StateAt(float fY, uint32_t uTime)
    {
        QorRPCMessages::VehicleState state;
        state.uSlot = 2;
        state.afPosition[1] = fY;
        state.afPosition[2] = 0.75f;
        state.afLinearVelocity[1] = -10.f;
        state.fThrottle = 0.6f;
        state.uGear = 3;
        RakNet::BitStream payload;
        QorRPCMessages::WriteVehicleState(payload, state);
        RakNet::BitStream frame;
        QorRPC::BuildFrame(QorRPC::MSG_VehicleState, payload, uTime, frame);
        return std::vector<uint8_t>(frame.GetData(), frame.GetData() + frame.GetNumberOfBytesUsed());
    }

    Math::Vector3 BodyPosition() const { return m_built.Chassis()->GetGlobalPosition(); }

    StrongPtr<QorRaceManager> m_pRaces;
    Va2Test::BuiltCar m_built{"NetCar"};
    QorVehicle* m_pCar = nullptr;
    Network::RaknetNetworkManager m_manager;
    CarRpc m_rpc{&m_manager};
};

TEST_F(QorRPCCarTest, LocalCarSendsItsStateOnce)
{
    m_pCar->m_control = Va2ControlKind(Va2ControlKind::Human);
    m_pCar->m_bTeleported = true;
    m_built.Run(60, 1.f);
    const Math::Vector3 position = BodyPosition();
    m_rpc.SendVehicleState(&m_manager, RakNet::AddressOrGUID(), 2);
    m_rpc.SendVehicleState(&m_manager, RakNet::AddressOrGUID(), 5); // no car in that slot
    ASSERT_EQ(m_rpc.frames.size(), 1u);
    const std::vector<uint8_t> frame = m_rpc.frames[0]; // a copy: more frames follow
    EXPECT_EQ(frame.size(), 40u);
    EXPECT_EQ(frame[0], 27);
    EXPECT_EQ(frame[5], 134);
    // the state with the teleport must arrive: reliably, on the states' channel
    EXPECT_EQ(m_rpc.reliabilities[0], RakNet::RELIABLE_ORDERED);
    EXPECT_EQ(m_rpc.channels[0], 2);
    EXPECT_FALSE(m_pCar->m_bTeleported); // sent once
    // the states after it may be lost: each is made good by the next
    m_rpc.SendVehicleState(&m_manager, RakNet::AddressOrGUID(), 2);
    ASSERT_EQ(m_rpc.frames.size(), 2u);
    EXPECT_EQ(m_rpc.reliabilities[1], RakNet::UNRELIABLE_SEQUENCED);
    EXPECT_EQ(m_rpc.channels[1], 2);

    RakNet::BitStream payload(frame.data() + 6, static_cast<unsigned>(frame.size() - 6), true);
    QorRPCMessages::VehicleState state;
    ASSERT_TRUE(QorRPCMessages::ReadVehicleState(payload, state));
    EXPECT_EQ(state.uSlot, 2);
    EXPECT_TRUE(state.bTeleported);
    const float fTolerance = position.Length() * 1e-4f + 1e-3f; // 16-bit direction
    EXPECT_NEAR(state.afPosition[0], position.x, fTolerance);
    EXPECT_NEAR(state.afPosition[1], position.y, fTolerance);
    EXPECT_NEAR(state.afPosition[2], position.z, fTolerance);
    EXPECT_FLOAT_EQ(state.fThrottle, 1.f);
}

TEST_F(QorRPCCarTest, RemoteCarFollowsTheStatesItsDriverSends)
{
    m_pCar->m_control = Va2ControlKind(Va2ControlKind::Network);
    const Math::Vector3 start = BodyPosition();
    Deliver(StateAt(start.y - 10.f, 10000));
    m_rpc.ApplyRemoteState(0.016f, 2);
    EXPECT_EQ(BodyPosition(), start); // one state: nothing to replay yet

    // 15 states a second of a car 10 m ahead going 10 m/s; 60 frames a second for 1.5 s
    float fFirstGap = -1.f;
    for (int iFrame = 1; iFrame <= 90; ++iFrame) {
        m_rpc.uNow = 10000 + static_cast<uint32_t>(iFrame * 1000 / 60);
        if (iFrame % 4 == 0)
            Deliver(StateAt(start.y - 10.f - 10.f * (m_rpc.uNow - 10000) / 1000.f, m_rpc.uNow));
        m_rpc.ApplyRemoteState(1.f / 60.f, 2);
        if (iFrame == 8) // the replay has just begun: still far from the first state
            fFirstGap = std::fabs(BodyPosition().y - (start.y - 10.f));
    }
    const float fTargetY = start.y - 10.f - 10.f * 1.5f; // where the newest state says, 1.5 s on
    EXPECT_GT(fFirstGap, 5.f);
    EXPECT_LT(std::fabs(BodyPosition().y - fTargetY), 5.f); // pulled most of the way, a little behind
    EXPECT_LT(BodyPosition().y, start.y - 10.f);
    const Math::Vector3 velocity = m_built.Chassis()->GetLinearVelocity();
    EXPECT_NEAR(velocity.y, -10.f, 0.01f);
    // the driver's inputs reach the drive
    const Vehicle::PxVehicleDriveDynData& drive = m_built.Vehicle()->mDriveDynData;
    EXPECT_FLOAT_EQ(drive.getAnalogInput(Vehicle::eANALOG_INPUT_ACCEL), 9.f / 15.f);
    EXPECT_EQ(drive.getTargetGear(), 3u);
}

TEST_F(QorRPCCarTest, ACarOutOfPlayOnlyBrakes)
{
    m_pCar->m_control = Va2ControlKind(Va2ControlKind::Network);
    m_pCar->m_bInactive = true;
    Deliver(StateAt(-5.f, 10000));
    Deliver(StateAt(-6.f, 10066));
    m_rpc.uNow = 10100;
    m_rpc.ApplyRemoteState(0.016f, 2);
    const Vehicle::PxVehicleDriveDynData& drive = m_built.Vehicle()->mDriveDynData;
    EXPECT_FLOAT_EQ(drive.getAnalogInput(Vehicle::eANALOG_INPUT_ACCEL), 0.f);
    EXPECT_FLOAT_EQ(drive.getAnalogInput(Vehicle::eANALOG_INPUT_BRAKE), 1.f);
}

} // namespace
