"""Generates the two source files that the side-by-side comparison workload compares.

    twinview_gen.py OUT_DIR FUNCTIONS

Writes OUT_DIR/left.pas, a generated Pascal unit of FUNCTIONS routines, and
OUT_DIR/right.pas, a later version of it: some routines removed, added or moved,
lines changed in place (renamed identifiers, new constants, edited comments),
lines inserted and deleted. Fixed seed: the same arguments always give the same
files.
"""
import random
import sys

SEED = 31337
TYPES = ["Integer", "Cardinal", "Double", "string", "Boolean", "TStrings", "Pointer"]
VERBS = ["Load", "Save", "Parse", "Build", "Check", "Merge", "Split", "Draw", "Find", "Sort"]
NOUNS = ["Buffer", "Record", "Header", "Index", "Layout", "Cache", "Token", "Stream", "Node"]


def routine(rng, n):
    name = f"{rng.choice(VERBS)}{rng.choice(NOUNS)}{n}"
    args = [f"A{i}: {rng.choice(TYPES)}" for i in range(rng.randint(0, 4))]
    lines = [f"{{ {name}: {rng.choice(VERBS).lower()}s the {rng.choice(NOUNS).lower()} "
             f"of the current view }}",
             f"function {name}({'; '.join(args)}): {rng.choice(TYPES)};",
             "var", f"  I, Count: Integer;", f"  Temp: {rng.choice(TYPES)};", "begin",
             "  Count := 0;"]
    for i in range(rng.randint(4, 24)):
        indent = "  " * rng.randint(1, 3)
        k = rng.random()
        if k < 0.3:
            lines.append(f"{indent}for I := 0 to {rng.randint(1, 99)} do")
            lines.append(f"{indent}  Inc(Count, {rng.randint(1, 9)});")
        elif k < 0.55:
            lines.append(f"{indent}if Count > {rng.randint(0, 500)} then")
            lines.append(f"{indent}  Result := {rng.choice(NOUNS)}Table[Count mod "
                         f"{rng.randint(2, 64)}];")
        elif k < 0.8:
            lines.append(f"{indent}Temp := {rng.choice(VERBS)}{rng.choice(NOUNS)}"
                         f"(Count, {rng.randint(0, 1000)});")
        else:
            lines.append(f"{indent}// {' '.join(rng.choice(NOUNS).lower() for _ in range(6))}")
    lines += ["end;", ""]
    return lines


def change_line(rng, line):
    k = rng.random()
    if k < 0.35:
        for old in VERBS:
            if old in line:
                return line.replace(old, rng.choice(VERBS), 1)
    if k < 0.7 and any(c.isdigit() for c in line):
        digits = [i for i, c in enumerate(line) if c.isdigit()]
        i = rng.choice(digits)
        return line[:i] + str(rng.randint(0, 9)) + line[i + 1:]
    if "//" in line or "{" in line:
        return line + " (revised)"
    return line.replace(":=", ":= { checked } ", 1) if ":=" in line else line + " "


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: twinview_gen.py OUT_DIR FUNCTIONS")
    out_dir, functions = sys.argv[1], int(sys.argv[2])
    rng = random.Random(SEED)
    units = [routine(rng, n) for n in range(functions)]
    header = ["unit ViewEngine;", "", "interface", "", "uses SysUtils, Classes;", "",
              "implementation", ""]
    left = header + [line for u in units for line in u] + ["end."]
    changed = []
    for n, u in enumerate(units):
        r = rng.random()
        if r < 0.05:
            continue  # removed routine
        if r < 0.10:
            changed.append(routine(rng, functions + n))  # new routine in its place
        body = []
        for line in u:
            k = rng.random()
            if k < 0.06:
                continue
            if k < 0.20:
                body.append(change_line(rng, line))
            elif k < 0.25:
                body.append(line)
                body.append("    " + change_line(rng, line.strip()))
            else:
                body.append(line)
        changed.append(body)
    for _ in range(functions // 20):  # some routines move
        i, j = rng.randrange(len(changed)), rng.randrange(len(changed))
        changed.insert(j, changed.pop(i))
    right = header + [line for u in changed for line in u] + ["end."]
    with open(f"{out_dir}/left.pas", "w") as f:
        f.write("\n".join(left) + "\n")
    with open(f"{out_dir}/right.pas", "w") as f:
        f.write("\n".join(right) + "\n")


if __name__ == "__main__":
    main()
