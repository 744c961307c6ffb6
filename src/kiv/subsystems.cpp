/*
 * Calls the install functions of the subsystems in a fixed order, then ties the message layer to
 * the FIX gateway and the solver. Installing means registering: a subsystem fills in hooks or
 * hands over functions to be called later, as Install_Shadows does with the form hooks.
 */
#include "kiv/subsystems.h"

#include "db/memory/memory_storage.h"
#include "db/sql/sql_base.h"
#include "db/sql/sql_files.h"
#include "kiv/controls/block/install.h"
#include "kiv/controls/button/install.h"
#include "kiv/controls/chart_host/install.h"
#include "kiv/controls/field/install.h"
#include "kiv/controls/group_box/install.h"
#include "kiv/controls/label/install.h"
#include "kiv/controls/tabs/install.h"
#include "kiv/controls/ticker/install.h"
#include "kiv/dialogs/install.h"
#include "kiv/effects/install.h"
#include "kiv/file_dialog/install.h"
#include "kiv/forms/install.h"
#include "kiv/look/install.h"
#include "kiv/menus/install.h"
#include "kiv/network/install.h"
#include "kiv/reports/install.h"
#include "kiv/services/install.h"
#include "kiv/shadow/install.h"
#include "kiv/table_export/table_export.h"
#include "kiv/tool_bars/install.h"
#include "kiv/tool_tips/install.h"
#include "kiv/window_services/install.h"
#include "kiv/window_state/install.h"
#include "mfix/fix_gateway.h"
#include "net/messages/dispatcher.h"
#include "net/messages/install.h"
#include "net/messages/message_hooks.h"
#include "net/remote/install.h"
#include "net/transfer/install.h"
#include "qz/builtins/builtins.h"
#include "qz/builtins/processes/processes.h"
#include "qz/builtins/system_details.h"
#include "qz/interpreter/lifecycle.h"
#include "qz/interpreter/record_files.h"
#include "qz/interpreter/statements/core_statements.h"
#include "rz/export_queue/install.h"
#include "rz/reports.h"
#include "solver/solver.h"

namespace kiv {
namespace {

// The lambdas capture nothing, so no local of this function has to outlive the call.
void Join_Gateways_To_Messages() {
  MessageHooks& hooks = Message_Hooks();
  // Both arguments are dropped: a request to send is met by reporting that there is no session.
  hooks.sendFixMessage = [](std::string_view, std::string_view) { Fix_Report_No_Session(); };
  hooks.setFixSequence = Fix_Set_Last_Sent_Seq;
  hooks.signalSolver = Solver_Signal;
  Register_Detail("FIX_IP_REMOTO", [](std::string_view node) {
    DetailAnswer answer;
    // An empty node stands for the code that Mens_Sender_Code() gives, as text. The query's result
    // becomes the answer's code, and answer.text is passed for its text.
    answer.code = Fix_Sessions_Query(
        node.empty() ? Node_Code_Text(Mens_Sender_Code()) : std::string(node), answer.text);
    return answer;
  });
}

}  // namespace

void Install_Subsystems() {
  Install_Core_Statements();
  Install_Record_Files();
  Install_Memory_Files();
  // Handed over, not called: the sweep waits for the Configured step.
  On_Startup(StartupStep::Configured, Sweep_Persistent_Folders);
  Install_Sql_Files();
  // Held back likewise, until the shutdown step that follows the freeing of the program.
  On_Shutdown(ShutdownStep::AfterProgramFreed, Release_Sql_Instance);
  Install_Builtins();
  Install_Processes();
  Install_Forms();
  Install_Colours_And_Fonts();
  Install_Dialogs();
  Install_Menus();
  Install_Effects();
  Install_Tool_Tips();
  Install_Tool_Bars();
  Install_Tickers();
  Install_Shadows();
  Install_Window_State();
  Install_File_Dialog();
  Install_Window_Services();
  Install_Desktop_Services();
  Install_Labels();
  Install_Buttons();
  Install_Tabs();
  Install_Fields();
  Install_Record_Blocks();
  Install_Group_Boxes();
  Install_Charts();
  Install_Spreadsheet_Export();
  // Sets the block hook exportTable, through which a block starts an export; the hook drops the
  // result of Export_Table.
  Install_Table_Export();
  Install_Network();
  Install_File_Transfer();
  Install_Remote_Records();
  Install_Network_Windows();
  rz::Install_Reports();
  Install_Report_Windows();
  Install_Fix_Gateway();
  Install_Solver();
  // Comes last, so its assignments replace any that an earlier call made to the same message
  // hooks.
  Join_Gateways_To_Messages();
}

}  // namespace kiv
