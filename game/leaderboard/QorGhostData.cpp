#include "game/leaderboard/QorGhostData.h"

#include "game/race/QorReplayManager.h"
#include "platform/core/Compression.h"
#include "platform/core/Log.h"
#include "platform/files/MemoryFile.h"

#include <utility>

int QorGhostData::BuildFromReplay(QorReplayManager& replay, const QorGhostHeader& header)
{
    Clear();
    Brenmor::StrongPtr<Brenmor::Core::VirtualFile> file(new Brenmor::Core::MemoryFile());
    if (const int iStatus = replay.Serialize(file, false)) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorGhostData::BuildFromReplay", "The recording could not be written (%d)",
                   iStatus);
        return iStatus;
    }
    const auto* pMemory = static_cast<const Brenmor::Core::MemoryFile*>(file.Get());
    const uint32_t uSize = static_cast<uint32_t>(pMemory->GetSize());
    if (const int iStatus = Brenmor::Core::Compress(pMemory->GetData(), uSize, m_aCompressed)) {
        m_aCompressed.clear();
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorGhostData::BuildFromReplay", "The recording could not be compressed");
        return iStatus;
    }
    m_Header = header;
    m_Header.acVersion[QorGhostHeader::kVersionTextBytes - 1] = '\0';
    m_uRecordingSize = uSize;
    m_bValid = true;
    return 0;
}

int QorGhostData::LoadAsReplay(QorReplayManager& replay) const
{
    if (!m_bValid) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorGhostData::LoadAsReplay", "No ghost is held");
        return 0x10000;
    }
    std::vector<uint8_t> recording;
    if (const int iStatus = Brenmor::Core::Uncompress(m_aCompressed.data(), m_aCompressed.size(), recording,
                                                      m_uRecordingSize))
        return iStatus; // Uncompress has logged why
    if (recording.size() != m_uRecordingSize) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorGhostData::LoadAsReplay", "The recording holds %zu bytes, not %u",
                   recording.size(), m_uRecordingSize);
        return 0x10000;
    }
    Brenmor::StrongPtr<Brenmor::Core::VirtualFile> file(
        new Brenmor::Core::MemoryFile(recording.data(), static_cast<uint32_t>(recording.size())));
    return replay.Serialize(file, true);
}

void QorGhostData::HoldDownloaded(const QorGhostHeader& header, std::vector<uint8_t> aCompressed,
                                  uint32_t uRecordingSize)
{
    m_Header = header;
    m_Header.acVersion[QorGhostHeader::kVersionTextBytes - 1] = '\0';
    m_aCompressed = std::move(aCompressed);
    m_uRecordingSize = uRecordingSize;
    m_bValid = true;
}

void QorGhostData::Clear()
{
    m_Header = QorGhostHeader();
    m_aCompressed.clear();
    m_uRecordingSize = 0;
    m_bValid = false;
}
