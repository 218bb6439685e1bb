# Checks shared by the tests that race games against each other; sourced, not run.
# Each game logs its own car and the other's as it places them ("pose" lines, the time in ms
# of the machine's monotonic clock). The other car must be where its driver had it a moment
# before: within TOLERANCE m of the sender's own pose at some time up to LAG ms earlier (the
# replay runs a little behind the newest state to smooth the 15 Hz states).
# A game held up by a busy machine logs its pose lines further apart than usual (the median
# gap). A sender held up sends nothing meanwhile, and the receiver carries its car on at its
# last speed, as it should: the car may then be where the sender went next, up to as far ahead
# as the hold-up lasted. A receiver held up moves nobody's car meanwhile, so the other car may
# be as much longer behind; after a hold-up of half a gap or more the car is still catching up,
# across the bends, for a while (LAG), and those poses are left out.
TOLERANCE=2.5
LAG=400
MAX_HOLDUP=1000
check_poses() { # receiver log, sender log, sender's name
    awk -v tol=$TOLERANCE -v lag=$LAG -v maxhold=$MAX_HOLDUP -v who="$3" '
        # the usual time between pose lines: the median gap
        function usual_gap(times, k,    count, i, g, top, seen, usual) {
            top = 0
            for (i = 0; i + 1 < k; i++) { g = times[i+1] - times[i]; count[g]++; if (g > top) top = g }
            seen = 0; usual = 0
            for (g = 0; g <= top && seen < (k - 1) / 2; g++) { seen += count[g]; usual = g }
            return usual
        }
        # the longest hold-up (ms past the usual gap) between from and to
        function holdup(times, k, usual, from, to,    i, longest) {
            longest = 0
            for (i = 0; i + 1 < k; i++) {
                if (times[i+1] < from || times[i] > to) continue
                if (times[i+1] - times[i] - usual > longest) longest = times[i+1] - times[i] - usual
            }
            return longest < maxhold ? longest : maxhold
        }
        FNR == 1 { file++ }
        file == 1 && / pose: / && / local / { t[n] = $(NF-3); x[n] = $(NF-2); y[n] = $(NF-1); z[n] = $NF; n++; next }
        file == 2 && / pose: / && / local / { r[m++] = $(NF-3); next }
        file == 3 && !ready { ready = 1; usual = usual_gap(t, n); rusual = usual_gap(r, m) }
        file == 3 && / pose: / && / remote / && index($0, who) {
            rt = $(NF-3); rx = $(NF-2); ry = $(NF-1); rz = $NF
            if (n == 0 || rt > t[n-1]) next  # the sender had stopped: nothing to compare with
            ahead = holdup(t, n, usual, rt - lag, rt)
            behind = holdup(r, m, rusual, rt - lag, rt)
            if (m > 1 && behind >= rusual / 2) { skipped++; next }
            if (ahead > usual / 4 || behind > rusual / 4) held_poses++
            from = rt - lag - behind; to = rt + ahead
            best = -1
            for (i = 0; i + 1 < n; i++) {
                if (t[i+1] < from || t[i] > to) continue
                # the sender between two of its samples, every 10 ms
                for (s = 0; s <= 1.0001; s += 0.04) {
                    ts = t[i] + s * (t[i+1] - t[i])
                    if (ts < from || ts > to) continue
                    px = x[i] + s * (x[i+1] - x[i]); py = y[i] + s * (y[i+1] - y[i]); pz = z[i] + s * (z[i+1] - z[i])
                    d = sqrt((px-rx)^2 + (py-ry)^2 + (pz-rz)^2)
                    if (best < 0 || d < best) best = d
                }
            }
            if (best < 0) next
            checked++
            if (best > tol) { bad++; if (bad <= 3) printf("  %s seen %.2f m from where it drove (at %s ms)\n", who, best, rt) }
            if (best > worst) worst = best
        }
        END {
            printf("  %s: %d poses compared (%d near a hold-up, %d left out after the receiver'"'"'s own),"\
                   " worst %.2f m, %d past %.1f m\n", who, checked, held_poses, skipped, worst, bad, tol)
            exit (checked >= 40 && bad == 0) ? 0 : 1
        }' "$2" "$1" "$1"
}
