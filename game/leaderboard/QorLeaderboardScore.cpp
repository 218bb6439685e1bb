/*
 * Turns a score and car model into the single number a board sorts on, reads it back, and gathers
 * the scores of a race for posting. AddScore checks table, type and packing before it touches a
 * slot, so a refused score leaves the batch as it was. Slots fill from the front and are freed
 * only together by Clear, which is why IsValid can look at just the first m_iCount of them.
 */
#include "game/leaderboard/QorLeaderboardScore.h"

#include "platform/core/Log.h"

namespace {

// The batch's lines name the handler's source, where the batch has always been logged from.
constexpr const char* kLogPlace = "..\\Sources\\Leaderboard\\QorLeaderBoardHandler.cpp";
constexpr const char* kAddScore = "QorLeaderboardScoreBatch::AddScore";
constexpr const char* kIsValid = "QorLeaderboardScoreBatch::IsValid";

const char* TableName(int32_t eTable)
{
    return QorLeaderboardTable(eTable).GetName();
}

// Magnitude and kind of a stored value: a time as it is, points negated. The column is 32
// bits wide; a wider value is read as its low 32 bits, sign-extended, so negating it can
// never overflow.
bool Magnitude(int64_t iStored, int64_t& iMagnitude)
{
    // A low word of 0xFFFFFFFF becomes -1 here, magnitude 1. Holding the result in 64 bits lets
    // even INT32_MIN be negated, to 2147483648.
    const int64_t iValue = static_cast<int32_t>(static_cast<uint32_t>(iStored));
    iMagnitude = iValue >= 0 ? iValue : -iValue;
    return iValue >= 0;
}

} // namespace

bool QorLeaderboardScore::Pack(int32_t iScore, uint32_t uCarModel, bool bTimeAttack, int32_t& iStored)
{
    iStored = 0;
    if (uCarModel >= kModelCount || iScore < 0 || iScore > kMaxScore)
        return false;
    // Score 1000 with model 3 gives 1000 x 32 + 3 = 32003, stored as 32003 for a time and -32003
    // for points. The largest pair, 67108863 and 31, gives exactly INT32_MAX, so neither sign
    // overflows.
    const int32_t iPacked = static_cast<int32_t>((static_cast<uint32_t>(iScore) << kModelBits) | uCarModel);
    iStored = bTimeAttack ? iPacked : -iPacked;
    return true;
}

bool QorLeaderboardScore::Unpack(int64_t iStored, int64_t& iScore)
{
    int64_t iModel = 0;
    return UnpackWithModel(iStored, iScore, iModel);
}

bool QorLeaderboardScore::UnpackWithModel(int64_t iStored, int64_t& iScore, int64_t& iCarModel)
{
    int64_t iMagnitude = 0;
    const bool bTime = Magnitude(iStored, iMagnitude);
    // For -32003 the magnitude 32003 shifts down to score 1000, and its low five bits give model
    // 3. The sign has to go first: masking -32003 itself would give 29.
    iScore = iMagnitude >> kModelBits;
    iCarModel = iMagnitude & (kModelCount - 1);
    return bTime;
}

bool QorLeaderboardScoreBatch::IsScoreTable(int32_t eTable)
{
    // The strict bound keeps out the marker eTableCount (13). The test table 73 lies outside both
    // ranges, although BestScoreIndex gives it slots.
    return (eTable >= QorLeaderboardTable::eTableMonteCarlo && eTable < QorLeaderboardTable::eTableCount) ||
           IsWeeklyTable(eTable);
}

