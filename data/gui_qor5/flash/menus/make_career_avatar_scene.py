#!/usr/bin/env python3
"""Writes INFO_CARR_AVATAR.fls, the driver creation screen of the career (also shown beside
the driver entry of the driver profile menu): the first and last name fields, the
nationality field with its drop-down grid of 80 flags (12 per row), the co-driver voice
field with its male and female choices, and the confirm button. Also writes the skin set
ICONS_CARR.psk with the two co-driver pictures (and the contract cards' icons of
make_contract_scenes.py). Run it again after changing it.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
TEXTURES = os.path.join(HERE, "..", "..", "textures", "menus")
NATIONALITY_COUNT = 80  # every QorNationality value, countries, regions and WORLD
FLAGS_PER_ROW = 12


def clip(name, labels, children, indent="", frames_per_label=10):
    """A clip whose labels follow one another, frames_per_label frames each."""
    lines = ["%sclip %s frames=%d" % (indent, name, frames_per_label * len(labels))]
    for i, label in enumerate(labels):
        first = i * frames_per_label
        lines.append("%s  label %s %d %d" % (indent, label, first, first + frames_per_label - 1))
    lines += ["%s  %s" % (indent, child) for child in children]
    return lines


def scene_lines():
    # The main timeline: the idle loop, the nationality grid unfolding and folding back,
    # then the voice list unfolding and folding back.
    lines = ["scene frames=100 fps=30",
             "label idle 0 19",
             "label dropdown_start 20 29",
             "label dropdown_end 30 39",
             "label idle_end 40 49",
             "label dropdown_2_start 50 59",
             "label dropdown_2_end 60 69",
             "label dropdown_2_idle 70 99"]
    lines += ["text TXT_FirstName_Titre", "text TXT_Name_Titre", "text TXT_Nation_Titre", "text TXT_Voice_Titre"]
    for area in ("TxtArea_1", "TxtArea_2"):
        lines += clip(area, ("inactive", "selection", "validate"), ["text TXT_Content"])
    lines += clip("TxtArea_3", ("dropdown_inactive", "dropdown_unfold", "dropdown_validate"),
                  ["dummy Flag", "text TXT_Content"])
    lines += clip("TxtArea_4", ("dropdown2_inactive", "dropdown2_unfold", "dropdown2_validate"),
                  ["dummy Sexe", "text TXT_Content"])
    lines.append("node Drapeaux")
    for row in range((NATIONALITY_COUNT + FLAGS_PER_ROW - 1) // FLAGS_PER_ROW):
        lines.append("  node Ligne_%d" % row)
        for column in range(FLAGS_PER_ROW):
            value = row * FLAGS_PER_ROW + column
            if value < NATIONALITY_COUNT:
                lines += clip("Flag_%d" % (value + 1), ("normal", "selected"), ["dummy Flag"], indent="    ")
    lines.append("node Voix")
    for voice in ("Male", "Female"):
        lines += clip(voice, ("normal", "selected"), ["dummy Sexe", "text TXT_Content"], indent="  ")
    lines += clip("Btn", ("inactive", "selection"), ["text TXT_Content"])
    return lines


def main():
    with open(os.path.join(HERE, "INFO_CARR_AVATAR.fls"), "w", newline="\n") as f:
        f.write("# The career driver creation screen.\n")
        f.write("# Made by make_career_avatar_scene.py: edit the script, not this file.\n")
        f.write("\n".join(scene_lines()) + "\n")
    with open(os.path.join(TEXTURES, "ICONS_CARR.psk"), "w", newline="\n") as f:
        f.write("skinset\n")
        f.write("# The co-driver pictures of the driver creation screen.\n")
        f.write("# Made by ../../flash/menus/make_career_avatar_scene.py: edit the script, not this file.\n")
        f.write("skin Male 96 96\nskin Female 96 96\n")
    # the contract cards share the skin set: their icons go back in after the rewrite
    import make_contract_scenes
    make_contract_scenes.add_icons()


if __name__ == "__main__":
    main()
