#!/usr/bin/env python3
"""Reads Excel workbooks (.xlsx, .xlsm, and .xls of Excel 97-2003) for Vadrel's import wizard.

    excel_to_json.py --list-sheets FILE
        a JSON array of the sheet names, or {"error": "..."} when the file cannot be read
    excel_to_json.py --headers FILE SHEET
        a JSON array of the names in the sheet's first row
    excel_to_json.py FILE SHEET --sql TABLE COLUMNS [POSITIONS]
        the rows below the first row, for the columns named by COLUMNS (a JSON array of
        first-row names), in that order: a line "TOTAL_ROWS:<n>" (an estimate, 0 when
        unknown), then lines "@@BATCH@@<JSON array of rows>", each row an array of cells.
        TABLE is the target table's name; the rows do not depend on it.
        POSITIONS, a JSON array of as many column numbers (0 for the first column), says
        which column of the sheet each name stands for, so that columns of the same name (or
        without one) are told apart; the name must still be the one in the first row there.
        Without it a name stands for the first column that bears it.

SHEET "0", when no sheet has that name, is the first sheet. Answers are written to standard
output in UTF-8; diagnostics go to standard error, and a failure ends with a non-zero status.
Cells: empty is null, numbers are JSON numbers, text is a string, TRUE and FALSE are true
and false, dates (and date-times at midnight) "YYYY-MM-DD", date-times "YYYY-MM-DD HH:MM:SS[.ffffff]", times and
durations "HH:MM:SS[.ffffff]". Formulas give the value Excel saved with the file. Rows whose
cells are all empty are left out. Workbooks are read with openpyxl, .xls workbooks (recognised by
their content) with xlrd.

Text in an .xlsx workbook carries a character that XML cannot (a control character such as a
carriage return, or NUL) as the escape "_xHHHH_", its code in four hexadecimal digits, and a
literal "_x" that would read as one as "_x005F_x"; spreadsheet programs show the characters, and
so does the text read here (names in the first row included). An .xls workbook has no such escape.
"""

import datetime
import functools
import io
import json
import math
import re
import sys
import zipfile

BATCH_ROWS = 1000


def fail(message, status=1):
    print(message, file=sys.stderr)
    sys.exit(status)


try:
    import openpyxl
except ImportError:
    fail("excel_to_json.py needs the Python package openpyxl (Debian: python3-openpyxl).", 2)


def write_line(text):
    sys.stdout.buffer.write(text.encode("utf-8") + b"\n")


def to_json(value):
    return json.dumps(value, ensure_ascii=False, separators=(",", ":"), allow_nan=False)


# A character of a text as an .xlsx workbook writes it when XML cannot hold it as it is.
XLSX_ESCAPE = re.compile(r"_x([0-9A-Fa-f]{4})_")
UTF16_HALF = re.compile("[\ud800-\udfff]")


def unescape_xlsx_text(text):
    if "_x" not in text:
        return text
    text = XLSX_ESCAPE.sub(lambda match: chr(int(match.group(1), 16)), text)
    # A character beyond U+FFFF is escaped as its two UTF-16 halves; a half alone is no
    # character, and becomes U+FFFD.
    if UTF16_HALF.search(text):
        text = text.encode("utf-16-le", "surrogatepass").decode("utf-16-le", "replace")
    return text


# A workbook holding the escape of "A" in a cell of each kind of text: an inline string, as the
# program's own export writes, and a shared one, as spreadsheet programs write.
MAIN_NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
RELATION_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PACKAGE_NS = "http://schemas.openxmlformats.org/package/2006/"
PROBE_PARTS = {
    "[Content_Types].xml":
        '<Types xmlns="%scontent-types"><Override PartName="/xl/workbook.xml" ContentType='
        '"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
        '<Override PartName="/xl/sharedStrings.xml" ContentType="application/'
        'vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>'
        % PACKAGE_NS,
    "xl/workbook.xml":
        '<workbook xmlns="%s" xmlns:r="%s"><sheets><sheet name="S" sheetId="1" r:id="rId1"/>'
        '</sheets></workbook>' % (MAIN_NS, RELATION_NS),
    "xl/_rels/workbook.xml.rels":
        '<Relationships xmlns="%srelationships"><Relationship Id="rId1" Type="%s/worksheet" '
        'Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="%s/sharedStrings" '
        'Target="sharedStrings.xml"/></Relationships>' % (PACKAGE_NS, RELATION_NS, RELATION_NS),
    "xl/sharedStrings.xml": '<sst xmlns="%s"><si><t>_x0041_</t></si></sst>' % MAIN_NS,
    "xl/worksheets/sheet1.xml":
        '<worksheet xmlns="%s"><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>_x0041_'
        '</t></is></c><c r="B1" t="s"><v>0</v></c></row></sheetData></worksheet>' % MAIN_NS,
}


