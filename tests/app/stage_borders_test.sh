#!/usr/bin/env bash
# The sample stage's AI borders regenerated in edit mode, as the level editor opens a level:
# the script asks the border generator of AIPath1 to regenerate with the level's road
# surfaces, then with none named (the road by its default name); each time the two border
# actors are written anew along the whole road, and nothing of a race runs. Then the same on
# a copy of the stage whose collision mesh holds one vertex 3e38 m out, under a memory limit:
# the vertex is refused with the mesh's file and line, its triangles left out, and the
# borders are found as before, the game staying small.
# Usage: stage_borders_test.sh QOR_BINARY SOURCE_DIR
set -uo pipefail
qor="$1"
src="$2"
tmp="$(mktemp -d)"
if [[ -n "${QOR_KEEP_TEST_DIR:-}" ]]; then echo "test folder: $tmp"; else trap 'rm -rf "$tmp"' EXIT; fi
failures=0
source "$src/tests/app/lib_services.sh"
mkdir -p "$tmp/user"

"$qor" --data "$src/data" --user "$tmp/user" --log "$tmp/qor.log" --edit --level DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM \
    --script "$src/data/scripts/regenerate_borders.lua" --frames 600 >"$tmp/out" 2>"$tmp/err"
status=$?
[[ $status -eq 0 ]] || { fail "exit status $status"; tail -5 "$tmp/err"; }
for side in Left Right; do
    for what in "the level's road surfaces" "no surface named: the road"; do
        expect "$tmp/out" "borders: AIPath1_$side regenerated ($what)" "AIPath1_$side written ($what)"
    done
done
expect "$tmp/out" "borders: done" "the script ran to its end"

# The road is 3.86 km long and the level's borders hold about 555 points a side; the
# generator finds a point at least every 15 m along them, so a side holds a few hundred.
# Both runs find the same road: with no surface named the road's surfaces are the default.
mapfile -t counts < <(sed -nE "s/.*border generator on 'AIPath1': AIPath1_(Left|Right) written with ([0-9]+) points.*/\1 \2/p" "$tmp/qor.log")
[[ ${#counts[@]} -eq 4 ]] || fail "expected 4 border writes in the log, found ${#counts[@]}"
for entry in "${counts[@]}"; do
    n="${entry#* }"
    [[ $n -ge 260 && $n -le 2000 ]] || fail "border ${entry% *} written with $n points (260 to 2000 expected)"
done
if [[ ${#counts[@]} -eq 4 ]]; then
    [[ "${counts[0]}" == "${counts[2]}" && "${counts[1]}" == "${counts[3]}" ]] ||
        fail "the default road surfaces found other borders: ${counts[*]}"
fi
# an editing session runs no race
grep -q "3, 2, 1" "$tmp/out" && fail "a race started in edit mode"
grep -q "holds no race: its race cannot start" "$tmp/qor.log" && fail "the edited stage was taken for a race that cannot start"

# A vertex out of any world: refused and told; the editing session neither grows nor dies
# (a run is about 100 MB; the limit leaves it ten times that and no more).
cp -r "$src/data" "$tmp/data"
mesh="$tmp/data/levels/fi_stage01/fi_stage01.qmesh"
first=$(($(grep -n '^vertices ' "$mesh" | cut -d: -f1) + 1))
sed -i "${first}s/^0 0 /-3e38 0 /" "$mesh"
grep -q '^-3e38 0 ' "$mesh" || fail "the mesh copy was not changed"
mkdir -p "$tmp/user2"
(
    # a sanitized game maps its shadow memory first and cannot run under an address-space
    # limit; its own allocator refuses what it cannot give
    [[ -n "${QOR_SANITIZED:-}" ]] || ulimit -v 2000000
    exec "$qor" --data "$tmp/data" --user "$tmp/user2" --log "$tmp/far.log" --edit \
        --level DATA:/LEVELS/FI_STAGE01/FI_STAGE01.PLM --script "$src/data/scripts/regenerate_borders.lua" \
        --frames 600 >"$tmp/far.out" 2>"$tmp/far.err"
)
status=$?
[[ $status -eq 0 ]] || { fail "the stage with a far vertex in edit mode: exit status $status"; tail -5 "$tmp/far.err"; }
expect "$tmp/far.log" "collision mesh DATA:/LEVELS/FI_STAGE01/FI_STAGE01.QMESH line $first: vertex 0 refused: farther than 1000 km" \
    "the far vertex is refused, named with the mesh's file and line"
expect "$tmp/far.out" "borders: done" "the borders are regenerated on the mesh without it"
mapfile -t far < <(sed -nE "s/.*border generator on 'AIPath1': AIPath1_(Left|Right) written with ([0-9]+) points.*/\1 \2/p" "$tmp/far.log")
# Its few triangles at the ground's corner left out, the road's borders are the same but for
# a point or two; a mesh that kept the far triangle found a fifth fewer.
[[ ${#far[@]} -eq 4 ]] || fail "expected 4 border writes with the far vertex, found ${#far[@]}"
for i in "${!far[@]}"; do
    n="${far[$i]#* }"
    was="${counts[$i]#* }"
    ((n * 100 >= was * 99 && n * 100 <= was * 101)) ||
        fail "border ${far[$i]% *} written with $n points with the far vertex refused ($was without it)"
done

[[ $failures -eq 0 ]] && echo "stage borders: all checks passed"
exit $((failures > 0))
