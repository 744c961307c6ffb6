// The values that one run of the system-information function gathers, and the catalogue that says
// which of them the program gets. Interpreter thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qz/base/runtime_error.h"
#include "qz/program/numbers.h"

namespace pugi {
class xml_node;
}

namespace kiv {

// Where a value goes: fields of the view's record buffer. The description may be empty.
struct SysInfoFields {
  FileNumber file = 0;
  ViewNumber view = 0;
  std::span<char> name;
  std::span<char> value;
  std::span<char> kind;
  std::span<char> description;
};

struct SysInfoRecord {
  static constexpr char kText = 'a';
  static constexpr char kNumber = 'n';

  std::string name;
  char kind = kText;
  std::string value;
  std::string description;
  std::shared_ptr<const SysInfoRecord> subRecord;  // only in a catalogue

  // Adds it to the file; a failure is also logged.
  RuntimeError Write(const SysInfoFields& fields) const;
};

class SysInfoTable {
 public:
  // Both replace an earlier value of that name.
  void AddText(std::string_view name, std::string_view text);
  void AddNumber(std::string_view name, int32_t number);

  // Null when there is none.
  const SysInfoRecord* Find(std::string_view name) const;

 private:
  std::map<std::string, SysInfoRecord, std::less<>> records_;
};

// What an XML description file declares:
//
//   <information><information-element name="memoria">
//     <field><code>total</code><description-text><english>Installed</english></description-text>
class InfoCatalogue {
 public:
  static constexpr std::string_view kAllElements = "*";

  // `language` is the name of the children that hold the descriptions, such as "spanish". False
  // when the file cannot be loaded or declares no field for the id.
  bool Load(std::string_view descriptionFile, std::string_view id, std::string_view language);

  const std::vector<SysInfoRecord>& Entries() const { return entries_; }
  // Filled only by kAllElements.
  const std::vector<std::string>& ElementNames() const { return elementNames_; }

 private:
  // Only the first element of that name counts.
  void AddElement(pugi::xml_node information, std::string_view id, std::string_view language);
  void AddAllElements(pugi::xml_node information, std::string_view language);
  static void FillEntry(SysInfoRecord& entry, pugi::xml_node field, std::string_view language,
                        int depth);

  std::vector<SysInfoRecord> entries_;
  std::vector<std::string> elementNames_;
};

// Writes the values that are both declared and gathered: all in the catalogue's order, or those
// that `filter` names, separated by ';', in its order. Answers how many were written.
int Write_SysInfo_Records(const InfoCatalogue& catalogue, const SysInfoTable& table,
                          std::string_view filter, const SysInfoFields& fields);

}  // namespace kiv
