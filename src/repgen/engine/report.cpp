/*
 * One report is taken from its template file to prepared pages, and from there to the preview, the
 * printer or the designer. Load must come first, because the other operations work on the template
 * it keeps. Show and Print prepare the pages afresh each time, with the data and picture readers
 * bound to this object; Design works on the template itself.
 */
#include "repgen/engine/report.h"

#include "kiv/notices/notices.h"
#include "platform/code_page.h"
#include "platform/file.h"
#include "platform/settings_store.h"
#include "repgen/engine/designer.h"

namespace kiv::repgen {
namespace {

void Require_Display() {
  if (!notices::Start_Windows()) throw EngineError("There is no display");
}

}  // namespace

void IfrxReport::Load(const fs::path& file) {
  const auto bytes = Read_Whole_File(file);
  if (!bytes) throw EngineError("The file could not be read");
  pages_.clear();
  design_.emplace(*bytes);
  // The template's choices overwrite the print options, so a caller's own must be set after Load.
  const PrintSettings settings = design_->Printing();
  printOptions.printer = settings.printer;
  printOptions.mode = static_cast<PrintMode>(settings.mode);
  printOptions.sheet = settings.sheet;
  file_ = file;
  errors_ = design_->Skipped();
}

std::optional<std::string> IfrxReport::ReadDataFile(const std::string& name) const {
  constexpr std::string_view kDirectory = "DBQ=";
  const auto connection =
      settings::Read(settings::User_Key(kConnectionsKey), reportOptions.connectionName);
  size_t start = connection ? connection->data.find(kDirectory) : std::string::npos;
  // A template reads only its own run's files.
  if (start == std::string::npos || std::ranges::any_of(name, Is_Separator)) return std::nullopt;
  // The directory runs to the next semicolon or the end of the text: "A=1;DBQ=C:\run;B=2" gives
  // "C:\run".
  start += kDirectory.size();
  const std::string directory =
      connection->data.substr(start, connection->data.find(';', start) - start);
  if (directory.empty()) return std::nullopt;
  return Read_Whole_File(Native_Path(directory + '\\' + From_Utf8(name)));
}

// A picture without a file gives an empty image silently. One that cannot be read is noted in
// errors_ and also gives an empty image, so the report goes on.
QImage IfrxReport::ReadPicture(const View& view) {
  const auto file = events.onPicture ? events.onPicture(view.name) : std::nullopt;
  if (!file) return {};
  QImage picture(QString::fromStdString(*file));
  if (picture.isNull()) errors_.Add("The picture could not be read: " + file->native());
  return picture;
}

// The returned reference is to pages_, whose contents the next Prepare or Load replaces.
const Pages& IfrxReport::Prepare() {
  notices::Start_Without_Windows();
  pages_ = Prepare_Pages(design_.value(),
                         {.dataFile = std::bind_front(&IfrxReport::ReadDataFile, this),
                          .picture = std::bind_front(&IfrxReport::ReadPicture, this)},
                         errors_);
  return pages_;
}

PrintChoice IfrxReport::Show() {
  // Asked first, so that a missing display fails before the pages are prepared.
  Require_Display();
  return Show_Preview(Prepare(), printOptions, resources);
}

void IfrxReport::Print() { Send_To_Printer(Prepare(), printOptions); }

void IfrxReport::Design() {
  Require_Display();
  Show_Designer(design_.value(), file_, resources);
}

}  // namespace kiv::repgen
