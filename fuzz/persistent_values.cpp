// Arbitrary bytes as a stored ".prs" stream or a timer's snapshot, read into variables of every
// kind; what is then written, once read back, reads back to the same values.
#include <cstdlib>

#include "qz/base/message_box.h"
#include "qz/base/trace_log.h"
#include "qz/interpreter/lifecycle.h"
#include "qz/interpreter/persistents.h"
#include "qz/interpreter/statements/core_statements.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

class Host {
 public:
  Host() {
    ProgramBuilder program;
    Exprs variables;
    for (const Item& item :
         {Int16("s"), Int32("i"), Double("d"), Decimal("n", 7, 2), Text("t", 9), Date("fecha"),
          Time("hora"), Int16("fila").Array(5), Text("tabla", 3).Array({{1, 2}, {-1, 1}}),
          Int32("muchos").Array(300)}) {
      variables.push_back(program.Variable(item));
    }
    list_ = program.Assemble({Persistent_List(variables)});
    program.Start([](Code&) {});
    program.WriteTo(installation_.Directory());
    test::Set_Variable("DDIR", installation_.Directory().string());
    test::Set_Variable("QZLOGFILE", "/dev/null");
    Set_Message_Presenter([](const MessageBox&) { return BoxAnswer::Ok; });
    Install_Core_Statements();
    Apply_Command_Line({program.Name()});
    Runtime_Startup();
    Set_Error_Logging(ErrorLogging::Off);
    // Start-up moves into the system directory, and the fuzzer finds its corpus by a relative path.
    fs::current_path(former_);
  }

  // The older positional stream puts its arrays' bytes in as they are, so a text may hold blanks
  // that an assignment takes away; what was written once may thus read back changed that far. From
  // then on it must read back the same.
  void Run(std::string_view bytes) const {
    Restore_Persistents_From(list_, bytes);
    Restore_Persistents_From(list_, Persistents_To_Buffer(list_));
    const std::string written = Persistents_To_Buffer(list_);
    Restore_Persistents_From(list_, written);
    if (Persistents_To_Buffer(list_) != written) std::abort();
  }

 private:
  const fs::path former_ = fs::current_path();
  test::Installation installation_;
  CodeRef list_;
};

}  // namespace
}  // namespace kiv::builder

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const kiv::builder::Host host;
  host.Run({reinterpret_cast<const char*>(data), size});
  return 0;
}
