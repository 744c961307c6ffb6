// "CALCULOS": the commands on the program's named calculations.
#include <map>

#include "db/file_table.h"
#include "qz/base/text_compare.h"
#include "qz/builtins/builtins.h"
#include "qz/builtins/calculations/calc_request.h"
#include "qz/builtins/view_access.h"
#include "qz/interpreter/builtin_call.h"
#include "qz/interpreter/evaluate.h"
#include "qz/interpreter/lifecycle.h"

namespace kiv {
namespace {

constexpr uint8_t kGroupMarker = 18;

enum CalcAnswer { kDone = 0, kUnknownKindOrName = 1, kBadAttribute = 2 };

// The kind, the setup and the attributes are filled only when operands follow the name and the
// word.
struct CalcCommand {
  std::string name;
  std::string word;
  std::string kind{};
  CalcSetup setup{};
  std::vector<CalcAttribute> attributes{};
};

// One listening feeds all the requests. It begins with the first "conf" that succeeds, and stays
// when requests are removed.
struct {
  std::map<std::string, std::shared_ptr<CalcRequest>> requests;
  RecordListening listening;
} calculations;

std::shared_ptr<CalcRequest> Find_Calc_Request(const std::string& name) {
  const auto found = calculations.requests.find(name);
  return found == calculations.requests.end() ? nullptr : found->second;
}

// The request stays alive while it is still in use.
bool Remove_Calc_Request(const std::string& name) { return calculations.requests.erase(name) > 0; }

// Each request may run program code that changes the table.
void Calc_Record_Changed(const RecordChange& change) {
  auto& requests = calculations.requests;
  for (auto next = requests.begin(); next != requests.end();) {
    // These are copies, not references: the change may erase this entry, and the name and the
    // request are still needed afterwards.
    const auto [name, request] = *next;
    request->OnRecordChange(change);
    // Searching by name replaces stepping the iterator, which would be invalid if its entry had
    // been erased. If "B" removes itself while it runs, the search still lands on the next name,
    // such as "C".
    next = requests.upper_bound(name);
  }
}

std::unique_ptr<GEN_CALC_DATA> Make_Calculation(std::string_view kind, const BookOptions& book) {
  if (Equal_No_Case(kind, "TOB")) return std::make_unique<TOB_CALC_DATA>(book);
  // Configure has already refused any kind but the two, so what is not TOB here is TOTAL. The book
  // options matter to TOB alone.
  return std::make_unique<TOTAL_CALC_DATA>();
}

CalcAnswer Configure(CalcCommand& command) {
  if (!Equal_No_Case(command.kind, "TOB") && !Equal_No_Case(command.kind, "TOTAL")) {
    Report_Error_Fmt(RuntimeError::InvalidSummaryDefinition, command.word);
    return kUnknownKindOrName;
  }
  // The attributes must be applied before the calculation is made, because they fill the book
  // options that it is given.
  if (const CalcAttribute* refused = Apply_Calc_Attributes(command.setup, command.attributes)) {
    Report_Error_Fmt(RuntimeError::InvalidSummaryDefinition, refused->name);
    return kBadAttribute;
  }
  const auto request = std::make_shared<CalcRequest>(
      command.setup, Make_Calculation(command.kind, command.setup.book));
  // An earlier request with this name leaves the table here and gets no more changes from it.
  calculations.requests[command.name] = request;
  if (!calculations.listening) {
    calculations.listening =
        Listen_To_Record_Changes(ListenerRank::Calculations, Calc_Record_Changed);
  }
  // Starting writes records, which can run program code. The local pointer keeps the request alive
  // even if that code removes its name.
  request->Start();
  return kDone;
}

CalcAnswer Calculos_Command(CalcCommand& command) {
  const auto is = [&](std::string_view word) { return Equal_No_Case(command.word, word); };
  if (is("conf")) return Configure(command);
  // Any other word does nothing and answers kDone, whether or not the name is known.
  if (!is("pause") && !is("resume") && !is("start") && !is("stop")) return kDone;

  const std::shared_ptr<CalcRequest> request = Find_Calc_Request(command.name);
  if (request == nullptr) return kUnknownKindOrName;
  if (is("start")) {
    request->Start();
  } else if (is("stop")) {
    // It leaves the table first, so that the changes made by blanking its results are not passed
    // back to it. The local pointer keeps it alive until Stop returns.
    Remove_Calc_Request(command.name);
    request->Stop();
  } else {
    request->Pause(is("pause"));
  }
  return kDone;
}

OperandRef Read_Memory_View(Statement& call) {
  const uint8_t marker = call.CodeByte();
  if (marker != kGroupMarker && marker != kViewMarker && marker != kOperandReference) {
    Require(RuntimeError::UnknownView);
  }
  const OperandRef view = call.CodeReference();
  const ViewTarget target = Resolve_View(view.file, view.space);
  // A reference that leads to no view, or to a file not in memory, gets the same error as a wrong
  // marker.
  if (target.view == nullptr || !target.file->IsMemory()) Require(RuntimeError::UnknownView);
  return view;
}

CalcAttribute Read_Attribute(Statement& call) {
  CalcAttribute attribute{.name = call.Display()};
  // The name may be written with its equals sign: "origen-precio=" becomes "origen-precio". Only
  // one sign is dropped.
  if (attribute.name.ends_with('=')) attribute.name.pop_back();
  Operand operand;
  Require(Decode_Operand(call, Allow::Literals, operand));
  std::string bytes(operand.length, '\0');
  Require(Fetch_Operand(operand, bytes));
  attribute.text = Display_Text({bytes, operand.desc});
  attribute.file = operand.isLiteral ? 0 : operand.reference.file;
  attribute.field = Placed_Field(operand);
  Trace_Details({LogItem::Bracketed("~Atribute :"), LogItem::Raw(attribute.name),
                 LogItem::Bracketed("Value :"), LogItem::Raw(attribute.text)});
  return attribute;
}

StatementResult Builtin_CALCULOS(Statement& call) {
  // Braces evaluate their initializers from left to right, so the name is read before the word.
  // Names that agree in their first 40 characters mean the same request.
  CalcCommand command{.name = call.Display().substr(0, kLongestCalcName), .word = call.Display()};
  Trace_Details({LogItem::Bracketed("~Ident:"), LogItem::Raw(command.name),
                 LogItem::Bracketed("~Oper:"), LogItem::Raw(command.word)});
  if (call.HasOperand()) {
    command.kind = call.Display();
    Trace_Details({LogItem::Bracketed("~Name:"), LogItem::Raw(command.kind)});
    // The operands have a fixed order: the kind, the source view, the target view, and then
    // attributes up to the end.
    command.setup.source = Read_Memory_View(call);
    command.setup.target = Read_Memory_View(call);
    while (call.HasOperand()) command.attributes.push_back(Read_Attribute(call));
  }
  const CalcAnswer answer = Calculos_Command(command);
  Trace_Details({LogItem::Bracketed("~Operacion:"), LogItem::Raw(command.word)});
  return call.ReturnWord(answer);
}

}  // namespace

void Install_Calculations() {
  Register_Builtins({{BuiltinFunctionCode::Calculos, "CALCULOS", Builtin_CALCULOS}});
  // The table lets go of its requests without calling Stop, so their results are not blanked here.
  On_Shutdown(ShutdownStep::AfterClosingPhases, [] { calculations = {}; });
}

}  // namespace kiv
