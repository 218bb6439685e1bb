#!/usr/bin/env python3
"""Writes the GUI data of the career's contract choice:

- Info_Carr_Contrat_change.fls: the carousel of contract cards. "Contrat" is the card in
  front, "Contrat_old" the card leaving it, "Contrat_tmp_0" and "Contrat_tmp_1" the
  neighbours on the left and on the right; the arrows "Prev" and "Next"; the main timeline
  idles or slides one card to the left or right (the "_last" slides end on the first or last
  card).
- ELEMENT_RALLIES_FLAGS.FLS: one rally flag of a card's rally row.
- The team and crew icons of the cards, added to ../../textures/menus/ICONS_CARR.psk when the
  skin set lacks them (the lines already there are kept).

Run from anywhere: python3 make_contract_scenes.py
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
ICONS = os.path.normpath(os.path.join(HERE, "..", "..", "textures", "menus", "ICONS_CARR.psk"))
HEADER = "# Made by make_contract_scenes.py: edit the script, not this file."

# Mentalities (Speed, Balanced, Reliable), mechanic skills and morale bands.
CARD_ICONS = ("Speed", "Balanced", "Reliable", "VeryBad", "Bad", "Average", "Good", "VeryGood")
ICON_SIZE = 48

CARD_TEXTS = (
    "TXT_Contract_Nb", "TXT_Contract_Num", "TXT_TeamName",
    "TXT_Exp", "TXT_Exp_2P", "TXT_Category", "TXT_Category_2P", "TXT_Rallies",
    "TXT_Car_Titre", "TXT_Car_Name",
    "TXT_Chevaux_Titre", "TXT_Chevaux_Info", "TXT_Poids_Titre", "TXT_Poids_Info",
    "TXT_RoueMotrice_Titre", "TXT_RoueMotrice_Info",
    "TXT_CoDriver_Titre", "TXT_Mentality_Titre", "TXT_Mentality_Info",
    "TXT_Mechanic_Titre", "TXT_TeamMentality_Titre", "TXT_TeamMentality_Info",
    "TXT_Effectiveness_Titre", "TXT_Effectiveness_Info", "TXT_TeamMoral_Info",
)
CARD_DUMMIES = ("Voitures", "Logo", "Flag", "CoDriver_Mental_Icon", "Mecha_Mental_Icon",
                "Mecha_Effic_Icon", "Team_Moral_Icon")


def clip(name, labels, children, indent="", frames_per_label=10):
    """A clip whose labels follow one another, frames_per_label frames each."""
    lines = ["%sclip %s frames=%d" % (indent, name, frames_per_label * len(labels))]
    for i, label in enumerate(labels):
        first = i * frames_per_label
        lines.append("%s  label %s %d %d" % (indent, label, first, first + frames_per_label - 1))
    for child in children:
        lines += ["%s  %s" % (indent, line) for line in (child if isinstance(child, list) else [child])]
    return lines


def card(name):
    children = ["text %s" % text for text in CARD_TEXTS]
    children += ["dummy %s" % dummy for dummy in CARD_DUMMIES]
    # the team's verdict on the season: its mood icon and sentence
    children.append(clip("Conditions", ("idle", "conditions", "conditions_bad", "conditions_good"),
                         ["dummy Conditions_Icon", "text TXT_Conditions"]))
    return clip(name, ("idle",), children, frames_per_label=30)


def contract_scene():
    lines = ["# The contract cards of the career's headquarters.", HEADER, "scene frames=75 fps=30",
             "label idle 0 29",
             "label change_left 30 38",
             "label change_right 39 47",
             "label change_left_last 48 61",
             "label change_right_last 62 74"]
    for name in ("Contrat", "Contrat_old", "Contrat_tmp_0", "Contrat_tmp_1"):
        lines += card(name)
    for arrow in ("Prev", "Next"):
        lines += clip(arrow, ("normal", "active", "active_start", "active_end"), [])
    return lines


def flag_scene():
    lines = ["# One rally flag of a contract card's rally row.", HEADER, "scene frames=20 fps=30",
             "label idle 0 19"]
    lines += clip("rally_next", ("arrow", "noarrow"), [])
    lines.append("dummy Flag_1")
    return lines


def write(name, lines):
    with open(os.path.join(HERE, name), "w", encoding="utf-8", newline="\n") as out:
        out.write("\n".join(lines) + "\n")


def add_icons():
    with open(ICONS, encoding="utf-8") as f:
        text = f.read()
    present = {line.split()[1] for line in text.splitlines() if line.startswith("skin ")}
    missing = [icon for icon in CARD_ICONS if icon not in present]
    if not missing:
        return
    if not text.endswith("\n"):
        text += "\n"
    text += "# The contract cards' icons (make_contract_scenes.py).\n"
    text += "".join("skin %s %d %d\n" % (icon, ICON_SIZE, ICON_SIZE) for icon in missing)
    with open(ICONS, "w", encoding="utf-8", newline="\n") as out:
        out.write(text)


def main():
    write("Info_Carr_Contrat_change.fls", contract_scene())
    write("ELEMENT_RALLIES_FLAGS.FLS", flag_scene())
    add_icons()


if __name__ == "__main__":
    main()
