/*
 * Gives a report run its own folder and writes the data and the description into it.
 * Report_Make_Work_Dir first sweeps what ended runs left behind, then creates the folder and takes
 * a shared lock on a claim file inside it; the sweep of another run needs that lock exclusively
 * and so passes over a folder in use. Rows gather in a CsvFile's buffer, and a failure to open or
 * write is kept until Close returns it. The description is written from the same WorkDirectory
 * that names the folder.
 */
#include "rz/generator/data_files.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <regex>

#include "net/messages/notice_messages.h"
#include "platform/paths.h"
#include "qz/base/directories.h"
#include "qz/base/language.h"
#include "qz/base/start_configuration.h"
#include "qz/base/text.h"
#include "qz/base/trace_log.h"
#include "rz/common/markup.h"

namespace kiv::rz {
namespace {

constexpr char kQuoteInsideValue = '\x94';
constexpr size_t kBufferSize = 1 << 16;
constexpr LocalText kNoWorkDirectory{
    "No se pudo crear el directorio {} donde se alojan los archivos .csv",
    "The directory {} where the .csv files are hosted could not be created",
    "Não se pôde criar o diretório {} onde se alojam os arquivos .csv"};

// The order here is the order of the bands in the description.
constexpr std::pair<ReportObjectKind, std::string_view> kBandElements[] = {
    {ReportObjectKind::Title, "titulo"},
    {ReportObjectKind::PageTitle, "tituloPagina"},
    {ReportObjectKind::FirstPageTitle, "tituloPaginaPrimero"},
    {ReportObjectKind::Foot, "pie"},
    {ReportObjectKind::PageFoot, "piePagina"},
    {ReportObjectKind::LastPageFoot, "piePaginaUltima"},
    {ReportObjectKind::Body, "cuerpo"}};

std::string Quoted(std::string_view text) {
  // A quote inside the value is exchanged for another character, not doubled, so the two outer
  // ones are the only '"' in the field.
  return '"' + Replace_Char_All(text, '"', kQuoteInsideValue) + '"';
}

std::string Element(std::string_view name, std::string_view content) {
  // The content goes in as it is, because it may hold elements itself. Plain text must be escaped
  // by the caller.
  return fmt::format("<{0}>{1}</{0}>", name, content);
}

std::string Entry_Elements(const DescriptionEntries& entries) {
  std::string text;
  for (const DescriptionEntry& entry : entries) {
    text += fmt::format(
        "<campo><nombre>{}</nombre><ancho>{}</ancho><largo>{}</largo><izquierda>{}</izquierda>"
        "<arriba>{}</arriba><tipo>{}</tipo></campo>",
        Escape_Markup(entry.name), entry.width, entry.height, entry.column, entry.row,
        static_cast<int>(entry.type));
  }
  return text;
}

}  // namespace

std::string Reports_Directory() { return System_Path_File(R"(..\datos\hoy\reportes\)"); }

// A run's work folder NAME_UNIQ and its print choice NAMEUNIQ.xml, of a program that ended before
// it could remove them. The unique word carries the program's number for this, but that number may
// stand for a program, or a generator that outlived it, of another machine that shares the folder:
// a folder goes only when nobody holds its claim, and a choice only once its folder is gone.
void Sweep_Abandoned_Work_Dirs() {
  // Nine digits at most, so that std::stoi below cannot overflow an int. It matches
  // "ventas_p1234-0a1b2c3d".
  static const std::regex kFolder(R"(.*_p([0-9]{1,9})-[0-9a-f]{8})");
  // Matches "ventasp1234-0a1b2c3d.xml", without the underscore. The parts are the name, the unique
  // word and, within that, the process number, from which the folder's name is put together again.
  static const std::regex kChoice(R"((.*)(p([0-9]{1,9})-[0-9a-f]{8})\.xml)");
  const fs::path reports = Native_Path(Reports_Directory());
  // Entries come in no particular order, so a choice may turn up before its folder. Choices are
  // therefore gathered here and judged after the loop, when the abandoned folders are gone.
  std::vector<std::pair<fs::path, fs::path>> choices;  // with their folders
  std::error_code error;
  // With an error code, a folder that cannot be opened gives an empty iteration instead of an
  // exception.
  for (const fs::directory_entry& entry : fs::directory_iterator(reports, error)) {
    const std::string name = entry.path().filename();
    std::smatch parts;
    if (std::regex_match(name, parts, kChoice)) {
      const fs::path folder = reports / fmt::format("{}_{}", parts[1].str(), parts[2].str());
      if (Left_By_Ended_Process(entry.path(), std::stoi(parts[3]), S_IFREG))
        choices.emplace_back(entry.path(), folder);
      continue;
    }
    if (!std::regex_match(name, parts, kFolder)) continue;
    if (!Left_By_Ended_Process(entry.path(), std::stoi(parts[1]), S_IFDIR)) continue;
    File claim;
    // O_NOFOLLOW refuses a claim that is a symbolic link. A folder whose claim cannot be opened or
    // locked stays, and the lock is still held while the folder is removed.
    if (!Failed(claim.Open(entry.path() / kWorkDirClaim, O_RDONLY | O_NOFOLLOW)) &&
        !Failed(claim.LockExclusive()))
      fs::remove_all(entry.path(), error);
  }
  for (const auto& [choice, folder] : choices) {
    // symlink_status looks at the name itself, so even a link without a target counts as a folder
    // still present and keeps the choice.
    if (!fs::exists(fs::symlink_status(folder, error))) fs::remove(choice, error);
  }
}

std::optional<WorkDirectory> Report_Make_Work_Dir(const std::string& name) {
  Sweep_Abandoned_Work_Dirs();
  // The process number lets a later sweep find out whether the run has ended; the random part
  // separates runs of one process. Both regular expressions of the sweep depend on this shape.
  const std::string unique = fmt::format("p{}-{:08x}", getpid(), std::random_device()());
  const std::string path = fmt::format("{}{}_{}", Reports_Directory(), name, unique);
  // mkdir below makes a single level, so the reports folder has to exist by then.
  Create_Directory_Path(Reports_Directory() + "exportaciones", true);
  // Made new and private: the reports folder is shared, and what another of its users put inside
  // the run's folder, as a link at the name of a file that the run writes, would turn its writes
  // against this user.
  if (mkdir(Native_Path(path).c_str(), S_IRWXU) == 0) {
    auto claim = std::make_shared<File>();
    // A run goes on without its claim when the file cannot be created. Later sweeps then leave its
    // folder alone, since they find no claim to lock.
    if (!Failed(claim->Open(Native_Path(path) / kWorkDirClaim, O_RDONLY | O_CREAT | O_EXCL)))
      claim->LockShared();
    // The claim travels with the result, and copies of the shared pointer refer to the same open
    // file.
    return WorkDirectory{name, unique, path, std::move(claim)};
  }
  const std::string reason = Localized_Format(kNoWorkDirectory, path);
  Mens_Post_Report_Notice("FR_QX_01", reason, "working directory");
  Log_Error(reason);
  Trace("NO SE PUDO CREAR EL DIRECTORIO DE TRABAJO DEL REPORTE {}", path);
  return std::nullopt;
}

void Report_Remove_Work_Dir(const WorkDirectory& directory) {
  std::error_code ignored;
  // The folder goes before the choice, the same order as in the sweep. Errors are ignored, and
  // what remains is left to a later sweep.
  fs::remove_all(Native_Path(directory.path), ignored);
  fs::remove(Native_Path(Reports_Directory() + directory.name + directory.unique + ".xml"),
             ignored);
}

void CsvRow::AddName(std::string_view name) { names.push_back(Quoted(name)); }

void CsvRow::AddValue(std::string_view value, bool isNumber) {
  // A number stays bare unless it contains a character that would break the row: an unquoted
  // "12;5" would be read as two fields.
  const bool mayBeBare = isNumber && value.find_first_of(";\"\r\n") == value.npos;
  values.push_back(mayBeBare ? std::string(value) : Quoted(value));
}

void CsvRow::Append(const CsvRow& other) {
  // Names and values grow together, so that the header's columns keep matching those of the rows.
  names.insert(names.end(), other.names.begin(), other.names.end());
  values.insert(values.end(), other.values.begin(), other.values.end());
}

CsvFile::CsvFile(const std::string& path) : path_(path) {
  // O_EXCL makes this fail if the file already exists. The constructor does not report it: the
  // error waits for Close, and Flush discards what is written meanwhile.
  error_ = Open_Side_File(file_, Native_Path(path), O_WRONLY | O_CREAT | O_EXCL | O_APPEND);
  Trace("{} {}", path, file_.IsOpen() ? "Archivo abierto" : "Archivo no pudo ser abierto");
}

void CsvFile::WriteHeader(const CsvRow& row) {
  // exchange answers the old value, so the first call writes the names and later ones do nothing.
  // The first row's names thus stand for the whole file.
  if (!std::exchange(hasHeader_, true)) Write(fmt::format("{}", fmt::join(row.names, ";")));
}

void CsvFile::WriteRow(const CsvRow& row) {
  WriteHeader(row);
  // The line break goes before the row, not after it. The last row therefore stays open, and
  // ExtendLastRow can add fields to it.
  Write(fmt::format("\r\n{}", fmt::join(row.values, ";")));
}

void CsvFile::ExtendLastRow(const CsvRow& row) {
  for (const std::string& value : row.values) Write(';' + value);
}

void CsvFile::Write(std::string_view text) {
  unwritten_ += text;
  if (unwritten_.size() >= kBufferSize) Flush();
}

void CsvFile::Flush() {
  // Closing the file after a failure also preserves the error, because later calls skip the write
  // that would overwrite it.
  if (file_.IsOpen() && Failed(error_ = file_.Write(unwritten_))) {
    // With half of its file the generator would print half a report.
    file_.Close();
    Remove_Path(path_);
  }
  // Emptied even when nothing was written, or the buffer would keep growing after a failure.
  unwritten_.clear();
}

WinError CsvFile::Close() {
  // Rows below the buffer's 65536 bytes are still in memory here, so the result is known only
  // after this flush.
  Flush();
  file_.Close();
  return error_;
}

std::string Description_Path(const WorkDirectory& directory) {
  return fmt::format("{}\\{}.xml", directory.path, directory.name);
}

WinError Report_Write_Description(const ReportDescription& description,
                                  const WorkDirectory& directory) {
  // Name and path are escaped; the unique word consists of letters, digits and a hyphen and needs
  // no escaping.
  std::string report = Element("nombre", Escape_Markup(directory.name)) +
                       Element("directorio", Escape_Markup(directory.path)) +
                       Element("nombreUnico", directory.unique);
  for (const auto& [kind, element] : kBandElements) {
    const auto entries = description.bands.find(kind);
    // A band that the description lacks gets no element at all, and neither does an empty list of
    // blocks below.
    if (entries != description.bands.end())
      report += Element(element, Entry_Elements(entries->second));
  }
  std::string blocks;
  for (const DescriptionEntries& block : description.blocks) {
    blocks += Element("bloque", Entry_Elements(block));
  }
  if (!blocks.empty()) report += Element("bloques", blocks);
  return Replace_File(Native_Path(Description_Path(directory)),
                      std::string(kXmlDeclaration) + Element("reporte", report));
}

}  // namespace kiv::rz
