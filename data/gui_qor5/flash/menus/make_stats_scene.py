#!/usr/bin/env python3
"""Writes INFO_OPTIONS_STATS.fls, the player statistics panel of the driver profile menu:
the favourite and the most winning car (picture, name, power, weight, driven wheels),
podiums and victories per championship, rallies completed and won with their two circular
gauges, special stages and starts. Run it again after changing it.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
# Frame f of a gauge shows f - 2 percent (frames 0 and 1 lead in), up to 100 percent.
GAUGE_FRAMES = 103
CHAMPIONSHIPS = ("QOR1", "QOR2", "JQOR")


def car_block(prefix):
    lines = ["node %s" % prefix, "  dummy %s_Voitures" % prefix, "  text TXT_%s_Titre" % prefix,
             "  text TXT_%s_Name" % prefix]
    for figure in ("Chevaux", "Poids", "RoueMotrice"):
        lines += ["  text TXT_%s_%s_Titre" % (prefix, figure), "  text TXT_%s_%s_Info" % (prefix, figure)]
    return lines


def main():
    lines = ["scene frames=20 fps=30", "label ouverture 0 9", "label idle 10 19"]
    lines += car_block("CarPlay")
    lines += car_block("CarVict")
    for kind in ("NbPod", "NbVict"):
        lines += ["node %s" % kind, "  text TXT_%s_Titre" % kind]
        for c in CHAMPIONSHIPS:
            lines += ["  text TXT_%s_%s_Titre" % (kind, c), "  text TXT_%s_%s" % (kind, c)]
    lines += ["node Ratio", "  text TXT_Ratio_Titre", "  text TXT_Ration_Rly_Prct_Titre", "  text TXT_Ratio_Rly_Prct",
              "  text TXT_Ratio_Vict_Prct_Titre", "  text TXT_Ratio_Vict_Prct",
              "  clip Prct_Circ frames=1",
              "    clip Jauge_Circ_L frames=%d" % GAUGE_FRAMES,
              "    clip Jauge_Circ_M frames=%d" % GAUGE_FRAMES]
    lines += ["node Totals", "  text TXT_SS_Titre", "  text TXT_SS", "  text TXT_Starts_Titre", "  text TXT_Starts"]
    with open(os.path.join(HERE, "INFO_OPTIONS_STATS.fls"), "w", newline="\n") as f:
        f.write("# The player statistics panel of the driver profile menu.\n")
        f.write("# Made by make_stats_scene.py: edit the script, not this file.\n")
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
