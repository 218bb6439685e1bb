// The bin replay file: a recording written out and read back (debug files, lesson replays,
// online ghosts), and the ghost loader that keeps only the car's chassis track of one.
//
// A bin replay has no lengths of its own: a 20-byte header, then one block per enabled
// recorded element in ascending priority, each written and read by its element. A reader
// must hold the same elements, registered the same way, as the writer. Files come from
// other machines, so every header value is checked against what this manager holds before
// a block is read, and a file that does not fit leaves no recording behind.
#include "game/race/QorReplayManager.h"

#include "game/replay/QorReplayCheck.h"
#include "game/replay/QorReplayableElement.h"
#include "game/replay/QorReplayableInterface.h"
#include "game/vehicle/QorVehicleReplayable.h"
#include "platform/core/Log.h"
#include "platform/files/FileSystemController.h"
#include "platform/files/VirtualPath.h"

#include <algorithm>
#include <cmath>

using Brenmor::StrongPtr;
using Brenmor::Core::FileSystemController;
using Brenmor::Core::LOG_ERROR;
using Brenmor::Core::VirtualFile;
using Brenmor::Core::VirtualPath;

namespace {

// The one element of a bin replay a ghost is made of.
constexpr const char* kChassisElementName = "QorVehicle";

// The mark as a file of the other byte order shows it.
constexpr uint32_t kSwappedByteOrderMark = 0x33221100u;

struct BinReplayHeader {
    int32_t iVersion = 0;
    float fRecordedLengthMs = 0.f;
    float fSampleIntervalSeconds = 0.f;
    uint32_t uElementCount = 0;
};

// Reads and checks the header. The file's byte-swap setting follows the mark; the element
// count must be the number of recorded entries (enabled or not) this manager holds, and the
// sample interval the one it records at.
int ReadHeader(VirtualFile& file, size_t uRecordedEntries, float fOwnIntervalSeconds, BinReplayHeader& header,
               const char* pFunction)
{
    int iStatus;
    uint32_t uMark = 0;
    if ((iStatus = file.Read(uMark)) != 0) {
        QMU_LOG_FN(LOG_ERROR, 0, pFunction, "%s : The file ends before its byte-order mark", pFunction);
        return iStatus;
    }
    if (uMark == kSwappedByteOrderMark) {
        file.FlipByteSwap();
    } else if (uMark != QorReplayManager::kByteOrderMark) {
        QMU_LOG_FN(LOG_ERROR, 0, pFunction, "%s : Byte-order mark 0x%08X is not a bin replay's (0x%08X)", pFunction,
                   uMark, QorReplayManager::kByteOrderMark);
        return QorReplayManager::kFailure;
    }
    if ((iStatus = file.Read(header.iVersion)) != 0 || (iStatus = file.Read(header.fRecordedLengthMs)) != 0 ||
        (iStatus = file.Read(header.fSampleIntervalSeconds)) != 0 || (iStatus = file.Read(header.uElementCount)) != 0) {
        QMU_LOG_FN(LOG_ERROR, 0, pFunction, "%s : The file ends inside its header", pFunction);
        return iStatus;
    }
    if (header.iVersion != QorReplayManager::kOldestReplayVersion && header.iVersion != QorReplayManager::kReplayVersion) {
        QMU_LOG_FN(LOG_ERROR, 0, pFunction, "Invalid bin replay version. Found %d, expected %d", header.iVersion,
                   QorReplayManager::kReplayVersion);
        return QorReplayManager::kFailure;
    }
    const float fMaxLength = static_cast<float>(QorReplayManager::MAX_RECORDING_TIME_MS);
    if (!std::isfinite(header.fRecordedLengthMs) || header.fRecordedLengthMs < 0.f ||
        header.fRecordedLengthMs > fMaxLength) {
        QMU_LOG_FN(LOG_ERROR, 0, pFunction, "%s : Recorded length %g ms is not between 0 and %d ms", pFunction,
                   static_cast<double>(header.fRecordedLengthMs), QorReplayManager::MAX_RECORDING_TIME_MS);
        return QorReplayManager::kFailure;
    }
    // the interval sizes every track: one this game does not record at would size them wrong
    if (!std::isfinite(header.fSampleIntervalSeconds) || header.fSampleIntervalSeconds <= 0.f ||
        header.fSampleIntervalSeconds != fOwnIntervalSeconds) {
        QMU_LOG_FN(LOG_ERROR, 0, pFunction, "%s : Sample interval %g s is not the %g s recordings are made at", pFunction,
                   static_cast<double>(header.fSampleIntervalSeconds), static_cast<double>(fOwnIntervalSeconds));
        return QorReplayManager::kFailure;
    }
    if (header.uElementCount != uRecordedEntries) {
        QMU_LOG_FN(LOG_ERROR, 0, pFunction, "%s : The file holds %u elements, %zu are registered", pFunction,
                   header.uElementCount, uRecordedEntries);
        return QorReplayManager::kFailure;
    }
    return QorReplayManager::kOk;
}

} // namespace

