#!/usr/bin/env python3
"""Reads an export of the grid with a standard reader and prints its table as JSON on stdout.

    read_export.py FORMAT FILE      FORMAT: csv, txt, html, rtf, xls, xls-summary

Output: {"rows": [[cell, ...], ...], ...}. For xls every cell is {"type": ..., "value": ...} with the type
"text", "number", "date" (value "YYYY-MM-DD" or "YYYY-MM-DD hh:mm:ss") or "empty", the rows of every sheet
one after the other (xls-summary: only the first and last row of each sheet), and "sheets" holds the row
count of each sheet.
"""
import csv
import json
import re
import sys
from html.parser import HTMLParser


def read_csv(path):
    with open(path, encoding="utf-8-sig", newline="") as f:
        return {"rows": [row for row in csv.reader(f)]}


def read_txt(path):
    with open(path, encoding="utf-8", newline="") as f:
        text = f.read()
    return {"rows": [line.split("\t") for line in text.split("\n")[:-1]]}


class TableParser(HTMLParser):
    def __init__(self):
        super().__init__()
        self.rows, self.cell, self.charset = [], None, None

    def handle_starttag(self, tag, attrs):
        if tag == "meta":
            self.charset = dict(attrs).get("charset", self.charset)
        elif tag == "tr":
            self.rows.append([])
        elif tag in ("td", "th"):
            self.cell = ""

    def handle_endtag(self, tag):
        if tag in ("td", "th") and self.cell is not None:
            self.rows[-1].append(self.cell)
            self.cell = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data


def read_html(path):
    parser = TableParser()
    with open(path, encoding="utf-8") as f:
        parser.feed(f.read())
    return {"rows": parser.rows, "charset": parser.charset}


def rtf_text(fragment):
    """The text of an RTF fragment: \\uN? escapes decoded (UTF-16 units), escaped symbols kept, other
    control words dropped."""
    units, out = [], []

    def flush():
        if units:
            out.append(b"".join(u.to_bytes(2, "little") for u in units).decode("utf-16-le"))
            units.clear()

    for m in re.finditer(r"\\u(-?\d+)\??|\\([\\{}])|\\([a-z]+)-?\d* ?|([^\\{}\r\n])", fragment):
        if m.group(1) is not None:
            units.append(int(m.group(1)) & 0xFFFF)
            continue
        flush()
        if m.group(2) is not None:
            out.append(m.group(2))
        elif m.group(3) is not None:
            out.append({"tab": "\t", "line": "\n"}.get(m.group(3), ""))
        elif m.group(4) is not None:
            out.append(m.group(4))
    flush()
    return "".join(out)


def read_rtf(path):
    with open(path, encoding="ascii") as f:
        text = f.read()
    rows = []
    for row in text.split("\\row")[:-1]:
        row = row[row.index("\\trowd"):]
        cells = re.split(r"\\cell(?![a-z])", row)[:-1]
        # The cell definitions (\cellxN) precede the first cell's paragraph (\pard\intbl).
        rows.append([rtf_text(c[c.rindex("\\intbl"):]) for c in cells])
    return {"rows": rows}


def read_xls(path, summary=False):
    import xlrd

    book = xlrd.open_workbook(path)
    rows, sheets = [], []
    for sheet in book.sheets():
        sheets.append(sheet.nrows)
        # The summary of a large workbook: the first and the last row of each sheet.
        for r in sorted({0, sheet.nrows - 1}) if summary else range(sheet.nrows):
            cells = []
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_TEXT:
                    cells.append({"type": "text", "value": cell.value})
                elif cell.ctype == xlrd.XL_CELL_NUMBER:
                    cells.append({"type": "number", "value": cell.value})
                elif cell.ctype == xlrd.XL_CELL_DATE:
                    t = xlrd.xldate_as_tuple(cell.value, book.datemode)
                    v = "%04d-%02d-%02d" % t[:3]
                    if t[3:] != (0, 0, 0):
                        v += " %02d:%02d:%02d" % t[3:]
                    cells.append({"type": "date", "value": v})
                else:
                    cells.append({"type": "empty", "value": ""})
            rows.append(cells)
    return {"rows": rows, "sheets": sheets, "codepage": book.encoding}


if __name__ == "__main__":
    fmt, path = sys.argv[1], sys.argv[2]
    readers = {"csv": read_csv, "txt": read_txt, "html": read_html, "rtf": read_rtf, "xls": read_xls,
               "xls-summary": lambda p: read_xls(p, summary=True)}
    result = readers[fmt](path)
    json.dump(result, sys.stdout, ensure_ascii=False)
