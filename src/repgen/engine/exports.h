// The prepared pages in each export format. Each gives the bytes of the file, or throws
// EngineError.
#pragma once

#include "repgen/engine/pages.h"

namespace kiv::repgen {

// With a password (UTF-8) the document is encrypted, in memory.
std::string Export_Pdf(const Pages& pages, const std::string& password);
// One file, with its pictures inside.
std::string Export_Html(const Pages& pages);
// SpreadsheetML 2003.
std::string Export_Xml(const Pages& pages);
// BIFF8.
std::string Export_Xls(const Pages& pages);
// A grid of characters in Windows-1252, with a form feed between pages.
std::string Export_Text(const Pages& pages);

}  // namespace kiv::repgen
