// A first template for a report: a band for each of its bands, and a view for each field.
#pragma once

#include "repgen/description.h"

namespace kiv::repgen {

// The file's bytes.
std::string Write_Fr3_Template(DescriptionRecord description);

}  // namespace kiv::repgen
