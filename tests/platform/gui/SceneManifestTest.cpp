/*
 * Builds scenes from the fixture manifests and checks the node tree that results: lookup by name
 * or dotted path, label ranges, skins put into dummies, stack layout, and nodes moving between
 * parents. Damaged manifests are loaded through the flash resource manager to see the refusal a
 * caller gets. Scenes, skins and textures share the resource managers that GuiTest resets for each
 * test, which is why the loaded count can be compared with zero.
 */
#include "GuiTestSupport.h"

#include "platform/core/Log.h"
#include "platform/gui/FlashRenderer.h"

using namespace Brenmor;
using namespace Brenmor::Graphics;

class SceneManifest : public GuiTest {};

TEST_F(SceneManifest, SceneBuildsItsDeclaredTreeAndNothingElse)
{
    FlashRendererPtr pScene(new FlashRenderer());
    ASSERT_EQ(pScene->CreateFromFile("GUITEST:/menu_scene.fls", "Menu"), 0);
    EXPECT_EQ(pScene->GetName(), "Menu");
    EXPECT_EQ(pScene->GetFrameCount(), 60);
    EXPECT_EQ(pScene->GetLabelFrame("fermeture"), 30);
    EXPECT_EQ(pScene->GetLabelFrame("missing"), -1);

    // GetChild returns the general node type, so the cast also proves that the manifest's text
    // line became a label.
    auto* pTitle = dynamic_cast<HudTextLabel*>(pScene->GetChild("Contenu.TXT_Titre"));
    ASSERT_NE(pTitle, nullptr);
    EXPECT_EQ(pTitle->GetTextUtf8(), "Title");
    FlashRenderer* pBar = pScene->GetSymbol("Contenu.Jauge.Barre");
    ASSERT_NE(pBar, nullptr);
    // An open label runs up to the next label.
    EXPECT_EQ(pBar->GetLabelEndFrame("Etape0"), 4);
    EXPECT_EQ(pBar->GetLabelEndFrame("Etape1"), 9);
    // A single name is also found deeper down; a missing one really is missing.
    EXPECT_EQ(pScene->GetChild("Barre"), pBar);
    // The path must match in full: the existing "Contenu" is not returned in place of its missing
    // child. A leading or trailing dot leaves an empty part, which matches nothing.
    EXPECT_EQ(pScene->GetChild("Contenu.Missing"), nullptr);
    EXPECT_EQ(pScene->GetChild("Nothing"), nullptr);
    EXPECT_EQ(pScene->GetChild("Contenu."), nullptr);
    EXPECT_EQ(pScene->GetChild(".Contenu"), nullptr);
    // GetDirectChild looks one level down and no further, unlike GetChild, which found the same
    // "Barre" deeper in the tree.
    EXPECT_EQ(pScene->GetDirectChild("Barre"), nullptr);
    EXPECT_EQ(pScene->GetChild("Bouton")->GetKind(), HudNode::Kind::Dummy);

    Core::LogCapture capture;
    EXPECT_EQ(pScene->FillSublabel("Contenu.TXT_Missing", u"x"), 0x10000);
    EXPECT_EQ(pScene->SubAutoplay("Contenu.Nothing", "idle"), 0x10000);
    EXPECT_EQ(pScene->ClearDummy("NoDummy"), 0x10000);
    // One warning for each of the three failed calls above; the two successful steps after this
    // add nothing that is checked.
    EXPECT_EQ(capture.Count(Core::LOG_WARNING), 3u);
    EXPECT_EQ(pScene->FillSublabel("TXT_Info", u"Information"), 0);
    EXPECT_EQ(dynamic_cast<HudTextLabel*>(pScene->GetChild("TXT_Info"))->GetText(), u"Information");
}

