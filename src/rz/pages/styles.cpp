/*
 * Reads page formats and text styles from their files, keeps them in one set of tables, and turns
 * them into what a printer model can carry out. Page_Format_For tries several names and hands out
 * a copy of the format. Object_Text_Style works out an object's style name, looks the style up by
 * format, name and HTML mode, and returns a pointer into the tables. Such pointers hold until
 * Free_Report_Styles, which empties all the tables at once. Apply_Model_To_Style and
 * Apply_Model_To_Format then add the model's pitches and control texts to a layout.
 */
#include "rz/pages/styles.h"

#include <tuple>

#include "qz/base/trace_log.h"
#include "qz/interpreter/evaluate.h"
#include "qz/program/object_registry.h"
#include "qz/program/program.h"
#include "rz/common/report_object.h"
#include "rz/printing/settings_file.h"

namespace kiv::rz {
namespace {

constexpr size_t kLandscapeOption = 8;
// The texts of this option go around each page through Page_Texts, so Apply_Model_To_Format
// removes it from those sent once for the report.
constexpr size_t kPageOption = 9;
constexpr int kHtmlCpi = 12;
constexpr int kHtmlTextPairs = 6;
constexpr size_t kLongestHtmlText = 65;

// Items of the three files.
constexpr int kFormatLength = 4;
constexpr int kFormatWidth = 5;
constexpr int kFormatLayout = 6;
constexpr int kPrintStyleLayout = 21;
constexpr int kHtmlStyleLayout = 5;
constexpr int kHtmlStyleTexts = 22;

// The maps must keep their entries in place when others are added, as std::map does: objectStyles
// points into styles, and callers hold such pointers too.
struct Tables {
  std::map<std::string, PageFormat> formats;
  // By format name, style name and whether they are for HTML.
  std::map<std::tuple<std::string, std::string, bool>, Layout> styles;
  // The address tells a reloaded definition from the one it replaced.
  std::map<std::tuple<ObjectId, const ObjectDef*, bool>, const Layout*> objectStyles;
} tables;

// Reads consecutive items, so the order of this list is the order in the records. From item 6, cpi
// is item 6, lineSpacing item 12, and the options start at 13.
Layout Read_Layout(const SettingsFile& file, int item) {
  Layout layout;
  for (int* value : {&layout.cpi, &layout.lpi, &layout.top, &layout.bottom, &layout.left,
                     &layout.right, &layout.lineSpacing}) {
    *value = file.Integer(item++);
  }
  for (size_t option = 0; option < kOptionCount; ++option) {
    layout.options[option] = file.Flag(item++);
  }
  return layout;
}

// A name without a record is not remembered, so the file is searched again at the next call.
const PageFormat* Find_Page_Format(const std::string& name) {
  if (name.empty()) return nullptr;
  if (!tables.formats.contains(name)) {
    const SettingsFile file(Program_Header().pageFormatFile);
    if (!file.Find({name})) return nullptr;
    Layout layout = Read_Layout(file, kFormatLayout);
    // With a spacing of 0 rows would have no height, and ReportPage::RefitRows would stop only at
    // its upper limit.
    layout.lineSpacing = std::max(layout.lineSpacing, 1);
    tables.formats[name] = {name, file.Real(kFormatLength), file.Real(kFormatWidth), layout};
  }
  return &tables.formats[name];
}

std::optional<Layout> Read_Print_Style(const std::string& format, const std::string& style) {
  const SettingsFile file(Find_File_By_Name("westilos"));
  if (!file.Find({format, style})) return std::nullopt;
  return Read_Layout(file, kPrintStyleLayout);
}

std::optional<Layout> Read_Html_Style(const std::string& format, const std::string& style) {
  const SettingsFile file(Find_File_By_Name("hestilos"));
  if (!file.Find({format, style})) return std::nullopt;
  Layout layout = Read_Layout(file, kHtmlStyleLayout);
  for (int pair = 0; pair < kHtmlTextPairs; ++pair) {
    const int opening = kHtmlStyleTexts + 2 * pair;
    layout.html.on += file.Text(opening, kLongestHtmlText);
    // Closing texts go in front so that the pairs nest: A with a, then B with b, give "AB" to open
    // and "ba" to close.
    layout.html.off.insert(0, file.Text(opening + 1, kLongestHtmlText));
  }
  return layout;
}

// Gives a layout even for an empty or unknown format name, with cpi and lpi above 0.
Layout Html_Style_From_Format(const std::string& name) {
  const PageFormat* format = Find_Page_Format(name);
  Layout layout = format != nullptr ? format->layout : Layout{};
  if (layout.lpi <= 0) layout.lpi = kDefaultLpi;
  if (layout.cpi <= 0) layout.cpi = kHtmlCpi;
  return layout;
}

// In HTML mode a missing HTML style falls back to the print style and then to the format, so there
// is always a result. PageEngine relies on this when it dereferences the style without a check.
std::optional<Layout> Load_Text_Style(const std::string& format, const std::string& style,
                                      bool html) {
  std::optional<Layout> layout;
  if (html) layout = Read_Html_Style(format, style);
  if (!layout) layout = Read_Print_Style(format, style);
  if (!layout && html) layout = Html_Style_From_Format(format);
  return layout;
}

const Layout* Find_Text_Style(const std::string& format, const std::string& style, bool html) {
  // The mode belongs to the key because the same two names can lead to different layouts for HTML
  // and for print.
  const std::tuple key{format, style, html};
  if (!tables.styles.contains(key)) {
    const std::optional<Layout> layout = Load_Text_Style(format, style, html);
    if (!layout) {
      Trace(LogDetailFlags::Windows, "ERROR: No existe Estilo -> {} Formato -> {}", style, format);
      return nullptr;
    }
    tables.styles[key] = *layout;
  }
  return &tables.styles[key];
}

}  // namespace

bool PageFormat::IsLandscape() const { return layout.options[kLandscapeOption]; }

TextStyle Apply_Model_To_Style(const Layout& layout, const PrinterModel* model) {
  TextStyle style{.layout = layout,
                  .cpi = Resolve_Pitch(layout.cpi, model),
                  .lpi = Resolve_Line_Spacing(layout.lpi, model),
                  .around = layout.html};
  if (model == nullptr) return style;
  for (size_t i = 0; i < kOptionCount; ++i) {
    if (!layout.options[i]) continue;
    const PrinterModel::Option& option = model->options[i];
    // An option sets one thing: the line pitch if it has one, else the character pitch, else plain
    // texts around. A set option replaces the layout's own pitch, and of two that set the same
    // pitch the one with the higher index wins.
    if (option.lpi != 0) {
      style.lpi = {option.lpi, option.texts};
    } else if (option.cpi != 0) {
      style.cpi = {option.cpi, option.texts};
    } else {
      style.around.Append(option.texts);
    }
  }
  return style;
}

TextStyle Apply_Model_To_Format(const PageFormat& format, const PrinterModel* model) {
  Layout layout = format.layout;
  layout.options.reset(kPageOption);
  return Apply_Model_To_Style(layout, model);
}

Switch Page_Texts(const PageFormat& format, const PrinterModel* model) {
  if (model == nullptr || !format.layout.options[kPageOption]) return {};
  return model->options[kPageOption].texts;
}

PageFormat Page_Format_For(const ObjectDef& report) {
  const ObjectPtr start = Get_Object_Def(Program_Header().startObject);
  const std::string names[] = {report.container.formatName,
                               start ? start->container.formatName : "", report.name, "REPORTE"};
  for (const std::string& name : names) {
    if (const PageFormat* format = Find_Page_Format(name)) return *format;
  }
  // Keeps the name even without a record, since styles of objects without a format of their own
  // are looked up under it.
  return {.name = "REPORTE"};
}

const Layout* Object_Text_Style(const ObjectDef& object, const PageFormat& pageFormat, bool html) {
  // A reference to the slot itself, which stays null until a style is found, so a failed search is
  // made again. Later insertions into the map do not move it.
  const Layout*& found = tables.objectStyles[{object.id, &object, html}];
  if (found != nullptr) return found;
  const std::string& format = object.IsItem() ? object.item.fontGroup : object.container.formatName;
  const CodeRef& expression = object.IsItem() ? object.item.fontStyle : object.container.fontStyle;
  const std::string style =
      expression ? Eval_Composite_Text(expression, "-") : std::string(Kind_Name(object));
  // In print an empty name means no style; in HTML the search goes on, as it ends at the format.
  if (style.empty() && !html) return nullptr;
  found = Find_Text_Style(format.empty() ? pageFormat.name : format, style, html);
  return found;
}

// Every pointer that Object_Text_Style has returned is dangling after this.
void Free_Report_Styles() { tables = {}; }

}  // namespace kiv::rz
