"""A user's own Python program for --compare-program: fails unless the interpreter's
small-object allocator is switched off, then builds and drops a few thousand objects,
the same ones on every run."""
import os
import sys

if os.environ.get("PYTHONMALLOC") != "malloc":
    print("PYTHONMALLOC is not malloc", file=sys.stderr)
    sys.exit(3)
words = [str(i) * (1 + i % 7) for i in range(3000)]
index = {word: len(word) for word in words}
del words
print(sum(index.values()))
