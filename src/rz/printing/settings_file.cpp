/*
 * Wraps one record file for reading by item number: the constructor opens its view, Find, First or
 * Next selects a record, and the item readers then take values from it. The object holds no record
 * itself, as the file layer keeps the current one.
 */
#include "rz/printing/settings_file.h"

#include "db/file_layer.h"
#include "db/file_table.h"
#include "qz/base/text.h"
#include "qz/interpreter/evaluate.h"
#include "qz/interpreter/style_file.h"
#include "qz/interpreter/walks.h"
#include "qz/values/conversion.h"

namespace kiv::rz {
namespace {

constexpr ViewNumber kView = 1;

}  // namespace

SettingsFile::SettingsFile(FileNumber file)
    : file_(file), isOpen_(file != 0 && !Failed(Open_File_View(file, kView).error)) {}

SettingsFile::~SettingsFile() {
  if (isOpen_) Release_File(file_);
}

bool SettingsFile::Find(std::initializer_list<std::string_view> names) const {
  return isOpen_ && Read_Named_Record(file_, names);
}

bool SettingsFile::First() const { return isOpen_ && Walk_Goes_On(Read_First(file_, kView)); }

bool SettingsFile::Next() const { return isOpen_ && Walk_Goes_On(Read_Next(file_, kView)); }

bool SettingsFile::Has(int item) const { return Get_Field_Desc(file_, kView, item) != nullptr; }

std::string SettingsFile::Text(int item, size_t longest) const {
  const Value text = Read_Field_As(ValueType::Text, file_, kView, item).value;
  // The text is cut before it is trimmed: with a limit of 4, "AB  CD" gives "AB".
  return std::string(Trim_Right(text.Text().substr(0, longest)));
}

int SettingsFile::Integer(int item) const { return Read_Field_Short(file_, kView, item).value; }

double SettingsFile::Real(int item) const {
  const Evaluated<Value> number = Read_Field_As(ValueType::Double, file_, kView, item);
  // An item that cannot be read as a number counts as 0.
  return number ? Load_Floating(number.value.bytes, ValueType::Double) : 0;
}

bool SettingsFile::Flag(int item) const { return Upper_Copy(Text(item, 1)) == "S"; }

}  // namespace kiv::rz
