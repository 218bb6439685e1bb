#pragma once
// The engine's installation manager: which install chunk holds which content id and
// whether it is on disk yet. The game declares its content ids with a restriction
// callback and a chunks-completed callback, asks IsAccessible before it offers content,
// and calls Update once per frame; Update is where the engine reports restricted ids and
// chunks that arrived.
//
// Headless, everything ships in one piece: every id is installed unless someone says
// otherwise. MarkNotInstalled stands for a chunk still being downloaded and DeliverChunk
// for its arrival, so tests can drive the whole flow. Ids compare ignoring case, like the
// folders they name.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Brenmor::Game {

class InstallationManagerBase {
public:
    // Called for an id whose content is restricted; the status text is empty while the
    // chunk is still missing, non-empty once the engine has it.
    using RestrictionCallback = std::function<void(const char* pId, const char* pStatus)>;
    // Called when the chunk holding the id has arrived.
    using ChunksCompletedCallback = std::function<void(const char* pId)>;

    InstallationManagerBase() = default;
    virtual ~InstallationManagerBase() = default;
    InstallationManagerBase(const InstallationManagerBase&) = delete;
    InstallationManagerBase& operator=(const InstallationManagerBase&) = delete;

    // Per frame: first reports the ids that became restricted (restriction callback, empty
    // status), then the chunks that arrived (they become accessible, then their
    // chunks-completed callback runs), each in the order they happened.
    virtual void Update();
    // Download speed hint (chunks per frame); headless there is nothing to pace.
    virtual void SetInstallationSpeed(int iSpeed) { m_iInstallationSpeed = iSpeed; }
    // True when the chunk holding the id is on disk (every id, unless marked not installed).
    virtual bool IsAccessible(const char* pId) const;
    // Declares the id when needed and sets its chunks-completed callback.
    virtual void SetChunksCompletedCallback(const char* pId, ChunksCompletedCallback fnCompleted);
    // The chunk of a declared id (one chunk per id, numbered in declaration order), -1 otherwise.
    virtual int GetChunkId(const char* pId) const;

    // Reads the id-to-chunk mapping. Headless there is none to read: every chunk is
    // installed and the download counts as complete. Answers 0.
    int LoadMappingFile();
    // Declares the id when needed and sets its restriction callback.
    void AddMenuRestriction(const char* pId, RestrictionCallback fnRestriction);
    // Marks a declared id as downloaded in the restriction table; false (nothing changed)
    // for an id that was not declared.
    bool MarkDownloaded(const char* pId);
    // Sets the completion flag when every declared id is marked downloaded, clears it otherwise.
    void CheckDownloadComplete();
    bool IsDownloadComplete() const { return m_bDownloadComplete; }
    int GetInstallationSpeed() const { return m_iInstallationSpeed; }

    // Declared ids in declaration order, and their downloaded marks.
    size_t GetDeclaredCount() const { return m_aContents.size(); }
    const std::string& GetDeclaredId(size_t uPosition) const { return m_aContents[uPosition].sId; }
    bool IsMarkedDownloaded(const char* pId) const;

    // ---- The headless installer ----
    // The chunk holding the id is not on disk (yet): the id is no longer accessible, its
    // downloaded mark is cleared and the next Update reports it restricted.
    void MarkNotInstalled(const char* pId);
    // The chunk holding the id arrives: the next Update makes it accessible and reports it.
    void DeliverChunk(const char* pId);

protected:
    bool m_bDownloadComplete = true; // every declared id downloaded; read by the engine

private:
    struct Content {
        std::string sId;
        RestrictionCallback fnRestriction;
        ChunksCompletedCallback fnCompleted;
        bool bDownloaded = true;
    };

    int IndexOf(const char* pId) const;
    Content* Find(const char* pId);
    const Content* Find(const char* pId) const;
    Content& FindOrDeclare(const char* pId);
    bool IsMissing(const char* pId) const;

    std::vector<Content> m_aContents;          // declaration order
    std::vector<std::string> m_aMissing;       // ids whose chunk is not on disk
    std::vector<std::string> m_aNewlyRestricted; // to report on the next Update
    std::vector<std::string> m_aDelivered;     // to report on the next Update
    int m_iInstallationSpeed = 0;
};

} // namespace Brenmor::Game
