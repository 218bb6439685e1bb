#!/usr/bin/env python3
"""Writes the summary panels of the quick race and hot-seat menus:
- INFORMATION_RESUME.FLS: the chosen stage ("Piste": flag, weather icons, map trace and
  names) and the crew or the stage's visual and length ("Pilotage", with a surface chart);
- HOTSEAT_EQUIPES.FLS: the eight hot-seat crew slots ("Equipe1".."Equipe8", each with its
  blur "Flou_Equipe<n>").

Run from anywhere: python3 make_summary_scene.py
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
SURFACES = ["tarmac", "gravel", "mud", "sand", "snow", "ice"]


def surface_clip(lines, indent, name):
    lines.append(f"{indent}clip {name} frames=21")
    lines.append(f"{indent}  label idle 0 20")
    lines.append(f"{indent}  dummy Suivant")
    for part in ("Base", "Face", "Sommet"):
        lines.append(f"{indent}  clip {part} frames=30")
        for i, surface in enumerate(SURFACES):
            lines.append(f"{indent}    label {surface} {i * 5} {i * 5 + 4}")
    lines.append(f"{indent}  dummy Legende")


def crew(lines, indent):
    for label in ("TXT_Pilote", "TXT_Copilote", "TXT_Equipe", "TXT_Constructeur", "TXT_Voiture"):
        lines.append(f"{indent}text {label}")
    for dummy in ("Constructeur", "Drapeau_Pilote", "Drapeau_Copilote", "Pilotes", "Voiture"):
        lines.append(f"{indent}dummy {dummy}")


def scene():
    lines = [
        "# The summary panel of the quick race and hot-seat menus: the stage, the crew, the",
        "# hot-seat crews. Made by make_summary_scene.py: edit the script, not this file.",
        "scene frames=40",
        "label idle 0 9",
        "label entree 10 19",
        "label sortie_start 20 29",
        "label sortie_end 30 39",
        "node Piste",
        "  dummy Drapeau",
        "  dummy Meteo",
        "  dummy Trace",
        "  text TXT_Speciale",
        "  text TXT_Heure",
        "  text TXT_Rallye",
        "clip Pilotage frames=20",
        "  label idle 0 9",
        "  label visuel 10 19",
        "  dummy Visuel",
        "  dummy Drapeau",
        "  text TXT_Longueur_Titre",
        "  text TXT_Longueur",
    ]
    crew(lines, "  ")
    surface_clip(lines, "  ", "Surface")
    for name in ("Surface_Donnees1", "Surface_Donnees2"):
        lines.append(f"  clip {name} frames=40")
        lines.append("    label idle 0 9")
        for i, surface in enumerate(SURFACES):  # the legend shows the surface it names
            lines.append(f"    label {surface} {10 + i * 5} {14 + i * 5}")
        lines.append("    text TXT_Surface_Titre")
        lines.append("    text TXT_Surface_Prct")
        lines.append("    text TXT_Surface")
    return "\n".join(lines) + "\n"


def teams():
    lines = [
        "# The hot-seat crews, one slot per seat with its blur.",
        "# Made by make_summary_scene.py: edit the script, not this file.",
        "scene frames=20",
        "label idle 0 9",
        "label idle_start 10 19",
    ]
    for n in range(1, 9):
        lines.append(f"clip Equipe{n} frames=10")
        lines.append("  label idle 0 9")
        crew(lines, "  ")
        lines.append(f"node Flou_Equipe{n}")
    return "\n".join(lines) + "\n"


def main():
    for name, text in (("INFORMATION_RESUME.FLS", scene()), ("HOTSEAT_EQUIPES.FLS", teams())):
        with open(os.path.join(HERE, name), "w", encoding="utf-8") as out:
            out.write(text)


if __name__ == "__main__":
    main()
