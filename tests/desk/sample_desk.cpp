/*
 * Starts the desk and its feed through tools/run-sample in an installation folder, then lets tests
 * type into its windows, look up its processes, read its trades and cut or save pictures. Folder,
 * desktop and port are ready before the session starts, as it takes all three. The port also tells
 * one desk's processes from another's, since the lookups search for it in their arguments.
 */
#include "desk/sample_desk.h"

#include <gtest/gtest.h>
#include <QImage>
#include <fstream>

#include "builder/builtins.h"
#include "support/locations.h"

namespace kiv::test {
namespace {

Child Start_Session(const fs::path& installation, const XDesktop& desktop, const std::string& port,
                    std::vector<std::string> environment) {
  for (const char* program : {"mesa", "cotizador"}) {
    // A second desk on the folder finds them there.
    if (!fs::exists(installation / program))
      fs::copy(System_Directory() / program, installation / program);
  }
  environment.insert(environment.end(), {desktop.Setting(), "PUERTO_MESA=" + port,
                                         "DDIR=" + installation.string(), "QT_QPA_PLATFORM"});
  return Child({.program = Source_Directory() / "tools/run-sample",
                .arguments = {installation},
                .environment = std::move(environment)});
}

}  // namespace

// Compares whole arguments, which /proc separates by NUL bytes, so QZLPORT=4761 does not find a
// process with QZLPORT=47611. An entry whose cmdline cannot be read gives no words and is passed
// over.
pid_t Process_With(const std::string& argument) {
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    std::ifstream commandLine(entry.path() / "cmdline");
    for (std::string word; std::getline(commandLine, word, '\0');) {
      if (word == argument) return std::stoi(entry.path().filename());
    }
  }
  return 0;
}

// Members are built in the order the class declares them, so session_ must stay last there. It is
// also destroyed first, while its folder and desktop still exist.
SampleDesk::SampleDesk(std::vector<std::string> environment, uint16_t port)
    : folder_(std::make_shared<Installation>()),
      port_(std::to_string(port != 0 ? port : Free_Port())),
      session_(Start_Session(folder_->Directory(), desktop_, port_, std::move(environment))) {
  desktop_.AwaitWindow("Mesa de renta fija");
}

// The shared pointer keeps the folder until the last desk on it is gone.
SampleDesk::SampleDesk(const SampleDesk& neighbour, std::vector<std::string> environment)
    : folder_(neighbour.folder_),
      port_(std::to_string(Free_Port())),
      session_(Start_Session(folder_->Directory(), desktop_, port_, std::move(environment))) {
  desktop_.AwaitWindow("Mesa de renta fija");
}

void SampleDesk::TypeInto(const std::string& title, std::vector<std::string> keys) const {
  const std::string window = desktop_.AwaitWindow(title);
  // Keys go to whichever window has the focus unless the xdotool command names one.
  if (!Wait_Until([&] { return desktop_.ActiveWindow() == window; })) {
    throw std::runtime_error(title + " never had the focus");
  }
  desktop_.Run("xdotool", std::move(keys));
}

bool SampleDesk::FeedRuns() const { return Process_With("DIRECCION_MESA=127.0.0.1:" + port_) != 0; }

pid_t SampleDesk::DeskProcess() const { return Process_With("QZLPORT=" + port_); }

std::vector<std::string> Booked_Trades(const SampleDesk& desk,
                                       const std::vector<std::string>& fields) {
  using namespace builder;
  ProgramBuilder reader("lector");
  const FileHandle trades = reader.KeyedFile(
      "operaciones",
      {Int32("numero"), Date("fecha"), Text("bono", 8), Text("lado", 1),
       UnsignedDecimal("nominal", 12), UnsignedDecimal("precio", 3, 3), Decimal("tir", 3, 3),
       UInt16("plazo"), Text("cliente", 24), Text("notas", 120)},
      Key("numero"));
  Exprs line;
  for (const std::string& field : fields) {
    // A blank goes before each field but the first, so two fields give three expressions.
    if (!line.empty()) line.emplace_back(" ");
    line.push_back(trades[field]);
  }
  reader.Start([&](Code& code) {
    code.Open(trades);
    code.ForEachRecord(trades, [&] { code.Print(Join(line)); });
  });
  const RunResult read = desk.Folder().Run(reader);
  EXPECT_EQ(read.exitCode, 0) << read.errors;
  return read.printed;
}

XDesktop::Picture Part_Of(const XDesktop::Picture& picture, double left, double top, double right,
                          double bottom) {
  // Each edge is rounded down by itself and the size is their difference, so neighbouring parts
  // neither overlap nor leave a gap: a width of 101 cut at 0.5 gives 50 and 51 columns. Fractions
  // must lie from 0 to 1, with left not above right and top not above bottom, to stay inside the
  // pixels.
  const auto at = [](int size, double fraction) { return static_cast<int>(size * fraction); };
  XDesktop::Picture part{.width = at(picture.width, right) - at(picture.width, left),
                         .height = at(picture.height, bottom) - at(picture.height, top)};
  for (int y = at(picture.height, top); y < at(picture.height, bottom); ++y) {
    const auto row = picture.pixels.begin() + y * picture.width;
    part.pixels.insert(part.pixels.end(), row + at(picture.width, left),
                       row + at(picture.width, right));
  }
  return part;
}

void Keep_Picture(const XDesktop::Picture& picture, const std::string& name) {
  const char* folder = std::getenv("KIV_SCREENSHOTS");
  if (folder == nullptr || picture.pixels.empty()) return;
  QImage image(picture.width, picture.height, QImage::Format_RGB32);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x)
      image.setPixel(x, y, picture.pixels[y * picture.width + x]);
  }
  image.save(QString::fromStdString((fs::path(folder) / (name + ".png")).string()));
}

}  // namespace kiv::test
