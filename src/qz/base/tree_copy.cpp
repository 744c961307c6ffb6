#include <unistd.h>

#include <set>

#include "qz/base/file_operations.h"
#include "qz/base/native_files.h"
#include "qz/base/path_names.h"
#include "qz/base/text.h"

namespace kiv {
namespace {

constexpr std::string_view kUpdateMarker = "do.copy";
constexpr WinError kCancelled{1223};

// Where a source entry goes.
using TargetRule = std::function<fs::path(const fs::path& source)>;

TargetRule Into_Directory(const fs::path& directory) {
  return [directory](const fs::path& source) {
    // An entry that differs only in letter case is the same one to a program.
    const fs::path exact = directory / source.filename();
    const fs::path caseless = Native_Path(Program_Path(exact));
    return !Own_Status_Of(exact) && Own_Status_Of(caseless) ? caseless : exact;
  };
}

TargetRule Rule_For(std::string_view target, FileOperation mode) {
  const bool renames = mode == FileOperation::Rename;
  const bool mapsNames = Has_Wildcards(File_Name_Part(target));
  if (const fs::path directory = Native_Path(target);
      !mapsNames && !renames && Leads_To_Directory(directory)) {
    return Into_Directory(directory);
  }
  return [=](const fs::path& source) {
    const std::string name =
        mapsNames ? Wildcard_Name_Map(target, Program_Name_Of(source)) : std::string(target);
    return renames ? Rename_Target(source, name) : Native_Path(name);
  };
}

class TreeCopier {
 public:
  TreeCopier(const TreeCopyOptions& options, const fs::path& target)
      : options_(options), outerTargets_{target} {}

  void Transfer(const std::vector<fs::path>& sources, const TargetRule& targetOf) {
    std::optional<fs::path> marker;
    for (const fs::path& source : sources) {
      if (source.filename() == kUpdateMarker) {
        marker = source;
      } else {
        TransferEntry(source, targetOf(source));
      }
      if (stopped_) return;
    }
    if (marker) Delete_Entry(*marker, true);
  }

  int Result() const { return stopped_ ? -tally_.Result() : tally_.Result(); }

  // For a file that the caller named itself, rather than a member of a tree.
  void FollowLinks() { followsLinks_ = true; }

 private:
  bool Moves() const { return options_.mode == FileOperation::Move; }

  void TransferEntry(const fs::path& source, const fs::path& target) {
    const bool isFolder = Is_Real_Directory(source) && options_.mode != FileOperation::Rename;
    if (isFolder && options_.recursive) {
      TransferDirectory(source, target);
    } else if (!isFolder || Moves()) {
      TransferFile(source, target);
    }
  }

  void TransferDirectory(const fs::path& source, const fs::path& target) {
    std::error_code ignored;
    // The target may lie inside the source, and must not be copied into itself without end.
    for (const fs::path& outer : outerTargets_) {
      if (fs::equivalent(source, outer, ignored)) return;
    }
    const Matches entries = Entries_Of(source);
    WinError error = entries.error;
    if (!Failed(error) && !Leads_To_Directory(target)) {
      if (!Refused(source, target, error))
        error = Outcome_Of(mkdir(target.c_str(), kNewDirectoryMode), target);
      if (!Failed(error) && options_.folderMade) options_.folderMade(target);
    }
    if (Failed(error)) return tally_.Count(error);

    outerTargets_.push_back(target);
    Transfer(entries.paths, Into_Directory(target));
    outerTargets_.pop_back();
    // This fails, as it should, while anything is left behind.
    if (Moves() && !stopped_) tally_.Note(Outcome_Of(rmdir(source.c_str()), source));
  }

  void TransferFile(const fs::path& source, const fs::path& target) {
    const std::string targetName = Program_Path(target);
    if (const WinError unsaved =
            options_.saveBackstep ? options_.saveBackstep(targetName) : WinError::None;
        Failed(unsaved)) {
      stopped_ = true;
      return tally_.Count(unsaved);
    }
    if (WinError refusal; Refused(source, target, refusal)) return tally_.Count(refusal);
    WinError outcome = WinError::None;
    TreeProgress answer = TreeProgress::GoOn;
    do {
      outcome = Operate(source, target);
      if (options_.progress) answer = options_.progress(targetName, outcome);
    } while (answer == TreeProgress::Retry);

    tally_.Count(outcome);
    stopped_ = answer == TreeProgress::Stop;
    if (stopped_) tally_.Note(kCancelled);  // a copy cut short is no success
  }

  bool Refused(const fs::path& source, const fs::path& target, WinError& refusal) {
    refusal = options_.beforeEach ? options_.beforeEach(source, target) : WinError::None;
    if (Failed(refusal)) stopped_ = true;
    return Failed(refusal);
  }

  WinError Operate(const fs::path& source, const fs::path& target) {
    if (options_.mode == FileOperation::Copy) {
      return Copy_Entry(followsLinks_ ? Followed(source) : source, target, options_.clear);
    }
    if (!Moves()) return Rename_Entry(source, target);
    // Two sources moved onto one name would leave only the second.
    if (movedTo_.contains(target)) return WinError::AlreadyExists;
    const WinError outcome = Move_Entry(source, target, options_.clear);
    if (!Failed(outcome)) movedTo_.insert(target);
    return outcome;
  }

  const TreeCopyOptions& options_;
  Tally tally_;
  std::vector<fs::path> outerTargets_;
  std::set<fs::path> movedTo_;
  bool followsLinks_ = false;
  bool stopped_ = false;
};

}  // namespace

int Tree_Copy(std::string_view source, std::string_view target, const TreeCopyOptions& options) {
  source = Trim_Right(source);
  target = Trim_Right(target);
  if (source.empty() || target.empty() || options.mode < FileOperation::Copy ||
      options.mode > FileOperation::Rename) {
    return Number_Of(WinError::InvalidParameter);
  }
  const bool isPattern = Has_Wildcards(File_Name_Part(source));
  const fs::path named = Native_Path(source);
  const bool isFolder =
      !isPattern && options.mode != FileOperation::Rename && Leads_To_Directory(named);
  const Matches matches = isFolder ? Entries_Of(named) : Find_Matches(source);
  if (Failed(matches.error)) return Number_Of(matches.error);

  TreeCopier copier(options, Native_Path(Has_Wildcards(target) ? Dir_Prefix(target) : target));
  if (!isPattern && !isFolder) copier.FollowLinks();
  copier.Transfer(matches.paths, Rule_For(target, options.mode));
  return copier.Result();
}

}  // namespace kiv
