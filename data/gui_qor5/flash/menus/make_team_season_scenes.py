#!/usr/bin/env python3
"""Writes the GUI data of the team selection and of the season rally grid:

- INFORMATION_EQUIPE.FLS: the crew panel (drivers, flags, car figures, maker's logo);
- RALLYERAPIDE.FLS: the season grid of fifteen buttons in three columns;
- the skin sets the two screens preload and fill: BOUTON_EQUIPE.PSK (category, team and
  maker buttons), BOUTON_PILOTES.PSK (crew buttons), PILOTAGE_PILOTES_1..5.PSK and
  DRIVERS_<championship>.PSK (crew pictures), BOUTON_COURSE_CHAMPIONNATS_DRAPEAUX.PSK (rally
  flags), RALLIES/<country>.PTX and ../partages/speciales/<country>.PSK (rally visuals).

The element names come from the game data (TEAMS.CFG, CONSTRUCTORS.CFG, RALLIES.CFG), so
the script is run again whenever those change. Run from anywhere:
python3 make_team_season_scenes.py
"""
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
MENUS_TEX = os.path.join(DATA, "gui_qor5", "textures", "menus")
SPECIALES = os.path.join(DATA, "gui_qor5", "textures", "partages", "speciales")
FACTORIES = os.path.join(DATA, "tuning", "factories")
LOCALISATION_IDS = os.path.join(DATA, "..", "game", "locale", "QorLocalisationIds.cpp")

HEADER = "# Made by make_team_season_scenes.py: edit the script, not this file."


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def write(path, lines):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")


def labels(lines, indent, entries):
    for name, first, last in entries:
        lines.append(f"{indent}label {name} {first} {last}")


def info_panel():
    lines = ["# The crew panel beside the team selection: drivers, flags, car and its figures.",
             HEADER, "scene frames=40"]
    labels(lines, "", [("idle_start", 0, 9), ("idle", 10, 29), ("idle_end", 30, 39)])
    lines.append("node Information_Equipe_Pilote")
    for text in ("TXT_Titre", "TXT_Category", "TXT_Pilote_Info", "TXT_Copilote_Info"):
        lines.append(f"  text {text}")
    for dummy in ("Pilote_Drapeau", "Copilote_Drapeau", "Pilotes"):
        lines.append(f"  dummy {dummy}")
    lines.append("node Information_Equipe_Vehicule")
    for text in ("TXT_Nom", "TXT_Poids_Titre", "TXT_Poids_Info", "TXT_Puissance_Titre",
                 "TXT_Puissance_Info", "TXT_Couple_Titre", "TXT_Couple_Info"):
        lines.append(f"  text {text}")
    lines.append("  dummy Logo")
    return lines


def season_grid():
    lines = ["# The season grid: fifteen buttons, three columns; header, rallies, footer.",
             HEADER, "scene frames=40"]
    labels(lines, "", [("idle_start", 0, 9), ("idle", 10, 29), ("idle_end", 30, 39)])
    for n in range(1, 16):
        lines.append(f"clip Bouton{n:02d} frames=50")
        labels(lines, "  ", [("idle", 0, 9), ("selection", 10, 19), ("selection_Coche", 20, 29),
                             ("base_Coche", 30, 39), ("categorie", 40, 49)])
        lines.append("  text TXT_Categorie_Titre")
        lines.append("  text TXT_Categorie")
        for dummy in ("Drapeau", "Titre_Rallye", "Visuel"):
            lines.append(f"  dummy {dummy}")
    return lines


def skinset(comment, skins):
    lines = ["skinset", f"# {comment}", HEADER]
    seen = set()
    for name, width, height in skins:
        if name not in seen:
            seen.add(name)
            lines.append(f"skin {name} {width} {height}")
    return lines


def stage_pictures():
    """The race selection's pictures of a rally: its button ("Rendu") and, per stage by
    selective load id + 1 (six stages and the extra one), the visual, the large map and the
    small map trace of the stage summaries; "PVisuel_<n>" the stage's visual on the hot-seat
    summary."""
    skins = [("Rendu", 256, 96)]
    for n in range(1, 8):
        skins += [(f"Visuel_{n}", 400, 225), (f"GCarte_{n}", 256, 256), (f"PCarte_{n}", 128, 128),
                  (f"PVisuel_{n}", 400, 225)]
    return skins


def localisation_names():
    """Localisation id -> key, from the game's id table."""
    table = read(LOCALISATION_IDS).split("s_apLocalisationIdNames[] = {", 1)[1].split("};", 1)[0]
    return re.findall(r'"([^"]*)"', table)


def main():
    teams = read(os.path.join(FACTORIES, "TEAMS.CFG"))
    constructors = read(os.path.join(FACTORIES, "CONSTRUCTORS.CFG"))
    rallies = read(os.path.join(FACTORIES, "RALLIES.CFG"))
    ids = localisation_names()

    team_names = sorted({ids[int(i)] for i in re.findall(r"TeamName = (\d+)", teams) if int(i) < len(ids)})
    driver_skins = re.findall(r'Skin = "([A-Z0-9_]+)", Skinset = "([A-Z0-9_]+)"', teams)
    logos = re.findall(r'Skin = "(LOGO_[A-Z0-9_]+)"', constructors)
    countries = sorted(set(re.findall(r"Country = \d+, -- ([A-Z]+)", rallies)))

    write(os.path.join(HERE, "INFORMATION_EQUIPE.FLS"), info_panel())
    write(os.path.join(HERE, "RALLYERAPIDE.FLS"), season_grid())

    buttons = [(f"Category_{c}", 256, 96) for c in ("QOR", "QOR2", "JQOR")]
    buttons += [(name, 256, 96) for name in team_names] + [(logo, 256, 96) for logo in logos]
    write(os.path.join(MENUS_TEX, "BOUTON_EQUIPE.PSK"),
          skinset("Category, team and car maker buttons of the team selection.", buttons))
    write(os.path.join(MENUS_TEX, "BOUTON_PILOTES.PSK"),
          skinset("Crew buttons of the team selection, one per driver skin.",
                  [(skin, 256, 96) for skin, _ in driver_skins]))
    for n in range(1, 6):
        write(os.path.join(MENUS_TEX, f"PILOTAGE_PILOTES_{n}.PSK"),
              skinset(f"Crew pictures, page {n}.", [(skin, 192, 192) for skin, _ in driver_skins]))
    for group in sorted({s for _, s in driver_skins}):
        write(os.path.join(MENUS_TEX, f"{group}.PSK"),
              skinset(f"Driver pictures of the crews listed under {group}.",
                      [(skin, 192, 192) for skin, s in driver_skins if s == group]))
    write(os.path.join(MENUS_TEX, "BOUTON_COURSE_CHAMPIONNATS_DRAPEAUX.PSK"),
          skinset("Rally flags of the season grid, one per rally country.",
                  [(c, 64, 40) for c in countries]))
    for country in countries:
        write(os.path.join(MENUS_TEX, "rallies", f"{country}.PTX"),
              [f"# Rally picture of {country} on the season grid. {HEADER[2:]}", "texture 512 256"])
        write(os.path.join(SPECIALES, f"{country}.PSK"),
              skinset(f"The rally visual of {country}.", [("Rallye", 400, 200)] + stage_pictures()))


if __name__ == "__main__":
    main()
