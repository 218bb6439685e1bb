#pragma once
// The signed-in user's files on the service. Every call waits for its answer (within the
// request time-out): the game reads and writes its cloud copy at moments it chooses.
#include "platform/online/steam/SteamApi.h"

namespace Brenmor::Platform {

class PlatformSession;

class PlatformRemoteStorage : public ISteamRemoteStorage {
public:
    explicit PlatformRemoteStorage(PlatformSession& session) : m_session(session) {}
    // True while the user is signed in.
    bool IsCloudEnabledForApp() override;
    bool IsCloudEnabledForAccount() override;
    bool GetQuota(uint64_t* pnTotalBytes, uint64_t* puAvailableBytes) override;
    bool FileExists(const char* pchFile) override;
    int32_t FileRead(const char* pchFile, void* pvData, int32_t cubDataToRead) override;
    // cubData: 0 to 1 MiB.
    bool FileWrite(const char* pchFile, const void* pvData, int32_t cubData) override;
    // Shared and attached files are kept with the leaderboard calls (PlatformLeaderboards).
    SteamAPICall_t FileShare(const char* pchFile) override;
    SteamAPICall_t UGCDownload(UGCHandle_t hContent, uint32_t unPriority) override;
    bool GetUGCDetails(UGCHandle_t hContent, uint32_t* pnAppID, char** ppchName, int32_t* pnFileSizeInBytes,
                       CSteamID* pSteamIDOwner) override;
    int32_t UGCRead(UGCHandle_t hContent, void* pvData, int32_t cubDataToRead, uint32_t uOffset,
                    EUGCReadAction eAction) override;

private:
    bool CheckName(const char* pchFile) const;
    std::string FilePath(const char* pchFile) const;

    PlatformSession& m_session;
};

} // namespace Brenmor::Platform
