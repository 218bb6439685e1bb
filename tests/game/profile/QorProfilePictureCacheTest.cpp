// The event picture cache travels with the profile: a downloaded picture is saved and comes
// back in the next run, a saved cache that breaks its layout is emptied while the rest of the
// save stands, and a reset empties it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "game/online/QorEventImageCache.h"
#include "game/online/QorEventPictureFetcher.h"
#include "platform/core/Log.h"
#include "tests/game/online/PictureTestSupport.h"
#include "tests/game/profile/ProfileTestSupport.h"

using ProfileTest::RecordingEngine;

namespace {

class QorProfilePictureCache : public ProfileTest::Fixture {
protected:
    // A profile of the test's folder with user 0 signed in and its save loaded.
    QorProfile* SignedIn(RecordingEngine& engine)
    {
        QorProfile* pProfile = MakeProfile(&engine);
        // The checks here are EXPECT because a fatal gtest assertion needs a function returning
        // void. The state is read after FlushTasks, which lets the load started by the sign-in
        // finish.
        EXPECT_EQ(pProfile->Create(), 0);
        EXPECT_EQ(pProfile->SignInUser(0, u"Player"), 0);
        pProfile->FlushTasks();
        EXPECT_EQ(pProfile->GetUserState(0), 2);
        return pProfile;
    }
};

bool AllZero(const QorSaveRecord& record)
{
    // Index and data are checked along with the count, since a zero count alone could hide old
    // bytes left behind it.
    const auto zero = [](uint8_t u) { return u == 0; };
    return record.m_iPictureCacheCount == 0 &&
           std::all_of(record.m_auPictureCacheIndex.begin(), record.m_auPictureCacheIndex.end(), zero) &&
           std::all_of(record.m_auPictureCacheData.begin(), record.m_auPictureCacheData.end(), zero);
}

} // namespace

TEST_F(QorProfilePictureCache, ADownloadedPictureIsSavedAndComesBackInTheNextRun)
{
    MakeRaceManager();
    const std::vector<uint8_t> aPng = PictureTest::PngBytes(32, 16, 100);
    {
        RecordingEngine engine;
        QorProfile* pProfile = SignedIn(engine);
        PictureTest::ClientScope scope(engine);
        QorEventPictureFetcher fetcher;
        QorEventPicture picture;
        picture.sName = "weekly_banner.png";
        std::vector<QorEventPicture> aPictures = {picture};
        fetcher.Start(aPictures);
        ASSERT_EQ(scope.Client().aRequests.size(), 1u);
        // The test answers the request itself, with no network. Manage comes afterwards because it
        // takes up the finished request and puts the picture in the cache.
        scope.Client().aRequests[0]->CompleteLocally(200, "image/png", PictureTest::AsText(aPng));
        fetcher.Manage();
        pProfile->FlushTasks(); // the save the picture asked for
        ASSERT_TRUE(std::filesystem::exists(m_folder / "Save.sav"));
    }
    // The first engine and its picture are gone by now, so what this run finds must have come
    // through the save file in the shared folder.
    RecordingEngine engine;
    QorProfile* pProfile = SignedIn(engine);
    EXPECT_FALSE(std::filesystem::exists(m_folder / "Save.sav.bad"));
    QorEventImageCache cache(pProfile->GetRecord());
    ASSERT_EQ(cache.GetCount(), 1);
    EXPECT_EQ(cache.GetEntry(0).sName, "weekly_banner.png");
    // Only the name is filled in; CopyTo finds the entry by it and supplies the bytes, which must
    // equal those downloaded.
    QorEventPicture copy;
    copy.sName = "weekly_banner.png";
    cache.CopyTo(copy);
    EXPECT_EQ(copy.aBytes, aPng);
}

TEST_F(QorProfilePictureCache, ASavedCacheThatBreaksItsLayoutIsEmptiedAndTheRestOfTheSaveStands)
{
    MakeRaceManager();
    {
        RecordingEngine engine;
        QorProfile* pProfile = SignedIn(engine);
        QorSaveRecord& record = pProfile->GetRecord();
        QorEventPicture picture;
        picture.sName = "a.png";
        picture.aBytes = PictureTest::PngBytes(1, 1);
        // The cache object is temporary, but Add writes into the record it was given, and that is
        // what AutoSave stores.
        ASSERT_TRUE(QorEventImageCache(record).Add(picture));
        record.m_auPictureCacheIndex[4] = 9; // entry 0's offset no longer 0
        // A value outside the cache, to show that emptying the cache leaves the other data alone.
        record.m_auBestTimes[0][0] = 1000;
        ASSERT_EQ(pProfile->AutoSave(0, true), 0);
        pProfile->FlushTasks();
    }
    RecordingEngine engine;
    // The capture starts before the sign-in because the message is logged while the save loads.
    Brenmor::Core::LogCapture log;
    QorProfile* pProfile = SignedIn(engine);
    EXPECT_FALSE(std::filesystem::exists(m_folder / "Save.sav.bad")) << "the save was used";
    EXPECT_EQ(pProfile->GetRecord().m_auBestTimes[0][0], 1000u);
    EXPECT_TRUE(AllZero(pProfile->GetRecord()));
    EXPECT_TRUE(log.Contains("Saved picture cache emptied", Brenmor::Core::LOG_ERROR));
}

TEST_F(QorProfilePictureCache, AResetEmptiesTheCache)
{
    RecordingEngine engine;
    QorProfile* pProfile = MakeProfile(&engine);
    QorSaveRecord& record = pProfile->GetRecord();
    QorEventPicture picture;
    picture.sName = "a.png";
    picture.aBytes = PictureTest::PngBytes(1, 1);
    ASSERT_TRUE(QorEventImageCache(record).Add(picture));
    // Without this check the test would also pass if Add had stored nothing in the record.
    ASSERT_FALSE(AllZero(record));
    pProfile->ResetGameData();
    EXPECT_TRUE(AllZero(pProfile->GetRecord()));
}
