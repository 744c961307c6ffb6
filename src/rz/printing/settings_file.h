// The record files in which an application describes its printers, formats and styles. Their
// layouts are the application's; only the numbers of the items are fixed (docs/reports.md).
#pragma once

#include <initializer_list>
#include <string>

#include "qz/program/numbers.h"

namespace kiv::rz {

// Open for as long as it lives. In a file that is missing nothing is found, and nothing is raised.
class SettingsFile {
 public:
  explicit SettingsFile(FileNumber file);
  SettingsFile(const SettingsFile&) = delete;
  SettingsFile& operator=(const SettingsFile&) = delete;
  ~SettingsFile();

  bool Find(std::initializer_list<std::string_view> names) const;
  bool First() const;
  bool Next() const;

  // Items of the record found. One that it lacks is empty or 0.
  bool Has(int item) const;
  std::string Text(int item, size_t longest) const;
  int Integer(int item) const;
  double Real(int item) const;
  bool Flag(int item) const;

 private:
  FileNumber file_;
  bool isOpen_;
};

}  // namespace kiv::rz
