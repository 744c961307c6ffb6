// The record store without the interpreter: declare files with the builder, then work on them
// through the file layer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "builder/builder.h"
#include "db/file_layer.h"
#include "db/record_change.h"

namespace kiv::test {

using Texts = std::vector<std::string>;

// A view or a group whose fields are given and shown as plain bytes.
struct Records {
  FileNumber file;
  ViewNumber view;

  Records(const builder::ViewHandle& handle) : file(handle.Ref().file), view(handle.Ref().space) {}

  RuntimeError Open() const { return Open_View_Or_Group(file, view).error; }
  RuntimeError Close() const { return Close_View_Or_Group(file, view); }

  // Sets the first fields.
  void Set(const Texts& values) const;
  RuntimeError Append(const Texts& values) const;
  RuntimeError Write(const Texts& values, WriteFlags flags = 0) const;
  RuntimeError Rewrite(const Texts& values) const;
  // A record for each, in its first field. Throws when one is refused.
  void Fill(const Texts& firstFields) const;

  RuntimeError Read(ReadMode mode, int32_t count = 0, LockMode lock = LockMode::Read) const {
    return Read_Record(file, view, LookupWay::View, mode, count, lock);
  }
  RuntimeError Find(std::string_view value, ReadMode mode = ReadMode::KeyEqual, int key = 1) const {
    return Read_By_Key(file, view, kKeyBase + key, mode, value);
  }
  // Walks to the record whose first field is this. Throws when there is none.
  void MoveTo(std::string_view firstField) const;
  RuntimeError Delete() const { return Delete_Record(file, view); }
  RecordPosition Position() const;

  // Up to its first zero byte.
  std::string Field(uint16_t number = 1) const;
  // That field of every record, from the first to the last.
  Texts All(uint16_t field = 1) const;
};

// Fills the file and group tables for as long as it lives, as loading the program would.
class DeclaredFiles {
 public:
  DeclaredFiles(const std::vector<builder::FileHandle>& files, std::vector<GroupDef> groups = {});
  DeclaredFiles(const DeclaredFiles&) = delete;
  DeclaredFiles& operator=(const DeclaredFiles&) = delete;
  ~DeclaredFiles() { Free_File_Tables(); }

 private:
  std::vector<FileDef> files_;
  std::vector<GroupDef> groups_;
};

}  // namespace kiv::test
