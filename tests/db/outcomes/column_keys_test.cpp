#include <gmock/gmock.h>

#include "builder/file_statements.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

using testing::ElementsAre;

// NUMERAR and ACUMULAR write into the records of a memory file in place. Where the field that
// they write is part of a key, the key's index must follow, or a read by the new value finds
// nothing while the record that holds it is there.
TEST(ColumnKeys, AKeyFieldThatAColumnStatementWritesFindsItsRecordByItsNewValue) {
  for (const std::string_view statement : {"NUMERAR", "ACUMULAR"}) {
    ProgramBuilder program;
    const FileHandle lines =
        program.File(StorageKind::Memory, "lineas",
                     {ViewSpec{{Text("nombre", 4), Decimal("cantidad", 4), Decimal("total", 4),
                                Decimal("monto", 4), Decimal("promedio", 4), Int16("linea")}}},
                     {Key("nombre"), Key("total").Duplicates(), Key("linea").Duplicates()});
    const bool numbers = statement == "NUMERAR";
    const KeyHandle key = lines.Key(numbers ? "linea" : "total");
    program.Start([&](Code& code) {
      code.Open(lines);
      code.Write(lines, {"c", 2, 0, 20});
      code.Write(lines, {"a", 5, 0, 50});
      code.Write(lines, {"b", 1, 0, 10});
      // Both give the second record in the order of names, b, the value 2, or the total 6.
      if (numbers) {
        code.Emit(Opcode::Number, {lines.Ref(), 1, 1, lines["linea"]});
        code.Read(lines, key.Equal({2}), [&] { code.Print("missing"); });
      } else {
        Accumulate(code, {lines["cantidad"], lines["total"], lines["monto"], lines["promedio"]});
        code.Read(lines, key.Equal({6}), [&] { code.Print("missing"); });
      }
      code.Print(lines["nombre"]);
    });
    EXPECT_THAT(test::Run(program).printed, ElementsAre("b")) << statement;
  }
}

}  // namespace
}  // namespace kiv::builder
