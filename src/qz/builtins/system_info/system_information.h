// Facts about the machine, by section (docs/desktop.md). Interpreter thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "qz/builtins/system_info/info_store.h"

namespace kiv {

// Registers PEDIR_INFORMACION with the sections that need no screen, and the functions that list
// drives, printers and dial-up connections.
void Install_System_Information();

enum class Collected {
  Whole,
  Partly,   // the trace warns of it
  Nothing,  // a request for this section alone writes no record
};

struct SysInfoSection {
  std::string_view id;
  std::string_view tag;      // in the trace, after "PI-"
  std::string_view subject;  // what the trace calls it
  std::function<Collected(SysInfoTable&)> collect;
};

// The texts must be constants.
void Add_SysInfo_Section(SysInfoSection section);

// What the trace says of a section that gave some of its values, asked for alone or among all.
std::string Partial_Section_Text(const SysInfoSection& section, bool alone);

// A value that cannot be had is left out, and the trace says so.
void Trace_Missing_Value(std::string_view tag, std::string_view reason);

// `request` is a section's id or "*", and after a ':' the names of the values wanted. Answers how
// many records were written.
int Request_System_Information(std::string_view descriptionFile, std::string_view request,
                               const SysInfoFields& fields);

}  // namespace kiv
