#!/usr/bin/env python3
"""Writes REPAIRMENU.LUA, the service park's repair screen: for each of the car's eight
repairable parts (in QorRepairType order) its texts, the minutes of a fast, medium and full
repair, the time multipliers of a novice, experienced and expert chief mechanic, the meshes
of the repair car that belong to it, and the camera and mechanics' animation while it is
selected. It also writes the repair car those meshes belong to: the model node file
../models/servicepark/repair_car.mdl (one drawn mesh per mesh named here, and the windows,
which the repair view hides) and its part material, whose shader parameters the screen sets
(docs/materials.md). The service park's level (make_motor_home.py) reads PARTS for the
car's animation states.

Run from anywhere: python3 make_repair_menu.py
"""
import os

from localisation_ids import IDS

HERE = os.path.dirname(os.path.abspath(__file__))

# A good chief mechanic works faster: a novice takes a fifth longer, an expert a fifth less.
SKILL_RATIOS = (1.2, 1.0, 0.8)

# part, name id, tip id, minutes (fast, medium, full), meshes, camera, animation
PARTS = [
    ("Engine", "MENU_REPAIR_ENGINE", (10, 20, 30), ("ENGINE", "RADIATOR"), "CAM_REPAIR_ENGINE", "Repair_Engine"),
    ("Steering", "MENU_REPAIR_STEERING", (5, 10, 15), ("STEERING_RACK", "STEERING_COLUMN"), "CAM_REPAIR_STEERING",
     "Repair_Steering"),
    ("Gearbox", "MENU_REPAIR_GEARBOX", (10, 15, 25), ("GEARBOX", "DIFF_FRONT", "DIFF_REAR"), "CAM_REPAIR_GEARBOX",
     "Repair_Gearbox"),
    ("Brakes", "MENU_REPAIR_BRAKES", (5, 8, 12), ("BRAKE_FL", "BRAKE_FR", "BRAKE_RL", "BRAKE_RR", "HANDBRAKE"),
     "CAM_REPAIR_BRAKES", "Repair_Brakes"),
    ("Tyres", "MENU_REPAIR_TYRES", (3, 6, 10), ("TYRE_FL", "TYRE_FR", "TYRE_RL", "TYRE_RR"), "CAM_REPAIR_TYRES",
     "Repair_Tyres"),
    ("Suspension", "MENU_REPAIR_SUSPENSION", (8, 15, 20),
     ("SPRING_FL", "SPRING_FR", "SPRING_RL", "SPRING_RR", "DAMPER_FL", "DAMPER_FR", "DAMPER_RL", "DAMPER_RR"),
     "CAM_REPAIR_SUSPENSION", "Repair_Suspension"),
    ("Electronics", "MENU_REPAIR_ELECTRONICS", (5, 10, 15), ("ECU", "WIRING"), "CAM_REPAIR_ELECTRONICS",
     "Repair_Electronics"),
    ("Bodywork", "MENU_REPAIR_BODYWORK", (10, 20, 30), ("BODY", "BUMPER_FRONT", "BUMPER_REAR", "BONNET"),
     "CAM_REPAIR_BODYWORK", ""),
]


MODEL_FOLDER = os.path.join(HERE, "..", "models", "servicepark")
MODEL = "models/servicepark/repair_car.mdl"
PART_MATERIAL = "models/servicepark/materials/repair_part.pma"

