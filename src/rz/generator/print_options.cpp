/*
 * Keeps the print choices as a small XML document in the registry settings, one for each window
 * title. Loading merges the stored document into empty options, and saving writes all the elements
 * again.
 */
#include "rz/generator/print_options.h"

#include <fmt/format.h>

#include <pugixml.hpp>

#include "qz/interpreter/registry_settings.h"
#include "rz/common/markup.h"

namespace kiv::rz {
namespace {

// Merge and Report_Save_Print_Options both go through this table, so an element added here is read
// as well as written.
constexpr std::pair<const char*, std::string PrintOptions::*> kElements[] = {
    {"PrinterName", &PrintOptions::printer},
    {"PrintMode", &PrintOptions::mode},
    {"PrintOnSheet", &PrintOptions::sheet}};

std::string Setting_Name(std::string_view windowTitle) {
  return fmt::format("PrintOptions{}", windowTitle);
}

}  // namespace

void PrintOptions::Merge(std::string_view xml) {
  pugi::xml_document document;
  // Taken for UTF-8, the Windows-1252 bytes pass unchanged.
  if (!document.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8))
    return;
  for (const auto& [name, option] : kElements) {
    // An element that is absent reads as empty text: a document with only PrinterName replaces the
    // printer and leaves the mode and sheet as they were.
    const std::string_view text = document.child("PrintOptions").child_value(name);
    if (!text.empty()) this->*option = text;
  }
}

PrintOptions Report_Load_Print_Options(std::string_view windowTitle) {
  PrintOptions options;
  options.Merge(
      Registry_Read_Bloque_Setting(Setting_Name(windowTitle), BloqueSetting::Print).value_or(""));
  return options;
}

void Report_Save_Print_Options(std::string_view windowTitle, const PrintOptions& options) {
  std::string xml = fmt::format("{}<PrintOptions>", kXmlDeclaration);
  for (const auto& [name, option] : kElements) {
    xml += fmt::format("<{0}>{1}</{0}>", name, Escape_Markup(options.*option));
  }
  xml += "</PrintOptions>";
  Registry_Write_Bloque_Setting(Setting_Name(windowTitle), xml, BloqueSetting::Print);
}

}  // namespace kiv::rz
