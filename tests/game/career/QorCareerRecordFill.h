#pragma once
// A valid career record of a player driving for a team: what a record in a state from the
// headquarters on must hold (a driver, a calendar position, a contract with its two people).
#include <cstdint>

#include "game/career/QorCareerData.h"

namespace CareerTest {

inline QorCareerData& FillValidRecord(QorCareerData& record, int iTeam, uint8_t uState, uint8_t uRally,
                                      uint8_t uSpecial = 0, uint8_t uCarIndex = 0)
{
    record.m_uState = uState;
    record.m_PlayerInfo.m_uNationality = 23;
    record.m_PlayerInfo.m_uReservedSelector = 0;
    record.m_uCurrentRally = uRally;
    record.m_uCurrentSpecial = uSpecial;
    record.m_Contract.m_uTeamIndex = static_cast<uint8_t>(iTeam);
    record.m_Contract.m_CarState.m_uCarIndex = uCarIndex;
    for (QorCareerPerson* pPerson : {&record.m_Contract.m_CoDriver, &record.m_Contract.m_ChiefMechanic})
        *pPerson = QorCareerPerson{1, 1, 23, 0, 1, 1};
    return record;
}

} // namespace CareerTest
