#include "net/nodes/tunnel.h"

#include <charconv>
#include <optional>
#include <vector>

#include "net/nodes/network.h"
#include "net/transport/ip_registry.h"
#include "platform/environment.h"
#include "platform/shared_library.h"
#include "qz/base/language.h"
#include "qz/base/text.h"
#include "qz/base/trace_log.h"

namespace kiv {
namespace {

constexpr std::string_view kModuleName = "qstl.dll";
constexpr int kLastTunnelNumber = 10;
constexpr int kModuleTraceLevel = 7;

constexpr LocalText kNoServer = {"No hay conexión preestablecida con el servidor.",
                                 "There is no pre-established connection with server."};
constexpr LocalText kBadNumber = {"Número de tunel inválido.", "Invalid tunel number."};
constexpr LocalText kStartedAlready = {"El módulo {} ya fue iniciado.",
                                       "{} module was already started."};
constexpr LocalText kNotLoaded = {"No se pudo cargar {}.", "{} couldn't be loaded."};
constexpr LocalText kNoFunctions = {"No existen funciones operativas en {}.",
                                    " Couldn't find operative functions in {}."};
constexpr LocalText kStartFailed = {"{} no pudo ser iniciado.", "Couldn't start {}."};
constexpr LocalText kNotStarted = {"El módulo {} no fue iniciado.", "{} module was not started."};
constexpr LocalText kCommandFailed = {"No se pudo ejecutar comando {1} en {0}.",
                                      "Couldn't execute command {1} on {0}."};

using StartFunction = int(uint32_t code, const char* arguments, TunnelEventCallback* onEvent);
using CommandFunction = int(uint32_t code, const char* command, const char* arguments);
using EndFunction = void();

struct Tunnel {
  SharedLibrary module;
  bool started = false;
};

// Never unloaded once started: the module's threads may outlive its end.
Tunnel& The_Tunnel() {
  static Tunnel& tunnel = *new Tunnel;
  return tunnel;
}

bool Tunnel_Report(NodeCode code, const LocalText& pattern, std::string_view command = {}) {
  NET_Notify_Event({.code = code,
                    .kind = NetEventKind::Module,
                    .text = Localized_Format(pattern, kModuleName, command),
                    .origin = "DLL"});
  return false;
}

void On_Module_Event(uint32_t code, int event, int port, const char* text, int value,
                     const char* origin) {
  NET_Notify_Event({code, NetEventKind{event}, static_cast<uint16_t>(port),
                    text != nullptr ? text : "", value, origin != nullptr ? origin : ""});
}

bool Start_Module(NodeCode code, const std::string& arguments) {
  if (The_Tunnel().started) return Tunnel_Report(code, kStartedAlready);
  SharedLibrary module;
  if (module.Load(kModuleName) != WinError::None) return Tunnel_Report(code, kNotLoaded);
  auto* start = module.Find<StartFunction>("_Start");
  if (start == nullptr) return Tunnel_Report(code, kNoFunctions);
  if (start(code, arguments.c_str(), On_Module_Event) != 0)
    return Tunnel_Report(code, kStartFailed);
  The_Tunnel() = {module, true};
  return true;
}

bool Tunnel_Module_Call(NodeCode code, const std::string& action, const std::string& arguments,
                        std::string_view tracedArguments) {
  Trace(LogDetailFlags::Messages, "Module = {} accion = {} args = {}", kModuleName, action,
        tracedArguments);
  if (action == "start") return Start_Module(code, arguments);

  Tunnel& tunnel = The_Tunnel();
  if (!tunnel.started) return Tunnel_Report(code, kNotStarted);
  if (action == "end") {
    auto* end = tunnel.module.Find<EndFunction>("_End");
    if (end == nullptr) return Tunnel_Report(code, kNoFunctions);
    end();
    tunnel.started = false;
    return true;
  }
  auto* command = tunnel.module.Find<CommandFunction>("_Command");
  if (command == nullptr) return Tunnel_Report(code, kNoFunctions);
  return command(code, action.c_str(), arguments.c_str()) == 0 ||
         Tunnel_Report(code, kCommandFailed, action);
}

std::string Command_Line(const NetConnection& server, int number, std::string_view password,
                         std::string_view rest) {
  const ProxySettings& proxy = server.proxy;
  const bool throughProxy = server.via == Via::ExplicitProxy;
  std::string line = environment::Get("QZTUNNEL").value_or("");
  line += fmt::format("-o {} -D {} {} -r ", number, Log_Is_On() ? kModuleTraceLevel : 0,
                      server.type.security == LinkSecurity::Tls ? "" : "-y");
  if (throughProxy) line += fmt::format("{}:{} -Z ", proxy.host, proxy.port);
  line += fmt::format("{}:{}", Dotted_Address(server.address), server.port);
  if (throughProxy && !proxy.user.empty()) {
    line += fmt::format(" -w {}{}{}:{}", proxy.domain, proxy.domain.empty() ? "" : ":", proxy.user,
                        password);
  }
  return line.append(rest);
}

bool Create_Tunnel(NodeCode code, std::string_view arguments) {
  const std::string_view digits = Copy_While_In_Set(arguments, "0123456789");
  int number = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (number < 1 || number > kLastTunnelNumber) return Tunnel_Report(code, kBadNumber);
  const std::optional<NetConnection> server = IPR_Find_Code(kServerCode);
  if (!server) return Tunnel_Report(code, kNoServer);

  const std::string_view rest = arguments.substr(digits.size());
  return Tunnel_Module_Call(code, "create",
                            Command_Line(*server, number, server->proxy.password, rest),
                            Command_Line(*server, number, kMaskedSecret, rest));
}

}  // namespace

bool Tunnel_Run_Setting(std::string_view text) {
  const std::string action(Take_Until(text, '&'));
  const NodeCode code = Node_Code_From_Text(Take_Until(text, ';'));
  if (action == "create") return Create_Tunnel(code, text);
  if (action == "start" && !IPR_Find_Code(kServerCode)) return Tunnel_Report(code, kNoServer);
  return Tunnel_Module_Call(code, action, std::string(text), text);
}

}  // namespace kiv
