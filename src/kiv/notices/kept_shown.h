// Keeps a window that the program waits on where the user can answer it. Some window managers give
// every dialog a minimise box, whatever the dialog asks for, and take its owners along when it is
// used; without a task bar nothing brings them back, and the program waits for good.
// GUI thread only.
#pragma once

#include <functional>
#include <memory>

class QObject;
class QWidget;

namespace kiv::notices {

class KeptShown {
 public:
  // While this lives, the window comes back soon after the window manager minimises it, and the
  // window manager brings its owners back with it. `restored` then runs, to give it the focus;
  // without it the window asks for the focus itself.
  explicit KeptShown(QWidget& window, std::function<void()> restored = {});
  ~KeptShown();

  KeptShown(const KeptShown&) = delete;
  KeptShown& operator=(const KeptShown&) = delete;

 private:
  std::unique_ptr<QObject> watch_;
};

}  // namespace kiv::notices
