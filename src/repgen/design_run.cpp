#include "repgen/design_run.h"

#include "platform/code_page.h"
#include "platform/file.h"
#include "qz/base/language.h"
#include "qz/base/path_names.h"
#include "repgen/data_directory.h"
#include "repgen/engine/report.h"
#include "repgen/report_log.h"
#include "repgen/template_writer.h"

namespace kiv::repgen {
namespace {

bool Loads(IfrxReport& report, const fs::path& file) {
  try {
    report.Load(file);
    return true;
  } catch (const EngineError&) {
    return false;
  }
}

bool Load_Or_Design_Template(IfrxReport& report, const std::string& systemPath,
                             const DescriptionRecord& description) {
  const std::string name = From_Utf8(description.nombre);
  const std::string folder = Add_Backslash(systemPath.empty() ? "." : systemPath) + "reportes\\";
  const std::string path = folder + name + ".fr3";
  Report_Log("cargar archivo: ");
  Report_Log(path);
  // The name comes from a file, and must not lead out of the templates' folder.
  const auto file = Path_Inside(Native_Path(folder), name + ".fr3");
  if (file && Loads(report, *file)) return true;

  Report_Log_Detail(
      Localized({"Error: no se pudo cargar el archivo ", "Error: file could not be loaded "}),
      name);
  Report_Log("Intenta abrir Fast Report Design");
  try {
    // A template that is there but does not load is somebody's work, and is left for them to mend.
    std::error_code ignored;
    if (file && !fs::exists(*file, ignored)) Replace_File(*file, Write_Fr3_Template(description));
    report.Load(file.value_or(""));
    report.Design();
  } catch (const EngineError&) {
    Report_Log(Localized({"Error: al mostrar diseño ", "Error: when showing design "}) + path);
  }
  return false;
}

}  // namespace

bool Design_Run(const ReportParameters& parameters) {
  const std::string path = parameters.DataFile(parameters.name + ".xml");
  const auto description = Read_Report_Description(path);
  if (!description) {
    Report_Log_Detail(Localized({"Error: no se pudieron cargar parámetros del archivo",
                                 "Error: when loading parameters from file"}),
                      path);
    return false;
  }
  IfrxReport report;
  report.reportOptions.connectionName =
      From_Utf8(description->nombre + '_' + description->nombreUnico);
  if (Register_Connection(report.reportOptions.connectionName,
                          From_Utf8(description->directorio)) != Connection::Registered) {
    Report_Log(Localized({"Error: No se pudo establecer conección con los csvs",
                          "Error: Csv's data connection failed"}));
    return false;
  }
  if (Load_Or_Design_Template(report, parameters.systemPath, *description)) return true;
  Report_Log(
      Localized({"Error: No se pudo cargar el reporte", "Error: Report could not be loaded"}));
  return false;
}

}  // namespace kiv::repgen