int QorLeaderboardScoreBatch::AddScore(int32_t eTable, int32_t iTableType, int32_t iScore, uint32_t uCarModel,
                                       bool bTimeAttack)
{
    using namespace Brenmor::Core;
    if (!IsScoreTable(eTable)) {
        LogFormattedMessage(LOG_ERROR, 0, kLogPlace, kAddScore, __LINE__,
                            "Table %s (%i) has no leaderboard, score %i not added.", TableName(eTable), eTable, iScore);
        return 0x10000;
    }
    // A wrong type on a weekly table is corrected and the score kept, while a rally type outside
    // 0-6 refuses the score below.
    if (IsWeeklyTable(eTable) && iTableType != 0) {
        LogFormattedMessage(LOG_WARNING, 0, kLogPlace, kAddScore, __LINE__,
                            "Trying to add a score to weekly leaderboard while using wrong table type ! Table type set "
                            "to correct value E_LB_TYPE_SS1");
        iTableType = 0;
    }
    if (!IsWeeklyTable(eTable) && (iTableType < 0 || iTableType > 6)) {
        LogFormattedMessage(LOG_ERROR, 0, kLogPlace, kAddScore, __LINE__,
                            "Table type %i is not a board of table %s, score %i not added.", iTableType,
                            TableName(eTable), iScore);
        return 0x10000;
    }
    // the model shares the value with the score: one above 31 would change the score itself
    int32_t iStored = 0;
    if (!QorLeaderboardScore::Pack(iScore, uCarModel, bTimeAttack, iStored)) {
        LogFormattedMessage(LOG_ERROR, 0, kLogPlace, kAddScore, __LINE__,
                            "Score %i with vehicle model %u cannot be stored (model 0-31, score 0-%i), not added.",
                            iScore, uCarModel, QorLeaderboardScore::kMaxScore);
        return 0x10000;
    }
    Entry* pFree = nullptr;
    // eTableUndef marks a free slot, and taking the first one keeps the scores in order of
    // arrival.
    for (Entry& entry : m_aEntries) {
        if (entry.eTable == QorLeaderboardTable::eTableUndef) {
            pFree = &entry;
            break;
        }
    }
    if (!pFree || m_iCount >= kMaxEntries) {
        LogFormattedMessage(LOG_ERROR, 0, kLogPlace, kAddScore, __LINE__,
                            "LeaderboardScoreBatch is full, score %i for table %s not added.", iScore, TableName(eTable));
        return 0x10000;
    }
    LogFormattedMessage(LOG_INFO, 0, kLogPlace, kAddScore, __LINE__,
                        "Adding score to leaderboard. Table - %s, TableType - %i, Score - %i, Vehicle Model %u, Time "
                        "attack mode %i",
                        TableName(eTable), iTableType, iScore, uCarModel, bTimeAttack ? 1 : 0);
    pFree->eTable = eTable;
    pFree->iTableType = iTableType;
    pFree->iValue = iStored;
    pFree->bTimeAttack = bTimeAttack;
    ++m_iCount;
    return 0;
}

bool QorLeaderboardScoreBatch::IsValid() const
{
    using namespace Brenmor::Core;
    if (m_iCount < 1) {
        LogFormattedMessage(LOG_WARNING, 0, kLogPlace, kIsValid, __LINE__,
                            "LeaderboardScoreBatch is not valid, no scores added.");
        return false;
    }
    for (int32_t i = 0; i < m_iCount && i < kMaxEntries; ++i) {
        const Entry& entry = m_aEntries[static_cast<size_t>(i)];
        // Only score 0 with model 0 packs to 0. AddScore takes that pair, but one such entry makes
        // the whole batch invalid here.
        if (entry.iValue == 0 || !IsScoreTable(entry.eTable)) {
            LogFormattedMessage(LOG_ERROR, 0, kLogPlace, kIsValid, __LINE__,
                                "LeaderboardScoreBatch invalid. Trying to write score %i for table %s", entry.iValue,
                                TableName(entry.eTable));
            return false;
        }
    }
    return true;
}

void QorLeaderboardScoreBatch::Clear()
{
    for (Entry& entry : m_aEntries) {
        // This value is what frees the slot. bTimeAttack can keep its old value, because AddScore
        // writes it whenever the slot is taken again.
        entry.eTable = QorLeaderboardTable::eTableUndef;
        entry.iTableType = 0;
        entry.iValue = 0;
    }
    m_iCount = 0;
}
