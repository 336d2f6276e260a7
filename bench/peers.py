"""Helpers of bench/peers.sh around the general MIP solvers it times.

  peers.py lp INSTANCE OUT_LP            write the instance as a CPLEX LP file for cbc
  peers.py cbc-chosen SOLUTION OUT       items cbc set to 1 (exit 1 and the status if not optimal)
  peers.py highs INSTANCE LIMIT RUNS GAP OUT
                                         time scipy.optimize.milp (HiGHS) RUNS times
  peers.py check INSTANCE CHOSEN         exact total value, total weight and capacity

INSTANCE is in the input format of knapsack; a CHOSEN file lists the 1-based
numbers of the chosen items, one a line. Totals are recomputed with Python
integers, so a peer's floating-point objective is never trusted.
"""

import sys
import time


def read_instance(path):
    with open(path) as f:
        fields = [int(t) for t in f.read().split()]
    items, capacity = fields[0], fields[1]
    values = fields[2 : 2 + 2 * items : 2]
    weights = fields[3 : 3 + 2 * items : 2]
    return capacity, values, weights


def write_lp(instance, out):
    capacity, values, weights = read_instance(instance)
    with open(out, "w") as f:
        f.write("Maximize\n obj:")
        for i, v in enumerate(values, 1):
            f.write(f" + {v} x{i}" if i % 8 else f" + {v} x{i}\n")
        f.write("\nSubject To\n cap:")
        for i, w in enumerate(weights, 1):
            f.write(f" + {w} x{i}" if i % 8 else f" + {w} x{i}\n")
        f.write(f"\n <= {capacity}\nBinary\n")
        for i in range(1, len(values) + 1):
            f.write(f" x{i}" if i % 16 else f" x{i}\n")
        f.write("\nEnd\n")


def cbc_chosen(solution, out):
    with open(solution) as f:
        status = f.readline().strip()
        lines = f.readlines()
    if not status.startswith("Optimal"):
        print(status.split(" - ")[0] or "no solution")
        return 1
    with open(out, "w") as f:
        for line in lines:
            # "      0 x1                     1                       4"
            parts = line.split()
            if len(parts) >= 3 and parts[1].startswith("x") and round(float(parts[2])) == 1:
                f.write(parts[1][1:] + "\n")
    return 0


def highs(instance, limit, runs, gap, out):
    import numpy as np
    from scipy.optimize import Bounds, LinearConstraint, milp

    capacity, values, weights = read_instance(instance)
    n = len(values)
    cost = -np.array(values, dtype=np.float64)
    constraint = LinearConstraint(np.array([weights], dtype=np.float64), -np.inf, capacity)
    options = {"time_limit": limit, "mip_rel_gap": gap, "disp": False}
    times = []
    result = None
    for _ in range(runs):
        start = time.perf_counter()
        result = milp(
            cost,
            constraints=constraint,
            integrality=np.ones(n),
            bounds=Bounds(0, 1),
            options=options,
        )
        times.append((time.perf_counter() - start) * 1000)
        if result.status != 0:
            print("timeout" if result.status == 1 else "failed")
            return 1
    with open(out, "w") as f:
        for i, x in enumerate(result.x if n else [], 1):
            if round(x) == 1:
                f.write(f"{i}\n")
    print(" ".join(f"{t:.3f}" for t in times))
    return 0


def check(instance, chosen):
    capacity, values, weights = read_instance(instance)
    with open(chosen) as f:
        picked = [int(line) for line in f if line.strip()]
    if any(i < 1 or i > len(values) for i in picked) or len(set(picked)) != len(picked):
        print("an item number out of range or repeated", file=sys.stderr)
        return 1
    total = sum(values[i - 1] for i in picked)
    weight = sum(weights[i - 1] for i in picked)
    print(total, weight, capacity)
    return 0


def main(argv):
    command, args = argv[1], argv[2:]
    if command == "lp":
        write_lp(*args)
        return 0
    if command == "cbc-chosen":
        return cbc_chosen(*args)
    if command == "highs":
        return highs(args[0], float(args[1]), int(args[2]), float(args[3]), args[4])
    if command == "check":
        return check(*args)
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
