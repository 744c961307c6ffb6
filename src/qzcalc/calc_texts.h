// The queue's texts as the office suite wants them. All are Windows-1252.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/paths.h"

namespace kiv::qzcalc {

enum ValueKind { VALUE_NUMBER, VALUE_TEXT, VALUE_FORMULA, VALUE_GROUPED_NUMBER };

struct CellValue {
  ValueKind kind;
  std::string_view text;  // without leading blanks and apostrophes
  double number = 0;
};

// Leading zeros make a text. Only a call of DATE or TIME makes a formula.
CellValue Classify_Value(std::string_view text);

// Beginning with '=', and with ';' between arguments.
std::string Suite_Formula(std::string_view formula);

// Capitals for the date letters, with 'A' or 'Y' for years. False when there are none.
bool Map_Date_Letters(std::string& format, bool spanish);

// Plain letters, '-', '_' and blanks stay; accents are dropped; all else becomes '_'.
std::string Sanitize_Sheet_Name(std::string_view name);

// The sheets that a list asks for, each with a name that no other, nor one of `taken`, has.
std::vector<std::string> New_Sheet_Names(std::string_view sheetList,
                                         std::vector<std::string> taken);

// Absolute, and with the extension of the suite's own format.
fs::path Build_Calc_Save_Path(std::string_view programPath);

}  // namespace kiv::qzcalc
