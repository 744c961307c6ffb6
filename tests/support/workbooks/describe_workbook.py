"""Prints what an .xlsx file holds, one "key<TAB>description" to a line. See workbooks.h."""
import fnmatch
import sys
import zipfile
from xml.etree import ElementTree

import openpyxl


def rgb(colour):
    return colour.rgb[2:] if colour is not None and colour.type == "rgb" else None


def style(cell):
    font, alignment = cell.font, cell.alignment
    words = [word for word, isSet in (("bold", font.b), ("italic", font.i), ("underline", font.u),
                                      ("wrap", alignment.wrap_text)) if isSet]
    words += [f"font={font.name}", f"size={font.sz:g}", f"across={alignment.horizontal}",
              f"down={alignment.vertical}", f"ink={rgb(font.color)}"]
    if cell.fill.fill_type:
        words.append(f"paper={rgb(cell.fill.fgColor)}")
    return " ".join(words)


def picture_anchors(path):
    """From the drawings themselves: openpyxl drops pictures unless an imaging library is there."""
    with zipfile.ZipFile(path) as archive:
        for name in fnmatch.filter(archive.namelist(), "xl/drawings/*.xml"):
            for corner in ElementTree.fromstring(archive.read(name)).iterfind(".//{*}from"):
                yield ",".join(str(int(corner.findtext("{*}" + axis)) + 1) for axis in ("row", "col"))


def main():
    with open(sys.argv[1], "rb") as file:
        book = openpyxl.load_workbook(file)
    sheet = book.worksheets[0]
    print("sheets", ";".join(book.sheetnames), sep="\t")
    print("merges", " ".join(sorted(map(str, sheet.merged_cells.ranges))), sep="\t")
    print("pictures", " ".join(picture_anchors(sys.argv[1])), sep="\t")
    for name, column in sheet.column_dimensions.items():
        print(f"width {name}", int(column.width), sep="\t")
    for number, row in sheet.row_dimensions.items():
        print(f"height {number}", int(row.height or 0), sep="\t")
    for cell in sheet._cells.values():
        if cell.value is not None:
            print(cell.coordinate, f"{cell.data_type} {cell.value}", sep="\t")
        if cell.has_style:
            print(f"format {cell.coordinate}", cell.number_format, sep="\t")
            print(f"style {cell.coordinate}", style(cell), sep="\t")


sys.stdout.reconfigure(encoding="utf-8")
main()
