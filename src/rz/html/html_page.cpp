/*
 * Collects the text of an HTML page while a report is laid out, and registers the elements that a
 * browser may name later. Open makes the report itself the root and the elements registered after
 * it point to that root, so it has to run before Render. The table mode and the record source, set
 * between calls, decide which tags an item gets and which view's record its snapshot remembers.
 */
#include "rz/html/html_page.h"

#include <fmt/format.h>

#include "db/file_layer.h"
#include "qz/base/text.h"
#include "qz/interpreter/fields/field_item.h"
#include "qz/interpreter/persistents.h"
#include "rz/common/report_object.h"
#include "rz/html/tags.h"

namespace kiv::rz {
namespace {

constexpr size_t kLongestPage = 65535;  // its length travels as a 16-bit number

bool Can_Be_Followed(const ObjectDef& item) {
  return item.item.link || Has_Key_Entry(kActivationEvent, item.item.keys);
}

}  // namespace

void HtmlPage::Open(const ObjectDef& report, const TextStyle& style) {
  recordSource_ = &report;
  // While the root itself is being made root_ is still null, which marks it as a page.
  root_ = std::make_shared<HtmlElement>(Snapshot(report));
  WriteText(
      Page_Opening(report, style, fmt::format("_{}", Html_Register_Element(requester_, root_))));
}

void HtmlPage::Close() { WriteText("</FORM>\r\n</CENTER>\r\n</BODY>\r\n</HTML>\r\n"); }

const ObjectDef* HtmlPage::SetRecordSource(const ObjectDef* container) {
  return std::exchange(recordSource_, container);
}

Switch HtmlPage::AreaTags(const ObjectDef& area, const TextStyle& style) const {
  return tableMode_ == TableMode::None ? Area_Tags(area, style) : Switch{};
}

CellContent HtmlPage::Render(const ObjectDef& item, const TextStyle& style) {
  if (tableMode_ == TableMode::HeaderRow) return Header_Cell(item, style);
  const bool isInput = tableMode_ == TableMode::None && Kind_Of(item) != ReportObjectKind::Literal;
  const std::string name = isInput || Can_Be_Followed(item) ? Register(item) : "";
  if (tableMode_ == TableMode::DataRows) return Data_Cell(item, style, name);
  return Free_Item(item, style, name, radioGroup_);
}

void HtmlPage::WriteText(std::string_view text) {
  // A piece is taken whole or not at all, so no tag is cut in the middle; pieces of nothing but
  // blanks and line breaks are left out.
  if (!Skip_Chars_In(text, " \t\r\n").empty() && text_.size() + text.size() < kLongestPage) {
    text_ += text;
  }
}

HtmlElement HtmlPage::Snapshot(const ObjectDef& object) const {
  HtmlElement element{.object = object.id, .keepsState = true, .page = root_};
  if (object.attr.persistents) element.persistents = Persistents_To_Buffer(object.attr.persistents);
  ShownRecord record{recordSource_->container.boundFile, recordSource_->container.boundView, {}};
  // An empty view or a failed read leaves the element without a record.
  if (record.file != 0 && !Is_View_Empty(record.file, record.view) &&
      !Failed(Get_Position(record.file, record.view, record.position))) {
    element.record = record;
  }
  return element;
}

std::string HtmlPage::Register(const ObjectDef& item) {
  auto element = std::make_shared<HtmlElement>(
      Can_Be_Followed(item) ? Snapshot(item) : HtmlElement{.object = item.id, .page = root_});
  return fmt::format("_{}", Html_Register_Element(requester_, std::move(element)));
}

}  // namespace kiv::rz
