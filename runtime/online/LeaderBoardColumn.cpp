/*
 * Builds typed leaderboard cells and reads them back, and writes a read's rows to the log. The
 * factories set a type tag and fill one of three stores: both integer types share the 64-bit
 * field, both floating types the double, and text has its own string. The getters check the tag
 * before touching a store, so a mismatched request yields zero or an empty string instead of stale
 * data. The log function picks its format from the same tag.
 */
#include <cinttypes>

#include "platform/core/Log.h"
#include "platform/core/WString.h"
#include "runtime/online/LeaderBoardBase.h"

namespace Brenmor::Game {

LeaderBoardColumn LeaderBoardColumn::Int32(int32_t iValue)
{
    LeaderBoardColumn column;
    column.m_eType = kInt32;
    column.m_iValue = iValue;
    return column;
}

LeaderBoardColumn LeaderBoardColumn::Int64(int64_t iValue)
{
    LeaderBoardColumn column;
    column.m_eType = kInt64;
    column.m_iValue = iValue;
    return column;
}

// Widening to double is exact but keeps the float's rounding: 0.1f reads back as about
// 0.10000000149, not 0.1.
LeaderBoardColumn LeaderBoardColumn::Float(float fValue)
{
    LeaderBoardColumn column;
    column.m_eType = kFloat;
    column.m_dValue = fValue;
    return column;
}

LeaderBoardColumn LeaderBoardColumn::Double(double dValue)
{
    LeaderBoardColumn column;
    column.m_eType = kDouble;
    column.m_dValue = dValue;
    return column;
}

LeaderBoardColumn LeaderBoardColumn::String(const std::u16string& sValue)
{
    LeaderBoardColumn column;
    column.m_eType = kString;
    column.m_sValue = sValue;
    return column;
}

// Floating columns are not converted: a Double column of 3.7 gives 0, not 3. Check GetType when a
// real 0 must be told from a wrong type.
int64_t LeaderBoardColumn::GetInt64() const
{
    return m_eType == kInt32 || m_eType == kInt64 ? m_iValue : 0;
}

double LeaderBoardColumn::GetDouble() const
{
    if (m_eType == kFloat || m_eType == kDouble)
        return m_dValue;
    // Integers do convert here, unlike the other way round. Beyond 2^53 a double cannot hold each
    // integer, so 9007199254740993 comes back as 9007199254740992.
    return m_eType == kInt32 || m_eType == kInt64 ? static_cast<double>(m_iValue) : 0.;
}

const std::u16string& LeaderBoardColumn::GetString() const
{
    // Static so the returned reference stays valid after the call. For a string column the
    // reference points into the column itself and lasts only as long as it does.
    static const std::u16string s_sEmpty;
    return m_eType == kString ? m_sValue : s_sEmpty;
}

// The rows of a read, logged before they are published.
void LogLeaderBoardResults(const LeaderBoardResults& results)
{
    const char* const pFunction = "Brenmor::Game::LeaderBoardBase::RetrieveTableData::Log";
    for (size_t i = 0; i < results.aRows.size(); ++i) {
        const LeaderBoardRow& row = results.aRows[i];
        // This is the row's position from 0, not its rank: a list starting at rank 101 logs Player
        // 0 with Rank 101.
        QMU_LOG_FN(Core::LOG_INFO, 0, pFunction, "Player %d", static_cast<int>(i));
        QMU_LOG_FN(Core::LOG_INFO, 0, pFunction, "\tRank %d", row.iRank);
        QMU_LOG_FN(Core::LOG_INFO, 0, pFunction, "\tGamertag %s", row.sName.c_str());
        for (size_t c = 0; c < row.aColumns.size(); ++c) {
            const LeaderBoardColumn& column = row.aColumns[c];
            const int iColumn = static_cast<int>(c);
            switch (column.GetType()) {
            case LeaderBoardColumn::kInt32:
                // The narrowing loses nothing, since a kInt32 column was filled from an int32_t;
                // it makes the argument match %d.
                QMU_LOG_FN(Core::LOG_INFO, 0, pFunction, "\tColumn %d Int: %d", iColumn,
                           static_cast<int>(column.GetInt64()));
                break;
            case LeaderBoardColumn::kInt64:
                // PRId64 supplies the right length modifier, as the type behind int64_t differs
                // between platforms.
                QMU_LOG_FN(Core::LOG_INFO, 0, pFunction, "\tColumn %d Long: %" PRId64, iColumn, column.GetInt64());
                break;
            case LeaderBoardColumn::kFloat:
                QMU_LOG_FN(Core::LOG_INFO, 0, pFunction, "\tColumn %d Float: %f", iColumn, column.GetDouble());
                break;
            case LeaderBoardColumn::kDouble:
                QMU_LOG_FN(Core::LOG_INFO, 0, pFunction, "\tColumn %d Double: %lf", iColumn, column.GetDouble());
                break;
            case LeaderBoardColumn::kString:
                QMU_LOG_FN(Core::LOG_INFO, 0, pFunction, "\tColumn %d String: %s", iColumn,
                           Core::WideToUtf8(column.GetString()).c_str());
                break;
            // A default-constructed column has type kEmpty and ends up here.
            default:
                QMU_LOG_FN(Core::LOG_INFO, 0, pFunction, "\tColumn %d UNDEFINED", iColumn);
                break;
            }
        }
    }
}

} // namespace Brenmor::Game
