/*
 * Picks out the children of a report that count as its bands, and gives the texts that describe an
 * object: the name of its kind and its evaluated column title.
 */
#include "rz/common/report_object.h"

#include "qz/interpreter/evaluate.h"
#include "qz/program/object_registry.h"

namespace kiv::rz {

using enum ReportObjectKind;

std::vector<ObjectPtr> Report_Bands(const ObjectDef& report) {
  std::vector<ObjectPtr> bands = Child_Defs(report);
  std::erase_if(bands, [](const ObjectPtr& band) {
    // Keeps kind 1 and kinds 3 to 14, both ends included; a Button (18) or a kind 2 is erased.
    return Kind_Of(*band) != Report && !Kind_Is_In(*band, Title, LastItem);
  });
  return bands;
}

std::string_view Kind_Name(const ObjectDef& object) {
  switch (Kind_Of(object)) {
    case Title: return "titulo";
    case PageTitle: return "titulo_pagina";
    case FirstPageTitle: return "titulo_pagina_primera";
    case Body: return "cuerpo";
    case Foot: return "pie";
    case PageFoot: return "pie_pagina";
    case LastPageFoot: return "pie_pagina_ultima";
    case Block: return "bloque";
    case Literal: return "literal";
    case Field: return "campo";
    default: return "Indefinido";
  }
}

std::string Column_Title(const ObjectDef& item) {
  // Without a title nothing is evaluated.
  if (!item.item.columnTitle) return {};
  return Eval_Composite_Text_Ex(item.item.columnTitle, SplitSide::Before).value.text;
}

}  // namespace kiv::rz
