/*
 * Owns the program's file and group objects and turns numbers into them. Init_File_Table and
 * Set_Group_Table fill the tables from the definitions, and Get_File then notes the number asked
 * for, which Last_Storage_Error later relies on. Resolve_View builds on it to tell own views,
 * aliases and groups apart; an inactive group is bound again to its file, view and key at each
 * lookup. Redirection changes what a number names but not who owns the object. Free_File_Tables
 * ends the life of all of them, so pointers from earlier lookups must not be used after it.
 */
#include "db/file_table.h"

#include "db/groups/active_groups.h"
#include "db/keyed/switches.h"
#include "qz/base/log_hooks.h"
#include "qz/base/trace_position.h"

namespace kiv {
namespace {

// Objects by number: those that were declared under it, and those that it names after redirection.
template <typename Object>
class NumberTable {
 public:
  void Declare(size_t number, Object& object) {
    // Numbers may leave gaps: declaring 5 in an empty table makes entries 0 to 5, and 0 to 4
    // answer null.
    if (number >= entries_.size()) entries_.resize(number + 1);
    entries_[number] = {&object, &object};
  }

  Object* Current(size_t number) const {
    return number < entries_.size() ? entries_[number].current : nullptr;
  }

  // Takes the object declared under `other`, not the one it names now, so two calls can swap a
  // pair: after 1 to 2 and 2 to 1, each number names the other's object. Redirecting a number to
  // itself restores it. If either number is unknown, nothing changes.
  void Redirect(size_t number, size_t other) {
    if (Current(number) != nullptr && Current(other) != nullptr)
      entries_[number].current = entries_[other].declared;
  }

 private:
  struct Entry {
    Object* declared = nullptr;
    Object* current = nullptr;
  };

