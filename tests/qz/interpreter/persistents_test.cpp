/*
 * Checks that persistent values reach their .prs file and come back, from whole program runs down
 * to single chunks. The first two tests share one Installation between runs, so a later run finds
 * what an earlier one saved. The others call the packing, restoring and saving functions in the
 * test's own process, and those on the fixture do so after building their code and calling Start.
 */
#include "qz/interpreter/persistents.h"

#include <sys/resource.h>

#include <csignal>
#include <functional>

#include "interpreter_fixture.h"
#include "qz/interpreter/chunk_stream.h"
#include "qz/interpreter/evaluate.h"

namespace kiv::builder {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;
using Persistents = Interpreter;

TEST(PersistentFile, ACounterAndAnArraySurviveARunAndAResize) {
  test::Installation installation;
  const auto run = [&](int16_t columns) {
    ProgramBuilder program;
    const Expr runs = program.Variable(Decimal("veces", 5));
    // Counted row by row, table[2][1] is the fourth element with 3 columns and the sixth with 5. A
    // value put back by such a position would be lost in the second run, which expects 20.
    const Expr table = program.Variable(Int16("tabla").Array({{1, 2}, {1, columns}}));
    // Its record passes 65535 bytes.
    const Expr many = program.Variable(Int32("muchos").Array(6000));
    // The long record comes first, so a wrong length for it would also cost runs and table, which
    // are read after it.
    program.Persist({many, runs, table});
    program.Start([&](Code& code) {
      code.Increment(runs);
      code.Set(table[2][1], table[2][1] + 10);
      // The last of the 6000 elements comes back only if the whole array was stored and read.
      code.Set(many[6000], many[6000] + 100);
      for (const Expr& value : {runs, table[2][1], many[6000]}) code.Print(value);
    });
    return installation.Run(program).printed;
  };
  EXPECT_THAT(run(3), ElementsAre("1", "10", "100"));
  EXPECT_THAT(run(5), ElementsAre("2", "20", "200"));
}

// Before the files are opened nothing has been restored, so a save has nothing to keep; the
// restore runs once a process, whoever asks for it first.
TEST(PersistentFile, TheStatementsRestoreOnceAndSaveOnlyAfterARestore) {
  test::Installation installation;
  const auto run = [&](const std::function<void(Code&, const Expr&)>& beforeOpening) {
    ProgramBuilder program;
    const Expr count = program.Variable(Int32("cuenta"));
    program.Persist({count});
    program.StartObject().On(Phase::StartSession, [&](Code& code) { beforeOpening(code, count); });
    program.Start([&](Code& code) {
      code.Increment(count);
      code.Print(count);
    });
    return installation.Run(program).printed;
  };
  // Print evaluates this expression anew each time, so within one run it can give 0 and later 1.
  const Expr saved = Builtin(Fn::ExisteArchivo, {"prueba.prs"});
  // The save before the restore writes nothing, hence the first 0. The restore finds no file and
  // leaves 5 alone. The second save does write, and the start procedure then counts 5 up to 6,
  // which the next run gets.
  EXPECT_THAT(run([&](Code& code, const Expr& count) {
                code.Set(count, 5);
                code.Emit(Opcode::SavePersistents);
                code.Print(saved);
                code.Emit(Opcode::RestorePersistents);
                code.Print(count);
                code.Print(saved);
                code.Emit(Opcode::SavePersistents);
                code.Print(saved);
              }),
              ElementsAre("0", "5", "0", "1", "6"));
  // The count is 0 until the restore brings 6. The second restore does nothing, so the 100 set in
  // between stays and is counted up to 101.
  EXPECT_THAT(run([&](Code& code, const Expr& count) {
                code.Print(count);
                code.Emit(Opcode::RestorePersistents);
                code.Print(count);
                code.Set(count, 100);
                code.Emit(Opcode::RestorePersistents);
                code.Print(count);
              }),
              ElementsAre("0", "6", "100", "101"));
  // With no restore statement the run restores by itself, and 101 becomes 102.
  EXPECT_THAT(run([](Code&, const Expr&) {}), ElementsAre("102"));
}

TEST(PersistentChunks, ANameAndItsValueComeBackOnlyUnderThatName) {
  const std::string packed = Pack_Name_Value("saldo", "12\0x"s);
  // Each part has a two-byte length in front: 6 for the name with its closing zero, 4 for the
  // value, whose inner zero is plain data. The literal is split because \0 followed by 12 would be
  // read as one octal escape.
  EXPECT_EQ(packed,
            "\6\0saldo\0\4\0"
            "12\0x"s);
  EXPECT_EQ(Unpack_Name_Value(packed, "saldo"), "12\0x"s);
  // A shorter name, a longer one and an empty one show that the whole name is compared.
  for (const std::string_view other : {"sald"sv, "saldos"sv, ""sv}) {
    EXPECT_EQ(Unpack_Name_Value(packed, other), std::nullopt) << other;
  }
  EXPECT_EQ(Unpack_Name_Value(packed.substr(0, packed.size() - 1), "saldo"), std::nullopt)
      << "a value cut short";
}

TEST_F(Persistents, TheStoredFormPassesOverWhatCannotBeFetched) {
  // row[9] lies outside the two elements, so it leaves no trace in the buffer, while n after it is
  // still stored. The \x16 just before N counts the 22 bytes from N to the two zeros after E.
  const Expr row = program_.Variable(Int16("fila").Array(2));
  const Expr zero = program_.Variable(Int32("n"));
  const CodeRef list = program_.Assemble({Persistent_List({row[9], zero})});
  Start();
  EXPECT_EQ(Persistents_To_Buffer(list),
            "\2\0M\0"
            "\2\0P\0\4\0\x16\0\0\0\4\0\1\0\0\0\x16\0"
            "N\2\0n\0I\6\0\0\0\0\0\0\0D\2\0"
            "0\0E\0\0"
            "\2\0F\0"s);
}

TEST_F(Persistents, TheOlderFormatIsReadByPosition) {
  const Expr amount = program_.Variable(Decimal("monto", 5, 2));
  const CodeRef list = program_.Assemble({Persistent_List({amount})});
  Start();
  ByteWriter stream;
  // No chunk carries the name monto, so 12.5 can reach the variable only through its place in the
  // list.
  for (const char* chunk : {"C", "C", "12.5"}) Persist_Write_Chunk(stream, chunk);
  EXPECT_TRUE(Restore_Persistents_From(list, stream.View()));
  EXPECT_EQ(Eval_Expr_Text(program_.Expression(amount)).value, "12.5");
}

TEST_F(Persistents, AFailedSaveKeepsTheOldFile) {
  program_.Persist({program_.Variable(Int32("muchos").Array(100))});
  Start();
  const ObjectDef& start = program_.StartObject().Def();
  ASSERT_EQ(Save_Persistents(start, "estado"), RuntimeError::None);
  const std::string saved = test::Read_File("estado.prs");
  ASSERT_THAT(saved, HasSubstr("KivCorvane"));

  // By default this signal ends the process. Once it is ignored, a write past the limit fails with
  // an error that the save can report.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit unlimited{};
  getrlimit(RLIMIT_FSIZE, &unlimited);
  // The hard limit is kept as it was, since an ordinary process could not raise it again
  // afterwards.
  const rlimit fullDisk{saved.size() / 2, unlimited.rlim_max};
  setrlimit(RLIMIT_FSIZE, &fullDisk);
  const RuntimeError error = Save_Persistents(start, "estado");
  // The limit holds for whatever file the process writes, so it is lifted before the checks run.
  setrlimit(RLIMIT_FSIZE, &unlimited);
  EXPECT_EQ(error, RuntimeError::StateNotSaved);
  // A save that emptied the old file before writing would leave at most half of it here.
  EXPECT_EQ(test::Read_File("estado.prs"), saved);
}

}  // namespace
}  // namespace kiv::builder
