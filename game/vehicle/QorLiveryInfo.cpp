/*
 * Builds the crew description painted on a car, from a team or from a car alone, and formats the
 * names for display. Country values become nationality names here, and initials are upper-cased
 * without relying on the C locale.
 */
#include "game/vehicle/QorLiveryInfo.h"

#include <cwctype>

#include "game/enums/QorNationality.h"
#include "game/race/data/TeamData.h"

namespace {

std::string NationalityName(int eCountry)
{
    // A value outside the enum gives an empty name rather than a wrong flag.
    QorNationality nationality;
    nationality.SetValue(eCountry);
    return nationality.CheckEnumIsValid() ? nationality.GetName() : std::string();
}

// Upper case of a name's initial: ASCII through towupper, and the accented Latin letters
// of European names by their code points, so "émile" shows as "É" in any C locale.
char16_t UpperInitial(char16_t c)
{
    if (c < 0x80)
        return static_cast<char16_t>(std::towupper(static_cast<wint_t>(c)));
    // é, 0xE9, becomes É, 0xC9. 0xF7 is left out because it is the division sign.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return static_cast<char16_t>(c - 0x20);
    if (c == 0xFF)
        return 0x178;
    // In these ranges the lower-case letter is the odd one of each pair: č, 0x10D, becomes 0x10C.
    // The next two ranges have it even: ž, 0x17E, becomes 0x17D.
    if (((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) && (c & 1))
        return static_cast<char16_t>(c - 1);
    if (((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) && !(c & 1))
        return static_cast<char16_t>(c - 1);
    return c;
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
    // The initial and the blank always take two places, so index 2 is the last name's first
    // letter; with an empty last name there is nothing to change.
    if (!sLast.empty())
        sName[2] = UpperInitial(sName[2]);
    return sName;
}
