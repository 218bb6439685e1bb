// Fetching an online event's pictures: cached ones are copied without a request, the cache
// is pruned to the event shown, downloads are taken only when they are real pictures, and
// the stage's textures named by a picture get it once the level has loaded.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/online/QorEventImageCache.h"
#include "game/online/QorEventPictureFetcher.h"
#include "game/profile/QorProfile.h"
#include "platform/core/Log.h"
#include "platform/gui/GuiResources.h"
#include "platform/render/Material.h"
#include "tests/game/online/PictureTestSupport.h"

using PictureTest::AsText;
using PictureTest::JpegBytes;
using PictureTest::PngBytes;

namespace {

// "p<i>.png"
std::string NumberedName(int i)
{
    std::string sName = "p";
    sName += std::to_string(i);
    sName += ".png";
    return sName;
}

// The bytes stay empty, which is how the fetcher gets a picture before it has copied or downloaded
// it.
QorEventPicture Picture(const std::string& sName, std::vector<std::string> aTextures = {})
{
    QorEventPicture picture;
    picture.sName = sName;
    picture.aTextureNames = std::move(aTextures);
    return picture;
}

std::vector<uint8_t> Cut(std::vector<uint8_t> aBytes, size_t uKept)
{
    // Keeps the first uKept bytes. The number must not be above the size, as resize would then add
    // zeros instead of cutting.
    aBytes.resize(uKept);
    return aBytes;
}

// The test plays the server: Start makes the requests, the recording client keeps them, Answer
// completes one and Manage lets the fetcher collect it. The cache is the one in the profile's save
// record, so a test can look at it beside the fetcher.
class QorEventPictureFetcherTest : public ::testing::Test {
protected:
    // Cache() goes through QorProfile::Get(), so the profile must be in place before a test
    // touches the cache.
    void SetUp() override { m_engine.SetProfile(std::make_unique<QorProfile>()); }

    QorEventImageCache Cache() { return QorEventImageCache(QorProfile::Get()->GetRecord()); }
    void Cache(const std::string& sName, const std::vector<uint8_t>& aBytes)
    {
        QorEventPicture picture = Picture(sName);
        picture.aBytes = aBytes;
        // A failed ASSERT here leaves only this helper, and the test that called it runs on.
        ASSERT_TRUE(Cache().Add(picture));
    }
    PictureTest::RecordingClient& Client() { return m_scope.Client(); }
    // Answers download i as the picture store would.
    void Answer(size_t i, int iStatus, const std::vector<uint8_t>& aBody, bool bFailed = false)
    {
        // Stops before the index is used if the fetcher sent fewer requests than the test expects.
        ASSERT_LT(i, Client().aRequests.size());
        // The content type is image/png for each answer, also for JPEG and HTML bodies. The
        // fetcher therefore has to judge by the bytes, and a test cannot pass thanks to the type.
        Client().aRequests[i]->CompleteLocally(iStatus, "image/png", AsText(aBody), bFailed);
    }

    // The order matters: the scope is built on the engine, so the engine comes first. Members are
    // destroyed in reverse, so the fetcher goes before the client and the engine.
    QorGameEngine m_engine;
    PictureTest::ClientScope m_scope{m_engine};
    QorEventPictureFetcher m_fetcher;
};

} // namespace

TEST_F(QorEventPictureFetcherTest, AnEventWhosePicturesAreCachedSendsNothing)
{
    Cache("one.png", PngBytes(4, 4));
    Cache("two.jpg", JpegBytes(8, 8));
    // The event lists the pictures in the opposite order to the cache, so bytes matched by
    // position instead of by name would end up in the wrong picture.
    std::vector<QorEventPicture> aPictures = {Picture("two.jpg"), Picture("one.png")};
    m_fetcher.Start(aPictures);
    EXPECT_TRUE(Client().aDescs.empty());
    EXPECT_EQ(m_fetcher.GetPendingCount(), 0);
    EXPECT_EQ(aPictures[0].aBytes, JpegBytes(8, 8));
    EXPECT_EQ(aPictures[1].aBytes, PngBytes(4, 4));
    EXPECT_EQ(Cache().GetCount(), 2);
}

