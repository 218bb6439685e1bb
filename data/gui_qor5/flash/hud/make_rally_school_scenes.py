#!/usr/bin/env python3
"""Writes the rally school's scenes: the lesson HUD (HUD_RS.fls) with its objective lines,
result rows and closing block, the five controller diagrams (one per pad family, same
layout), the lessons-progress panel (menus/RALLYSCHOOL.FLS), the lesson information panel
(menus/INFORMATION_TUTORIEL.fls) and the dark frame skin set of the HUD's panels
(textures/partages/FOND.PSK). Many nodes repeat, hence the script.

Run from anywhere: python3 make_rally_school_scenes.py
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
FLASH = os.path.dirname(HERE)
GUI = os.path.dirname(FLASH)
HEADER = "# Made by make_rally_school_scenes.py: edit the script, not this file."

# A check mark: blank, ticked, half ticked (a grade short of the best), crossed.
CHECK_LABELS = [("idle", 0, 9), ("done", 10, 19), ("mixed", 20, 29), ("fail", 30, 39)]
# The counters of a line: exercises passed out of the group's, a chrono, a percentage.
COUNT_LABELS = [("base", 0, 9), ("change", 10, 19), ("done", 20, 29), ("chrono_base", 30, 39),
                ("prct_base", 40, 49), ("time_change", 50, 59), ("time_done", 60, 69),
                ("prct_change", 70, 79), ("prct_done", 80, 89), ("idle", 90, 99)]
COUNT_TEXTS = ["TXT_Count_Current", "TXT_Count_Obj", "TXT_Chrono", "TXT_Time_Current", "TXT_Time_Obj",
               "TXT_Prct_Current", "TXT_Lecon_Num"]
# A pressed state blended from released (start) to fully pressed (end).
USED_LABELS = [("used_start", 0, 0), ("used_end", 20, 20)]
GLYPHS = ["A", "B", "X", "Y", "RB", "LB"]
CONTROLLERS = ["XB360", "XBONE", "PS3", "PS4", "PSVITA"]
PROGRESS_SLOTS = 8  # lesson categories the progress panel can list


def labels(lines, indent, entries):
    for name, first, last in entries:
        lines.append(f"{indent}label {name} {first} {last}")


def clip(lines, indent, name, frames, entries=()):
    lines.append(f"{indent}clip {name} frames={frames}")
    labels(lines, indent + "  ", entries)


def texts(lines, indent, names):
    for name in names:
        lines.append(f"{indent}text {name}")


def frames_for(entries):
    return max(last for _, _, last in entries) + 1


def counter(lines, indent):
    clip(lines, indent, "Count", frames_for(COUNT_LABELS), COUNT_LABELS)
    texts(lines, indent + "  ", COUNT_TEXTS)


def lesson_hud():
    # The wheel, pedals and handbrake: frames are picked directly from the inputs (2 to 102
    # for a pedal, 2 to 102 steering left and 103 to 203 right).
    lines = ["# The lesson HUD: objectives, demonstration explanations, results and the wheel.", HEADER,
             "scene frames=90", "label idle 0 29", "label replay 30 59", "label results 60 89",
             "dummy Results", "dummy Ctrl", "node Wheel"]
    clip(lines, "  ", "Accelerate", 103)
    clip(lines, "  ", "Brake", 103)
    clip(lines, "  ", "HandBrake", 21, USED_LABELS)
    clip(lines, "  ", "Steering", 204)
    clip(lines, "    ", "SteeringShape", 103)
    return lines


def objective_line():
    lines = ["# One line of a lesson's objectives checklist.", HEADER, "scene frames=10", "label idle 0 9",
             "text TXT_Obj_Desc"]
    counter(lines, "")
    clip(lines, "", "Coche", frames_for(CHECK_LABELS), CHECK_LABELS)
    return lines


def result_row():
    lines = ["# One row of a lesson's results; the next row hangs on Objective_Next.", HEADER,
             "scene frames=10", "label idle 0 9", "text TXT_Obj_Desc"]
    counter(lines, "")
    clip(lines, "", "Coche_B", frames_for(CHECK_LABELS), CHECK_LABELS)
    lines.append("dummy Objective_Next")
    return lines


def result_end():
    lines = ["# The closing block of a lesson's results: the verdict and the buttons.", HEADER,
             "scene frames=10", "label idle 0 9"]
    clip(lines, "", "Recap", 30, [("idle", 0, 9), ("done", 10, 19), ("fail", 20, 29)])
    texts(lines, "  ", ["TXT_Results_Title", "TXT_Results_Success", "TXT_Results_Fail"])
    texts(lines, "", ["TXT_Continue", "TXT_Replay", "TXT_Restart"])
    return lines


def glyph_labels(extra=()):
    entries = [(g, i * 5, i * 5 + 4) for i, g in enumerate(GLYPHS)]
    at = len(GLYPHS) * 5
    for name in extra:
        entries.append((name, at, at))
        at += 20
    return entries


def controller(family):
    # Triggers: frames 2 to 29 from released to pressed; the left stick: 104 to 204 right,
    # 306 to 406 left.
    lines = ["# A pad diagram of the rally school, mirroring the driver's inputs.", HEADER,
             "scene frames=10", "label idle 0 9"]
    for trigger in ("RT", "LT"):
        clip(lines, "", trigger, 30)
        clip(lines, "  ", "RTLT_Symbols", 81,
             [("RT_used_start", 0, 0), ("RT_used_end", 20, 20), ("LT_used_start", 40, 40), ("LT_used_end", 60, 60)])
    clip(lines, "", "Stick_L", 407)
    clip(lines, "", "B", 21, USED_LABELS)
    clip(lines, "  ", "Symbols", 71, glyph_labels(["B_used_start", "B_used_end"]))
    for button in ("A", "X", "Y"):
        clip(lines, "", button, 10, [("idle", 0, 9)])
        clip(lines, "  ", "Symbols", 30, glyph_labels())
    for bumper in ("RB", "LB"):
        clip(lines, "", bumper, 10, [("idle", 0, 9)])
        clip(lines, "  ", "RBLB_Symbol", 30, glyph_labels())
    return ["scene frames=10" if l.startswith("scene") else l for l in lines]


def progress():
    lines = ["# The lessons menu's progress panel: lessons passed per category and in all.", HEADER,
             "scene frames=10", "label idle 0 9"]
    clip(lines, "", "Progress", 40, [("idle_start", 0, 0), ("idle", 1, 19), ("idle_end", 20, 39)])
    for k in range(1, PROGRESS_SLOTS + 1):
        lines.append(f"  node Lesson_{k}")
        lines.append("    text TXT_Lesson")
        clip(lines, "    ", "Count", 30, [("idle", 0, 9), ("change", 10, 19), ("done", 20, 29)])
        texts(lines, "      ", ["TXT_Count_Current", "TXT_Count_Obj"])
        clip(lines, "    ", "Coche", 20, [("idle", 0, 9), ("checked", 10, 19)])
    lines.append("  node Reminder")
    texts(lines, "    ", ["TXT_Progress_Num", "TXT_Progress_Count"])
    return lines


def lesson_info_nodes(lines, indent):
    lines.append(f"{indent}node Tuto_Car")
    texts(lines, indent + "  ", ["TXT_Chevaux_Info", "TXT_Chevaux_Titre", "TXT_Nom_Info", "TXT_Nom_Titre",
                                 "TXT_Poids_Info", "TXT_Poids_Titre", "TXT_RoueMotrice_Info",
                                 "TXT_RoueMotrice_Titre", "TXT_Voiture_Dediee"])
    lines.append(f"{indent}  dummy Vehicule")


def lesson_info():
    lines = ["# A lesson's title, description and car, beside the lessons menu.", HEADER,
             "scene frames=30", "label idle 0 29"]
    lesson_info_nodes(lines, "")
    return lines


def frame_skins():
    lines = ["skinset", "# The dark frame of the HUD's panels: four corners and a stretched middle.", HEADER]
    for corner in ("TL", "TR", "BL", "BR"):
        lines.append(f"skin Fond_Coin{corner} 8 8")
    lines.append("skin Fond_M 8 8")
    return lines


def main():
    outputs = {
        os.path.join(HERE, "HUD_RS.fls"): lesson_hud(),
        os.path.join(HERE, "ELEMENT_OBJECTIVE.FLS"): objective_line(),
        os.path.join(HERE, "HUD_RS_RESULTS.fls"): result_row(),
        os.path.join(HERE, "HUD_RS_RESULTS_END.fls"): result_end(),
        os.path.join(FLASH, "menus", "RALLYSCHOOL.FLS"): progress(),
        os.path.join(FLASH, "menus", "INFORMATION_TUTORIEL.fls"): lesson_info(),
        os.path.join(GUI, "textures", "partages", "FOND.PSK"): frame_skins(),
    }
    for family in CONTROLLERS:
        outputs[os.path.join(HERE, f"HUD_RS_CTRL_{family}.fls")] = controller(family)
    for path, lines in outputs.items():
        with open(path, "w", encoding="utf-8") as out:
            out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
