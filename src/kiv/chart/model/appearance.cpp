/*
 * Turns the XML files behind a chart into one Appearance. Read_Appearance_Names resolves a
 * specification to up to three file names, and Read_Appearance loads them in the order appearance,
 * palette, content into a single object. Parse_Appearance takes from a file whichever sections it
 * finds. Colours, palette and legend keep their present value when a file is silent about them, so
 * a later file adds to an earlier one; a Diagram or Series element replaces its whole entry.
 */
#include "kiv/chart/model/appearance.h"

#include <charconv>
#include <pugixml.hpp>

#include "platform/code_page.h"
#include "platform/file.h"

namespace kiv::chart {
namespace {

constexpr double kThinnestLine = 0.5;
constexpr double kThickestLine = 16;

constexpr std::pair<const char*, Colour ChartColours::*> kColourNames[] = {
    {"Background", &ChartColours::background},      {"Border", &ChartColours::border},
    {"TitleColor", &ChartColours::titleText},       {"BackgroundColor", &ChartColours::paneBack},
    {"BorderColor", &ChartColours::paneBorder},     {"InterlacedColor", &ChartColours::interlaced},
    {"GridColor", &ChartColours::gridLines},        {"AxisColor", &ChartColours::axisLine},
    {"TextColor", &ChartColours::axisText},         {"LegendTextColor", &ChartColours::legendText},
    {"LegendBackColor", &ChartColours::legendBack}, {"RisingColor", &ChartColours::rising},
    {"FallingColor", &ChartColours::falling},       {"TipTextColor", &ChartColours::tipText},
    {"TipBackColor", &ChartColours::tipBack},       {"TipBorderColor", &ChartColours::tipBorder},
    {"CrosshairColor", &ChartColours::crosshair},
};

// "#RRGGBB"
std::optional<Colour> Colour_Of(pugi::xml_attribute attribute) {
  // A missing attribute reads as an empty text, so it fails the length test and gives none, the
  // same as a malformed one.
  const std::string_view text = attribute.value();
  if (text.size() != 7 || text.front() != '#') return std::nullopt;
  uint32_t rgb = 0;
  const char* end = text.data() + text.size();
  // Parsing must use up all six digits: "#12G456" stops at the G and is refused instead of being
  // read as 12.
  if (std::from_chars(text.data() + 1, end, rgb, 16).ptr != end) return std::nullopt;
  return Rgb(rgb >> 16, rgb >> 8, rgb);
}

void Read_Colours(pugi::xml_node section, ChartColours& colours) {
  for (const auto& [name, member] : kColourNames) {
    // A missing or malformed colour leaves the one already there, from the defaults or an earlier
    // file.
    colours.*member = Colour_Of(section.attribute(name)).value_or(colours.*member);
  }
}

void Read_Palette(pugi::xml_node section, std::vector<Colour>& palette) {
  std::vector<Colour> entries;
  for (pugi::xml_node entry : section.children("Entry")) {
    if (const auto colour = Colour_Of(entry.attribute("Color"))) entries.push_back(*colour);
  }
  // The palette is replaced as a whole, and only by one with a valid entry.
  // ChartModel::PaletteColour divides by its size, so it must not become empty.
  if (!entries.empty()) palette = std::move(entries);
}

SeriesLook Series_Look(pugi::xml_node element) {
  SeriesLook look;
  look.style = Style_Named(element.attribute("Style").as_string("Line"));
  // A pane number beyond the last is pulled back, 7 to 2, so that it can index the panes
  // unchecked.
  look.pane = std::min<size_t>(element.attribute("Diagram").as_uint(), kMaxPanes - 1);
  look.colour = Colour_Of(element.attribute("Color"));
  look.markers = element.child("Marker").attribute("Visible").as_bool();

  // Not as_double, which follows the locale.
  const std::string_view text = element.attribute("Thickness").value();
  double thickness = 0;
  std::from_chars(text.data(), text.data() + text.size(), thickness);
  // Text that is no number leaves 0 here, and the default thickness stays. Positive values are
  // held to the limits: 40 becomes 16.
  if (thickness > 0) look.thickness = std::clamp(thickness, kThinnestLine, kThickestLine);
  return look;
}

void Read_Content(pugi::xml_node section, Appearance& appearance) {
  appearance.legend = section.child("Legend").attribute("Visible").as_bool(appearance.legend);
  auto pane = appearance.panes.begin();
  for (pugi::xml_node diagram : section.children("Diagram")) {
    // Elements are matched to panes by position, and those after the third are ignored.
    if (pane == appearance.panes.end()) break;
    *pane++ = {std::clamp(diagram.attribute("Size").as_int(), 0, 100),
               diagram.attribute("Rotated").as_bool()};
  }
  auto look = appearance.series.begin();
  for (pugi::xml_node series : section.children("Series")) {
    if (look == appearance.series.end()) break;
    *look = Series_Look(series);
    // This has to follow the loop over the diagrams, which assigns whole panes and would undo the
    // rotation.
    if (look->style == ChartStyleCode::Gantt) appearance.panes[look->pane].rotated = true;
    ++look;
  }
}

// The document's element, or one directly inside it.
pugi::xml_node Section(const pugi::xml_document& document, const char* name) {
  // When neither place has the section the result is a null node. Its attributes and children read
  // as empty, so the readers need no check of their own.
  const pugi::xml_node top = document.child(name);
  return top ? top : document.document_element().child(name);
}

std::optional<std::string> Read_Named_File(std::string_view directory, std::string_view name) {
  return Read_Whole_File(Native_Path(Normalize_Appearance_Path(directory, name)));
}

}  // namespace

// An empty name stays empty, without the directory. Otherwise "blue" becomes the directory
// followed by "blue.xml", while a name that has ".xml" or ".XML" anywhere in it gets nothing
// added.
std::string Normalize_Appearance_Path(std::string_view directory, std::string_view name) {
  if (name.empty()) return {};
  const bool hasExtension = name.find(".xml") != name.npos || name.find(".XML") != name.npos;
  return std::string(directory).append(name).append(hasExtension ? "" : ".xml");
}

std::optional<AppearanceNames> Read_Appearance_Names(std::string_view directory,
                                                     std::string_view specification) {
  // Three empty names are a valid answer: Read_Appearance then returns the defaults.
  if (specification.empty()) return AppearanceNames{};
  if (const size_t first = specification.find(','); first != specification.npos) {
    AppearanceNames names{.appearance = std::string(specification.substr(0, first))};
    std::string_view rest = specification.substr(first + 1);
    // "a,b" gives the appearance a and the content b, with no palette. "a,b,c" puts b in the
    // palette, and any further comma stays in the content name.
    if (const size_t second = rest.find(','); second != rest.npos) {
      names.palette = rest.substr(0, second);
      rest.remove_prefix(second + 1);
    }
    names.content = rest;
    return names;
  }

  const std::optional<std::string> xml = Read_Named_File(directory, specification);
  pugi::xml_document document;
  if (!xml || !document.load_buffer(xml->data(), xml->size())) return std::nullopt;
  // A model file without this section or its attributes gives empty names, not a failure.
  const pugi::xml_node model = Section(document, "Model");
  auto name = [&](const char* attribute) { return From_Utf8(model.attribute(attribute).value()); };
  return AppearanceNames{name("AppearanceFile"), name("PaletteFile"), name("ContentFile")};
}

std::optional<Appearance> Read_Appearance(std::string_view directory,
                                          const AppearanceNames& names) {
  // Starts from the defaults, so nothing of a former look carries over. One unreadable file
  // discards the whole result.
  Appearance appearance;
  for (const std::string& name : {names.appearance, names.palette, names.content}) {
    if (name.empty()) continue;
    const std::optional<std::string> xml = Read_Named_File(directory, name);
    if (!xml || !Parse_Appearance(*xml, appearance)) return std::nullopt;
  }
  return appearance;
}

bool Parse_Appearance(std::string_view xml, Appearance& appearance) {
  pugi::xml_document document;
  // Returns before anything is written, so text that is not XML leaves the appearance untouched.
  if (!document.load_buffer(xml.data(), xml.size())) return false;
  Read_Colours(Section(document, "Appearance"), appearance.colours);
  Read_Palette(Section(document, "Palette"), appearance.palette);
  Read_Content(Section(document, "Content"), appearance);
  return true;
}

}  // namespace kiv::chart
