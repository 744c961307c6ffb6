#include <thread>

#include "builder/forms.h"
#include "interpreter_fixture.h"
#include "qz/base/env.h"
#include "qz/interpreter/events.h"
#include "qz/interpreter/hooks.h"
#include "qz/interpreter/settings.h"
#include "qz/values/edit_picture.h"

namespace kiv::builder {
namespace {

using testing::Not;

TEST(Kiv, AnErrorEndsOnlyItsProcedureAndSaysWhere) {
  ProgramBuilder program;
  const Expr zero = program.Variable(Int32("cero"));
  const auto divide = program.Procedure("dividir", [&](Code& code) {
    code.Print("antes");
    code.Set(zero, 1 / zero);
    code.Print("luego");
  });
  program.Start([&](Code& code) {
    code.Call(divide);
    code.OnError(3096, 3096, 2);
    code.Call(divide);
  });
  const test::RunResult result = test::Run(program);
  EXPECT_THAT(result.printed, ElementsAre("antes", "antes", "luego"));
  EXPECT_THAT(result.log, testing::ContainsRegex("Error:Division by zero.*dividir\\(2\\)"));
  // The program went on, but its work was not all done.
  EXPECT_EQ(result.exitCode, 1);

  // An error that the program takes for a warning is no failure of the run.
  ProgramBuilder warned;
  warned.Start([&](Code& code) {
    code.OnError(3096, 3096, 2);
    code.Print(1 / Expr(0));
  });
  const test::RunResult onlyWarned = test::Run(warned);
  EXPECT_THAT(onlyWarned.log, HasSubstr("Division by zero"));
  EXPECT_EQ(onlyWarned.exitCode, 0);
}

TEST(Kiv, WhatCannotGoOnExitsWithCodeOneAfterOneBox) {
  for (const ErrorAction action : {ErrorAction::Severe, ErrorAction::Fatal}) {
    ProgramBuilder program;
    program.Start([&](Code& code) {
      code.OnError(3096, 3096, static_cast<int>(action));
      code.Print(1 / Expr(0));
    });
    const test::RunResult result = test::Run(program);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.errors,
                testing::AllOf(HasSubstr("continue executing"), Not(HasSubstr("ERROR"))));
  }

  test::Installation installation;
  const test::RunResult missingProgram = installation.Start("nada")->Finish();
  EXPECT_EQ(missingProgram.exitCode, 1);
  EXPECT_THAT(missingProgram.errors, HasSubstr("couldn't be opened"));

