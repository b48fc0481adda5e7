"""Side-by-side comparison of two text files: the recorded two-file comparison workload.

    twinview.py LEFT RIGHT WIDTH

Matches the lines of both files, pairs the changed lines of each replaced block
and finds their character differences, then prints both files side by side in
columns of WIDTH characters, with changed characters bracketed, inserted and
deleted lines marked, and a summary of the differences.
"""
import difflib
import sys


def mark_characters(a, b):
    """Both lines with their differing stretches in [brackets]."""
    left, right = [], []
    for tag, i1, i2, j1, j2 in difflib.SequenceMatcher(None, a, b, autojunk=False).get_opcodes():
        if tag == "equal":
            left.append(a[i1:i2])
            right.append(b[j1:j2])
        else:
            if i2 > i1:
                left.append("[" + a[i1:i2] + "]")
            if j2 > j1:
                right.append("[" + b[j1:j2] + "]")
    return "".join(left), "".join(right)


def clip(text, width):
    text = text.expandtabs(4)
    return text[:width - 1] + ">" if len(text) > width else text.ljust(width)


class SideBySide:
    def __init__(self, width):
        self.width = width
        self.rows = []
        self.counts = {"equal": 0, "changed": 0, "inserted": 0, "deleted": 0}

    def row(self, mark, ln, left, rn, right):
        lnum = f"{ln:>5}" if ln else "     "
        rnum = f"{rn:>5}" if rn else "     "
        self.rows.append(f"{lnum} {clip(left, self.width)} {mark} {rnum} {clip(right, self.width)}")

    def compare(self, a, b):
        matcher = difflib.SequenceMatcher(None, a, b)
        for tag, i1, i2, j1, j2 in matcher.get_opcodes():
            if tag == "equal":
                for k in range(i2 - i1):
                    self.row(" ", i1 + k + 1, a[i1 + k], j1 + k + 1, b[j1 + k])
                self.counts["equal"] += i2 - i1
            elif tag == "replace":
                self.replace_block(a, i1, i2, b, j1, j2)
            elif tag == "delete":
                for k in range(i1, i2):
                    self.row("<", k + 1, a[k], 0, "")
                self.counts["deleted"] += i2 - i1
            else:
                for k in range(j1, j2):
                    self.row(">", 0, "", k + 1, b[k])
                self.counts["inserted"] += j2 - j1

    def replace_block(self, a, i1, i2, b, j1, j2):
        # Pair each left line with the most similar right line still ahead of it.
        j = j1
        for i in range(i1, i2):
            best, best_ratio = None, 0.6
            for k in range(j, min(j2, j + 6)):
                ratio = difflib.SequenceMatcher(None, a[i], b[k]).quick_ratio()
                if ratio > best_ratio:
                    best, best_ratio = k, ratio
            if best is None:
                self.row("<", i + 1, a[i], 0, "")
                self.counts["deleted"] += 1
                continue
            for k in range(j, best):
                self.row(">", 0, "", k + 1, b[k])
                self.counts["inserted"] += 1
            left, right = mark_characters(a[i], b[best])
            self.row("|", i + 1, left, best + 1, right)
            self.counts["changed"] += 1
            j = best + 1
        for k in range(j, j2):
            self.row(">", 0, "", k + 1, b[k])
            self.counts["inserted"] += 1


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: twinview.py LEFT RIGHT WIDTH")
    with open(sys.argv[1], encoding="utf-8") as f:
        a = f.read().splitlines()
    with open(sys.argv[2], encoding="utf-8") as f:
        b = f.read().splitlines()
    view = SideBySide(int(sys.argv[3]))
    view.compare(a, b)
    print(f"{sys.argv[1]} ({len(a)} lines)  <->  {sys.argv[2]} ({len(b)} lines)")
    print("\n".join(view.rows))
    print(", ".join(f"{k} {v}" for k, v in view.counts.items()))


if __name__ == "__main__":
    main()
