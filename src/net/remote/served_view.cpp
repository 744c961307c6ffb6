/*
 * Opens a view or group of a record file so that someone else can read it, and undoes that on
 * destruction. Open resolves the number, opens the file if this object does not hold it yet, and
 * then prepares the group if the number means one. Count and Read go to the group when there is
 * one and to the view otherwise, so both need a successful Open first. The two holds flags record
 * what was really opened, and the destructor gives back just that.
 */
#include "net/remote/served_view.h"

#include <algorithm>

#include "db/file_layer.h"
#include "db/isam/pair.h"
#include "db/keyed/layout.h"
#include "platform/paths.h"
#include "qz/base/start_configuration.h"

namespace kiv {

using enum RuntimeError;

namespace {

// With every ".." and symbolic link followed; empty when that cannot be done.
fs::path Resolved(const fs::path& path) {
  std::error_code error;
  return fs::weakly_canonical(fs::absolute(path, error), error);
}

bool Lies_Under(const fs::path& file, const fs::path& folder) {
  // Compares path elements, not text. For the folder /base, the file /base/a/x gives "a" and
  // passes, /base/x gives "." and passes, but /base2/x gives "../base2" and is refused.
  const fs::path way = file.parent_path().lexically_relative(folder);
  return !folder.empty() && !way.empty() && *way.begin() != "..";
}

std::vector<fs::path> Paths_Behind(const RecordFile& file, std::string_view name) {
  if (file.Kind() != StorageKind::Keyed) return {Native_Path(name)};
  // A keyed file is stored as two files, and both have to pass the folder test.
  const isam::Pair pair = Pair_Named(name);
  return {pair.data, pair.index};
}

bool May_Be_Served(const RecordFile& file, std::string_view name) {
  const std::string& base = Start_Configuration().baseDirectory;
  // An empty base directory stays an empty path, which Lies_Under refuses, so then just the
  // declared file's folder counts.
  const fs::path baseFolder = base.empty() ? fs::path() : Resolved(Native_Path(base));
  // Reads the file's present name, so the declared name must be set when this is called.
  const fs::path ownFolder = Resolved(Native_Path(file.Name())).parent_path();
  return std::ranges::all_of(Paths_Behind(file, name), [&](const fs::path& path) {
    const fs::path resolved = Resolved(path);
    return Lies_Under(resolved, baseFolder) || Lies_Under(resolved, ownFolder);
  });
}

}  // namespace

ServedView::~ServedView() {
  // The group is closed and the place restored while the file is still held; the name is put back
  // last, after the release.
  if (holdsGroup_) Close_View_Or_Group(file_.Number(), number_, Deactivation::KeepPlace);
  RestorePlace();
  if (holdsFile_) Release_File(file_.Number());
  file_.SetName(ownName_);
}

RuntimeError ServedView::Open(std::string_view groupValue, std::string_view name) {
  const ViewTarget target = Resolve_View(file_.Number(), number_);
  // A number that resolves to a view of another file is refused as unknown.
  if (target.view == nullptr || target.file != &file_) return UnknownView;
  view_ = target.view;
  // A repeated call after a group failure finds the file held and goes straight on to the group.
  if (!holdsFile_) {
    if (const RuntimeError error = OpenFile(name); Failed(error)) return error;
  }
  return target.group != nullptr ? OpenGroup(*target.group, groupValue) : None;
}

RuntimeError ServedView::OpenFile(std::string_view name) {
  if (file_.IsOpen()) {
    // The program has the file open, so its place is saved before anything moves it, and the
    // requested name is ignored.
    SavePlace();
  } else if (!name.empty()) {
    // An earlier failed attempt may have left another name here, and May_Be_Served takes the
    // permitted folder from the name.
    file_.SetName(ownName_);
    if (!May_Be_Served(file_, name)) return OpenFailed;
    file_.SetName(name);
    if (Failed(file_.StorageExists())) return OpenFailed;
  }
  const RuntimeError error = Open_File_View(file_.Number(), view_->Number(), false).error;
  holdsFile_ = !Failed(error);
  return error;
}

// Only a work file needs an activation. Any other group is just a key and a value, so a copy of
// it serves, and the program's own is not touched.
RuntimeError ServedView::OpenGroup(FileGroup& declared, std::string_view value) {
  if (declared.HasFlag(GroupDef::kWorkFile)) {
    const RuntimeError error = Open_View_Or_Group(file_.Number(), number_).error;
    holdsGroup_ = !Failed(error);
    group_ = &declared;
    return error;
  }
  // The copy takes the definition, file, view and key, but not the program's current key value.
  group_ = &privateGroup_.emplace(
      FileGroup{.def = declared.def, .file = &file_, .view = view_, .key = declared.key});
  if (declared.Mode() != GroupDef::kByKeyValue) return None;
  if (declared.key == nullptr) return UndefinedKey;
  // A value may fill the key exactly: with a key length of 8, 8 bytes pass and 9 are refused.
  if (value.size() > declared.key->length) return OutsideKeySet;
  group_->keyValue = value;
  return None;
}

void ServedView::SavePlace() {
  savedPosition_ = file_.Position(*view_);
  for (const RecordView& view : file_.Views())
    savedViews_.push_back({std::string(view.Bytes()), view.currentLength, view.currentRecord});
}

void ServedView::RestorePlace() {
  if (!file_.IsOpen()) return;
  // The position is read back first and the buffers are overwritten after it; the other way round,
  // the read could replace the unsaved changes just restored.
  if (savedPosition_) file_.ReadAtPositionWithGroups(*view_, *savedPosition_);
  for (size_t i = 0; i < savedViews_.size(); ++i) {
    RecordView& view = file_.Views()[i];
    view.Assign(savedViews_[i].record);
    view.currentLength = savedViews_[i].currentLength;
    view.currentRecord = savedViews_[i].currentRecord;
  }
}

std::optional<uint32_t> ServedView::Count() {
  return group_ != nullptr ? file_.GroupCountOrOrdinal(*group_, false)
                           : file_.CountOrOrdinal(*view_, nullptr, false);
}

RuntimeError ServedView::Read(ReadMode mode) {
  return group_ != nullptr ? file_.ReadGroup(*group_, mode) : file_.Read(*view_, mode);
}

}  // namespace kiv
