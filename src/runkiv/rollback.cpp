#include "runkiv/rollback.h"

#include <openssl/hmac.h>

#include <array>
#include <sstream>

#include "kiv/notices/notices.h"
#include "platform/code_page.h"
#include "platform/environment.h"
#include "qz/base/directories.h"
#include "qz/base/file_operations.h"
#include "qz/base/text.h"
#include "qz/base/updates/backsteps.h"
#include "qz/base/updates/file_list.h"
#include "runkiv/move_journal.h"
#include "runkiv/windows.h"

namespace kiv::runkiv {
namespace {

constexpr std::string_view kRollbackMarker = R"(objetos\bsdoing)";

std::optional<std::string> Read_Text(std::string_view folder, std::string_view name) {
  return Read_Whole_File(Native_Path(fmt::format("{}\\{}", folder, name)));
}

bool Begins_With_Word(std::string_view text, size_t length, std::string_view word) {
  return Ansi_Upper(text.substr(0, length)).find(word) != std::string::npos;
}

// Strictly below: the base itself is never a candidate.
bool Is_Below(const fs::path& base, const fs::path& folder) {
  const fs::path relative = folder.lexically_relative(base);
  return !relative.empty() && *relative.begin() != "." && *relative.begin() != ".." &&
         Path_Inside(base, Program_Path(relative));
}

// The list is a plain file in the installation, and must not reach anything outside it.
bool Delete_New_File(const CRunKiv& run, MoveJournal& journal, std::string_view name) {
  std::error_code ignored;
  const fs::path base =
      fs::weakly_canonical(fs::absolute(Native_Path(run.BaseDirectory() + '\\')), ignored);
  const fs::path file = fs::weakly_canonical(fs::absolute(Native_Path(name)), ignored);
  if (!Path_Inside(base, Program_Path(file.lexically_relative(base))) ||
      !fs::is_regular_file(file, ignored)) {
    return true;
  }
  if (Failed(journal.Set_Aside(file))) return false;
  // Folders that only the update's new files filled go with them, so the earlier tree comes back.
  for (fs::path folder = file.parent_path();
       Is_Below(base, folder) && fs::is_empty(folder, ignored); folder = folder.parent_path()) {
    if (!fs::remove(folder, ignored)) break;
  }
  return true;
}

bool Restore_Backstep(const CRunKiv& run, MoveJournal& journal, const std::string& generation) {
  if (!Is_Directory(generation)) return true;
  auto note = [&](const std::string& target, WinError outcome) {
    if (Failed(outcome)) {
      run.Launcher_Log("Error restaurando archivo. [Error = {}] [Archivo = {}].",
                       Number_Of(outcome), target);
    } else {
      Make_Runnable_If_Program(target);
    }
    return TreeProgress::GoOn;
  };
  bool restored =
      Tree_Copy(generation, run.BaseDirectory(),
                {.clear = true,
                 .recursive = true,
                 .progress = note,
                 .beforeEach = std::bind_front(&MoveJournal::Before_Each, &journal)}) == 0;

  std::istringstream newFiles(Read_Text(generation, kBackstepNewFiles).value_or(""));
  for (std::string line; std::getline(newFiles, line);) {
    const std::string_view name = Trim_Right(line, "\r ");
    if (name.empty() || Delete_New_File(run, journal, name)) continue;
    run.Launcher_Log("Error borrando archivo nuevo. [Archivo = {}].", name);
    restored = false;
  }
  return restored;
}

// Back to the generation that began the version, or through all of them when none is marked.
int Generations_In_Version(const CRunKiv& run) {
  const auto marker = Read_Text(run.BaseDirectory(), kRollbackMarker);
  if (marker && !Begins_With_Word(*marker, 255, "STEP")) return 0;
  int generation = 1;
  for (; generation < kBackstepGenerations; ++generation) {
    const auto type = Read_Text(Backstep_Path(run.BaseDirectory(), generation), kBackstepType);
    if (type && Begins_With_Word(*type, 20, "VERSION")) break;
  }
  return generation;
}

// From the newest to the oldest, each overwriting what the one before put back.
bool Restore_Backsteps(const CRunKiv& run, MoveJournal& journal, int count) {
  for (int generation = 1; generation <= count; ++generation) {
    if (!Restore_Backstep(run, journal, Backstep_Path(run.BaseDirectory(), generation)))
      return false;
  }
  return true;
}

// The generations that were restored go, and the older ones take their numbers.
bool Drop_Restored(const CRunKiv& run, MoveJournal& journal, int count) {
  const auto path = [&](int generation) {
    return Native_Path(Backstep_Path(run.BaseDirectory(), generation));
  };
  for (int generation = 1; count > 0 && generation <= kBackstepGenerations; ++generation) {
    std::error_code ignored;
    if (!fs::exists(fs::symlink_status(path(generation), ignored))) continue;
    const WinError outcome = generation <= count
                                 ? journal.Set_Aside(path(generation))
                                 : journal.Rename(path(generation), path(generation - count));
    if (Failed(outcome)) {
      run.Launcher_Log("Error renumerando directorio backstep. [Error = {}] [Dir = {}].",
                       Number_Of(outcome), Program_Path(path(generation)));
      return false;
    }
  }
  return true;
}

// Whole or not at all: a rollback that fails, or that a kill cuts short, is put back, now or at
// the next start, with the generations as they were.
bool Roll_Back(const CRunKiv& run, int count) {
  MoveJournal journal = Launcher_Journal(run);
  if (!journal.Begin(Work::Rollback)) {
    run.Launcher_Log("Error preparando el proceso de backstep.");
    return false;
  }
  const fs::path marker = Native_Path(run.UnderBase(kRollbackMarker));
  std::error_code ignored;
  if (Restore_Backsteps(run, journal, count) &&
      (!fs::exists(fs::symlink_status(marker, ignored)) || !Failed(journal.Set_Aside(marker))) &&
      Drop_Restored(run, journal, count)) {
    if (journal.Commit()) return true;
    run.Launcher_Log("Error al fijar el backstep en el disco.");
  }
  if (!journal.Put_Back()) {
    run.Launcher_Log(
        "Error restaurando la version anterior al backstep. Se reintentara en el proximo inicio.");
  }
  return false;
}

std::string Backstep_Key() { return environment::Get_Native("QZ_BACKSTEP_KEY").value_or(""); }

}  // namespace

std::string Access_Code(std::time_t day) {
  constexpr unsigned kCodes = 10'000;
  const std::string key = Backstep_Key();
  const std::string date = Format_File_Time(day).substr(0, 8);
  std::array<unsigned char, 32> digest{};
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(date.data()), date.size(), digest.data(), nullptr);
  unsigned code = 0;
  for (const unsigned char byte : digest) code = (code * 256 + byte) % kCodes;
  return fmt::format("{:04}", code);
}

