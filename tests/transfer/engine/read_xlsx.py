#!/usr/bin/python3
"""Prints a workbook as JSON, as a spreadsheet program reads it: every sheet's name, and every
non-empty cell of the first sheet with its type ("n" number, "s" text, "d" date and time,
"t" time of day), its value and its number format; and the size of the first sheet's XML.
Text escapes ("_x000D_" for a carriage return) are read as the characters they stand for."""
import datetime
import json
import math
import sys
import zipfile

import openpyxl
from openpyxl.utils.escape import unescape


def cell_json(cell):
    value = cell.value
    if isinstance(value, datetime.datetime):
        kind, value = "d", value.isoformat()
    elif isinstance(value, datetime.time):
        kind, value = "t", value.isoformat()
    elif isinstance(value, (int, float)) and not isinstance(value, bool):
        kind = "n"
        if isinstance(value, float) and not math.isfinite(value):
            value = repr(value)  # JSON has no infinities
    else:
        kind = "s"
        if isinstance(value, str):
            value = unescape(value)
    return {"type": kind, "value": value, "format": cell.number_format}


def main(path):
    book = openpyxl.load_workbook(path)
    sheet = book.worksheets[0]
    cells = {}
    for row in sheet.iter_rows():
        for cell in row:
            if cell.value is not None:
                cells[cell.coordinate] = cell_json(cell)
    with zipfile.ZipFile(path) as package:
        sheet_bytes = package.getinfo("xl/worksheets/sheet1.xml").file_size
    json.dump({"sheets": book.sheetnames, "rows": sheet.max_row, "cells": cells,
               "sheetBytes": sheet_bytes}, sys.stdout)


if __name__ == "__main__":
    main(sys.argv[1])
