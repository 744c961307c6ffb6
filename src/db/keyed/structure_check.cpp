#include "db/keyed/structure_check.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "db/keyed/switches.h"
#include "qz/base/language.h"
#include "qz/base/trace_log.h"

namespace kiv {
namespace {

// An unknown file is taken for a declared one while fewer than one field in this many differs.
constexpr int kFieldsPerDifference = 6;

constexpr LocalText kOtherRecordLength{
    "Ctree-Error. Archivo  <{}>  con registro de diferente longitud (nueva= {},  antigua= {})",
    "Ctree-Error. File  <{}>  with record of different length (new= {},  old= {})",
    "Ctree-Error. Arquivo  <{}>  com registro de tamanho diferente (novo= {},  antigo= {})"};
constexpr LocalText kOtherFieldLength{
    "Ctree-Error. Archivo  <{}>  con diferente longitud en el campo  {}  (nueva= {} , antigua= {})",
    "Ctree-Error. File  <{}>  with different length in the field  {}  (new= {} , old= {})",
    "Ctree-Error. Arquivo  <{}>  com tamanho diferente no campo  {}  (novo= {} , antigo= {})"};
constexpr LocalText kOtherPlace{
    "Ctree-Error. Archivo  <{}>  con el campo  {}  en otro lugar (nuevo= {} , antiguo= {})",
    "Ctree-Error. File  <{}>  with the field  {}  in another place (new= {} , old= {})",
    "Ctree-Error. Arquivo  <{}>  com o campo  {}  em outro lugar (novo= {} , antigo= {})"};
constexpr LocalText kNewField{"Ctree-Aviso. Archivo  <{}>  con nuevo campo  {}",
                              "Ctree-Warning. File  <{}>  with new field  {}",
                              "Ctree-Notice. Arquivo  <{}>  com novo campo  {}"};
constexpr LocalText kDeletedField{"Ctree-Aviso. Archivo  <{}>  con campo borrado <{}>",
                                  "Ctree-Warning. File  <{}>  with deleted field  <{}>",
                                  "Ctree-Notice. Arquivo  <{}>  com campo apagado <{}>"};

uint64_t Total_Length(const isam::FieldTable& fields) {
  uint64_t total = 0;
  for (const isam::Field& field : fields) total += field.length;
  return total;
}

const isam::Field* Find_Stored_Field(const isam::FieldTable& fields, const std::string& name) {
  const auto found = std::ranges::find(fields, name, &isam::Field::name);
  return found != fields.end() ? &*found : nullptr;
}

void Report_Difference(const std::string& text, uint16_t code = 0) {
  if (!Keyed_Switches().identifying) Log_Error(text, code);
}

// A field of another length counts from both sides.
int Count_Differences(std::string_view fileName, const isam::FieldTable& stored,
                      const isam::FieldTable& declared) {
  int differences = 0;
  for (const isam::Field& field : declared) {
    const isam::Field* old = Find_Stored_Field(stored, field.name);
    if (old != nullptr && old->length == field.length) continue;
    ++differences;
    Report_Difference(old != nullptr ? Localized_Format(kOtherFieldLength, fileName, field.name,
                                                        field.length, old->length)
                                     : Localized_Format(kNewField, fileName, field.name));
  }
  for (const isam::Field& old : stored) {
    const isam::Field* field = Find_Stored_Field(declared, old.name);
    if (field == nullptr || field->length != old.length) ++differences;
    if (field == nullptr) Report_Difference(Localized_Format(kDeletedField, fileName, old.name));
  }
  return differences;
}

// Where each field begins in a record laid out as the table lists it.
std::vector<uint64_t> Offsets(const isam::FieldTable& fields) {
  std::vector<uint64_t> offsets;
  uint64_t offset = 0;
  for (const isam::Field& field : fields) {
    offsets.push_back(offset);
    offset += field.length;
  }
  return offsets;
}

// A field that both tables name is read from the wrong bytes when it begins elsewhere, or when its
// length differs and the stored record goes on after it: the bytes of the next field would be read
// into it, or its own into the next. Fields added or dropped at the end, renamed, or a last field
// grown or cut, are read where they were written. The texts that tell of each one misread.
std::vector<std::string> Misread_Fields(std::string_view fileName, const isam::FieldTable& stored,
                                        const isam::FieldTable& declared) {
  const std::vector<uint64_t> storedAt = Offsets(stored);
  const std::vector<uint64_t> declaredAt = Offsets(declared);
  std::vector<std::string> misread;
  for (size_t i = 0; i < declared.size(); ++i) {
    const isam::Field& field = declared[i];
    // A name given to several fields, as to fillers, pairs them in their order.
    const auto sameName = [&](const isam::Field& other) { return other.name == field.name; };
    const auto before = std::count_if(declared.begin(), declared.begin() + i, sameName);
    auto old = std::find_if(stored.begin(), stored.end(), sameName);
    for (auto k = before; k > 0 && old != stored.end(); --k)
      old = std::find_if(old + 1, stored.end(), sameName);
    if (old == stored.end()) continue;
    const size_t j = static_cast<size_t>(old - stored.begin());
    const bool bothLast = i + 1 == declared.size() && j + 1 == stored.size();
    if (old->length != field.length && !bothLast) {
      misread.push_back(
          Localized_Format(kOtherFieldLength, fileName, field.name, field.length, old->length));
    } else if (storedAt[j] != declaredAt[i]) {
      misread.push_back(
          Localized_Format(kOtherPlace, fileName, field.name, declaredAt[i], storedAt[j]));
    }
  }
  return misread;
}

}  // namespace

int Check_Structure(std::string_view fileName, const isam::FieldTable& stored,
                    const isam::FieldTable& declared) {
  KeyedSwitches& switches = Keyed_Switches();
  if (!switches.checkStructure) {
    if (stored.empty()) return 0;
    const std::vector<std::string> misread = Misread_Fields(fileName, stored, declared);
    if (!misread.empty() && Total_Length(stored) != Total_Length(declared))
      Report_Difference(Localized_Format(kOtherRecordLength, fileName, Total_Length(declared),
                                         Total_Length(stored)),
                        1);
    for (const std::string& text : misread) Report_Difference(text);
    return static_cast<int>(misread.size());
  }
  if (stored.empty()) return std::exchange(switches.identifying, false) ? -1 : 0;
  if (Total_Length(stored) == Total_Length(declared)) return 0;

  Report_Difference(
      Localized_Format(kOtherRecordLength, fileName, Total_Length(declared), Total_Length(stored)),
      1);
  const int differences = Count_Differences(fileName, stored, declared);
  return switches.identifying && differences < std::ssize(declared) / kFieldsPerDifference
             ? 0
             : differences;
}

}  // namespace kiv
