#!/usr/bin/env python3
"""Writes the GUI and model data of the garage (the car-setup editor):

- Reglages_Cartouche.fls: the information card with the car's weight and power;
- REGLAGES_ANIMATION.fls: the parts scene, six part bubbles ("Piece1" to "Piece6") with the
  part's picture, name, tyre text and level gauge;
- CARSETUP.PSK: the pieces of the tails that join a bubble to its part (point, lines,
  corners);
- REGLAGES_CONSTRUCTEURS.PSK: the car makers' logos the garage shows;
- models/garage/blueprint_car.mdl and its material: the blueprint car of the garage level,
  one drawn mesh per car part the garage lights up, plus a body shell it never shows.

The part animations and mesh names come from CARPARAMETERS.CFG and GarageMenu.LUA, so the
script is run again whenever those change. Run from anywhere: python3 make_garage_scenes.py
"""
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
MENUS_TEX = os.path.join(DATA, "gui_qor5", "textures", "menus")
FACTORIES = os.path.join(DATA, "tuning", "factories")
MODELS = os.path.join(DATA, "models", "garage")

HEADER = "# Made by make_garage_scenes.py: edit the script, not this file."

# Where each car part sits on the blueprint car (m, car frame: front -Y, left +X, up +Z).
PART_PLACES = {
    "SPRING_FL": (0.75, -1.3, 0.45), "SPRING_FR": (-0.75, -1.3, 0.45),
    "DAMPER_FL": (0.7, -1.3, 0.35), "DAMPER_FR": (-0.7, -1.3, 0.35),
    "ANTIROLL_FRONT": (0.0, -1.45, 0.25),
    "SPRING_RL": (0.75, 1.25, 0.45), "SPRING_RR": (-0.75, 1.25, 0.45),
    "DAMPER_RL": (0.7, 1.25, 0.35), "DAMPER_RR": (-0.7, 1.25, 0.35),
    "ANTIROLL_REAR": (0.0, 1.4, 0.25),
    "DIFF_FRONT": (0.0, -1.25, 0.3), "GEARBOX": (0.0, -0.6, 0.35), "DIFF_REAR": (0.0, 1.2, 0.3),
    "HANDBRAKE": (0.2, 0.0, 0.5), "BRAKE_FL": (0.8, -1.3, 0.3), "BRAKE_FR": (-0.8, -1.3, 0.3),
    "TYRE_FL": (0.85, -1.3, 0.3), "TYRE_FR": (-0.85, -1.3, 0.3),
    "TYRE_RL": (0.85, 1.25, 0.3), "TYRE_RR": (-0.85, 1.25, 0.3),
}
# Bubble nodes of the parts scene: the five icon anchors, then the tyres.
BUBBLES = ["Piece1", "Piece2", "Piece3", "Piece4", "Piece5", "Piece6"]
MAX_ALLOWED_TYRES = 3


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def write(path, lines):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write("\n".join(lines) + "\n")


def labels(lines, indent, names, length):
    for k, name in enumerate(names):
        lines.append(f"{indent}label {name} {k * length} {k * length + length - 1}")


def card():
    lines = ["# The garage's information card: the car's weight and power.", HEADER, "scene frames=40"]
    labels(lines, "", ["empty", "idle_start", "idle", "idle_end"], 10)
    lines.append("node REGLAGES_CARTOUCHE")
    lines.append("  text TXT_Poids")
    lines.append("  text TXT_Puissance")
    return lines


def parts_scene(part_anims):
    """The bubbles: each plays the corner it sits in ("standard_bas", "standard_haut") or
    "pneu", its picture the part's animation, its gauge the level or the tyre choice."""
    gauge = [f"standard_{level}" for level in range(9)]
    gauge += [f"pneu_{k}-{n}" for n in range(1, MAX_ALLOWED_TYRES + 1) for k in range(1, n + 1)]
    pictures = part_anims + ["tyres"]
    lines = ["# The garage's part bubbles, one per part of the selected category.", HEADER,
             "scene frames=60"]
    labels(lines, "", ["idle_start", "idle", "idle_end"], 20)
    for bubble in BUBBLES:
        lines.append(f"clip {bubble} frames=30")
        labels(lines, "  ", ["standard_bas", "standard_haut", "pneu"], 10)
        for picture in ("Piece", "Piece_Ombes"):
            lines.append(f"  clip {picture} frames={len(pictures) * 5}")
            labels(lines, "    ", pictures, 5)
        lines.append("  text TXT_Pneus")
        lines.append("  text TXT_Nom")
        lines.append(f"  clip Jauge frames={len(gauge) * 5}")
        labels(lines, "    ", gauge, 5)
    return lines


def skinset(comment, skins):
    lines = ["skinset", f"# {comment}", HEADER]
    for name, width, height in skins:
        lines.append(f"skin {name} {width} {height}")
    return lines


def blueprint_model(meshes):
    lines = ["# The garage's blueprint car: one drawn mesh per part the garage lights up.", HEADER,
             "BODY_SHELL - 0 0 0.6 MATERIALS models/garage/materials/blueprint_part.pma"]
    for mesh in meshes:
        x, y, z = PART_PLACES.get(mesh, (0.0, 0.0, 0.5))
        lines.append(f"{mesh} - {x} {y} {z} MATERIALS models/garage/materials/blueprint_part.pma")
    return lines


def main():
    parameters = read(os.path.join(FACTORIES, "CARPARAMETERS.CFG"))
    part_anims = []
    for anim in re.findall(r'Anim = "([A-Za-z0-9_]+)"', parameters):
        if anim not in part_anims:
            part_anims.append(anim)
    meshes = []
    for block in re.findall(r"Meshes = \{([^}]*)\}", parameters + read(os.path.join(DATA, "tuning", "GarageMenu.LUA"))):
        for mesh in re.findall(r'"([A-Z0-9_]+)"', block):
            if mesh not in meshes:
                meshes.append(mesh)
    logos = re.findall(r'Skin = "(LOGO_[A-Z0-9_]+)"', read(os.path.join(FACTORIES, "CONSTRUCTORS.CFG")))

    write(os.path.join(HERE, "Reglages_Cartouche.fls"), card())
    write(os.path.join(HERE, "REGLAGES_ANIMATION.fls"), parts_scene(part_anims))
    write(os.path.join(MENUS_TEX, "CARSETUP.PSK"),
          skinset("Pieces of the garage's part tails: the point on the part, the lines and the corners.",
                  [("Point", 12, 12), ("TraitV", 2, 64), ("TraitH", 64, 2), ("CoinTL", 10, 10),
                   ("CoinTR", 10, 10), ("CoinBL", 10, 10), ("CoinBR", 10, 10)]))
    write(os.path.join(MENUS_TEX, "REGLAGES_CONSTRUCTEURS.PSK"),
          skinset("Car makers' logos of the garage.", [(logo, 256, 96) for logo in logos]))
    write(os.path.join(MODELS, "blueprint_car.mdl"), blueprint_model(meshes))
    write(os.path.join(MODELS, "materials", "blueprint_part.pma"),
          ["# A blueprint part: drawn alone, lit when its item or its part is selected.", HEADER,
           "EFFECT BLUEPRINT", "FLOAT IsSelected 0", "FLOAT IsSubSelected 0"])


if __name__ == "__main__":
    main()
