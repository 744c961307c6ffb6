// Runs a built program inside the test's process, on a screen that shows nothing.
//
//   ProgramBuilder program;
//   auto form = Form(program, "principal", "Ventas").OpenAtStart();
//   form.OnKey(VK_F2, [](Code& code) { code.Print("F2"); });
//
//   test::LiveProgram app(program);
//   app.Press(VK_F2);
//   EXPECT_THAT(app.TakePrinted(), ElementsAre("F2"));
//   app.Screenshot(app.Form(form), "ventas");
//
// The test and the program take turns. Every action returns when the program has nothing left to
// do, also if it then sits in a modal form, a dialog or a menu, so a test reads straight down.
// In between, look at anything; whatever could open a loop or end the program goes through Do.
// A closed form's memory may be gone after any action: keep handles, not references.
#pragma once

#include <QEvent>
#include <QImage>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "builder/forms.h"
#include "kiv/forms/ventana.h"
#include "support/programs/run.h"

namespace kiv::test {

struct LiveOptions {
  // Words after the program's name, such as "QZSKIN=otro.ini".
  std::vector<std::string> arguments{};
  // Switches the trace on with these detail letters.
  std::string trace{};
  // Runs when the subsystems are installed, before start-up: to register a control or a hook.
  std::function<void()> beforeStart{};
};

inline constexpr Modifiers kShift{.shift = true};
inline constexpr Modifiers kControl{.control = true};
inline constexpr Modifiers kAlt{.alt = true};

class LiveProgram {
 public:
  explicit LiveProgram(const builder::ProgramBuilder& program, const LiveOptions& options = {});
  // In a system directory that the test has prepared, or will use again.
  LiveProgram(const Installation& installation, const builder::ProgramBuilder& program,
              const LiveOptions& options = {});
  ~LiveProgram();

  // --- Taking turns

  // Runs the action from the program's event loop. If that opens a modal loop, the action is still
  // running when this returns, so it should capture by value what will be gone before it ends.
  void Do(std::function<void()> action);
  void Settle() { Do({}); }
  // Lets timers and peers work. False when the program ends, or patience does, first.
  [[nodiscard]] bool WaitUntil(const std::function<bool()>& condition);
  [[nodiscard]] bool WaitForPrinted(std::string_view line);

  bool HasEnded() const;
  // Makes it finish, closing phases included. The destructor does so too.
  void Finish();

  // --- Input, by the same road as the user's

  void Press(uint16_t key, Modifiers modifiers = {});
  void Press(const KeyStroke& stroke);
  void Type(std::string_view utf8);

  // Points are in the widget; none is its centre. Whatever lies on top there gets the click.
  void Click(QWidget& widget, std::optional<Point> at = {}, Qt::MouseButton button = Qt::LeftButton,
             Modifiers modifiers = {});
  void DoubleClick(QWidget& widget, std::optional<Point> at = {},
                   Qt::MouseButton button = Qt::LeftButton);
  void MoveMouse(QWidget& widget, std::optional<Point> at = {});
  void Drag(QWidget& widget, Point from, Point to);

  // As the close button of its frame does.
  void Close(const builder::ObjectHandle& form);

  // --- Looking. What is not there throws.

  bool IsOpen(const builder::ObjectHandle& form) const;
  Ventana& Form(const builder::ObjectHandle& form) const;
  CVentanaControl& Control(const builder::ObjectHandle& object) const;
  template <typename T>
  T& Control(const builder::ObjectHandle& object) const {
    return dynamic_cast<T&>(Control(object));
  }
  // The control's window.
  QWidget& Widget(const builder::ObjectHandle& object) const;
  template <typename T>
  T& Widget(const builder::ObjectHandle& object) const {
    return dynamic_cast<T&>(Widget(object));
  }

  // In UTF-8. TakePrinted gives the lines since it was last called.
  std::vector<std::string> Printed() const;
  std::vector<std::string> TakePrinted();
  std::vector<std::string> LoggedErrors() const;
  std::string Log() const;

  // Also saved as NAME.png in the folder that KIV_SCREENSHOTS names, when that is set.
  QImage Screenshot(QWidget& widget, std::string_view name = {});

 private:
  class Turns;

  void Start(const Installation& installation, const builder::ProgramBuilder& program,
             const LiveOptions& options);
  void SendMouse(QEvent::Type type, QWindow* window, QPoint global, Qt::MouseButton button,
                 Modifiers modifiers = {});

  std::optional<Installation> ownInstallation_;
  fs::path log_;
  size_t linesTaken_ = 0;
  Qt::MouseButtons heldButtons_;
  std::unique_ptr<Turns> turns_;
};

}  // namespace kiv::test
