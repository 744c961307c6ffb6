// The persistent memory file of balances over which the tests of its image run their programs.
#pragma once

#include <string>
#include <string_view>

#include "builder/program_builder.h"

namespace kiv::builder {

// A program over the persistent file "saldos", whose image is persistentes_s/saldos: accounts with
// their balance and holder, by account.
struct BalancesProgram {
  explicit BalancesProgram(std::string_view name) : program(std::string(name)) {
    file.Storage().attributes |= StorageDef::kPersistent;
  }

  ProgramBuilder program;
  FileHandle file = program.MemoryFile(
      "saldos", {Int32("cuenta"), Decimal("saldo", 12, 2), Text("titular", 30)}, Key("cuenta"));
};

}  // namespace kiv::builder
