// Arithmetic statements and assignments over integers, numbers and literals, each run once by the
// short cuts for plain operands and once by the full way, which a trace forces. Both must leave
// every variable with the same bytes.
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bytes.h"
#include "qz/base/message_box.h"
#include "qz/base/trace_log.h"
#include "qz/interpreter/hooks.h"
#include "qz/interpreter/lifecycle.h"
#include "qz/interpreter/resources.h"
#include "qz/interpreter/run.h"
#include "qz/interpreter/statement_table.h"
#include "qz/interpreter/statements/core_statements.h"
#include "qz/program/program.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

// Turns the input into starting variable bytes and a list of statements, runs the list twice from
// that same start, and aborts if the variables end up different. Host builds and starts a small
// program whose entry procedure holds the single statement kRunInput, and the handler of that
// statement runs whatever the global input refers to. Run sets input, calls Run_Once untraced and
// then traced, and compares the two copies of the variable areas. One Host serves the whole
// process, so a run has to undo what it leaves behind.
constexpr Opcode kRunInput = Opcode::Plot;
constexpr std::array kOperations = {Opcode::Multiply, Opcode::Add,   Opcode::Subtract,
                                    Opcode::Divide,   Opcode::Power, Opcode::Remainder,
                                    Opcode::Assign};
constexpr std::array kIntegerTypes = {ValueType::Byte, ValueType::UInt16, ValueType::Int16,
                                      ValueType::UInt32, ValueType::Int32};
// Caps the work of one input; bytes left over after this many statements are ignored.
constexpr size_t kMostStatements = 64;

// The handler of kRunInput captures nothing and is given only its Statement, so the code to run
// reaches it through this global. It must be set before the entry procedure is run.
CodeRef input;

// Gives 0 once the input is spent, so a statement cut short is completed with zeros. A lone last
// byte of 6 becomes Assign with the first variable as both operands.
uint8_t Take_Byte(std::string_view& bytes) {
  if (bytes.empty()) return 0;
  const auto byte = static_cast<uint8_t>(bytes.front());
  bytes.remove_prefix(1);
  return byte;
}

class Host {
 public:
  Host() {
    ProgramBuilder program;
    for (const Item& item : {Byte("b"), UInt16("w"), Int16("s"), UInt32("u"), Int32("i"),
                             Int32("j"), Float("f"), Double("d"), Decimal("n", 7, 2),
                             UnsignedDecimal("p", 3), Decimal("m", 13, 4), Text("t", 5)}) {
      variables_.push_back(program.Variable(item).Ref());
    }
    // The temporaries follow the twelve declared variables, so they are choices 12 and 13 when
    // operands are picked.
    for (const ValueType type : {ValueType::Int32, ValueType::Int16})
      variables_.push_back(program.Temporary(Make_Item_Desc(type)).Ref());
    program.Event();
    program.Resource();
    entry_ = program.Procedure("entrada", [](Code& code) { code.Emit(kRunInput); });
    program.WriteTo(installation_.Directory());
    test::Set_Variable("DDIR", installation_.Directory().string());
    test::Set_Variable("QZLOGFILE", "/dev/null");
    // Answers message boxes at once, so a run does not wait for a person.
    Set_Message_Presenter([](const MessageBox&) { return BoxAnswer::Ok; });
    Install_Core_Statements();
    Register_Statements({{kRunInput, "", [](Statement&) {
                            Run_Code(input);
                            return kGoOn;
                          }}});
    Window_Hooks().showTip = [](std::string_view) {};
    Apply_Command_Line({program.Name()});
    Runtime_Startup();
    Set_Error_Logging(ErrorLogging::Off);
    fs::current_path(former_);
  }

