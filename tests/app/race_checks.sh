# Checks shared by the tests that race games against each other; sourced, not run.
# Each game logs its own car and the other's as it places them ("pose" lines, the time in ms
# of the machine's monotonic clock). The other car must be where its driver had it a moment
# before: within TOLERANCE m of the sender's own pose at some time up to LAG ms earlier (the
# replay runs a little behind the newest state to smooth the 15 Hz states).
TOLERANCE=2.5
LAG=400
check_poses() { # receiver log, sender log, sender's name
    awk -v tol=$TOLERANCE -v lag=$LAG -v who="$3" '
        FNR == NR && / pose: / && / local / { t[n] = $(NF-3); x[n] = $(NF-2); y[n] = $(NF-1); z[n] = $NF; n++; next }
        FNR != NR && / pose: / && / remote / && index($0, who) {
            rt = $(NF-3); rx = $(NF-2); ry = $(NF-1); rz = $NF
            if (n == 0 || rt > t[n-1]) next  # the sender had stopped: nothing to compare with
            best = -1
            for (i = 0; i + 1 < n; i++) {
                if (t[i+1] < rt - lag || t[i] > rt) continue
                # the sender between two of its samples, every 10 ms
                for (s = 0; s <= 1.0001; s += 0.04) {
                    ts = t[i] + s * (t[i+1] - t[i])
                    if (ts < rt - lag || ts > rt) continue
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
            printf("  %s: %d poses compared, worst %.2f m, %d past %.1f m\n", who, checked, worst, bad, tol)
            exit (checked >= 40 && bad == 0) ? 0 : 1
        }' "$2" "$1"
}
