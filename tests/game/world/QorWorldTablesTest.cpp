// Property tables of the world components: surfaces, surface look and tunnels.
#include <gtest/gtest.h>

#include "components/PropertyTableHarness.h"
#include "game/world/QorSurfaceLevel.h"
#include "game/world/QorTunnel.h"
#include "game/world/QorWorldPhysic.h"

using namespace QorTest;
using K = Brenmor::Core::MemberValueKind;

// Two parallel blocks of ten floats, each opened by a titled category and closed by an unnamed
// one. A surface added to the world physics needs a row in both.
TEST(QorWorldPhysicTable, Properties)
{
    // Counting from 0, surface i has its friction at row 1 + i and its damping at row 13 + i: ice,
    // surface 8, is at rows 9 and 21. The lower limit 0 goes with negative input being stored as
    // zero, so "-0.5" for Ice reads back 0.
    const PropertyRow rows[] = {
        {"Surface friction", K::Category},
        {"Tarmac", K::Float, "1", 0, kOpen},
        {"Gravel", K::Float, "1", 0, kOpen},
        {"WetGravel", K::Float, "1", 0, kOpen},
        {"Mud", K::Float, "1", 0, kOpen},
        {"Grass", K::Float, "1", 0, kOpen},
        {"Sand", K::Float, "1", 0, kOpen},
        {"Snow", K::Float, "1", 0, kOpen},
        {"DeepSnow", K::Float, "1", 0, kOpen},
        {"Ice", K::Float, "1", 0, kOpen},
        {"Water", K::Float, "1", 0, kOpen},
        {"", K::Category},
        {"Surface rolling damping", K::Category},
        {"Tarmac damping", K::Float, "0", 0, kOpen},
        {"Gravel damping", K::Float, "0", 0, kOpen},
        {"WetGravel damping", K::Float, "0", 0, kOpen},
        {"Mud damping", K::Float, "0", 0, kOpen},
        {"Grass damping", K::Float, "0", 0, kOpen},
        {"Sand damping", K::Float, "0", 0, kOpen},
        {"Snow damping", K::Float, "0", 0, kOpen},
        {"DeepSnow damping", K::Float, "0", 0, kOpen},
        {"Ice damping", K::Float, "0", 0, kOpen},
        {"Water damping", K::Float, "0", 0, kOpen},
        {"", K::Category},
    };
    // The string has one character per row, 24 in all, with a dash at each of the four category
    // rows; adding or moving a row means changing both together.
    CheckPropertyTable<QorWorldPhysic>(rows, PropertyTableOptions<QorWorldPhysic>{.pForms = "-aaaaaaaaaa--aaaaaaaaaa-"});
}

// Each row reaches its own surface; the newest world physics is the level's.
TEST(QorWorldPhysicTable, RowsMapToTheirSurfaceAndTheNewestIsTheInstance)
{
    // Declared before the components so that it is destroyed after them: they are built on an
    // actor this factory made.
    Brenmor::GameServices::ObjectFactory factory;
    Brenmor::GameServices::Actor* pActor = factory.CreateActor(StringId("World"));
    Brenmor::GameServices::CreationDesc desc;
    QorWorldPhysic first(*pActor, desc);
    {
        // Built while the first is still alive, so the instance pointer has to move to the
        // newcomer.
        QorWorldPhysic second(*pActor, desc);
        EXPECT_EQ(Va2WorldPhysic::s_pInstance, &second);
        EXPECT_EQ(second.GetOrder(), -1);
        // Values go in by property name and come out by surface index, which catches a row bound
        // to the wrong member.
        EXPECT_EQ(second.SetPropertyFromText(StringId("Gravel damping"), "0.25"), 0);
        EXPECT_EQ(second.SetPropertyFromText(StringId("Ice"), "0.05"), 0);
        EXPECT_EQ(second.GetSurfaceRollingDamping(QorSurfaceTypes::GRAVEL), 0.25f);
        EXPECT_EQ(second.GetSurfaceFriction(QorSurfaceTypes::ICE), 0.05f);
        // Water was not written, so it must still hold the default 1.
        EXPECT_EQ(second.GetSurfaceFriction(QorSurfaceTypes::WATER), 1.f);
        EXPECT_EQ(second.GetSurfaceCount(), 10);
    }
    // The instance pointer is cleared when its holder goes, not handed back to the first one,
    // which still exists here.
    EXPECT_EQ(Va2WorldPhysic::s_pInstance, nullptr);
}

TEST(QorSurfaceLevelTable, Properties)
{
    // The enum's default is given by its name, the colours as four numbers in one text.
    const PropertyRow rows[] = {
        {"OffRoad Surface", K::GenericStringEnum, "TARMAC"},
        {"Grass Color", K::Color, "0 1 0 1"},
        {"Max Coat Dirt Time", K::Float, "60"},
        {"Smoke FX Color", K::Color, "0.8 0.5 0.3 1"},
        {"Smoke Density", K::Float, "1"},
    };
    CheckPropertyTable<QorSurfaceLevel>(rows, PropertyTableOptions<QorSurfaceLevel>{.pForms = "affff"});
}

TEST(QorTunnelTable, Properties)
{
    // Both lists start empty; the tunnel pairs their entries by index, so a start needs its end at
    // the same place.
    const PropertyRow rows[] = {
        {"Tunnel Portal Start", K::EntityPropertyVector, ""},
        {"Tunnel Portal End", K::EntityPropertyVector, ""},
    };
    CheckPropertyTable<QorTunnel>(rows, PropertyTableOptions<QorTunnel>{.pForms = "ff"});
    // The portal has only the engine component's table and updates last.
    CheckPropertyTable<QorTunnelPortal>(std::span<const PropertyRow>());
    Brenmor::GameServices::ObjectFactory factory;
    Brenmor::GameServices::CreationDesc desc;
    QorTunnelPortal portal(*factory.CreateActor(StringId("Portal")), desc);
    EXPECT_EQ(portal.GetOrder(), 1000);
    EXPECT_EQ(Brenmor::Core::TypeInfoTraits<QorTunnelPortal>::GetTypeInfo()->GetMemberMap(), nullptr);
}
