// Any body from a peer, handed to a loaded program that declares every kind of message.

#include <cstdint>
#include <cstdlib>

#include "builder/network.h"
#include "net/messages/dispatcher.h"
#include "qz/base/trace_log.h"
#include "qz/interpreter/lifecycle.h"
#include "qz/interpreter/resources.h"
#include "qz/interpreter/run.h"
#include "qz/interpreter/statements/core_statements.h"
#include "support/programs/run.h"

namespace {

using namespace kiv;

void Declare_Messages(builder::ProgramBuilder& program) {
  using namespace builder;
  const uint16_t kinds[] = {
      0, MessageDef::kFieldTexts, MessageDef::kSealed,
      MessageDef::kSealed | MessageDef::kFirstEnvelope | MessageDef::kFieldTexts};
  for (const uint16_t number : {0, 1, 2, 3, 888, 892}) {
    const auto name = [&](const char* stem) { return stem + std::to_string(number); };
    MessageDef& message =
        program
            .Message(number, {Text(name("fijo"), 2), Text(name("texto"), 6).Array(2),
                              Int16(name("numero"))})
            .Def();
    message.flags = kinds[number % std::size(kinds)];
    message.fixedLength = message.clearLength = 2;
    ++message.firstVariableItem;
  }
}

bool Load_Program() {
  static const test::Installation installation;
  const fs::path former = fs::current_path();
  builder::ProgramBuilder program;
  Declare_Messages(program);
  program.Start([](builder::Code&) {});
  program.WriteTo(installation.Directory());
  test::Set_Variable("DDIR", installation.Directory());
  Install_Core_Statements();
  Apply_Command_Line({program.Name()});
  const bool started = Runtime_Startup();
  Set_Error_Logging(ErrorLogging::Off);
  // Start-up moves into the system directory, and the fuzzer finds its corpus by a relative path.
  fs::current_path(former);
  return started;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool loaded = Load_Program();
  if (!loaded) std::abort();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const DispatchPermission allowed(true);
  for (const char* start : {"", "E", "000", "001", "002", "003", "883", "888", "899"}) {
    Mens_On_Message({.body = start + bytes, .sender = kServerCode});
  }
  // What waits in line is served by the next tick, as in a running program.
  Release_Requested_Resource();
  return 0;
}
