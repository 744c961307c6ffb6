#include "net/nodes/net_error_text.h"

#include "qz/base/language.h"

namespace kiv {
namespace {

struct EventText {
  LinkEvent event;
  LocalText text;
};

constexpr EventText kEventTexts[] = {
    {LinkEvent::AttemptFailed,
     {"Intento de conexión fallido", "Connection attempt failed",
      "Tentativa de conexão malsucedida"}},
    {LinkEvent::CannotConnect, {"No se pudo conectar", "Can not connect", "Não se pôde conectar"}},
    {LinkEvent::ConnectFailed,
     {"Hubo un intento de conexión fallido desde o hacia este equipo",
      "Failed connection attempt from or to this machine",
      "Houve uma tentativa de conexão malsucedida desde ou para este equipo"}},
    {LinkEvent::NoSuchConnection,
     {"Se intentó cerrar conexión que ya no existe",
      "Tried to close a connection that no longer exists",
      "Se tentou fechar conexão que já não existe"}},
    {LinkEvent::SendError,
     {"Error al intentar enviar información", "Error when attempting to send data",
      "Erro ao tentar enviar informação"}},
    {LinkEvent::NotIdentified,
     {"Un equipo local no fue identificado", "A local machine was not identified",
      "Um equipo local não foi identificado"}},
    {LinkEvent::ReceiveTimedOut,
     {"Se excedió el tiempo límite de recepción de datos",
      "The time to receive data has been finished",
      "Se excedeu o tempo limite de recepção de dados"}},
    {LinkEvent::ReceiveSlow,
     {"Se excedió el tiempo normal de recepción de datos",
      "The normal data reception time has been exceeded",
      "Se excedeu o tempo normal de recepção de dados"}},
    {LinkEvent::ReceiveError,
     {"Error de recepción de datos", "Data reception error", "Erro de recepção de dados"}},
    {LinkEvent::SendSlow,
     {"Se excedió el tiempo normal de envío de datos",
      "The normal time to send data has been finished",
      "Se excedeu o tempo normal de envio de dados"}},
    {LinkEvent::MovingAgain,
     {"Se logró enviar/recibir datos pendientes", "The pending data was sent/received",
      "Se logrou enviar/receber dados pendentes"}},
    {LinkEvent::TlsUnavailable,
     {"No se pudo inicializar el módulo SSL", "The SSL module could not be initialized",
      "Não se pôde inicializar o módulo SSL"}},
    {LinkEvent::BadCertificates,
     {"Error al cargar las certificaciones de SSL", "Error loading the SSL-certificates",
      "Erro ao carregar as certificações de SSL"}},
    {LinkEvent::ProtocolError,
     {"Se ha recibido información errada que no cumple el protocolo de Corvane",
      "Erroneous information has been received that does not comply with the Corvane protocol",
      "Se tem recebido informação errada que não cumpre o protocolo de Corvane"}},
    {LinkEvent::SendOverflow,
     {"Se excedió buffer de envió. Grave!! posible invasión de memoria",
      "Overflow detected in send buffer. Warning!! possible memory invasion",
      "Se excedeu buffer de envio. Grave!! possível invasão de memória"}},
    {LinkEvent::BadRawPacket,
     {"Se ha recibido una longitud de paquete ilegal", "Illegal packet length received",
      "Se tem recebido uma longitude de pacote ilegal"}},
    {LinkEvent::NotSealed,
     {"No se pudo desencriptar información, encabezado incorrecto",
      "Data could not be decrypted, header incorrect",
      "Não se pôde desencriptar informação, cabeçalho incorreto"}},
    {LinkEvent::CloseReport,
     {"Reporta cierre conexión desde posición #", "Reports connection closed from position #",
      "Reporta fechamento conexão desde posição #"}},
};

std::string Text_Of(LinkEvent event) {
  for (const EventText& known : kEventTexts) {
    if (known.event == event) return Localized(known.text);
  }
  return {};
}

}  // namespace

std::string NET_Error_Text(NodeCode code, LinkEvent event, std::string_view text) {
  return fmt::format("Error TCP {} ({}, {}): \"{}\" ", static_cast<int>(event),
                     Node_Code_Shown(code), Replace_Char_All(Dotted_Address(code), '.', ':'),
                     text.empty() ? Text_Of(event) : text);
}

}  // namespace kiv
