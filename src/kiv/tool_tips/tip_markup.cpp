#include "kiv/tool_tips/tip_markup.h"

#include <algorithm>
#include <charconv>
#include <pugixml.hpp>

#include "platform/code_page.h"
#include "qz/base/text.h"
#include "qz/base/trace_log.h"

namespace kiv {
namespace {

constexpr size_t kMostColumns = 18;
constexpr size_t kLongestValue = 259;
constexpr uint32_t kLargestMeasure = 4000;  // pixels; a tip's text may come from outside

uint32_t To_Number(std::string_view text, uint32_t unreadable) {
  text = Skip_Blanks(text);
  std::from_chars(text.data(), text.data() + text.size(), unreadable);
  return unreadable;
}

int To_Measure(std::string_view text, int unreadable) {
  return static_cast<int>(std::min(To_Number(text, unreadable), kLargestMeasure));
}

class Element {
 public:
  explicit Element(pugi::xml_node node) : node_(node) {}

  std::string_view Raw(const char* name) const { return node_.attribute(name).value(); }
  int Measure(const char* name, int absent = 0) const { return To_Measure(Raw(name), absent); }

  std::string Text(const char* name, const std::string& absent = {}) const {
    return Raw(name).empty() ? absent : From_Utf8(Raw(name)).substr(0, kLongestValue);
  }

  TipLook Look(const TipLook& inherited = {}) const {
    return {.text = To_Number(Raw("fgcolor"), inherited.text),
            .back = To_Number(Raw("bgcolor"), inherited.back),
            .fontSize = Measure("fontsize", inherited.fontSize),
            .rowHeight = Measure("rowheight", inherited.rowHeight),
            .face = Text("font", inherited.face),
            .style = Text("style", inherited.style)};
  }

  TipAlignment Alignment(TipAlignment otherwise) const {
    if (Raw("align") == "right") return TipAlignment::Right;
    return Raw("align") == "center" ? TipAlignment::Centre : otherwise;
  }

 private:
  pugi::xml_node node_;
};

std::vector<int> Read_Columns(std::string_view list) {
  std::vector<int> columns;
  do {
    const std::string_view position = Copy_Until_Char(list, ',');
    columns.push_back(To_Measure(position, 0));
    list.remove_prefix(std::min(position.size() + 1, list.size()));
  } while (!list.empty() && columns.size() < kMostColumns);
  return columns;
}

TipRow Read_Row(pugi::xml_node node, TipAlignment alignment) {
  const Element element(node);
  TipRow row{.value = element.Text("value"), .look = element.Look()};
  row.height = row.look.rowHeight;
  if (element.Raw("type") == "line") row.kind = TipRow::Kind::Line;
  if (element.Raw("type") == "button") row.kind = TipRow::Kind::Button;
  if (row.kind != TipRow::Kind::Cells) return row;

  for (const pugi::xml_node child : node.children("col")) {
    const Element cell(child);
    row.cells.push_back({.isLine = cell.Raw("type") == "line",
                         .value = cell.Text("value", row.value),
                         .span = std::max(cell.Measure("colspan"), 1),
                         .alignment = cell.Alignment(alignment),
                         .look = cell.Look(row.look)});
    row.height = std::max(row.height, row.cells.back().look.rowHeight);
  }
  return row;
}

}  // namespace

TipMarkup Parse_Tip_Markup(std::string_view text) {
  pugi::xml_document document;
  const std::string utf8 = To_Utf8(text);
  if (!document.load_buffer(utf8.data(), utf8.size(), pugi::parse_default, pugi::encoding_utf8)) {
    Trace(LogDetailFlags::Windows,
          "Comentario ToolTip XML No se pudo cargar el xml, hay algun error en la sintaxis o "
          "contenido. {}",
          text);
    return {};
  }

  const pugi::xml_node root = document.child("tooltip");
  const Element tip(root);
  TipMarkup markup{.look = tip.Look(),
                   .width = tip.Measure("width"),
                   .height = tip.Measure("height"),
                   .padding = tip.Measure("padding", TipMarkup::kUsualPadding),
                   .columns = Read_Columns(tip.Raw("colpos")),
                   .alignsRight = tip.Raw("prefer") == "left"};
  for (const pugi::xml_node row : root.child("rows").children("row")) {
    markup.rows.push_back(Read_Row(row, tip.Alignment(TipAlignment::Left)));
  }
  return markup;
}

}  // namespace kiv
