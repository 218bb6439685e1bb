#!/usr/bin/env python3
"""Writes the side panels of the career's calendar and team screens:

- INFO_CARR_CALENDAR.FLS: the chosen rally (name, date, flag, done/current/later), the chosen
  special (map, name, length, surface chart) and the three days of the itinerary, each with
  up to six specials that play their state (done, next, normal, "_selected" on the chosen);
- INFO_CARR_TEAM.FLS: co-driver, chief mechanic, mentalities, repair gauge, team name and
  the morale with its two circular gauges (frame = morale + 1, 1 to 101).

Run from anywhere: python3 make_career_info_scenes.py
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
HEADER = "# Made by make_career_info_scenes.py: edit the script, not this file."
STATES = ["done", "done_selected", "next", "next_selected", "normal", "normal_selected"]
MAX_DAY_SPECIALS = 6
SURFACES = ["tarmac", "gravel", "mud", "sand", "snow", "ice"]


def surface_clip(indent, name):
    """A part of the segment chart that plays one label per surface."""
    lines = [f"{indent}clip {name} frames={5 * len(SURFACES)}"]
    for k, surface in enumerate(SURFACES):
        lines.append(f"{indent}  label {surface} {5 * k} {5 * k + 4}")
    return lines


def surface_chart(indent):
    """The segment chart of a special's surfaces (frame = share / 5) with its legend; the
    service park's special panel (make_info_presets_scene.py) draws the same."""
    lines = [f"{indent}clip Surface frames=21", f"{indent}  label idle 0 20", f"{indent}  dummy Suivant"]
    for part in ("Base", "Face", "Sommet"):
        lines += surface_clip(indent + "  ", part)
    lines.append(f"{indent}  dummy Legende")
    return lines


def itinerary():
    """The rally's three days, each laid out for its number of specials, each special playing
    its state; shared with the service park's special panel."""
    lines = []
    for d in range(1, 4):
        lines.append(f"text TXT_Day_{d}")
        lines.append(f"clip Day_{d} frames={MAX_DAY_SPECIALS + 1}")
        for n in range(0, MAX_DAY_SPECIALS + 1):
            lines.append(f"  label SS_{n} {n} {n}")
        for k in range(1, MAX_DAY_SPECIALS + 1):
            lines.append(f"  clip SS_{k} frames={len(STATES)}")
            for i, state in enumerate(STATES):
                lines.append(f"    label {state} {i} {i}")
            lines.append("    text TXT_SS")
    return lines


def panel_labels():
    return ["label idle_start 0 9", "label idle 10 29", "label idle_end 30 39"]


def calendar():
    lines = ["# The calendar's side panel: rally, special and the three-day itinerary.", HEADER,
             "scene frames=40"] + panel_labels()
    lines += ["clip Reminder frames=3", "  label done 0 0", "  label current 1 1", "  label later 2 2"]
    lines += ["text TXT_Rally_Name", "text TXT_Rally_Date", "dummy Rally_Drapeau"]
    lines += ["clip Items frames=10", "  label idle 0 9", "  dummy Map", "  text TXT_SS_Name",
              "  text TXT_Length_Titre", "  text TXT_Length_Val", "  text TXT_Length_Sys",
              ]
    lines += surface_chart("  ")
    lines += itinerary()
    return lines


def team():
    lines = ["# The team screen's side panel: crew, mentalities, repair gauge and morale.", HEADER,
             "scene frames=40"] + panel_labels()
    for text in ("TXT_CoDriver_Titre", "TXT_CoDriver_Name", "TXT_Mentality_Titre", "TXT_Mentality_Info",
                 "TXT_Mechanic_Titre", "TXT_Mechanic_Name", "TXT_Effectiveness_Titre",
                 "TXT_Effectiveness_Info", "TXT_TeamMentality_Titre", "TXT_TeamMentality_Info",
                 "TXT_TeamName", "TXT_TeamSOM_Titre", "TXT_TeamSOM_Info"):
        lines.append(f"text {text}")
    for dummy in ("CoPilote_Drapeau", "Mecha_Drapeau"):
        lines.append(f"dummy {dummy}")
    for icon in ("Mentality_Icon", "TeamMentality_Icon", "Moral_Icon"):
        lines += [f"node {icon}", "  dummy Team_Moral_Icon"]
    lines.append("node Mecha_Gauge")
    for g in range(1, 4):
        lines += [f"  clip Gauge_{g} frames=3", "    label void 0 0", "    label fill_first 1 1",
                  "    label fill_others 2 2"]
    lines += ["clip SOM frames=3", "  label status_good 0 0", "  label status_neutral 1 1",
              "  label status_bad 2 2", "  text TXT_CoDriver_Titre"]
    for gauge in ("Jauge_Circ_M", "Jauge_Circ_L"):
        lines += [f"  clip {gauge} frames=102", "    label idle 0 101"]
    return lines


def write(name, lines):
    with open(os.path.join(HERE, name), "w", encoding="utf-8", newline="\n") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    write("INFO_CARR_CALENDAR.FLS", calendar())
    write("INFO_CARR_TEAM.FLS", team())
