#pragma once
// The crew description of a car: which car, its number, and the names and nationalities
// of the driver and co-driver painted on it. Handed to the car loader, which keeps a copy
// for the livery.
#include <string>

class CarData;
class TeamData;

struct QorLiveryInfo {
    const CarData* pCar = nullptr;
    int iNumber = 0;                       // sticker number
    std::u16string sDriverFirstName;
    std::u16string sDriverLastName;
    std::u16string sCopilotFirstName;
    std::u16string sCopilotLastName;
    std::string sDriverNationality;        // QorNationality name ("FI")
    std::string sCopilotNationality;

    // The crew and car of a team.
    static QorLiveryInfo FromTeam(const TeamData& team);
    // The car alone, with an anonymous crew.
    static QorLiveryInfo DefaultForCar(const CarData* pCar);
};
