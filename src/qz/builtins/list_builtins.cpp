// Named lists and maps. A missing list, position, key or handle is no error: it gives 0 or an empty
// text.
#include "qz/base/crc32.h"
#include "qz/base/text.h"
#include "qz/base/text_compare.h"
#include "qz/base/trace_position.h"
#include "qz/builtins/builtins.h"
#include "qz/builtins/named_lists.h"
#include "qz/interpreter/builtin_call.h"
#include "qz/interpreter/frames.h"
#include "qz/interpreter/lifecycle.h"

namespace kiv {
namespace {

constexpr uint32_t kHandlesPerCallDepth = 1 << 20;

struct StartWord {
  std::string_view word;
  IterationOrder order = IterationOrder::Forward;
  std::optional<ListKind> creates{};
};

constexpr StartWord kStartWords[] = {
    {"INVERTIDO", IterationOrder::Reverse},         {"ASCENDENTE", IterationOrder::Ascending},
    {"DESCENDENTE", IterationOrder::Descending},    {.word = "DOBLE", .creates = ListKind::List},
    {.word = "SIMPLE", .creates = ListKind::Map},   {.word = "VECTOR", .creates = ListKind::Map},
    {.word = "CONJUNTO", .creates = ListKind::Map}, {.word = "MAPA", .creates = ListKind::Map},
    {.word = "MULTIPLE", .creates = ListKind::Map},
};

std::string Read_Name(Statement& call) {
  std::string name = call.Text();
  Trace_Details({LogItem::Bracketed(name)});
  return name;
}

Value Read_Element(Statement& call) {
  Value value = call.Item();
  Trace_Details({LogItem::Raw(value.bytes)});
  return value;
}

uint16_t Traced_Position(int16_t position) {
  Trace_Details({LogItem::Integer(position)});
  return static_cast<uint16_t>(position);
}

StatementResult Return_Truth(Statement& call, bool truth) {
  return call.ReturnShort(truth ? 1 : 0);
}

// A copy, since finding the destination can run code that changes the list.
template <std::string_view ListEntry::*part>
StatementResult Return_Part(Statement& call, const std::optional<ListEntry>& entry) {
  return call.ReturnText(entry ? std::string((*entry).*part) : "");
}

// --- By position

StatementResult Builtin_LISTA_AUMENTA(Statement& call) {
  const std::string name = Read_Name(call);
  const Value value = Read_Element(call);
  const uint16_t position = Traced_Position(call.ShortOr(0));
  C_List& list = Find_Or_Create_List(name, ListKind::List);
  return Return_Truth(call, list.Add(position, value.bytes, value.desc.type));
}

StatementResult Builtin_LISTA_RETIRA(Statement& call) {
  const std::string name = Read_Name(call);
  const uint16_t position = Traced_Position(call.ShortOr(1));
  C_List* list = Find_List(name);
  return call.ReturnText(list != nullptr ? list->Take(position).value_or("") : "");
}

template <std::string_view ListEntry::*part>
StatementResult Builtin_At_Position(Statement& call) {
  const std::string name = Read_Name(call);
  const uint16_t position = Traced_Position(call.Short());
  C_List* list = Find_List(name);
  return Return_Part<part>(call, list != nullptr ? list->EntryAt(position) : std::nullopt);
}

// --- Iterations

// The same for each run of one statement at one depth of calls, so handles need no release.
IterationHandle Handle_Of_Statement() {
  const TracePosition position = Get_Trace_Position();
  return static_cast<uint32_t>(Procedure_Depth()) * kHandlesPerCallDepth +
         Crc32_Text(position.sourceName) + position.line;
}

StartWord Find_Start_Word(std::string_view word) {
  for (const StartWord& known : kStartWords) {
    if (Equal_No_Case(word, known.word)) return known;
  }
  return {};
}

StatementResult Builtin_LISTA_INICIO(Statement& call) {
  const std::string name = Read_Name(call);
  const std::string word = call.TextOr("");
  Trace_Details({LogItem::Bracketed(word)});
  const StartWord start = Find_Start_Word(word);
  if (start.creates) Find_Or_Create_List(name, *start.creates);
  const IterationHandle handle = Handle_Of_Statement();
  return call.ReturnUnsigned(Start_Iteration(handle, name, start.order) ? handle : 0);
}

C_List* Traced_List_Of(IterationHandle handle) {
  const WalkedList walked = List_Of_Iteration(handle);
  Trace_Details({LogItem::Integer(handle), LogItem::Bracketed(walked.name)});
  return walked.list;
}

StatementResult Builtin_LISTA_SIGUIENTE(Statement& call) {
  const IterationHandle handle = call.Unsigned();
  C_List* list = Traced_List_Of(handle);
  return Return_Truth(call, list != nullptr && list->Next(handle));
}

template <std::string_view ListEntry::*part>
StatementResult Builtin_At_Iterator(Statement& call) {
  const IterationHandle handle = call.Unsigned();
  const C_List* list = Traced_List_Of(handle);
  return Return_Part<part>(call, list != nullptr ? list->Current(handle) : std::nullopt);
}

// --- By key or value

StatementResult Builtin_LISTA_ELEMENTO(Statement& call) {
  const std::string name = Read_Name(call);
  const Value key = Read_Element(call);
  const Value value = Read_Element(call);
  C_List& map = Find_Or_Create_List(name, ListKind::Map);
  return call.ReturnShort(static_cast<int>(map.SetElement(key.bytes, value.bytes)));
}

std::optional<std::string> Look_Up(Statement& call) {
  const std::string name = Read_Name(call);
  const Value key = Read_Element(call);
  const C_List* map = Find_List(name);
  return map != nullptr ? map->ElementValue(key.bytes) : std::nullopt;
}

StatementResult Builtin_LISTA_VALOR_ELEMENTO(Statement& call) {
  const std::optional<std::string> value = Look_Up(call);
  return value ? call.ReturnText(Cut_To_Line(*value)) : call.Return(Bytes_As_They_Are(""));
}

// The low 16 bits of the text's leading integer, however long that is.
uint16_t Leading_Word(std::string_view text) {
  text = Skip_White(text);
  const bool isNegative = text.starts_with('-');
  if (isNegative || text.starts_with('+')) text.remove_prefix(1);
  unsigned number = 0;
  for (const char digit : Copy_While_In_Set(text, "0123456789"))
    number = number * 10 + (digit - '0');
  return static_cast<uint16_t>(isNegative ? -number : number);
}

StatementResult Builtin_LISTA_VALOR_ENTERO(Statement& call) {
  const std::string value = Look_Up(call).value_or("");
  return call.ReturnWord(Leading_Word(value));
}

StatementResult Builtin_LISTA_CONTIENE(Statement& call) {
  const std::string name = Read_Name(call);
  const Value value = Read_Element(call);
  return Return_Truth(call, List_Contains(name, value.bytes));
}

StatementResult Builtin_LISTA_ELIMINA_ELEMENTO(Statement& call) {
  const std::string name = Read_Name(call);
  const Value value = Read_Element(call);
  call.TextOr("");  // Programs may give a third operand, which has no meaning.
  C_List* list = Find_List(name);
  return Return_Truth(call, list != nullptr && list->RemoveElement(value.bytes));
}

template <bool (*operation)(std::string_view name)>
StatementResult Builtin_On_Whole_List(Statement& call) {
  const std::string name = Read_Name(call);
  return Return_Truth(call, operation(name));
}

}  // namespace

void Install_List_Builtins() {
  On_Shutdown(ShutdownStep::AfterClosingPhases, Destroy_All_Lists);

  using enum BuiltinFunctionCode;
  Register_Builtins({
      {ListaAumenta, "LISTA_AUMENTA", Builtin_LISTA_AUMENTA},
      {ListaRetira, "LISTA_RETIRA", Builtin_LISTA_RETIRA},
      {ListaValorPos, "LISTA_VALOR_POS", Builtin_At_Position<&ListEntry::value>},
      {ListaIndicePos, "LISTA_INDICE_POS", Builtin_At_Position<&ListEntry::index>},
      {ListaInicio, "LISTA_INICIO", Builtin_LISTA_INICIO},
      {ListaSiguiente, "LISTA_SIGUIENTE", Builtin_LISTA_SIGUIENTE},
      {ListaValor, "LISTA_VALOR", Builtin_At_Iterator<&ListEntry::value>},
      {ListaIndice, "LISTA_INDICE", Builtin_At_Iterator<&ListEntry::index>},
      {ListaElemento, "LISTA_ELEMENTO", Builtin_LISTA_ELEMENTO},
      {ListaValorElemento, "LISTA_VALOR_ELEMENTO", Builtin_LISTA_VALOR_ELEMENTO},
      {ListaContiene, "LISTA_CONTIENE", Builtin_LISTA_CONTIENE},
      {ListaEliminaElemento, "LISTA_ELIMINA_ELEMENTO", Builtin_LISTA_ELIMINA_ELEMENTO},
      {ListaElimina, "LISTA_ELIMINA", Builtin_On_Whole_List<Delete_List>},
      {ListaReinicio, "LISTA_REINICIO", Builtin_On_Whole_List<Reset_List>},
      {ListaValorEntero, "LISTA_VALOR_ENTERO", Builtin_LISTA_VALOR_ENTERO},
  });
}

}  // namespace kiv
