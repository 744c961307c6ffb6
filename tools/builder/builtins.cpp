#include "builder/builtins.h"

#include <algorithm>
#include <array>

#include "builder/code.h"

namespace kiv::builder {
namespace {

// The functions by what they give. All others give a text.
constexpr std::array kGiveInteger = {Fn::Longitud,
                                     Fn::Posicion,
                                     Fn::CodigoAscii,
                                     Fn::NumeroElemento,
                                     Fn::Hora,
                                     Fn::Minuto,
                                     Fn::Segundo,
                                     Fn::Anio,
                                     Fn::Mes,
                                     Fn::Dia,
                                     Fn::EsVisible,
                                     Fn::EsAlfabetico,
                                     Fn::EsNumerico,
                                     Fn::QnetError,
                                     Fn::AccionObjeto,
                                     Fn::TipoRegistro,
                                     Fn::Ubicacion,
                                     Fn::NumeroPagina,
                                     Fn::EstaAbierto,
                                     Fn::EsActiva,
                                     Fn::SistemaListaConexiones,
                                     Fn::Encriptamiento,
                                     Fn::SistemaDirectorio,
                                     Fn::SistemaRenombrar,
                                     Fn::SistemaCopiar,
                                     Fn::SistemaBorrar,
                                     Fn::EscribirArchivo,
                                     Fn::SistemaListaDirectorio,
                                     Fn::ExisteArchivo,
                                     Fn::CrearDirectorio,
                                     Fn::SistemaMover,
                                     Fn::ExisteDirectorio,
                                     Fn::Dias360,
                                     Fn::QuitarNl,
                                     Fn::PonerNl,
                                     Fn::SiCambia,
                                     Fn::Calculos,
                                     Fn::ListaVentanas,
                                     Fn::Conferencia,
                                     Fn::XlInicio,
                                     Fn::XlCelda,
                                     Fn::XlFormula,
                                     Fn::XlCaracterCelda,
                                     Fn::XlCaracterColumna,
                                     Fn::XlCaracterFila,
                                     Fn::RegistrosPendientes,
                                     Fn::LongitudPixels,
                                     Fn::ComandoDos,
                                     Fn::DiaSemana,
                                     Fn::EnviarVentana,
                                     Fn::EnviarPantalla,
                                     Fn::Columna,
                                     Fn::AsignarVariable,
                                     Fn::Idioma,
                                     Fn::RecibirBridge,
                                     Fn::CancelarRecibirBridge,
                                     Fn::OrdenObjeto,
                                     Fn::Bits,
                                     Fn::UbicacionSiguiente,
                                     Fn::TraspasoLista,
                                     Fn::TraspasoSiguiente,
                                     Fn::EncriptadoIdea,
                                     Fn::EncriptadoSha1,
                                     Fn::ImpresorasConfiguradasLocalmente,
                                     Fn::EjecutarShell,
                                     Fn::IniciarKeypad,
                                     Fn::IniciarGamepad,
                                     Fn::DesactivarKeypad,
                                     Fn::DesactivarGamepad,
                                     Fn::SiguientesBits,
                                     Fn::XlPropiedadesHoja,
                                     Fn::HoraArranque,
                                     Fn::XlSetearRango,
                                     Fn::TiempoDsALocal,
                                     Fn::ConsultarAtajos,
                                     Fn::PonerAtajo,
                                     Fn::EliminarAtajo,
                                     Fn::EjecutarAtajo,
                                     Fn::UnidadesLocales,
                                     Fn::FechaHoraMilisegSistema,
                                     Fn::EsRefresco,
                                     Fn::Captura,
                                     Fn::PosicionClic,
                                     Fn::Seleccionados,
                                     Fn::EjecutarIe,
                                     Fn::EscribirDatosDirecto,
                                     Fn::EscribirDatos,
                                     Fn::EnviarLog,
                                     Fn::TiempoUtcADs,
                                     Fn::TiempoDsAUtc,
                                     Fn::TiempoEquipoADs,
                                     Fn::TiempoDsAEquipo,
                                     Fn::Qsolver,
                                     Fn::ExtraerValorCampo,
                                     Fn::Sql,
                                     Fn::NumeroRegistros,
                                     Fn::EscribirDatosFormateados,
                                     Fn::CambiarAtributo,
                                     Fn::Traspaso,
                                     Fn::FechaHoraMiliMicroSistema,
                                     Fn::FechaHoraDiezmsegSistema,
                                     Fn::ListaAumenta,
                                     Fn::ListaSiguiente,
                                     Fn::ListaElemento,
                                     Fn::ListaContiene,
                                     Fn::ListaEliminaElemento,
                                     Fn::ListaElimina,
                                     Fn::ClaveValida,
                                     Fn::DesglosarCampos,
                                     Fn::InicioClaveUnica,
                                     Fn::ListaReinicio,
                                     Fn::TiempoAjustado,
                                     Fn::ListaValorEntero};

constexpr std::array kGiveUnsigned = {
    Fn::NumeroSegundos,   Fn::TickSistema,     Fn::TiempoUltimaTecla, Fn::EspacioDisco,
    Fn::Checksum,         Fn::ChecksumArchivo, Fn::NumeroAleatorio,   Fn::PosicionRegistro,
    Fn::LeerDatosDirecto, Fn::LeerDatos,       Fn::PedirInformacion,  Fn::ObtenerFpml,
    Fn::ListaInicio,      Fn::PosDimObjeto};

constexpr std::array kGiveDecimal = {Fn::Mayor, Fn::Menor,   Fn::NumeroDeCadena, Fn::Redondear,
                                     Fn::Suma,  Fn::Truncar, Fn::Funcion};

constexpr std::array kGiveDate = {Fn::FechaSistema, Fn::SumaMesesAFecha, Fn::FechaDsAEquipo,
                                  Fn::FechaEquipoADs};

constexpr std::array kGiveTime = {Fn::HoraSistema, Fn::SegundosAHora, Fn::HoraDsAEquipo,
                                  Fn::HoraEquipoADs};

ItemDesc Result_Type(Fn function) {
  const auto isIn = [function](const auto& list) {
    return std::ranges::count(list, function) != 0;
  };
  if (isIn(kGiveInteger)) return Make_Item_Desc(ValueType::Int32);
  if (isIn(kGiveUnsigned)) return Make_Item_Desc(ValueType::UInt32);
  if (isIn(kGiveDecimal)) return kAnyDecimal;
  if (isIn(kGiveDate)) return Make_Item_Desc(ValueType::Date);
  if (isIn(kGiveTime)) return Make_Item_Desc(ValueType::Time);
  return kAnyText;
}

}  // namespace

Expr Builtin(Fn function, const Operands& operands) {
  return Expr::Computed(Result_Type(function), [=](Code& code, const Expr& target) {
    code.Emit(Opcode::Function,
              {U8(static_cast<int>(function)), operands, U8(kEndOfOperands), target});
  });
}

Expr Join(const Exprs& values) {
  Operands texts;
  for (const Expr& value : values) {
    const bool isNumber = Is_Numeric_Type(value.Type().type);
    texts.emplace_back(isNumber ? Builtin(Fn::CadenaDeNumero, {value, 1}) : value);
  }
  return Builtin(Fn::Concatenar, texts);
}

}  // namespace kiv::builder
