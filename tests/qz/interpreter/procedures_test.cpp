/*
 * Compiles small procedures and runs them inside the test process to check calls, locals, errors,
 * suspension, keys, menus, phases and run contexts. Many tests hand a body to Printed and compare
 * the lines it returns. Others declare their objects and code, call Start, use an entry point such
 * as Run_Code or Run_Phase, and then compare what Taken gives. Where Current_Frame is checked,
 * null means that the run left no procedure frame behind. Hooks and the run context are reached
 * through global accessors, so what a test sets there is seen by the code it runs.
 */
#include <random>

#include "interpreter_fixture.h"
#include "qz/base/trace_log.h"
#include "qz/interpreter/frames.h"
#include "qz/interpreter/hooks.h"
#include "qz/interpreter/key_handlers.h"
#include "qz/interpreter/phases.h"
#include "qz/interpreter/run_context.h"
#include "qz/program/menu_def.h"

namespace kiv::builder {
namespace {

using Procedures = Interpreter;

// An operand whose inline block is these statements.
Piece After_Block(ProgramBuilder& program, const Body& block, const Expr& value) {
  // The marker and the compiled statements stand before the value, so running them is part of
  // computing the operand.
  return Operands{U8(kInlineBlock), Bytes(program.Compile(block).Bytes()), value};
}

TEST_F(Procedures, AReferenceKeepsNamingTheCallersLocals) {
  const auto store = program_.Procedure("guardar", {Int32("destino")}, [](Code& code) {
    // This local has the same name as the caller's index, which is 3. If the reference
    // values[index] were worked out again in this frame, 42 would land in values[1]. The expected
    // lines, 0 and then 42, show that it was bound to values[3] at the first call and stayed so
    // through handOn.
    code.Set(code.Local(Int32("indice")), 1);
    code.Set(code.Parameter("destino"), 42);
  });
  const auto handOn = program_.Procedure("pasar", {Int32("destino")}, [&](Code& code) {
    code.Call(store, {code.Parameter("destino")});
  });
  const Lines printed = Printed([&](Code& code) {
    const Expr index = code.Local(Int32("indice"));
    const Expr values = code.Local(Int32("valores").Array(3));
    code.Set(index, 3);
    code.Call(handOn, {values[index]});
    code.Print(values[1]);
    code.Print(values[3]);
  });
  EXPECT_THAT(printed, ElementsAre("0", "42"));
}

TEST_F(Procedures, ParametersAreAllComputedBeforeTheCall) {
  const auto other = program_.Procedure("otro", {Int32("x"), Int32("y")}, [](Code&) {});
  const auto show =
      program_.Procedure("mostrar", {Decimal("a", 3, 1), Int32("b"), Int32("c")}, [](Code& code) {
        for (const char* name : {"a", "b", "c"}) code.Print(code.Parameter(name));
      });
  const Lines printed = Printed([&](Code& code) {
    // Computing this operand calls another procedure while the parameters of show are still being
    // gathered. The 8 and 9 passed there must not end up in a or b.
    const Piece callsAnother = After_Block(
        program_,
        [&](Code& block) {
          block.Call(other, {8, 9});
        },
        2);
    // The call is put together by hand so that it can carry an inline block and pass two
    // parameters for three. The missing c prints as 0, and -1.5 * 3 arrives as -4.5.
    code.Emit(Opcode::Call,
              {U32(show.id), U8(kParameterFollows), Sized({Inline(Number("-1.5") * 3)}),
               U8(kParameterFollows), Sized({callsAnother}), U8(kEndOfList)});
  });
  EXPECT_THAT(printed, ElementsAre("-4.5", "2", "0"));
}

TEST_F(Procedures, LocalsStartAtZeroInEveryCall) {
  const auto count = program_.Procedure("contar", [](Code& code) {
    const Expr calls = code.Local(Int32("veces"));
    // The second call would print 2 if it got the first call's local area without clearing.
    code.Increment(calls);
    code.Print(calls);
  });
  EXPECT_THAT(Printed([&](Code& code) {
                code.Call(count);
                code.Call(count);
              }),
              ElementsAre("1", "1"));
}

TEST_F(Procedures, EndlessRecursionIsRefused) {
  const Expr depth = program_.Variable(Int32("nivel"));
  const uint16_t event = program_.Event();
  const auto descend = program_.Procedure("bajar", [&](Code& code) {
    // The count goes up before the next call, so 256 is the number of calls that were let in. The
    // following one is refused, and the error is reported once, not again at each level on the way
    // out. The calling body then goes on to print the depth.
    code.Increment(depth);
    code.Call(code.Self());
  });
  const Lines printed = Printed([&](Code& code) {
    code.Call(descend);
    code.Print(depth);
    // A handler that raises its own event nests without calling a procedure, yet it runs into the
    // same limit.
    code.OnEvent(event, [&] { code.Raise(event); });
    code.Raise(event);
  });
  EXPECT_THAT(printed, ElementsAre(Reported(RuntimeError::CallsTooDeep), "256",
                                   Reported(RuntimeError::CallsTooDeep)));
}

TEST_F(Procedures, AControlWordEndsItsOwnRunOnly) {
  const uint16_t event = program_.Event();
  const auto retry = program_.Procedure("reintentar", [](Code& code) { code.Emit(Opcode::Retry); });
  const CodeRef run = program_.Compile([&](Code& code) {
    // Retry here ends only the run of the handler. The run that raised the event goes on to its
    // next line.
    code.OnEvent(event, [&] { code.Call(retry); });
    code.Raise(event);
    code.Print("tras el evento");
    // The same procedure called straight from the run ends that run, so the last line is not
    // printed and Run_Code returns Retry.
    code.Call(retry);
    code.Print("nunca");
  });
  Start();
  EXPECT_EQ(Run_Code(run), ControlCode::Retry);
  EXPECT_THAT(Taken(), ElementsAre("tras el evento"));
  EXPECT_EQ(Current_Frame(), nullptr);
}

TEST_F(Procedures, AFailedInlineBlockFailsItsOperandOnce) {
  const Expr result = program_.Variable(Int32("resultado"));
  // result is still 0, so the division fails inside the block, before the operand can yield its 5.
  const Piece failing = After_Block(
      program_, [&](Code& block) { block.Set(result, 1 / result); }, 5);
  const Lines printed = Printed([&](Code& code) {
    Attempt(code, [&](Code& attempt) {
      attempt.Emit(Opcode::Assign, {failing, result});
      attempt.Print("nunca");
    });
    // With this in place the body goes on after the failed assignment. The error is reported once
    // for that operand, and the 0 printed last shows that neither the block nor the 5 changed
    // result.
    code.OnError(3096, 3096, 6);
    code.Emit(Opcode::Assign, {failing, result});
    code.Print(result);
  });
  EXPECT_THAT(printed, ElementsAre(Reported(RuntimeError::DivisionByZero),
                                   Reported(RuntimeError::DivisionByZero), "0"));
  EXPECT_EQ(Current_Frame(), nullptr);
}

TEST_F(Procedures, MalformedCodeEndsItsProcedureWithAnError) {
  const std::vector<Body> malformed = {
      [](Code& code) {
        code.EmitBytes(ByteWriter().U16(6).Write(Opcode::Log).U8(0x9B).U32(0).View());
      },
      [](Code& code) { code.Emit(Opcode::Goto, {U16(60000)}); },
      [](Code& code) {
        code.Emit(Opcode::Assign, {U8(kOperandReference), U16(0)});
      },
      [](Code& code) {
        // The text is written without a closing zero, so a search for its end runs past the
        // statement.
        code.Emit(Opcode::Log, {U8(static_cast<int>(ValueType::Text)), Bytes("sin fin")});
      },
  };
  const Lines printed = Printed([&](Code& code) {
    // These two statements are passed over without an error. The expected lines are exactly as
    // many as the malformed bodies, and an error here would add to them.
    code.Emit(Opcode{9}, {U32(0)});
    code.Emit(Opcode::Function, {U8(4), 1, U8(kEndOfOperands)});
    for (const Body& body : malformed) {
      // Each body has its own attempt, so its error skips the line after it but lets the next body
      // run.
      Attempt(code, [&](Code& attempt) {
        body(attempt);
        attempt.Print("nunca");
      });
    }
  });
  EXPECT_THAT(printed, testing::SizeIs(malformed.size()));
  EXPECT_THAT(printed, testing::Each(Reported(RuntimeError::InvalidStatement)));
}

TEST_F(Procedures, AStatementThatNobodyHandlesIsAnError) {
  const Lines printed = Printed([&](Code& code) {
    // The two cases differ in their error: a statement without a handler is a general failure,
    // while a function code that nobody provides is reported as a missing library function.
    Attempt(code, [](Code& attempt) { attempt.Emit(Opcode::Pointer, {U8(0)}); });
    Attempt(code, [](Code& attempt) {
      attempt.Emit(Opcode::Function, {U8(static_cast<int>(BuiltinFunctionCode::Ascii))});
    });
  });
  EXPECT_THAT(printed, ElementsAre(Reported(RuntimeError::GeneralFailure),
                                   Reported(RuntimeError::LibraryFunctionNotFound)));
}

TEST_F(Procedures, DamagedCodeNeverLeavesAFrameBehind) {
  const Expr names = program_.Variable(Text("nombres", 4).Array(3));
  const Expr total = program_.Variable(Decimal("total", 5, 2));
  const Expr turn = program_.Variable(Int16("vuelta"));
  const auto add = program_.Procedure("sumar", {Decimal("x", 5, 2)}, [&](Code& code) {
    code.Set(total, total + code.Parameter("x"));
  });
  const CodeRef sound = program_.Compile([&](Code& code) {
    // The undamaged code mixes a loop, a choice, a call with a computed parameter and statements
    // that rewrite an array, so that spoilt bytes reach many kinds of operand.
    code.For(turn, 1, 3, [&] {
      code.Set(names[turn], Choose(turn > 1 && total < 9, "ab", "b"));
      code.Call(add, {turn * Number("1.5")});
      code.Substitute(names[turn], "b", "cc");
    });
    code.RemoveDuplicates(names);
  });
  Start();
  Set_Error_Logging(ErrorLogging::Off);
  Set_Message_Presenter([](const MessageBox&) { return BoxAnswer::Ok; });
  for (const Opcode opcode :
       {Opcode::Pause, Opcode::WaitEvent, Opcode::SetDate, Opcode::SetTime, Opcode::OnError}) {
    Register_Statements({{opcode, "", [](Statement&) { return kGoOn; }}});
  }
  // Being static, the counter can be used by the hook below, which captures nothing.
  static int upkeepsLeft;
  Window_Hooks().upkeepWanted = true;
  Window_Hooks().processDueEffects = [] {
    // Damage can make a loop endless. The tenth upkeep of a round brings the counter from 10 to 0
    // and finishes the run through the control word.
    if (--upkeepsLeft <= 0) Set_Control_Word(ControlCode::Finish);
  };

  // The seed is fixed and the standard defines this generator's sequence, so a failing round comes
  // back under the same number.
  std::mt19937 random(1);
  for (int round = 0; round < 5000; ++round) {
    // Each round starts from the undamaged bytes, so damage does not pile up. One to three
    // positions are then overwritten with values from 0 to 129.
    std::string bytes(sound.Bytes());
    for (int i = 0; i <= round % 3; ++i)
      bytes[random() % bytes.size()] = static_cast<char>(random() % 130);
    upkeepsLeft = 10;
    // The result is ignored, since damaged code may end in many ways. What counts is that no frame
    // is left.
    Run_Code(CodeRef(bytes));
    ASSERT_EQ(Current_Frame(), nullptr) << round;
  }
}

TEST_F(Procedures, ASuspendedProcedureResumesWithItsOwnLocals) {
  const uint16_t resource = program_.Resource();
  const auto nothing = program_.Procedure("nada", [](Code&) {});
  const auto wait = program_.Procedure("esperar", {Text("nombre", 8)}, [&](Code& code) {
    const Expr own = code.Local(Text("propio", 8));
    code.Set(own, code.Parameter("nombre"));
    // A call that comes and goes here makes sure that the frame suspended at Reserve is the one
    // returned to, with own still in it.
    code.Call(nothing);
    code.Reserve(resource);
    code.Print(own);
    code.Release(resource);
  });
  const auto waiter = [&](const char* name) {
    return program_.Compile([&](Code& code) {
      code.Call(wait, {name});
      code.Print("vuelve");
    });
  };
  // The first run takes the resource and keeps it, so the next two stop at Reserve and Run_Code
  // returns for them. The fourth run releases it and lets primero go on, whose own Release frees
  // segundo. The expected order shows that primero also prints its vuelve before segundo
  // continues. The last waiter finds the resource free and does not stop.
  const std::vector<CodeRef> runs = {program_.Compile([&](Code& code) { code.Reserve(resource); }),
                                     waiter("primero"), waiter("segundo"),
                                     program_.Compile([&](Code& code) {
                                       code.Print("libera");
                                       code.Release(resource);
                                     }),
                                     waiter("libre")};
  Start();
  for (const CodeRef& run : runs) Run_Code(run);
  EXPECT_THAT(Taken(),
              ElementsAre("libera", "primero", "vuelve", "segundo", "vuelve", "libre", "vuelve"));
}

TEST_F(Procedures, KeysRunTheirProceduresOrNameACommand) {
  // Key 1 has a procedure, while key 2 has no code but command 5, which Run_Key_Table hands back
  // as -6.
  const std::vector<KeyEntry> table = {
      {1, 0, program_.Compile([](Code& code) { code.Emit(Opcode::Retry); })}, {2, 5, {}}};
  const CodeRef disable = program_.Compile([](Code& code) {
    code.Emit(Opcode::Deactivate, {U8(static_cast<int>(Switch::Handler)), U16(112)});
  });
  // Only the registration matters here. The handler outlives the run that set it, which is why
  // Run_Global_Key finds it later.
  Printed([](Code& code) { code.OnKey(112, [&] { code.Print("F1"); }); });
  EXPECT_EQ(Run_Key_Table(1, table), kKeyRetried);
  EXPECT_EQ(Run_Key_Table(2, table), -6);
  EXPECT_EQ(Run_Key_Table(3, table), kKeyNotFound);
  EXPECT_EQ(Run_Global_Key(112), kKeyTaken);
  // After this the same key is not found, so F1 is printed just once.
  Run_Code(disable);
  EXPECT_EQ(Run_Global_Key(112), kKeyNotFound);
  EXPECT_THAT(Taken(), ElementsAre("F1"));
}

TEST_F(Procedures, MenuEntriesRunTheirMembersOrTheirOwnProcedure) {
  const ObjectHandle menu = program_.Object("menu", ObjectClass::Menu);
  // The phases pair with the menu entries by position: the member under StartSession serves the
  // first, and Terminate, left without members, serves the second.
  menu.On(Phase::StartSession, [](Code& code) { code.Print("miembro"); }).Entry(Phase::Terminate);
  menu.Menu().entries.resize(2);
  menu.Menu().entries[0].command = 10;
  menu.Menu().entries[1].command = 11;
  menu.Menu().entries[1].procedure = program_.Compile([](Code& code) { code.Print("propio"); });
  const ObjectHandle window =
      program_.Object("ventana", ObjectClass::Container, ObjectKind::Window);
  // The calls below name the window, and this link leads them to the menu.
  window.Container().linkedObject = menu.Id();
  Start();
  EXPECT_EQ(Run_Menu_Item(window.Def(), 10), ControlCode::None);
  // Terminate has no member to run and gives Close. Position 3 is past the last entry and is not
  // handled.
  EXPECT_EQ(Run_Menu_Entry(window.Def(), 2), ControlCode::Close);
  EXPECT_EQ(Run_Menu_Entry(window.Def(), 3), ControlCode::NotHandled);
  // Command 10 has no procedure of its own and is refused here, although Run_Menu_Item ran its
  // member. Command 11 has one and prints propio.
  EXPECT_EQ(Run_Menu_Command(window.Def(), 10), ControlCode::NotHandled);
  EXPECT_EQ(Run_Menu_Command(window.Def(), 11), ControlCode::None);
  EXPECT_THAT(Taken(), ElementsAre("miembro", "propio"));
}

TEST_F(Procedures, APhaseGoesDownToTheChildrenUntilAResultStopsIt) {
  const auto prints = [](const char* text) { return [text](Code& code) { code.Print(text); }; };
  const ObjectHandle child = program_.Object("hijo", ObjectClass::Item);
  child.On(Phase::Display, prints("hijo")).OnDefault(Phase::Display);
  const ObjectHandle parent = program_.Object("padre", ObjectClass::Container);
  // The child was added before this statement, so hijo is printed ahead of luego.
  parent.Add(child).On(Phase::Display, prints("luego"));
  // The default action gives Close, and that result stops the phase before the statement after it.
  parent.OnDefault(Phase::Terminate).On(Phase::Terminate, prints("nunca"));
  Start();
  Lines output;
  Run_Context().reportDepth = 1;
  // The hook notes the name of each object put out, and GoOn lets the phase continue down to the
  // child.
  Report_Hooks().outputObject = [&](const ObjectDef& object) {
    output.push_back(object.name);
    return ControlCode::GoOn;
  };
  Run_Phase(Phase::Display, parent.Def());
  EXPECT_EQ(Run_Phase(Phase::Terminate, parent.Def()), ControlCode::Close);
  // The object has no view to append to, so the phase reports an error and returns Unable.
  EXPECT_EQ(Run_Phase(Phase::Append, parent.Def()), ControlCode::Unable);
  EXPECT_THAT(output, ElementsAre("padre", "hijo"));
  EXPECT_THAT(Taken(), ElementsAre("hijo", "luego", Reported(RuntimeError::FileWithoutView)));
}

TEST_F(Procedures, ANestedContextIsFreshButForTheReportFrame) {
  Run_Context().windowOperation = 9;
  const auto inner = std::make_shared<ReportFrame>();
  Push_Run_Context();
  EXPECT_EQ(Run_Context().windowOperation, 0);
  // The report frame is the one thing the test expects to survive the pop. The outer context gets
  // its 9 back but takes over this frame.
  Run_Context().reportFrame = inner;
  EXPECT_EQ(Pop_Run_Context(), 0);
  EXPECT_EQ(Run_Context().windowOperation, 9);
  EXPECT_EQ(Run_Context().reportFrame, inner);
  // Only the outermost context is left, and it cannot be popped.
  EXPECT_EQ(Pop_Run_Context(), -1);
}

}  // namespace
}  // namespace kiv::builder
