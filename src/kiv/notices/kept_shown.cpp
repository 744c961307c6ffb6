#include "kiv/notices/kept_shown.h"

#include <QEvent>
#include <QWidget>

namespace kiv::notices {
namespace {

class MinimizeWatch final : public QObject {
 public:
  MinimizeWatch(QWidget& window, std::function<void()> restored)
      : window_(window), restored_(std::move(restored)) {
    window_.installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    // Changing the state from inside its own notice would be undone by what follows it. A call
    // that is still queued when this goes is dropped with it.
    if (watched == &window_ && event->type() == QEvent::WindowStateChange && event->spontaneous() &&
        window_.isMinimized()) {
      QMetaObject::invokeMethod(
          this, [this] { Restore(); }, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  void Restore() {
    if (!window_.isMinimized()) return;
    window_.setWindowState(window_.windowState() & ~Qt::WindowMinimized);
    window_.show();
    if (restored_) {
      restored_();
    } else {
      window_.activateWindow();
    }
  }

  QWidget& window_;
  std::function<void()> restored_;
};

}  // namespace

KeptShown::KeptShown(QWidget& window, std::function<void()> restored)
    : watch_(std::make_unique<MinimizeWatch>(window, std::move(restored))) {}

KeptShown::~KeptShown() = default;

}  // namespace kiv::notices
