// The exports that are text files: HTML, SpreadsheetML and plain text.
#include <fmt/format.h>

#include <QBuffer>
#include <QRegularExpression>
#include <sstream>

#include "platform/code_page.h"
#include "repgen/engine/cell_grid.h"
#include "repgen/engine/exports.h"

namespace kiv::repgen {
namespace {

// The picture travels inside the element as base64 PNG, so the page needs no other file. The
// object-fit and object-position styles repeat what Paint_View does: the picture keeps its
// proportions and starts at the top left corner.
std::string Picture_Element(const PlacedView& placed, std::string_view position) {
  QBuffer png;
  placed.picture.save(&png, "PNG");
  return fmt::format(
      R"(<img style="{};object-fit:contain;object-position:0 0" alt="" src="data:image/png;base64,{}">)",
      position, png.data().toBase64().toStdString());
}

std::string Text_Element(const PlacedView& placed, std::string_view position) {
  // The family name lands between quotes inside a style attribute, so all but word characters,
  // spaces and hyphens is removed; a quote left in it would end the name or the attribute early.
  static const QRegularExpression kNotOfAName(R"([^\w -])");
  const QFont& font = placed.view->font;
  return fmt::format(R"(<div style="{};font:{}{}{}px '{}',sans-serif;color:#{:06x}{}">{}</div>)",
                     position, font.italic() ? "italic " : "", font.bold() ? "bold " : "",
                     font.pixelSize(), font.family().remove(kNotOfAName).toStdString(),
                     placed.view->colour & RGB_MASK,
                     font.underline() ? ";text-decoration:underline" : "",
                     placed.text.toHtmlEscaped().toStdString());
}

// XML cannot hold control characters, even escaped.
std::string Xml_Text(const QString& text) {
  std::string utf8 = text.toStdString();
  // The test for c >= 0 spares the bytes of multibyte UTF-8 characters, which are negative where
  // char is signed. Carriage returns go too; line feeds and tabs stay.
  std::erase_if(utf8, [](char c) { return c >= 0 && c < ' ' && c != '\n' && c != '\t'; });
  return utf8;
}

// Columns count from 0 in the grid and from 1 in the sheet. As each cell states its index, columns
// without a cell need no filler element.
void Add_Cell(pugi::xml_node row, size_t column, const Cell& cell) {
  pugi::xml_node element = row.append_child("Cell");
  element.append_attribute("ss:Index") = column + 1;
  if (cell.bold) element.append_attribute("ss:StyleID") = "bold";
  pugi::xml_node data = element.append_child("Data");
  data.append_attribute("ss:Type") = cell.number ? "Number" : "String";
  data.text() = (cell.number ? fmt::format("{}", *cell.number) : Xml_Text(cell.text)).c_str();
}

// Lays the texts out by position: the rounded top picks the line and the left edge the column, so
// a view at 75.5 starts in column 10. Tops only order the lines, and gaps between them give no
// blank lines. The multimap keeps both pieces when two start in the same column.
std::string Page_As_Text(const Page& page) {
  // Templates are generated with this width for each of the program's columns.
  constexpr double kCharacterWidth = 7.55;
  std::map<int, std::multimap<int, QString>> lines;
  for (const PlacedView& placed : page.views) {
    if (placed.text.isEmpty()) continue;
    int top = qRound(placed.area.top());
    // A text of three lines with its top at 100 takes the keys 100, 101 and 102, and shares a line
    // with any view whose key is the same.
    for (const QString& line : placed.text.split('\n')) {
      lines[top++].emplace(qRound(placed.area.left() / kCharacterWidth), line);
    }
  }
  std::string text;
  for (const auto& [top, pieces] : lines) {
    QString line;
    // A text that is too long pushes the next one on, and nothing is lost.
    for (const auto& [column, piece] : pieces) {
      // With "Total" already in the line and the next piece due at column 3, the line is padded to
      // max(3, 5 + 1) = 6, which leaves one space between them. An empty line gets no such space.
      line = line.leftJustified(std::max<qsizetype>(column, line.size() + !line.isEmpty())) + piece;
    }
    // Converted only now, because columns are counted in characters of the QString and not in
    // bytes of UTF-8.
    text += From_Utf8(line.toStdString()) + "\r\n";
  }
  return text;
}

}  // namespace

std::string IfrxBuiltinExports::Html(const Pages& pages) {
  std::string html =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><style>\n"
      "section{position:relative;margin:8px auto;break-after:page}\n"
      "section>*{position:absolute;white-space:pre}\n"
      "</style></head><body>\n";
  for (const Page& page : pages) {
    html += fmt::format("<section style=\"width:{:.0f}px;height:{:.0f}px\">\n", page.size.width(),
                        page.size.height());
    // Views are placed absolutely within their section, one unit of the page to one CSS pixel, and
    // later views cover earlier ones.
    for (const PlacedView& placed : page.views) {
      const QRectF& area = placed.area;
      const std::string position =
          fmt::format("left:{:.0f}px;top:{:.0f}px;width:{:.0f}px;height:{:.0f}px", area.left(),
                      area.top(), area.width(), area.height());
      html += (placed.view->isPicture ? Picture_Element : Text_Element)(placed, position) + '\n';
    }
    html += "</section>\n";
  }
  return html + "</body></html>\n";
}

std::string IfrxBuiltinExports::Xml(const Pages& pages) {
  constexpr const char* kNamespace = "urn:schemas-microsoft-com:office:spreadsheet";
  constexpr double kPointsPerUnit = 72 / kUnitsPerInch;
  pugi::xml_document document;
  pugi::xml_node application = document.append_child(pugi::node_pi);
  application.set_name("mso-application");
  application.set_value(R"(progid="Excel.Sheet")");
  pugi::xml_node workbook = document.append_child("Workbook");
  workbook.append_attribute("xmlns") = kNamespace;
  // The same namespace is bound twice: elements take it as the default, but an attribute without a
  // prefix belongs to no namespace and so needs "ss:".
  workbook.append_attribute("xmlns:ss") = kNamespace;
  pugi::xml_node bold = workbook.append_child("Styles").append_child("Style");
  bold.append_attribute("ss:ID") = "bold";
  bold.append_child("Font").append_attribute("ss:Bold") = 1;
  pugi::xml_node sheet = workbook.append_child("Worksheet");
  sheet.append_attribute("ss:Name") = "1";

  // One grid spans all pages, so they share their columns and follow each other in a single sheet.
  const CellGrid grid(pages);
  pugi::xml_node table = sheet.append_child("Table");
  for (size_t column = 0; column < grid.ColumnCount(); ++column) {
    table.append_child("Column").append_attribute("ss:Width") =
        qRound(grid.ColumnWidth(column) * kPointsPerUnit);
  }
  for (const auto& cells : grid.rows) {
    const pugi::xml_node row = table.append_child("Row");
    for (const auto& [column, cell] : cells) Add_Cell(row, column, cell);
  }
  std::ostringstream bytes;
  document.save(bytes, " ");
  return bytes.str();
}

std::string IfrxBuiltinExports::Text(const Pages& pages) {
  std::string text;
  // Comparing addresses finds the first page. The form feed goes before each later page, so none
  // trails after the last.
  for (const Page& page : pages) text += (&page == &pages.front() ? "" : "\f") + Page_As_Text(page);
  return text;
}

}  // namespace kiv::repgen
