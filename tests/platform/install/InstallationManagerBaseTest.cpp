/*
 * Checks how an installer tracks which chunks of content are present and tells the game about it
 * through two callbacks per id, one for a restriction and one for a completed chunk. An id counts
 * as installed until MarkNotInstalled says otherwise. DeliverChunk then makes the arrival pending,
 * and the next Update makes the id accessible and runs its callback. Marking a chunk as downloaded
 * is a separate step left to the game, and the tests call CheckDownloadComplete before each
 * reading of IsDownloadComplete.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/install/InstallationManagerBase.h"

using Brenmor::Game::InstallationManagerBase;

namespace {

// Records every callback as "restricted:<id>:<status>" or "completed:<id>".
struct Recorder {
    std::vector<std::string> events;

    // Both callbacks keep a pointer to this recorder, so it has to stay in place and alive for as
    // long as the installer may run Update.
    void Declare(InstallationManagerBase& installer, const char* pId)
    {
        installer.AddMenuRestriction(pId, [this](const char* pRestricted, const char* pStatus) {
            events.push_back(std::string("restricted:") + pRestricted + ":" + pStatus);
        });
        installer.SetChunksCompletedCallback(pId, [this](const char* pDone) {
            events.push_back(std::string("completed:") + pDone);
        });
    }
};

} // namespace

TEST(InstallationManagerBase, EverythingIsInstalledUntilSaidOtherwise)
{
    InstallationManagerBase installer;
    EXPECT_EQ(installer.LoadMappingFile(), 0);
    Recorder recorder;
    recorder.Declare(installer, "LEVEL_A");
    installer.Update();
    EXPECT_TRUE(installer.IsAccessible("LEVEL_A"));
    // An id nobody declared is accessible as well, so a missing declaration doesn't lock content.
    EXPECT_TRUE(installer.IsAccessible("NEVER_DECLARED"));
    EXPECT_TRUE(installer.IsMarkedDownloaded("LEVEL_A"));
    installer.CheckDownloadComplete();
    EXPECT_TRUE(installer.IsDownloadComplete());
    EXPECT_TRUE(recorder.events.empty());
}

TEST(InstallationManagerBase, IdsKeepTheirDeclarationOrderAndIgnoreCase)
{
    InstallationManagerBase installer;
    Recorder recorder;
    for (const char* pId : {"B", "A", "C"})
        recorder.Declare(installer, pId);
    // "a" matches "A" and keeps index 1, so the count stays 3 and "C" is still at index 2.
    recorder.Declare(installer, "a"); // the same id again: no second entry
    ASSERT_EQ(installer.GetDeclaredCount(), 3u);
    EXPECT_EQ(installer.GetDeclaredId(0), "B");
    EXPECT_EQ(installer.GetDeclaredId(1), "A");
    EXPECT_EQ(installer.GetChunkId("c"), 2);
    EXPECT_EQ(installer.GetChunkId("D"), -1);
    installer.MarkNotInstalled("b");
    EXPECT_FALSE(installer.IsAccessible("B"));
}

TEST(InstallationManagerBase, AMissingChunkIsReportedOnceAndItsArrivalOnce)
{
    InstallationManagerBase installer;
    Recorder recorder;
    recorder.Declare(installer, "LEVEL_A");
    recorder.Declare(installer, "CAR_B");
    installer.MarkNotInstalled("LEVEL_A");
    EXPECT_FALSE(installer.IsAccessible("LEVEL_A"));
    EXPECT_FALSE(installer.IsMarkedDownloaded("LEVEL_A"));
    installer.CheckDownloadComplete();
    EXPECT_FALSE(installer.IsDownloadComplete());

    installer.Update();
    installer.Update();
    // Two updates give one event. The text ends in a colon because the status passed is empty.
    EXPECT_EQ(recorder.events, std::vector<std::string>{"restricted:LEVEL_A:"});

    installer.DeliverChunk("LEVEL_A");
    EXPECT_FALSE(installer.IsAccessible("LEVEL_A")); // only once the engine's update has run
    installer.Update();
    EXPECT_TRUE(installer.IsAccessible("LEVEL_A"));
    EXPECT_EQ(recorder.events.back(), "completed:LEVEL_A");
    EXPECT_EQ(recorder.events.size(), 2u);

    // Marking is the game's part (from its callback); then the download is complete.
    EXPECT_FALSE(installer.IsMarkedDownloaded("LEVEL_A"));
    EXPECT_TRUE(installer.MarkDownloaded("LEVEL_A"));
    // Marking an unknown id returns false.
    EXPECT_FALSE(installer.MarkDownloaded("UNKNOWN"));
    installer.CheckDownloadComplete();
    EXPECT_TRUE(installer.IsDownloadComplete());
}

// The callback for A delivers and declares B while Update is still running. B must wait for the
// second Update, so the walk has to survive the table growing under it.
TEST(InstallationManagerBase, WorkStartedByACallbackWaitsForTheNextUpdate)
{
    InstallationManagerBase installer;
    std::vector<std::string> events;
    installer.SetChunksCompletedCallback("A", [&](const char* pId) {
        events.push_back(pId);
        installer.DeliverChunk("B"); // and a new id gets declared while the table is walked
        installer.SetChunksCompletedCallback("B", [&](const char* pDone) { events.push_back(pDone); });
    });
    installer.MarkNotInstalled("A");
    installer.DeliverChunk("A");
    installer.Update();
    EXPECT_EQ(events, std::vector<std::string>{"A"});
    installer.Update();
    // The outer parentheses keep the comma between "A" and "B" from splitting the macro's
    // arguments.
    EXPECT_EQ(events, (std::vector<std::string>{"A", "B"}));
    // A chunk of an id without callbacks just becomes accessible.
    installer.MarkNotInstalled("LOOSE");
    installer.DeliverChunk("LOOSE");
    installer.Update();
    EXPECT_TRUE(installer.IsAccessible("LOOSE"));
}
