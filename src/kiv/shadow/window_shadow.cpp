/*
 * Keeps a shadow window beside a form on X11. The form hooks lead to Update_Shadow, which creates
 * a CWndShadow or changes the one there; a change of look, switch or form geometry goes through
 * RedrawSoon, which hides the shadow window and starts a timer. When that runs out, Redraw decides
 * whether a shadow is wanted, copies the screen, and only then shows the window again.
 */
#include "kiv/shadow/window_shadow.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <cstdlib>

#include "kiv/forms/form_hooks.h"
#include "kiv/forms/ventana.h"
#include "kiv/shadow/install.h"
#include "kiv/toolkit/qt_conversions.h"
#include "kiv/window_services/window_services.h"

namespace kiv {
namespace {

// For the form to come to rest, and for the windows beneath to repaint what the shadow hid.
constexpr auto kSettlingTime = std::chrono::milliseconds(120);

template <typename Reply>
auto Owned(Reply* reply) {
  // xcb allocates replies with malloc and leaves them to the caller, hence free and not delete.
  return std::unique_ptr<Reply, void (*)(void*)>(reply, std::free);
}

bool Desktop_Is_Composited() {
  constexpr std::string_view kSelection = "_NET_WM_CM_S0";
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* server = x11 ? x11->connection() : nullptr;
  if (server == nullptr) return false;
  // Waits for the server twice. A compositing manager owns this selection for screen 0, so an
  // owner means that one runs.
  const auto atom = Owned(xcb_intern_atom_reply(
      server, xcb_intern_atom(server, false, kSelection.size(), kSelection.data()), nullptr));
  if (atom == nullptr) return false;
  const auto selection = Owned(
      xcb_get_selection_owner_reply(server, xcb_get_selection_owner(server, atom->atom), nullptr));
  return selection && selection->owner != XCB_NONE;
}

void Update_Shadow(Ventana& form) {
  ShadowLook look{.darkness = 100, .sharpness = 7, .size = 5, .offset = {}};
  int32_t status = 0;
  Resolve_Style({}, {{SystemColour::ButtonShadow, scheme::kWindowShadow, ColourVariant::First,
                      &look.colour, &status}});
  const bool wanted = !(status & ColorRequest::kUsedFallback);
  if (CWndShadow* shadow = CWndShadow::Of(form)) {
    shadow->SetLook(look);
    shadow->Enable(wanted);
  } else if (wanted) {
    (new CWndShadow(form, look))->Show(Active_Ventana() == &form);
  }
}

}  // namespace

class CWndShadow::ShadowWindow : public QWidget {
 public:
  ShadowWindow()
      : QWidget(nullptr,
                Qt::ToolTip | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

  QPixmap beneath;
  QImage shadow;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawPixmap(0, 0, beneath);
    painter.drawImage(0, 0, shadow);
  }
};

CWndShadow::CWndShadow(Ventana& form, const ShadowLook& look)
    : QObject(&form), form_(form), look_(look), window_(std::make_unique<ShadowWindow>()) {
  settling_.setSingleShot(true);
  settling_.callOnTimeout([this] { Redraw(); });
  form.installEventFilter(this);
  RedrawSoon();
}

// Defined here, where ShadowWindow is complete, as its unique_ptr needs.
CWndShadow::~CWndShadow() = default;

CWndShadow* CWndShadow::Of(const Ventana& form) {
  for (QObject* child : form.children()) {
    if (auto* shadow = dynamic_cast<CWndShadow*>(child)) return shadow;
  }
  return nullptr;
}

QWidget& CWndShadow::Window() const { return *window_; }

bool CWndShadow::SetLook(const ShadowLook& look) {
  if (!look.IsValid()) return false;
  look_ = look;
  RedrawSoon();
  return true;
}

void CWndShadow::Enable(bool enabled) {
  if (std::exchange(enabled_, enabled) != enabled) RedrawSoon();
}

void CWndShadow::Show(bool shown) {
  if (std::exchange(shown_, shown) != shown) RedrawSoon();
}

bool CWndShadow::eventFilter(QObject*, QEvent* event) {
  switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange: RedrawSoon(); break;
    default: break;
  }
  return false;
}

bool CWndShadow::IsWanted() const {
  if (!enabled_ || !shown_ || !form_.IsAlive() || !form_.isVisible()) return false;
  if (form_.isMinimized() || form_.isMaximized()) return false;
  const bool standsAlone = form_.windowType() == Qt::Window;
  // Asked anew at each redraw, so a compositor that has started since is noticed only then. A form
  // of another type than Qt::Window, such as a dialog, skips the overlap test.
  return !(standsAlone && Window_Overlaps_Others(form_.Handle())) && !Desktop_Is_Composited();
}

void CWndShadow::RedrawSoon() {
  window_->hide();
  // Starting a running timer restarts it: moves at 0, 50 and 100 ms give one redraw, at about 220
  // ms.
  settling_.start(kSettlingTime);
}

void CWndShadow::Redraw() {
  const Rect form = form_.WindowRect();
  const QRect place = To_QRect(look_.Around(form));
  const QRegion shape = QRegion(place) - To_QRect(form);
  if (shape.isEmpty() || !IsWanted()) return;

  QScreen& screen = *form_.screen();
  // grabWindow counts from the screen's own corner: on a screen that begins at x 1920, a shadow at
  // 2000 is grabbed from 80. This has to come before show(), or the copy would hold the shadow
  // itself.
  const QPoint corner = place.topLeft() - screen.geometry().topLeft();
  window_->beneath = screen.grabWindow(0, corner.x(), corner.y(), place.width(), place.height());
  window_->shadow = Make_Shadow_Image(form.Extent(), look_);
  window_->setGeometry(place);
  // The mask counts from the shadow window's corner, and leaves a hole where the form is.
  window_->setMask(shape.translated(-place.topLeft()));
  window_->show();
}

void Install_Shadows() {
  Form_Hooks().updateShadow = Update_Shadow;
  Form_Hooks().showShadow = [](Ventana& form, bool shown) {
    if (CWndShadow* shadow = CWndShadow::Of(form)) shadow->Show(shown);
  };
}

}  // namespace kiv
