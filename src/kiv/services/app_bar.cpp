// Forms that dock at the top or the bottom of a monitor, and keep other windows out of that band.
#include <QResizeEvent>
#include <QScreen>
#include <array>
#include <map>

#include "kiv/forms/form_hooks.h"
#include "kiv/forms/ventana.h"
#include "kiv/services/install.h"
#include "kiv/services/x_server.h"
#include "kiv/toolkit/screen.h"
#include "qz/base/trace_log.h"

namespace kiv {
namespace {

constexpr int kTopEdge = 1;
constexpr int kBottomEdge = 2;

// The window manager's property _NET_WM_STRUT_PARTIAL, in the server's pixels.
struct Strut {
  // Sent to the server as it lies in memory, so the order and the types are fixed: four widths,
  // then a start and an end for the left, right, top and bottom edges, 12 values of 32 bits.
  uint32_t left = 0, right = 0, top = 0, bottom = 0;
  std::array<uint32_t, 2> leftSpan{}, rightSpan{}, topSpan{}, bottomSpan{};
};

// Replaces the whole property, so a Strut of zeros gives the room back. Without an X connection it
// does nothing.
void Set_Strut(QWidget& window, const Strut& strut) {
  xcb_connection_t* server = X_Connection();
  if (server == nullptr) return;
  constexpr std::string_view kName = "_NET_WM_STRUT_PARTIAL";
  const auto asked = xcb_intern_atom(server, 0, kName.size(), kName.data());
  const auto atom = Own_Reply(xcb_intern_atom_reply(server, asked, nullptr));
  if (!atom) return;
  xcb_change_property(server, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()),
                      atom->atom, XCB_ATOM_CARDINAL, 32, sizeof strut / sizeof(uint32_t), &strut);
  // xcb buffers its requests; without the flush the change could wait for some later one.
  xcb_flush(server);
}

// A child of the form. The window manager honours the strut only
// while the form is on the screen.
class Dock : public QObject {
 public:
  explicit Dock(Ventana& form) : QObject(&form), form_(form) {
    form.installEventFilter(this);
    // Queued, so the screens are read after the code that emitted the signal has finished.
    connect(qGuiApp, &QGuiApplication::screenAdded, this, &Dock::FollowScreens,
            Qt::QueuedConnection);
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &Dock::FollowScreens,
            Qt::QueuedConnection);
    FollowScreens();
  }

  void Apply() {
    const int edge = form_.AppBar().edge;
    // An edge other than these two undocks the form.
    if (edge != kTopEdge && edge != kBottomEdge) return Remove();
    form_.SetResident(true);
    form_.setAttribute(Qt::WA_X11NetWmWindowTypeDock);
    const Rect band = Band();
    // Recorded before the form is placed, so that eventFilter does not take the resize made here
    // for a change of height from elsewhere.
    height_ = band.Height();
    if (form_.WindowRect() != band) {
      const SizingMode mode = form_.GetSizingMode();
      // The band is placed in the Free mode, and the form's own mode is put back afterwards.
      form_.SetSizingMode(SizingMode::Free);
      form_.PlaceWindow(band);
      form_.SetSizingMode(mode);
    }
    ReserveWorkArea(band);
  }

  void Remove() {
    // A form that is not docked has no strut to clear. Clearing the resident state also makes
    // Reposition leave the form alone when screens change later.
    if (!form_.IsResident()) return;
    form_.SetResident(false);
    Set_Strut(form_, {});
  }

 private:
  bool eventFilter(QObject*, QEvent* event) override {
    // The strut, and for a bottom bar the position too, depend on the height, so a new height
    // needs a new placement. It is queued to run after the resize has been handled.
    if (event->type() == QEvent::Resize && form_.WindowRect().Height() != height_) {
      QMetaObject::invokeMethod(this, &Dock::Reposition, Qt::QueuedConnection);
    }
    return false;
  }

