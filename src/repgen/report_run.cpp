#include "repgen/report_run.h"

#include <fmt/format.h>
#include <unistd.h>

#include "platform/code_page.h"
#include "platform/process.h"
#include "qz/base/language.h"
#include "repgen/data_directory.h"
#include "repgen/design_run.h"
#include "repgen/engine/print_names.h"
#include "repgen/engine/report.h"
#include "repgen/report_log.h"

namespace kiv::repgen {
namespace {

constexpr std::string_view kStarting = "Inicio Ambiente FastReport";
constexpr std::string_view kConnecting = "Conexion con CSV";
constexpr std::string_view kLoading = "Cargar Reporte";
constexpr std::string_view kShowing = "Mostrar Reporte";
constexpr std::string_view kPrinting = "Imprimir Reporte";
constexpr std::string_view kExporting = "Exportar Archivo";

// With this TYPE the engine's windows follow the language; otherwise they are in Spanish.
constexpr int kRegisteredEngine = 1;

struct ExportKind {
  std::string_view directive;
  std::string_view extension;
  std::string (*write)(const Pages&, const std::string& password);
};

template <auto kExport>
std::string Without_A_Password(const Pages& pages, const std::string&) {
  return kExport(pages);
}

constexpr ExportKind kExports[] = {
    {"ARCHIVO_PDF", "pdf", IfrxBuiltinExports::Pdf},
    {"ARCHIVO_HTML", "htm", Without_A_Password<IfrxBuiltinExports::Html>},
    {"ARCHIVO_XLS", "xls", Without_A_Password<IfrxBuiltinExports::Xls>},
    {"ARCHIVO_XML", "xml", Without_A_Password<IfrxBuiltinExports::Xml>},
    {"ARCHIVO_TEXTO", "txt", Without_A_Password<IfrxBuiltinExports::Text>},
};

bool Log_Status(std::string_view operation, bool succeeded) {
  Report_Log_Detail(operation, succeeded ? "Satisfactorio" : "No Satisfactorio");
  return succeeded;
}

// Runs a step of the engine and logs how it went.
template <typename Step>
bool Attempt(std::string_view operation, std::string_view errorCode, const std::string& errorText,
             Step step) {
  try {
    step();
  } catch (const EngineError& error) {
    Report_Error(errorCode, errorText, From_Utf8(error.what()));
    return Log_Status(operation, false);
  }
  return Log_Status(operation, true);
}

// Creates the first of "name.ext", "name_1.ext" and so on that is free, and never follows a link.
std::string Write_New_File(const std::string& stem, std::string_view extension,
                           std::string_view bytes) {
  for (int number = 0;; ++number) {
    const std::string name =
        fmt::format("{}{}.{}", stem, number == 0 ? "" : fmt::format("_{}", number), extension);
    File file;
    WinError error = file.Open(Native_Path(name), O_WRONLY | O_CREAT | O_EXCL);
    if (error == WinError::AlreadyExists) continue;
    if (!Failed(error)) error = file.Write(bytes);
    // The run is done only once the report is on the disk, with its name.
    if (!Failed(error)) error = file.Sync();
    if (!Failed(error)) error = Sync_Folder_Of(Native_Path(name));
    if (!Failed(error)) return name;
    if (file.IsOpen()) unlink(Native_Path(name).c_str());
    throw EngineError(
        fmt::format("{} could not be written: {}", To_Utf8(name), Win_Error_Text(error)));
  }
}

class ReportRun {
 public:
  explicit ReportRun(const ReportParameters& parameters)
      : parameters_(parameters),
        templatePath_(fmt::format("{}reportes\\{}.fr3", parameters.systemPath, parameters.name)) {}

  bool Run() {
    if (!Prepare_Report()) return false;
    Init_Report_Engine();
    const bool succeeded = Connect_Csv_Data() && Load_Report() && Act();
    return Finish_Report(succeeded);
  }

 private:
  std::string DesignNotFound() const {
    return Localized_Format(
        {"No existe el diseño del reporte: {}", "The design for the report {} was not found"},
        templatePath_);
  }

