#include "qz/builtins/system_info/info_store.h"

#include <algorithm>
#include <pugixml.hpp>

#include "db/file_layer.h"
#include "platform/code_page.h"
#include "platform/paths.h"
#include "qz/base/language.h"
#include "qz/base/text.h"
#include "qz/base/trace_log.h"

namespace kiv {
namespace {

constexpr const char* kElementTag = "information-element";
constexpr int kDeepestNesting = 32;
constexpr size_t kLongestErrorText = 260;

constexpr LocalText kNotInserted{
    "Error (Codigo={}): El registro podria no ser insertado en el archivo de memoria. "
    "(fld_nombre={}, fld_valor={})",
    "Error (Code={}): Could not insert a record in the memory file. (fld_name={}, fld_value={})",
    "Erro (Código={}): O registro não pôde ser inserido no arquivo de memória "
    "(fld_nome={}, fld_valor={})"};

// Answers what the field took.
std::string_view Fill_Field(std::span<char> field, std::string_view text) {
  text = text.substr(0, field.size());
  std::ranges::fill(field, '\0');
  std::ranges::copy(text, field.begin());
  return text;
}

bool Write_Declared(const SysInfoRecord& entry, const SysInfoTable& table,
                    const SysInfoFields& fields) {
  const SysInfoRecord* gathered = table.Find(entry.name);
  if (!gathered) return false;
  SysInfoRecord described = *gathered;
  described.description = entry.description;
  return !Failed(described.Write(fields));
}

}  // namespace

RuntimeError SysInfoRecord::Write(const SysInfoFields& fields) const {
  const std::string_view writtenName = Fill_Field(fields.name, name);
  const std::string_view writtenValue = Fill_Field(fields.value, value);
  Fill_Field(fields.kind, {&kind, 1});
  Fill_Field(fields.description, description);

  const RuntimeError error = Write_Record(fields.file, fields.view, kWriteAfterCurrent);
  if (Failed(error)) {
    const auto number = static_cast<uint16_t>(error);
    const std::string text = Localized_Format(kNotInserted, number, writtenName, writtenValue);
    Log_Error_Value(text.substr(0, kLongestErrorText), number);
  }
  return error;
}

void SysInfoTable::AddText(std::string_view name, std::string_view text) {
  records_[std::string(name)] = {std::string(name), SysInfoRecord::kText, std::string(text)};
}

void SysInfoTable::AddNumber(std::string_view name, int32_t number) {
  records_[std::string(name)] = {std::string(name), SysInfoRecord::kNumber, std::to_string(number)};
}

const SysInfoRecord* SysInfoTable::Find(std::string_view name) const {
  const auto found = records_.find(name);
  return found == records_.end() ? nullptr : &found->second;
}

void InfoCatalogue::FillEntry(SysInfoRecord& entry, pugi::xml_node field, std::string_view language,
                              int depth) {
  if (depth == kDeepestNesting) return;
  for (pugi::xml_node child : field.children()) {
    const std::string_view tag = child.name();
    if (tag == "code") {
      entry.name = From_Utf8(child.text().get());
    } else if (tag == language) {
      entry.description = From_Utf8(child.text().get());
    } else if (tag == "description-text") {
      FillEntry(entry, child, language, depth + 1);
    } else if (tag == "field") {
      auto nested = std::make_shared<SysInfoRecord>();
      FillEntry(*nested, child, language, depth + 1);
      entry.subRecord = std::move(nested);
    }
  }
}

void InfoCatalogue::AddElement(pugi::xml_node information, std::string_view id,
                               std::string_view language) {
  const pugi::xml_node element =
      information.find_child_by_attribute(kElementTag, "name", To_Utf8(id).c_str());
  for (pugi::xml_node field : element.children("field")) {
    FillEntry(entries_.emplace_back(), field, language, 0);
  }
}

void InfoCatalogue::AddAllElements(pugi::xml_node information, std::string_view language) {
  for (pugi::xml_node element : information.children(kElementTag)) {
    const pugi::xml_attribute name = element.attribute("name");
    if (!name) continue;
    elementNames_.push_back(From_Utf8(name.value()));
    AddElement(information, elementNames_.back(), language);
  }
}

bool InfoCatalogue::Load(std::string_view descriptionFile, std::string_view id,
                         std::string_view language) {
  pugi::xml_document document;
  if (!document.load_file(Native_Path(descriptionFile).c_str())) return false;
  const pugi::xml_node information = document.child("information");
  const size_t before = entries_.size();

  if (id == kAllElements) {
    AddAllElements(information, language);
  } else {
    AddElement(information, id, language);
  }
  return entries_.size() > before;
}

int Write_SysInfo_Records(const InfoCatalogue& catalogue, const SysInfoTable& table,
                          std::string_view filter, const SysInfoFields& fields) {
  const std::vector<SysInfoRecord>& entries = catalogue.Entries();
  int written = 0;
  if (filter.empty()) {
    for (const SysInfoRecord& entry : entries) written += Write_Declared(entry, table, fields);
  }
  while (!filter.empty()) {
    const std::string_view name = Copy_Until_Char(filter, ';');
    filter.remove_prefix(std::min(name.size() + 1, filter.size()));
    const auto entry = std::ranges::find(entries, name, &SysInfoRecord::name);
    if (!name.empty() && entry != entries.end()) written += Write_Declared(*entry, table, fields);
  }
  return written;
}

}  // namespace kiv
