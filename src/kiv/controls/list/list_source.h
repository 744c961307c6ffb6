// Produces a list's entries from its compiled definition: literal entries, and one for each record
// of a view. It runs program code, and leaves the views as it found them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kiv/controls/list/list_item.h"
#include "qz/program/code_ref.h"

namespace kiv {

struct ListRequest {
  // Only the values that begin so. A view is then searched by its key.
  std::optional<std::string> filter;
  bool skipsRecords = false;
  bool uniqueValues = false;
  bool takesHeader = false;  // else the header entry is one like any other
};

struct ProducedList {
  std::vector<ListItem> entries;
  std::optional<ListItem> header;
  bool skippedRecords = false;
  bool hasStoredValues = false;  // in the definition, whatever was produced
};

// None when a view cannot be opened.
std::optional<ProducedList> Produce_List(CodeRef definition, const ListRequest& request);

}  // namespace kiv
