#include "db/keyed/keyed_set.h"

#include <fmt/format.h>

#include <set>

#include "db/isam/database.h"
#include "db/isam/earlier_writes.h"
#include "db/keyed/layout.h"
#include "db/keyed/structure_check.h"
#include "db/keyed/switches.h"
#include "db/record_file.h"
#include "platform/paths.h"
#include "qz/base/clock.h"
#include "qz/base/language.h"
#include "qz/base/trace_log.h"

namespace kiv {
namespace {

using isam::Code;

constexpr int kMostAttempts = 10;

constexpr LocalText kEngineError{"Error de ctree  <{}> ", "Ctree error  <{}> ",
                                 "Erro de ctree  <{}> "};
constexpr LocalText kIndexNotDeleted{"Ctree-Aviso. Archivo idx no pudo ser borrado  <{}>",
                                     "Ctree-Warning. File idx could not be deleted  <{}>",
                                     "Ctree-Notice. O arquivo idx não pôde ser excluído  <{}>"};
constexpr LocalText kPairNotCreated{"Ctree-Aviso. Archivos dat e idx no puden ser creados  <{}>",
                                    "Ctree-Warning. Dat and idx files can not be created  <{}>",
                                    "Ctree-Notice. Arquivos Dat e idx não podem ser criados  <{}>"};
constexpr LocalText kRebuilding{"Reconstruyendo archivo  <{}>", "Rebuilding file  <{}>",
                                "Recriando arquivo  <{}>"};
constexpr LocalText kRebuilt{"Archivo reconstruido - ", "Rebuilt File - ",
                             "Arquivo reconstruído - "};
constexpr LocalText kRebuildFailed{"Reconstrucción de archivo  <{}> reporta resultado  <{}>",
                                   "Reconstruction of file  <{}> reports result  <{}>",
                                   "Reconstrução de arquivo  <{}> resultado do relatório  <{}>"};

uint16_t Code_Number(Code code) { return static_cast<uint16_t>(code); }

// Always written, whatever the trace letters: the records that cannot be read are only in the
// file, or in the copy, which outlives whatever is done to the file afterwards. `step` is what met
// the damage.
// Why a damaged file could not be kept aside.
std::string Copy_Failure(WinError error) {
  std::string_view why;
  switch (error) {
    case WinError::SharingViolation: why = ": another program kept the file busy"; break;
    case WinError::AccessDenied:
    case WinError::WriteProtect: why = ": its folder cannot be written"; break;
    case WinError::DiskFull: why = ": the disk is full"; break;
    default: break;
  }
  return fmt::format("it could not be kept aside, error {}{}", static_cast<int>(error), why);
}

void Report_Damage(std::string_view name, std::string_view step, const std::filesystem::path& data,
                   const isam::Damage& damage) {
  const std::string kept = Failed(damage.copy.error)
                               ? Copy_Failure(damage.copy.error)
                               : fmt::format("it is kept as {}", Program_Path(damage.copy.path));
  std::string found;
  if (damage.entriesMadeAnew) {
    const std::string lost =
        damage.lostEntries != 0
            ? fmt::format("{} of its {} index entries cannot", damage.lostEntries, damage.entries)
            : std::string("some of its other pages cannot");
    found = fmt::format("all its {} records can be read, but {}, so the entries are made anew",
                        damage.held.value_or(damage.readable), lost);
  } else {
    const std::string held =
        damage.held ? fmt::format("its {}", *damage.held) : std::string("an unknown number of its");
    found =
        fmt::format("{} of {} records can be read, so it is left as it is", damage.readable, held);
  }
  Log_Force_Line(fmt::format("Keyed file {}, ({}) {} is damaged: {}; {}", name, step,
                             Program_Path(data), found, kept));
}

// Checks whole a file that a version without sums wrote, and gives it its sums again when it holds
// together. Always said, as damage is: that check cannot see everything that the sums would have.
// `step` is what met the file.
bool Vouch_For_Earlier_Writes(std::string_view name, std::string_view step,
                              const isam::Pair& pair) {
  const std::optional<isam::EarlierWrites> writes = isam::Resum_Earlier_Writes(pair);
  if (!writes) return false;
  Log_Force_Line(fmt::format(
      "Keyed file {}, ({}) {} was written by a version without page sums: {} of its {} pages had "
      "none; its records, entries and counters agree, so those pages have their sums again",
      name, step, Program_Path(pair.data), writes->unsummed, writes->pages));
  return true;
}

bool Is_Present(const std::filesystem::path& path) {
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

}  // namespace

bool KeyedSet::Succeeded(Code code, bool creating) {
  if (Failed(code)) {
    lastError_ = code;
    // Only this number stands for several failures, which the system's word tells apart.
    std::string reason = isam::Take_Failure_Reason();
    const bool toldApart = code == Code::IoFailed || (creating && code == Code::Missing);
    lastReason_ = toldApart ? std::move(reason) : std::string();
  } else {
    isam::Clear_Failure_Reason();  // that of a failure that the call went past
  }
  return !Failed(code);
}

void KeyedSet::TraceResult(std::string_view label, Code code) {
  if (Log_Wants(LogDetailFlags::Files) && Keyed_Switches().traceEngine)
    Trace("Ctree {}= {}", label, static_cast<int16_t>(code));
}

void KeyedSet::TraceLockFailure(const Labels& labels, Code code) {
  if (Log_Wants(LogDetailFlags::Files) && (labels.lockAlwaysTraced || Keyed_Switches().traceEngine))
    Trace("Ctree {}= {}", labels.lock, static_cast<int16_t>(code));
}

// True when the call is to be made again.
bool KeyedSet::Note(Code code, Retry retry, int attempt) {
  if (Succeeded(code)) return false;
  if (code != Code::Busy && (code != Code::RecordGone || retry != Retry::WhileBusyOrGone))
    return false;
  Keyed_Switches().sawLockConflict = true;
  Sleep_Current_Thread(attempt);
  return attempt + 1 < kMostAttempts;
}

void KeyedSet::LogEngineError(Code code) const {
  if (code == Code::DuplicateKey || code == Code::AlreadyExists || Keyed_Switches().quiet) return;
  const std::string_view name = file_.Name();
  Log_Error(Localized_Format(kEngineError, name.empty() ? "Undefined file" : name),
            Code_Number(code));
}

Code KeyedSet::OpenEngine() {
  const bool unshared = file_.HasFlag(kOpenUnshared) || file_.HasAttribute(StorageDef::kExclusive);
  const Code code = engine_.Open(Pair_Named(file_.Name()),
                                 unshared ? isam::Sharing::Unshared : isam::Sharing::Shared);
  Succeeded(code);
  return code;
}

bool KeyedSet::Open() {
  rebuildFailed_ = false;
  damageReported_ = false;
  return OpenOrMend() || (file_.HasFlag(kOpenCreate) && Create(true) && OpenOrMend());
}

bool KeyedSet::OpenOrMend() {
  const isam::Pair pair = Pair_Named(file_.Name());
  Code code = OpenEngine();
  // An open that answers "missing" beside a data file has met either a pair just created, whose
  // marker is written before its data file appears, or a data file without its marker: one more
  // open tells them apart. A repair of the first would be refused by its creator. The data file is
  // looked for once, so that one appearing afterwards meets the creation, which finds it there, and
  // never a repair.
  const bool hasDataFile = Failed(code) && Is_Present(pair.data);
  if (code == Code::Missing && hasDataFile) code = OpenEngine();
  if (Failed(code) && Keyed_Switches().checkStructure) {
    // The check rebuilds nothing, but a file that a version without sums wrote is not damaged: it
    // is vouched for as at any open, and then checked as any other.
    if (code == Code::DataDamaged && Vouch_For_Earlier_Writes(file_.Name(), "check", pair))
      code = OpenEngine();
    if (Failed(code)) {
      NoteDamage(code, "check");
      return false;
    }
  }
  if (Failed(code)) {
    if (code != Code::Missing || Keyed_Switches().traceEngine) LogEngineError(code);
    // A creation that finds the pair made by another process meanwhile opens that one.
    const bool mended = hasDataFile ? Repair(code) : CreateMissing();
    if (!mended || Failed(OpenEngine())) return false;
  }
  if (Check_Structure(file_.Name(), engine_.StoredFields(),
                      Build_Field_Table(file_.Def().views.front())) == 0)
    return true;
  engine_.Close();
  return false;
}

bool KeyedSet::CreateMissing() {
  const isam::Pair pair = Pair_Named(file_.Name());
  const Code code =
      isam::Create_Pair(pair, Build_Definition(file_.Def()), Build_Description(file_.Def()));
  if (code == Code::AlreadyExists || Succeeded(code, true)) return true;  // a failure is noted
  if (code == Code::Missing && Is_Present(pair.index)) {
    Log_Error(Localized_Format(kIndexNotDeleted, file_.Name()));
  } else {
    LogEngineError(code);
    Log_Error(Localized_Format(kPairNotCreated, file_.Name()));
  }
  return false;
}

bool KeyedSet::Create(bool silently) {
  const Code code = isam::Create_Pair(Pair_Named(file_.Name()), Build_Definition(file_.Def()),
                                      Build_Description(file_.Def()));
  if (!Failed(code)) return true;
  if (!silently) {
    Succeeded(code, true);
    LogEngineError(code);
  }
  return false;
}

bool KeyedSet::Close() {
  rebuildFailed_ = false;
  damageReported_ = false;
  return Succeeded(engine_.Close());
}

// True when the failed operation may be tried again: the pair was rebuilt and is open again.
// Damage to the data file, a page that fails its sum among it, goes the same way: the rebuild's
// check of the whole file finds it, keeps the file aside and says so, and changes nothing.
bool KeyedSet::Repair(Code code) {
  const KeyedSwitches& switches = Keyed_Switches();
  const bool isMendable = code == Code::IndexDamaged || code == Code::DataDamaged ||
                          (code == Code::Missing && !engine_.IsOpen());
  if (!isMendable || rebuildFailed_) return false;
  // Another process uses the pair, which it cannot be rebuilt under; the damage is told all the
  // same.
  if (switches.sawLockConflict) {
    NoteDamage(code, "read");
    return false;
  }
  if (switches.traceEngine) LogEngineError(code);
  if (switches.rebuildHook) switches.rebuildHook();

  const std::string notice = Localized_Format(kRebuilding, file_.Name());
  if (switches.checkStructure) {
    Log_Force_Line(notice, "CTU");
  } else {
    Log_Error(notice, Code_Number(code));
  }
  const Code result = RebuildPair();
  if (!Failed(result)) return true;
  Log_Error(Localized_Format(kRebuildFailed, file_.Name(), Code_Number(result)), 1);
  // Until the file is closed: each try would read the whole file again.
  rebuildFailed_ = true;
  // A rebuild that never looked the file over, as when another process has the pair open or its
  // folder cannot be written, has told nothing of the damage that the call met: it is told as by a
  // process that may not rebuild.
  NoteDamage(code, "read");
  return false;
}

void KeyedSet::NoteDamage(Code code, std::string_view step) {
  if ((code != Code::DataDamaged && code != Code::IndexDamaged) || damageReported_) return;
  const isam::Pair pair = Pair_Named(file_.Name());
  // The check tries the file as each declared file in turn.
  static std::set<std::filesystem::path> told;
  if (Keyed_Switches().checkStructure && !told.insert(std::filesystem::absolute(pair.data)).second)
    return;
  std::optional<isam::Damage> damage;
  const Code examined = isam::Examine_Pair(pair, damage);
  damageReported_ = true;
  if (damage) {
    Report_Damage(file_.Name(), step, pair.data, *damage);
  } else if (examined != Code::Ok) {
    // Met all the same, and said so whatever kept the file from being looked over.
    Log_Force_Line(fmt::format(
        "Keyed file {}, ({}) {} is damaged: engine code {} was met, but the file could not be "
        "looked over, engine code {}{}; it could not be kept aside",
        file_.Name(), step, Program_Path(pair.data), Code_Number(code), Code_Number(examined),
        examined == Code::Busy ? ", since another program kept it busy" : ""));
  } else {
    damageReported_ = false;  // the look found the file whole: nothing was damaged after all
  }
}

bool KeyedSet::Rebuild() { return Succeeded(RebuildPair()); }

// Writes that the close could not keep are in the log already. The program hears of them from the
// handle that is opened afterwards, as it would have from this one, or from the rebuild's answer
// when there is none.
Code KeyedSet::RebuildPair() {
  const bool wasOpen = engine_.IsOpen();
  isam::FileSet::Place place = engine_.Here();
  const isam::Pair pair = Pair_Named(file_.Name());
  const Code closed = engine_.Close();
  const bool lostWrites =
      closed == Code::WritesLost || closed == Code::NotKnown || closed == Code::Unconfirmed;
  Vouch_For_Earlier_Writes(file_.Name(), "rebuild", pair);
  std::optional<isam::Damage> damage;
  const Code code = isam::Rebuild_Pair(pair, Build_Definition(file_.Def()), &damage);
  if (!Failed(code)) Log_Error(Localized(kRebuilt));
  if (damage) Report_Damage(file_.Name(), "rebuild", pair.data, *damage);
  damageReported_ |= damage && !damage->entriesMadeAnew;
  if (!wasOpen) return code;
  if (const Code reopened = OpenEngine(); Failed(reopened)) {
    if (Failed(code)) return code;
    return lostWrites ? closed : reopened;
  }
  if (lostWrites) engine_.TakeOverLoss(closed);
  engine_.ReturnTo(std::move(place));
  return code;
}

}  // namespace kiv
