// The built-in functions that ask about windows and controls, or send them messages.
#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "kiv/effects/effects.h"
#include "kiv/forms/event_dispatch.h"
#include "kiv/forms/ventana.h"
#include "kiv/forms/window_flags.h"
#include "kiv/forms/window_list.h"
#include "kiv/look/text_measure.h"
#include "kiv/services/capture.h"
#include "kiv/services/install.h"
#include "kiv/window_services/control_services.h"
#include "platform/win_error.h"
#include "qz/interpreter/builtin_call.h"
#include "qz/interpreter/fields/field_input.h"
#include "qz/interpreter/result_columns.h"
#include "qz/interpreter/settings.h"
#include "qz/program/object_registry.h"

namespace kiv {
namespace {

// In ObjectContainer::flags2 of a block.
constexpr uint16_t kExportForbidden = 0x0080;

// ORDEN_OBJETO
constexpr uint8_t kPassesVariable = 0x04;
// Read from a byte of the program's code, so the numbers are fixed by that format.
enum class OrderTarget : uint8_t { Focus = 0, Object = 1, Control = 2, MainWindow = 3 };

// Kept for the whole process; RTF_AYUDA and TOPICO_AYUDA set and return them.
struct {
  std::string file;
  std::string topic;
} help;

// The questions about a window go on when their answer cannot be stored: the store reports its
// own error.
StatementResult Answered(StatementResult) { return kGoOn; }

// For those that show their result under a label of their own: what follows is the store.
void Pass_End_Showing(Statement& call, std::string_view label, int64_t result) {
  Trace_Details({LogItem::Bracketed(label), LogItem::Integer(result)});
  // Passes over the end mark after the operands, so a caller must have read them all before, and
  // must finish with a Store call, not a Return.
  call.Skip(sizeof kEndOfOperands);
}

StatementResult Builtin_ES_VISIBLE(Statement& call) {
  return Answered(call.ReturnShort(Ventana_Is_Open(call.Object())));
}

StatementResult Builtin_ES_ACTIVA(Statement& call) {
  return Answered(call.ReturnShort(Ventana_Has_Focus(call.Object())));
}

StatementResult Builtin_ACCION_OBJETO(Statement& call) {
  // Here the outcome of the store is handed on, whereas ES_VISIBLE and the others that use
  // Answered drop it.
  return call.ReturnShort(Last_Modal_Was_Accepted());
}

StatementResult Builtin_ES_REFRESCO(Statement& call) { return call.ReturnShort(Is_Refreshing()); }

StatementResult Builtin_SI_CAMBIA(Statement& call) {
  return call.ReturnWord(Field_Value_Changed());
}

StatementResult Builtin_TIEMPO_ULTIMA_TECLA(Statement& call) {
  // A window that gives no time counts as idle for kLongIdleSeconds.
  return call.ReturnUnsigned(
      Ventana_Seconds_Since_Key(call.Object()).value_or(Ventana::kLongIdleSeconds));
}

StatementResult Builtin_COLUMNA(Statement& call) {
  const ObjectId window = call.Object();
  // Without a row operand, -1 is passed on; -1 is also the result when the window gives no row.
  const int row = call.ShortOr(-1);
  return Answered(call.ReturnShort(Ventana_Current_Row(window, row).value_or(-1)));
}

StatementResult Builtin_CELDA(Statement& call) {
  // The program gets the text "empt", not an empty one, when there is no row to tell of.
  return Answered(call.ReturnText(Ventana_Query_Row(call.Object()).value_or("empt")));
}

StatementResult Builtin_FILA(Statement& call) {
  const ObjectId window = call.Object();
  const bool hasArea = call.HasOperand();
  const std::string given = hasArea ? call.Bytes().bytes : std::string();
  // Used in the trace alone, where -1 tells a missing area from an empty one, shown as 0.
  const int capacity = hasArea ? static_cast<int>(given.size()) : -1;
  Trace_Details({LogItem::Raw(given), LogItem::Plain(fmt::format(" ({})", capacity))});
  return Answered(call.ReturnText(Ventana_Row_Key(window, given).value_or("")));
}

StatementResult Builtin_SELECCIONADOS(Statement& call) {
  int32_t count = 0;
  const RuntimeError error = Control_Query_Selected(call.CodeWord(), kQuerySelectedCount, count);
  // The count is used only when the query succeeded; a failure reads as nothing selected.
  return Answered(call.ReturnShort(Failed(error) ? 0 : count));
}

StatementResult Builtin_POSICION_CLIC(Statement& call) {
  // Both targets are taken before the click is looked up, so the call has passed its operands even
  // when there is none.
  const InOut x(call, Allow::ItemsOnly);
  const InOut y(call, Allow::ItemsOnly);
  const std::optional<Point> click = Last_Click_Position();
  // Without a click the result is 1 and both variables keep their values; 0 means that both were
  // stored.
  if (!click) return call.ReturnWord(1);
  // A store that stops the statement ends the function here, before y is touched.
  if (const StatementResult stored = x.StoreUnsigned(Low_Word(click->x)); Stops(stored))
    return stored;
  if (const StatementResult stored = y.StoreUnsigned(Low_Word(click->y)); Stops(stored))
    return stored;
  return call.ReturnWord(0);
}

StatementResult Builtin_POS_DIM_OBJETO(Statement& call) {
  const uint16_t label = call.CodeWord();
  // The operands arrive in reverse, height first and x last. Each needs a statement of its own,
  // because the order in which C++ evaluates the arguments of one call is not fixed.
  const int height = call.Long();
  const int width = call.Long();
  const int y = call.Long();
  const int x = call.Long();
  Trace_Details({LogItem::Bracketed("POS_X= "), LogItem::Integer(x), LogItem::Bracketed("POS_Y= "),
                 LogItem::Integer(y), LogItem::Bracketed("ANCHO= "), LogItem::Integer(width),
                 LogItem::Bracketed("ALTO= "), LogItem::Integer(height)});
  const int result = Control_Set_Position_Size(label, {x, y}, {width, height});
  Pass_End_Showing(call, "RESULTADO= ", result);
  // Stored as unsigned, so a negative result wraps: -1 becomes 4,294,967,295.
  return call.StoreUnsigned(static_cast<uint32_t>(result));
}

bool Change_Frameless_Look(const ObjectDef& object, std::string_view attribute, int value) {
  const bool frameless = object.kind == ObjectKind::Window &&
                         object.objectClass != ObjectClass::Menu &&
                         object.attr.lookFlags & window_flags::kFrameless;
  // The open window is looked up only for a frameless window that is no menu. Anything else, or a
  // window without a form, makes the change fail.
  const WindowObjectPtr window = frameless ? Find_Window_Object(object.id) : nullptr;
  if (window == nullptr || window->Form() == nullptr) return false;
  // The whole look is read, one part changed and the whole set again, so the other two parts keep
  // their values.
  FramelessLook look = window->Form()->GetFramelessLook();
  if (attribute == "BORDE_VOLATIL") {
    look.border = static_cast<Colour>(value);
  } else if (attribute == "RADIO_VOLATIL") {
    look.cornerRadius = static_cast<int16_t>(value);
  } else if (attribute == "SOMBRA_VOLATIL") {
    // Cut to 16 bits before the test, so 65,536 counts as no shadow.
    look.shadow = static_cast<int16_t>(value) != 0;
  } else {
    // An unknown attribute leaves before the look is set, so the form is not touched.
    return false;
  }
  window->Form()->SetFramelessLook(look);
  return true;
}

// Of the object whose phase procedure is running. False when it has no such attribute.
bool Change_Object_Attribute(std::string_view attribute, int value) {
  const ObjectPtr object = Find_Loaded_Object(Last_Phase_Object());
  if (object == nullptr) return false;
  // EXCEL belongs to blocks with a container; any other name is tried as a part of a frameless
  // window's look.
  if (attribute != "EXCEL") return Change_Frameless_Look(*object, attribute, value);
  if (object->kind != ObjectKind::Block || !object->hasContainer) return false;
  // The bit is cleared first and set again only for 0, so repeated calls with one value give the
  // same flags, and the other flags are kept.
  object->container.flags2 &= ~kExportForbidden;
  if (value == 0) object->container.flags2 |= kExportForbidden;
  return true;
}

StatementResult Builtin_CAMBIAR_ATRIBUTO(Statement& call) {
  const std::string attribute = call.Text();
  const std::string value = call.Display();
  Trace_Details({LogItem::Bracketed(attribute), LogItem::Bracketed(value)});
  // The program gets 0 for a change made and 1 for one that was not.
  const int result = Change_Object_Attribute(attribute, Setting_Integer(value)) ? 0 : 1;
  Pass_End_Showing(call, "RESULTADO = ", result);
  return call.StoreWord(result);
}

StatementResult Builtin_ENVIAR_VENTANA(Statement& call) {
  const std::string window = call.Text();
  const std::string file = call.Text();
  Trace_Details({LogItem::Bracketed("NOMB_VENTANA = "), LogItem::Bracketed(window),
                 LogItem::Bracketed("NOMB_ARCHIVO = "), LogItem::Bracketed(file)});
  const int result = Capture_Window_Image(window, file);
  Pass_End_Showing(call, "RESULTADO    = ", result);
  return call.StoreShort(result);
}

StatementResult Builtin_ENVIAR_PANTALLA(Statement& call) {
  const std::string file = call.Text();
  Trace_Details({LogItem::Bracketed("NOMB_ARCHIVO = "), LogItem::Bracketed(file)});
  const int result = Capture_Screen_Image(file);
  Pass_End_Showing(call, "RESULTADO    = ", result);
  return call.StoreShort(result);
}

StatementResult Builtin_LONGITUD_PIXELS(Statement& call) {
  const std::string text = call.Text();
  const std::string style = call.DisplayOr("");
  const std::string group = call.DisplayOr("");
  const int width = call.LongOr(-1);
  // Asked after the operands are read, so the call stands past them in either case. Without a main
  // window the length is 0.
  if (Main_Window_Handle() == WindowHandle::None) return call.ReturnShort(0);
  return call.ReturnShort(Style_Text_Extent(text, style, group, width));
}

// The message goes by reference, so that what the receiver writes into its payload comes back to
// the caller.
int64_t Send_Order(OrderTarget target, uint32_t number, Message& message) {
  using Kind = WindowTarget::Kind;
  switch (target) {
    case OrderTarget::Focus: return Send_Window_Message({Kind::Focus}, message);
    case OrderTarget::Object: return Send_Window_Message({Kind::Definition, number}, message);
    case OrderTarget::Control: return Control_Send_Guarded(static_cast<int32_t>(number), message);
    case OrderTarget::MainWindow: return Send_Message(Main_Window_Handle(), message);
  }
  // Reached for a target byte outside the four values, which the conversion from the code does not
  // check.
  return 0;
}

StatementResult Builtin_ORDEN_OBJETO(Statement& call) {
  const bool passesVariable = call.CodeByte() & kPassesVariable;
  const OrderTarget target{call.CodeByte()};
  uint32_t number = 0;
  // Only these two targets carry a number in the code; reading one for the others would take the
  // next operand instead.
  if (target == OrderTarget::Object) number = call.Object();
  if (target == OrderTarget::Control) number = call.CodeWord();

  // The receiver gets a copy of the variable, whose storage a procedure could take away.
  CodeCursor variable = call;
  // Stays as it was sent, to show afterwards whether the receiver changed its copy.
  std::vector<uint8_t> given;
  Message message;
  if (passesVariable) {
    // Reading the storage also moves the call past the variable; the cursor saved above still
    // stands before it.
    const std::span<char> storage = Require(Resolve_Target(call)).Storage();
    given.assign(storage.begin(), storage.end());
  } else {
    // Takes the place of the variable: a message carries one or the other.
    message.lParam = call.Unsigned();
  }
  // The operands come last parameter first: lParam or the variable, then wParam, then the message
  // number.
  message.wParam = call.Unsigned();
  message.number = call.Unsigned();
  // The receiver works on these bytes through the payload, so they must live until the order has
  // been answered.
  std::vector<uint8_t> bytes = given;
  if (passesVariable) message.payload = ProgramBytes(bytes);
  Trace_Details({LogItem::Integer(message.number), LogItem::Integer(message.wParam),
                 LogItem::Integer(message.lParam)});

  const int64_t answer = Send_Order(target, number, message);
  // Written back only after a change, so that an untouched copy does not undo what a procedure
  // stored in the variable meanwhile. The variable is resolved anew, as its storage may have
  // moved, and no more is copied than it now holds. Without a variable both are empty and nothing
  // is written.
  if (bytes != given) {
    const std::span<char> storage = Require(Resolve_Target(variable)).Storage();
    std::copy_n(bytes.begin(), std::min(bytes.size(), storage.size()), storage.begin());
  }
  // The program sees the low 16 bits with their sign: an answer of 65,535 arrives as -1.
  return call.ReturnShort(static_cast<int16_t>(answer));
}

StatementResult Builtin_LISTA_VENTANAS(Statement& call) {
  ResultColumns columns;
  // Two columns are read, the first for the titles and the second for the object ids, in the order
  // in which each row is appended.
  columns.Read(call);
  columns.Read(call);
  int listed = 0;
  for (const WindowObjectPtr& window : Window_List()) {
    // Menus, windows without a form and windows without a title are left out.
    if (window->IsMenu() || !window->Form() || window->Form()->GetTitleText().empty()) continue;
    const RuntimeError error = columns.AppendRow(
        {window->Form()->GetTitleText(), std::to_string(window->Definition().id)});
    // A row refused as a duplicate is neither counted nor an error, so the result can be lower
    // than the number of titled windows. Any other failure ends the list with a negative number.
    if (error == RuntimeError::DuplicateKeyOrBadPosition) continue;
    if (Failed(error)) return call.ReturnShort(-Number_Of(WinError::WriteFault));
    ++listed;
  }
  return call.ReturnShort(listed);
}

// An empty text only asks for the value.
StatementResult Replace_Or_Tell(Statement& call, std::string& value) {
  std::string joined;
  // The operands are joined without anything between them: "man" and "ual" give "manual".
  while (call.HasOperand()) {
    const std::string text = call.Text();
    Trace_Details({LogItem::Bracketed(text)});
    joined += text;
  }
  // Without operands, or with empty ones alone, the value stays. Otherwise the new value is what
  // the call returns.
  if (!joined.empty()) value = Cut_To_Line(joined);
  return call.ReturnText(value);
}

StatementResult Builtin_RTF_AYUDA(Statement& call) { return Replace_Or_Tell(call, help.file); }

StatementResult Builtin_TOPICO_AYUDA(Statement& call) { return Replace_Or_Tell(call, help.topic); }

}  // namespace

void Install_Window_Builtins() {
  using enum BuiltinFunctionCode;
  // Ties each code to its name and its function; a built-in left out of this list is not
  // registered here.
  Register_Builtins({
      {EsVisible, "ES_VISIBLE", Builtin_ES_VISIBLE},
      {EsActiva, "ES_ACTIVA", Builtin_ES_ACTIVA},
      {AccionObjeto, "ACCION_OBJETO", Builtin_ACCION_OBJETO},
      {EsRefresco, "ES_REFRESCO", Builtin_ES_REFRESCO},
      {SiCambia, "SI_CAMBIA", Builtin_SI_CAMBIA},
      {TiempoUltimaTecla, "TIEMPO_ULTIMA_TECLA", Builtin_TIEMPO_ULTIMA_TECLA},
      {Columna, "COLUMNA", Builtin_COLUMNA},
      {Celda, "CELDA", Builtin_CELDA},
      {Fila, "FILA", Builtin_FILA},
      {Seleccionados, "SELECCIONADOS", Builtin_SELECCIONADOS},
      {PosicionClic, "POSICION_CLIC", Builtin_POSICION_CLIC},
      {PosDimObjeto, "POS_DIM_OBJETO", Builtin_POS_DIM_OBJETO},
      {CambiarAtributo, "CAMBIAR_ATRIBUTO", Builtin_CAMBIAR_ATRIBUTO},
      {EnviarVentana, "ENVIAR_VENTANA", Builtin_ENVIAR_VENTANA},
      {EnviarPantalla, "ENVIAR_PANTALLA", Builtin_ENVIAR_PANTALLA},
      {LongitudPixels, "LONGITUD_PIXELS", Builtin_LONGITUD_PIXELS},
      {OrdenObjeto, "ORDEN_OBJETO", Builtin_ORDEN_OBJETO},
      {ListaVentanas, "LISTA_VENTANAS", Builtin_LISTA_VENTANAS},
      {RtfAyuda, "RTF_AYUDA", Builtin_RTF_AYUDA},
      {TopicoAyuda, "TOPICO_AYUDA", Builtin_TOPICO_AYUDA},
  });
}

}  // namespace kiv
