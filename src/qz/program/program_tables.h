// The state behind program.h, shared by the loaders and the lookups. Private to this library.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "qz/base/text_compare.h"
#include "qz/program/file_def.h"
#include "qz/program/format/number_maps.h"
#include "qz/program/message_def.h"
#include "qz/program/program_header.h"

namespace kiv {

struct GlobalVariable {
  ItemDesc item;
  uint64_t end = 0;    // of its last element
  SharedBytes record;  // null when it could not be loaded
};

struct ProgramTables {
  std::string directory;
  ProgramHeader header;
  NumberMaps maps;

  std::vector<FileDef> files;
  std::unordered_map<FileNumber, size_t> filesByNumber;
  std::map<std::string, FileNumber, LessNoCase> filesByName;
  std::vector<FileDef> reports;
  std::vector<GroupDef> groups;

  std::vector<GlobalVariable> variables;
  std::vector<GlobalVariable> messageVariables;
  std::string globalArea;
  std::array<std::string, 2> temporaryAreas;
  int currentTemporaryArea = 0;
  std::string messageArea;

  std::vector<std::optional<MessageDef>> messages;
  std::vector<uint8_t> eventFlags;
  std::unordered_map<uint16_t, std::string> sourceNames;
  std::unordered_map<std::string, ObjectId> objectIds;
};

ProgramTables& Program_Tables();

}  // namespace kiv
