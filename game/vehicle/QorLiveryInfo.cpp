#include "game/vehicle/QorLiveryInfo.h"

#include "game/enums/QorNationality.h"
#include "game/race/data/TeamData.h"

namespace {

std::string NationalityName(int eCountry)
{
    QorNationality nationality;
    nationality.SetValue(eCountry);
    return nationality.CheckEnumIsValid() ? nationality.GetName() : std::string();
}

} // namespace

QorLiveryInfo QorLiveryInfo::FromTeam(const TeamData& team)
{
    QorLiveryInfo info;
    info.pCar = team.m_pCar;
    info.iNumber = team.m_iStickerNumber;
    info.sDriverFirstName = team.m_sDriverFirstName;
    info.sDriverLastName = team.m_sDriverLastName;
    info.sCopilotFirstName = team.m_sCopilotFirstName;
    info.sCopilotLastName = team.m_sCopilotLastName;
    info.sDriverNationality = NationalityName(team.m_eDriverCountry);
    info.sCopilotNationality = NationalityName(team.m_eCopilotCountry);
    return info;
}

QorLiveryInfo QorLiveryInfo::DefaultForCar(const CarData* pCar)
{
    QorLiveryInfo info;
    info.pCar = pCar;
    return info;
}