  std::vector<Entry> entries_;
};

// The vectors own the objects through pointers, so an object stays at its address when a vector
// grows; the number tables hold plain pointers to them.
struct FileTables {
  std::vector<std::unique_ptr<RecordFile>> files;
  std::vector<std::unique_ptr<FileGroup>> groups;
  NumberTable<RecordFile> fileNumbers;
  // Indexed by the number less the base, so group 31004 is entry 4.
  NumberTable<FileGroup> groupNumbers;  // from kGroupBase
};

// Never destroyed: a fatal exit must not run the storages' destructors under the code that called
// it.
FileTables& tables = *new FileTables;

bool Is_Alias_Number(ViewNumber view) { return view >= kAliasViewBase && view < kKeyBase; }

RecordView* Own_Or_Alias_View(RecordFile& file, ViewNumber view) {
  if (!Is_Alias_Number(view)) return file.View(view);
  const int alias = view - kAliasViewBase;
  const std::vector<uint16_t>& targets = file.Def().aliasViews;
  // Alias 20001 has index 1, so it needs at least two open references and a second entry in the
  // file's alias list.
  return alias < file.OpenCount() && alias < std::ssize(targets) ? file.View(targets[alias])
                                                                 : nullptr;
}

// Looked up anew each time, so that a group follows the redirection of its file.
void Bind_Group(FileGroup& group) {
  const GroupDef& def = group.def;
  const bool hasKey = group.HasFlag(GroupDef::kByKeyValue | GroupDef::kInKeyOrder);
  // Looked up before the file because both lookups set the current file number, and error texts
  // should end up naming the group's own file.
  group.key = hasKey ? Get_Key_Def(def.keyFile, def.key) : nullptr;
  group.file = Get_File(def.file);
  group.view = group.file != nullptr ? Own_Or_Alias_View(*group.file, def.view) : nullptr;
}

int Take_Storage_Error(FileNumber number) {
  // Goes to the table directly, because Get_File would change the current file number while an
  // error is being reported.
  RecordFile* file = tables.fileNumbers.Current(number);
  return file != nullptr && file->GetStorage() != nullptr ? file->GetStorage()->TakeLastError() : 0;
}

std::string Take_Storage_Reason(FileNumber number) {
  RecordFile* file = tables.fileNumbers.Current(number);
  return file != nullptr && file->GetStorage() != nullptr ? file->GetStorage()->TakeLastReason()
                                                          : std::string();
}

}  // namespace

void Init_File_Table(std::span<const FileDef> files) {
  Keyed_Engine_Start();
  for (const FileDef& definition : files) {
    // A definition without a number or a storage record gets no object, so its number is answered
    // with null.
    if (definition.number == 0 || !definition.storage) continue;
    tables.files.push_back(std::make_unique<RecordFile>(definition));
    tables.fileNumbers.Declare(definition.number, *tables.files.back());
  }
  Connect_File_Table_To_Log();
}

void Connect_File_Table_To_Log() {
  // The hooks consult the tables when they are called, so they may be connected before the tables
  // are filled.
  Log_Hooks().takeStorageError = Take_Storage_Error;
  Log_Hooks().takeStorageReason = Take_Storage_Reason;
  Log_Hooks().fileName = [](FileNumber number) -> std::optional<std::string> {
    const RecordFile* file = tables.fileNumbers.Current(number);
    return file != nullptr ? std::optional(file->Name()) : std::nullopt;
  };
}

void Set_Group_Table(std::span<const GroupDef> groups) {
  uint16_t tableIndex = 0;
  for (const GroupDef& definition : groups) {
    // Counts from 1 and includes definitions that are skipped below, so the index is the place in
    // the program's own table. If the second of three is skipped, the others get 1 and 3.
    ++tableIndex;
    if (definition.number < kGroupBase) continue;
    tables.groups.push_back(std::make_unique<FileGroup>(FileGroup{definition, tableIndex}));
    tables.groupNumbers.Declare(definition.number - kGroupBase, *tables.groups.back());
  }
}

void Free_File_Tables() {
  // Groups go first, while their files are still open, since ending one may rewrite its file. The
  // loop ends because a forced deactivation removes the group from the list whatever its count.
  while (!Active_Groups().empty()) {
    FileGroup& group = *Active_Groups().back();
    group.file->DeactivateGroup(group, Deactivation::Forced);
  }
  for (const auto& file : tables.files) {
    if (file->IsOpen()) file->Close();
  }
  // Frees the objects but keeps the holder itself. It comes before the engine is stopped, so the
  // files are destroyed while the engine still runs.
  tables = {};
  Keyed_Engine_Stop();
}

std::span<const std::unique_ptr<RecordFile>> Declared_Files() { return tables.files; }

RecordFile* Get_File(FileNumber file) {
  // Noted before the lookup, so an error text can name a number for which there is no file.
  Set_Current_File_Number(file);
  return tables.fileNumbers.Current(file);
}

RecordView* Get_View(FileNumber file, ViewNumber view) { return Resolve_View(file, view).view; }

// The file must exist, but the group is found by its own number alone and may belong to a
// different file.
FileGroup* Get_Group(FileNumber file, ViewNumber group) {
  if (Get_File(file) == nullptr || group < kGroupBase) return nullptr;
  FileGroup* found = tables.groupNumbers.Current(group - kGroupBase);
  // An active group keeps the file, view and key that it was activated with, even if its file
  // number is redirected meanwhile.
  if (found != nullptr && !found->active) Bind_Group(*found);
  return found;
}

ViewTarget Resolve_View(FileNumber file, ViewNumber view) {
  if (view >= kGroupBase) {
    FileGroup* group = Get_Group(file, view);
    // The group's file replaces the one asked for, so callers must go on with `target.file`. An
    // unknown group still gives the file, with a null view.
    return group != nullptr ? ViewTarget{group->file, group->view, group}
                            : ViewTarget{Get_File(file)};
  }
  RecordFile* found = Get_File(file);
  if (found == nullptr) return {};
  return {found, Own_Or_Alias_View(*found, view), nullptr, Is_Alias_Number(view)};
}

const KeyDef* Get_Key_Def(FileNumber file, ViewNumber key) {
  const RecordFile* found = Get_File(file);
  // Keys count from 1 within a file: 30001 is Key(1), and the base number itself names none.
  return found != nullptr && key > kKeyBase ? found->Def().Key(key - kKeyBase) : nullptr;
}

const ItemDesc* Get_Field_Desc(FileNumber file, ViewNumber view, uint16_t field) {
  const RecordView* found = Get_View(file, view);
  return found != nullptr ? found->def.Field(field) : nullptr;
}

RuntimeError Get_View_Record(FileNumber file, ViewNumber view, std::span<char>& record) {
  const ViewTarget target = Resolve_View(file, view);
  if (target.file == nullptr) return RuntimeError::UndeclaredFile;
  if (!target.file->IsOpen()) return RuntimeError::FileNotOpen;
  if (target.view == nullptr) return RuntimeError::UnknownView;
  // Refers to the view's own buffer, so later reads show through it. On failure the caller's span
  // is left as it was.
  record = target.view->record;
  return RuntimeError::None;
}

uint32_t View_Handle(FileNumber file, ViewNumber view) {
  constexpr uint32_t kHandlesPerFile = 100;
  const ViewTarget target = Resolve_View(file, view);
  if (target.view == nullptr) return 0;
  // View 3 of file 12 gives 1203. A group gives its activation stamp instead, so what was built
  // for an earlier activation can be told from the present one.
  return target.group != nullptr ? target.group->activationStamp : file * kHandlesPerFile + view;
}

int Open_Count(FileNumber file, ViewNumber view) {
  const ViewTarget target = Resolve_View(file, view);
  if (target.view == nullptr) return 0;
  return target.group != nullptr ? target.group->activationCount : target.file->OpenCount();
}

RecordFile* Find_File_By_Code(uint16_t code, FileSearch search, FileNumber wanted) {
  constexpr int kReachAboveWanted = 2;
  for (const auto& declared : tables.files) {
    // Walks the numbers in order of declaration but looks at the object each one names now, so
    // redirection counts. With a `wanted` of 10, objects numbered up to 12 are accepted.
    RecordFile* file = tables.fileNumbers.Current(declared->Number());
    const bool qualifies =
        file->Def().fileCode == code && (search == FileSearch::All || file->IsPublished());
    if (qualifies && (wanted == 0 || file->Number() <= wanted + kReachAboveWanted)) return file;
  }
  return nullptr;
}

void Redirect_File(FileNumber file, FileNumber other) { tables.fileNumbers.Redirect(file, other); }

void Redirect_File_And_Group(FileNumber file, FileNumber other, ViewNumber group,
                             ViewNumber otherGroup) {
  Redirect_File(file, other);
  if (group >= kGroupBase && otherGroup >= kGroupBase) {
    tables.groupNumbers.Redirect(group - kGroupBase, otherGroup - kGroupBase);
  }
}

// Asks the file whose number went through Get_File last, so a lookup in between changes which file
// answers.
int Last_Storage_Error() { return Take_Storage_Error(Get_Current_File_Number()); }

}  // namespace kiv
