// The statement set: every opcode, with the operands that follow its header.
//
// Notation: u8, u16, u32 are raw numbers; `value` is an operand that may have an inline block
// before it; `target` is an operand that is stored into; `ref` is a bare OperandRef; `lookup` is a
// lookup block; `file` and `object` are file and object operands (all in bytecode.h). `jump` is a
// u16 offset from the start of the code. `branch` is a jump taken on success, so that the
// statements right after it handle the failure; 0 lets the error be raised. `flag[x]` is a u8
// followed by x when it is not zero, and `sized x` is x behind its u16 length.
#pragma once

#include <cstdint>

namespace kiv {

enum class Opcode : uint8_t {
  // Expressions
  AndTest = 3,  // value, u16 label: when false, stores it in the And of that label and skips there
  OrTest = 4,   // value, u16 label: likewise when true, with the Or of that label
  And = 38,     // u16 label, value, value, target (a plain 7-byte reference)
  Or = 124,     // as And
  Multiply = 42,         // value, value, target
  Add = 43,              // as Multiply
  Subtract = 45,         // as Multiply
  Divide = 47,           // as Multiply
  Power = 94,            // as Multiply
  Remainder = 168,       // as Multiply
  NotEqual = 35,         // value, value, target
  Less = 60,             // as NotEqual
  Equal = 61,            // as NotEqual
  Greater = 62,          // as NotEqual
  LessOrEqual = 123,     // as NotEqual
  GreaterOrEqual = 125,  // as NotEqual
  Like = 126,            // value, value pattern, target
  Conditional = 128,     // value condition, sized value, sized value, target
  // value, (kKeyMarker ref key | operand, operand field, flag[ref lookup last, ref lookup first]),
  // u8 restore, target
  Occurs = 63,
  NotOccurs = 92,      // as Occurs
  OccursLike = 56,     // as Occurs
  NotOccursLike = 57,  // as Occurs
  Function = 70,       // FUNCION: u8 BuiltinFunctionCode, its operands, kEndOfOperands, target

  // Assignment and flow
  Assign = 58,        // ASIGNAR: value, target
  If = 105,           // SI: value, jump when zero
  Case = 86,          // BIFURCAR: value, u16 span, u16 count, count values, jump when none is equal
  Goto = 103,         // IR_A: jump
  Call = 74,          // EJECUTAR: u32 procedure, {kParameterFollows, sized value}..., kEndOfList
  EndProcedure = 82,  // none
  RemoveDuplicates = 31,        // ELIM_DUP: target array
  RemoveElements = 40,          // ELIM_ELEM: target array, value index..., u8 0
  Substitute = 106,             // SUSTITUIR: u8 mode, value sought, target, value replacement
  CheckGoto = 107,              // CHECK_IR_A: none, only traced
  While = 109,                  // MIENTRAS: none, only traced
  Literal = 120,                // LITERAL: none, only traced
  Continue = 121,               // CONTINUE: none, only traced
  Retry = 69,                   // REINTENTAR: none
  RetryWithValue = 30,          // REINTENTAR_CON_VALOR: none
  ProceedWithValue = 133,       // PROSEGUIR_CON_VALOR: none
  RetryWithInitialValue = 135,  // REINTENTAR_CON_VALOR_INICIAL: none
  Finish = 122,                 // FINALIZAR: none
  Restart = 138,                // REINICIAR (KIV): none
  SuspendTrace = 170,           // none
  ResumeTrace = 171,            // none

  // Events, handlers and resources. A handler's statements follow its jump, which skips them.
  Event = 37,       // EVENTO: u16 event
  OnEvent = 59,     // EN_CASO_DE_EVENTO: u16 event, jump
  OnKey = 90,       // EN_CASO_DE_TECLA: u16 key code, jump
  OnMessage = 156,  // EN_CASO_DE_RECIBIR_MENSAJE: jump
  OnError =
      119,  // EN_CASO_DE_ERROR: u8 id, u8 enabled, u8 form, (1: u16 | 2: u16 u16 | 3: u8), action
  WaitEvent = 50,        // ESPERAR_EVENTO: u16 event
  ReserveResource = 51,  // RESERVAR_RECURSO: u16 resource
  ReleaseResource = 52,  // LIBERAR_RECURSO: u16 resource
  Activate = 85,         // ACTIVAR: u8 Switch, its operands
  Deactivate = 68,       // DESACTIVAR: as Activate

