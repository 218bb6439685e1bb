#pragma once
// Fetches the pictures of an online event for the menu that shows it, and puts them on the
// stage once its level has loaded.
//
// Start prunes the profile's picture cache down to the event's pictures, gives each cached
// picture its bytes and sends one GET to the picture store for each other one. Manage, once
// a frame, takes each finished download: a 200 answer of at most 4 MiB that starts like a
// PNG or JPEG file becomes the picture's bytes, goes into the cache and the profile is saved;
// anything else leaves the picture without bytes (logged). The race waits while downloads
// are pending. Cancel (or destruction) abandons them when the menu closes.
//
// The fetcher links to the caller's pictures: they must stay where they are until the
// fetch ends or is cancelled.
#include <cstddef>
#include <string>
#include <vector>

#include "game/online/QorEventPicture.h"

class HttpRequest;
class QorEventImageCache;

namespace Brenmor::Graphics {
class GraphNode;
}

class QorEventPictureFetcher {
public:
    static constexpr int kMaxPictureBytes = 4 * 1024 * 1024;
    // The texture a picture becomes on the stage.
    static constexpr const char* kStageTextureName = "Brand";

    QorEventPictureFetcher() = default;
    ~QorEventPictureFetcher();
    QorEventPictureFetcher(const QorEventPictureFetcher&) = delete;
    QorEventPictureFetcher& operator=(const QorEventPictureFetcher&) = delete;

    // Starts fetching the event's pictures (a fetch still running is cancelled first). An
    // event without pictures changes nothing, the cache included.
    void Start(std::vector<QorEventPicture>& aPictures);
    // Takes the finished downloads; call once a frame.
    void Manage();
    // Abandons the pending downloads.
    void Cancel();
    // Downloads sent and not yet taken.
    int GetPendingCount() const { return static_cast<int>(m_aPending.size()); }

    // Puts each picture that has bytes on the stage below the node: every material texture
    // slot whose file is named after one of the picture's textures (file name without
    // folder and extension, any case) gets the picture as the texture "Brand". A texture
    // no slot names is logged "Texture %s doesn't exist in the current level". Returns the
    // number of slots replaced.
    static int ReplaceStageTextures(const std::vector<QorEventPicture>& aPictures, Brenmor::Graphics::GraphNode* pRoot);
    // Width and height (pixels) from a PNG or JPEG file's header; false when the bytes do
    // not hold one.
    static bool ReadPictureSize(const std::vector<uint8_t>& aBytes, int& iWidth, int& iHeight);

private:
    struct Pending {
        HttpRequest* pRequest = nullptr; // ours until taken or cancelled
        size_t uPicture = 0;             // index into the pictures
    };
    // Takes one finished download into its picture and the cache.
    void Take(const Pending& pending);

    std::vector<QorEventPicture>* m_paPictures = nullptr;
    std::vector<Pending> m_aPending;
};
