#include "db/keyed/structure_check.h"

#include <algorithm>
#include <utility>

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

}  // namespace

int Check_Structure(std::string_view fileName, const isam::FieldTable& stored,
                    const isam::FieldTable& declared) {
  KeyedSwitches& switches = Keyed_Switches();
  if (!switches.checkStructure) return 0;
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
