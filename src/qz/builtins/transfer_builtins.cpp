// The operands of the functions that transfer and locate the orders of a book.
#include "qz/builtins/builtins.h"
#include "qz/builtins/record_transfer.h"
#include "qz/builtins/view_access.h"
#include "qz/interpreter/builtin_call.h"

namespace kiv {
namespace {

// In place of the excluded owner: the reference that follows is only a filler.
constexpr char kNoOwner = 1;

// Braced initializers run from left to right, so the two references and then the text are consumed
// in the order in which the operands stand in the call.
TransferRequest Read_Views_And_Operation(Statement& call, std::string_view knownOperations) {
  TransferRequest request{Read_View_Reference(call), Read_View_Reference(call), call.Display()};
  // Only the first character has to be a known one: with "CMU", "MX" passes, while "XM" is found
  // at 1 and refused. An empty text gives npos and is refused too.
  if (request.operation.find_first_of(knownOperations) != 0) {
    Require(RuntimeError::RecordOrOperationNotAllowed);
  }
  Trace_Details({LogItem::Bracketed("op"), LogItem::Raw(request.operation)});
  return request;
}

ItemDesc Read_Slot(Statement& call, const TransferRequest& request) {
  const Operand field = call.Place();
  // The field may belong to either side of the transfer. Only the file is compared, not the view.
  if (field.reference.file != request.source.file && field.reference.file != request.target.file) {
    Require(RuntimeError::FieldOfAnotherFile);
  }
  return Placed_Field(field);
}

StatementResult Builtin_TRASPASO(Statement& call) {
  TransferRequest request = Read_Views_And_Operation(call, "CMU");
  request.limit = call.Real();
  if (call.HasOperand()) request.amount = call.Real();
  // The amount operand has been read by now even though 'U' drops it, so the slots that follow
  // still start at the right operand.
  if (request.operation.starts_with('U')) request.amount = 0;
  // Trailing slots may be left out: the loop ends with the operands, and the slots not reached
  // keep their initial value.
  for (size_t slot = 0; slot < kTransferSlotCount && call.HasOperand(); ++slot) {
    // The owner slot alone takes two operands, a text and then a reference. If the text starts
    // with kNoOwner, the reference is consumed and dropped, so that the next slot begins at its
    // own operand.
    if (slot == kOwnerSlot) request.excludedOwner = call.Display();
    if (slot == kOwnerSlot && request.excludedOwner.starts_with(kNoOwner)) {
      Read_View_Reference(call);
    } else {
      request.slots[slot] = Read_Slot(call, request);
    }
  }
  Trace_Details({LogItem::Bracketed("precio"), LogItem::Real(request.limit),
                 LogItem::Bracketed("monto"), LogItem::Real(request.amount)});
  // An amount of zero or less, which includes every 'U' operation, selects the transfer by price
  // alone.
  return call.ReturnShort(request.amount > 0 ? Transfer_By_Price_Amount(request)
                                             : Transfer_By_Price(request));
}

StatementResult Builtin_TRASPASO_SIGUIENTE(Statement& call) {
  return call.ReturnShort(Transfer_Next());
}

StatementResult Builtin_TRASPASO_LISTA(Statement& call) {
  TransferRequest request = Read_Views_And_Operation(call, "L");
  const std::string list = call.Display();
  // No slot is special here: the owner slot holds a plain field like the others, without a text
  // before it.
  for (size_t slot = 0; slot < kTransferSlotCount && call.HasOperand(); ++slot) {
    request.slots[slot] = Read_Slot(call, request);
  }
  Trace_Details({LogItem::Bracketed("lista"), LogItem::Raw(list)});
  return call.ReturnShort(Transfer_List(request, list));
}

// Both location functions share this body; `fromFirst` is all that differs between them and is
// handed on to Locate_Value.
template <bool fromFirst>
StatementResult Builtin_UBICACION(Statement& call) {
  const Value value = call.Item();
  const uint8_t test = call.CodeByte();
  Operand field;
  Require(Decode_Operand(call, Allow::Literals, field));
  // Decoding lets a literal through, and it is turned down here, because the search needs the file
  // and the place of a field.
  if (field.isLiteral) Require(RuntimeError::OperandNotAllowed);
  Trace_Details({LogItem::Raw(value.bytes), LogItem::Integer(test)});
  return call.ReturnUnsigned(Require(Locate_Value(
      value.View(), LocateTest{test}, field.reference.file, Placed_Field(field), fromFirst)));
}

}  // namespace

void Install_Transfer_Builtins() {
  using enum BuiltinFunctionCode;
  Register_Builtins({
      {Traspaso, "TRASPASO", Builtin_TRASPASO},
      {TraspasoSiguiente, "TRASPASO_SIGUIENTE", Builtin_TRASPASO_SIGUIENTE},
      {TraspasoLista, "TRASPASO_LISTA", Builtin_TRASPASO_LISTA},
      {Ubicacion, "UBICACION", Builtin_UBICACION<true>},
      {UbicacionSiguiente, "UBICACION_SIGUIENTE", Builtin_UBICACION<false>},
  });
}

}  // namespace kiv