  // The input is the variables' first bytes, then for each statement its operation and three
  // operands: a variable, or an integer literal with its bytes.
  void Run(std::string_view bytes) {
    // An input shorter than the areas leaves the other variables zero and yields no statements, so
    // both runs then execute an empty list.
    std::string start(Areas_Size(), '\0');
    const size_t given = std::min(start.size(), bytes.size());
    bytes.copy(start.data(), given);
    bytes.remove_prefix(given);
    input = CodeRef(Statements(bytes));

    const std::string shortCut = Run_Once(start, false);
    const std::string fullWay = Run_Once(start, true);
    if (shortCut == fullWay) return;
    // The offsets printed count through the global area first and then on into the temporary one.
    for (size_t i = 0; i < shortCut.size(); ++i) {
      if (shortCut[i] != fullWay[i])
        std::fprintf(stderr, "byte %zu: %02x by the short cut, %02x the full way\n", i,
                     static_cast<uint8_t>(shortCut[i]), static_cast<uint8_t>(fullWay[i]));
    }
    std::abort();
  }

 private:
  static size_t Areas_Size() {
    return Global_Area(kGlobalSpace).size() + Global_Area(kTemporarySpace).size();
  }

  std::string Run_Once(std::string_view start, bool traced) {
    for (const uint16_t space : {kGlobalSpace, kTemporarySpace}) {
      const std::span<char> area = Global_Area(space);
      // Run made start exactly as long as both areas together, so both are overwritten in full and
      // nothing from an earlier run shows through.
      start.copy(area.data(), area.size());
      start.remove_prefix(area.size());
    }
    Log_Switch(traced);
    if (Log_Is_On() != traced) std::abort();  // the full way would not be the one taken
    Run_Procedure_By_Number(entry_.id);
    Log_Switch(false);
    // Puts the finish code and the resources back, so that the traced run starts from the same
    // state as the untraced one before it.
    Set_Finish_Code(FinishCode::Running);
    Free_Resources();
    Alloc_Resources(1);

    std::string after;
    for (const uint16_t space : {kGlobalSpace, kTemporarySpace}) {
      const std::span<char> area = Global_Area(space);
      after.append(area.data(), area.size());
    }
    return after;
  }

  // Writes each statement as a header followed by its operands, numbering the lines from 1. It
  // stops when the bytes run out or at kMostStatements.
  std::string Statements(std::string_view bytes) {
    ByteWriter code;
    for (size_t count = 0; !bytes.empty() && count < kMostStatements; ++count) {
      const Opcode opcode = kOperations[Take_Byte(bytes) % kOperations.size()];
      ByteWriter operands;
      // Assign takes a target and a source; the other operations take three operands.
      const int operandCount = opcode == Opcode::Assign ? 2 : 3;
      for (int operand = 0; operand < operandCount; ++operand) {
        // There are 14 variables and 5 literal types, so the choice is 0 to 18. Byte 15 gives the
        // second type, UInt16, whose two bytes are then taken from the input; byte 20 wraps to 1,
        // the variable w.
        const size_t choice = Take_Byte(bytes) % (variables_.size() + kIntegerTypes.size());
        if (choice < variables_.size()) {
          operands.U8(kOperandReference);
          variables_[choice].Write(operands);
          continue;
        }
        const ValueType type = kIntegerTypes[choice - variables_.size()];
        operands.Write(type);
        for (uint32_t i = 0; i < Type_Size(type); ++i) operands.U8(Take_Byte(bytes));
      }
      // The length counts what follows the length field itself, which is why kLengthSize is taken
      // off. It must be known before the header is written, so the operands are gathered in their
      // own writer first.
      const size_t length =
          StatementHeader::kSize - StatementHeader::kLengthSize + operands.View().size();
      StatementHeader{.length = static_cast<uint16_t>(length),
                      .opcode = opcode,
                      .line = static_cast<uint16_t>(count + 1)}
          .Write(code);
      code.Bytes(operands.View());
    }
    return std::string(code.View());
  }

  // Initialised before the constructor body, whose start-up may change the current directory. The
  // constructor returns here at its end, so relative paths given to the fuzzer keep their meaning.
  const fs::path former_ = fs::current_path();
  test::Installation installation_;
  std::vector<OperandRef> variables_;
  ProcedureHandle entry_;
};

}  // namespace
}  // namespace kiv::builder

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built on the first input and kept, since start-up is too costly and too global to repeat.
  static kiv::builder::Host host;
  host.Run({reinterpret_cast<const char*>(data), size});
  return 0;
}
