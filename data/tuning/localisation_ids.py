"""The game's localisation ids by name, for the scripts that write menu declarations: read
from game/locale/QorLocalisationIds.cpp (the "/* n */" row markers) so that the ids follow
the text table."""
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))


def localisation_ids():
    """Name -> id from the game's localisation-id table."""
    text = open(os.path.join(ROOT, "game", "locale", "QorLocalisationIds.cpp"), encoding="utf-8").read()
    ids = {}
    for row in re.finditer(r"/\*\s*(\d+)\s*\*/([^\n]*)", text):
        first = int(row.group(1))
        for k, name in enumerate(re.findall(r'"([^"]*)"', row.group(2))):
            ids[name] = first + k
    return ids


IDS = localisation_ids()
