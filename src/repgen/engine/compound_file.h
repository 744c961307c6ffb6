// The container of ".xls" files.
#pragma once

#include <string>
#include <string_view>

namespace kiv::repgen {

// A compound file (version 3) that holds one stream.
std::string Compound_File(std::u16string_view streamName, std::string stream);

}  // namespace kiv::repgen
