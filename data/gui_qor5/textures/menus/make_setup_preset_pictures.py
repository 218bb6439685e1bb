#!/usr/bin/env python3
"""Writes the skin sets of the car-setup presets submenu:
REGLAGES_PREREGLAGE.PSK (a picture per tyre type, "Tarmac", "Gravel", "Snow", and one per
saved setup slot, "Preset1".."Preset6"; "Preset6" also pictures the advanced line) and
EDITION.PSK (the setup icon "Reglage" on the highlight's validate button, and the icons of
the hot-seat seats' buttons: "Ajouter" a free seat, "Supprimer" and "Editer" a taken one).

Run from anywhere: python3 make_setup_preset_pictures.py
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
HEADER = "# Made by make_setup_preset_pictures.py: edit the script, not this file."
SLOT_COUNT = 6  # the profile's saved setup slots

SKINSETS = {
    "REGLAGES_PREREGLAGE.PSK": (
        "Pictures of the setup presets: one per tyre type, one per saved setup slot.",
        [("Tarmac", 256, 128), ("Gravel", 256, 128), ("Snow", 256, 128)]
        + [("Preset%d" % n, 256, 128) for n in range(1, SLOT_COUNT + 1)]),
    "EDITION.PSK": (
        "Icons of the editing buttons.",
        [("Reglage", 64, 64), ("Ajouter", 64, 64), ("Supprimer", 64, 64), ("Editer", 64, 64)]),
}


def main():
    for name, (comment, skins) in SKINSETS.items():
        lines = ["skinset", "# " + comment, HEADER]
        lines += ["skin %s %d %d" % skin for skin in skins]
        with open(os.path.join(HERE, name), "w", newline="\n") as out:
            out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
