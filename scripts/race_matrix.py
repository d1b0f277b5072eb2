#!/usr/bin/env python3
"""Races robots through `krsim race --json` over a matrix of tracks, skills
and seeds, one race after another, and prints a table of what a player
would see of the racing:

  full    40 riders, 3 laps, both tracks, every skill, seeds 1 and 77:
          riders stuck (no gate for over 30 s), the marshals' put-backs and
          the crashes per rider-lap.
  racing  10 riders, 5 laps, both tracks, amateur and expert, 4 seeds:
          whether places change after the first lap, the spread of the
          riders' best laps, and the winner's average speed.

Each race costs about a minute of one core for 40 riders; run it on a quiet
machine, e.g.

    scripts/race_matrix.py --krsim build/tools/krsim full racing

With --quick one seed and one skill stand for each group, to try a change.
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile

TRACKS = ["rabbithill", "gullyrun"]
STUCK_S = 30.0


def race(krsim, home, track, skill, riders, laps, seed):
    args = [krsim, "race", "--track", track, "--skill", skill, "--riders", str(riders), "--laps", str(laps),
            "--seed", str(seed), "--json"]
    env = dict(os.environ, XDG_DATA_HOME=home)
    done = subprocess.run(args, capture_output=True, text=True, env=env)
    if done.returncode != 0:
        sys.exit("krsim race failed (%d): %s\n%s" % (done.returncode, " ".join(args), done.stderr))
    return json.loads(done.stdout)


def places_changed(standings):
    """Riders whose place over the line differs in a later lap from lap 1."""
    changed = 0
    for r in standings:
        places = [p for p in r.get("lap_places", []) if p > 0]
        if len(places) > 1 and any(p != places[0] for p in places[1:]):
            changed += 1
    return changed


def summary(result, laps):
    st = result["standings"]
    riders = len(st)
    rider_laps = max(1, riders * laps)
    bests = [r["best_lap_s"] for r in st if r["best_lap_s"] > 0]
    winner = st[0] if st else None
    mph = 0.0
    if winner and winner["finished"] and winner["total_time_s"] > 0:
        mph = laps * result["lap_ft"] / winner["total_time_s"] * 3600 / 5280
    return {
        "finished": sum(1 for r in st if r["finished"]),
        "riders": riders,
        "stuck": sum(1 for r in st if r["longest_without_gate_s"] > STUCK_S),
        "longest": max((r["longest_without_gate_s"] for r in st), default=0.0),
        "put_backs": sum(r["put_backs"] for r in st) / rider_laps,
        "stand_ups": sum(r["stand_ups"] for r in st) / rider_laps,
        "crashes": sum(r["crashes"] for r in st) / rider_laps,
        "changed": places_changed(st),
        "spread": (max(bests) - min(bests)) if len(bests) > 1 else 0.0,
        "mph": mph,
    }


def run_group(krsim, name, riders, laps, skills, seeds):
    print("\n%s: %d riders, %d laps" % (name, riders, laps))
    print("%-11s %-8s %5s %8s %6s %9s %9s %9s %9s %7s %8s %6s" %
          ("track", "skill", "seed", "finished", "stuck", "longest s", "put-backs", "stand-ups", "crashes",
           "changed", "spread s", "mph"))
    rows = []
    with tempfile.TemporaryDirectory() as home:
        for track in TRACKS:
            for skill in skills:
                for seed in seeds:
                    s = summary(race(krsim, home, track, skill, riders, laps, seed), laps)
                    rows.append((track, skill, seed, s))
                    print("%-11s %-8s %5d %5d/%-2d %6d %9.1f %9.3f %9.3f %9.3f %7d %8.2f %6.1f" %
                          (track, skill, seed, s["finished"], s["riders"], s["stuck"], s["longest"], s["put_backs"],
                           s["stand_ups"], s["crashes"], s["changed"], s["spread"], s["mph"]), flush=True)
    return rows


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("groups", nargs="*", default=["full", "racing"], choices=["full", "racing"])
    p.add_argument("--krsim", default="build/tools/krsim")
    p.add_argument("--quick", action="store_true", help="one seed and one skill per group")
    a = p.parse_args()
    if not os.access(a.krsim, os.X_OK):
        sys.exit("no krsim at '%s' (give --krsim)" % a.krsim)
    ok = True
    for g in a.groups:
        if g == "full":
            rows = run_group(a.krsim, "full fields", 40, 3, ["expert"] if a.quick else ["novice", "amateur", "expert"],
                             [1] if a.quick else [1, 77])
            worst_pb = max(r[3]["put_backs"] for r in rows)
            worst_cr = max(r[3]["crashes"] for r in rows)
            stuck = sum(r[3]["stuck"] for r in rows)
            print("full fields: riders stuck over 30 s %d; put-backs per rider-lap at most %.3f (goal 0.05); "
                  "crashes per rider-lap at most %.3f (goal 0.05)" % (stuck, worst_pb, worst_cr))
            ok = ok and stuck == 0 and worst_pb <= 0.05 and worst_cr <= 0.05
        else:
            rows = run_group(a.krsim, "racing", 10, 5, ["expert"] if a.quick else ["amateur", "expert"],
                             [1] if a.quick else [1, 2, 3, 4])
            changed = sum(1 for r in rows if r[3]["changed"] > 0)
            narrow = sum(1 for r in rows if r[3]["spread"] < 1.0)
            print("racing: places changed after lap 1 in %d of %d races; best-lap spread under 1 s in %d" %
                  (changed, len(rows), narrow))
            for track in TRACKS:
                mph = [r[3]["mph"] for r in rows if r[0] == track and r[1] == "expert"]
                if mph:
                    print("racing: %s expert winners average %.1f mph" % (track, sum(mph) / len(mph)))
                    ok = ok and sum(mph) / len(mph) >= 25
            ok = ok and changed * 2 > len(rows) and narrow == 0
    print("\nall goals met" if ok else "\nsome goals not met")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
