"""Generates the XML parser workload: a flat OpenDocument spreadsheet and the
xmllint shell commands that alter it in memory and save it.

    spreadsheet_gen.py OUT_DIR TARGET_BYTES

Writes OUT_DIR/sales.fods (a sales ledger of several sheets, grown row by row
until it reaches TARGET_BYTES) and OUT_DIR/edit.txt (xmllint --shell commands:
XPath queries, cell edits, a search, and a save to OUT_DIR/sales-edited.fods).
Fixed seed: the same arguments always give the same files.
"""
import random
import sys

SEED = 11052023
NS = {
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "style": "urn:oasis:names:tc:opendocument:xmlns:style:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
    "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
    "fo": "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0",
    "number": "urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0",
    "calcext": "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0",
}
REGIONS = ["North", "South", "East", "West", "Central", "Export"]
PRODUCTS = ["Anchor bolt M8", "Bearing 6204", "Cable tie 200mm", "Drill bit 6mm",
            "End mill 10mm", "Fuse 5A", "Gasket DN50", "Hinge steel", "Insulation tape",
            "Junction box", "Key switch", "Lock nut M10", "Motor 0.75kW", "Nozzle brass",
            "O-ring 20x2", "Pulley V-belt", "Quick coupler", "Relay 24V", "Spring washer",
            "Terminal block"]
SHEETS = ["Ledger 2021", "Ledger 2022", "Ledger 2023", "Ledger 2024"]
HEADERS = ["Invoice", "Date", "Region", "Customer", "Product", "Quantity", "Unit price",
           "Discount", "Net", "Tax", "Gross", "Paid"]


def header(out):
    out.write('<?xml version="1.0" encoding="UTF-8"?>\n<office:document')
    for prefix, uri in NS.items():
        out.write(f' xmlns:{prefix}="{uri}"')
    out.write(' office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.'
              'spreadsheet">\n')
    out.write(""" <office:meta/>
 <office:styles>
  <style:default-style style:family="table-cell">
   <style:text-properties style:font-name="Liberation Sans" fo:font-size="10pt"/>
  </style:default-style>
  <number:number-style style:name="N2"><number:number number:decimal-places="2"
   number:min-integer-digits="1" number:grouping="true"/></number:number-style>
  <number:date-style style:name="D1"><number:year number:style="long"/><number:text>-</number:text>
   <number:month number:style="long"/><number:text>-</number:text><number:day number:style="long"/>
  </number:date-style>
 </office:styles>
 <office:automatic-styles>
  <style:style style:name="co1" style:family="table-column"><style:table-column-properties
   fo:break-before="auto" style:column-width="2.258cm"/></style:style>
  <style:style style:name="ro1" style:family="table-row"><style:table-row-properties
   style:row-height="0.452cm" fo:break-before="auto" style:use-optimal-row-height="true"/></style:style>
  <style:style style:name="ce1" style:family="table-cell" style:data-style-name="N2"/>
  <style:style style:name="ce2" style:family="table-cell" style:data-style-name="D1"/>
  <style:style style:name="ce3" style:family="table-cell"><style:text-properties fo:font-weight="bold"/></style:style>
 </office:automatic-styles>
 <office:body>
  <office:spreadsheet>
""")


def text_cell(value, style=None):
    st = f' table:style-name="{style}"' if style else ""
    return (f'<table:table-cell{st} office:value-type="string" calcext:value-type="string">'
            f'<text:p>{value}</text:p></table:table-cell>')


def float_cell(value, style="ce1"):
    return (f'<table:table-cell table:style-name="{style}" office:value-type="float" '
            f'office:value="{value}" calcext:value-type="float"><text:p>{value}</text:p>'
            f'</table:table-cell>')


def date_cell(value):
    return (f'<table:table-cell table:style-name="ce2" office:value-type="date" '
            f'office:date-value="{value}" calcext:value-type="date"><text:p>{value}</text:p>'
            f'</table:table-cell>')


def row(cells):
    return ('     <table:table-row table:style-name="ro1">\n      ' + "\n      ".join(cells) +
            "\n     </table:table-row>\n")


def ledger_row(rng, year, n):
    qty = rng.randint(1, 400)
    price = round(rng.uniform(0.2, 900.0), 2)
    disc = rng.choice([0, 0, 0, 0.02, 0.05, 0.1])
    net = round(qty * price * (1 - disc), 2)
    tax = round(net * 0.19, 2)
    date = f"{year}-{rng.randint(1, 12):02d}-{rng.randint(1, 28):02d}"
    return row([
        text_cell(f"INV-{year}-{n:06d}"), date_cell(date), text_cell(rng.choice(REGIONS)),
        text_cell(f"Customer {rng.randint(1, 2400):04d}"), text_cell(rng.choice(PRODUCTS)),
        float_cell(qty), float_cell(price), float_cell(disc), float_cell(net), float_cell(tax),
        float_cell(round(net + tax, 2)),
        text_cell("yes" if rng.random() < 0.8 else "no"),
    ])


def write_document(path, target):
    rng = random.Random(SEED)
    rows_per_sheet = []
    with open(path, "w") as out:
        header(out)
        written = out.tell()
        per_sheet = target // len(SHEETS)
        for sheet in SHEETS:
            year = sheet.split()[-1]
            out.write(f'   <table:table table:name="{sheet}">\n')
            out.write(f'    <table:table-column table:style-name="co1" '
                      f'table:number-columns-repeated="{len(HEADERS)}"/>\n')
            out.write(row([text_cell(h, "ce3") for h in HEADERS]))
            n = 0
            sheet_start = out.tell()
            while out.tell() - sheet_start < per_sheet - 2000:
                n += 1
                out.write(ledger_row(rng, year, n))
            rows_per_sheet.append(n)
            out.write("   </table:table>\n")
        out.write("  </office:spreadsheet>\n </office:body>\n</office:document>\n")
        written = out.tell()
    return rows_per_sheet, written


def write_commands(path, out_dir, rows_per_sheet, edits):
    rng = random.Random(SEED + 1)
    lines = ["setns office=" + NS["office"], "setns table=" + NS["table"],
             "setns text=" + NS["text"],
             "xpath count(//table:table-row)",
             "xpath sum(//table:table[1]//table:table-cell[9]/@office:value)"]
    for _ in range(edits):
        sheet = rng.randint(1, len(SHEETS))
        r = rng.randint(2, rows_per_sheet[sheet - 1] + 1)
        c = rng.choice([3, 5, 8, 12])
        path_ = f"/office:document/office:body/office:spreadsheet/table:table[{sheet}]/table:table-row[{r}]/table:table-cell[{c}]"
        lines.append(f"cd {path_}")
        lines.append(f"set <text:p>revised {rng.randint(1, 99999)}</text:p>"
                     f"<text:p>checked by {rng.choice(['AB', 'CD', 'EF', 'GH'])}</text:p>")
    lines += ["cd /", "grep revised", f"save {out_dir}/sales-edited.fods", "quit"]
    with open(path, "w") as out:
        out.write("\n".join(lines) + "\n")


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: spreadsheet_gen.py OUT_DIR TARGET_BYTES")
    out_dir, target = sys.argv[1], int(sys.argv[2])
    rows, _ = write_document(f"{out_dir}/sales.fods", target)
    write_commands(f"{out_dir}/edit.txt", out_dir, rows, edits=400)


if __name__ == "__main__":
    main()
