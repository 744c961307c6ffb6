// The log lines of remote files: a title and labelled values. Titles and labels are UTF-8.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "net/remote/remote_message.h"

namespace kiv {

struct TracedValue {
  TracedValue(std::string_view name, std::string_view bytes) : label(name), text(bytes) {}
  TracedValue(std::string_view name, int64_t number) : label(name), text(std::to_string(number)) {}

  std::string_view label;
  std::string text;
};

using TracedValues = std::initializer_list<TracedValue>;

// A node's code as a value; like every value, the line shows it with its unprintable bytes escaped,
// since most of what these lines show came from another program.
std::string Traced_Code(NodeCode code);

// Under the detail letter R. An empty title goes on with the line.
void Trace_Remote(std::string_view title, TracedValues values = {});
void Trace_Remote_Message(std::string_view title, const RemoteFileMessage& message);
void Trace_Remote_Page(const RemotePageData& page);

// Whether the log is on or not.
void Log_Remote(std::string_view title, TracedValues values);

// Under any letters.
void Trace_Malformed(std::string_view what);

}  // namespace kiv
