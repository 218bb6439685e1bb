// Stored leaderboard values as the server hands them back, and scores put into a batch
// (docs/leaderboard-scores.md). The bytes are records of 13 bytes: a stored value (64 bits,
// little end first, read as the board's column would give it), then a table (u8), a type
// (u8), a score (i16, little end first) and a car model (u8).
// What is checked: unpacking gives a model 0-31 and a non-negative score, and a value that
// packs back gives the same reading; a batch never counts more than five scores, every
// counted one on a table that takes scores, with its kind and model read back unchanged; a
// page's rows filled from the values are cleared whole.
#include "FuzzSupport.h"
#include "game/leaderboard/QorLeaderboardPageData.h"
#include "game/leaderboard/QorLeaderboardScore.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::QuietLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    constexpr size_t kRecord = 13;
    QorLeaderboardScoreBatch batch;
    QorLeaderboardPageData page;
    int32_t iRow = 0;
    for (size_t at = 0; at + kRecord <= uSize; at += kRecord) {
        const uint8_t* p = pData + at;
        uint64_t uStored = 0;
        for (int i = 7; i >= 0; --i)
            uStored = uStored << 8 | p[i];
        const int64_t iStored = static_cast<int64_t>(uStored);
        int64_t iScore = -1, iModel = -1;
        const bool bTime = QorLeaderboardScore::UnpackWithModel(iStored, iScore, iModel);
        if (iScore < 0 || iModel < 0 || iModel > 31)
            __builtin_trap();
        int64_t iPlain = -1;
        if (QorLeaderboardScore::Unpack(iStored, iPlain) != bTime || iPlain != iScore)
            __builtin_trap();
        int32_t iRepacked = 0;
        if (QorLeaderboardScore::Pack(static_cast<int32_t>(iScore), static_cast<uint32_t>(iModel), bTime, iRepacked)) {
            int64_t iScore2 = -1, iModel2 = -1;
            if (QorLeaderboardScore::UnpackWithModel(iRepacked, iScore2, iModel2) != (bTime || iRepacked == 0) ||
                iScore2 != iScore || iModel2 != iModel)
                __builtin_trap();
        }
        if (iRow < QorLeaderboardPageData::kRowCount) {
            page.aiScore[static_cast<size_t>(iRow)] = static_cast<int32_t>(iScore);
            page.aiCarModel[static_cast<size_t>(iRow)] = iModel;
            page.abLocal[static_cast<size_t>(iRow)] = (p[8] & 1) != 0;
            page.asRank[static_cast<size_t>(iRow)] = u"1";
            page.bScoresAreTimes = bTime;
            ++iRow;
        }
        const int32_t iBest = QorLeaderboardPageData::BestScoreIndex(p[8], p[9]);
        if (iBest >= QorLeaderboardPageData::kBestScoreCount)
            __builtin_trap();

        const int32_t iBefore = batch.GetCount();
        const int16_t iSmallScore = static_cast<int16_t>(p[10] | p[11] << 8);
        const bool bAddTime = (p[9] & 0x80) != 0;
        const int iResult = batch.AddScore(p[8], static_cast<int8_t>(p[9] & 0x7F) - 8, iSmallScore, p[12], bAddTime);
        if (batch.GetCount() != iBefore + (iResult == 0 ? 1 : 0) || batch.GetCount() > 5)
            __builtin_trap();
        if (iResult == 0) {
            const QorLeaderboardScoreBatch::Entry& entry = batch.GetEntry(batch.GetCount() - 1);
            int64_t iS = -1, iM = -1;
            const bool bT = QorLeaderboardScore::UnpackWithModel(entry.iValue, iS, iM);
            if (!QorLeaderboardScoreBatch::IsScoreTable(entry.eTable) || iS != iSmallScore || iM != p[12] ||
                (entry.iValue != 0 && bT != bAddTime) ||
                (QorLeaderboardScoreBatch::IsWeeklyTable(entry.eTable) && entry.iTableType != 0))
                __builtin_trap();
        }
    }
    (void)batch.IsValid();
    page.ClearRows();
    for (int i = 0; i < QorLeaderboardPageData::kRowCount; ++i)
        if (page.aiScore[static_cast<size_t>(i)] != -1 || !page.asRank[static_cast<size_t>(i)].empty() ||
            page.abLocal[static_cast<size_t>(i)])
            __builtin_trap();
    batch.Clear();
    if (batch.GetCount() != 0)
        __builtin_trap();
    return 0;
}
