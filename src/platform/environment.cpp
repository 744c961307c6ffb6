/*
 * Keeps the variables as UTF-8 in a vector filled from environ on first use; later changes go
 * there and not to environ. Names come in as Windows-1252 throughout, while the native functions
 * take and give values in UTF-8, and Get and Set convert around them. One mutex guards the vector;
 * it is not recursive, so Get and Set leave the locking to the native functions.
 */
#include "platform/environment.h"

#include <unistd.h>

#include <algorithm>
#include <mutex>

#include "platform/code_page.h"

namespace kiv::environment {
namespace {

// In UTF-8, so that what we merely pass on to children stays as it came.
struct Variable {
  std::string name;
  std::string value;
};

struct Table {
  Table() {
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text = *entry;
      const size_t equals = text.find('=');
      // The first '=' ends the name, so "A=b=c" gives A the value "b=c"; an entry without one is
      // dropped.
      if (equals != text.npos)
        variables.push_back({text.substr(0, equals), text.substr(equals + 1)});
    }
  }

  // The inherited environment may hold both http_proxy and HTTP_PROXY: the exact name wins.
  std::vector<Variable>::iterator Find(std::string_view name) {
    const auto exact = std::ranges::find(variables, To_Utf8(name), &Variable::name);
    if (exact != variables.end()) return exact;
    // Stored names are converted to the caller's encoding for this comparison. Where several
    // differ only in case, the earliest in the table is taken.
    return std::ranges::find_if(variables, [&](const Variable& variable) {
      return Equal_Ignoring_Case(From_Utf8(variable.name), name);
    });
  }

  std::mutex mutex;
  std::vector<Variable> variables;
};

// Never destroyed: threads and exit handlers read settings while statics are torn down.
Table& The_Table() {
  static Table& table = *new Table;
  return table;
}

}  // namespace

std::optional<std::string> Get_Native(std::string_view name) {
  Table& table = The_Table();
  const std::scoped_lock lock(table.mutex);
  const auto variable = table.Find(name);
  if (variable == table.variables.end()) return std::nullopt;
  // Copied while the lock is held, since another thread's change may move or free the string.
  return variable->value;
}

void Set_Native(std::string_view name, std::string_view value) {
  Table& table = The_Table();
  const std::scoped_lock lock(table.mutex);
  if (const auto variable = table.Find(name); variable != table.variables.end()) {
    // The stored spelling stays: setting Path where only PATH exists changes the value of PATH.
    variable->value = value;
  } else {
    table.variables.push_back({To_Utf8(name), std::string(value)});
  }
}

std::optional<std::string> Get(std::string_view name) {
  const auto value = Get_Native(name);
  if (!value) return std::nullopt;
  return From_Utf8(*value);
}

void Set(std::string_view name, std::string_view value) { Set_Native(name, To_Utf8(value)); }

void Remove(std::string_view name) {
  Table& table = The_Table();
  const std::scoped_lock lock(table.mutex);
  // Searched afresh after each erase, which invalidates the iterator, until no spelling is left;
  // otherwise removing HTTP_PROXY could leave http_proxy to answer the next Get.
  for (auto variable = table.Find(name); variable != table.variables.end();
       variable = table.Find(name)) {
    table.variables.erase(variable);
  }
}

std::vector<std::pair<std::string, std::string>> All() {
  Table& table = The_Table();
  const std::scoped_lock lock(table.mutex);
  std::vector<std::pair<std::string, std::string>> all;
  for (const auto& [name, value] : table.variables) {
    all.emplace_back(From_Utf8(name), From_Utf8(value));
  }
  return all;
}

std::vector<std::string> Native_Block() {
  Table& table = The_Table();
  const std::scoped_lock lock(table.mutex);
  std::vector<std::string> block;
  for (const auto& [name, value] : table.variables) {
    std::string& entry = block.emplace_back(name);
    entry += '=';
    entry += value;
  }
  return block;
}

}  // namespace kiv::environment