// Goes through the manager instead of the parser, so a refused manifest must also leave the holder
// empty and log two errors: the parser's file and line, then the manager's message with the full
// path.
TEST_F(SceneManifest, DamagedManifestsAreRefusedWithFileAndLine)
{
    struct Case {
        const char* pFile;
        const char* pWhere;
    };
    const Case cases[] = {
        {"bad_label_outside_timeline.fls", "bad_label_outside_timeline.fls:3:"},
        {"bad_unterminated_text.fls", "bad_unterminated_text.fls:4:"},
        {"bad_unknown_keyword.fls", "bad_unknown_keyword.fls:2:"},
        {"bad_text_with_child.fls", "bad_text_with_child.fls:3:"},
        {"bad_zero_frames.fls", "bad_zero_frames.fls:1:"},
        {"bad_duplicate_label.fls", "bad_duplicate_label.fls:3:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pFile);
        Core::LogCapture capture;
        FlashResourcePtr pHolder;
        const std::string sPath = std::string("GUITEST:/") + c.pFile;
        EXPECT_EQ(GetFlashResourceManager()->Load(sPath.c_str(), pHolder), 0x10037);
        EXPECT_FALSE(pHolder);
        EXPECT_TRUE(capture.Contains(c.pWhere, Core::LOG_ERROR));
        EXPECT_TRUE(capture.Contains("Unable to create resource " + sPath + ".", Core::LOG_ERROR));
    }
    // Checked after all the cases: a failed load must not stay behind as a loaded entry that a
    // later request could be given.
    EXPECT_EQ(GetFlashResourceManager()->GetLoadedCount(), 0u);
}

TEST_F(SceneManifest, SkinsFontsAndStacks)
{
    FlashRendererPtr pScene(new FlashRenderer());
    ASSERT_EQ(pScene->CreateFromFile("GUITEST:/menu_scene.fls"), 0);
    HudPanel* pSkin = pScene->AddSkin("Bouton", "GUITEST:/buttons.psk", "Titre_G", HC_HUDCOORDS_1, 5, 5);
    ASSERT_NE(pSkin, nullptr);
    EXPECT_EQ(pSkin->GetParent(), pScene->GetChild("Bouton")); // went into the dummy
    EXPECT_EQ(pSkin->GetResourceSize(), Math::Vector2(16.f, 38.f));
    // The skinset file loads but holds no such skin, so the result is null and not an empty panel.
    EXPECT_EQ(pScene->AddSkin("Bouton", "GUITEST:/buttons.psk", "NoSuchSkin", HC_HUDCOORDS_1, 5, 5), nullptr);
    EXPECT_EQ(pScene->ClearDummy("Bouton"), 0);
    EXPECT_TRUE(pScene->GetChild("Bouton")->GetChildren().empty());

    // HudStack::Desc changes some defaults of the node description: abSwitches[3] is off here and
    // on in HudNode::Desc.
    HudStack::Desc stackDesc;
    EXPECT_EQ(stackDesc.fSpacing, 0.f);
    EXPECT_EQ(stackDesc.eStackingPivot, 1);
    EXPECT_EQ(stackDesc.eStackingPivot2, 0);
    EXPECT_FALSE(stackDesc.abSwitches[3]);
    EXPECT_TRUE(HudNode::Desc().abSwitches[3]);

    auto pStack = HudStack::BuildHorizontalBackgroundStack("Stack", "GUITEST:/buttons.psk", "Titre_G", "Titre_C",
                                                           "Titre_D", Math::Color(0, 0, 0, 1), 10.f, 38.f);
    ASSERT_TRUE(pStack);
    ASSERT_EQ(pStack->GetChildren().size(), 3u);
    // Left (16) + 10 + centre (4) + 10 + right (16).
    EXPECT_FLOAT_EQ(pStack->Layout(), 56.f);
    // The right piece starts after 16 + 10 + 4 + 10 = 40 units; its own 16 bring the total to 56.
    EXPECT_FLOAT_EQ(pStack->GetChildren()[2]->GetPosition().vOffset.x, 40.f);
}

TEST_F(SceneManifest, NodesMoveBetweenParentsAndStayAliveWhileReferenced)
{
    HudNodePtr pA(new HudNode());
    pA->SetName("A");
    HudNodePtr pB(new HudNode());
    pB->SetName("B");
    HudNode* pChild = new HudNode();
    pChild->SetName("Child");
    // Holds a reference before the child gets a parent, so the raw pChild stays valid after
    // Unlink.
    HudNodePtr pKeep(pChild);
    pA->AddNode(pChild);
    // Adding a node that already has a parent moves it: pA loses the child without a separate
    // Unlink.
    pB->AddNode(pChild);
    EXPECT_EQ(pA->GetChild("Child"), nullptr);
    EXPECT_EQ(pB->GetChild("Child"), pChild);
    EXPECT_EQ(pChild->GetParent(), pB.Get());
    EXPECT_EQ(pB->AddNode(pB.Get()), 0x10000);
    EXPECT_EQ(pChild->AddNode(pB.Get()), 0x10000); // no cycles
    pChild->Unlink();
    EXPECT_EQ(pChild->GetParent(), nullptr);
    // Just pKeep's reference is left, so neither former parent still holds one.
    EXPECT_EQ(pKeep->GetRefCount(), 1);

    pB->SetVisible(false);
    pB->AddNode(pChild);
    EXPECT_FALSE(pChild->IsShown()); // hidden through its parent
    // Showing the parent is enough, because hiding it did not change the child's own state.
    pB->SetVisible(true);
    EXPECT_TRUE(pChild->IsShown());
}

TEST_F(SceneManifest, TexturePanelsTakeTheTextureSize)
{
    StrongPtr<HudPanel> pBackdrop = CreateTexture("GUITEST:/white.ptx", HC_HUDCOORDS_1, 0, 0);
    ASSERT_TRUE(pBackdrop);
    EXPECT_EQ(pBackdrop->GetResourceSize(), Math::Vector2(4.f, 4.f));
    EXPECT_EQ(pBackdrop->GetSize(), HC_HUDCOORDS_1);
    // No default texture is set, so a missing file gives an empty pointer instead of a panel
    // without a texture.
    EXPECT_FALSE(CreateTexture("GUITEST:/missing.ptx", HC_HUDCOORDS_1, 0, 0));
}
