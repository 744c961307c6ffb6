/*
 * Sets up and takes down the surroundings of a program. Connect_Lower_Layers hands callbacks to
 * the loader and the trace log, through which they raise errors and look up names in the
 * interpreter. Load_Program reads the header first, since it sizes the number formats, scratch
 * pools and resources, and then the tables; Free_Program releases them again.
 */
#include "qz/interpreter/program_loading.h"

#include "db/file_layer.h"
#include "db/saved_records.h"
#include "qz/base/log_hooks.h"
#include "qz/base/start_configuration.h"
#include "qz/base/streams.h"
#include "qz/interpreter/error_log_file.h"
#include "qz/interpreter/events.h"
#include "qz/interpreter/frames.h"
#include "qz/interpreter/hooks.h"
#include "qz/interpreter/key_handlers.h"
#include "qz/interpreter/lifecycle.h"
#include "qz/interpreter/persistents.h"
#include "qz/interpreter/resources.h"
#include "qz/interpreter/run.h"
#include "qz/interpreter/run_context.h"
#include "qz/interpreter/scratch.h"
#include "qz/program/object_registry.h"
#include "qz/program/path_aliases.h"
#include "qz/program/program.h"
#include "qz/program/program_host.h"
#include "qz/values/conversion.h"
#include "qz/values/decimal.h"

namespace kiv {
namespace {

class InterpreterHost final : public ProgramHost {
 public:
  void RaiseError(RuntimeError error, std::string_view argument) override {
    if (argument.empty()) {
      Raise_Runtime_Error(error);
    } else {
      Report_Error_Fmt(error, argument);
    }
  }

  void ServerLost() override { Fatal_Lost_Server(); }

  // Other finish codes still let objects load, so closing phases can fetch the objects they need.
  bool MayLoadObjects() const override {
    return Finish_Code() != FinishCode::FinishingWithoutLoading;
  }

  void FileRedirected(FileNumber file, std::string_view path) override {
    Set_File_Name(file, path);
  }

  void CloseWindowsOfModule(ModuleNumber module) override {
    // A window layer that sets this hook takes over the whole job, and the marking and releasing
    // below are then left to it.
    if (const auto& closeWindows = Window_Hooks().closeWindowsOfModule) return closeWindows(module);
    Mark_Module_Reload(module);
    Release_Marked_Objects();
  }
} host;

void Connect_Trace_Log() {
  LogHooks& log = Log_Hooks();
  log.sourceName = [](uint16_t source) {
    const std::string_view name = Source_Name(source);
    // A source without a name is answered as no value, not as an empty text.
    return name.empty() ? std::nullopt : std::optional<std::string>(name);
  };
  log.applicationName = Program_Base_Name;
  log.procedureIsRunning = Procedure_Is_Running;
  log.addMessageLine = Add_Message_Line;
  log.recordError = Log_Error_Record;
  log.messageText = [](int number) { return Get_Error_Text(static_cast<RuntimeError>(number)); };
  log.lostServer = [] { Fatal_Lost_Server(); };
  Set_Open_Error_Callback(File_Error_Hook);
}

void Apply_Header(const ProgramHeader& header) {
  StartConfiguration& configuration = Start_Configuration();
  // A length of zero in the header keeps the configured one: with 132 configured, 0 leaves 132 and
  // 80 replaces it.
  if (header.lineLength > 0) configuration.lineLength = static_cast<uint16_t>(header.lineLength);
  if (header.textLength > 0)
    configuration.secondTextLength = static_cast<uint16_t>(header.textLength);
  Decimal_Configure(header.integerDigits, header.decimalDigits);
  Set_Float_Digits(header.NumberWidth());
  // Must follow the assignment above, as the pools are sized by the final line length.
  Init_Scratch_Pools(configuration.lineLength);
  Alloc_Resources(header.resourceCount);
}

}  // namespace

void Connect_Lower_Layers() {
  // The loader keeps this address, so the host is a static object and not a local one.
  Set_Program_Host(&host);
  Connect_Trace_Log();
}

void Load_Program() {
  Read_Program_Header();
  Apply_Header(Program_Header());
  Read_Number_Maps();
  Init_Timed_Events();
  Load_File_Definitions();
  // Takes the definitions that the line above has just loaded; the group table below depends on
  // Load_Groups in the same way.
  Init_File_Table(File_Defs());
  Load_Groups();
  Set_Group_Table(Group_Defs());
  Load_Var_Tables();
  Load_Message_Defs();
  Read_Event_Flags();
  Load_Source_Names();
  Load_Name_Table();
  Reset_Run_Context();
  Reset_Error_Log_File();
}

void Free_Program() {
  Clear_Timed_Events();
  Clear_Error_Log_File();
  Free_File_Tables();
  Free_Saved_Records();
  Free_Key_Handlers();
  Free_Resources();
  Free_All_Frames();
  Check_Scratch_Pools();
  Set_Dispatch_Switch(false);
  Reset_Persistents();
  Forget_Resolved_Variables();
  Free_Registry();
  Free_Path_Aliases();
  Free_Program_Tables();
}

}  // namespace kiv
