// A view or a group opened for someone else's reading. When it ends, the program finds the file as
// it left it: open or closed, under its name, on its record and with its unsaved changes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/file_table.h"

namespace kiv {

class ServedView {
 public:
  ServedView(RecordFile& file, ViewNumber view) : file_(file), number_(view) {}
  ServedView(const ServedView&) = delete;
  ServedView& operator=(const ServedView&) = delete;
  ~ServedView();

  // A group by key value takes `groupValue` in place of its own. A `name` that is not empty is the
  // one to open, unless the file is open already; 534 when there is no such file, or it lies
  // outside both the base directory and the declared file's folder. After a failure it may be
  // called again.
  RuntimeError Open(std::string_view groupValue, std::string_view name);

  // --- Once it is open

  RecordFile& File() const { return file_; }
  RecordView& View() const { return *view_; }
  // None when the file cannot be read.
  std::optional<uint32_t> Count();
  RuntimeError Read(ReadMode mode);

 private:
  RuntimeError OpenFile(std::string_view name);
  RuntimeError OpenGroup(FileGroup& declared, std::string_view value);
  void SavePlace();
  void RestorePlace();

  struct SavedView {
    std::string record;
    uint16_t currentLength;
    uint32_t currentRecord;
  };

  RecordFile& file_;
  const ViewNumber number_;
  const std::string ownName_ = file_.Name();
  RecordView* view_ = nullptr;
  FileGroup* group_ = nullptr;
  std::optional<FileGroup> privateGroup_;
  bool holdsFile_ = false;
  bool holdsGroup_ = false;

  std::optional<RecordPosition> savedPosition_;
  std::vector<SavedView> savedViews_;
};

}  // namespace kiv