# Where each mesh sits in the car's frame (m; front -Y, left +X, up +Z).
MESH_PLACES = {
    "ENGINE": (0.0, -1.2, 0.45), "RADIATOR": (0.0, -1.75, 0.4),
    "STEERING_RACK": (0.0, -1.35, 0.3), "STEERING_COLUMN": (0.35, -0.6, 0.7),
    "GEARBOX": (0.0, -0.6, 0.35), "DIFF_FRONT": (0.0, -1.25, 0.3), "DIFF_REAR": (0.0, 1.2, 0.3),
    "BRAKE_FL": (0.8, -1.3, 0.3), "BRAKE_FR": (-0.8, -1.3, 0.3), "BRAKE_RL": (0.8, 1.25, 0.3),
    "BRAKE_RR": (-0.8, 1.25, 0.3), "HANDBRAKE": (0.2, 0.0, 0.5),
    "TYRE_FL": (0.85, -1.3, 0.3), "TYRE_FR": (-0.85, -1.3, 0.3), "TYRE_RL": (0.85, 1.25, 0.3),
    "TYRE_RR": (-0.85, 1.25, 0.3),
    "SPRING_FL": (0.75, -1.3, 0.45), "SPRING_FR": (-0.75, -1.3, 0.45), "SPRING_RL": (0.75, 1.25, 0.45),
    "SPRING_RR": (-0.75, 1.25, 0.45),
    "DAMPER_FL": (0.7, -1.3, 0.35), "DAMPER_FR": (-0.7, -1.3, 0.35), "DAMPER_RL": (0.7, 1.25, 0.35),
    "DAMPER_RR": (-0.7, 1.25, 0.35),
    "ECU": (-0.4, -0.9, 0.6), "WIRING": (0.0, 0.0, 0.4),
    "BODY": (0.0, 0.0, 0.6), "BUMPER_FRONT": (0.0, -2.0, 0.35), "BUMPER_REAR": (0.0, 1.95, 0.35),
    "BONNET": (0.0, -1.3, 0.75),
}
# Drawn by the car but by no part: the repair view hides them.
OTHER_MESHES = {"WINDOWS": (0.0, -0.1, 1.05)}


def strings(names):
    return "{ " + ", ".join(f'"{n}"' for n in names) + " }"


def numbers(values):
    return "{ " + ", ".join(f"{v}" for v in values) + " }"


def every_mesh():
    meshes = []
    for part in PARTS:
        for mesh in part[3]:
            if mesh not in meshes:
                meshes.append(mesh)
    return meshes


def write_repair_car():
    os.makedirs(os.path.join(MODEL_FOLDER, "materials"), exist_ok=True)
    lines = ["# The service park's repair car: one drawn mesh per repairable piece, and the windows.",
             "# Made by data/tuning/make_repair_menu.py: edit the script, not this file."]
    places = dict(MESH_PLACES)
    places.update(OTHER_MESHES)
    for mesh in every_mesh() + list(OTHER_MESHES):
        x, y, z = places[mesh]
        lines.append(f"{mesh} - {x} {y} {z} MATERIALS {PART_MATERIAL}")
    with open(os.path.join(MODEL_FOLDER, "repair_car.mdl"), "w", encoding="utf-8", newline="\n") as out:
        out.write("\n".join(lines) + "\n")
    material = [
        "# A repair car piece: its part's damage colour after the chosen repair (Color, ColorFalloff)",
        "# and before it (Color3, ColorFalloff3); lit when its part is selected (IsSubSelected, and",
        "# IsSelected for the body, which is otherwise a faint shell).",
        "# Made by data/tuning/make_repair_menu.py: edit the script, not this file.",
        "EFFECT REPAIR_XRAY",
        "VECTOR Color 0 0 0 1",
        "VECTOR ColorFalloff 0 0 0 1",
        "VECTOR Color3 0 0 0 1",
        "VECTOR ColorFalloff3 0 0 0 1",
        "FLOAT IsSelected 0",
        "FLOAT IsSubSelected 0",
        "BLEND ALPHA",
    ]
    with open(os.path.join(MODEL_FOLDER, "materials", "repair_part.pma"), "w", encoding="utf-8", newline="\n") as out:
        out.write("\n".join(material) + "\n")


def main():
    write_repair_car()
    lines = [
        "-- Generated by make_repair_menu.py; do not edit, change the script and run it again.",
        '-- The repair screen of the service park ("DATA:/TUNING/REPAIRMENU.LUA"), read as data.',
        "RepairMenu = {",
        '    Camera = "CAM_REPAIR",',
        f"    Meshes = {strings(every_mesh())},",
        "    RepairData = {",
    ]
    for part, name, minutes, meshes, camera, anim in PARTS:
        fields = [
            f"Name = {IDS[name]}",
            f"Desc = {IDS[name + '_TIPS']}",
            f"RepairType = QorRepairType.{part}",
            f"RepairTimes = {numbers(minutes)}",
            f"SkillRatios = {numbers(SKILL_RATIOS)}",
            f"Meshes = {strings(meshes)}",
            f'Camera = "{camera}"',
        ]
        if anim:
            fields.append(f'Anim = "{anim}"')
        lines.append("        { " + ", ".join(fields) + " }, -- " + name)
    lines += ["    },", "}", ""]
    with open(os.path.join(HERE, "REPAIRMENU.LUA"), "w", encoding="utf-8", newline="\n") as out:
        out.write("\n".join(lines))


if __name__ == "__main__":
    main()
