#include "qz/interpreter/dispatch.h"

#include <algorithm>
#include <array>

#include "qz/base/trace_log.h"
#include "qz/base/trace_position.h"
#include "qz/interpreter/hooks.h"
#include "qz/interpreter/lifecycle.h"
#include "qz/interpreter/statement_table.h"
#include "qz/program/program.h"

namespace kiv {
namespace {

constexpr int kStatementsPerUpkeep = 20;
constexpr int kUpkeepBuffer = 1;
constexpr size_t kCodeCount = 256;

struct CodeRange {
  uint8_t first;
  uint8_t last;
};

// The codes that the language does not use.
constexpr CodeRange kUnusedOpcodes[] = {
    {0, 2},     {9, 10},    {14, 16},   {19, 20},   {22, 22},   {24, 24},   {29, 29},
    {33, 34},   {39, 39},   {44, 44},   {46, 46},   {55, 55},   {64, 64},   {71, 73},
    {75, 75},   {78, 78},   {84, 84},   {96, 96},   {102, 102}, {108, 108}, {111, 113},
    {116, 116}, {118, 118}, {158, 158}, {172, 224}, {226, 255}};
constexpr CodeRange kUnusedFunctionCodes[] = {
    {0, 1},   {4, 4},   {6, 10},  {17, 17}, {19, 20},   {22, 22},   {47, 47},  {54, 54},
    {60, 60}, {62, 62}, {73, 74}, {97, 97}, {136, 140}, {182, 182}, {229, 255}};

struct Handler {
  StatementHandler run = nullptr;
  std::string_view name;
};

constinit struct {
  std::array<Handler, kCodeCount> statements{};
  std::array<Handler, kCodeCount> functions{};
  int statementsUntilUpkeep = 0;
} dispatcher;

Handler& Handler_Of(Opcode code) { return dispatcher.statements[static_cast<uint8_t>(code)]; }
Handler& Handler_Of(BuiltinFunctionCode code) {
  return dispatcher.functions[static_cast<uint8_t>(code)];
}

bool Is_Among(uint8_t code, std::span<const CodeRange> ranges) {
  return std::ranges::any_of(
      ranges, [code](CodeRange range) { return code >= range.first && code <= range.last; });
}

// Keeps effects and tickers moving during a long procedure. What they evaluate gets temporaries of
// its own, since the procedure may be in the middle of an expression.
void Do_Upkeep() {
  End_If_Server_Was_Lost();
  Finish_If_Signalled();
  const WindowHooks& windows = Window_Hooks();
  if (!windows.upkeepWanted) return;
  const int previousBuffer = Select_Global_Area1(kUpkeepBuffer);
  Call_If_Set(windows.processDueEffects);
  Call_If_Set(windows.refreshTickers);
  Select_Global_Area1(previousBuffer);
  Call_If_Set(windows.flushMouseMoves);
}

void Trace_Statement(Opcode opcode) {
  const std::string_view name = Handler_Of(opcode).name;
  const bool wanted = Log_Wants(LogDetailFlags::Statements) ||
                      (opcode == Opcode::Send && Log_Wants(LogDetailFlags::Messages));
  if (wanted && !name.empty()) Log_Begin_Line(name);
}

void Trace_Unknown_Code(std::string_view notice, int code) {
  if (Log_Wants(LogDetailFlags::Statements)) Log_Begin_Line(notice);
  if (Log_Wants(LogDetailFlags::Details))
    Log_Append({LogItem::Bracketed("Code= "), LogItem::Integer(code)});
}

StatementResult Pass_Unhandled(Opcode opcode) {
  if (Is_Known(opcode)) return Raise_Runtime_Error(RuntimeError::GeneralFailure);
  Trace_Unknown_Code("Instruccion no ejecutada en este SO.", static_cast<int>(opcode));
  return kGoOn;
}

StatementResult Run_Handler(StatementHandler handler, Statement& statement) {
  try {
    return handler(statement);
  } catch (const StatementFailure& failure) {
    return Raise_Runtime_Error(failure.error);
  }
}

}  // namespace

void Register_Statements(std::initializer_list<StatementEntry> entries) {
  for (const StatementEntry& entry : entries) Handler_Of(entry.code) = {entry.handler, entry.name};
}

void Register_Builtins(std::initializer_list<BuiltinEntry> entries) {
  for (const BuiltinEntry& entry : entries) Handler_Of(entry.code) = {entry.handler, entry.name};
}

bool Is_Known(Opcode code) { return !Is_Among(static_cast<uint8_t>(code), kUnusedOpcodes); }
bool Is_Known(BuiltinFunctionCode code) {
  return !Is_Among(static_cast<uint8_t>(code), kUnusedFunctionCodes);
}
bool Has_Handler(Opcode code) { return Handler_Of(code).run != nullptr; }
bool Has_Handler(BuiltinFunctionCode code) { return Handler_Of(code).run != nullptr; }

void Return_From_Procedure() {
  if (End_Procedure()) Set_Control_Word(ControlCode::EndOfRun);
}

StatementResult Execute_Statement(ProcFrame& frame) {
  ByteReader code = frame.code.Reader();
  const size_t start = frame.next;
  const StatementHeader header = StatementHeader::Read(code.Seek(start));
  const size_t operands = start + StatementHeader::kSize;
  const size_t end = start + StatementHeader::kLengthSize + header.length;
  if (!code.Ok() || header.marker != kStatementMarker || end < operands || end > code.All().size())
      [[unlikely]] {
    Raise_Runtime_Error(RuntimeError::InvalidStatement);
    return ErrorAction::Error;
  }
  frame.next = end;
  Set_Trace_Position(header.source, header.line);
  if (--dispatcher.statementsUntilUpkeep < 0) [[unlikely]] {
    dispatcher.statementsUntilUpkeep = kStatementsPerUpkeep - 1;
    Do_Upkeep();
    Set_Trace_Position(header.source, header.line);
  }
  if (Log_Is_On()) [[unlikely]]
    Trace_Statement(header.opcode);

  const StatementHandler handler = Handler_Of(header.opcode).run;
  if (handler == nullptr) [[unlikely]]
    return Pass_Unhandled(header.opcode);
  Statement statement({frame.code, operands, end}, header.opcode);
  const StatementResult result = Run_Handler(handler, statement);

  const bool waitedForUser = header.opcode == Opcode::Accept || header.opcode == Opcode::Modify;
  if (waitedForUser && Is_Finishing()) Set_Control_Word(ControlCode::Finish);
  return result;
}

StatementResult Call_Builtin_Function(Statement& statement) {
  const BuiltinFunctionCode code{statement.CodeByte()};
  const Handler& handler = Handler_Of(code);
  if (handler.run != nullptr) {
    if (Log_Wants(LogDetailFlags::Details) && !handler.name.empty()) {
      Log_Append({LogItem::Bracketed(handler.name)});
    }
    return handler.run(statement);
  }
  if (Is_Known(code)) return Raise_Runtime_Error(RuntimeError::LibraryFunctionNotFound);
  Trace_Unknown_Code("Funcion no ejecutada en este SO.", static_cast<int>(code));
  if (Log_Wants(LogDetailFlags::Details)) Log_Append({LogItem::Bracketed("Resultado no asignado")});
  return kGoOn;
}

}  // namespace kiv
