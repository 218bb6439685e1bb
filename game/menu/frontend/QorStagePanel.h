#pragma once
// The two summaries several menus show on their own Flash panels: the chosen stage (map
// trace, flag, weather icons, stage and rally names) and the chosen crew (driver, co-driver,
// team, constructor, car, flags, crew picture). They read no menu: the quick race, the hot
// seat, the weekly challenge, the lobby and the motor home call them with their nodes.
namespace Brenmor::Graphics {
class HudNode;
}
struct QorRaceSelection;
class TeamData;

class QorStagePanel {
public:
    static constexpr const char* kRallySkinsetFormat = "DATA:/GUI_QOR5/TEXTURES/PARTAGES/SPECIALES/%s.PSK";
    static constexpr const char* kFlagSkinset = "DATA:/GUI_QOR5/Textures/Menus/Drapeaux.psk";
    static constexpr const char* kWeatherSkinset = "DATA:/GUI_QOR5/Textures/Menus/Meteo.psk";
    static constexpr const char* kConstructorSkinset = "DATA:/GUI_QOR5/Textures/Menus/ConstructeursAutomobile.psk";

    // Stage summary into the node's "Trace", "Drapeau", "Meteo", "TXT_Speciale" and
    // "TXT_Rallye". Without a selection (or with one naming no rally or stage) the dummies
    // are emptied and the labels "TXT_Speciale", "TXT_Heure" and "TXT_Rallye" cleared. Sets
    // the car preview's night flag when the front end has one.
    static void FillStagePanel(Brenmor::Graphics::HudNode* pNode, const QorRaceSelection* pSelection);
    // The weather icons of a selection into one dummy of the node: sun or moon, clouds,
    // then rain or snow by the rally's weather type.
    static void FillWeatherIcons(const QorRaceSelection& selection, Brenmor::Graphics::HudNode* pNode,
                                 const char* pDummy);
    // Crew summary under the node's "Pilotage": names, team, constructor, car, the
    // constructor's logo, both flags and the crew picture.
    static void FillDriverPanel(Brenmor::Graphics::HudNode* pNode, const TeamData& team);
};
