// One key of the settings store, with every change written to the log.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::kivd {

class DaemonRegistry {
 public:
  // Makes the key when it is missing. A store that cannot be written is fatal.
  explicit DaemonRegistry(std::string key);

  // True when it already held that text.
  bool Set_Value(std::string_view name, std::string_view text);
  // False, leaving `text` alone, when there is no such value.
  bool Get_Value(std::string_view name, std::string& text) const;
  void Delete_Value(std::string_view name);
  void Delete_Key_Tree();

  struct Entry {
    std::string name;
    std::string text;
  };
  std::vector<Entry> Values_Like(std::string_view prefix) const;
  std::string List_Values() const;

 private:
  std::string key_;
};

}  // namespace kiv::kivd
