#!/usr/bin/env python3
"""Writes the scenes of the standings panel (QorRankingPanel):

- INFO_CARR_RANKING.FLS: the panel itself. Its header (titles, filter, entries, the rally's
  name and flag, the browsing buttons and the page arrows), the two message tabs, the row
  container "Cell", the thirteen rally flags of the standings ("Flags_List.PB_Rally_1" to
  "_13", each with its "FlagStep") and the stage card "Infos_SS" (special name, length,
  surface chart, map). The timeline carries the intro and closing of the standings
  ("rank_carr_start", "rank_carr", "rank_carr_end") and of the time tables
  ("rank_leaderboard_start", "rank_leaderboard", "rank_leaderboard_end") and the page
  scrolls ("change_down_carr", "change_up_carr", "change_down_lead", "change_up_lead").
- INFO_CARR_RANKING_CELLS.FLS: one row. The code adds the first row under "Cell" and each
  next row under the previous row's "cell_next". The row's own timeline carries the time
  rows' looks ("leaderboard", "_gap" from the second place on, "_selected" on the player's
  row) and the standings' ("driversCo", "manufacturer", with "_select" on the player's).
  "Pts_1" to "Pts_13" are the points of each rally of the standings.

Run from anywhere: python3 make_ranking_scenes.py
"""
import os
import sys

sys.dont_write_bytecode = True  # the shared chart comes from a sibling script: leave no cache beside it
from make_career_info_scenes import surface_chart  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
HEADER = "# Made by make_ranking_scenes.py: edit the script, not this file."
RALLY_COUNT = 13
FRAMES_PER_LABEL = 10


def timeline(names, frames_per_label=FRAMES_PER_LABEL):
    """The scene line and one label per name, back to back."""
    lines = [f"scene frames={frames_per_label * len(names)} fps=30"]
    for k, name in enumerate(names):
        lines.append(f"label {name} {k * frames_per_label} {(k + 1) * frames_per_label - 1}")
    return lines


def clip(indent, name, labels):
    """A clip of one frame per label."""
    lines = [f"{indent}clip {name} frames={len(labels)}"]
    for k, label in enumerate(labels):
        lines.append(f"{indent}  label {label} {k} {k}")
    return lines


def panel():
    lines = ["# The standings panel: header, message tabs, rows, rally flags and the stage card.", HEADER]
    lines += timeline(["rank_carr_start", "rank_carr", "rank_carr_end",
                       "rank_leaderboard_start", "rank_leaderboard", "rank_leaderboard_end",
                       "change_down_carr", "change_up_carr", "change_down_lead", "change_up_lead"])
    for text in ("TXT_Ranking_Titre", "TXT_Filters", "TXT_Ranking", "TXT_Total_Titre", "TXT_Entries_Titre",
                 "TXT_Entries", "TXT_Rally_Name", "TXT_Btn_L", "TXT_Btn_R", "TXT_Btn_L_2", "TXT_Btn_R_2",
                 "TXT_Ranking_InfoG", "TXT_Ranking_InfoD"):
        lines.append(f"text {text}")
    lines += ["dummy Flag", "dummy Cell"]
    # "idle" shows the rows, "vide" the tab's message over an empty table
    for tab in ("Tab1", "Tab2"):
        lines += clip("", tab, ["idle", "vide"])
        lines.append("  text TXT_Message")
    lines.append("node Flags_List")
    for r in range(1, RALLY_COUNT + 1):
        lines += clip("  ", f"PB_Rally_{r}", ["inactive", "done", "currentnext",
                                              "last_inactive", "last_done", "last_currentnext"])
        lines.append("    dummy FlagStep")
    lines += ["clip Infos_SS frames=10", "  label idle 0 9"]
    for text in ("TXT_SS", "TXT_SS_Name", "TXT_Length_Val", "TXT_Length_Sys", "TXT_Length_Titre",
                 "TXT_Btn_L", "TXT_Btn_R"):
        lines.append(f"  text {text}")
    lines += surface_chart("  ")
    lines.append("  dummy Speciale")
    return lines


def cells():
    lines = ["# One row of the standings panel; the next row goes under \"cell_next\".", HEADER]
    lines += timeline(["leaderboard", "leaderboard_gap", "leaderboard_selected", "leaderboard_gap_selected",
                       "driversCo", "driversCo_select", "manufacturer", "manufacturer_select"], 5)
    for text in ("TXT_Player", "TXT_Name", "TXT_Position", "TXT_Time", "TXT_TimeGap", "TXT_Total",
                 "TXT_Manufacturer"):
        lines.append(f"text {text}")
    lines += ["dummy Flag", "dummy Manufacturer"]
    lines += clip("", "Progress", ["idle", "up", "down"])
    for r in range(1, RALLY_COUNT + 1):
        lines += clip("", f"Pts_{r}", ["cell_void", "cell_pts", "cell_pts_select", "cell_ptsPS",
                                      "cell_ptsPS_select"])
        lines += ["  text TXT_Pts", "  text TXT_PtsPS"]
    lines.append("dummy cell_next")
    return lines


def write(name, lines):
    with open(os.path.join(HERE, name), "w", encoding="utf-8", newline="\n") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    write("INFO_CARR_RANKING.FLS", panel())
    write("INFO_CARR_RANKING_CELLS.FLS", cells())