@functools.lru_cache(maxsize=None)
def openpyxl_leaves_escapes():
    """Whether openpyxl gives the escapes back as they stand in the file (3.0 does), so that
    they are decoded here: a version that decodes them itself must not have them decoded twice.
    One that cannot read the probe is taken to leave them."""
    package = io.BytesIO()
    with zipfile.ZipFile(package, "w") as archive:
        for name, text in PROBE_PARTS.items():
            archive.writestr(name, text)
    try:
        book = openpyxl.load_workbook(package, read_only=True, data_only=True)
        values = next(book.worksheets[0].iter_rows(values_only=True))
        book.close()
    except Exception:
        return True
    return "_x0041_" in values


# The first bytes of every Excel 97-2003 workbook (an OLE2 compound file).
OLE2_SIGNATURE = b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1"


class XlsxSheet:
    """A sheet of an .xlsx workbook, its texts as spreadsheet programs show them."""

    def __init__(self, sheet):
        self._sheet = sheet
        self._unescape = openpyxl_leaves_escapes()

    @property
    def max_row(self):
        return self._sheet.max_row

    def iter_rows(self, min_row=1, max_row=None, values_only=True):
        rows = self._sheet.iter_rows(min_row=min_row, max_row=max_row, values_only=True)
        if not self._unescape:
            yield from rows
            return
        for row in rows:
            yield tuple(unescape_xlsx_text(cell) if isinstance(cell, str) else cell
                        for cell in row)


class XlsxWorkbook:
    """An .xlsx workbook, read through openpyxl."""

    def __init__(self, path):
        self._book = openpyxl.load_workbook(path, read_only=True, data_only=True)
        self.sheetnames = self._book.sheetnames

    @property
    def worksheets(self):
        return [self[name] for name in self.sheetnames]

    def __getitem__(self, name):
        return XlsxSheet(self._book[name])

    def close(self):
        self._book.close()


class XlsSheet:
    """A sheet of an .xls workbook, read through the part of openpyxl's interface used here."""

    def __init__(self, book, sheet):
        self._book = book
        self._sheet = sheet
        self.max_row = sheet.nrows

    def _value(self, cell):
        import xlrd

        if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
            return None
        if cell.ctype == xlrd.XL_CELL_BOOLEAN:
            return bool(cell.value)
        if cell.ctype == xlrd.XL_CELL_ERROR:
            return xlrd.error_text_from_code.get(cell.value, "#ERR")
        if cell.ctype == xlrd.XL_CELL_DATE:
            moment = xlrd.xldate.xldate_as_datetime(cell.value, self._book.datemode)
            return moment.time() if 0 <= cell.value < 1 else moment
        if cell.ctype == xlrd.XL_CELL_NUMBER:
            # The format keeps every number as a double; whole ones read as Excel shows them.
            value = cell.value
            return int(value) if value.is_integer() and abs(value) < 2 ** 53 else value
        return cell.value

    def iter_rows(self, min_row=1, max_row=None, values_only=True):
        last = self._sheet.nrows if max_row is None else min(max_row, self._sheet.nrows)
        for index in range(min_row - 1, last):
            yield tuple(self._value(cell) for cell in self._sheet.row(index))


class XlsWorkbook:
    """An .xls workbook, read through the part of openpyxl's interface used here."""

    def __init__(self, path):
        try:
            import xlrd
        except ImportError:
            raise ValueError("Reading .xls workbooks needs the Python package xlrd "
                             "(Debian: python3-xlrd).")
        self._book = xlrd.open_workbook(path, on_demand=True)
        self.sheetnames = self._book.sheet_names()

    @property
    def worksheets(self):
        return [self[name] for name in self.sheetnames]

    def __getitem__(self, name):
        return XlsSheet(self._book, self._book.sheet_by_name(name))

    def close(self):
        self._book.release_resources()


def open_workbook(path):
    with open(path, "rb") as file:
        if file.read(len(OLE2_SIGNATURE)) == OLE2_SIGNATURE:
            return XlsWorkbook(path)
    return XlsxWorkbook(path)


def find_sheet(workbook, name):
    if name in workbook.sheetnames:
        return workbook[name]
    if name == "0" and workbook.worksheets:
        return workbook.worksheets[0]
    raise ValueError("The workbook has no sheet named %r." % name)


