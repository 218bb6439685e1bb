#!/usr/bin/env python3
"""Writes the scenes of the vertical lists that open out of a navigation menu's title:
NAVIGATION_LISTE.FLS (six entry cells) and NAVIGATION_CHECKLIST.FLS (twelve cells with
check marks, which can also show a repair row: a part's icon, its text and its gauge
stepping through the repair levels). Every cell repeats the same content, hence the script.

Run from anywhere: python3 make_list_scenes.py
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))

# Labels of one cell, its content and its selection highlight (frames at 30 fps).
CELL_LABELS = [("idle", 0, 9), ("lesson", 10, 19), ("lesson_selection", 20, 29),
               ("lesson_locked", 30, 39), ("lesson_locked_selection", 40, 49)]
CHECK_LABELS = [("idle", 0, 4), ("idle_selection", 5, 9), ("checked", 10, 14),
                ("checked_selection", 15, 19), ("locked", 20, 24), ("locked_selection", 25, 29)]
SELECTION_LABELS = [("idle", 0, 9), ("haut", 10, 17), ("bas", 18, 25), ("haut_end", 26, 29)]
ARROW_LABELS = [("ouvrir", 0, 5), ("fermer", 6, 11), ("ouvrir_end", 11, 11)]
REPAIR_LABELS = [("reparation2", 50, 59), ("reparation2_selection", 60, 69)]
# A hot-seat seat: free (a button to add a player) or taken (the crew's car, buttons to
# remove the player and to change the team).
SEAT_LABELS = [("ajouter", 70, 79), ("ajouter_selection", 80, 89), ("equipe", 90, 99), ("equipe_selection", 100, 109)]
GAUGE_LABELS = [("idle", 0, 9), ("selection", 10, 19)]
STEP_LABELS = [("Etape0", 0, 9), ("Etape1", 10, 19), ("Etape2", 20, 29), ("Etape3", 30, 39)]  # no repair .. full
ROOT_LABELS = [("idle", 0, 9), ("ouverture", 10, 24), ("fermeture", 25, 39), ("haut", 40, 47), ("bas", 48, 55)]


def labels(lines, indent, entries):
    for name, first, last in entries:
        lines.append(f"{indent}label {name} {first} {last}")


def repair_row(lines, indent):
    lines.append(f"{indent}dummy Piece")
    lines.append(f"{indent}text TXT_Reparation")
    lines.append(f"{indent}clip Jauge_Reparation frames=20")
    labels(lines, indent + "  ", GAUGE_LABELS)
    for part in ("Barre", "Fleches"):
        lines.append(f"{indent}  clip {part} frames=40")
        labels(lines, indent + "    ", STEP_LABELS)
    lines.append(f"{indent}  dummy EtatPiece")


def seat_row(lines, indent):
    lines.append(f"{indent}text TXT_Equipe")
    lines.append(f"{indent}text TXT_Nouveau")
    lines.append(f"{indent}dummy Voiture")
    for button in ("Bouton1", "Bouton2"):
        lines.append(f"{indent}node {button}")
        lines.append(f"{indent}  dummy Icone")
        lines.append(f"{indent}  text TXT_Bouton")


def content(lines, indent, name, check):
    lines.append(f"{indent}clip {name} frames={110 if check else 50}")
    labels(lines, indent + "  ", CELL_LABELS)
    if check:
        labels(lines, indent + "  ", REPAIR_LABELS)
        labels(lines, indent + "  ", SEAT_LABELS)
        repair_row(lines, indent + "  ")
        seat_row(lines, indent + "  ")
    lines.append(f"{indent}  text TXT_Lecon_Titre")
    if check:
        lines.append(f"{indent}  clip Element_Coche frames=30")
        labels(lines, indent + "    ", CHECK_LABELS)


def scene(cells, check, comment):
    lines = [f"# {comment}", "# Made by make_list_scenes.py: edit the script, not this file.", "scene frames=56"]
    labels(lines, "", ROOT_LABELS)
    for k in range(cells):
        lines.append(f"clip Case_{k} frames=50")
        labels(lines, "  ", CELL_LABELS)
        content(lines, "  ", "Contenu", check)
    lines.append("clip Selection_1 frames=30")
    labels(lines, "  ", SELECTION_LABELS)
    content(lines, "  ", "Contenu", check)
    content(lines, "  ", "ContenuP", check)
    for arrow in ("FlecheH", "FlecheB"):
        lines.append(f"  clip {arrow} frames=12")
        labels(lines, "    ", ARROW_LABELS)
    return "\n".join(lines) + "\n"


def main():
    outputs = {
        "NAVIGATION_LISTE.FLS": scene(6, False, "A list of six entry cells opening out of a menu title."),
        "NAVIGATION_CHECKLIST.FLS": scene(12, True, "A list of twelve lines with check marks."),
    }
    for name, text in outputs.items():
        with open(os.path.join(HERE, name), "w", encoding="utf-8") as out:
            out.write(text)


if __name__ == "__main__":
    main()
