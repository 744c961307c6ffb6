// Page formats and text styles, from the application's own files. What has been found is kept until
// Free_Report_Styles. Interpreter thread only.
#pragma once

#include <bitset>

#include "qz/program/object_def.h"
#include "rz/printing/printers.h"

namespace kiv::rz {

// What formats and styles have in common, as their records hold it.
struct Layout {
  int cpi = 0;
  int lpi = 0;
  // A format's margins; a style's space before and after, and its changes of the margins.
  int top = 0;
  int bottom = 0;
  int left = 0;
  int right = 0;
  int lineSpacing = 0;
  std::bitset<kOptionCount> options;
  Switch html;  // the opening and closing texts of a style for HTML pages
};

// A layout as one printer model carries it out.
struct TextStyle {
  Layout layout;
  Pitch cpi;
  Pitch lpi;
  Switch around;  // a style's prefix and suffix; a format's initialisation and reset
};

struct PageFormat {
  std::string name;
  // In inches. A length of 0 is that of the printer's paper.
  double length = 11;
  double width = 8;
  Layout layout{.lineSpacing = 1};

  bool IsLandscape() const;
};

// The model may be null.
TextStyle Apply_Model_To_Style(const Layout& style, const PrinterModel* model);
TextStyle Apply_Model_To_Format(const PageFormat& format, const PrinterModel* model);
// The texts that start and end each page.
Switch Page_Texts(const PageFormat& format, const PrinterModel* model);

// The report's own format, the program's, the one named like the report, "REPORTE", or the default.
PageFormat Page_Format_For(const ObjectDef& report);

// Null when there is none, which never happens in HTML mode. Once found, an object's style stays,
// whatever its expression says later.
const Layout* Object_Text_Style(const ObjectDef& object, const PageFormat& pageFormat, bool html);

void Free_Report_Styles();

}  // namespace kiv::rz
