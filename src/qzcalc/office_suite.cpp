/*
 * Starts the office suite, reaches it over a named pipe, and ends it if it was hidden. The calls
 * build on each other: Launch fixes the pipe's name and the connection text, Connect makes the
 * resolver, and Desktop uses both to obtain the remote desktop, which Terminate later asks to end.
 * A private profile that is not empty marks the suite as hidden throughout.
 */
#include "qzcalc/office_suite.h"

#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <random>
#include <rtl/bootstrap.hxx>

#include "platform/end_signals.h"
#include "qzcalc/log.h"
#include "qzcalc/suite_pipes.h"

namespace kiv::qzcalc {
namespace {

using namespace std::chrono_literals;

constexpr auto kLongestStart = 90s;
constexpr auto kLongestEnd = 20s;
constexpr auto kStartPollInterval = 100ms;
constexpr std::string_view kPipeNamePrefix = "qzcalc";

std::string Random_Name() {
  std::random_device random;
  // The fixed prefix lets a later sweep recognise the pipe; the 24 hexadecimal digits keep exports
  // apart.
  return fmt::format("{}{:08x}{:08x}{:08x}", kPipeNamePrefix, random(), random(), random());
}

}  // namespace

WinError OfficeSuite::Launch(const fs::path& program, bool visible) {
  pipeName_ = Random_Name();
  connection_ = fmt::format("pipe,name={};urp;StarOffice.ServiceManager", pipeName_);
  Command command{
      .program = program,
      .arguments = {"--norestore", "--nodefault", "--nologo", "--accept=" + connection_},
      .output = Log_Descriptor_For_Others(),
      .errors = Log_Descriptor_For_Others(),
      .detached = visible,
  };
  if (!visible) {
    Sweep_Abandoned_Pipes(kPipeNamePrefix);
    std::string profile = fs::absolute(Temporary_Directory() / "qzcalc-XXXXXX");
    // mkdtemp writes the final name over the X's, so it needs the string's own buffer.
    if (mkdtemp(profile.data()) == nullptr) return Win_Error(errno);
    // Set only once the folder exists, because Terminate deletes whatever stands here.
    privateProfile_ = profile;
    command.arguments.push_back("--headless");
    // With a profile of its own the suite runs as a separate instance, instead of handing the
    // request to one that the user has open.
    command.arguments.push_back("-env:UserInstallation=" + Ansi_Text(File_Url(privateProfile_)));
  }
  return launcher_.Start(command);
}

void OfficeSuite::Connect(const fs::path& program) {
  // Without the types of the suite's own interfaces, the first remote call would crash.
  rtl::Bootstrap::set("URE_MORE_TYPES", File_Url(program.parent_path() / "types/offapi.rdb"));
  // Comes after the setting above, which is read when the context is made.
  const auto context =
      Needed<css::uno::XComponentContext>(cppu::defaultBootstrap_InitialComponentContext(),
                                          {"No se pudo inicializar el componente bootstrap",
                                           "Couldn't initialize bootstrap component."});
  const auto services = Needed<css::lang::XMultiComponentFactory>(
      context->getServiceManager(),
      {"No se pudo inicializar el Service Manager.", "Couldn't initialize service manager."});
  const auto instance = Needed<css::uno::XInterface>(
      services->createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", context),
      {"No se pudo crear una instancia con ese contexto.",
       "Couldn't create instance with context."});
  resolver_ = Needed<css::bridge::XUnoUrlResolver>(
      instance, {"No se pudo instanciar el servicio com.sun.star.bridge.UnoUrlResolver",
                 "Couldn't instantiate com.sun.star.bridge.UnoUrlResolver service."});
}

// A first start on a busy machine takes long, and is no failure while the launcher lives. A signal
// that asks the program to end ends the wait.
Reference<css::uno::XInterface> OfficeSuite::Resolve() {
  // Static, so the 90 seconds run from the first call and are not renewed by another. Even after
  // them one attempt is made, since the time is checked only when an attempt has failed.
  static const auto deadline = std::chrono::steady_clock::now() + kLongestStart;
  while (true) {
    try {
      return resolver_->resolve(Suite_Text("uno:" + connection_));
    } catch (const css::connection::NoConnectException&) {
      // Rethrows the refused connection to the caller. Other exceptions are not caught here and
      // end the wait at once.
      if (!launcher_.IsRunning() || std::chrono::steady_clock::now() > deadline) throw;
      if (Wait_For_End_Signal(kStartPollInterval)) throw;
    }
  }
}

Reference<css::frame::XDesktop> OfficeSuite::Desktop() {
  const auto manager = Needed<css::uno::XInterface>(
      Resolve(), {"StarOffice.ServiceManager no fue exportado de una contraparte remota",
                  "StarOffice.ServiceManager is not exported from remote counterpart."});
  const auto factory = Needed<css::lang::XMultiServiceFactory>(
      manager, {"La instancia XMultiServiceFactory no es exportada para StarOffice.ServiceManager.",
                "XMultiServiceFactory interface is not exported for StarOffice.ServiceManager."});
  // Kept as a member because Terminate needs it to ask for an orderly end.
  desktop_ = Needed<css::frame::XDesktop>(factory->createInstance("com.sun.star.frame.Desktop"),
                                          {"No se pudo obtener una instancia de la hoja de cálculo",
                                           "Could not get the istancia of the spreadsheet"});
  // Found while it runs, for the case that it does not end well.
  if (!privateProfile_.empty()) pipes_ = Pipes_Held_By(launcher_.Id());
  return desktop_;
}

// Can be called repeatedly, as the destructor does after an explicit call: the first call empties
// the profile's path, and the next ones return at once.
void OfficeSuite::Terminate() {
  if (privateProfile_.empty()) return;
  bool ending = false;
  try {
    // False when something in the suite objects to ending, or when Desktop never succeeded.
    ending = desktop_.is() && desktop_->terminate();
  } catch (const css::uno::Exception&) {
    ending = true;  // it took the connection with it
  }
  // A suite that agreed to end gets 20 seconds before it is signalled; one that refused is
  // signalled immediately. Either way it then has up to 20 seconds more.
  if (launcher_.IsRunning() && !(ending && launcher_.WaitFor(kLongestEnd))) {
    launcher_.Signal();
    launcher_.WaitFor(kLongestEnd);
  }
  // Added by name, because the list is still empty when the start failed before Desktop could fill
  // it.
  pipes_.push_back(Suite_Pipe(pipeName_));
  // Has to follow the wait, since pipes on which somebody still listens are left in place.
  Remove_Abandoned_Pipes(std::exchange(pipes_, {}));
  std::error_code ignored;
  fs::remove_all(std::exchange(privateProfile_, {}), ignored);
}

}  // namespace kiv::qzcalc
