// One record source of a block: the file view, or group, that a block definition is bound to.
//
// Reading moves the program's own view, so a pass over records holds a SavedPlace.
#pragma once

#include <optional>

#include "db/record_change.h"
#include "db/record_types.h"
#include "db/saved_records.h"
#include "kiv/grid/model/cell.h"
#include "qz/base/runtime_error.h"
#include "qz/program/object_def.h"

namespace kiv {

class GridSegment {
 public:
  // Gives the view back its position and the contents of its record buffer. These nest.
  class SavedPlace {
   public:
    explicit SavedPlace(const GridSegment& segment);
    ~SavedPlace();
    SavedPlace(const SavedPlace&) = delete;
    SavedPlace& operator=(const SavedPlace&) = delete;

   private:
    FileNumber file_;
    ViewNumber view_;
    SavedSlot slot_;
    std::optional<RecordPosition> position_;
  };

  enum class Rebinding { None, View, File };

  // Opens the view.
  explicit GridSegment(ObjectPtr definition);
  void Close();

  ObjectDef& Definition() const { return *definition_; }
  FileNumber File() const { return file_; }
  ViewNumber View() const { return view_; }
  // The number by which notices name its file.
  FileNumber RegisteredFile() const { return registeredFile_; }
  // Its records are numbered by their places, so that adding or deleting one renumbers others.
  bool IsSequential() const { return kind_ == StorageKind::Sequential; }
  bool IsConcernedBy(const RecordChange& change) const;

  // Takes on what the definition is bound to now, and answers what that changed. The first call
  // answers at least View.
  Rebinding Rebind();
  // The definition's order, unless it is the very one that was taken last.
  CodeRef TakeNewOrder();

  // The record on which the file stands, whether or not it belongs to the group.
  RecordNumber CurrentRecord() const;
  bool ShowsCurrentRecord() const;
  bool IsLastInFile(RecordNumber record) const;

  // These read, and answer false or kNoRecord when there is no such record.
  RecordNumber ReadFirst() const;
  RecordNumber ReadNext() const;
  bool SeekRecord(RecordNumber record) const;
  bool SeekInFile(RecordNumber record) const;  // also one outside the group
  bool GotoRecord(RecordNumber record) const;  // and again from its storage
  // Leaves the record buffer alone when the file stands there already.
  bool EnsureRecord(RecordNumber record) const;

  // Empty while the file is closed.
  std::span<char> RecordBuffer() const;

  int OrderPartCount() const;
  // Of the current record. May run program code.
  GridOrderKey OrderKeyText(int parts) const;

 private:
  RecordNumber RecordAfter(RuntimeError read) const;

  ObjectPtr definition_;
  FileNumber openedFile_ = 0;
  ViewNumber openedView_ = 0;
  FileNumber file_ = 0;
  FileNumber registeredFile_ = 0;
  ViewNumber view_ = 0;
  ViewNumber viewId_ = 0;  // of a group, the view underneath
  StorageKind kind_{};
  std::optional<uint32_t> viewHandle_;
  CodeRef order_;
};

}  // namespace kiv
