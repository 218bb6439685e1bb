#pragma once
// The card of the rally and stage being raced (rally picture, stage number and name, length,
// route sketch, surfaces, weather), shown by the menus on the start line and in the pause.
namespace Brenmor::Graphics {
class HudNode;
}

// Fills the card's nodes under pScene ("Rally", "Nom.TXT_SS", "Nom.TXT_SSName",
// "Trace.TXT_Longueur", "Trace.Trace", "Piste.Surface", "Temps.Meteo") for the loaded
// level's rally and the race manager's special. Nothing when the level has no rally or no
// race manager; the parts after the rally picture are skipped when the special index does
// not name one of the rally's specials (the index equal to the count is its extra special).
void FillRallyCard(Brenmor::Graphics::HudNode* pScene);
