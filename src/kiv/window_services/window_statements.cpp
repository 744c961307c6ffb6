// The statements that go to a window, or to a control by its label.
#include "kiv/window_services/window_statements.h"

#include "kiv/window_services/control_services.h"
#include "kiv/window_services/window_services.h"
#include "qz/base/trace_log.h"
#include "qz/interpreter/evaluate.h"
#include "qz/interpreter/lifecycle.h"
#include "qz/interpreter/run.h"
#include "qz/interpreter/run_context.h"
#include "qz/interpreter/statement_table.h"
#include "qz/program/object_registry.h"
#include "qz/program/window_option.h"

namespace kiv {
namespace {

constexpr size_t kLongestCompass = 9;

struct WindowOperands {
  ObjectPtr object;  // null when there is none
  RuntimeError operandError = RuntimeError::None;
  WindowOpening opening;

  bool NamesWindow() const { return object && !object->IsItem(); }
};

// Tells the phases' default actions and the window services what the window was opened for, and
// whether the object is a field item.
class OperationScope {
 public:
  explicit OperationScope(Phase operation, const ObjectDef* object = nullptr)
      : outer_(std::exchange(Run_Context().windowOperation, static_cast<uint16_t>(operation))),
        outerItem_(std::exchange(Run_Context().windowItem, object && object->IsItem() ? 1 : 0)) {}
  ~OperationScope() {
    Run_Context().windowOperation = outer_;
    Run_Context().windowItem = outerItem_;
  }
  OperationScope(const OperationScope&) = delete;
  OperationScope& operator=(const OperationScope&) = delete;

