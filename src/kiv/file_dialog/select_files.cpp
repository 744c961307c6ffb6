// SELECCIONAR_ARCHIVOS: the file dialog, as programs call it.
#include <sys/stat.h>

#include "db/file_layer.h"
#include "kiv/file_dialog/file_dialog.h"
#include "kiv/file_dialog/install.h"
#include "kiv/toolkit/toolkit.h"
#include "platform/paths.h"
#include "qz/base/language.h"
#include "qz/base/local_time.h"
#include "qz/base/text.h"
#include "qz/interpreter/builtin_call.h"
#include "qz/interpreter/registry_settings.h"
#include "qz/interpreter/result_columns.h"
#include "qz/interpreter/statement_table.h"

namespace kiv {
namespace {

// The texts stand in the order Spanish, English, Portuguese.
constexpr LocalText kOpenTitle{"Seleccionar Archivo(s)", "Select File(s)", "Selecionar Arquivo(s)"};
constexpr LocalText kSaveTitle{"Guardar Archivo como", "Save File As", "Salvar Arquivo como"};
constexpr std::string_view kUsualFilter =
    "All Files (*.*)|*.*|Image Files (*.jpg;*.png;*.bmp)|*.jpg;*.png;*.bmp|"
    "Worksheet Files (*.xls)|*.xls|Word Files (*.doc;*.docx)|*.doc;*.docx||";
// Any other value of the operand, or none, lets the user choose a single file.
constexpr int kSeveralFiles = 1;
constexpr ViewNumber kResultView = 1;

// Without a folder of its own, the dialog starts in the one remembered under the name, else at the
// root.
std::string Starting_Folder(std::string folder, std::string_view registryName) {
  // A folder that the program passes wins, and the registry is then not read at all.
  if (folder.empty() && !registryName.empty()) {
    folder = Load_Registry_Text(registryName, RegistryName::PlainValue);
  }
  return folder.empty() ? "\\" : folder;
}

// The folder of what was chosen is remembered under the name, unless that is empty.
std::vector<fs::path> Select_Files_Dialog(FileChoice choice, std::string_view registryName) {
  // The defaults go in here, after the caller has traced its operands, so the trace shows an empty
  // title or filter as the program passed it.
  if (choice.title.empty()) choice.title = Localized(choice.saves ? kSaveTitle : kOpenTitle);
  if (choice.filter.empty()) choice.filter = kUsualFilter;
  // For opening, a proposed name survives only if it is a regular file in the starting folder, and
  // then without its directories. For saving it passes unchecked, since the file need not exist
  // yet. The error_code overload turns a failing lookup into false instead of an exception.
  if (!choice.saves && !choice.proposedName.empty()) {
    std::error_code ignored;
    const fs::path file = Native_Path(Program_Path(choice.folder) + '\\' + choice.proposedName);
    choice.proposedName = fs::is_regular_file(file, ignored) ? Program_Path(file.filename()) : "";
  }

  // Made with new and ended by Destroy_Window, so it must not be deleted here. The chosen paths
  // are held by value and outlive it.
  auto* dialog = new CFileDlg(choice);
  std::vector<fs::path> files = dialog->DoModal();
  Destroy_Window(*dialog);
  // Cancelling leaves the remembered folder as it was.
  if (!files.empty() && !registryName.empty()) {
    Save_Registry_Text(registryName, Program_Path(files.front().parent_path()),
                       RegistryName::PlainValue);
  }
  return files;
}

// Ends before the first name that finds no room.
std::string Join_Names(const std::vector<fs::path>& files) {
  std::string names;
  for (const fs::path& file : files) {
    const std::string addition = (names.empty() ? "" : "|") + Program_Path(file);
    // The addition counts its separator. With a Line_Length() of 100 and 60 characters so far, a
    // path of 37 still fits (60 + 38 + 2 = 100), while one of 38 ends the list.
    if (names.size() + addition.size() + 2 > Line_Length()) break;
    names += addition;
  }
  return names;
}

// The columns are filled by position: path, size in bytes, date, time. Numbers are padded with
// zeros, and tm_mon counts from 0, so tm_mon 2 with tm_mday 5 ends the date in 0305, and 9:07:03
// becomes 090703.
RuntimeError Write_File_Record(const ResultColumns& columns, const fs::path& file,
                               const struct stat& status) {
  const std::tm time = Local_Time_Parts(status.st_mtime);
  columns.Set(0, Program_Path(file));
  columns.Set(1, std::to_string(status.st_size));
  columns.Set(2, fmt::format("{:04}{:02}{:02}", time.tm_year + kTmFirstYear, time.tm_mon + 1,
                             time.tm_mday));
  columns.Set(3, fmt::format("{:02}{:02}{:02}", time.tm_hour, time.tm_min, time.tm_sec));
  return Write_Record(columns.File(), kResultView);
}

int Write_File_Records(const ResultColumns& columns, const std::vector<fs::path>& files) {
  int written = 0;
  for (const fs::path& file : files) {
    struct stat status {};
    // A name that stat cannot find, such as a new one chosen for saving, gets no record and is not
    // counted.
    if (stat(file.c_str(), &status) != 0) continue;
    const RuntimeError error = Write_File_Record(columns, file, status);
    // A failed write is raised but does not end the loop; the file is just left out of the count.
    Raise_Runtime_Error(error);
    if (!Failed(error)) ++written;
  }
  return written;
}

// Each read takes the next operand, so the order of the reads is the order of the arguments and
// must not change.
StatementResult Builtin_SELECCIONAR_ARCHIVOS(Statement& call) {
  FileChoice choice;
  const std::string action = call.TextOr("");
  // Just the first letter counts, in either case: "e" or nothing opens, "Guardar" saves.
  choice.saves = !action.empty() && To_Upper_Ascii(action.front()) != 'E';
  choice.title = call.TextOr("");
  choice.filter = call.TextOr("");
  // The folder is given back where it was left empty, so that the program knows where it started.
  std::optional<InOut> folderOperand;
  if (call.HasOperand()) folderOperand.emplace(call);
  // Trailing blanks go first, so a variable filled with blanks counts as empty.
  const std::string folder =
      folderOperand ? std::string(Trim_Right(folderOperand->Text())) : std::string();
  const std::string registryName = call.TextOr("");
  choice.several = call.ShortOr(0) == kSeveralFiles;
  choice.defaultExtension = call.TextOr("");
  choice.proposedName = call.TextOr("");
  ResultColumns columns;
  columns.ReadAll(call);
  Trace_Details({LogItem::Bracketed("Accion= "), LogItem::Bracketed(action),
                 LogItem::Bracketed("Titulo Ventana= "), LogItem::Bracketed(choice.title),
                 LogItem::Bracketed("Extensiones Archivo= "), LogItem::Bracketed(choice.filter),
                 LogItem::Bracketed("Path Archivos= "), LogItem::Bracketed(folder),
                 LogItem::Bracketed("Variable Registry= "), LogItem::Bracketed(registryName),
                 LogItem::Bracketed("Resultado= ")});

  // CFileDlg may be made only once the toolkit runs.
  if (!Start_Toolkit()) return Raise_Runtime_Error(RuntimeError::WindowNotOpen);
  const std::string starting = Starting_Folder(folder, registryName);
  // Stored before the dialog opens, so the program gets the folder even if the user cancels. A
  // literal has nowhere to store it.
  if (folder.empty() && folderOperand && !folderOperand->IsLiteral()) {
    if (const StatementResult stored = folderOperand->StoreText(starting); Stops(stored))
      return stored;
  }
  choice.folder = Native_Path(starting);
  const std::vector<fs::path> files = Select_Files_Dialog(std::move(choice), registryName);
  // Without result columns the answer is the paths joined by "|"; with them it is the number of
  // records written. Cancelling gives empty text in both cases, not "0".
  if (files.empty() || columns.Count() == 0) return call.ReturnText(Join_Names(files));
  return call.ReturnText(std::to_string(Write_File_Records(columns, files)));
}

}  // namespace

void Install_File_Dialog() {
  Register_Builtins({{BuiltinFunctionCode::SeleccionarArchivos, "SELECCIONAR_ARCHIVOS",
                      Builtin_SELECCIONAR_ARCHIVOS}});
}

}  // namespace kiv
