#include "interpreter_fixture.h"
#include "qz/interpreter/hooks.h"
#include "qz/interpreter/phases.h"

namespace kiv::builder {
namespace {

class Lookups : public testing::Test {
 protected:
  // The view is left on CL02.
  Lines Printed(const Body& body) {
    program_.Start([&](Code& code) {
      code.Open(bonds_);
      code.Write(bonds_, {"CL01", "A?", 101});
      code.Write(bonds_, {"CL02", "BB", 102});
      code.Write(bonds_, {"CL03", "C?", 103});
      code.Read(bonds_, bonds_.Key().Equal({"CL02"}));
      body(code);
    });
    return test::Printed(program_);
  }

  ProgramBuilder program_;
  FileHandle bonds_ = program_.KeyedFile(
      "bonos", {Text("isin", 4), Text("serie", 2), Decimal("precio", 5)}, Key("isin"));
};

TEST_F(Lookups, FetchAndStoreAFieldOfAnotherRecord) {
  const Lines printed = Printed([&](Code& code) {
    const auto priceOf = [&](const Locator& record) {
      return bonds_["precio"].In(record.Restoring());
    };
    code.Print(priceOf(bonds_.Key().Equal({"CL03"})));
    code.Set(priceOf(First()), priceOf(Last()) + 7);
    code.Print(bonds_["isin"]);
    code.Print(priceOf(bonds_.Key().Equal({"CL01"})));
    code.Print(priceOf(bonds_.Key().Equal({"CL09"}).Otherwise(-1)));
  });
  EXPECT_THAT(printed, ElementsAre("103", "CL02", "110", "-1"));
}

TEST_F(Lookups, AChainedLookupTakesItsKeyFromTheRecordBeforeIt) {
  const FileHandle series =
      program_.KeyedFile("series", {Text("serie", 2), Text("emisor", 6)}, Key("serie"));
  const Lines printed = Printed([&](Code& code) {
    code.Open(series);
    code.Write(series, {"C?", "Tesoro"});
    code.Write(series, {"BB", "Banco"});
    const LookupFlags lastBond{.restore = true, .chained = true, .mode = LookupMode::Last};
    const Piece itsSeries = Lookup(series.Ref(), series.Key().Equal({bonds_["serie"]}).Restoring());
    code.Emit(Opcode::Log,
              {U8(kOperandReference | kOperandLookup), series["emisor"].Ref(), bonds_.Ref(), U8(0),
               Sized({U8(lastBond.Byte()), bonds_.Ref(), itsSeries})});
    code.Print(bonds_["isin"]);
    code.Print(series["emisor"]);
  });
  EXPECT_THAT(printed, ElementsAre("Tesoro", "CL02", "Banco"));
}

TEST_F(Lookups, AValueOccursByKeyOrInAField) {
  const Expr found = program_.Variable(Int16("ocurre"));
  const Lines printed = Printed([&](Code& code) {
    const auto test = [&](Opcode opcode, const Expr& value, const Operands& where) {
      code.Emit(opcode, {value, where, U8(1), found});
      code.Print(found);
    };
    const Operands byKey = {U8(kKeyMarker), bonds_.Key().Ref()};
    const auto inField = [&](const char* field, const Operands& range) {
      return Operands{bonds_.WholeRecord(), bonds_[field], range};
    };
    const Operands firstTwo = {U8(1), Clause(bonds_.Ref(), bonds_.Key().Equal({"CL02"})),
                               Clause(bonds_.Ref(), First())};
    code.Set(bonds_["precio"], 555);
    test(Opcode::Occurs, "CL03", byKey);
    test(Opcode::NotOccurs, "CL09", byKey);
    test(Opcode::Occurs, 555, inField("precio", {U8(0)}));
    test(Opcode::NotOccurs, 103, inField("precio", firstTwo));
    test(Opcode::OccursLike, "CX", inField("serie", {U8(0)}));
    test(Opcode::NotOccursLike, "BX", inField("serie", {U8(0)}));
    code.Print(bonds_["precio"]);
  });
  EXPECT_THAT(printed, ElementsAre("1", "1", "1", "1", "1", "1", "555"));
}

TEST_F(Lookups, FilesThatNoPhaseClosesAreClosedAtTheEnd) {
  test::Installation installation;
  program_.StartObject().Def().phases.clear();
  program_.StartObject().On(Phase::StartSession, [&](Code& code) {
    code.Open(bonds_);
    code.ForEachRecord(bonds_, [&] { code.Print(bonds_["isin"]); });
    code.Write(bonds_, {"CL01"}, [] {});
  });
  installation.Run(program_);
  EXPECT_THAT(installation.Run(program_).printed, ElementsAre("CL01"));
}

TEST_F(Lookups, TheProgramCheckNamesTheFileThatADataFileIs) {
  test::Installation installation;
  program_.KeyedFile("otros", {Int32("numero")}, Key("numero"));
  program_.Start([&](Code& code) {
    code.Open(bonds_);
    code.Print("corre");
  });
  installation.Run(program_);
  fs::rename(installation / "bonos.dat", installation / "copia.dat");
  fs::rename(installation / "bonos.idx", installation / "copia.idx");
  const test::RunResult check = installation.Run(program_, {.arguments = {"QZCTCHK=copia"}});
  EXPECT_THAT(check.log, HasSubstr("CHK: copia, validando, definido en el fed como bonos"));
  EXPECT_THAT(check.printed, IsEmpty());
  EXPECT_THAT(installation.Run(program_, {.arguments = {"QZCTCHK=nada"}}).log,
              HasSubstr("no pudo ser identificado"));
}

TEST(Kiv, WritesComputedLinesToASequentialFile) {
  ProgramBuilder program;
  const FileHandle lines =
      program.SequentialFile("saldos.txt", {UnsignedDecimal("saldo", 3, 2), Text("fin", 2)});
  lines.Storage().terminator = '\n';
  const Expr month = program.Variable(Int16("mes"));
  const auto accrue = program.Procedure("devengar", {Decimal("saldo", 3, 2)}, [](Code& code) {
    code.Set(code.Parameter("saldo"), code.Parameter("saldo") + Number("33.35"));
  });
  program.Start([&](Code& code) {
    const Expr balance = code.Local(Decimal("saldo", 3, 2));
    code.Open(lines);
    code.For(month, 1, 3, [&] {
      code.Call(accrue, {balance});
      code.Write(lines, {balance});
    });
    code.Finish();
  });
  test::Installation installation;
  EXPECT_EQ(installation.Run(program).exitCode, 0);
  EXPECT_EQ(test::Read_File(installation / "saldos.txt"), " 33.35\r\n 66.70\r\n100.05\r\n");
}

TEST(Kiv, KeepsItsNewestErrorLinesInTheProgramsOwnFile) {
  ProgramBuilder program;
  const FileHandle errors = program.MemoryFile("log_errores", {Text("hora", 9), Text("texto", 4)});
  const Expr seen = program.Variable(Text("vistos", 4).Array(4));
  const Expr count = program.Variable(Int16("cuantos"));
  const Expr all = program.Variable(Text("todos", 16).Over("vistos"));
  program.Start([&](Code& code) {
    code.Open(errors);
    for (const char* text : {"1111", "2222", "3333", "4444"}) {
      code.Emit(Opcode::Comment, {U8(1), Flagged(text), U8(0)});
    }
    code.ForEachRecord(errors, [&] {
      code.Increment(count);
      code.Set(seen[count], errors["texto"]);
    });
    code.Print(all);
  });
  EXPECT_THAT(test::Printed(program, {.arguments = {"QZ_MX_MEM_ERR=3"}}),
              ElementsAre("222233334444"));
}

TEST(Kiv, NumbersTheRecordsOfAMemoryFileByStepFromAStart) {
  ProgramBuilder program;
  const FileHandle orders =
      program.MemoryFile("ordenes", {Text("isin", 4), Int16("lugar")}, Key("isin"));
  program.Start([&](Code& code) {
    code.Open(orders);
    for (const char* isin : {"CL02", "CL01"}) code.Write(orders, {isin});
    code.Emit(Opcode::Number, {orders.Ref(), 5, 100, orders["lugar"]});
    code.ForEachRecord(orders, [&] { code.Print(orders["lugar"]); });
  });
  EXPECT_THAT(test::Printed(program), ElementsAre("100", "105"));
}

using RecordEntry = Interpreter;

TEST_F(RecordEntry, AppendingClearsTheRecordAndCancellingGoesBackToTheLast) {
  const FileHandle notes = program_.SequentialFile("notas", {Text("texto", 4)});
  notes.OpenAtStart();
  const ObjectDef& form =
      program_.Object("ficha", ObjectClass::Container, ObjectKind::Window).BoundTo(notes).Def();
  const CodeRef type = program_.Compile([&](Code& code) { code.Set(notes["texto"], "hola"); });
  const CodeRef show = program_.Compile([&](Code& code) { code.Print(notes["texto"]); });
  Start();
  EntryCallback complete;
  Window_Hooks().setEntryCallback = [&](const ObjectDef&, EntryCallback callback) {
    complete = callback;
  };
  Window_Hooks().runWindow = [&](const ObjectDef& object, WindowMode mode) {
    EXPECT_EQ(mode, WindowMode::AcceptAtEnd);
    for (const bool cancelled : {false, true}) {
      if (!cancelled) Run_Code(type);
      complete(object, cancelled);
      Run_Code(show);
    }
  };
  EXPECT_EQ(Call_Phase_Action(Phase::Append, form), ControlCode::None);
  EXPECT_THAT(Taken(), ElementsAre("", "hola"));
}

TEST_F(RecordEntry, DefaultActionsInsertModifyAndDeleteTheBoundRecord) {
  const FileHandle clients =
      program_.KeyedFile("clientes", {Text("rut", 4), Text("nombre", 8)}, Key("rut"));
  clients.OpenAtStart();
  const ObjectDef& form =
      program_.Object("ficha", ObjectClass::Container, ObjectKind::Window).BoundTo(clients).Def();
  const auto types = [&](const char* name) {
    return program_.Compile([&](Code& code) {
      code.Set(clients["rut"], "0001");
      code.Set(clients["nombre"], name);
    });
  };
  const CodeRef first = types("Ana");
  const CodeRef second = types("Eva");
  const CodeRef show = program_.Compile([&](Code& code) {
    code.Set(clients["nombre"], "");
    code.Emit(Opcode::NextRecord, {U8(1), Clause(clients.Ref(), First()), U16(0)});
    code.Print(clients["nombre"]);
  });
  Start();
  EntryCallback complete;
  Window_Hooks().setEntryCallback = [&](const ObjectDef&, EntryCallback callback) {
    complete = callback;
  };
  Window_Hooks().runWindow = [&](const ObjectDef& object, WindowMode mode) {
    Run_Code(mode == WindowMode::Modify ? second : first);
    complete(object, false);
    Run_Code(show);
  };
  EXPECT_EQ(Call_Phase_Action(Phase::Insert, form), ControlCode::None);
  EXPECT_EQ(Call_Phase_Action(Phase::Modify, form), ControlCode::None);
  EXPECT_EQ(Call_Phase_Action(Phase::Delete, form), ControlCode::None);
  EXPECT_EQ(Call_Phase_Action(Phase::Modify, form), ControlCode::Unable);
  EXPECT_THAT(Taken(), ElementsAre("Ana", "Eva"));
}

}  // namespace
}  // namespace kiv::builder
