// Material stand-ins: files read into an effect and named parameters, hostile files refused
// whole with one logged error, parameters that a material does not declare left alone,
// model nodes that name materials becoming meshes that share each loaded file, and the
// light and lens-flare stand-ins keeping what is set on them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Log.h"
#include "platform/files/FileSystemController.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "platform/render/Lights.h"
#include "platform/render/Material.h"
#include "platform/render/MeshComponent.h"
#include "platform/render/ModelNodes.h"
#include "platform/render/SceneGraph.h"

using namespace Brenmor;
using Graphics::Material;

// Runs each text through ParseMaterial on a material that already has content. A refused file must
// leave that content alone and log its message, while a file that reads must replace it
// completely, so a caller never sees a half-read material.
TEST(Material, GoodLinesBecomeParametersAndAnyBadLineRefusesTheFile)
{
    struct Case {
        const char* pWhat;
        std::string sText;
        const char* pMessage; // logged error; null when the file reads
    };
    std::string sMany, sSlots;
    for (int i = 0; i <= 64; ++i)
        sMany += "FLOAT P" + std::to_string(i) + " 1\n";
    for (int i = 0; i <= 8; ++i)
        sSlots += "TEXTURE T" + std::to_string(i) + " t.ptx\n";
    // Each bad text breaks one rule, so the expected message can only come from that rule. The
    // oversized file, for example, is a single line of # characters, which would otherwise pass as
    // a comment, and 5e30 parses as a number but fails the 1e6 range, unlike inf, which is refused
    // as a value.
    const Case cases[] = {
        {"effect, float and vector", "# c\n\nEFFECT OPTICSREAR\nFLOAT StopLampIntensity 2.5\nVECTOR StopLampColor 1 0 0 1\n",
         nullptr},
        {"unknown keyword", "COLOR C 1 1 1 1\n", "line 1: a line that is not EFFECT, FLOAT, VECTOR, TEXTURE or BLEND"},
        {"keyword alone", "FLOAT\n", "line 1: a line without a name"},
        {"float without value", "FLOAT F\n", "line 1: expected FLOAT NAME VALUE"},
        {"short vector", "EFFECT E\nVECTOR V 1 2 3\n", "line 2: expected VECTOR NAME X Y Z W"},
        {"text for a number", "FLOAT F x\n", "line 1: expected FLOAT NAME VALUE"},
        {"infinity", "FLOAT F inf\n", "line 1: expected FLOAT NAME VALUE"},
        {"huge", "FLOAT F 5e30\n", "line 1: a value that is not a number within 1e6"},
        {"too large", "VECTOR V 0 0 0 2e6\n", "line 1: a value that is not a number within 1e6"},
        {"declared twice", "FLOAT F 1\nVECTOR F 1 1 1 1\n", "line 2: a parameter declared twice"},
        {"second effect", "EFFECT A\nEFFECT B\n", "line 2: a second EFFECT line"},
        {"extra field", "FLOAT F 1 2\n", "line 1: more fields than the line's kind takes"},
        {"long name", "FLOAT " + std::string(65, 'n') + " 1\n", "line 1: a name longer than 64 characters"},
        {"too many parameters", sMany, "line 65: more than 64 parameters"},
        {"too large a file", std::string(64 * 1024 + 1, '#'), "a file larger than 64 KiB"},
        {"texture without path", "TEXTURE DirtMap\n", "line 1: expected TEXTURE NAME PATH"},
        {"texture with two paths", "TEXTURE DirtMap a.ptx b.ptx\n", "line 1: more fields than the line's kind takes"},
        {"texture slot twice", "TEXTURE A a.ptx\nTEXTURE A b.ptx\n", "line 2: a texture slot declared twice"},
        {"long texture path", "TEXTURE A " + std::string(257, 'p') + "\n",
         "line 1: a texture path longer than 256 characters"},
        {"too many texture slots", sSlots, "line 9: more than 8 texture slots"},
        {"other blending", "BLEND ADD\n", "line 1: a blending other than BLEND ALPHA"},
        {"second blending", "BLEND ALPHA\nBLEND ALPHA\n", "line 2: a second BLEND line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        Material material;
        // Seeds an effect and a parameter found in none of the texts, so that both outcomes show:
        // still there after a refusal, gone after a successful read.
        material.SetEffectName(StringId("KEPT"));
        material.GetDefinition().AddFloat(StringId("Kept"), 7.f);
        // Must exist before the parse so that the error is logged while it is capturing; being
        // local to the pass, it cannot match a message from an earlier row.
        Core::LogCapture capture;
        const bool bRead = Graphics::ParseMaterial(c.sText, "test.pma", material);
        EXPECT_EQ(c.pMessage == nullptr, bRead);
        float f = 0.f;
        if (c.pMessage) {
            EXPECT_TRUE(capture.Contains(c.pMessage, Core::LOG_ERROR));
            EXPECT_EQ(StringId("KEPT"), material.GetEffectName()); // untouched
            EXPECT_TRUE(material.GetDefinition().GetFloat(StringId("Kept"), f));
            continue;
        }
        EXPECT_EQ(StringId("OPTICSREAR"), material.GetEffectName());
        EXPECT_FALSE(material.GetDefinition().HasParameter(StringId("Kept"))); // replaced whole
        EXPECT_TRUE(material.GetDefinition().GetFloat(StringId("StopLampIntensity"), f));
        EXPECT_EQ(2.5f, f);
        Math::Vector4 v;
        EXPECT_TRUE(material.GetDefinition().GetVector(StringId("StopLampColor"), v));
        EXPECT_EQ(Math::Vector4(1.f, 0.f, 0.f, 1.f), v);
    }
}

// Reads and writes go by name and kind together. A miss on either returns false and leaves the
// stored value and the caller's output as they were.
TEST(Material, OnlyDeclaredParametersOfTheirOwnKindCanBeReadOrSet)
{
    Material material;
    material.GetDefinition().AddFloat(StringId("F"), 1.f);
    material.GetDefinition().AddVector(StringId("V"), Math::Vector4(1.f, 2.f, 3.f, 4.f));
    // A reference, not a copy: what is set through d changes the material itself, which the copy
    // check at the end relies on.
    Graphics::MaterialDefinition& d = material.GetDefinition();
    // No parameter here holds -1, so finding it after the failed read proves that the output was
    // not written.
    float f = -1.f;
    Math::Vector4 v;
    EXPECT_FALSE(d.SetFloat(StringId("Undeclared"), 5.f));
    EXPECT_FALSE(d.GetFloat(StringId("Undeclared"), f));
    EXPECT_EQ(-1.f, f);
    EXPECT_FALSE(d.SetFloat(StringId("V"), 5.f)); // a vector is not a float
    EXPECT_FALSE(d.GetVector(StringId("F"), v));
    EXPECT_TRUE(d.SetFloat(StringId("F"), 9.f));
    EXPECT_TRUE(d.GetFloat(StringId("F"), f));
    EXPECT_EQ(9.f, f);
    EXPECT_TRUE(d.GetVector(StringId("V"), v));
    EXPECT_EQ(Math::Vector4(1.f, 2.f, 3.f, 4.f), v);

    // a copy is independent of its source
    Material copy;
    copy.CopyFrom(material);
    EXPECT_TRUE(copy.GetDefinition().SetFloat(StringId("F"), 3.f));
    EXPECT_TRUE(d.GetFloat(StringId("F"), f));
    EXPECT_EQ(9.f, f);
}

// The layout stamp: a new number after every declaration, assignment or copy, never one seen
// before (a place kept under an old stamp is never taken for a new layout), and the same
// number while only values are set.
TEST(Material, TheLayoutStampChangesWithEveryDeclarationOrAssignmentAndOnlyThen)
{
    using Graphics::MaterialDefinition;
    // Both declare Color but with different kinds, so assigning b to a changes the kind behind the
    // name and not just a value.
    MaterialDefinition a, b;
    a.AddVector(StringId("Color"), Math::Vector4(1.f, 2.f, 3.f, 4.f));
    b.AddFloat(StringId("Color"), 1.f);
    // Holds each stamp handed out so far that the loop must not meet again, starting with those of
    // a and b.
    std::vector<uint64_t> seen = {a.GetLayoutStamp(), b.GetLayoutStamp()};
    // The rows run in order on the same a, and some build on earlier ones: a float made a vector
    // starts from the Color that the row before turned into a float. Moving or removing a row can
    // change what the later ones test.
    struct Case {
        const char* pChange;
        bool bLayoutChanges;
        void (*pDo)(MaterialDefinition& a, MaterialDefinition& b);
    } cases[] = {
        {"a vector value set", false, [](MaterialDefinition& a, MaterialDefinition&) { a.SetVector(StringId("Color"), {}); }},
        {"a float value set", false, [](MaterialDefinition& a, MaterialDefinition&) { a.SetFloat(StringId("Color"), 2.f); }},
        {"an unknown name set", false, [](MaterialDefinition& a, MaterialDefinition&) { a.SetVector(StringId("No"), {}); }},
        {"a vector declared", true, [](MaterialDefinition& a, MaterialDefinition&) { a.AddVector(StringId("Rain"), {}); }},
        {"a float declared", true, [](MaterialDefinition& a, MaterialDefinition&) { a.AddFloat(StringId("Gloss"), 1.f); }},
        {"a vector made a float", true, [](MaterialDefinition& a, MaterialDefinition&) { a.AddFloat(StringId("Color"), 1.f); }},
        {"a float made a vector", true, [](MaterialDefinition& a, MaterialDefinition&) { a.AddVector(StringId("Color"), {}); }},
        {"assigned", true, [](MaterialDefinition& a, MaterialDefinition& b) { a = b; }},
        {"assigned itself", true, [](MaterialDefinition& a, MaterialDefinition&) { a = *&a; }},
        {"moved into", true, [](MaterialDefinition& a, MaterialDefinition&) { a = MaterialDefinition(); }},
        {"copied", true, [](MaterialDefinition& a, MaterialDefinition& b) { a = MaterialDefinition(b); }},
    };
    for (const Case& c : cases) {
        const uint64_t uBefore = a.GetLayoutStamp();
        c.pDo(a, b);
        const uint64_t uAfter = a.GetLayoutStamp();
        EXPECT_EQ(uAfter != uBefore, c.bLayoutChanges) << c.pChange;
        if (c.bLayoutChanges) {
            // Differing from the stamp just before is not enough. Going back to an old number
            // would make a place remembered under it look valid again, so the new stamp is
            // searched for among those recorded.
            EXPECT_EQ(std::find(seen.begin(), seen.end(), uAfter), seen.end()) << c.pChange;
            seen.push_back(uAfter);
        }
    }
    // a definition moved from takes a new stamp too: its list is no longer what it was
    const uint64_t uSource = b.GetLayoutStamp();
    // Three distinct numbers are wanted here: the old stamp of b, the one b takes on being moved
    // from, and the one c gets. The target does not inherit the source's stamp.
    MaterialDefinition c(std::move(b));
    EXPECT_NE(b.GetLayoutStamp(), uSource);
    EXPECT_NE(c.GetLayoutStamp(), uSource);
    EXPECT_NE(b.GetLayoutStamp(), c.GetLayoutStamp());
}

// Covers the optional tail of a node line: LODS with a count, then MATERIALS with its paths, in
// that order. A line that breaks the form fails the whole parse with a message naming the line.
TEST(Material, ModelNodeLinesNameUpToFourMaterialsAfterTheWordMaterials)
{
    struct Case {
        const char* pWhat;
        std::string sText;
        size_t uMaterials;    // of the last node
        const char* pMessage; // null when the file reads
        // A node without LODS has one level, so the default lets most rows leave this out; only
        // rows that expect another count write it.
        int iLods = 1;        // of the last node
    };
    // After MATERIALS each remaining word is taken as a path, which is why the last row reads: a,
    // LODS and 2 count as three materials and the node keeps one level. The counts are tried at
    // both edges, with 4 accepted and 0 and 5 refused.
    const Case cases[] = {
        {"plain node", "A - 0 0 0\n", 0, nullptr},
        {"two materials", "A - 0 0 0 MATERIALS a.pma b.pma\n", 2, nullptr},
        {"four materials", "A - 0 0 0 MATERIALS a b c d\n", 4, nullptr},
        {"five materials", "A - 0 0 0 MATERIALS a b c d e\n", 0, "line 1: more than 4 materials"},
        {"word alone", "A - 0 0 0 MATERIALS\n", 0, "line 1: MATERIALS without a path"},
        {"other word", "A - 0 0 0 MATERIAL a.pma\n", 0, "line 1: more than NAME PARENT X Y Z"},
        {"long path", "A - 0 0 0 MATERIALS " + std::string(257, 'p') + "\n", 0,
         "line 1: a material path longer than 256 characters"},
        {"levels of detail", "A - 0 0 0 LODS 3 MATERIALS a b\n", 2, nullptr, 3},
        {"four levels", "A - 0 0 0 LODS 4 MATERIALS a\n", 1, nullptr, 4},
        {"no level", "A - 0 0 0 LODS 0 MATERIALS a\n", 0, "line 1: LODS without a count of 1 to 4"},
        {"five levels", "A - 0 0 0 LODS 5 MATERIALS a\n", 0, "line 1: LODS without a count of 1 to 4"},
        {"text for a count", "A - 0 0 0 LODS x MATERIALS a\n", 0, "line 1: LODS without a count of 1 to 4"},
        {"levels without materials", "A - 0 0 0 LODS 2\n", 0, "line 1: LODS without MATERIALS after it"},
        {"levels then another word", "A - 0 0 0 LODS 2 a.pma\n", 0, "line 1: LODS without MATERIALS after it"},
        {"materials before levels", "A - 0 0 0 MATERIALS a LODS 2\n", 3, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        std::vector<Graphics::ModelNodeDesc> nodes;
        Core::LogCapture capture;
        const bool bRead = Graphics::ParseModelNodes(c.sText, "test.mdl", nodes);
        EXPECT_EQ(c.pMessage == nullptr, bRead);
        if (c.pMessage) {
            EXPECT_TRUE(capture.Contains(c.pMessage, Core::LOG_ERROR));
            continue;
        }
        ASSERT_EQ(1u, nodes.size());
        EXPECT_EQ(c.uMaterials, nodes[0].materials.size());
        EXPECT_EQ(c.iLods, nodes[0].iLods);
    }
}

// Follows slots and blending from the text into a material and on into a copy, then changes the
// copy to show that neither the slots nor the pass mask are shared with the source.
TEST(Material, TextureSlotsAndBlendingReadAndTravelWithACopy)
{
    Material material;
    // BLEND stands between the two TEXTURE lines on purpose: it must neither disturb the slot
    // order nor need a place of its own in the file.
    ASSERT_TRUE(Graphics::ParseMaterial("EFFECT PAINT\nTEXTURE DirtMap dirt/FAKE/A.PTX\nBLEND ALPHA\n"
                                        "TEXTURE DirtNormalMap dirt/FAKE/B.PTX\n",
                                        "slots.pma", material));
    ASSERT_EQ(2u, material.GetTextureSlots().size());
    EXPECT_EQ(StringId("DirtMap"), material.GetTextureSlots()[0].name); // declaration order
    EXPECT_EQ("dirt/FAKE/B.PTX", material.GetTextureSlots()[1].sPath);
    EXPECT_EQ(nullptr, material.GetTextureSlots()[0].pTexture.Get()); // loaded only when put in
    EXPECT_TRUE(material.IsAlphaBlended());
    EXPECT_EQ(Graphics::kRenderPassTransparent, material.GetRenderPassMask());

    Material copy;
    copy.CopyFrom(material);
    Graphics::TexturePtr pTexture(new Core::ResourcePtrHolder<Graphics::BaseTexture>(new Graphics::BaseTexture(), "X"));
    // SetTexture replaces the path and the texture of a declared slot together. It does not create
    // slots, so the unknown name on the next line returns false and is still not found afterwards.
    EXPECT_TRUE(copy.SetTexture(StringId("DirtMap"), "dirt/MUD/A.PTX", pTexture));
    EXPECT_FALSE(copy.SetTexture(StringId("NoSuchSlot"), "x.ptx", pTexture));
    const Graphics::MaterialTextureSlot* pSlot = copy.FindTextureSlot(StringId("DirtMap"));
    ASSERT_NE(nullptr, pSlot);
    EXPECT_EQ("dirt/MUD/A.PTX", pSlot->sPath);
    EXPECT_EQ(pTexture.Get(), pSlot->pTexture.Get());
    EXPECT_EQ("dirt/FAKE/A.PTX", material.FindTextureSlot(StringId("DirtMap"))->sPath); // the source keeps its own
    EXPECT_EQ(nullptr, copy.FindTextureSlot(StringId("NoSuchSlot")));
    EXPECT_TRUE(copy.IsAlphaBlended());

    // blending switched off changes the passes only once they are recomputed
    copy.SetAlphaBlended(false);
    // The mask is a stored result, not worked out on each read. Code that changes the blending
    // must call RecomputeRenderPassMask, or the material stays in the transparent pass.
    EXPECT_EQ(Graphics::kRenderPassTransparent, copy.GetRenderPassMask());
    copy.RecomputeRenderPassMask();
    EXPECT_EQ(Graphics::kRenderPassOpaque, copy.GetRenderPassMask());
    EXPECT_EQ(Graphics::kRenderPassTransparent, material.GetRenderPassMask());
}

TEST(Material, AMeshKeepsItsLevelsOfDetailAndRenderFlags)
{
    Graphics::Mesh mesh(StringId("Body"));
    StrongPtr<Material> pA(new Material()), pB(new Material());
    EXPECT_EQ(1u, mesh.GetLodCount());
    // Counts are clamped instead of refused: 0 becomes 1 and 99 becomes kMeshLodsMax. The later
    // call with 2 shrinks the mesh again, leaving levels 0 and 1.
    mesh.SetLodCount(0); // at least one
    EXPECT_EQ(1u, mesh.GetLodCount());
    mesh.SetLodCount(99);
    EXPECT_EQ(Graphics::kMeshLodsMax, mesh.GetLodCount());
    mesh.SetLodCount(2);
    // Without a level the material goes to level 0, and GetMaterial and GetMaterialCount look at
    // that level too. Each level keeps its own list, so adding pB to level 1 leaves the count of
    // level 0 at 1.
    mesh.AddMaterial(pA);
    mesh.AddMaterial(pB, 1);
    mesh.AddMaterial(pB, 2); // no such level: nothing
    EXPECT_EQ(pA.Get(), mesh.GetMaterial(0));
    EXPECT_EQ(1u, mesh.GetMaterialCount());
    EXPECT_EQ(pB.Get(), mesh.GetLodMaterial(1, 0));
    EXPECT_EQ(nullptr, mesh.GetLodMaterial(2, 0));
    EXPECT_EQ(0u, mesh.GetLodMaterialCount(2));
    mesh.SetLodMaterial(1, 0, pA);
    // Level 1 holds one material, so index 1 is already past its end. Setting replaces an existing
    // entry and does not grow the list; growing takes AddMaterial.
    mesh.SetLodMaterial(1, 1, pB); // past the end: nothing
    EXPECT_EQ(pA.Get(), mesh.GetLodMaterial(1, 0));
    EXPECT_EQ(1u, mesh.GetLodMaterialCount(1));

    EXPECT_EQ(16u, mesh.GetRenderFlags());
    // Bits are switched as a group and the others stay. The flags start at 16, become 16 + 64 +
    // 128 = 208 here, and drop to 128 once 16 and 64 are cleared.
    mesh.SwitchRenderFlag(128 | 64, true);
    EXPECT_TRUE(mesh.HasRenderFlag(64));
    EXPECT_TRUE(mesh.HasRenderFlag(128 | 16));
    mesh.SwitchRenderFlag(16 | 64, false);
    EXPECT_EQ(128u, mesh.GetRenderFlags());
}

// Gives each test a file system rooted at the fixtures, an empty scene and no shared materials.
// Sharing is judged by comparing pointers, so a material left from another test must not be able
// to answer a load.
class MaterialFiles : public ::testing::Test {
protected:
    MaterialFiles()
    {
        Core::FileSystemController::ResetInstance();
        // The root is set after the reset, on the instance the test will use; the model and
        // material paths in the tests are relative to it.
        Core::FileSystemController::GetInstance()->SetDataRoot(QorTestSourcePath("/tests/fixtures"));
        Graphics::Scene::GetInstance().Reset();
        Graphics::ClearSharedMaterials();
    }
    ~MaterialFiles() override
    {
        // Actors go first, while the scene and the shared materials their meshes use are still in
        // place. Leaving this to m_factory's own destructor would be too late, as members are
        // destroyed after this body has run.
        m_factory.DestroyAllActors();
        Graphics::ClearSharedMaterials();
        Graphics::Scene::GetInstance().Reset();
        Core::FileSystemController::ResetInstance();
    }
    // Builds an actor with a mesh component and loads its model. The path has to be set before
    // PostObjectInit, since that call acts on it. A result of 0 does not prove that the model
    // loaded: with a bad material it is still 0 and GetModelNodes is null, so callers check the
    // nodes themselves.
    GameServices::Mesh* AddMesh(const char* pActor, const char* pModel)
    {
        GameServices::Actor* pOwner = m_factory.CreateActor(pActor);
        auto* pMesh = new GameServices::Mesh(*pOwner, m_desc);
        pMesh->SetModelPath(pModel);
        pOwner->AddComponent(pMesh);
        EXPECT_EQ(0, pMesh->PostObjectInit(m_desc));
        return pMesh;
    }
    // Finds a named node directly under Body and returns it as a mesh, or null when Body or the
    // node is missing or the node is a plain one. The component must have model nodes, as they are
    // used without a check.
    static Graphics::Mesh* Lamp(GameServices::Mesh* pMesh, const char* pName)
    {
        Graphics::GraphNode* pBody = pMesh->GetModelNodes()->FindChildNode(StringId("Body"));
        Graphics::GraphNode* pNode = pBody ? pBody->FindChildNode(StringId(pName)) : nullptr;
        // The kind is checked first because static_cast would accept a plain node as well and give
        // a pointer to the wrong type.
        if (!pNode || !pNode->GetTypeInfo()->IsKindOf(Graphics::Mesh::GetStaticTypeInfo()))
            return nullptr;
        return static_cast<Graphics::Mesh*>(pNode);
    }

    GameServices::ObjectFactory m_factory;
    GameServices::CreationDesc m_desc;
};

// Loads one model for two actors and compares material addresses, within a car and across cars.
// Equal pointers show that a file is loaded once, so changing a shared material through one mesh
// is seen by the others.
TEST_F(MaterialFiles, LampNodesBecomeMeshesSharingEachLoadedMaterialAcrossModels)
{
    GameServices::Mesh* pFirst = AddMesh("CarA", "render/lamp_model.mdl");
    GameServices::Mesh* pSecond = AddMesh("CarB", "render/lamp_model.mdl");
    ASSERT_NE(nullptr, pFirst->GetModelNodes());
    Graphics::GraphNode* pBody = pFirst->GetModelNodes()->FindChildNode(StringId("Body"));
    ASSERT_NE(nullptr, pBody);
    EXPECT_FALSE(pBody->GetTypeInfo()->IsKindOf(Graphics::Mesh::GetStaticTypeInfo())); // no material: plain node

    Graphics::Mesh* pLeft = Lamp(pFirst, "Lamp_Left");
    Graphics::Mesh* pRight = Lamp(pFirst, "Lamp_Right");
    Graphics::Mesh* pOtherLeft = Lamp(pSecond, "Lamp_Left");
    ASSERT_NE(nullptr, pLeft);
    ASSERT_NE(nullptr, pRight);
    ASSERT_NE(nullptr, pOtherLeft);
    ASSERT_EQ(2u, pLeft->GetMaterialCount());
    ASSERT_EQ(1u, pRight->GetMaterialCount());
    EXPECT_EQ(nullptr, pRight->GetMaterial(1));
    // one file, one material: both lamps of both cars hold the same object
    EXPECT_EQ(pLeft->GetMaterial(0), pRight->GetMaterial(0));
    // The two cars have separate nodes, so this equality comes from the shared materials and not
    // from a shared mesh.
    EXPECT_EQ(pLeft->GetMaterial(0), pOtherLeft->GetMaterial(0));
    EXPECT_NE(pLeft->GetMaterial(0), pLeft->GetMaterial(1));
    EXPECT_EQ("render/materials/lamp_front.pma", pLeft->GetMaterial(0)->GetName());
    EXPECT_EQ(StringId("OPTICSFRONT"), pLeft->GetMaterial(1)->GetEffectName());
    float f = 0.f;
    EXPECT_TRUE(pLeft->GetMaterial(1)->GetDefinition().GetFloat(StringId("HightHeadLampIntensity"), f));
    EXPECT_EQ(3.f, f);

    // a material put in place replaces only that mesh's slot; past the end nothing changes
    StrongPtr<Material> pOwn(new Material());
    // Swaps the pointer in this slot and leaves the shared material as it is, so Lamp_Right keeps
    // what it had. Index 2 equals the count of two and is ignored.
    pLeft->SetMaterial(0, pOwn);
    pLeft->SetMaterial(2, pOwn);
    EXPECT_EQ(pOwn.Get(), pLeft->GetMaterial(0));
    EXPECT_NE(pOwn.Get(), pRight->GetMaterial(0));
    EXPECT_EQ(2u, pLeft->GetMaterialCount());
}

TEST_F(MaterialFiles, EveryLevelOfDetailOfAModelMeshHoldsTheSharedMaterials)
{
    GameServices::Mesh* pMesh = AddMesh("Car", "render/lod_model.mdl");
    ASSERT_NE(nullptr, pMesh->GetModelNodes());
    // dynamic_cast gives null both for a missing node and for one that is not a mesh, so the
    // single assertion after it covers the two cases.
    auto* pShell = dynamic_cast<Graphics::Mesh*>(pMesh->GetModelNodes()->FindChildNode(StringId("Shell")));
    ASSERT_NE(nullptr, pShell);
    ASSERT_EQ(3u, pShell->GetLodCount());
    for (size_t uLod = 0; uLod < 3; ++uLod) {
        ASSERT_EQ(2u, pShell->GetLodMaterialCount(uLod));
        // Loading the path again returns the object already held by the mesh, which makes it a way
        // to check identity. The materials are named once in the model, yet each of the three
        // levels must hold both, in the same order.
        EXPECT_EQ(Graphics::LoadSharedMaterial("render/materials/lamp_front.pma").Get(), pShell->GetLodMaterial(uLod, 0));
        EXPECT_EQ(Graphics::LoadSharedMaterial("render/materials/lamp_front_reflector.pma").Get(), pShell->GetLodMaterial(uLod, 1));
    }
}

// One material that fails to load costs the model all its nodes, and the actor gets no node
// either, so no partly dressed model appears in the scene.
TEST_F(MaterialFiles, AModelWhoseMaterialDoesNotLoadGetsNoNodes)
{
    Core::LogCapture capture;
    GameServices::Mesh* pMesh = AddMesh("Car", "render/lamp_model_bad_material.mdl");
    EXPECT_EQ(nullptr, pMesh->GetModelNodes());
    EXPECT_EQ(nullptr, pMesh->GetOwner()->GetNode());
    // Two errors are expected from the one failure: the parser names the file and line, then the
    // model loader names the node that wanted it.
    EXPECT_TRUE(capture.Contains("broken_value.pma line 2: expected FLOAT NAME VALUE", Core::LOG_ERROR));
    EXPECT_TRUE(capture.Contains("a material of node Lamp does not load", Core::LOG_ERROR));
    // A path with no file gives a null pointer and a logged error, so callers of
    // LoadSharedMaterial have to check the result.
    EXPECT_EQ(nullptr, Graphics::LoadSharedMaterial("render/materials/no_such.pma").Get());
    EXPECT_TRUE(capture.Contains("no_such.pma: no such file", Core::LOG_ERROR));
}

TEST_F(MaterialFiles, LightsAndFlaresKeepWhatIsSetOnThem)
{
    GameServices::Actor* pActor = m_factory.CreateActor("Lamp");
    auto* pSpot = new GameServices::SpotLight(*pActor, m_desc);
    auto* pFlare = new GameServices::LensFlareComponent(*pActor, m_desc);
    pActor->AddComponent(pSpot);
    pActor->AddComponent(pFlare);
    // Both components register their members before any property is set, because
    // SetPropertyFromText looks them up by text name.
    pSpot->RegisterMyStaticMember();
    pFlare->RegisterMyStaticMember();
    EXPECT_EQ(0, pSpot->SetPropertyFromText(StringId("Intensity"), "2.5"));
    EXPECT_EQ(2.5f, pSpot->GetIntensity());
    EXPECT_EQ(0, pSpot->SetPropertyFromText(StringId("Cast Shadow"), "true"));
    EXPECT_TRUE(pSpot->GetCastShadow());
    pSpot->SetColor(Math::Color(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(Math::Color(0.1f, 0.2f, 0.3f, 0.4f), pSpot->GetColor());
    EXPECT_EQ(0, pFlare->SetPropertyFromText(StringId("Visible Angle"), "0.3"));
    // Read from the inner lens flare object, not the component, to show that the property text
    // gets through to it.
    EXPECT_EQ(0.3f, pFlare->GetLensFlare()->GetVisibleAngleRadian());
    // A negative angle is not an error: the call still returns 0, and -1 is stored as 0.
    EXPECT_EQ(0, pFlare->SetPropertyFromText(StringId("Visible Angle"), "-1"));
    EXPECT_EQ(0.f, pFlare->GetVisibleAngle()); // a negative angle hides it
    // The actor carries two components, so the lookup has to pick the light by its type.
    EXPECT_EQ(pSpot, GameServices::GetComponent<GameServices::SpotLight>(pActor));
}