TEST_F(QorEventPictureFetcherTest, ADifferentEventPrunesTheOldPicturesAndCachesItsNewOneFirst)
{
    Cache("old1.png", PngBytes(4, 4));
    // Two old pictures in a row test the pruning loop as well: once entry 0 is removed, old2.png
    // moves into its place, and a loop that simply went on to entry 1 would leave it behind.
    Cache("old2.png", PngBytes(5, 5));
    // Manage takes no arguments and still fills this vector, so the fetcher holds on to the
    // pictures given to Start. They must stay alive and in place until the downloads are collected
    // or cancelled.
    std::vector<QorEventPicture> aPictures = {Picture("new.png")};
    m_fetcher.Start(aPictures);
    // The old pictures go in Start itself, before the new one has arrived, so the space is free
    // when it does.
    EXPECT_EQ(Cache().GetCount(), 0) << "no picture of the old event stays";
    ASSERT_EQ(Client().aDescs.size(), 1u);
    const HttpRequestDesc& desc = Client().aDescs[0];
    EXPECT_EQ(desc.iMethod, 0);
    EXPECT_EQ(desc.sHost, u"pictures.test");
    EXPECT_TRUE(desc.sPath.ends_with(u"new.png"));
    EXPECT_TRUE(desc.bSecure);
    EXPECT_EQ(desc.iPort, 443);
    EXPECT_FALSE(desc.bScrambled);
    EXPECT_FALSE(desc.bDeleteAfterExec);
    EXPECT_EQ(m_fetcher.GetPendingCount(), 1);

    // Manage may be called at any time, and a request without an answer simply stays pending.
    m_fetcher.Manage();
    EXPECT_EQ(m_fetcher.GetPendingCount(), 1) << "not finished yet";
    Answer(0, 200, PngBytes(16, 16));
    m_fetcher.Manage();
    EXPECT_EQ(m_fetcher.GetPendingCount(), 0);
    EXPECT_EQ(aPictures[0].aBytes, PngBytes(16, 16));
    ASSERT_EQ(Cache().GetCount(), 1);
    EXPECT_EQ(Cache().GetEntry(0).sName, "new.png");
    EXPECT_EQ(Cache().GetEntry(0).iOffset, 0);
    // 24 bytes of header and the 16 more that PngBytes adds by default.
    EXPECT_EQ(Cache().GetEntry(0).iLength, 40);
}

TEST_F(QorEventPictureFetcherTest, ACachedPictureOfTheEventStaysWhenTheOthersArePruned)
{
    Cache("gone.png", PngBytes(4, 4));
    // kept.png starts as entry 1 at offset 40 and must end as entry 0 at offset 0, with its bytes
    // moved along, since the picture is compared after the pruning.
    Cache("kept.png", PngBytes(5, 5));
    std::vector<QorEventPicture> aPictures = {Picture("kept.png"), Picture("fresh.png")};
    m_fetcher.Start(aPictures);
    ASSERT_EQ(Cache().GetCount(), 1);
    EXPECT_EQ(Cache().GetEntry(0).sName, "kept.png");
    EXPECT_EQ(Cache().GetEntry(0).iOffset, 0);
    EXPECT_EQ(aPictures[0].aBytes, PngBytes(5, 5));
    ASSERT_EQ(Client().aDescs.size(), 1u);
    EXPECT_TRUE(Client().aDescs[0].sPath.ends_with(u"fresh.png"));
}

TEST_F(QorEventPictureFetcherTest, ANinthPictureIsDownloadedAndUsedButNotCached)
{
    std::vector<QorEventPicture> aPictures;
    for (int i = 0; i < 9; ++i)
        aPictures.push_back(Picture(NumberedName(i)));
    m_fetcher.Start(aPictures);
    ASSERT_EQ(Client().aRequests.size(), 9u);
    EXPECT_EQ(m_fetcher.GetPendingCount(), 9);
    // Each body is filled with its own number, so the comparison of the last picture also shows
    // that an answer reaches the picture it was asked for. One call of Manage collects all nine.
    for (size_t i = 0; i < 9; ++i)
        Answer(i, 200, PngBytes(1, 1, 8, static_cast<uint8_t>(i)));
    m_fetcher.Manage();
    EXPECT_EQ(m_fetcher.GetPendingCount(), 0);
    EXPECT_EQ(aPictures[8].aBytes, PngBytes(1, 1, 8, 8)) << "used this time";
    // The cache takes p0 to p7 and is full. That must not cost the event its ninth picture, which
    // will be downloaded again another time.
    EXPECT_EQ(Cache().GetCount(), 8);
    EXPECT_EQ(Cache().Find("p8.png"), -1);
}

TEST_F(QorEventPictureFetcherTest, AnEventWithoutPicturesLeavesTheCacheUntouched)
{
    Cache("old.png", PngBytes(4, 4));
    std::vector<QorEventPicture> aNone;
    // Nothing in the list matches old.png, so pruning against an empty list would throw it away.
    // Start must leave the cache alone in this case.
    m_fetcher.Start(aNone);
    EXPECT_EQ(Cache().GetCount(), 1);
    EXPECT_TRUE(Client().aDescs.empty());
}