def duration_text(value):
    micro = value.days * 86400000000 + value.seconds * 1000000 + value.microseconds
    sign = "-" if micro < 0 else ""
    micro = abs(micro)
    seconds, micro = divmod(micro, 1000000)
    minutes, seconds = divmod(seconds, 60)
    hours, minutes = divmod(minutes, 60)
    text = "%s%02d:%02d:%02d" % (sign, hours, minutes, seconds)
    return text + (".%06d" % micro if micro else "")


def cell_value(value):
    if value is None or isinstance(value, (bool, int, str)):
        return value
    if isinstance(value, float):
        # Excel stores no infinities; anything odd is passed on as text rather than lost.
        return value if math.isfinite(value) else str(value)
    if isinstance(value, datetime.datetime):
        # A date cell reads as midnight of its day; as a date it fits DATE and DATETIME alike.
        if value.time() == datetime.time(0) and value.tzinfo is None:
            return value.date().isoformat()
        return value.isoformat(sep=" ")
    if isinstance(value, (datetime.date, datetime.time)):
        return value.isoformat()
    if isinstance(value, datetime.timedelta):
        return duration_text(value)
    return str(value)


def header_names(sheet):
    for row in sheet.iter_rows(min_row=1, max_row=1, values_only=True):
        names = ["" if cell is None else str(cell_value(cell)) for cell in row]
        while names and names[-1] == "":
            names.pop()
        return names
    return []


def list_sheets(path):
    try:
        workbook = open_workbook(path)
        names = list(workbook.sheetnames)
        workbook.close()
    except Exception as error:  # the file's own problem, answered in the protocol
        write_line(to_json({"error": str(error)}))
        sys.exit(1)
    write_line(to_json(names))


def headers(path, sheet_name):
    try:
        workbook = open_workbook(path)
        names = header_names(find_sheet(workbook, sheet_name))
        workbook.close()
    except Exception as error:
        fail(str(error))
    write_line(to_json(names))


def column_positions(names, columns, positions):
    """The sheet column of each of `columns`, which are names in the first row (`names`):
    the one `positions` gives, or without it the first that bears the name."""
    if positions is None:
        for column in columns:
            if column not in names:
                fail("The sheet has no column named %r in its first row." % column)
        return [names.index(column) for column in columns]
    # A name that is not where it was means the workbook changed since its first row was read:
    # its rows would go into other columns than the ones chosen.
    for column, position in zip(columns, positions):
        if position >= len(names):
            fail("The sheet's first row holds %d columns; column %d (%r) is not among them."
                 % (len(names), position + 1, column))
        if names[position] != column:
            fail("Column %d of the sheet is named %r in its first row, not %r."
                 % (position + 1, names[position], column))
    return list(positions)


def convert(path, sheet_name, columns, positions=None):
    try:
        workbook = open_workbook(path)
        sheet = find_sheet(workbook, sheet_name)
        names = header_names(sheet)
    except Exception as error:
        fail(str(error))
    positions = column_positions(names, columns, positions)
    total = sheet.max_row - 1 if sheet.max_row else 0
    write_line("TOTAL_ROWS:%d" % max(total, 0))
    batch = []
    for row in sheet.iter_rows(min_row=2, values_only=True):
        if all(cell is None for cell in row):
            continue
        batch.append([cell_value(row[p]) if p < len(row) else None for p in positions])
        if len(batch) >= BATCH_ROWS:
            write_line("@@BATCH@@" + to_json(batch))
            batch = []
    if batch:
        write_line("@@BATCH@@" + to_json(batch))
    workbook.close()
    sys.stdout.flush()


def main(argv):
    if len(argv) == 3 and argv[1] == "--list-sheets":
        list_sheets(argv[2])
    elif len(argv) == 4 and argv[1] == "--headers":
        headers(argv[2], argv[3])
    elif len(argv) in (6, 7) and argv[3] == "--sql":
        try:
            columns = json.loads(argv[5])
        except ValueError as error:
            fail("COLUMNS is not a JSON array: %s" % error, 64)
        if not isinstance(columns, list) or not all(isinstance(c, str) for c in columns):
            fail("COLUMNS must be a JSON array of names.", 64)
        positions = None
        if len(argv) == 7:
            try:
                positions = json.loads(argv[6])
            except ValueError as error:
                fail("POSITIONS is not a JSON array: %s" % error, 64)
            if (not isinstance(positions, list) or len(positions) != len(columns)
                    or not all(type(p) is int and p >= 0 for p in positions)):
                fail("POSITIONS must be a JSON array of one column number (from 0) for each "
                     "name of COLUMNS.", 64)
        convert(argv[1], argv[2], columns, positions)
    else:
        fail(__doc__, 64)


if __name__ == "__main__":
    main(sys.argv)
