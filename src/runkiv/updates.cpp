#include "runkiv/updates.h"

#include <algorithm>

#include "kiv/notices/notices.h"
#include "platform/code_page.h"
#include "platform/command_line.h"
#include "platform/file.h"
#include "platform/loader/body_seal.h"
#include "platform/paths.h"
#include "qz/base/directories.h"
#include "qz/base/line_files.h"
#include "qz/base/path_names.h"
#include "qz/base/updates/backsteps.h"
#include "runkiv/held_files.h"
#include "runkiv/junk_files.h"
#include "runkiv/windows.h"

namespace kiv::runkiv {
namespace {

bool Contains(std::string_view text, std::string_view word) { return text.find(word) != text.npos; }

// The body of a listed runkiv or kivd that is not the one its first stage was built with.
std::optional<std::string> Unvouched_Body(const CRunKiv& run, std::string_view listed) {
  for (const std::string_view program : {"runkiv", "kivd"}) {
    if (!Is_Program_Named(listed, program)) continue;
    const auto stage = Read_Whole_File(Native_Path(run.UnderBase(listed)));
    if (!stage) return std::nullopt;
    const std::string body = run.UnderBase(fmt::format("{}{}.so", Dir_Prefix(listed), program));
    const std::optional<uint32_t> sealed = loader::Sealed_Body_Crc(*stage);
    if (!sealed || File_Crc32(body) != *sealed) return body;
  }
  return std::nullopt;
}

struct Lists {
  FileList files;
  std::vector<std::string> readable;
  std::vector<std::string> unreadable;

  // A list cut at a line end reads as a shorter one. One that leaves out what its own update
  // delivered is damaged: the clean-up would take that for junk.
  void Require_Named(const CRunKiv& run, const FileList& delivered) {
    if (readable.empty()) return;
    const std::vector<std::string> leftOut = Left_Out_Of_List(run, files, delivered);
    if (leftOut.empty()) return;
    run.Launcher_Log(
        "Error en listas de archivos: no nombran {} archivos que su actualizacion entrego. "
        "[Archivo = {}].",
        leftOut.size(), run.UnderBase(leftOut.front()));
    unreadable.insert(unreadable.end(), readable.begin(), readable.end());
  }