void QorReplayManager::SortRecordedList()
{
    std::stable_sort(m_RecordedList.begin(), m_RecordedList.end(), [](const ElementEntry& a, const ElementEntry& b) {
        return a.pElement->GetPriority() < b.pElement->GetPriority();
    });
}

void QorReplayManager::DropReadRecording()
{
    for (const ElementEntry& entry : m_RecordedList)
        if (entry.pElement)
            entry.pElement->ClearTracks();
    m_fRecordedLength = 0.f;
    m_iVersion = kReplayVersion;
}

int QorReplayManager::CheckReadChassis(QorReplayableInterface* pElement, bool bNeedsPoints,
                                       const char* pFunction) const
{
    using ChassisElement = QorReplayableElement<QorVehicleReplayable, QorVehicleReplayable::QorVehicleReplayableInterp>;
    const auto* pChassis = dynamic_cast<const ChassisElement*>(pElement);
    if (!pChassis)
        return kOk;
    if (pChassis->GetTracks().empty()) {
        if (!bNeedsPoints)
            return kOk;
        QMU_LOG_FN(LOG_ERROR, 0, pFunction, "%s : The car has no track to take the run", pFunction);
        return kFailure;
    }
    return QorReplayCheck::CheckChassisTrack(pChassis->GetTracks().front(), m_StageArea, bNeedsPoints, pFunction);
}

int QorReplayManager::Serialize(StrongPtr<VirtualFile>& pFile, bool bRead)
{
    static constexpr const char* kFunction = "QorReplayManager::Serialize";
    if (!pFile) {
        QMU_LOG_FN(LOG_ERROR, 0, kFunction, "%s : No file", kFunction);
        return kFailure;
    }
    SortRecordedList();
    m_iVersion = kReplayVersion;
    int iStatus;
    if (!bRead) {
        const uint32_t uCount = static_cast<uint32_t>(m_RecordedList.size());
        if ((iStatus = pFile->Write(kByteOrderMark)) != 0 || (iStatus = pFile->Write(int32_t{kReplayVersion})) != 0 ||
            (iStatus = pFile->Write(m_fRecordedLength)) != 0 || (iStatus = pFile->Write(m_fSampleInterval)) != 0 ||
            (iStatus = pFile->Write(uCount)) != 0)
            return iStatus;
        for (const ElementEntry& entry : m_RecordedList) {
            if (entry.bEnabled && entry.pElement && (iStatus = entry.pElement->Serialize(pFile, false)) != 0)
                return iStatus;
        }
        return kOk;
    }

    // the tracks being read are those a recording or a replay is using
    if (m_eState != STATE_IDLE) {
        QMU_LOG_FN(LOG_ERROR, 0, kFunction, "%s : A replay is read only while the manager is idle", kFunction);
        return kFailure;
    }
    BinReplayHeader header;
    if ((iStatus = ReadHeader(*pFile, m_RecordedList.size(), m_fSampleInterval, header, kFunction)) != 0) {
        DropReadRecording();
        return iStatus;
    }
    m_iVersion = header.iVersion; // element readers follow the version of the file
    for (const ElementEntry& entry : m_RecordedList) {
        if (entry.bEnabled && entry.pElement && (iStatus = entry.pElement->Serialize(pFile, true)) != 0) {
            DropReadRecording();
            return iStatus;
        }
    }
    // the whole car's run checked once here, so that no value of it reaches the physics on
    // every replayed step
    for (const ElementEntry& entry : m_RecordedList) {
        if (entry.bEnabled && entry.pElement && entry.pElement->GetName() == kChassisElementName &&
            (iStatus = CheckReadChassis(entry.pElement, false, kFunction)) != 0) {
            DropReadRecording();
            return iStatus;
        }
    }
    m_fRecordedLength = header.fRecordedLengthMs;
    m_fSampleInterval = header.fSampleIntervalSeconds;
    return kOk;
}

