#include "db/isam/pair.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "db/isam/commit.h"
#include "db/isam/database.h"
#include "db/isam/holders.h"
#include "db/isam/key_order.h"
#include "db/isam/marker.h"
#include "db/isam/schema.h"
#include "db/isam/survey.h"
#include "platform/file.h"
#include "qz/base/native_files.h"
#include "qz/base/trace_log.h"

namespace kiv::isam {
namespace {

constexpr uint32_t kRecordsBetweenIdleCalls = 4096;

std::function<void()> idleHook;

bool Exists(const fs::path& path) { return access(path.c_str(), F_OK) == 0; }

bool Remove(const fs::path& path) { return unlink(path.c_str()) == 0 || errno == ENOENT; }

// SQLite tries a file that it cannot make once more for reading, and keeps only why that failed,
// which is that the file is not there: a full disk, or a folder that may only be read, would pass
// for a missing file. The system says why here, and SQLite makes the file itself.
bool Can_Be_Made(const fs::path& path) {
  if (const int why = Why_No_File_Made(path); why != 0) {
    Note_Failure_Reason(why);
    return false;
  }
  return true;
}

fs::path Journal_Of(const fs::path& data) { return fs::path(data) += "-journal"; }

// Whether the new name of the data file has reached the disk: one that has not may be gone after a
// power cut, with all that was written to the file, so its making is no success. The log says why.
bool Name_Synced(const fs::path& data) {
  const WinError error = Sync_Folder_Of(fs::absolute(data));
  if (!Failed(error)) return true;
  Log_Force_Line(fmt::format("Keyed file {}: its folder could not be synced once the file had its "
                             "name (system error {}), so a power cut may take the file back",
                             Program_Path(fs::absolute(data)), Number_Of(error)),
                 "QXC");
  return false;
}

template <typename Work>
Code Attempt(Work work) {
  try {
    work();
    return Code::Ok;
  } catch (const Failure& failure) {
    return failure.code;
  }
}

void Write_Empty_Data_File(const fs::path& path, const Definition& definition,
                           const Description& description, Sharing sharing) {
  Database database(path, Database::IfMissing::Create);
  if (sharing == Sharing::Scratch) database.Execute("PRAGMA synchronous = OFF");
  // The largest pages: a commit costs several system calls and a write to the disk for each page
  // that it has changed, and changes scattered over a file touch most of its pages whatever their
  // size.
  database.Execute("PRAGMA page_size = 65536; PRAGMA journal_mode = OFF; BEGIN");
  Create_Schema(database);
  Save_Property(database, Property::Definition, Encode(definition));
  if (!description.fields.empty())
    Save_Property(database, Property::FieldTable, Encode(description.fields));
  if (!description.headerSetting.empty())
    Save_Property(database, Property::HeaderSetting, description.headerSetting);
  int number = static_cast<int>(Property::FirstResource);
  for (const std::string& resource : description.resources) {
    Save_Property(database, static_cast<Property>(number++), resource);
  }
  database.Execute("COMMIT");
}

// Fills the entries in, and answers what the records say the counters are.
Counters Derive_Entries(Database& database, const Definition& definition) {
  Counters found;
  Query records = database.Prepare("SELECT serial, bytes FROM records");
  while (records.Step()) {
    const auto serial = static_cast<uint32_t>(records.Integer(0));
    int number = 0;
    for (const Index& index : definition.indexes) {
      ++number;
      if (index.IsBySerial()) continue;
      if (!Insert_Entry(database, number, Key_Of_Record(index, records.Bytes(1), serial), serial)) {
        throw Failure{Code::DuplicateKey};
      }
    }
    found.lastSerial = serial;
    if (++found.records % kRecordsBetweenIdleCalls == 0) Run_Idle_Hook();
  }
  return found;
}

Damage Damage_Of(const Survey& survey) {
  return {.readable = survey.withEntries,
          .held = survey.held,
          .entries = survey.entries,
          .lostEntries = survey.lostEntries};
}

void Rebuild_Entries(Database& database, const Definition& definition) {
  database.Execute("PRAGMA synchronous = EXTRA; BEGIN EXCLUSIVE");
  database.Execute("DELETE FROM entries");
  Counters counters = Derive_Entries(database, definition);
  counters.lastSerial = std::max(counters.lastSerial, Load_Counters(database).lastSerial);
  Save_Counters(database, counters);
  Save_Property(database, Property::Definition, Encode(definition));
  database.Execute("COMMIT");
}

// The records and properties of `old`, whose entries cannot all be read, in a new file with entries
// derived under `definition`. The new file has sums, as every file made anew.
void Write_Fresh_Data_File(Database& old, const fs::path& draft, const Definition& definition) {
  Database fresh(draft, Database::IfMissing::Create);
  fresh.Execute(
      "PRAGMA page_size = 65536; PRAGMA journal_mode = OFF; PRAGMA cache_size = -65536; BEGIN");
  Create_Schema(fresh);
  {
    Query properties = old.Prepare("SELECT number, bytes FROM properties");
    while (properties.Step()) {
      Save_Property(fresh, static_cast<Property>(properties.Integer(0)), properties.Bytes(1));
    }
  }
  Save_Property(fresh, Property::Definition, Encode(definition));
  {
    Query records = old.Prepare("SELECT serial, bytes FROM records");
    while (records.Step()) {
      fresh.Change("INSERT INTO records VALUES(?, ?)", records.Integer(0), records.Bytes(1));
    }
  }
  Counters counters = Derive_Entries(fresh, definition);
  counters.lastSerial = std::max(counters.lastSerial, Load_Counters(old).lastSerial);
  Save_Counters(fresh, counters);
  fresh.Execute("COMMIT");
}

// The damaged file is kept aside first: nothing replaces what could not be kept.
void Replace_With_Fresh(const Pair& pair, const fs::path& draft, Damage& found) {
  found.copy = Keep_Damaged_Copy(pair.data);
  if (Failed(found.copy.error)) {
    Remove(draft);
    throw Failure{Code::DataDamaged};
  }
  // The fresh file must not meet the journal of the old one, which the survey has settled.
  if (!Remove(Journal_Of(pair.data)) || !Replace_Name(draft, pair.data)) {
    Remove(draft);
    throw Failure{Code::IoFailed};
  }
  if (!Name_Synced(pair.data)) throw Failure{Code::IoFailed};
  found.entriesMadeAnew = true;
}

// Opens a data file for a survey. A file that is not ours is spared; one whose first page cannot
// be read is damaged, and the survey says so.
Database Open_For_Survey(const Pair& pair) {
  Database database(pair.data, Database::IfMissing::Fail);
  // Somebody who lost the marker may still be using the data file, a turn at a time.
  database.Execute("PRAGMA busy_timeout = 2000");
  // Even the setting reads the first page.
  const Code format = Attempt([&] {
    Require_Our_Format(database);
    database.Execute("PRAGMA cache_size = -65536");
  });
  if (Failed(format) && format != Code::DataDamaged) throw Failure{format};
  return database;
}

// A journal left by a crash is found by the data file's name, so it must be played before that
// changes.
bool Settle_Journal(const fs::path& data) {
  if (!Exists(Journal_Of(data))) return true;
  const Code code = Attempt([&] {
    Database database(data, Database::IfMissing::Fail);
    Require_Our_Format(database);
  });
  return code != Code::Busy && code != Code::IoFailed && Remove(Journal_Of(data));
}

}  // namespace

Code Create_Pair(const Pair& pair, const Definition& definition, const Description& description,
                 Sharing sharing) {
  if (Exists(pair.data)) return Code::AlreadyExists;
  std::optional<Marker> marker = Marker::OpenOrCreate(pair.index);
  if (!marker || !marker->ClaimCreation()) return Code::Missing;
  // The claim keeps out only the creators whose locks reach this one; one of another machine
  // would write the same draft under this one.
  std::optional<HolderMark> holding;
  if (sharing != Sharing::Scratch) {
    if (const Code held = Hold_Data_File(pair.data, holding); Failed(held)) return held;
  }
  if (Exists(pair.data)) return Code::AlreadyExists;

  // SQLite makes the draft by its name, and follows a link that another user of the folder may put
  // there: it is made where only this user may write.
  const DraftFolder drafts(pair.data);
  const fs::path draft = drafts.Draft(pair.data);
  Code code = Code::IoFailed;
  if (Failed(drafts.Error())) Note_Failure_Reason(drafts.SystemError());
  // The journal of a deleted data file would be played into the new one.
  if (!Failed(drafts.Error()) && marker->WriteMagic() && Remove(Journal_Of(pair.data)) &&
      Can_Be_Made(draft)) {
    code = Attempt([&] { Write_Empty_Data_File(draft, definition, description, sharing); });
  }
  if (Failed(code) || !Rename_Without_Replacing(draft, pair.data)) return Code::IoFailed;
  if (sharing != Sharing::Scratch && !Name_Synced(pair.data)) return Code::IoFailed;
  return Code::Ok;
}

Code Rebuild_Pair(const Pair& pair, const Definition& definition, std::optional<Damage>* damage) {
  Commit_Keyed_Files();  // this takes long, and others may be waiting for those
  std::optional<Damage> found;
  // Made where only this user may write, as the draft of a new pair is.
  std::optional<DraftFolder> drafts;
  fs::path draft;
  const Code code = Attempt([&] {
    std::optional<Marker> marker;
    std::optional<HolderMark> holding;
    Survey::Verdict verdict{};
    {
      Database database = Open_For_Survey(pair);
      marker = Marker::OpenOrCreate(pair.index);
      if (!marker) throw Failure{Code::Missing};
      if (!marker->ClaimAlone()) throw Failure{Code::Busy};
      if (const Code held = Hold_Data_File(pair.data, holding); Failed(held)) throw Failure{held};
      // Another rebuild may have put a fresh file in its place before the claim.
      if (database.HasMoved()) database = Open_For_Survey(pair);
      // Nobody else may write to it from here on.
      const Survey survey = Survey_Data_File(database);
      verdict = survey.verdict;
      if (verdict != Survey::Verdict::Sound) found = Damage_Of(survey);
      switch (verdict) {
        case Survey::Verdict::Sound: Rebuild_Entries(database, definition); break;
        case Survey::Verdict::OnlyEntriesLost:
          try {
            drafts.emplace(pair.data);
            if (Failed(drafts->Error())) throw Failure{Code::IoFailed};
            draft = drafts->Draft(pair.data);
            Write_Fresh_Data_File(database, draft, definition);
          } catch (const Failure&) {
            drafts.reset();
            found->copy = Keep_Damaged_Copy(pair.data);
            throw;
          }
          break;
        case Survey::Verdict::Damaged:
          found->copy = Keep_Damaged_Copy(pair.data);
          throw Failure{Code::DataDamaged};
      }
    }
    if (verdict == Survey::Verdict::OnlyEntriesLost) Replace_With_Fresh(pair, draft, *found);
    if (!marker->WriteMagic()) throw Failure{Code::IoFailed};
  });
  if (found && damage != nullptr) *damage = std::move(found);
  return code;
}

Code Examine_Pair(const Pair& pair, std::optional<Damage>& damage) {
  Commit_Keyed_Files();  // a transaction of ours that writes would keep the survey out
  return Attempt([&] {
    std::optional<HolderMark> holding;
    if (const Code held = Hold_Data_File(pair.data, holding); Failed(held)) throw Failure{held};
    Database database = Open_For_Survey(pair);
    const Survey survey = Survey_Data_File(database);
    if (survey.verdict == Survey::Verdict::Sound) return;
    damage = Damage_Of(survey);
    // Nobody commits while a reader holds the file, so the copy is of one state; a file whose
    // counters cannot be read cannot be written to either. Writers wait meanwhile, for the copy
    // only.
    Database reader(pair.data, Database::IfMissing::Fail);
    reader.Execute("PRAGMA busy_timeout = 2000; BEGIN");
    // A copy taken while another writes might mix two states: none is better.
    if (Attempt([&] { Load_Counters(reader); }) == Code::Busy) {
      damage->copy.error = WinError::SharingViolation;
    } else {
      damage->copy = Keep_Damaged_Copy(pair.data);
    }
    throw Failure{Code::DataDamaged};
  });
}

Code Erase_Pair(const Pair& pair) {
  if (!Exists(pair.data)) return Code::Missing;
  std::optional<Marker> marker = Marker::Open(pair.index);
  if (marker && !marker->ClaimAlone()) return Code::Busy;
  std::optional<HolderMark> holding;
  if (const Code held = Hold_Data_File(pair.data, holding); Failed(held)) return held;
  return Settle_Journal(pair.data) && Remove(pair.data) && Remove(pair.index) ? Code::Ok
                                                                              : Code::IoFailed;
}

Code Rename_Pair(const Pair& from, const Pair& to) {
  if (!Exists(from.data)) return Code::Missing;
  if (Exists(to.data) || Exists(to.index)) return Code::AlreadyExists;
  std::optional<Marker> marker = Marker::Open(from.index);
  if (marker && !marker->ClaimAlone()) return Code::Busy;
  std::optional<HolderMark> holding;
  if (const Code held = Hold_Data_File(from.data, holding); Failed(held)) return held;
  if (!Settle_Journal(from.data) || !Remove(Journal_Of(to.data)) ||
      !Rename_Without_Replacing(from.data, to.data)) {
    return Code::IoFailed;
  }
  return Rename_Without_Replacing(from.index, to.index) ? Code::Ok : Code::Missing;
}

void Set_Idle_Hook(std::function<void()> hook) { idleHook = std::move(hook); }

bool Has_Idle_Hook() { return static_cast<bool>(idleHook); }

void Run_Idle_Hook() {
  if (idleHook) idleHook();
}

}  // namespace kiv::isam
