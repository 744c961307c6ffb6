// What the first stage does when its body cannot be loaded: the program's own log gets the line
// that the body would have written, and a desktop user sees a box, so that a start from a shortcut
// does not fail without a word. Only the C library is used, as in the rest of the stage.
#pragma once

#include <string>
#include <string_view>

namespace kiv::loader {

// Empty when the body's file holds every byte that its headers name; a body cut short would
// otherwise end the loading with SIGBUS rather than an error. A missing file is left to the
// loader, which says so.
std::string Why_Body_Is_Not_Whole(const char* path);

// `body` is the body's file name, such as runkiv.so; `reason` what the loader said.
void Report_Body_Failure(int argc, char** argv, std::string_view body, std::string_view reason);

}  // namespace kiv::loader