  // System
  Log = 131,       // LOG: value
  Comment = 12,    // COMENTARIO: u8 to log, flag[value], flag[u16 row, flag[u16 column]]
  Pause = 97,      // PAUSA: value seconds
  Sound = 79,      // SONIDO: u8 form, (not 0: value file | 0: value frequency, value duration)
  System = 115,    // SISTEMA: value command, u8 window, branch
  SetDate = 53,    // FECHA: value, branch
  SetTime = 54,    // HORA: value, branch
  LoadKeys = 5,    // CLAVES: value file name
  Register = 157,  // REGISTRAR: u8 has value, value name, [value], branch
  RestorePersistents = 141,  // RECUPERAR PERSISTENTES: none
  SavePersistents = 150,     // SALVAR PERSISTENTES: none
  Plot = 23,                 // GRAFICAR: none, does nothing
  // EMPAQUETAR: u8 form, (1: jump over the failure handler | 2: jump over the success handler |
  // 0: value archive, sized value name..., kEndOfList, u8 option)
  Pack = 166,
  Unpack = 167,  // DESEMPAQUETAR: as Pack; form 0 starts with flag[value mode]

  // Files
  Open = 104,      // ABRIR: file, u8 option, branch
  Close = 101,     // CERRAR: file, branch
  Create = 99,     // CREAR: file, branch
  Erase = 66,      // BORRAR: file, branch
  Empty = 161,     // REINICIAR ARCHIVO: file, branch
  Rename = 114,    // RENOMBRAR: file, value, branch
  Flush = 162,     // ASEGURAR ARCHIVOS: branch
  Redirect = 134,  // REDIRECCIONAR: value alias file, branch
  Rebuild =
      49,  // RECONSTRUIR: file, u8 flag, (not 0: branch | 0: jump over the resumed statements)
  RebuildFiles = 163,  // RECONSTRUIR_ARCHIVOS: file, {u8 not 0, file}..., u8 0, then as Rebuild
  // ASOCIAR: u8 form, (0: file, value | 1: file, file | 2: ref, ref | 3: object, object), branch
  Associate = 13,
  Accumulate = 142,   // ACUMULAR: flag[u8, ref group], four field operands, branch
  Publish = 225,      // PUBLICAR: (u8 0 | kViewMarker ref | file), flag[value], sized block, branch
  Subscribe = 147,    // SUSCRIBIR: flag[value subscriber], file, ref key, key operands
  Unsubscribe = 149,  // RETIRAR SUSCRIPCION: as Subscribe

  // Records
  Read = 76,  // LEER: ref, lookup, branch
  Write =
      87,  // ESCRIBIR: (operand field | u8 0), u8 flags, [value if flags & 8], ref, lookup, branch
  Rewrite = 89,            // REESCRIBIR: as Write
  Delete = 110,            // SUPRIMIR: u8 flags, [value if flags & 8], ref, lookup, branch
  Cursor = 67,             // CURSOR: u8, ref, target, branch
  RecordLoopStart = 80,    // POR_CADA_REGISTRO: none
  RecordLoopStep = 83,     // POR_CADA_REGISTRO: u8 mode, (1: u16 control | ref), jump at the end
  NextRecord = 117,        // SIGUIENTE_REGISTRO: flag[ref, lookup, branch]
  Number = 155,            // NUMERAR: ref, value, value, operand field
  Demarcate = 154,         // DEMARCAR: ref, value, value, value mode, operand field, operand field
  CancelTransaction = 81,  // CANCELAR_TRANSACCION: none, does nothing
  CommitTransaction = 88,  // CONCLUIR_TRANSACCION: none, does nothing

