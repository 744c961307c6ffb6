// The prepared pages in each export format. Each gives the bytes of the file, or throws
// EngineError.
#pragma once

#include "repgen/engine/pages.h"

namespace kiv::repgen {

struct IfrxBuiltinExports {
  // With a password (UTF-8) the document is encrypted, in memory.
  static std::string Pdf(const Pages& pages, const std::string& password);
  // One file, with its pictures inside.
  static std::string Html(const Pages& pages);
  // SpreadsheetML 2003.
  static std::string Xml(const Pages& pages);
  // BIFF8.
  static std::string Xls(const Pages& pages);
  // A grid of characters in Windows-1252, with a form feed between pages.
  static std::string Text(const Pages& pages);
};

}  // namespace kiv::repgen
