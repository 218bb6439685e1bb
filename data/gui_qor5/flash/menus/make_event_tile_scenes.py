#!/usr/bin/env python3
"""Writes the scenes of the online event tiles of the 3D home menu's board:
- Element_Defis_CaseA.fls: the large tile's event (slot "Ev1_Fond_01");
- Element_Defis_CaseB.fls: a wide tile's event (slots "Ev2_Fond_03" and "Ev2_Fond_04").
Both carry the same parts: the event's picture and country sticker, its title by kind, the
countdown to its start or end with its unit letters, the announcement countdown, the call to
take part, the loading text and the streamed event's watch text; one label per kind of event
and moment (announced, running).

Run from anywhere: python3 make_event_tile_scenes.py
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))

# The kinds' labels, each ten frames: a challenge, an e-sport event, a streamed final and a
# shakedown, with their announcement variants.
KIND_LABELS = ["challenges", "challenges_annonce", "eSport", "eSport_annonce", "finale",
               "finale_annonce_video", "shakedown"]


def scene(title):
    lines = [
        f"# {title}",
        "# Made by make_event_tile_scenes.py: edit the script, not this file.",
        f"scene frames={10 * (len(KIND_LABELS) + 1)}",
        "label idle 0 9",
    ]
    for i, label in enumerate(KIND_LABELS):
        lines.append(f"label {label} {10 * (i + 1)} {10 * (i + 1) + 9}")
    lines += [
        "dummy Image",
        "dummy Logo",
        "text TXT_ESport_Titre",
        "text TXT_Final_Titre",
        "text TXT_Shakedown_Titre",
        "text TXT_Debute",
        "text TXT_Voir",
        "node Chargement",
        "  text TXT_Chargement",
        "clip Compteur_Restant frames=20",
        "  label idle 0 9",
        "  label seconde 10 19",
        "  clip Jours frames=2",
        "    text TXT_Jours_N",
        "    text TXT_Jours_T",
        "  node Heures",
        "    text TXT_Heures_N",
        "    text TXT_Heures_T",
        "  node Minutes",
        "    text TXT_Minutes_Num",
        "    text TXT_Minutes_T",
        "  node Secondes",
        "    text TXT_Secondes_Num",
        "    text TXT_Secondes_T",
        "    text TXT_Restant",
        "node Compteur_Annonce",
    ]
    for unit in ("Jours", "Heures", "Minutes", "Secondes"):
        lines.append(f"  text TXT_Nom_{unit}")
        lines.append(f"  text TXT_Num_{unit}")
    lines += [
        "clip Participation frames=20",
        "  label idle 0 9",
        "  label long 10 19",
        "  text TXT_Participation",
        "node Compteur_Jours",
    ]
    for cell in range(1, 5):
        lines += [
            f"  clip Case{cell} frames=40",
            "    label passe 0 9",
            "    label present 10 19",
            "    label futur 20 29",
            "    label selection_present 30 39",
            "    text TXT_Numero",
            "    text TXT_Jour",
        ]
    return "\n".join(lines) + "\n"


def main():
    for name, title in (("Element_Defis_CaseA.fls", "The large event tile's event on the home menu's board."),
                        ("Element_Defis_CaseB.fls", "A wide event tile's event on the home menu's board.")):
        with open(os.path.join(HERE, name), "w", encoding="utf-8") as out:
            out.write(scene(title))


if __name__ == "__main__":
    main()