  // A run that had to design its template still fails: there is nothing to show yet.
  bool Prepare_Report() const {
    if (const auto failure = Write_Schema_Ini(parameters_)) {
      Report_Not_Written("FR_CX_03", *failure);
      return false;
    }
    if (!Failed(File().Open(Native_Path(templatePath_), O_RDONLY))) return true;
    if (parameters_.designMode != 0 && !Design_Run(parameters_)) {
      Log_Status(kLoading, false);
      Report_Error(
          "FR_IN_01",
          Localized(
              {"No se pudo inicializar el módulo de reporte fastreport.dll (No existe el archivo)",
               "The report module fastreport.dll could not be initialized (the file does not "
               "exist)",
               "Não se pôde inicializar o módulo de relatório fastreport.dll (arquivo não "
               "existe)"}),
          "Error Repgen");
    }
    Report_Error("FR_CR_01", DesignNotFound(), "Error RepGen");
    return false;
  }

  void Init_Report_Engine() {
    report_.resources.english = parameters_.type == kRegisteredEngine && parameters_.language != 0;
    report_.events.onPicture = [this](const std::string& name) -> std::optional<fs::path> {
      const auto file = parameters_.Find_Comp_Item(From_Utf8(name));
      if (!file || file->empty()) return std::nullopt;
      return Native_Path(*file);
    };
    Log_Status(kStarting, true);
  }

  bool Connect_Csv_Data() {
    constexpr std::string_view kTitle = "connection .csv";
    report_.reportOptions.connectionName = parameters_.UniqueName();
    switch (Register_Connection(parameters_.UniqueName(), parameters_.path)) {
      case Connection::Registered: return Log_Status(kConnecting, true);
      case Connection::NoSettings:
        Report_Error("FR_CX_01",
                     Localized({R"(No existe la clave: HKEY_CURRENT_USER\software )",
                                R"(The key  HKEY_CURRENT_USER\software could not be found)",
                                R"(Não existe a senha: HKEY_CURRENT_USER\software)"}),
                     kTitle);
        return Log_Status(kConnecting, false);
      case Connection::NoKey:
        Report_Error(
            "FR_CX_02",
            Localized(
                {R"(No se pudo crear la clave: HKEY_CURRENT_USER\software\Fast Reports\Connections )",
                 R"(The key HKEY_CURRENT_USER\software\Fast Reports\Connections could not be created)",
                 R"(Não se pôde criar senha: HKEY_CURRENT_USER\software\Fast Reports\Connections )"}),
            kTitle);
        return Log_Status(kConnecting, false);
      case Connection::NotWritten:
        Report_Error("FR_CX_03",
                     Localized({"No se pudo registrar la conexion con los archivos .csv ",
                                "The connection with the .csv files could not be registered",
                                "Não se pôde registrar a conexão com os arquivos .csv "}),
                     kTitle);
        break;
    }
    return false;
  }

  bool Load_Report() {
    return Attempt(kLoading, "FR_CR_01", DesignNotFound(),
                   [&] { report_.Load(Native_Path(templatePath_)); });
  }

  void Set_Print_Options() {
    // What is not given stays as the template has it.
    IfrxPrintOptions& options = report_.printOptions;
    if (!parameters_.printer.empty()) options.printer = To_Utf8(parameters_.printer);
    if (!parameters_.printMode.empty())
      options.mode = static_cast<PrintMode>(Print_Code(parameters_.printMode));
    if (!parameters_.printSheet.empty()) options.sheet = Print_Code(parameters_.printSheet);
    options.jobName = To_Utf8(BaseName());
  }

  const std::string& BaseName() const {
    return parameters_.exportName.empty() ? parameters_.name : parameters_.exportName;
  }

  bool Act() {
    Set_Print_Options();
    if (parameters_.directive == "IMPRIMIR") return Print_Report();
    const ExportKind* kind =
        std::ranges::find(kExports, parameters_.directive, &ExportKind::directive);
    return kind != std::end(kExports) ? Export_Report(*kind) : Show_Report();
  }