  fs::remove(installation / "werrors.drv");
  const test::RunResult missingMessages = installation.Run(ProgramBuilder());
  EXPECT_EQ(missingMessages.exitCode, 1);
  EXPECT_THAT(missingMessages.errors, HasSubstr("werrors.drv could not be opened"));
}

TEST(Kiv, TheLastPhaseReachedChoosesTheClosingPhases) {
  const auto phasesRun = [](const std::vector<Phase>& order, Phase finishing) {
    ProgramBuilder program;
    program.StartObject().Def().phases.clear();
    for (const Phase phase : order) {
      program.StartObject().On(phase, [&](Code& code) {
        code.Print(static_cast<int>(phase));
        if (phase == finishing) code.Finish();
      });
    }
    std::ranges::sort(program.StartObject().Def().phases, {}, [&](const PhaseEntry& entry) {
      return std::ranges::find(order, entry.phase);
    });
    return test::Printed(program);
  };
  using enum Phase;
  EXPECT_THAT(phasesRun({StartSession, OpenFiles, Process, CloseFiles, EndSession}, Process),
              ElementsAre("1", "2", "3", "4", "5"));
  EXPECT_THAT(phasesRun({Process, StartSession, OpenFiles, CloseFiles, EndSession}, None),
              ElementsAre("3", "1", "2", "5"));
  EXPECT_THAT(phasesRun({StartSession, OpenFiles, CloseFiles, EndSession}, StartSession),
              ElementsAre("1"));
}

TEST(Kiv, CountsTheTicksOfATimerWithoutAWindow) {
  ProgramBuilder program;
  const Expr ticks = program.Variable(Int32("tics"));
  const uint16_t tick = program.Event();
  const uint16_t never = program.Event();
  program.Start([&](Code& code) {
    code.OnEvent(tick, [&] {
      code.Increment(ticks);
      code.Print(ticks);
      code.If(ticks == 5, [&] { code.Finish(); });
    });
    code.StartTimer(tick, Timing::Every, 0.01);
    code.WaitFor(tick);
    code.WaitFor(never);
    code.Print("nunca");
  });
  EXPECT_THAT(test::Printed(program), ElementsAre("1", "2", "3", "4", "5"));
}

TEST(Kiv, TracesStatementsExceptInAnUntracedProcedure) {
  ProgramBuilder program;
  const Expr total = program.Variable(Decimal("total", 5, 2));
  const auto secret = program.Procedure("secreto", [&](Code& code) { code.Set(total, 987); });
  program.Def(secret).suspendsTrace = true;
  program.Start([&](Code& code) {
    code.Call(secret);
    code.Set(total, 2 * Number("1.25"));
  });
  const std::string log = test::Run(program, {.trace = "IDP"}).log;
  EXPECT_THAT(log, HasSubstr("[secreto]"));
  EXPECT_THAT(log, Not(HasSubstr("ASIGNAR")));
  EXPECT_THAT(log, testing::ContainsRegex(
                       R"(inicio\(2\).*OPERACION ARITMETICA +"2" \[\*\] +"1.25" \[=\] +"2.5")"));
}

TEST(Kiv, AnUntracedStretchEndsWhereItIsResumedAndSomeWordsOnlyLeaveTheirName) {
  ProgramBuilder program;
  const Expr total = program.Variable(Decimal("total", 5, 2));
  program.Start([&](Code& code) {
    code.Emit(Opcode::ResumeTrace);
    code.Set(total, 111);
    code.Emit(Opcode::SuspendTrace);
    code.Set(total, 222);
    code.Emit(Opcode::SuspendTrace);
    code.Set(total, 333);
    code.Emit(Opcode::ResumeTrace);
    code.Set(total, 444);
    for (const Opcode word : {Opcode::CheckGoto, Opcode::While, Opcode::Literal, Opcode::Continue,
                              Opcode::Plot, Opcode::CommitTransaction}) {
      code.Emit(word);
    }
    code.Print(total);
  });
  const test::RunResult result = test::Run(program, {.trace = "ID"});
  EXPECT_THAT(result.printed, ElementsAre("444"));
  EXPECT_THAT(result.log, HasSubstr("ASIGNAR   \"   111.00\""));
  EXPECT_THAT(result.log, testing::AllOf(Not(HasSubstr("222.00")), Not(HasSubstr("333.00"))));
  EXPECT_THAT(result.log, HasSubstr("ASIGNAR   \"   444.00\""));
  for (const char* word :
       {"CHECK_IR_A", "MIENTRAS", "LITERAL", "CONTINUE", "GRAFICAR", "CONCLUIR_TRANSACCION"}) {
    EXPECT_THAT(result.log, HasSubstr(word));
  }
}

TEST(Kiv, AKeyListThatCannotBeReadIsLoggedAndTheProgramGoesOn) {
  ProgramBuilder program;
  program.Start([](Code& code) {
    code.Emit(Opcode::LoadKeys, {"no_hay_lista"});
    code.Print("sigue");
  });
  const test::RunResult result = test::Run(program, {.trace = "ID"});
  EXPECT_THAT(result.printed, ElementsAre("sigue"));
  EXPECT_THAT(result.log, HasSubstr("CLAVES  [no_hay_lista]"));
  EXPECT_THAT(result.log, HasSubstr("CLAVES: no_hay_lista could not be read"));
}

TEST(Kiv, EitherSwitchBringsAFormToTheFront) {
  ProgramBuilder program;
  const FormHandle main = Form(program, "principal", "Principal");
  const FormHandle other = Form(program, "otra", "Otra");
  const FormHandle closed = Form(program, "cerrada", "Cerrada");
  program.Start([&](Code& code) {
    const auto front = [&](Opcode opcode, const FormHandle& form) {
      code.Emit(opcode, {U8(static_cast<int>(Switch::Foreground)), form});
      code.Print(Join({Builtin(Fn::EsActiva, {main}), Builtin(Fn::EsActiva, {other})}));
    };
    Display(code, main);
    Display(code, other);
    front(Opcode::Deactivate, main);
    front(Opcode::Activate, other);
    front(Opcode::Activate, closed);
    CloseForm(code, main);
  });
  const test::RunResult result = test::Run(program, {.windows = true});
  EXPECT_THAT(result.printed, ElementsAre("10", "01", "01"));
  EXPECT_EQ(result.exitCode, 0) << result.errors;
}

// The second switch has a number and no effect; a statement cut short before it is broken.
TEST(Kiv, TheUnusedSwitchReadsItsNumber) {
  ProgramBuilder program;
  program.Start([&](Code& code) {
    code.Emit(Opcode::Activate, {U8(static_cast<int>(Switch::Unused)), U16(7)});
    code.Emit(Opcode::Deactivate, {U8(static_cast<int>(Switch::Unused)), U16(7)});
    code.Print("sigue");
    code.Emit(Opcode::Activate, {U8(static_cast<int>(Switch::Unused))});
    code.Print("no llega");
  });
  const test::RunResult result = test::Run(program);
  EXPECT_THAT(result.printed, ElementsAre("sigue"));
  EXPECT_THAT(result.loggedErrors, ElementsAre(HasSubstr("Invalid statement")));
}

TEST(Kiv, TheLogFollowsItsSwitchAndAPauseIsSplitIntoMicroseconds) {
  ProgramBuilder program;
  program.Start([&](Code& code) {
    const auto switchLog = [&](Opcode opcode, bool quiet) {
      code.Emit(opcode, {U8(static_cast<int>(Switch::Log)), U8(quiet)});
    };
    code.Pause(Number("0.03125"));
    switchLog(Opcode::Activate, false);
    code.Pause(Number("0.0625"));
    switchLog(Opcode::Deactivate, true);
    code.Pause(Number("0.125"));
  });
  const test::RunResult result = test::Run(program, {.arguments = {"QZ_LOG_DETAIL=id"}});
  EXPECT_THAT(result.log, testing::ContainsRegex("PAUSA.*microsegundos= .*62500"));
  EXPECT_THAT(result.log, testing::AllOf(Not(HasSubstr("31250")), Not(HasSubstr("125000"))));
  EXPECT_THAT(result.errors,
              testing::AllOf(HasSubstr("Log has been enabled"), Not(HasSubstr("disabled"))));
}

TEST(Kiv, WhatTheSystemCannotDoIsAnError) {
  ProgramBuilder program;
  program.Start([&](Code& code) {
    code.System("no_existe.exe", [&] { code.Print("no parte"); });
    code.Emit(Opcode::Sound, {Flagged("no_existe.wav")});
    code.Print("suena");
  });
  const test::RunResult result = test::Run(program);
  EXPECT_THAT(result.printed, ElementsAre("no parte"));
  EXPECT_THAT(result.loggedErrors, testing::Contains(HasSubstr("sound")));
}

TEST(Kiv, CallsBuiltinsAndWritesAFileWithoutADisplay) {
  ProgramBuilder program;
  program.Start([](Code& code) {
    code.Do(Builtin(Fn::ListaAumenta, {"papeles", Builtin(Fn::Mayuscula, {"bono"})}));
    const Expr line = Join({Builtin(Fn::ListaValorPos, {"papeles", 1}), " ",
                            Builtin(Fn::SumaMesesAFecha, {"20240131", 1})});
    code.Do(Builtin(Fn::EscribirArchivo, {"vence.txt", line}));
  });
  test::Installation installation;
  const test::RunResult result =
      installation.Run(program, {.arguments = {"QZLOG=1", "QZ_LOG_DETAIL=ID"}});
  EXPECT_EQ(test::Read_File(installation / "vence.txt"), "BONO 20240229\r\n");
  EXPECT_THAT(result.log, testing::ContainsRegex("FUNCION.*ESCRIBIR_ARCHIVO"));
  EXPECT_THAT(result.loggedErrors, IsEmpty());
  EXPECT_EQ(result.exitCode, 0);
}

// Slow by nature: the stop file is looked at every 27 seconds.
TEST(Kiv, TouchingTheStopFileEndsAWaitingProgramInOrder) {
  ProgramBuilder program;
  const uint16_t never = program.Event();
  program.StartObject().On(Phase::Process, [&](Code& code) {
    code.AllowDispatch();
    code.Print("espera");
    code.WaitFor(never);
    code.Print("nunca");
  });
  program.StartObject().On(Phase::EndSession, [](Code& code) { code.Print("cierra"); });
  test::Installation installation;
  const auto running = installation.Start(program);
  ASSERT_TRUE(running->WaitForPrinted("espera"));
  const fs::path stopFile = installation / "TERMINAR";
  fs::last_write_time(stopFile, fs::last_write_time(stopFile) + std::chrono::minutes(1));
  const test::RunResult result = running->Finish();
  EXPECT_THAT(result.printed, ElementsAre("espera", "cierra"));
  EXPECT_THAT(result.errors, HasSubstr("must be CLOSED by a primary user"));
  EXPECT_EQ(result.exitCode, 0);
}

using Lifecycle = Interpreter;

TEST_F(Lifecycle, WordsBecomeSettingsAndSomeAreRemoved) {
  Apply_Command_Line({"'prueba'", "A=1=2", "QZ_MX_MEM_ERR=3x", "QZ_EXCEL=no", "QZ_NUM_SEPARATORS=,",
                      "QZ_FIX=STOP", "QZRCT_COLOR_RADIUS=4,,6", "QZLIB=iconos.dll"});
  EXPECT_EQ(Application_Word(), "prueba");
  fs::create_directory(installation_ / "iconos");
  Start();
  EXPECT_EQ(Get_Env("A"), "1=2");
  EXPECT_EQ(Runtime_Settings().maxErrorRecords, 3);
  EXPECT_FALSE(Runtime_Settings().exportAllowed);
  EXPECT_THAT(Runtime_Settings().colourRadius, ElementsAre(4, 0, 6));
  EXPECT_EQ(Picture_Separators(), ",,'");
  EXPECT_EQ(Secondary_Separators(), ",'");
  EXPECT_THAT(Load_User_Library(), testing::Optional(testing::EndsWith("iconos")));
  for (const char* removed : {"QZ_MX_MEM_ERR", "QZ_FIX", "QZLIB"})
    EXPECT_FALSE(Get_Env(removed)) << removed;
}

// The characters after the first are the run-time's own thousands separators too.
TEST_F(Lifecycle, NumberSeparatorsFillBothLists) {
  Apply_Command_Line({"prueba", "QZ_NUM_SEPARATORS=;:"});
  Start();
  EXPECT_EQ(Picture_Separators(), ";:'");
  EXPECT_EQ(Secondary_Separators(), ":'");
}

TEST_F(Lifecycle, RestartsOnceAfterTheFirstRequestToFinish) {
  int restarts = 0;
  Process_Hooks().restartViaLauncher = [&] { ++restarts; };
  Printed([](Code& code) { code.Emit(Opcode::Restart); });
  Request_Finish_Keeping(2);
  EXPECT_EQ(Finish_Code(), FinishCode::Finishing);
  Runtime_Shutdown();
  Runtime_Shutdown();
  EXPECT_EQ(restarts, 1);
}

TEST(LostServerDeathTest, AnotherThreadLeavesTheEndToTheInterpreter) {
  const auto loseServer = [] {
    std::thread([] { Fatal_Lost_Server(); }).join();
    std::fputs("still running\n", stderr);
    Timer_Process();
  };
  EXPECT_EXIT(loseServer(), testing::ExitedWithCode(1), "lost access.*still running.*lost access");
}

}  // namespace
}  // namespace kiv::builder
