// Locks a finished PDF document with a password. Kept apart from the rest of the engine because
// libqpdf's headers are compiled in a language mode of their own (see CMakeLists.txt).
#pragma once

#include <string>
#include <string_view>

namespace kiv::repgen {

// The same document, encrypted so that `password` opens it with every permission. Throws
// std::exception when the document cannot be read.
std::string Encrypted_Pdf(std::string_view document, const std::string& password);

}  // namespace kiv::repgen
