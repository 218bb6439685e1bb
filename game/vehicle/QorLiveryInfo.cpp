#include "game/vehicle/QorLiveryInfo.h"

#include <cwctype>

#include "game/enums/QorNationality.h"
#include "game/race/data/TeamData.h"

namespace {

std::string NationalityName(int eCountry)
{
    QorNationality nationality;
    nationality.SetValue(eCountry);
    return nationality.CheckEnumIsValid() ? nationality.GetName() : std::string();
}

char16_t UpperInitial(char16_t c)
{
    // surrogate halves are no letters of their own: kept as they are
    if (c >= 0xD800 && c <= 0xDFFF)
        return c;
    return static_cast<char16_t>(std::towupper(static_cast<wint_t>(c)));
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

bool QorLiveryInfo::operator==(const QorLiveryInfo& other) const
{
    return pCar == other.pCar && sDriverFirstName == other.sDriverFirstName &&
           sDriverLastName == other.sDriverLastName && sDriverNationality == other.sDriverNationality &&
           sCopilotFirstName == other.sCopilotFirstName && sCopilotLastName == other.sCopilotLastName &&
           sCopilotNationality == other.sCopilotNationality;
}

std::u16string QorLiveryInfo::MakeCrewDisplayName(const std::u16string& sFirst, const std::u16string& sLast)
{
    std::u16string sName;
    sName += sFirst.empty() ? u' ' : UpperInitial(sFirst[0]);
    sName += u' ';
    sName += sLast;
    if (!sLast.empty())
        sName[2] = UpperInitial(sName[2]);
    return sName;
}
