/*
 * Answers requests for facts about the machine from a registry of sections, each with an id and a
 * collecting function. Request_System_Information splits the request, loads the catalogue from the
 * description file, lets the matching sections fill one SysInfoTable, and then writes the wanted
 * records from it. Install_System_Information must run first, since it fills the registry and
 * makes the functions known to the interpreter. The functions for drives, printers and dial-up
 * connections bypass the registry and call their listing code directly.
 */
#include "qz/builtins/system_info/system_information.h"

#include <algorithm>
#include <map>

#include "platform/telephony.h"
#include "platform/win_error.h"
#include "qz/base/language.h"
#include "qz/base/text.h"
#include "qz/builtins/system_info/drives.h"
#include "qz/builtins/system_info/machine_sections.h"
#include "qz/builtins/system_info/network_adapters.h"
#include "qz/builtins/system_info/performance_monitor.h"
#include "qz/builtins/system_info/performance_section.h"
#include "qz/builtins/system_info/printers.h"
#include "qz/builtins/system_info/remote_log.h"
#include "qz/interpreter/builtin_call.h"
#include "qz/interpreter/lifecycle.h"
#include "qz/interpreter/result_columns.h"

namespace kiv {
namespace {

// The keys are views of the sections' own ids, which is why those texts must be constants.
std::map<std::string_view, SysInfoSection> sections;

std::string_view Language_Word() {
  switch (Get_Language()) {
    case Language::Spanish: return "spanish";
    case Language::Portuguese: return "portuguese";
    default: return "english";
  }
}

// An unknown id collects nothing, which is no failure.
Collected Collect_Section(std::string_view id, SysInfoTable& table, bool alone) {
  const auto found = sections.find(id);
  if (found == sections.end()) return Collected::Whole;
  const SysInfoSection& section = found->second;
  const Collected collected = section.collect(table);
  // Only Partly is traced here; what Nothing means is left to the caller.
  if (collected == Collected::Partly) {
    Trace_Missing_Value(section.tag, Partial_Section_Text(section, alone));
  }
  return collected;
}

void SysInfo_Collect(const InfoCatalogue& catalogue, SysInfoTable& table) {
  bool whole = true;
  for (const std::string& id : catalogue.ElementNames()) {
    // The &= evaluates its right side each time, so one incomplete section does not keep the later
    // ones from being collected. A section that gives Nothing also clears the flag.
    whole &= Collect_Section(id, table, false) == Collected::Whole;
  }
  if (!whole) Trace_Missing_Value("all", "It is possible that some id has errors.");
}

StatementResult Builtin_PEDIR_INFORMACION(Statement& call) {
  // The operands are read in the order in which the program holds them, so these reads cannot be
  // rearranged.
  const std::string descriptionFile = call.Text();
  const std::string request = call.Text();
  const Operand name = call.Field();
  SysInfoFields fields{name.reference.file, name.reference.space, name.Storage()};
  fields.value = call.Place().Storage();
  fields.kind = call.Place().Storage();
  if (call.HasOperand()) fields.description = call.Place().Storage();
  Trace_Details({LogItem::Bracketed("COMANDO= "), LogItem::Bracketed(request)});
  const int written = Request_System_Information(descriptionFile, request, fields);
  Trace_Details({LogItem::Bracketed("RESULTADO = "), LogItem::Integer(written)});
  // Steps over the marker that ends the optional operands, so that the store begins behind it.
  call.Skip(sizeof kEndOfOperands);
  return call.StoreUnsigned(static_cast<uint32_t>(written));
}

StatementResult Builtin_UNIDADES_LOCALES(Statement& call) {
  constexpr int kWithRemoteDrives = 1;
  ResultColumns column;
  column.Read(call);
  // Only the lowest bit counts: 1 and 3 include remote drives, 0 and 2 do not.
  const bool withRemote = call.ShortOr(0) & kWithRemoteDrives;
  int listed = 0;
  for (const std::string& root : List_Local_Drives(withRemote)) {
    // A row that cannot be added ends the listing with a negative error number in place of a
    // count.
    if (Failed(column.AppendRow({root}))) return call.ReturnShort(-Number_Of(WinError::WriteFault));
    ++listed;
  }
  return call.ReturnShort(listed);
}

StatementResult Builtin_IMPRESORAS(Statement& call) {
  ResultColumns column;
  column.Read(call);
  int listed = 0;
  for (const InstalledPrinter& printer : Installed_Printers()) {
    const RuntimeError error = column.AppendRow({printer.name});
    // A name that the column refuses as a duplicate is passed over and not counted: three printers
    // with one refused answer 2.
    if (error == RuntimeError::DuplicateKeyOrBadPosition) continue;
    Require(error);
    ++listed;
  }
  return call.ReturnShort(listed);
}

StatementResult Builtin_SISTEMA_LISTA_CONEXIONES(Statement& call) {
  // The operand is read only to move past it; its value plays no part.
  call.Field();
  return call.ReturnShort(List_Ras_Entries());
}

}  // namespace

// A request for one section says two of them in words of its own.
std::string Partial_Section_Text(const SysInfoSection& section, bool alone) {
  if (alone && section.id == "systeminformation") {
    return "It is possible that some sub-id of system informacion id has ererors.";
  }
  const std::string_view subject = alone && section.id == "datetime" ? "datetime" : section.subject;
  return fmt::format("It is possible that some sub-id of {} id has errors.", subject);
}

// A second section with the same id replaces the first. The key is still intact when it is read,
// because std::move alone moves nothing.
void Add_SysInfo_Section(SysInfoSection section) { sections[section.id] = std::move(section); }

void Trace_Missing_Value(std::string_view tag, std::string_view reason) {
  Trace_Details({LogItem::Plain(fmt::format("\nPI-{}. {}", tag, reason))});
}

int Request_System_Information(std::string_view descriptionFile, std::string_view request,
                               const SysInfoFields& fields) {
  const std::string_view id = Copy_Until_Char(request, ':');
  // For "printers:a" the id has 8 characters and the names start at offset 9. For plain "printers"
  // the minimum keeps the offset at 8, the end, where substr gives an empty text instead of
  // throwing.
  const std::string_view wanted = request.substr(std::min(id.size() + 1, request.size()));
  InfoCatalogue catalogue;
  if (!catalogue.Load(descriptionFile, id, Language_Word())) return 0;

  SysInfoTable table;
  if (id == InfoCatalogue::kAllElements) {
    SysInfo_Collect(catalogue, table);
  } else if (Collect_Section(id, table, true) == Collected::Nothing) {
    return 0;
  }
  return Write_SysInfo_Records(catalogue, table, wanted, fields);
}

void Install_System_Information() {
  Add_SysInfo_Section({"systeminformation", "si", "system information", SysInfo_System});
  Add_SysInfo_Section({"harddisk", "hd", "hard disk", SysInfo_Drives});
  Add_SysInfo_Section({"memory", "mem", "memory", SysInfo_Memory});
  Add_SysInfo_Section({"environmentvariables", "ev", "environment variables", SysInfo_Environment});
  Add_SysInfo_Section({"printers", "pr", "printer", SysInfo_Printers});
  Add_SysInfo_Section({"internetexplorer", "ie", "internet explorer", SysInfo_Browser_Version});
  Add_SysInfo_Section({"pcm", "pcm", "pcm", SysInfo_Performance});
  // The remote log answers with a runtime error, which is turned into Nothing here: without the
  // module, a request for it alone writes no record.
  Add_SysInfo_Section({"qlog", "qlog", "qlog", [](SysInfoTable& table) {
                         return Failed(SysInfo_Remote_Log(table)) ? Collected::Nothing
                                                                  : Collected::Whole;
                       }});
  Add_SysInfo_Section({"tcpip", "tcp", "tcpip", SysInfo_TcpIp});
  Add_SysInfo_Section({"datetime", "dt", "date time", SysInfo_DateTime});
  // The sampling thread is started by the first "pcm" request and has to be stopped at shutdown;
  // stopping does nothing if it never ran.
  On_Shutdown(ShutdownStep::AfterProgramFreed, PerfMon_Stop);

  using enum BuiltinFunctionCode;
  Register_Builtins({
      {PedirInformacion, "PEDIR_INFORMACION", Builtin_PEDIR_INFORMACION},
      {UnidadesLocales, "UNIDADES_LOCALES", Builtin_UNIDADES_LOCALES},
      {ImpresorasConfiguradasLocalmente, "IMPRESORAS CONFIGURADAS LOCALMENTE", Builtin_IMPRESORAS},
      {SistemaListaConexiones, "SISTEMA_LISTA_CONEXIONES", Builtin_SISTEMA_LISTA_CONEXIONES},
  });
}

}  // namespace kiv
