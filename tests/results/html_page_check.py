#!/usr/bin/env python3
"""Checks a comparison page with real parsers: HTML with html.parser, each inline SVG
with xml.etree. Prints what it found as JSON (section ids, the comparison table's
benchmarks, the rows of each classed table by memory measure, the number of charts) and every fault on standard error;
exits 1 when there is one.

    html_page_check.py PAGE.html [--sections ID...] [--benchmarks NAME...]
"""
import json
import re
import sys
import xml.etree.ElementTree as ElementTree
from html.parser import HTMLParser


class Page(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.ids = []
        self.faults = []
        self.stack = []
        self.measure = None
        self.table = None  # class of the table being read
        self.cell = None  # text of the cell being read
        self.row = []
        self.rows = {}  # (table class, measure) -> rows of cell texts
        self.in_style = False
        self.svg_depth = 0

    def handle_starttag(self, tag, attrs):
        attributes = dict(attrs)
        for name, value in attrs:
            value = value or ""
            if name == "src":
                self.faults.append(f"<{tag}> has src={value!r}")
            if name in ("href", "xlink:href") and not value.startswith("#"):
                self.faults.append(f"<{tag}> refers to {value!r}")
            if "url(" in value.replace(" ", ""):
                self.faults.append(f"<{tag} {name}> holds url(")
        if tag in ("link", "iframe", "object", "embed", "img", "base"):
            self.faults.append(f"<{tag}> loads something")
        if "id" in attributes:
            self.ids.append(attributes["id"])
        if tag == "div" and "by-measure" in attributes.get("class", ""):
            self.measure = attributes.get("data-measure")
        if tag == "style":
            self.in_style = True
        if tag == "table":
            self.table = attributes.get("class", "")
        if tag == "tr":
            self.row = []
        if tag in ("td", "th") and self.table is not None:
            self.cell = ""
        if tag == "svg":
            self.svg_depth += 1

    def handle_endtag(self, tag):
        if tag == "style":
            self.in_style = False
        if tag in ("td", "th") and self.cell is not None:
            self.row.append(" ".join(self.cell.split()))
            self.cell = None
        if tag == "tr" and self.table is not None:
            self.rows.setdefault((self.table, self.measure), []).append(self.row)
        if tag == "table":
            self.table = None
        if tag == "svg":
            self.svg_depth -= 1

    def handle_data(self, data):
        if self.in_style and "url(" in data.replace(" ", ""):
            self.faults.append("a style holds url(")
        if self.cell is not None and self.svg_depth == 0:
            self.cell += data


def main(arguments):
    path = arguments[0]
    wanted = {"--sections": [], "--benchmarks": []}
    current = None
    for argument in arguments[1:]:
        if argument in wanted:
            current = argument
        else:
            wanted[current].append(argument)
    text = open(path, encoding="utf-8").read()
    page = Page()
    page.feed(text)
    page.close()
    faults = list(page.faults)
    if not text.lstrip().lower().startswith("<!doctype html>"):
        faults.append("the page does not start with <!DOCTYPE html>")
    if re.search(r"@import", text):
        faults.append("a style imports another file")
    svgs = re.findall(r"<svg\b.*?</svg>", text, flags=re.S)
    if not svgs:
        faults.append("the page holds no chart")
    for index, svg in enumerate(svgs):
        try:
            ElementTree.fromstring(svg)
        except ElementTree.ParseError as error:
            faults.append(f"chart {index + 1} is not well-formed XML: {error}")
    for duplicate in sorted({i for i in page.ids if page.ids.count(i) > 1}):
        faults.append(f"id {duplicate!r} is not unique")
    for section in wanted["--sections"]:
        if section not in page.ids:
            faults.append(f"no section {section!r}")
    benchmarks = sorted({row[0] for (table, _), rows in page.rows.items() if "comparison" in table
                         for row in rows if len(row) > 1})
    for name in wanted["--benchmarks"]:
        if name not in benchmarks:
            faults.append(f"benchmark {name!r} is not in the comparison table")
    tables = {}
    for (table, measure), rows in page.rows.items():
        if table:
            tables.setdefault(table.split()[-1], {})[measure or ""] = rows
    json.dump({"ids": page.ids, "benchmarks": benchmarks, "tables": tables, "charts": len(svgs)}, sys.stdout,
              ensure_ascii=False)
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
