/*
 * A template's XML is read into plain structures of pages, bands, views and queries, while the
 * document itself is kept as the one source of truth. The constructor decodes and parses the
 * bytes, and Reread builds the structures from the nodes. Views and bands keep handles to their
 * nodes, so an editor can change attributes there, call Reread to see the effect, and call Bytes
 * to get the text to save. Elements that are not understood are noted and left in the document.
 * Numbers are bounded while they are read.
 */
#include "repgen/engine/report_template.h"

#include <fmt/format.h>

#include <QColor>
#include <QFontInfo>
#include <QStringDecoder>
#include <charconv>
#include <sstream>

#include "platform/code_page.h"
#include "qz/base/text.h"

namespace kiv::repgen {
namespace {

// Elements directly on a page become bands only when they are listed here; others are passed over
// with a note.
constexpr std::pair<std::string_view, BandKind> kBandElements[] = {
    {"TfrxReportTitle", BandKind::ReportTitle}, {"TfrxPageHeader", BandKind::PageHeader},
    {"TfrxHeader", BandKind::Header},           {"TfrxMasterData", BandKind::MasterData},
    {"TfrxFooter", BandKind::Footer},           {"TfrxReportSummary", BandKind::ReportSummary},
    {"TfrxPageFooter", BandKind::PageFooter},
};

// Bits that are added together in Font.Style: 5 is bold and underlined.
enum FontStyle { kBold = 1, kItalic = 2, kUnderline = 4 };

constexpr double kLargestLength = 20'000;
constexpr double kLargestPaperMillimetres = 2'000;
// A4, for a page that does not give its size.
constexpr double kDefaultPaperWidth = 210;
constexpr double kDefaultPaperHeight = 297;
constexpr double kDefaultFontHeight = -13;
constexpr double kLargestFontPixels = 500;

bool Is_Utf8(std::string_view bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // The decoder returns a lazy result, and the conversion to QString is what does the decoding.
  // Without this variable hasError() would have nothing to report.
  const QString decoded = decoder(QByteArrayView(bytes.data(), bytes.size()));
  return !decoder.hasError();
}

// Designers write numbers with their user's decimal separator.
double Number(pugi::xml_node node, const char* name, double otherwise = 0) {
  std::string text = node.attribute(name).value();
  std::ranges::replace(text, ',', '.');
  double number = otherwise;
  // from_chars ignores the locale and leaves the number alone when it cannot read one, so a
  // missing or unreadable attribute gives the default. "10,5" gives 10.5, and text after the
  // number is ignored.
  std::from_chars(text.data(), text.data() + text.size(), number);
  // from_chars also accepts "inf" and "nan", which would spoil later arithmetic.
  return std::isfinite(number) ? number : otherwise;
}

double Length(pugi::xml_node node, const char* name) {
  return std::clamp(Number(node, name), -kLargestLength, kLargestLength);
}

// The bounds are in millimetres and apply to the default too; the result is in 1/96 inch. A width
// of 210 gives about 793.7.
double Millimetres(pugi::xml_node node, const char* name, double otherwise, double least) {
  return std::clamp(Number(node, name, otherwise), least, kLargestPaperMillimetres) *
         kUnitsPerMillimetre;
}

QFont Font_Of(pugi::xml_node view) {
  QFont font(view.attribute("Font.Name").as_string("Arial"));
  // The sign is dropped, so -13 and 13 both give 13 pixels. The lower bound is needed because Qt
  // accepts only pixel sizes above zero.
  font.setPixelSize(static_cast<int>(std::clamp(
      std::abs(Number(view, "Font.Height", kDefaultFontHeight)), 1.0, kLargestFontPixels)));
  const int style = view.attribute("Font.Style").as_int();
  font.setBold(style & kBold);
  font.setItalic(style & kItalic);
  font.setUnderline(style & kUnderline);
  // Widths must be the same on the screen and on paper.
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

// 0x00BBGGRR. Negative numbers name colours of the desktop; the one for text is black.
QRgb Colour_Of(pugi::xml_node view) {
  // Red is in the lowest byte: 255 is pure red and 16711680, or 0xFF0000, is pure blue.
  const int colour = std::max(view.attribute("Font.Color").as_int(), 0);
  return qRgb(colour & 0xFF, colour >> 8 & 0xFF, colour >> 16 & 0xFF);
}

// "SELECT r.* FROM name_C.csv r": what stands between FROM and the alias.
std::string File_Of_Query(std::string_view sql) {
  constexpr std::string_view kFrom = "FROM";
  const size_t from = sql.find(kFrom);
  if (from == sql.npos) return {};
  const std::string_view source = Trim_White(sql.substr(from + kFrom.size()));
  // Cutting at the last space drops the alias: "name_C.csv r" leaves "name_C.csv", and a file name
  // with spaces inside survives as long as an alias follows. With no space at all the whole text
  // is kept.
  return std::string(Trim_White(source.substr(0, source.rfind(' '))));
}

// Takes a copy because it strips the white space, so that "begin", a line break and "end." compare
// equal to "beginend.".
bool Is_Empty_Script(std::string script) {
  std::erase_if(script, Is_White);
  return script.empty() || script == "beginend.";
}

}  // namespace

ReportTemplate::ReportTemplate(std::string_view bytes)
    : document_(std::make_unique<pugi::xml_document>()) {
  const std::string text = Is_Utf8(bytes) ? std::string(bytes) : To_Utf8(bytes);
  // The text is UTF-8 by now whatever its declaration says, so the encoding is given and not
  // detected. parse_full keeps comments and declarations in the document, so that Bytes can write
  // them back.
  const auto result =
      document_->load_buffer(text.data(), text.size(), pugi::parse_full, pugi::encoding_utf8);
  if (!result) throw EngineError(result.description());
  if (!document_->child("TfrxReport")) throw EngineError("Not a report template");
  Reread();
}

// Rebuilds the queries and pages from the current nodes. References to earlier queries, pages,
// bands or views are invalid afterwards.
void ReportTemplate::Reread() {
  queries_.clear();
  pages_.clear();
  const pugi::xml_node report = document_->child("TfrxReport");
  if (!Is_Empty_Script(report.attribute("ScriptText.Text").value()))
    skipped_.Add("The script is not run");
  for (const pugi::xml_node page : report) {
    if (page.name() == std::string_view("TfrxReportPage")) {
      ReadPage(page);
    } else if (page.name() != std::string_view("TfrxDataPage")) {
      Skip(page);
    }
  }
  for (const pugi::xml_node dataPage : report.children("TfrxDataPage")) {
    for (const pugi::xml_node query : dataPage) {
      if (query.name() != std::string_view("TfrxADOQuery")) {
        Skip(query);
        continue;
      }
      queries_.push_back(
          {query.attribute("Name").value(), File_Of_Query(query.attribute("SQL.Text").value())});
    }
  }
}

PrintSettings ReportTemplate::Printing() const {
  // Designers write the mode by its name, or by its number.
  constexpr std::string_view kModes[] = {"pmDefault", "pmSplit", "pmJoin", "pmScale"};
  const pugi::xml_node report = document_->child("TfrxReport");
  PrintSettings settings;
  if (const std::string_view printer = report.attribute("PrintOptions.Printer").value();
      !printer.empty())
    settings.printer = printer;
  const pugi::xml_attribute mode = report.attribute("PrintOptions.PrintMode");
  // A name gives its index, so "pmJoin" is 2. Other text is read as a number and held between 0
  // and 3: "9" gives 3, and a missing attribute gives 0.
  const auto* named = std::ranges::find(kModes, std::string_view(mode.value()));
  settings.mode = named != std::end(kModes) ? static_cast<int>(named - std::begin(kModes))
                                            : std::clamp(mode.as_int(), 0, 3);
  settings.sheet = std::max(report.attribute("PrintOptions.PrintOnSheet").as_int(), 0);
  return settings;
}

void ReportTemplate::ReadPage(pugi::xml_node node) {
  constexpr double kSmallestPaper = 10;
  // The reference stays valid because nothing else is added to pages_ until this page is done.
  PageDesign& page = pages_.emplace_back();
  page.paper = {Millimetres(node, "PaperWidth", kDefaultPaperWidth, kSmallestPaper),
                Millimetres(node, "PaperHeight", kDefaultPaperHeight, kSmallestPaper)};
  page.margins = {Millimetres(node, "LeftMargin", 0, 0), Millimetres(node, "TopMargin", 0, 0),
                  Millimetres(node, "RightMargin", 0, 0), Millimetres(node, "BottomMargin", 0, 0)};
  for (const pugi::xml_node child : node) {
    const auto* known =
        std::ranges::find(kBandElements, child.name(), [](auto& entry) { return entry.first; });
    known == std::end(kBandElements) ? Skip(child)
                                     : page.bands.push_back(ReadBand(child, known->second));
  }
  // Bands may stand in the file in any order. The stable sort keeps file order for bands with
  // equal tops.
  std::ranges::stable_sort(page.bands, {}, &Band::top);
}

Band ReportTemplate::ReadBand(pugi::xml_node node, BandKind kind) {
  // DataSetName is used only when the DataSet attribute is absent. A negative height becomes 0, as
  // do negative widths and heights of the views below.
  Band band{.node = node,
            .kind = kind,
            .name = node.attribute("Name").value(),
            .top = Number(node, "Top"),
            .height = std::max(Length(node, "Height"), 0.0),
            .dataSet = node.attribute("DataSet").as_string(node.attribute("DataSetName").value())};
  for (const pugi::xml_node child : node) {
    const bool isPicture = child.name() == std::string_view("TfrxPictureView");
    if (!isPicture && child.name() != std::string_view("TfrxMemoView")) {
      Skip(child);
      continue;
    }
    band.views.push_back(
        {.node = child,
         .name = child.attribute("Name").value(),
         .isPicture = isPicture,
         .area = {Length(child, "Left"), Length(child, "Top"),
                  std::max(Length(child, "Width"), 0.0), std::max(Length(child, "Height"), 0.0)},
         .text = child.attribute("Text").value(),
         .font = Font_Of(child),
         .colour = Colour_Of(child)});
  }
  return band;
}

void ReportTemplate::Skip(pugi::xml_node node) {
  // Comments and stray text are nodes too, and are passed over without a note.
  if (node.type() == pugi::node_element)
    skipped_.Add(fmt::format("Unknown element {}", node.name()));
}

// Writes the document and not the structures, so a change counts only if it was made in the nodes.
std::string ReportTemplate::Bytes() const {
  std::ostringstream bytes;
  document_->save(bytes, "  ", pugi::format_default, pugi::encoding_utf8);
  return bytes.str();
}

pugi::xml_attribute Attribute_Of(pugi::xml_node node, const char* name) {
  const pugi::xml_attribute present = node.attribute(name);
  // pugixml ignores an assignment to a missing attribute, so it has to be appended first for the
  // caller's value to be stored.
  return present ? present : node.append_attribute(name);
}

// The reverse of Font_Of: a bold font of 13 pixels is written as height -13 and style 1. The
// view's own font field keeps its old value until Reread.
void Set_View_Font(pugi::xml_node view, const QFont& font) {
  Attribute_Of(view, "Font.Name") = qUtf8Printable(font.family());
  // QFontInfo gives the size in pixels even when the font was set in points.
  Attribute_Of(view, "Font.Height") = -QFontInfo(font).pixelSize();
  Attribute_Of(view, "Font.Style") =
      font.bold() * kBold | font.italic() * kItalic | font.underline() * kUnderline;
}

}  // namespace kiv::repgen