Rollback Ask_Backstep(const CRunKiv& run, LauncherLock& installation) {
  if (Backstep_Key().empty()) {
    notices::Tell(
        "RunKiv. Atencion!",
        "No se puede volver a la versión anterior: esta instalación no tiene clave de regreso "
        "(QZ_BACKSTEP_KEY). Consulte a soporte técnico.\n\n"
        "The earlier version cannot be restored: this installation has no rollback key "
        "(QZ_BACKSTEP_KEY). Please ask technical support.\n\n"
        "Não é possível voltar à versão anterior: esta instalação não tem chave de retorno "
        "(QZ_BACKSTEP_KEY). Consulte o suporte técnico."_ansi,
        BoxIcon::Error, "&Aceptar");
    return Rollback::NoKey;
  }
  // A "V" in a code that was refused still counts once a right one follows.
  bool wholeVersion = false;
  const std::string code = Run_Backstep_Dialog([&](std::string_view typed) {
    wholeVersion = wholeVersion || typed.find('V') != typed.npos;
    return typed.starts_with(Access_Code(std::time(nullptr)));
  });
  if (code.empty()) return Rollback::Refused;

  if (!installation.Acquire()) return Rollback::Busy;
  // Nothing is undone over a half-moved update, whose generations are not yet the ones to use.
  const bool rolledBack = Put_Back_Interrupted_Update(run, installation) &&
                          Roll_Back(run, wholeVersion ? Generations_In_Version(run) : 1);
  installation.Release();
  return rolledBack ? Rollback::Done : Rollback::Failed;
}

}  // namespace kiv::runkiv
