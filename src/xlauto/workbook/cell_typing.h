// What a text means when it is entered into a cell.
#pragma once

#include <optional>
#include <string_view>

namespace kiv::xlauto {

// A sign, digits and a '.', with nothing but blanks around them.
std::optional<double> Entered_Number(std::string_view text);

// Begins with '=' or '+', and has none of the slips that make a spreadsheet refuse the whole file:
// open quotes or parentheses, a missing operand at either end, ';' between arguments.
bool Is_Well_Formed_Formula(std::string_view text);

// The result of "=DATE(2024,01,31)" or "=TIME(09,30,00)", for readers that do not calculate.
std::optional<double> Constant_Result(std::string_view formula);

}  // namespace kiv::xlauto
