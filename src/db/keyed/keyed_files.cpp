// KeyedStorage: the file as a whole.
#include "db/keyed/keyed_storage.h"
#include "db/keyed/layout.h"
#include "db/record_file.h"
#include "qz/base/language.h"
#include "qz/base/trace_log.h"

namespace kiv {

using enum RuntimeError;

namespace {

constexpr std::string_view kNoFirstRecord = "No se puede ubicar al inicio de la clave {}";
constexpr std::string_view kNoNextRecord = "Error al leer siguiente registro al {} de la clave {}";
constexpr std::string_view kCountsDiffer =
    "Hay diferente número de registros entre la clave anterior ({}) y la clave {}. ({})";
constexpr std::string_view kKeyAndCountDiffer =
    "La clave {} tiene {} registros y el archivo cuenta {}";
constexpr std::string_view kRecordsAndCountDiffer = "El archivo tiene {} registros y cuenta {}";

// These are in Spanish whatever the language.
template <typename... Numbers>
void Report_Key_Problem(int& problems, std::string_view pattern, Numbers... numbers) {
  Log_Force_Line(Localized_Format({pattern, pattern}, numbers...), "QXC");
  ++problems;
}

}  // namespace

bool KeyedStorage::HasLayout() const {
  return !File().Views().empty() && File().Def().recordLength >= kKeyedHeaderLength;
}

bool KeyedStorage::HasVariableRecords() const {
  return File().Def().views.front().IsVariableLength();
}

bool KeyedStorage::HasSeveralViews() const { return File().Views().size() > 1; }

void KeyedStorage::LoadFirstRecord() {
  if (!Failed(Move(1, ReadMode::First))) Load(File().Views().front());
}

RuntimeError KeyedStorage::Open(const OpenOptions&) {
  if (!HasLayout() || !set_.Open()) return OpenFailed;
  LoadFirstRecord();
  return None;
}

RuntimeError KeyedStorage::Close() { return set_.Close() ? None : CloseFailed; }

RuntimeError KeyedStorage::Create(OpenFlags flags) {
  return HasLayout() && set_.Create((flags & kOpenUnshared) != 0) ? None : StorageUnavailable;
}

RuntimeError KeyedStorage::Erase() {
  const isam::Code code = isam::Erase_Pair(Pair_Named(File().Name()));
  if (set_.Succeeded(code)) return None;
  return code == isam::Code::Missing ? FileNotFound : EraseFailed;
}

RuntimeError KeyedStorage::Rename(std::string_view newName) {
  return set_.Succeeded(isam::Rename_Pair(Pair_Named(File().Name()), Pair_Named(newName)))
             ? None
             : RenameFailed;
}

RuntimeError KeyedStorage::Reinit() {
  // Writes that could not be committed are no loss to a file about to be emptied, but they are to
  // one that then cannot be; the answer is a failure in that case anyway.
  set_.Close();
  const RuntimeError erased = Erase();
  if (!set_.Open()) {
    File().MarkClosed();
    return OpenFailed;
  }
  LoadFirstRecord();
  Notify_Record_Change(
      {File().Number(), File().Views().front().Number(), RecordChangeOp::Reopened});
  return erased;
}

RuntimeError KeyedStorage::Rebuild() {
  const bool rebuilt = HasLayout() && set_.Rebuild();
  if (!Engine().IsOpen()) File().MarkClosed();
  return rebuilt ? None : StorageUnavailable;
}

RuntimeError KeyedStorage::Exists() {
  const isam::Pair pair = Pair_Named(File().Name());
  std::error_code ignored;
  return exists(pair.data, ignored) && exists(pair.index, ignored) ? None : FileNotFound;
}

RuntimeError KeyedStorage::Flush() {
  const isam::Code code =
      set_.Call("FLUSH", KeyedSet::Retry::WhileBusy, std::mem_fn(&isam::FileSet::Flush));
  return Failed(code) ? ReadWriteFailed : None;
}

// Counts the records that the index leads to, and answers how the read of its first went. Nothing
// is repaired on the way; a damaged file is kept aside and named in the log.
isam::Code KeyedStorage::WalkIndex(int index, uint32_t& count, int& problems) {
  constexpr auto kRetry = KeyedSet::Retry::WhileBusy;
  const isam::Code first =
      set_.Call("FRSREC", kRetry, [&](isam::FileSet& engine) { return engine.First(index); });
  if (Failed(first)) {
    set_.NoteDamage(first, "check");
    return first;
  }
  isam::Code code = first;
  for (count = 0; !Failed(code); ++count) {
    code = set_.Call("NXTREC", kRetry, [&](isam::FileSet& engine) { return engine.Next(index); });
  }
  if (code != isam::Code::NotFound) {
    Report_Key_Problem(problems, kNoNextRecord, count, index);
    set_.NoteDamage(code, "check");
  }
  return first;
}

// Each key's entries against the one before, and against the count that the file keeps; the
// records themselves, walked by their serials, against that count too. Entries that a disk put back
// from before the last changes agree among the keys, but not with the count.
int KeyedStorage::CheckKeys() {
  const Excursion excursion(Engine());
  int problems = 0;
  std::optional<uint32_t> counted;
  if (uint32_t count = 0;
      !Failed(set_.Call("COUNT", KeyedSet::Retry::WhileBusy,
                        [&](isam::FileSet& engine) { return engine.CountRecords(count); }))) {
    counted = count;
  }
  const auto walked = [&](int index) -> std::optional<uint32_t> {
    uint32_t count = 0;
    const isam::Code first = WalkIndex(index, count, problems);
    if (first == isam::Code::NotFound) return 0;
    if (Failed(first)) return std::nullopt;
    return count;
  };

  std::optional<uint32_t> earlierCount;
  const int keys = static_cast<int>(std::ssize(File().Def().keys));
  for (int index = 1; index <= keys; ++index) {
    const std::optional<uint32_t> count = walked(index);
    if (!count || *count == 0) {
      // An empty file has no first record on any key; one that cannot be read is a problem on each.
      if (earlierCount || !count) Report_Key_Problem(problems, kNoFirstRecord, index);
      if (!count) continue;
    }
    if (counted && *count != *counted)
      Report_Key_Problem(problems, kKeyAndCountDiffer, index, *count, *counted);
    if (*count == 0) continue;
    if (earlierCount && *count != earlierCount)
      Report_Key_Problem(problems, kCountsDiffer, *earlierCount, index, *count);
    earlierCount = *count;
  }
  // The last index is the records' own, by their serials.
  if (const std::optional<uint32_t> records = walked(keys + 1);
      records && counted && *records != *counted) {
    Report_Key_Problem(problems, kRecordsAndCountDiffer, *records, *counted);
  }
  return problems;
}

}  // namespace kiv