int QorReplayManager::LoadGhost(StrongPtr<VirtualFile>& pFile)
{
    static constexpr const char* kFunction = "QorReplayManager::LoadGhost";
    if (!pFile) {
        QMU_LOG_FN(LOG_ERROR, 0, kFunction, "%s : No file", kFunction);
        return kFailure;
    }
    SortRecordedList();
    m_iVersion = kReplayVersion;
    if (m_RecordedList.empty()) {
        QMU_LOG_FN(LOG_ERROR, 0, kFunction, "%s : No recorded element is registered to read the ghost file with",
                   kFunction);
        return kFailure;
    }
    QorReplayableInterface* pGhost = m_ExtraList.empty() ? nullptr : m_ExtraList.front().pElement;
    if (!pGhost) {
        QMU_LOG_FN(LOG_ERROR, 0, kFunction, "%s : No ghost car is registered to load the ghost into", kFunction);
        return kFailure;
    }
    int iStatus;
    BinReplayHeader header;
    if ((iStatus = ReadHeader(*pFile, m_RecordedList.size(), m_fSampleInterval, header, kFunction)) == 0) {
        m_iVersion = header.iVersion;
        // the same blocks the writer wrote: those of the enabled entries
        for (const ElementEntry& entry : m_RecordedList) {
            if (!entry.bEnabled || !entry.pElement)
                continue;
            if (entry.pElement->GetName() == kChassisElementName) {
                if ((iStatus = pGhost->Serialize(pFile, true)) == 0 &&
                    (iStatus = CheckReadChassis(pGhost, true, kFunction)) == 0) {
                    m_fRecordedLength = header.fRecordedLengthMs;
                    m_fSampleInterval = header.fSampleIntervalSeconds;
                    return kOk;
                }
                break;
            }
            if ((iStatus = entry.pElement->SkipSerialized(pFile)) != 0)
                break;
        }
        if (iStatus == 0) {
            QMU_LOG_FN(LOG_ERROR, 0, kFunction, "%s : No \"%s\" element is registered to take the ghost from",
                       kFunction, kChassisElementName);
            iStatus = kFailure;
        }
    }
    pGhost->ClearTracks();
    m_iVersion = kReplayVersion;
    return iStatus;
}

int QorReplayManager::SaveReplayFile(const std::string& sPath)
{
    static constexpr const char* kFunction = "QorReplayManager::SaveReplayFile";
    // the length is in ms and the interval in s: a recording of more than a few ms is kept
    if (m_eState != STATE_IDLE || !(m_fRecordedLength > 0.f) || !(m_fRecordedLength > 10.f * m_fSampleInterval) ||
        sPath.empty())
        return kOk;
    const VirtualPath path(sPath);
    if (!path.IsValid())
        return kFailure; // the path logged why when it was built
    FileSystemController* pFiles = FileSystemController::GetInstance();
    const VirtualPath folder = path.GetParent();
    if (!pFiles->IsDirectory(folder) && pFiles->MakeDirectory(folder) != 0)
        return kFailure; // MakeDirectory logged the folder
    StrongPtr<VirtualFile> file;
    int iStatus;
    if ((iStatus = pFiles->NewFile(path, file, false)) != 0)
        return iStatus;
    if ((iStatus = Serialize(file, false)) == 0)
        iStatus = file->Flush();
    if (iStatus != 0) {
        // a file cut short would only be refused when read: leave none
        file = nullptr;
        pFiles->DeleteFile(path);
        QMU_LOG_FN(LOG_ERROR, 0, kFunction, "%s : %s could not be written", kFunction, path.c_str());
    }
    return iStatus;
}