  bool Show_Report() {
    return Attempt(kShowing, "FR_MR_01",
                   Localized({"No se pudo mostrar el reporte, dll corrupto ",
                              "The report could not showed, dll is corrupt",
                              "Não se pôde mostrar o relatório, dll corrupto"}),
                   [&] { choice_ = report_.Show(); });
  }

  // Without a printer of its own the report goes to the default one, whatever the template says.
  bool Print_Report() {
    if (parameters_.printer.empty()) report_.printOptions.printer = "default";
    return Attempt(kPrinting, "FR_IR_01",
                   Localized({"No se pudo imprimir el reporte, dll corrupto ",
                              "The report could not be printed, dll is corrupt",
                              "Não se pôde imprimir o relatório, dll corrupto "}),
                   [&] { report_.Print(); });
  }

  bool Export_Report(const ExportKind& kind) {
    // PLACE is a plain prefix: it ends in a separator only when the program put one there.
    const std::string place =
        parameters_.place.empty() ? Program_Path(Temporary_Directory() / "") : parameters_.place;
    std::string file;
    const bool exported =
        Attempt(kExporting, "FR_ER_01",
                Localized({"No se pudo exportar el reporte, dll corrupto ",
                           "The report could not be exported, dll is corrupt",
                           "Não se pôde exportar o relatório, dll corrupto"}),
                [&] {
                  file = Write_New_File(place + BaseName(), kind.extension,
                                        kind.write(report_.Prepare(), To_Utf8(parameters_.pass)));
                });
    if (exported && parameters_.mode != "silencioso") OpenExport(file);
    return exported;
  }

  static void OpenExport(const std::string& file) {
    const bool opened = !Failed(Open_With_Desktop(file));
    if (!opened) {
      Report_Error(
          "FR_ER_02",
          Localized({"No se pudo mostrar el reporte exportado",
                     "The exported report could not be shown", "Não se pôde mostrar o relatório"}),
          "Don't exist application");
    }
    Log_Status(kShowing, opened);
  }

  static void Report_Not_Written(std::string_view code,
                                 const std::pair<std::string, WinError>& failure) {
    Report_Error(code,
                 Localized_Format({"No se pudo escribir el archivo {}: {}",
                                   "The file {} could not be written: {}",
                                   "Não se pôde escrever o arquivo {}: {}"},
                                  failure.first, Win_Error_Text(failure.second)),
                 "Error RepGen");
  }

  // The main program passes these back at the report's next run.
  bool Write_Print_Options() const {
    auto text = [](const std::string& utf8) {
      return From_Utf8(QString::fromStdString(utf8).toHtmlEscaped().toStdString());
    };
    const std::string path =
        fmt::format(R"({}..\datos\hoy\reportes\{}{}.xml)", parameters_.systemPath, parameters_.name,
                    parameters_.uniq);
    const WinError error =
        Replace_File(Native_Path(path),
                     fmt::format(R"(<?xml version="1.0" encoding="ISO-8859-1" ?><PrintOptions>)"
                                 "<PrinterName>{}</PrinterName><PrintMode>{}</PrintMode>"
                                 "<PrintOnSheet>{}</PrintOnSheet></PrintOptions>",
                                 text(choice_.printer), text(choice_.mode), text(choice_.sheet)));
    if (Failed(error)) Report_Not_Written("FR_ER_01", {path, error});
    return !Failed(error);
  }

  // A choice that is not on the disk fails the run, which its caller then tells.
  bool Finish_Report(bool succeeded) const {
    succeeded = Write_Print_Options() && succeeded;
    if (const std::string errors = report_.Errors(); !errors.empty())
      Report_Error("FR_ER_01", From_Utf8(errors), "Errors of the SO");
    Close_Report_Log();
    if (succeeded && parameters_.designMode == 0) Remove_Report_Files(parameters_);
    return succeeded;
  }

  const ReportParameters& parameters_;
  const std::string templatePath_;
  IfrxReport report_;
  PrintChoice choice_;
};

}  // namespace

bool Run_Directive(const ReportParameters& parameters) { return ReportRun(parameters).Run(); }

}  // namespace kiv::repgen
