/*
 * Converts the save record to and from its fixed-size byte block. One template, TransferRecord,
 * lists the fields in block order and serves both directions: Write runs it with a QorByteWriter
 * and Parse with a QorByteReader, so the two layouts cannot drift apart. Careers and the picture
 * cache go through overloads chosen by the stream type. Parse checks size, markers and version on
 * the raw bytes first, then lets the reader fill the record.
 */
#include "game/profile/QorSaveRecord.h"

#include <algorithm>
#include <cstring>

#include "game/profile/QorByteStream.h"

namespace {

// Options is deduced as const when writing and non-const when reading, so the same loops serve
// both. The block adds up to 66 * 12 + 3 * 12 * 4 + 4 + 2 * 4 + 5 * 4 = 968 bytes, the distance
// from kOptionsOffset to kEndMarkerOffset.
template <class Stream, class Options>
void TransferOptions(Stream& s, Options& options)
{
    for (auto& cell : options.m_aBindings) {
        s.Pad(4); // reserved
        s.U32(cell.m_uDeviceFamily);
        s.I32(cell.m_iBinding);
    }
    for (auto& page : options.m_afTuning) {
        for (auto& f : page)
            s.F32(f);
    }
    s.U32(options.m_uHudMask);
    for (auto& i : options.m_aiCameraDistance)
        s.I32(i);
    for (auto& i : options.m_aiVolumes)
        s.I32(i);
}

// The picture cache is always saved at its full size, whatever the vector holds.
void TransferPictureCache(QorByteWriter& s, const std::vector<uint8_t>& auData)
{
    // A longer vector is cut and a shorter one padded, so the fields after the cache keep their
    // offsets.
    const size_t uKept = std::min<size_t>(auData.size(), QorSaveRecord::kPictureCacheDataBytes);
    s.Bytes(auData.data(), uKept);
    s.Pad(QorSaveRecord::kPictureCacheDataBytes - uKept);
}
void TransferPictureCache(QorByteReader& s, std::vector<uint8_t>& auData)
{
    // Sized before the read, because the reader copies straight into the vector's storage.
    auData.resize(QorSaveRecord::kPictureCacheDataBytes);
    s.Bytes(auData.data(), auData.size());
}

// Careers are not templated over constness like the rest: they have their own Write/Read.
void TransferCareer(QorByteWriter& s, const QorCareerData& career) { career.Write(s); }
void TransferCareer(QorByteReader& s, QorCareerData& career) { career.Read(s); }

// The order of these calls is the saved format. Moving, adding or resizing a field shifts what
// follows it, so kByteSize, the offset constants and kVersion have to be changed with it.
template <class Stream, class Record>
void TransferRecord(Stream& s, Record& r)
{
    for (auto& u : r.m_auStartMarker)
        s.U8(u);
    s.U32(r.m_uVersion);
    s.U8(r.m_uRally);
    s.U8(r.m_uSpecial);
    s.U8(r.m_uTimeOfDay);
    s.U8(r.m_uWeather);
    s.U32(r.m_uTeam);
    for (auto& u : r.m_auHotSeatStage)
        s.U8(u);
    TransferCareer(s, r.m_Career);
    TransferCareer(s, r.m_Season);
    for (auto& u : r.m_auHotSeatPlayers)
        s.U32(u);
    s.U8(r.m_uHotSeatMask);
    for (auto& u : r.m_auSeasonRallies)
        s.U8(u);
    s.U8(r.m_uDrivingStyle);
    for (auto& u : r.m_CustomAids)
        s.U8(u);
    s.U8(r.m_uInputFamily);
    s.U8(r.m_uParLevel);
    s.Pad(2);
    s.I32(r.m_iPaceNoteDistance);
    s.U8(r.m_uUnreadFlag);
    QorCarSetup::Transfer(s, r.m_CurrentSetup);
    for (auto& setup : r.m_aTyreSetups)
        QorCarSetup::Transfer(s, setup);
    s.U8(r.m_uSelectedSlot);
    for (auto& setup : r.m_aSlots)
        QorCarSetup::Transfer(s, setup);
    for (auto& name : r.m_aacSlotNames) {
        for (auto& c : name)
            s.U16(c);
    }
    for (auto& u : r.m_auSlotNumbers)
        s.U8(u);
    s.U32(r.m_uProfileNumber);
    s.I32(r.m_iCameraView);
    s.U32(r.m_uLessonBits);
    s.U8(r.m_uLessonsUnlocked);
    s.U8(r.m_uRepairInfoShown);
    s.U8(r.m_uSchoolPromptShown);
    s.U8(r.m_uQuickRallyPromptShown);
    for (auto& u : r.m_auVoiceOverPlayed)
        s.U8(u);
    s.Pad(3);
    s.U32(r.m_uOnlineRaceCounter);
    for (auto& u : r.m_auRallyProgress)
        s.U8(u);
    // Brings the 65 progress bytes to 68, a multiple of four.
    s.Pad(3);
    QorPlayerStats::Transfer(s, r.m_Stats);
    s.I32(r.m_iPictureCacheCount);
    s.Bytes(r.m_auPictureCacheIndex.data(), r.m_auPictureCacheIndex.size());
    TransferPictureCache(s, r.m_auPictureCacheData);
    s.U8(r.m_uReserved);
    s.Pad(3);
    for (auto& row : r.m_auBestTimes) {
        for (auto& u : row)
            s.U32(u);
    }
    TransferOptions(s, r.m_Options);
    for (auto& u : r.m_auEndMarker)
        s.U8(u);
}

// Builds the value from single bytes, so neither the host's byte order nor the alignment of p
// matters: 18, 0, 0, 0 gives 18.
uint32_t ReadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

} // namespace