namespace {
// Opens a replay file for reading; an open error is logged and returned.
int OpenReplayFile(const std::string& sPath, StrongPtr<VirtualFile>& file, const char* pFunction)
{
    FileSystemController* pFiles = FileSystemController::GetInstance();
    // a replay is no part of the level: keep it out of the archive build's list of opened files
    const bool bLogging = pFiles->IsOpenFileLoggingEnabled();
    pFiles->EnableOpenFileLogging(false);
    const int iStatus = pFiles->OpenFile(VirtualPath(sPath), file, -1, true, false);
    pFiles->EnableOpenFileLogging(bLogging);
    if (iStatus != 0)
        QMU_LOG_FN(LOG_ERROR, 0, pFunction, "%s : Cannot open %s", pFunction, sPath.c_str());
    return iStatus;
}
} // namespace

int QorReplayManager::LoadReplayFile(const std::string& sPath)
{
    static constexpr const char* kFunction = "QorReplayManager::LoadReplayFile";
    if (sPath.empty())
        return kOk;
    StrongPtr<VirtualFile> file;
    if (const int iStatus = OpenReplayFile(sPath, file, kFunction))
        return iStatus;
    return Serialize(file, true);
}

int QorReplayManager::LoadGhostFile(const std::string& sPath)
{
    static constexpr const char* kFunction = "QorReplayManager::LoadGhostFile";
    if (sPath.empty())
        return kOk;
    if (m_eState != STATE_IDLE) {
        QMU_LOG_FN(LOG_ERROR, 0, kFunction, "%s : A ghost is only loaded while idle", kFunction);
        return kFailure;
    }
    StrongPtr<VirtualFile> file;
    if (const int iStatus = OpenReplayFile(sPath, file, kFunction))
        return iStatus;
    return LoadGhostFromFile(file);
}

void QorReplayManager::DropGhost()
{
    if (!m_ExtraList.empty() && m_ExtraList.front().pElement)
        m_ExtraList.front().pElement->ClearTracks();
    SetGhostLength(0.f);
}

int QorReplayManager::LoadGhostFromFile(StrongPtr<VirtualFile>& file)
{
    static constexpr const char* kFunction = "QorReplayManager::LoadGhostFromFile";
    if (m_eState != STATE_IDLE) {
        QMU_LOG_FN(LOG_ERROR, 0, kFunction, "%s : A ghost is only loaded while idle", kFunction);
        return kFailure;
    }
    if (!file) {
        QMU_LOG_FN(LOG_ERROR, 0, kFunction, "%s : No file", kFunction);
        return kFailure;
    }
    // the ghost's tracks are sized for its length, which only the header tells
    BinReplayHeader header;
    int iStatus;
    if ((iStatus = ReadHeader(*file, m_RecordedList.size(), m_fSampleInterval, header, kFunction)) == 0 &&
        !(header.fRecordedLengthMs > 0.f)) {
        // a run of no length never starts: nothing to race
        QMU_LOG_FN(LOG_ERROR, 0, kFunction, "%s : The ghost's run has no length", kFunction);
        iStatus = kFailure;
    }
    if (iStatus == 0) {
        ClearRecording();
        SetGhostLength(header.fRecordedLengthMs);
        AllocateRecordingMemory();
        file->SetByteSwap(false);
        if ((iStatus = file->Seek(0)) == 0)
            iStatus = LoadGhost(file);
    }
    if (iStatus != 0)
        DropGhost(); // the ghost holds no point: it does not run
    m_fRecordedLength = 0.f;
    return iStatus;
}