 private:
  uint16_t outer_;
  uint16_t outerItem_;
};

StatementResult Finish_Entry(Statement& statement, RuntimeError result);

// Only entries wait for the user, who may have asked the program to finish meanwhile.
enum class ServiceKind { Entry, Showing };

// The service may ask for the procedure to go on elsewhere, which passes over the branch word.
template <typename Service>
StatementResult Call_Window_Service(Statement& statement, ServiceKind kind, Service service) {
  Take_Procedure_Jump();
  const RuntimeError result = service();
  if (const auto offset = Take_Procedure_Jump()) {
    Set_Frame_Pc(*offset);
    return kGoOn;
  }
  return kind == ServiceKind::Entry ? Finish_Entry(statement, result)
                                    : Finish_With_Branch(statement, result);
}

void Read_Reference_Window(Statement& statement, PlacementRequest& placement) {
  const auto other = Read_Object_Operand(statement);
  Raise_Runtime_Error(other.error);
  placement.kind = other ? PlacementKind::Window : PlacementKind::None;
  placement.reference = other.value;
}

void Read_Compass(Statement& statement, PlacementRequest& placement) {
  const auto compass = Eval_Operand_Text(statement);
  Raise_Runtime_Error(compass.error);
  placement.compass = compass.value.substr(0, kLongestCompass);
}

void Read_Other_Menu(Statement& statement, WindowOperands& request) {
  const ObjectId menu = statement.CodeDword();
  if (!request.object || request.object->container.linkedObject == 0) return;
  request.object->container.linkedObject = menu;
  request.opening.attachMenu = AttachMenu::Yes;
}

void Read_Option(Statement& statement, WindowOption option, WindowOperands& request) {
  WindowOpening& opening = request.opening;
  PlacementRequest& placement = opening.placement;
  switch (option) {
    case WindowOption::WithMenu: opening.attachMenu = AttachMenu::Yes; break;
    case WindowOption::OtherMenu: Read_Other_Menu(statement, request); break;
    case WindowOption::Modal: opening.mode = OpenMode::Modal; break;
    case WindowOption::BehindPrevious: opening.mode = OpenMode::BehindPrevious; break;
    case WindowOption::Deferred: opening.deferred = true; break;
    case WindowOption::OnDesktop: placement.kind = PlacementKind::Desktop; break;
    case WindowOption::AtCursor: placement.kind = PlacementKind::Cursor; break;
    case WindowOption::BesideWindow: Read_Reference_Window(statement, placement); break;
    case WindowOption::BesideControl: placement.kind = PlacementKind::Control; [[fallthrough]];
    case WindowOption::AnchorLabel: placement.label = statement.CodeWord(); break;
    case WindowOption::ZeroLabel: placement.label = 0; break;
    case WindowOption::Compass: Read_Compass(statement, placement); break;
    default: break;
  }
}

WindowOperands Read_Window_Operands(Statement& statement) {
  const auto id = Read_Object_Operand(statement);
  WindowOperands request{.object = id ? Get_Object_Def(id.value) : nullptr,
                         .operandError = id.error};
  while (const uint8_t option = statement.CodeByte()) {
    Read_Option(statement, WindowOption{option}, request);
  }
  return request;
}

// Without a branch word the failure is dropped instead of raised.
StatementResult Finish_Quietly(Statement& statement, RuntimeError result) {
  const bool hasBranch = Statement(statement).CodeWord() != 0;
  return hasBranch ? Finish_With_Branch(statement, result) : kGoOn;
}

StatementResult Finish_Entry(Statement& statement, RuntimeError result) {
  if (Is_Finishing()) {
    Set_Control_Word(ControlCode::Finish);
    return kGoOn;
  }
  return result == kWindowDeclined ? Finish_Quietly(statement, result)
                                   : Finish_With_Branch(statement, result);
}

StatementResult Statement_ACEPTAR(Statement& statement) {
  WindowOperands request = Read_Window_Operands(statement);
  if (!request.object) return Finish_With_Branch(statement, RuntimeError::WindowNotOpen);
  request.opening.deferred = false;
  const OperationScope operation(Phase::Append, request.object.get());
  return Call_Window_Service(statement, ServiceKind::Entry,
                             [&] { return Ventana_Accept(request.object->id, request.opening); });
}

StatementResult Statement_MODIFICAR(Statement& statement) {
  const WindowOperands request = Read_Window_Operands(statement);
  if (!request.NamesWindow()) return Finish_With_Branch(statement, RuntimeError::WindowNotOpen);
  const OperationScope operation(Phase::Modify, request.object.get());
  return Call_Window_Service(statement, ServiceKind::Entry,
                             [&] { return Ventana_Modify(request.object->id, request.opening); });
}

StatementResult Statement_DESPLEGAR(Statement& statement) {
  const WindowOperands request = Read_Window_Operands(statement);
  if (!request.NamesWindow()) return Finish_With_Branch(statement, RuntimeError::WindowNotOpen);
  if (Run_Context().reportDepth > 0) {
    Call_If_Set(Report_Hooks().displayObject, *request.object);
    return Finish_With_Branch(statement, RuntimeError::None);
  }
  // A display opens the window for nothing of its own: the operation under way stays.
  const OperationScope operation(Phase{Run_Context().windowOperation}, request.object.get());
  return Call_Window_Service(statement, ServiceKind::Showing, [&] {
    Ventana_Display(request.object->id, request.opening);
    return RuntimeError::None;
  });
}

StatementResult Statement_PROCESAR_OBJETO(Statement& statement) {
  const WindowOperands request = Read_Window_Operands(statement);
  if (!request.NamesWindow()) return Finish_With_Branch(statement, RuntimeError::WindowNotOpen);
  const OperationScope operation(Phase::Append, request.object.get());
  return Call_Window_Service(statement, ServiceKind::Showing, [&] {
    Ventana_Process(request.object->id, request.opening);
    return RuntimeError::None;
  });
}

StatementResult Statement_VERIFICAR(Statement& statement) {
  const WindowOperands request = Read_Window_Operands(statement);
  if (!request.NamesWindow()) return Finish_With_Branch(statement, RuntimeError::WindowNotOpen);
  const OperationScope operation(Phase::Modify, request.object.get());
  return Finish_With_Branch(statement,
                            Ventana_Verify(request.object->id, request.opening.placement));
}

StatementResult Statement_ALERTAR_OBJETO(Statement& statement) {
  const WindowOperands request = Read_Window_Operands(statement);
  return Finish_With_Branch(
      statement, request.NamesWindow() ? Ventana_Flash(request.object->id) : request.operandError);
}

StatementResult Statement_REFRESCAR_OBJETO(Statement& statement) {
  const WindowOperands request = Read_Window_Operands(statement);
  if (request.NamesWindow()) {
    Ventana_Refresh(request.object->id, request.opening.placement.label == 0);
    Trace(LogDetailFlags::Statements, "FIN_REFRESCAR_OBJETO codigo= {}", request.object->id);
  }
  return Finish_With_Branch(statement, request.operandError);
}

StatementResult Statement_CERRAR_OBJETO(Statement& statement) {
  const CloseTiming timing = statement.CodeFlag() ? CloseTiming::Now : CloseTiming::Posted;
  const ObjectPtr object = Get_Object_Def(Read_Object_Operand(statement).value);
  if (object && object->hasAttr) Ventana_Close(object->id, timing);
  return kGoOn;
}

StatementResult Statement_SELECCIONAR(Statement& statement) {
  const auto id = Read_Object_Operand(statement);
  const OperationScope operation(Phase::None);
  const bool selected = id && !Failed(Ventana_Open_Display(id.value));
  return Finish_Quietly(statement, selected ? RuntimeError::None : RuntimeError::SelectionFailed);
}

StatementResult Statement_PRESENTAR_OBJETO(Statement& statement) {
  const ObjectPtr object = Get_Object_Def(statement.Object());
  const bool hasValues = statement.CodeFlag();
  const uint32_t first = hasValues ? statement.CodeDword() : 0;
  const auto second = static_cast<int16_t>(hasValues ? statement.CodeWord() : 0);
  const auto& present = Window_Statement_Hooks().presentObject;
  if (!object || !present) return Raise_Runtime_Error(RuntimeError::WindowNotOpen);
  const OperationScope operation(Phase::Append, object.get());
  return Raise_Runtime_Error(present(*object, first, second));
}

StatementResult Statement_SIGUIENTE_OBJETO(Statement& statement) {
  if (statement.Accept(kLabelForm)) {
    const uint16_t label = statement.CodeWord();
    return Finish_Quietly(statement, Control_Focus_By_Label(label));
  }
  const ObjectId id = statement.Object();
  if (!Get_Object_Def(id)) return Raise_Runtime_Error(RuntimeError::WindowNotOpen);
  if (!Ventana_Is_Open(id)) Ventana_Process(id);
  Ventana_Activate(id);
  Set_Control_Word(ControlCode::NextObject);
  return kGoOn;
}

// A control's answer counts as an error number.
StatementResult Finish_With_Answer(Statement& statement, int answer) {
  return Finish_Quietly(statement, static_cast<RuntimeError>(answer));
}

StatementResult Statement_REFRESCAR_ETIQUETA(Statement& statement) {
  const int answer = Control_Send_Guarded(statement.CodeWord(), VWM_REFRESH_LABEL);
  Trace(LogDetailFlags::Statements, "FIN_REFRESCAR_ETIQUETA");
  return Finish_With_Answer(statement, answer);
}

StatementResult Statement_RECONSTRUIR_ETIQUETA(Statement& statement) {
  Control_Broadcast(statement.CodeWord(), VWM_REBUILD_LABEL);
  return Finish_Quietly(statement, RuntimeError::None);
}

StatementResult Statement_VERIFICAR_ETIQUETA(Statement& statement) {
  const uint8_t option = statement.CodeByte();
  const uint16_t label = statement.CodeWord();
  return Finish_With_Answer(statement, Control_Send_Guarded(label, VWM_VERIFY_LABEL, option));
}

StatementResult Statement_CAMBIAR_ESTILO(Statement& statement) {
  if (statement.CodeByte() != kLabelForm) return kGoOn;
  statement.CodeByte();  // a marker
  const uint16_t label = statement.CodeWord();
  const std::string style = statement.Text();
  return Finish_With_Branch(statement, Control_Set_Style(label, style));
}

}  // namespace

WindowStatementHooks& Window_Statement_Hooks() {
  static WindowStatementHooks hooks;
  return hooks;
}

void Register_Window_Statements() {
  Register_Statements({
      {Opcode::Accept, "ACEPTAR", Statement_ACEPTAR},
      {Opcode::Modify, "MODIFICAR", Statement_MODIFICAR},
      {Opcode::Display, "DESPLEGAR", Statement_DESPLEGAR},
      {Opcode::ProcessObject, "PROCESAR_OBJETO", Statement_PROCESAR_OBJETO},
      {Opcode::Verify, "VERIFICAR", Statement_VERIFICAR},
      {Opcode::AlertObject, "ALERTAR_OBJETO", Statement_ALERTAR_OBJETO},
      {Opcode::RefreshObject, "REFRESCAR_OBJETO", Statement_REFRESCAR_OBJETO},
      {Opcode::CloseObject, "CERRAR_OBJETO", Statement_CERRAR_OBJETO},
      {Opcode::Select, "SELECCIONAR", Statement_SELECCIONAR},
      {Opcode::PresentObject, "PRESENTAR_OBJETO", Statement_PRESENTAR_OBJETO},
      {Opcode::NextObject, "SIGUIENTE_OBJETO", Statement_SIGUIENTE_OBJETO},
      {Opcode::RefreshLabel, "REFRESCAR_ETIQUETA", Statement_REFRESCAR_ETIQUETA},
      {Opcode::RebuildLabel, "RECONSTRUIR_ETIQUETA", Statement_RECONSTRUIR_ETIQUETA},
      {Opcode::VerifyLabel, "VERIFICAR_ETIQUETA", Statement_VERIFICAR_ETIQUETA},
      {Opcode::ChangeStyle, "CAMBIAR_ESTILO", Statement_CAMBIAR_ESTILO},
  });
}

}  // namespace kiv
