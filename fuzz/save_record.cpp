// Save records. The first byte chooses what the rest is:
//   even: a whole save file, loaded by the profile's load task and, when it passes the
//         container checks, handed to the game's profile;
//   odd:  patches {offset u32 LE, length u8, bytes} over a sound record, handed to the
//         profile as the loaded bytes (a damaged record the checksum would not catch).
#include <cstring>
#include <memory>
#include <vector>

#include "FuzzSupport.h"
#include "game/profile/QorProfile.h"
#include "game/profile/QorSaveRecord.h"
#include "platform/profile/SaveGameTask.h"

using Brenmor::Game::SaveGameTask;

namespace {
std::unique_ptr<QorProfile> s_pProfile;
std::vector<uint8_t> s_aSoundRecord;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::QuietLogging();
    s_pProfile = std::make_unique<QorProfile>();
    QorSaveRecord().Write(s_aSoundRecord);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    if (uSize == 0)
        return 0;
    if ((pData[0] & 1) == 0) {
        const std::string sPath = FuzzSupport::WriteScratchFile("Save.sav", pData + 1, uSize - 1);
        std::unique_ptr<SaveGameTask> pTask(SaveGameTask::NewLoad(sPath, 0, QorSaveRecord::kByteSize));
        pTask->Exec();
        if (pTask->GetResult() == SaveGameTask::RESULT_OK && pTask->GetLoadedData())
            s_pProfile->ApplyLoadedData(0, pTask->GetLoadedData(), pTask->GetLoadedSize());
        return 0;
    }
    std::vector<uint8_t> record = s_aSoundRecord;
    size_t u = 1;
    while (u + 5 <= uSize) {
        uint32_t uOffset = 0;
        std::memcpy(&uOffset, pData + u, 4);
        uOffset %= QorSaveRecord::kByteSize;
        size_t uLength = pData[u + 4];
        u += 5;
        uLength = std::min({uLength, uSize - u, record.size() - uOffset});
        std::memcpy(record.data() + uOffset, pData + u, uLength);
        u += uLength;
    }
    if (s_pProfile->ApplyLoadedData(0, record.data(), record.size())) {
        // what was taken writes back to a record that reads again
        std::vector<uint8_t> written;
        s_pProfile->GetRecord().Write(written);
        QorSaveRecord reread;
        if (reread.Parse(written.data(), written.size()) != QorSaveRecord::ParseResult::Ok)
            __builtin_trap();
    }
    return 0;
}
