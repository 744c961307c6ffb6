// Writes compiled programs, for tests and samples.
//
//   ProgramBuilder program;
//   auto bonds = program.KeyedFile("bonos", {Text("isin", 12), Decimal("precio", 7, 4)},
//   Key("isin")); auto total = program.Variable(Decimal("total", 9, 2)); program.Start([&](Code&
//   code) {
//     code.Open(bonds);
//     code.Write(bonds, {"CL01", 101.25});
//     code.ForEachRecord(bonds, [&] { code.Set(total, total + bonds["precio"] * 2); });
//     code.If(total > 100, [&] { code.Print(Join({"total ", total})); });
//   });
//   program.WriteTo(systemDirectory);
//
// Write such code inside namespace kiv::builder, whose short names hide those of the run-time.
// Names and text literals are given in UTF-8. Misuse throws std::logic_error.
#pragma once

#include "builder/builtins.h"
#include "builder/code.h"
#include "builder/expr.h"
#include "builder/files.h"
#include "builder/item.h"
#include "builder/objects.h"
#include "builder/operands.h"
#include "builder/program_builder.h"
