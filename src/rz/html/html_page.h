// A report as an HTML page: the tags that the page engine puts around its objects, and the text
// that results. The attributes are those of the client's script (docs/reports.md).
#pragma once

#include "rz/html/element_registry.h"
#include "rz/pages/report_page.h"

namespace kiv::rz {

inline constexpr uint16_t kActivationEvent = 511;

enum class TableMode { None, HeaderRow, DataRows };

// What an item puts into its cells, and around them.
struct CellContent {
  std::string text;
  Escaping escaping = Escaping::None;
  Switch around{};
};

class HtmlPage : public PageOutput {
 public:
  // A page that is not fresh goes on from the record that a browser's request has put in place.
  HtmlPage(Requester requester, bool isFresh) : requester_(requester), isFresh_(isFresh) {}

  bool IsFresh() const { return isFresh_; }
  const std::string& Text() const { return text_; }

  // Registers the report with its current record, and writes the page's frame.
  void Open(const ObjectDef& report, const TextStyle& style);
  void Close();

  // Elements remember the current record of this container's view. Answers the former one.
  const ObjectDef* SetRecordSource(const ObjectDef* container);
  void SetTableMode(TableMode mode) { tableMode_ = mode; }
  void StartRadioGroup() { ++radioGroup_; }

  // The objects' positions must be resolved.
  Switch AreaTags(const ObjectDef& area, const TextStyle& style) const;
  CellContent Render(const ObjectDef& item, const TextStyle& style);

  void WriteText(std::string_view text) override;
  void WriteControl(std::string_view text) override { WriteText(text); }
  void EndPage() override {}

 private:
  HtmlElement Snapshot(const ObjectDef& object) const;
  std::string Register(const ObjectDef& item);

  Requester requester_;
  bool isFresh_;
  std::string text_;
  HtmlElementPtr root_;
  const ObjectDef* recordSource_ = nullptr;
  TableMode tableMode_ = TableMode::None;
  int radioGroup_ = 0;
};

}  // namespace kiv::rz