  // Objects and windows. `options` is a list of option bytes with their operands, ended by 0.
  Accept = 65,          // ACEPTAR: object, options, branch
  Modify = 77,          // MODIFICAR: as Accept
  Display = 100,        // DESPLEGAR: as Accept
  ProcessObject = 95,   // PROCESAR_OBJETO: as Accept
  Verify = 32,          // VERIFICAR: as Accept
  AlertObject = 148,    // ALERTAR_OBJETO: as Accept
  RefreshObject = 127,  // REFRESCAR_OBJETO: as Accept
  CloseObject = 41,     // CERRAR_OBJETO: u8 mode, object
  NextObject = 98,      // SIGUIENTE_OBJETO: (u8 2, u16 label, branch | object)
  Select = 48,          // SELECCIONAR: object, branch
  PresentObject = 136,  // PRESENTAR_OBJETO: object, flag[u32, i16]
  Dimension = 25,       // DIMENSION: object, value lines, value columns
  Position = 26,        // POSICION: object, value line, value column
  Groups = 17,          // GRUPOS: ref, object
  Sort = 144,           // ORDENAR: zero-terminated order, u8, object
  RefreshLabel = 145,   // REFRESCAR_ETIQUETA: u16 label, branch
  RebuildLabel = 164,   // RECONSTRUIR_ETIQUETA: u16 label, branch
  VerifyLabel = 129,    // VERIFICAR_ETIQUETA: u8, u16 label, branch
  ChangeStyle = 151,    // CAMBIAR_ESTILO: u8 form, (2: u8, u16 label, value style), branch
  SaveRestore = 7,      // SALVAR_RECUPERAR: u8 mode, value file name, branch
  Scheme = 93,          // ESQUEMA: value
  ReviewFont = 8,       // REVISAR_FONT: value font, target
  SendKey = 27,         // TECLA: flag[object], (u8 not 0, value | u8 0, u16 key), [u8 3, u16 count]
  SendKeys = 28,        // TECLA: as SendKey
  DefineKeyByCode = 152,   // ESPECIFICAR_TECLA: value option, value key code, value text, branch
  DefineKeyByPlace = 153,  // ESPECIFICAR_TECLA: value row, value column, value text, branch
  Pointer = 132,           // PUNTERO: u8
  Effect = 146,            // EFECTO: an effect code
  Break = 91,              // QUEBRAR: a page break of the running report

  // Network
  // CONECTAR: flag[value domain, password, user, authentication, proxy], flag[value via],
  // flag[value dial number], flag[value link], flag[value directory], flag[value type],
  // value address, value node, branch
  Connect = 11,
  Disconnect = 21,      // DESCONECTAR: flag[value node], branch
  UseConnection = 165,  // UTILIZAR CONEXION: value node, branch
  NodeName = 18,        // EQUIPO: u8 mode, value node, branch
  Expire = 6,           // EXPIRAR: value time, value node
  // ENVIAR: {u8 1, u16 message, flag[value data]}..., u8 0,
  // {u8 2, flag[value tag], value list}..., flag[value priority] (the flag is 0 or 1)
  Send = 36,
  KeepMessage = 169,    // GUARDAR MENSAJE: none
  RebuildTables = 130,  // RECONSTRUIR_TABLAS: u8 flag, then as Rebuild
  Request = 159,        // REQUERIR: u8 form letter, ('I': the query, branch | jump over a handler)
  Proceed = 160,        // PROSEGUIR: u8, ref, branch
  // BAJAR: flag[value priority], flag[value resume], flag[value decompress], flag[value directory],
  // value file, value source, branch
  Download = 139,
  // SUBIR: flag[value] for nodes, to, from, speed, decompress, priority, name, compress and target,
  // value file, branch
  Upload = 140,
  CheckDirectory = 137,    // REVISAR DIRECTORIO: flag[value directory], flag[value priority], value
                           // version, branch
  SuspendDirectory = 143,  // SUSPENDER DIRECTORIO: none
};

// What an Activate or Deactivate statement switches.
enum class Switch : uint8_t {
  Handler = 1,  // u16 key or message code
  Unused = 2,   // u16
  Timer = 3,    // u16 event, flag[value key], u8 follows clock, u8 Timing, [value], persistent list
  View = 4,     // u8 close mode, u8, ref
  Dispatch = 6,    // none
  Log = 7,         // u8 quiet
  Foreground = 8,  // object
  Control = 9,     // u16 control
};

enum class Timing : uint8_t {
  Now = 0,    // no value
  Every = 1,  // CADA: seconds
  At = 2,     // A_LAS: a time of day
  After = 3,  // A_LAS+: seconds
};

}  // namespace kiv
