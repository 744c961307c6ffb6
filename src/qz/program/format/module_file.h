// A code module: an index of ids, and the objects and procedures that it leads to.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/bytes.h"
#include "qz/program/numbers.h"

namespace kiv {

// "d0012.fed"
std::string Module_File_Name(ModuleNumber module);
// The module that a file of this name is; 0 when it is none.
ModuleNumber Module_Of_File_Name(std::string_view name);

class ModuleFile {
 public:
  // Nothing when the index is cut short.
  static std::optional<ModuleFile> Parse(std::string bytes);
  // The file that holds these stored entries.
  static std::string Assemble(const std::map<ObjectId, std::string>& entries);

  // A reader at the entry, valid as long as this is; nothing when the index lacks the id.
  std::optional<ByteReader> Find(ObjectId id) const;

 private:
  std::string bytes_;
  std::unordered_map<ObjectId, uint32_t> offsets_;
};

}  // namespace kiv
