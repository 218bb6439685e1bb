#pragma once
// The crew description of a car: which car, its sticker number, and the names and
// nationalities of the driver and co-driver painted on it. Handed to the car loader,
// which keeps a copy for the livery; a bake works on a copy that also carries the body
// texture and the two fonts.
#include <string>

#include "platform/gui/GuiResources.h"

class CarData;
class TeamData;

struct QorLiveryInfo {
    const CarData* pCar = nullptr;
    int iNumber = 4;                       // sticker number; -1 shows as 1
    std::u16string sDriverFirstName;
    std::u16string sDriverLastName;
    std::u16string sCopilotFirstName;
    std::u16string sCopilotLastName;
    std::string sDriverNationality;        // QorNationality name ("FI"): selects the flag
    std::string sCopilotNationality;

    // Filled only on the working copy of a bake; shared, never owned alone.
    Brenmor::Graphics::TexturePtr pBodyTexture;
    Brenmor::Graphics::FontPtr pNamesFont;
    Brenmor::Graphics::FontPtr pNumbersFont;

    // The crew and car of a team.
    static QorLiveryInfo FromTeam(const TeamData& team);
    // The car alone, with an anonymous crew.
    static QorLiveryInfo DefaultForCar(const CarData* pCar);

    // The same car and crew (names and nationalities); the number and the bake's
    // resources do not count, so an unchanged car is not loaded again.
    bool operator==(const QorLiveryInfo& other) const;

    // "A Def" from "abc" and "def": the first name's initial upper-cased (a blank when
    // there is none), a blank, then the last name with its first letter upper-cased.
    static std::u16string MakeCrewDisplayName(const std::u16string& sFirst, const std::u16string& sLast);
};