  void FollowScreens() {
    for (QScreen* screen : QGuiApplication::screens()) {
      // Drops the earlier connection first; connecting again would otherwise run Reposition twice
      // for a screen that was already followed.
      screen->disconnect(this);
      connect(screen, &QScreen::geometryChanged, this, &Dock::Reposition, Qt::QueuedConnection);
    }
    Reposition();
  }

  void Reposition() {
    if (form_.IsAlive() && form_.IsResident()) Apply();
  }

  Rect Band() {
    const std::vector<Monitor> monitors = Monitors();
    const auto [edge, wanted, previous] = form_.AppBar();
    // Monitors count from 1. A number outside the range means the first: with two monitors, both 0
    // and 3 give 1.
    const int number = wanted >= 1 && wanted <= std::ssize(monitors) ? wanted : 1;
    const Monitor& monitor = monitors[number - 1];
    const int taken = edge == kTopEdge ? monitor.workArea.top - monitor.bounds.top
                                       : monitor.bounds.bottom - monitor.workArea.bottom;
    // try_emplace keeps the value of the first call for this monitor and edge, and ignores `taken`
    // later. With bounds ending at 1080, a work area ending at 1040 and a form 50 high, the inset
    // is 40 and the band starts at 990, also on later calls.
    const int inset = insets_.try_emplace({number, edge}, taken).first->second;
    const int height = form_.WindowRect().Height();
    const int top =
        edge == kTopEdge ? monitor.bounds.top + inset : monitor.bounds.bottom - inset - height;
    return Rect::At({monitor.bounds.left, top}, {monitor.bounds.Width(), height});
  }

  void ReserveWorkArea(const Rect& band) {
    const auto pixels = [this](int logical) {
      return static_cast<uint32_t>(qRound(logical * form_.devicePixelRatioF()));
    };
    // The span includes its last pixel, hence the 1 taken off: a band from 0 to 1920 at ratio 1
    // covers 0 to 1919.
    const std::array span{pixels(band.left), pixels(band.right) - 1};
    // The width counts from the edge of the whole virtual screen, not from the monitor, and so
    // includes the inset. With the screen ending at 1080 and a band starting at 990, it is 90 at
    // ratio 1.
    Set_Strut(form_, form_.AppBar().edge == kTopEdge
                         ? Strut{.top = pixels(band.bottom), .topSpan = span}
                         : Strut{.bottom = pixels(Virtual_Screen().bottom - band.top),
                                 .bottomSpan = span});
    if (Log_Wants(LogDetailFlags::Windows)) Trace_Work_Area(band);
  }

  // What the band leaves of the monitor's work area, and the edge that it moves.
  void Trace_Work_Area(const Rect& band) const {
    Rect area = Nearest_Monitor(band).workArea;
    const bool atTop = form_.AppBar().edge == kTopEdge;
    const int previous = atTop ? area.top : area.bottom;
    if (atTop) {
      // The maximum gives the same result whether or not the work area already leaves out this
      // band.
      area.top = std::max(area.top, band.bottom);
    } else {
      area.bottom = std::min(area.bottom, band.top);
    }
    Trace(LogDetailFlags::Windows, "set working area prev value = {} top = {} bottom = {}",
          previous, area.top, area.bottom);
  }

  Ventana& form_;
  int height_ = 0;
  // By monitor and edge, the room that other bars had taken when this one first came. Later the
  // work area would count this one too.
  std::map<std::pair<int, int>, int> insets_;
};

// Finds the form's Dock among its children or makes one that the form then owns. It stays after
// Remove, so the insets it recorded still hold when the form docks again.
Dock& Dock_Of(Ventana& form) {
  for (QObject* child : form.children()) {
    if (auto* dock = dynamic_cast<Dock*>(child)) return *dock;
  }
  return *new Dock(form);
}

}  // namespace

void Install_App_Bars() {
  Form_Hooks().applyAppBar = [](Ventana& form) { Dock_Of(form).Apply(); };
  Form_Hooks().removeAppBar = [](Ventana& form) { Dock_Of(form).Remove(); };
}

}  // namespace kiv
