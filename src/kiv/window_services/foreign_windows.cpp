/*
 * Looks up other programs' windows through the X server, then closes one or passes a message to
 * the process behind it. Each public call builds a Desktop, which holds its own connection for the
 * length of that call and reads the window manager's list from the root window. Failures turn into
 * empty values: without a connection there is no root and so no windows, and a property without a
 * reply reads as an empty string.
 */
#include "kiv/window_services/foreign_windows.h"

#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kiv/toolkit/message_numbers.h"
#include "platform/bytes.h"
#include "platform/code_page.h"
#include "platform/window_channel.h"

namespace kiv {
namespace {

// The server counts property lengths in units of four bytes, so this allows 262144 bytes, or 65536
// window numbers in the client list. Anything longer is cut off.
constexpr uint32_t kLongestProperty = 1 << 16;  // in words

// xcb hands over replies and errors that the caller must release with free. A null one is allowed,
// and callers test for it.
template <typename Reply>
auto Owned(Reply* reply) {
  return std::unique_ptr<Reply, void (*)(void*)>(reply, std::free);
}

class Desktop {
 public:
  // xcb_connect gives a connection object even when it fails, so the error has to be asked for
  // before the setup is read. The root is that of the first screen.
  Desktop() {
    if (xcb_connection_has_error(Connection()) == 0) {
      root_ = xcb_setup_roots_iterator(xcb_get_setup(Connection())).data->root;
    }
  }

  std::vector<xcb_window_t> Windows() const {
    std::vector<xcb_window_t> windows;
    if (root_ == XCB_NONE) return windows;
    const std::string list = Property(root_, "_NET_CLIENT_LIST");
    // Stops when less than a whole window number is left.
    for (ByteReader reader(list); reader.Remaining() >= sizeof(xcb_window_t);) {
      windows.push_back(reader.U32());
    }
    return windows;
  }

  // The newer property holds UTF-8 and is converted for comparison with the program's text. The
  // older one is the fallback when that is missing or empty, and is taken as it stands.
  std::string TitleOf(xcb_window_t window) const {
    const std::string title = Property(window, "_NET_WM_NAME");
    return title.empty() ? Property(window, "WM_NAME") : From_Utf8(title);
  }

  uint32_t ProcessOf(xcb_window_t window) const {
    // The temporary string lives until the end of the whole expression, so the reader can still
    // refer to it.
    return ByteReader(Property(window, "_NET_WM_PID")).U32();
  }

  void AskToClose(xcb_window_t window) const {
    const xcb_client_message_event_t request{.response_type = XCB_CLIENT_MESSAGE,
                                             .format = 32,
                                             .window = window,
                                             .type = Atom("_NET_CLOSE_WINDOW")};
    // Goes to the root window with the substructure masks, which is how a request reaches the
    // window manager. The manager then closes the window in its own way.
    const auto sent = xcb_send_event_checked(
        Connection(), 0, root_,
        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char*>(&request));
    // The server must have taken it before the connection closes.
    Owned(xcb_request_check(Connection(), sent));
  }

 private:
  xcb_connection_t* Connection() const { return connection_.get(); }

  xcb_atom_t Atom(std::string_view name) const {
    const auto asked = xcb_intern_atom(Connection(), 0, name.size(), name.data());
    const auto reply = Owned(xcb_intern_atom_reply(Connection(), asked, nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_NONE};
  }

  std::string Property(xcb_window_t window, std::string_view name) const {
    const auto asked = xcb_get_property(Connection(), 0, window, Atom(name),
                                        XCB_GET_PROPERTY_TYPE_ANY, 0, kLongestProperty);
    const auto reply = Owned(xcb_get_property_reply(Connection(), asked, nullptr));
    if (!reply) return {};
    return {static_cast<const char*>(xcb_get_property_value(reply.get())),
            static_cast<size_t>(xcb_get_property_value_length(reply.get()))};
  }

  // Disconnects when the Desktop goes, also after a failed connect, as xcb requires.
  std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> connection_{
      xcb_connect(nullptr, nullptr), xcb_disconnect};
  xcb_window_t root_ = XCB_NONE;
};

}  // namespace

std::optional<uint32_t> Find_Foreign_Window(std::string_view title) {
  const Desktop desktop;
  for (xcb_window_t window : desktop.Windows()) {
    if (desktop.TitleOf(window) == title) return window;
  }
  return std::nullopt;
}

int64_t Send_To_Foreign_Window(uint32_t window, uint32_t message) {
  const Desktop desktop;
  // A number that is not in the manager's list, such as the handle of a window long gone, ends
  // here with 0.
  if (std::ranges::count(desktop.Windows(), window) == 0) return 0;
  if (message == WM_CLOSE) {
    desktop.AskToClose(window);
    return 0;
  }
  const uint32_t process = desktop.ProcessOf(window);
  // A window that names no process cannot be reached, and one of this very process is not sent a
  // message through the channel. The comparison copes with one number being unsigned and the other
  // signed.
  if (process == 0 || std::cmp_equal(process, getpid())) return 0;
  return Send_To_Window({.process = process}, message);
}

}  // namespace kiv
