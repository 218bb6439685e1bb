// Physics text files: numbers are decimal even with leading zeros (flag words also 0x
// hexadecimal), and a rejected file leaves nothing behind.
#include <gtest/gtest.h>

#include <string>

#include "platform/physics/CollisionMesh.h"
#include "platform/physics/PhysicalMaterial.h"

using namespace Brenmor;
using namespace Brenmor::Physics;

TEST(PhysicsFileNumberTest, LeadingZerosAreDecimal)
{
    // Read as octal, 010 would give 8 and 011 would give 9, so the flags, vertex count and index
    // checked below each tell the two bases apart.
    std::string text = "qormesh 1\nmaterials 1\nmaterial NumberTest_Mesh 1 0 010\nvertices 011\n";
    // Points (i, i * i, 0) lie on a parabola, so no three are in line and triangle 0, 1, 10 has a
    // real area.
    for (int i = 0; i < 11; ++i)
        text += std::to_string(i) + " " + std::to_string(i * i) + " 0\n";
    text += "triangles 01\n0 1 010 0\n";
    const auto pMesh = CollisionMesh::Parse(text, "zeros");
    ASSERT_TRUE(pMesh);
    EXPECT_EQ(pMesh->GetVertexCount(), 11u);
    ASSERT_EQ(pMesh->GetIndices().size(), 3u);
    EXPECT_EQ(pMesh->GetIndices()[2], 10u);
    EXPECT_EQ(pMesh->GetMaterials()[0]->GetFlags() & 0xFFu, 10u);

    // Octal 020 would be 16, not 20.
    PhysicalMaterial* pMaterial =
        GetPhysicalMaterialManager()->Parse("qormaterial 1\nname NumberTest_File\nflags 020\n", "zeros.pmc", "x");
    ASSERT_NE(pMaterial, nullptr);
    EXPECT_EQ(pMaterial->GetFlags() & 0xFFu, 20u);
    // The prefix has a capital X; the value expected is 32.
    PhysicalMaterial* pHex =
        GetPhysicalMaterialManager()->Parse("qormaterial 1\nname NumberTest_Hex\nflags 0X20\n", "hex.pmc", "x");
    ASSERT_NE(pHex, nullptr);
    EXPECT_EQ(pHex->GetFlags() & 0xFFu, 0x20u);
}

TEST(CollisionMeshFileTest, ARejectedFileCreatesNoMaterial)
{
    // Three vertices are declared but the text ends after two, when the material's line is already
    // complete.
    const char* kText = "qormesh 1\nmaterials 1\nmaterial MeshTest_Orphan 0.7 0\nvertices 3\n0 0 0\n1 0 0\n";
    EXPECT_EQ(CollisionMesh::Parse(kText, "truncated"), nullptr);
    // The lookup is by name, so no other test may register this one.
    EXPECT_EQ(GetPhysicalMaterialManager()->Find("MeshTest_Orphan"), nullptr);
}
