// Breakable hits in a network race: a collision of the car driven on this machine tells the
// other players (car slot, side, amount) so their copies break alike; a remote copy's
// collisions and the hits it is told about are never sent back.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/engine/GameEngine.h"
#include "platform/online/NetworkManager.h"
#include "platform/physics/CollisionInfo.h"
#include "runtime/racing/vehicle/Va2BreakablesCar.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"
#include "runtime/racing/vehicle/Va2VehicleBreakables.h"

using namespace Brenmor;

namespace {

struct SentHit {
    int iSlot;
    int iPosition;
    float fForce;
};

class RecordingNetwork : public Game::NetworkManager {
public:
    bool IsSessionActive() const override { return bActive; }
    int GetLocalSlotIndex() const override { return iLocalSlot; }
    void Network_RaceRPC_BreakableForce_Send(int iPlayerSlot, int iBreakable, float fForce) override
    {
        hits.push_back({iPlayerSlot, iBreakable, fForce});
    }
    bool bActive = true;
    int iLocalSlot = 0;
    std::vector<SentHit> hits;
};

class Va2BreakablesNetwork : public Va2Test::BreakablesFixture {
protected:
    // A session made after the car: the car's breakables stay switched on, as a repaired car's are.
    RecordingNetwork& StartSession(bool bActive, int iLocalSlot)
    {
        m_pEngine = std::make_unique<Game::GameEngine>();
        auto pNetwork = std::make_unique<RecordingNetwork>();
        RecordingNetwork& network = *pNetwork;
        network.bActive = bActive;
        network.iLocalSlot = iLocalSlot;
        m_pEngine->SetNetworkManager(std::move(pNetwork));
        return network;
    }
    void TearDown() override
    {
        m_pEngine.reset();
        BreakablesFixture::TearDown();
    }
    // A wall hit at the front at 50 km/h.
    void HitTheFront()
    {
        const Math::Matrix34 car = m_pCar->m_pCar->GetWorldTransform();
        GameServices::ContactPoint contact;
        contact.position = car.TransformPoint({0.f, -1.9f, 0.f});
        GameServices::CollisionInfo info;
        info.pOtherPhysicActor = m_pCar->Chassis();
        info.pContacts = &contact;
        info.uContactCount = 1;
        info.iKind = GameServices::CollisionInfo::kImpact;
        m_pBreakables->m_fSpeedKmh = 50.f;
        m_pBreakables->OnCollisionGameplay(info);
    }

    std::unique_ptr<Game::GameEngine> m_pEngine;
};

} // namespace

TEST_F(Va2BreakablesNetwork, OnlyTheCarDrivenHereSendsItsHits)
{
    struct Case {
        const char* pWhat;
        bool bSession;
        int iLocalSlot;
        int iCarSlot;
        bool bSent;
    };
    const Case cases[] = {
        {"the local car in a session", true, 3, 3, true},
        {"a remote player's copy", true, 3, 5, false},
        {"no session", false, 3, 3, false},
    };
    StartBreakables();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        RecordingNetwork& network = StartSession(c.bSession, c.iLocalSlot);
        m_pVehicle->m_iNetworkIndex = c.iCarSlot;
        HitTheFront();
        if (c.bSent) {
            ASSERT_EQ(network.hits.size(), 1u);
            EXPECT_EQ(network.hits[0].iSlot, c.iCarSlot);
            EXPECT_EQ(network.hits[0].iPosition, static_cast<int>(CollisionLocation::Front));
            EXPECT_FLOAT_EQ(network.hits[0].fForce, 110.f); // the damage of a hit between 30 and 60 km/h
        } else {
            EXPECT_TRUE(network.hits.empty());
        }
        m_pEngine.reset();
        m_pBreakables->RepairAllParts();
        NextFrame();
    }
}

TEST_F(Va2BreakablesNetwork, AHitToldByAnotherPlayerIsNotSentBack)
{
    StartBreakables();
    RecordingNetwork& network = StartSession(true, 3);
    m_pVehicle->m_iNetworkIndex = 3;
    // what a received hit does to the car: damage, no collision
    m_pBreakables->ApplyDamage(CollisionLocation::Front, 110.f, false);
    EXPECT_TRUE(network.hits.empty());
    EXPECT_LT(CurrentLife("Bumper_Front"), 100.f) << "the hit itself was taken";
}
