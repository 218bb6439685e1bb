/*
 * Requests fixture files through the flash, skinset and texture managers and checks the holder,
 * return code and log that come back. A repeated path shares one loaded holder, a manager that
 * hands out copies gives each request its own resource, and a missing file yields the default
 * resource or nothing. The flash and texture managers are shared, and GuiTest resets them around
 * each test.
 */
#include "GuiTestSupport.h"

#include "platform/core/Log.h"

using namespace Brenmor;
using namespace Brenmor::Graphics;

class ResourceManager : public GuiTest {};

TEST_F(ResourceManager, SamePathLoadsOnceAndSharesTheHolder)
{
    FlashResourceManager* pManager = GetFlashResourceManager();
    FlashResourcePtr pFirst, pSecond;
    ASSERT_EQ(pManager->Load("GUITEST:/menu_scene.fls", pFirst), 0);
    ASSERT_EQ(pManager->Load("guitest:/MENU_SCENE.FLS", pSecond), 0); // same id once normalised
    EXPECT_EQ(pFirst.Get(), pSecond.Get());
    EXPECT_EQ(pManager->GetFileOpenCount(), 1);
    EXPECT_EQ(pFirst->GetName(), "GUITEST:/MENU_SCENE.FLS");
}

TEST_F(ResourceManager, PrivateCopiesAreNamedWithTheRequestedPath)
{
    class CopyingSkinsets : public SkinsetManager {
    protected:
        Skinset* CopyResource(const Skinset& skinset) override { return new Skinset(skinset); }
    } manager;
    manager.SetHandsOutCopies(true);
    SkinsetPtr pFirst, pSecond;
    ASSERT_EQ(manager.Load("GUITEST:/buttons.psk", pFirst), 0);
    ASSERT_EQ(manager.Load("GUITEST:/Buttons.psk", pSecond), 0);
    // Two resources come from one file open: the second is made by CopyResource, so changing one
    // leaves the other alone.
    EXPECT_NE(pFirst->Get(), pSecond->Get());
    EXPECT_EQ(pSecond->GetName(), "GUITEST:/Buttons.psk");
    EXPECT_EQ(manager.GetCopyCount(), 1u);
    EXPECT_EQ(manager.GetFileOpenCount(), 1);
    EXPECT_NE(pSecond->Get()->FindSkin("Titre_C"), nullptr);
}

TEST_F(ResourceManager, MissingFileFallsBackToTheDefaultOrFails)
{
    TextureManager* pManager = GetTextureManager();
    Core::LogCapture capture;
    TexturePtr pTexture;
    EXPECT_EQ(pManager->Load("GUITEST:/missing.ptx", pTexture), 0x10037);
    EXPECT_FALSE(pTexture);
    EXPECT_TRUE(capture.Contains("Unable to open resource file GUITEST:/missing.ptx", Core::LOG_ERROR));

    StrongPtr<BaseTexture> pDefault(new BaseTexture());
    pManager->SetDefaultResource(pDefault.Get());
    capture.Clear();
    // With a default set the code is still nonzero, 0x10036 instead of 0x10037, although the
    // pointer is filled.
    EXPECT_EQ(pManager->Load("GUITEST:/missing.ptx", pTexture), 0x10036);
    ASSERT_TRUE(pTexture);
    EXPECT_EQ(pTexture->Get(), pDefault.Get());
    EXPECT_TRUE(capture.Contains("Switching to default resource.", Core::LOG_ERROR));
    for (const auto& record : capture.Records()) {
        EXPECT_EQ(record.iChannel, 5);
        EXPECT_EQ(record.sFunction, "GenericResourceManager<BaseTexture>::Load");
    }
    // The shared manager must let go of the default before pDefault leaves scope.
    pManager->SetDefaultResource(nullptr);
}
