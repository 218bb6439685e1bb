#!/usr/bin/env python3
"""One-time conversion of the localisation-id list into game/locale/QorLocalisationIds.cpp.

The list is Markdown text with one line per run of ids, each of the form
    - 0-24: `FIRSTSCREEN_VALIDATE`, `EMPTY`, ...
giving the first and last index of the run and the ids in index order. Other lines are
ignored. The runs must start at 0 and follow each other without gaps.

Usage: tools/convert_loc_ids.py LIST.md > game/locale/QorLocalisationIds.cpp

Not part of the build: the generated file is committed and this script is only rerun by
hand if the list ever changes.
"""
import re
import sys

EXPECTED_COUNT = 2945
RUN = re.compile(r"^- (\d+)-(\d+): (`.*)$")
NAME = re.compile(r"`([A-Za-z0-9_]+)`")


def read_ids(path):
    ids = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = RUN.match(line.rstrip("\n"))
            if not m:
                continue
            first, last, body = int(m.group(1)), int(m.group(2)), m.group(3)
            names = NAME.findall(body)
            if first != len(ids):
                sys.exit("run %d-%d does not follow index %d" % (first, last, len(ids) - 1))
            if last - first + 1 != len(names):
                sys.exit("run %d-%d holds %d ids" % (first, last, len(names)))
            ids.extend(names)
    if len(ids) != EXPECTED_COUNT:
        sys.exit("found %d ids, expected %d" % (len(ids), EXPECTED_COUNT))
    return ids


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    ids = read_ids(sys.argv[1])
    out = sys.stdout
    out.write("// Generated once by tools/convert_loc_ids.py from the localisation-id list; the\n")
    out.write("// order is fixed: the index of a name is its localisation id across the game.\n")
    out.write('#include "game/locale/QorLocalisationIds.h"\n\n')
    out.write("#include <iterator>\n\n")
    out.write("namespace {\n\n")
    out.write("const char* const s_apLocalisationIdNames[] = {\n")
    for i in range(0, len(ids), 5):
        chunk = ids[i:i + 5]
        out.write("    /* %4d */ %s,\n" % (i, ", ".join('"%s"' % n for n in chunk)))
    out.write("};\n")
    out.write("static_assert(std::size(s_apLocalisationIdNames) == kQorLocalisationIdCount);\n\n")
    out.write("} // namespace\n\n")
    out.write(TAIL)


TAIL = """// Written during static initialisation, before the program entry; the last entry stays
// the empty id that closes the table.
Brenmor::StringId QorGuiStringIds[kQorLocalisationIdCount + 1];

namespace {

struct FillLocalisationIds {
    FillLocalisationIds()
    {
        for (uint32_t i = 0; i < kQorLocalisationIdCount; ++i)
            QorGuiStringIds[i] = Brenmor::StringId(s_apLocalisationIdNames[i]);
        QorGuiStringIds[kQorLocalisationIdCount] = Brenmor::StringId();
    }
} s_fillLocalisationIds;

} // namespace

const Brenmor::StringId* QorGetLocalisationIds() { return QorGuiStringIds; }

const char* QorGetLocalisationIdName(int iId)
{
    if (iId < 0 || iId >= static_cast<int>(kQorLocalisationIdCount))
        return nullptr;
    return s_apLocalisationIdNames[iId];
}
"""

if __name__ == "__main__":
    main()