TEST_F(QorEventPictureFetcherTest, OnlyARealPictureOfAtMost4MiBIsTaken)
{
    // 24 + (4194304 - 24 + 1) is 4194305 bytes, one too many. The start of it is a correct PNG, so
    // only the size can be the reason to refuse it.
    std::vector<uint8_t> aLarge = PngBytes(1, 1, 4 * 1024 * 1024 - 24 + 1);
    // The 404 and the failed transfer both carry a good PNG, so the status and the failure flag
    // must each be enough to refuse it alone.
    const struct {
        const char* pName;
        int iStatus;
        std::vector<uint8_t> aBody;
        bool bFailed;
        bool bTaken;
    } cases[] = {
        {"PNG", 200, PngBytes(2, 2), false, true},
        {"JPEG", 200, JpegBytes(2, 2), false, true},
        {"not found", 404, PngBytes(2, 2), false, false},
        {"transfer failed", 200, PngBytes(2, 2), true, false},
        {"no answer", 0, {}, true, false},
        {"HTML page", 200, {'<', 'h', 't', 'm', 'l', '>'}, false, false},
        {"empty", 200, {}, false, false},
        {"one byte past 4 MiB", 200, aLarge, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pName);
        // Without this the PNG taken in the first case would be found under the same name in the
        // next, and no request would be sent.
        Cache().Clear();
        // Answer(0) must reach the request of this round and not the first one of an earlier case.
        Client().aRequests.clear();
        std::vector<QorEventPicture> aPictures = {Picture("pic.png")};
        m_fetcher.Start(aPictures);
        Answer(0, c.iStatus, c.aBody, c.bFailed);
        m_fetcher.Manage();
        // A refused answer is dropped like a taken one, and Manage does not ask for it again.
        EXPECT_EQ(m_fetcher.GetPendingCount(), 0) << "forgotten in every case";
        EXPECT_EQ(!aPictures[0].aBytes.empty(), c.bTaken);
        EXPECT_EQ(Cache().GetCount(), c.bTaken ? 1 : 0);
    }
}

TEST_F(QorEventPictureFetcherTest, ANameThatIsNotAPlainFileIsNeverAsked)
{
    Brenmor::Core::LogCapture log;
    // The good name stands between two bad ones, so a bad name must be skipped without ending the
    // loop.
    std::vector<QorEventPicture> aPictures = {Picture("../../9/events/currents"), Picture("ok.png"),
                                              Picture("a/b.png")};
    m_fetcher.Start(aPictures);
    ASSERT_EQ(Client().aDescs.size(), 1u);
    // Either the path is the bare name or a slash stands before it, so a name glued to something
    // else does not pass.
    EXPECT_TRUE(Client().aDescs[0].sPath.ends_with(u"/ok.png") || Client().aDescs[0].sPath == u"ok.png");
    EXPECT_TRUE(log.Contains("is not a plain file name", Brenmor::Core::LOG_ERROR));
    EXPECT_EQ(m_fetcher.GetPendingCount(), 1);
}

TEST_F(QorEventPictureFetcherTest, CancelForgetsThePendingDownloads)
{
    std::vector<QorEventPicture> aPictures = {Picture("a.png"), Picture("b.png")};
    m_fetcher.Start(aPictures);
    ASSERT_EQ(m_fetcher.GetPendingCount(), 2);
    // The list is emptied at once, without waiting for an answer or for Manage.
    m_fetcher.Cancel();
    EXPECT_EQ(m_fetcher.GetPendingCount(), 0);
    m_fetcher.Manage(); // nothing left to look at
    EXPECT_TRUE(aPictures[0].aBytes.empty());
}

TEST(QorEventPictureStage, PictureSizesComeFromTheFileHeaders)
{
    // A PNG has its width in bytes 16 to 19 and its height in bytes 20 to 23, so one cut to 20
    // bytes still has the width but no height. In a JPEG the reader goes from segment to segment
    // by their lengths until it meets the frame header. Such a length counts its own two bytes, so
    // 0 is impossible and must end the search instead of holding it in place.
    const struct {
        const char* pName;
        std::vector<uint8_t> aBytes;
        bool bRead;
        int iWidth;
        int iHeight;
    } cases[] = {
        {"PNG", PngBytes(512, 128), true, 512, 128},
        {"JPEG", JpegBytes(640, 200), true, 640, 200},
        {"PNG of 1 x 1", PngBytes(1, 1), true, 1, 1},
        {"PNG 0 wide", PngBytes(0, 128), false, 0, 0},
        {"PNG 0 high", PngBytes(512, 0), false, 0, 0},
        {"PNG cut in its header", Cut(PngBytes(1, 1), 20), false, 0, 0},
        {"JPEG cut before its frame", Cut(JpegBytes(1, 1), 22), false, 0, 0},
        {"JPEG cut inside its frame", Cut(JpegBytes(1, 1), 28), false, 0, 0},
        {"JPEG segment length 0", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x00, 0xFF, 0xC0}, false, 0, 0},
        {"not a picture", {'G', 'I', 'F', '8', '9', 'a'}, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pName);
        int iWidth = 0, iHeight = 0;
        EXPECT_EQ(QorEventPictureFetcher::ReadPictureSize(c.aBytes, iWidth, iHeight), c.bRead);
        // The two numbers are compared only after a successful read, so a caller has to look at
        // the result before using them.
        if (c.bRead) {
            EXPECT_EQ(iWidth, c.iWidth);
            EXPECT_EQ(iHeight, c.iHeight);
        }
    }
}