  // A list that cannot be read counts as a file that differs: what it names would go unchecked.
  // The launcher and the scheduler are each two files, and a list names only the program.
  std::vector<std::string> DifferentFiles(const CRunKiv& run) const {
    std::vector<std::string> different = unreadable;
    const std::vector<FileListEntry> mismatches =
        files.Verify(/*flaggedOnly=*/true, run.BaseDirectory());
    for (const FileListEntry& entry : mismatches) different.push_back(run.UnderBase(entry.name));
    for (const FileListEntry& entry : files.Entries()) {
      if (entry.flag != kCheckedAtStart ||
          std::ranges::any_of(mismatches, [&](auto& wrong) { return wrong.name == entry.name; }))
        continue;
      if (const auto body = Unvouched_Body(run, entry.name)) different.push_back(*body);
    }
    return different;
  }
};

Lists Load_File_Lists(const std::string& pattern, char flag) {
  std::vector<DirectoryEntry> found;
  List_Directory_Files(pattern, ListingKind::Both, found, /*withPath=*/true);
  Lists lists;
  for (const DirectoryEntry& list : found) {
    (Read_File_List(list.name, lists.files, 0, flag) ? lists.readable : lists.unreadable)
        .push_back(list.name);
  }
  return lists;
}

}  // namespace

bool Updater::Apply_Pending_Updates() {
  std::vector<DirectoryEntry> folders;
  List_Directory_Files(run_.UpdateDirectory(), ListingKind::Directories, folders);
  for (const DirectoryEntry& folder : folders) {
    const std::string source = Add_Backslash(run_.UpdateDirectory()) + folder.name;
    if (Contains(folder.name, "copy") || Contains(folder.name, "version")) continue;
    if (!Path_Exists(source + "\\do.copy")) continue;
    Move move = Apply_Update_Folder(source, /*pending=*/true);
    if (move == Move::Done) move = Keep_Update();
    if (move == Move::Failed || move == Move::NotPutBack)
      Tell_Not_Installed(source, failedFile_, move);
    // Nothing more is moved, nor started, over an update that is still half there.
    if (move == Move::NotPutBack) return false;
  }
  return true;
}

Updater::Move Updater::Apply_Update_Folder(const std::string& source, bool pending) {
  run_.Launcher_Log("Linea de comando. [{}].", run_.CommandLine());
  run_.Launcher_Log("Revisando integridad de archivos. [Dir_origen = {}] [Dir_destino = {}].",
                    source, run_.BaseDirectory());
  failedFile_.clear();
  if (std::vector<DirectoryEntry> entries;
      Failed(List_Directory_Files(source, ListingKind::Both, entries))) {
    return Move::NothingToList;
  }
  if (!journal_.Begin() || (pending && !journal_.Keep_Marker(Native_Path(source + "\\do.copy")))) {
    run_.Launcher_Log("Error preparando la actualizacion. [Dir_origen = {}].", source);
    return Put_Back();
  }

  const auto progress = Open_Progress();
  progress->Show_Progress_Text("Revisando la integridad de los archivos.");
  HeldFiles held(run_, *progress);
  const int result =
      Tree_Copy(source, run_.BaseDirectory(),
                {.mode = FileOperation::Move,
                 .clear = true,
                 .recursive = true,
                 .progress = std::bind_front(&HeldFiles::Copy_Progress_Callback, &held),
                 .beforeEach = std::bind_front(&MoveJournal::Before_Each, &journal_)});
  const bool onlyVanished =
      !held.HasFailed() && result % kPartialFailure == Number_Of(WinError::FileNotFound);
  if (result == 0 || onlyVanished) return Move::Done;

  failedFile_ = held.FailedFile();
  run_.Launcher_Log("Error al mover archivos. [Error = {}] [Dir_origen = {}].", result, source);
  const Move move = Put_Back();
  if (move == Move::Failed) {
    run_.Launcher_Log("Version anterior restaurada. [Dir_origen = {}].", source);
  }
  return move;
}

Updater::Move Updater::Put_Back() {
  if (journal_.Put_Back()) return Move::Failed;
  run_.Launcher_Log(
      "Error restaurando la version anterior. No se ejecuta la aplicacion; se reintentara en el "
      "proximo inicio.");
  return Move::NotPutBack;
}

// The generations make room only for an update that was really applied. One whose new names
// cannot all be made sure on the disk, which a power cut could take back in part, is put back.
Updater::Move Updater::Keep_Update() {
  const bool moved = journal_.MovedAnything();
  if (!journal_.Commit()) {
    run_.Launcher_Log(
        "Error al fijar la actualizacion en el disco. Restaurando la version "
        "anterior.");
    return Put_Back();
  }
  if (moved && !std::exchange(backstepsRotated_, true)) {
    // The update stays; the next one may add to a generation that a power cut brought back.
    if (const WinError error = Rotate_Backsteps(run_.BaseDirectory()); Failed(error)) {
      run_.Launcher_Log("Error al renumerar los directorios backstep. [Error = {}].",
                        Number_Of(error));
    }
  }
  return Move::Done;
}

void Updater::Tell_Not_Installed(std::string_view update, std::string_view file, Move move) const {
  const std::string name(File_Name_Part(update));
  const std::string where = file.empty() ? "" : fmt::format(" ({})", Linux_Path(file));
  if (move == Move::NotPutBack) {
    return installation_.Tell(
        "Atención"_ansi,
        fmt::format(fmt::runtime("No se pudo instalar la actualización \"{0}\"{1}, y lo que ya "
                                 "había reemplazado no se pudo restaurar del todo. Mientras la "
                                 "versión anterior no esté completa la aplicación no se inicia; "
                                 "el próximo inicio intentará restaurarla de nuevo. Vea "
                                 "qz.log.\n\n"
                                 "The update \"{0}\" could not be installed{1}, and what it had "
                                 "already replaced could not all be put back. While the earlier "
                                 "version is not whole the application does not start; the next "
                                 "start tries again to put it back. See qz.log.\n\n"
                                 "Não foi possível instalar a atualização \"{0}\"{1}, e o que "
                                 "ela já havia substituído não pôde ser restaurado por completo. "
                                 "Enquanto a versão anterior não estiver completa a aplicação "
                                 "não é iniciada; o próximo início tentará restaurá-la de novo. "
                                 "Veja qz.log."_ansi),
                    name, where),
        BoxIcon::Warning);
  }
  installation_.Tell(
      "Atención"_ansi,
      fmt::format(fmt::runtime("No se pudo instalar la actualización \"{0}\"{1}. Se dejó la "
                               "versión anterior, que se inicia ahora; la actualización se "
                               "intentará de nuevo en el próximo inicio.\n\n"
                               "The update \"{0}\" could not be installed{1}. The earlier version "
                               "was kept and starts now; the update will be tried again at the "
                               "next start.\n\n"
                               "Não foi possível instalar a atualização \"{0}\"{1}. A versão "
                               "anterior foi mantida e é iniciada agora; a atualização será "
                               "tentada de novo no próximo início."_ansi),
                  name, where),
      BoxIcon::Warning);
}

std::string Updater::NextVersionFolder() const {
  std::string variant;
  for (const std::string_view word : {"mrzklr", "myovklr", "myovklw"}) {
    if (Contains(run_.CommandLine(), word)) variant += word;
  }
  if (Contains(run_.CommandLine(), "mcorvane")) variant = "brindlemark";
  return fmt::format("{}next version{}{}", Add_Backslash(run_.UpdateDirectory()),
                     variant.empty() ? "" : " ", variant);
}

// Nothing is removed, and nothing run, before the new files have been checked; a version that
// does not check is put back.
Updater::Outcome Updater::Apply_Next_Version() {
  run_.Launcher_Log("Proceso de siguiente version comienza.");
  const std::string folder = NextVersionFolder();
  const Move move = Apply_Update_Folder(folder, /*pending=*/false);
  switch (move) {
    case Move::Done: break;
    case Move::NothingToList:
      run_.Launcher_Log("Error al mover archivos de la siguiente version.");
      // Every start ends here until the folder or the marker is put right.
      installation_.Tell(
          "Atención"_ansi,
          fmt::format(
              fmt::runtime("No se puede instalar la siguiente versión: su carpeta \"{0}\" no se "
                           "pudo leer. La aplicación no se inicia mientras esa versión esté "
                           "pendiente (objetos/update.ver). Vea qz.log.\n\n"
                           "The next version cannot be installed: its folder \"{0}\" could not be "
                           "read. The application does not start while that version is pending "
                           "(objetos/update.ver). See qz.log.\n\n"
                           "Não é possível instalar a próxima versão: sua pasta \"{0}\" não pôde "
                           "ser lida. A aplicação não é iniciada enquanto essa versão estiver "
                           "pendente (objetos/update.ver). Veja qz.log."_ansi),
              Linux_Path(folder)),
          BoxIcon::Warning);
      return Outcome::Stop;
    case Move::Failed:
    case Move::NotPutBack:
      run_.Launcher_Log("Error al mover archivos de la siguiente version.");
      Tell_Not_Installed(folder, failedFile_, move);
      return move == Move::Failed ? Outcome::KeptEarlier : Outcome::Stop;
  }
  Lists lists = Load_File_Lists(run_.UnderBase(R"(objetos\next version*.aa)"), 0);
  // Only the start that moved the version knows what it brought. A later one finds the version in
  // place, when its marker could not be removed or that start ended after the version stayed,
  // and whatever lists are left must not take the version's files for junk.
  const bool brought = journal_.MovedAnything();
  const FileList delivered = Delivered_Files(run_, journal_.Delivered());
  lists.Require_Named(run_, delivered);
  if (!UserAccepts(lists.DifferentFiles(run_))) {
    Put_Back();
    return Outcome::Stop;
  }
  // From here on the new version stays, and the next start finishes what is left.
  if (!run_.BeginUpdate()) {
    Put_Back();
    return Outcome::Stop;
  }
  if (const Move kept = Keep_Update(); kept != Move::Done) {
    // It did not stay: a later start is not to take it for one whose first run is over.
    run_.EndUpdate();
    run_.Launcher_Log("Error al mover archivos de la siguiente version.");
    Tell_Not_Installed(folder, failedFile_, kept);
    return kept == Move::Failed ? Outcome::KeptEarlier : Outcome::Stop;
  }
  if (brought && !lists.files.Entries().empty() && lists.unreadable.empty())
    Remove_Junk_Files(run_, lists.files, delivered);
  run_.Remove_Marker_File(R"(objetos\*.aa)");
  run_.Remove_Marker_File(R"(objetos\abort.ver)");
  if (!Run_Kiv_New(installation_.Descriptor())) {
    run_.Launcher_Log("Error al ejecutar la siguiente version.");
    installation_.Tell(
        "Atención"_ansi,
        "La primera ejecución de la siguiente versión no se pudo iniciar. La versión queda "
        "pendiente y el próximo inicio la ejecutará de nuevo; la aplicación no se inicia ahora. "
        "Vea qz.log.\n\n"
        "The first run of the next version could not be started. The version stays pending and "
        "the next start runs it again; the application does not start now. See qz.log.\n\n"
        "A primeira execução da próxima versão não pôde ser iniciada. A versão fica pendente e o "
        "próximo início a executará de novo; a aplicação não é iniciada agora. Veja qz.log."_ansi,
        BoxIcon::Warning);
    return Outcome::Stop;
  }
  run_.Remove_Marker_File(R"(objetos\update.ver)");
  Mark_First_Run_Over();
  return Outcome::Installed;
}

Updater::Outcome Updater::Finish_Next_Version() {
  run_.Launcher_Log(
      "Proceso de siguiente version interrumpido despues de su primera ejecucion. Se concluye.");
  if (Mark_First_Run_Over()) return Outcome::Installed;
  // As a user who may only read the installation: every such start would run the command again.
  run_.Launcher_Log(
      "Error. Este usuario no puede concluir el proceso de siguiente version; lo concluira un "
      "inicio que pueda cambiar la instalacion. Se ejecuta la aplicacion.");
  return Outcome::KeptEarlier;
}

// The version's first run is over once update.ver is gone; what follows may be taken again.
// Every user who may change the installation may write its folder: the marker takes the place of
// a link or a pipe that stands at its name, and writes through none.
bool Updater::Mark_First_Run_Over() const {
  run_.Remove_Marker_File("end.ver");
  const std::string updated = run_.UnderBase(R"(objetos\updated.ver)");
  const fs::path path = Native_Path(updated);
  File file;
  WinError error = Open_Side_File(file, path, O_WRONLY | O_CREAT | O_TRUNC);
  if (error == WinError::CantAccessFile) {
    std::error_code ignored;
    fs::remove(path, ignored);
    error = Open_Side_File(file, path, O_WRONLY | O_CREAT | O_EXCL);
  }
  if (!Failed(error)) error = file.Write("\r\n");
  if (Failed(error)) {
    run_.Launcher_Log("Error creando archivo de marca. [Error = {}] [Archivo = {}].",
                      Number_Of(error), updated);
    return false;
  }
  run_.Launcher_Log("Archivo de marca fue creado. [Archivo = {}].", updated);
  return true;
}

// The application named "nuevo" converts whatever the new version needs, and may update the
// installation meanwhile: it holds the installation with the launcher, whose lock it is passed,
// and no other launcher starts the version until it is done.
bool Updater::Run_Kiv_New(int installation) const {
  std::vector<std::string> words = Split_Command_Line(run_.CommandLine());
  words.erase(words.begin(),
              std::ranges::find_if(words, [](auto& word) { return Contains(word, "ddir="); }));
  if (words.empty()) words.push_back("DDIR=" + run_.UnderBase("objetos"));
  words.insert(words.begin(), "nuevo");

  Process process;
  if (!CRunKiv(Join_Command_Line(words), run_.StartDirectory()).Launch(process, installation))
    return false;
  process.Wait();
  return true;
}

bool Updater::Verify_Program_Files() const {
  const std::vector<std::string> different =
      Load_File_Lists(run_.Ddir() + "\\*.aa", kCheckedAtStart).DifferentFiles(run_);
  if (different.empty()) return true;
  installation_.Release();
  // Meanwhile another start may have moved an update and been killed in the middle of it.
  return UserAccepts(different) && installation_.Acquire() &&
         Put_Back_Interrupted_Update(run_, installation_);
}

bool Updater::UserAccepts(const std::vector<std::string>& differentFiles) const {
  constexpr size_t kLongestList = 923;
  if (differentFiles.empty()) return true;
  std::string text = "Los siguientes archivos están diferentes o son versiones anteriores:\n"_ansi;
  // Each is the base, a backslash and the name, and the base and the name count, with the text
  // so far.
  const auto fits = [&](const std::string& file) {
    return text.size() + file.size() - 1 <= kLongestList;
  };
  for (size_t i = 0; i < differentFiles.size() && fits(differentFiles[i]); ++i) {
    text += differentFiles[i] + (i % 2 == 1 ? ";\n" : ";");
  }
  run_.Launcher_Log("Error en chequeo de archivos. {}.", text);
  text += "\n\nDesea de todas maneras intentar la ejecución?"_ansi;
  if (notices::Ask("Error en archivos iniciales", text, BoxIcon::Error)) return true;
  run_.Launcher_Log("Usuario cancelo ejecucion de programa por error en chequeo de archivos.");
  return false;
}

}  // namespace kiv::runkiv
