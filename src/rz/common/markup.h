// Data inside HTML and XML.
#pragma once

#include <string>
#include <string_view>

namespace kiv::rz {

inline constexpr std::string_view kXmlDeclaration =
    R"(<?xml version="1.0" encoding="ISO-8859-1" ?>)";

inline std::string Escape_Markup(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

}  // namespace kiv::rz