TEST(QorEventPictureStage, TheNamedStageTexturesShowThePicture)
{
    using namespace Brenmor;
    // The smallest stage that will do: a root, one mesh below it and one material with two texture
    // slots.
    StrongPtr<Graphics::GraphNode> pRoot(new Graphics::GraphNode(StringId("Level")));
    StrongPtr<Graphics::Mesh> pArch(new Graphics::Mesh(StringId("Arch")));
    StrongPtr<Graphics::Material> pBanner(new Graphics::Material());
    pBanner->AddTextureSlot(StringId("Diffuse"), "DATA:/LEVELS/FI/TEXTURES/BANNER_ARCH_01.TEX");
    pBanner->AddTextureSlot(StringId("Normal"), "DATA:/LEVELS/FI/TEXTURES/ROCK_N.TEX");
    pArch->AddMaterial(pBanner);
    pRoot->AddChild(pArch.Get());

    // The names have no folder, no extension and no capitals, yet banner_arch_01 has to match
    // BANNER_ARCH_01.TEX. banner_arch_02 is not in this stage, and the second picture names a
    // texture that is there but has no bytes to show.
    std::vector<QorEventPicture> aPictures = {Picture("weekly_banner.png", {"banner_arch_01", "banner_arch_02"}),
                                              Picture("not_loaded.png", {"rock_n"})};
    aPictures[0].aBytes = PngBytes(256, 64);
    Core::LogCapture log;
    EXPECT_EQ(QorEventPictureFetcher::ReplaceStageTextures(aPictures, pRoot.Get()), 1);
    // The material is taken from the mesh again because the replacement is not made in pBanner:
    // the mesh shows a material of its own afterwards.
    const Graphics::Material* pShown = pArch->GetLodMaterial(0, 0);
    ASSERT_NE(pShown, nullptr);
    const Graphics::MaterialTextureSlot* pSlot = pShown->FindTextureSlot(StringId("Diffuse"));
    ASSERT_NE(pSlot, nullptr);
    ASSERT_NE(pSlot->pTexture.Get(), nullptr);
    // The path no longer names the level's file, which is why a slot already branded could not be
    // found by its texture name again.
    EXPECT_EQ(pSlot->sPath, "Brand");
    EXPECT_EQ(pSlot->pTexture->Get()->m_iWidth, 256);
    EXPECT_EQ(pSlot->pTexture->Get()->m_iHeight, 64);
    EXPECT_EQ(pShown->FindTextureSlot(StringId("Normal"))->pTexture.Get(), nullptr) << "a picture without bytes";
    EXPECT_TRUE(log.Contains("Texture banner_arch_02 doesn't exist in the current level"));
    EXPECT_TRUE(log.Contains("Texture banner_arch_01 shows the event's picture (256 x 64) in 1 slot(s)"));

    // The loaded material is shared with the level's next load: it keeps its file, so the
    // stage loaded again (a restart, the next try) finds and brands the banner again.
    EXPECT_EQ(pBanner->FindTextureSlot(StringId("Diffuse"))->sPath, "DATA:/LEVELS/FI/TEXTURES/BANNER_ARCH_01.TEX");
    StrongPtr<Graphics::GraphNode> pAgain(new Graphics::GraphNode(StringId("Level")));
    StrongPtr<Graphics::Mesh> pArchAgain(new Graphics::Mesh(StringId("Arch")));
    // The same material object goes into a second stage, as it does when a level is loaded again
    // while its material is still held.
    pArchAgain->AddMaterial(pBanner);
    pAgain->AddChild(pArchAgain.Get());
    // Cleared so that the next check sees only the messages of the second replacement.
    log.Clear();
    EXPECT_EQ(QorEventPictureFetcher::ReplaceStageTextures(aPictures, pAgain.Get()), 1);
    EXPECT_FALSE(log.Contains("Texture banner_arch_01 doesn't exist"));
    EXPECT_EQ(pArchAgain->GetLodMaterial(0, 0)->FindTextureSlot(StringId("Diffuse"))->sPath, "Brand");
}