// The full 4 MiB picture area is allocated at once, so even an empty record is large on the heap.
// The current setup starts as a copy of tyre 0's, while the saved slots start with no tyre.
QorSaveRecord::QorSaveRecord() : m_auPictureCacheData(kPictureCacheDataBytes, 0)
{
    for (uint8_t uTyre = 0; uTyre < m_aTyreSetups.size(); ++uTyre)
        m_aTyreSetups[uTyre] = QorCarSetup::Neutral(uTyre);
    m_CurrentSetup = m_aTyreSetups[0];
    for (QorCarSetup& slot : m_aSlots)
        slot = QorCarSetup::Neutral(QorCarSetup::kNoTyre);
}

void QorSaveRecord::Write(std::vector<uint8_t>& out) const
{
    out.reserve(out.size() + kByteSize);
    QorByteWriter writer(out);
    TransferRecord(writer, *this);
}

QorSaveRecord::ParseResult QorSaveRecord::Parse(const uint8_t* pData, size_t uSize)
{
    // Everything is checked on the raw bytes before any field is taken.
    if (!pData || uSize != kByteSize)
        return ParseResult::WrongSize;
    if (std::memcmp(pData, "QORS", 4) != 0)
        return ParseResult::WrongStartMarker;
    if (ReadU32(pData + 4) != kVersion)
        return ParseResult::WrongVersion;
    // Within bounds because the size was checked first: offset 5078856 plus 4 bytes is exactly
    // kByteSize.
    if (std::memcmp(pData + kEndMarkerOffset, "QORE", 4) != 0)
        return ParseResult::WrongEndMarker;
    QorByteReader reader(pData, uSize);
    TransferRecord(reader, *this);
    // Damage is reported just when the reader is otherwise good; a failed read, or one that ends
    // short of the block's last byte, comes back as WrongSize.
    if (reader.IsGood() && reader.IsDamaged())
        return ParseResult::DamagedField;
    return reader.IsGood() && reader.GetPosition() == kByteSize ? ParseResult::Ok : ParseResult::WrongSize;
}
