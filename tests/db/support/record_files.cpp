/*
 * Moves texts in and out of a view's record buffer, so that tests can work on files without
 * running a program. Setting fills the buffer, and the storing calls then take the record from it;
 * a read moves the view, and its fields are taken from the buffer again. The file tables must be
 * filled first, by a DeclaredFiles that lives as long as they are used.
 */
#include "db/support/record_files.h"

#include <algorithm>
#include <stdexcept>

namespace kiv::test {
namespace {

std::span<char> Field_Bytes(const Records& records, uint16_t number) {
  const RecordView* view = Get_View(records.file, records.view);
  if (view == nullptr || view->record.empty()) throw std::logic_error("the view is not open");
  // Numbers start at 1; 0 or one past the last field makes at() throw.
  const ItemDesc& field = view->def.fields.at(number - 1);
  return view->record.subspan(field.offset, field.length);
}

}  // namespace

void Records::Set(const Texts& values) const {
  uint16_t number = 0;
  for (const std::string& value : values) {
    const std::span<char> field = Field_Bytes(*this, ++number);
    std::ranges::fill(field, '\0');
    // A longer value is cut to the field, and one that fills it has no zero byte after it. Fields
    // past the last value given keep what they held.
    value.copy(field.data(), field.size());
  }
}

RuntimeError Records::Append(const Texts& values) const {
  Set(values);
  return Append_Record(file, view);
}

RuntimeError Records::Write(const Texts& values, WriteFlags flags) const {
  Set(values);
  return Write_Record(file, view, flags);
}

RuntimeError Records::Rewrite(const Texts& values) const {
  Set(values);
  return Rewrite_Record(file, view);
}

void Records::Fill(const Texts& firstFields) const {
  for (const std::string& value : firstFields) {
    if (Failed(Append({value}))) throw std::runtime_error("refused: " + value);
  }
}

void Records::MoveTo(std::string_view firstField) const {
  for (ReadMode mode = ReadMode::First; !Failed(Read(mode)); mode = ReadMode::Next) {
    if (Field() == firstField) return;
  }
  throw std::runtime_error("no record " + std::string(firstField));
}

RecordPosition Records::Position() const {
  RecordPosition position;
  Get_Position(file, view, position);
  return position;
}

std::string Records::Field(uint16_t number) const {
  const std::span<char> field = Field_Bytes(*this, number);
  return {field.begin(), std::ranges::find(field, '\0')};
}

Texts Records::All(uint16_t field) const {
  Texts values;
  // The walk ends at the first read that fails, for whatever reason, and leaves the view moved.
  for (ReadMode mode = ReadMode::First; !Failed(Read(mode)); mode = ReadMode::Next)
    values.push_back(Field(field));
  return values;
}

DeclaredFiles::DeclaredFiles(const std::vector<builder::FileHandle>& files,
                             std::vector<GroupDef> groups)
    : groups_(std::move(groups)) {
  for (const builder::FileHandle& handle : files) {
    FileDef& file = files_.emplace_back(handle.Def());
    file.storage->name = file.externalName;
    file.storage->openFlags = file.flags | kOpenRead | kOpenWrite | kOpenCreate;
  }
  // Done after the loop, when the vector is complete: adding to it can move the definitions.
  Init_File_Table(files_);
  Set_Group_Table(groups_);
}

}  // namespace kiv::test
