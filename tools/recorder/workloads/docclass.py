"""Document indexer and classifier: the recorded document classification workload.

    docclass.py CORPUS_DIR QUERIES_FILE

Reads every document of CORPUS_DIR/<class>/, tokenises it, builds an inverted
index with tf-idf weights, trains a naive Bayes classifier on four fifths of the
documents and classifies the rest, prints the confusion matrix and the typical
terms of each class, then answers each query of QUERIES_FILE with the ten best
documents by cosine similarity.
"""
import heapq
import math
import os
import re
import sys
from collections import Counter, defaultdict

TOKEN = re.compile(r"[a-z]+")
STOPWORDS = frozenset("the of and a to in is that for it as was with on be by this are at from"
                      .split())
SUFFIXES = ("tion", "ing", "ed", "ly", "er", "s")


def stem(word):
    for suffix in SUFFIXES:
        if len(word) > len(suffix) + 2 and word.endswith(suffix):
            return word[: -len(suffix)]
    return word


def tokenise(text):
    return [stem(w) for w in TOKEN.findall(text.lower()) if w not in STOPWORDS]


class Document:
    __slots__ = ("ident", "label", "title", "terms", "vector", "norm")

    def __init__(self, ident, label, title, terms):
        self.ident, self.label, self.title, self.terms = ident, label, title, terms
        self.vector, self.norm = {}, 0.0


def load(corpus):
    docs = []
    for label in sorted(os.listdir(corpus)):
        folder = os.path.join(corpus, label)
        for name in sorted(os.listdir(folder)):
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                text = f.read()
            title = text.split("\n", 1)[0]
            docs.append(Document(len(docs), label, title, Counter(tokenise(text))))
    return docs


class Index:
    def __init__(self, docs):
        self.docs = docs
        self.postings = defaultdict(dict)
        for d in docs:
            for term, tf in d.terms.items():
                self.postings[term][d.ident] = tf
        n = len(docs)
        self.idf = {t: math.log(n / len(p)) for t, p in self.postings.items()}
        for d in docs:
            d.vector = {t: (1 + math.log(tf)) * self.idf[t] for t, tf in d.terms.items()}
            d.norm = math.sqrt(sum(w * w for w in d.vector.values())) or 1.0

    def search(self, query, k=10):
        q = Counter(tokenise(query))
        qv = {t: (1 + math.log(tf)) * self.idf[t] for t, tf in q.items() if t in self.idf}
        qnorm = math.sqrt(sum(w * w for w in qv.values())) or 1.0
        scores = defaultdict(float)
        for term, qw in qv.items():
            for ident in self.postings[term]:
                scores[ident] += qw * self.docs[ident].vector[term]
        best = heapq.nlargest(k, scores.items(), key=lambda item: (item[1], -item[0]))
        return [(self.docs[i], s / (qnorm * self.docs[i].norm)) for i, s in best]


class NaiveBayes:
    def __init__(self, training):
        self.counts = defaultdict(Counter)
        self.docs_per_label = Counter()
        for d in training:
            self.docs_per_label[d.label] += 1
            self.counts[d.label].update(d.terms)
        self.vocabulary = set()
        for c in self.counts.values():
            self.vocabulary.update(c)
        total_docs = sum(self.docs_per_label.values())
        self.log_prior = {label: math.log(n / total_docs)
                          for label, n in self.docs_per_label.items()}
        self.totals = {label: sum(c.values()) for label, c in self.counts.items()}

    def log_likelihood(self, label, term):
        v = len(self.vocabulary)
        return math.log((self.counts[label][term] + 1) / (self.totals[label] + v))

    def classify(self, doc):
        best, best_score = None, -math.inf
        for label in sorted(self.log_prior):
            score = self.log_prior[label]
            for term, tf in doc.terms.items():
                if term in self.vocabulary:
                    score += tf * self.log_likelihood(label, term)
            if score > best_score:
                best, best_score = label, score
        return best


def class_profiles(docs, top=12):
    centroid = defaultdict(Counter)
    for d in docs:
        for t, w in d.vector.items():
            centroid[d.label][t] += w / d.norm
    lines = []
    for label in sorted(centroid):
        terms = heapq.nlargest(top, centroid[label].items(), key=lambda item: (item[1], item[0]))
        lines.append(f"{label:>10}: " + ", ".join(f"{t}({w:.2f})" for t, w in terms))
    return lines


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: docclass.py CORPUS_DIR QUERIES_FILE")
    docs = load(sys.argv[1])
    index = Index(docs)
    training = [d for d in docs if d.ident % 5 != 0]
    testing = [d for d in docs if d.ident % 5 == 0]
    model = NaiveBayes(training)
    labels = sorted(model.log_prior)
    confusion = {a: Counter() for a in labels}
    for d in testing:
        confusion[d.label][model.classify(d)] += 1
    right = sum(confusion[a][a] for a in labels)
    print(f"documents {len(docs)}, terms {len(index.postings)}, "
          f"accuracy {right}/{len(testing)} = {right / len(testing):.3f}")
    print("actual \\ predicted " + " ".join(f"{b[:8]:>8}" for b in labels))
    for a in labels:
        print(f"{a:>18} " + " ".join(f"{confusion[a][b]:>8}" for b in labels))
    for line in class_profiles(docs):
        print(line)
    with open(sys.argv[2], encoding="utf-8") as f:
        queries = [line.strip() for line in f if line.strip()]
    for query in queries:
        hits = index.search(query)
        print(f"query: {query}")
        for doc, score in hits:
            print(f"  {score:.4f} [{doc.label}] {doc.ident:05d} {doc.title}")


if __name__ == "__main__":
    main()
