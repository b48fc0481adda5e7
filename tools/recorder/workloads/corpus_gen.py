"""Generates the corpus of the document classification workload.

    corpus_gen.py OUT_DIR DOCUMENTS

Writes OUT_DIR/corpus/<class>/<nnnnn>.txt: short articles of six topics made of
pseudo-words (a shared vocabulary with a Zipf-like distribution plus words typical
of each topic), and OUT_DIR/queries.txt, one search query a line. Fixed seed: the
same arguments always give the same files.
"""
import os
import random
import sys

SEED = 4242
TOPICS = ["finance", "medicine", "sports", "travel", "software", "cooking"]
STOPWORDS = ["the", "of", "and", "a", "to", "in", "is", "that", "for", "it", "as", "was", "with",
             "on", "be", "by", "this", "are", "at", "from"]
SYLLABLES = ["ka", "lo", "mi", "ne", "ru", "sa", "ti", "vo", "ze", "pra", "sto", "gri", "bel",
             "dor", "fen", "hal", "jur", "kor", "lin", "mar", "nol", "per", "qua", "ser", "tur",
             "val", "wen", "xio", "yel", "zan"]
SUFFIXES = ["", "s", "ed", "ing", "er", "ly", "tion"]


def make_word(rng):
    return "".join(rng.choice(SYLLABLES) for _ in range(rng.randint(1, 4)))


def make_vocabulary(rng, n):
    words = set()
    while len(words) < n:
        words.add(make_word(rng))
    return sorted(words)


def zipf_picker(rng, words):
    weights = [1.0 / (rank + 1) for rank in range(len(words))]
    cumulative, total = [], 0.0
    for w in weights:
        total += w
        cumulative.append(total)

    def pick():
        return rng.choices(words, cum_weights=cumulative, k=1)[0]
    return pick


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: corpus_gen.py OUT_DIR DOCUMENTS")
    out_dir, documents = sys.argv[1], int(sys.argv[2])
    rng = random.Random(SEED)
    common = make_vocabulary(rng, 6000)
    rng.shuffle(common)
    pick_common = zipf_picker(rng, common)
    topic_words = {t: make_vocabulary(rng, 700) for t in TOPICS}
    for words in topic_words.values():
        rng.shuffle(words)
    pick_topic = {t: zipf_picker(rng, ws) for t, ws in topic_words.items()}
    for t in TOPICS:
        os.makedirs(f"{out_dir}/corpus/{t}", exist_ok=True)
    for n in range(documents):
        topic = TOPICS[rng.randrange(len(TOPICS))]
        sentences = []
        for _ in range(rng.randint(8, 30)):
            words = []
            for _ in range(rng.randint(6, 22)):
                r = rng.random()
                if r < 0.35:
                    w = rng.choice(STOPWORDS)
                elif r < 0.55:
                    w = pick_topic[topic]() + rng.choice(SUFFIXES)
                elif r < 0.62:
                    w = pick_topic[rng.choice(TOPICS)]() + rng.choice(SUFFIXES)
                else:
                    w = pick_common() + rng.choice(SUFFIXES)
                words.append(w)
            words[0] = words[0].capitalize()
            sentences.append(" ".join(words) + rng.choice([".", ".", ".", "!", "?"]))
        title = " ".join(pick_topic[topic]().capitalize() for _ in range(rng.randint(2, 6)))
        with open(f"{out_dir}/corpus/{topic}/{n:05d}.txt", "w") as f:
            f.write(title + "\n\n")
            for i in range(0, len(sentences), 4):
                f.write(" ".join(sentences[i:i + 4]) + "\n\n")
    with open(f"{out_dir}/queries.txt", "w") as f:
        for _ in range(300):
            topic = rng.choice(TOPICS)
            terms = [pick_topic[topic]() for _ in range(rng.randint(1, 3))]
            terms += [pick_common() for _ in range(rng.randint(0, 2))]
            f.write(" ".join(terms) + "\n")


if __name__ == "__main__":
    main()
