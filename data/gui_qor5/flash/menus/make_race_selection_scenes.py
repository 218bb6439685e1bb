#!/usr/bin/env python3
"""Writes the GUI data of the race selection (rally, stage, time of day, weather) and of the
stage surface chart:

- INFORMATION_COURSES.FLS: the stage information panel beside the selection (titles,
  visual, map, length, the surface chart "Speciale.Surface", a segment chart);
- ../partages/ELEMENT_SURFACE.FLS: the second surface's element of a segment chart;
- ELEMENT_CHART.FLS: the second surface's element of a column chart (one frame per percent);
- ../partages/ELEMENT_SURFACE_LEGENDE.FLS: the legend of one surface;
- the skin sets of the selection's cells and of the stage summary: BOUTON_COURSE_SPECIALES.PSK
  (stage buttons), BOUTON_COURSE_METEO.PSK (time and weather buttons) and METEO.PSK (weather
  icons).

Run from anywhere: python3 make_race_selection_scenes.py
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
PARTAGES = os.path.join(DATA, "gui_qor5", "flash", "partages")
MENUS_TEX = os.path.join(DATA, "gui_qor5", "textures", "menus")

HEADER = "# Made by make_race_selection_scenes.py: edit the script, not this file."

# The surfaces a chart can show, in the order of their labels.
SURFACES = ["tarmac", "gravel", "mud", "sand", "snow", "ice"]
# A stage has at most six specials and its extra one: skins numbered by selective load id + 1.
STAGE_PICTURES = 7


def write(path, lines):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write("\n".join(lines) + "\n")


def surface_clip(indent, name, suffix="", frames_per_label=5):
    """A sub-clip that plays one label per surface (with a suffix on the column chart's ovals)."""
    lines = [f"{indent}clip {name} frames={frames_per_label * len(SURFACES)}"]
    for k, surface in enumerate(SURFACES):
        first = k * frames_per_label
        lines.append(f"{indent}  label {surface}{suffix} {first} {first + frames_per_label - 1}")
    return lines


def segment_parts(indent):
    """What a segment chart and its second-surface element hold: one frame per 5 percent."""
    lines = surface_clip(indent, "Base") + surface_clip(indent, "Face") + surface_clip(indent, "Sommet")
    lines.append(f"{indent}dummy Legende")
    return lines


def information_panel():
    lines = ["# The stage information panel beside the race selection: rally and stage titles,",
             "# the stage's visual and map, its length and its surface chart.", HEADER,
             "scene frames=30", "label idle 0 9", "label sortie 10 19", "label entree 20 29",
             "clip Speciale frames=20", "  label idle 0 9", "  label locked 10 19",
             "  dummy Titre", "  dummy Visuel", "  dummy Carte",
             "  text TXT_Longueur_Titre", "  text TXT_Longueur_Info", "  text TXT_Surface_Titre",
             "  text TXT_Message",
             # the segment chart: frame = share / 5, 0 to 20; "idle_end" is not at 99
             "  clip Surface frames=21", "    label idle 0 20", "    dummy Suivant"]
    lines += segment_parts("    ")
    return lines


def segment_element():
    lines = ["# The second surface of a segment chart: frame = its share / 5.", HEADER,
             "scene frames=21", "label idle 0 20"]
    return lines + segment_parts("")


def column_element():
    lines = ["# The chart element beside the in-race list items, and the second surface of a",
             "# column chart: frame = its share - 1.", HEADER, "scene frames=100", "label idle 0 29"]
    # a column grows over the whole timeline whatever its surface
    lines += [f"label {surface} 0 99" for surface in SURFACES]
    lines += surface_clip("", "Clmn") + surface_clip("", "Oval_B", "_B") + surface_clip("", "Oval_T", "_T")
    return lines


def legend():
    lines = ["# The legend of one road surface: its name and its share of the stage.", HEADER,
             f"scene frames={5 * (len(SURFACES) + 1)}", "label idle 0 4"]
    lines += [f"label {surface} {5 * (k + 1)} {5 * (k + 1) + 4}" for k, surface in enumerate(SURFACES)]
    for text in ("TXT_Tarmac", "TXT_Gravel", "TXT_Snow", "TXT_Surface_Titre", "TXT_Surface",
                 "TXT_TXT_Surface_Titre", "TXT_Surface_Prct"):
        lines.append(f"text {text}")
    return lines


def skinset(comment, skins):
    return ["skinset", f"# {comment}", HEADER] + [f"skin {name} {w} {h}" for name, w, h in skins]


def main():
    write(os.path.join(HERE, "INFORMATION_COURSES.FLS"), information_panel())
    write(os.path.join(HERE, "ELEMENT_CHART.FLS"), column_element())
    write(os.path.join(PARTAGES, "ELEMENT_SURFACE.FLS"), segment_element())
    write(os.path.join(PARTAGES, "ELEMENT_SURFACE_LEGENDE.FLS"), legend())

    write(os.path.join(MENUS_TEX, "BOUTON_COURSE_SPECIALES.PSK"),
          skinset("Stage buttons of the race selection, by selective load id + 1.",
                  [(f"Speciale_{n}", 256, 96) for n in range(1, STAGE_PICTURES + 1)]))
    times = [(t, 256, 96) for t in ("TIME_DAWN", "TIME_NOON", "TIME_DUSK", "TIME_NIGHT")]
    backgrounds = [(f"Meteo_Fond_{sky}{hour}", 256, 96) for sky in ("Degage", "Couvert") for hour in ("Jour", "Nuit")]
    icons = [(f"Meteo_Icone_{icon}", 64, 64) for icon in ("Soleil", "Lune", "NuageBlanc", "NuageGris", "Neige", "Pluie")]
    write(os.path.join(MENUS_TEX, "BOUTON_COURSE_METEO.PSK"),
          skinset("Time of day and weather buttons of the race selection.", times + backgrounds + icons))
    write(os.path.join(MENUS_TEX, "METEO.PSK"),
          skinset("Weather icons of the stage summaries.",
                  [(icon, 64, 64) for icon in ("SoleilComplet", "LuneComplete", "SoleilCouvert", "LuneCouverte",
                                               "NuageClaire", "NuageSombre", "Pluie", "Neige")]))


if __name__ == "__main__":
    main()
