// The pointer's moves that a long click handler drops, as a user makes them.
#include "kiv/toolkit/mouse_moves.h"

#include <QMouseEvent>
#include <QWindow>

#include "builder/buttons.h"
#include "builder/forms.h"
#include "kiv/forms/window_list.h"
#include "kiv/toolkit/message.h"
#include "kiv/toolkit/message_numbers.h"
#include "qz/interpreter/statement_table.h"
#include "support/forms/live_program.h"

namespace kiv::builder {
namespace {

using testing::ElementsAre;

// Where each of the user's moves goes, so that they can be told apart.
QPoint Point_Of_Move(int move) { return {10 * move, 10}; }

// Stands for the user, who moves the pointer over the main form while a procedure is busy.
void Move_Over_Main_Form(int move) {
  const QPoint to = Point_Of_Move(move);
  const WindowHandle handle = Main_Window_Handle();
  QWidget& form = Find_Target(handle)->Widget();
  QCoreApplication::postEvent(form.windowHandle(),
                              new QMouseEvent(QEvent::MouseMove, to, form.mapToGlobal(to),
                                              Qt::NoButton, Qt::NoButton, Qt::NoModifier));
  Post_Message(handle, WM_MOUSEMOVE, 0, to.x() | to.y() << 16);
}

class MoveCounter : public QObject {
 public:
  // The moves that reached the form at the point of this move.
  int Reached(int move) const {
    return static_cast<int>(std::ranges::count(points_, Point_Of_Move(move)));
  }

 protected:
  bool eventFilter(QObject* /*receiver*/, QEvent* event) override {
    if (event->type() == QEvent::MouseMove)
      points_.push_back(static_cast<QMouseEvent*>(event)->position().toPoint());
    return false;
  }

 private:
  std::vector<QPoint> points_;
};

// GRAFICAR n stands for the user's move n.
void Register_Moves() {
  Register_Statements({{Opcode::Plot, "GRAFICAR", [](Statement& statement) {
                          Move_Over_Main_Form(statement.CodeByte());
                          return kGoOn;
                        }}});
}

class ClickHandlers : public testing::Test {
 protected:
  ClickHandlers() { form.OpenAtStart(); }

  // A click whose procedure makes these moves, each followed by more statements than pass between
  // two looks at the queue.
  void Click(std::initializer_list<int> moves) {
    const ObjectHandle button = form.Button(2, 2, "Largo");
    const Expr turns = program.Variable(Int16("vueltas"));
    button.OnKey(kEventClick, [&](Code& code) {
      for (const int move : moves) {
        code.Emit(Opcode::Plot, {U8(move)});
        for (int i = 0; i < 25; ++i) code.Set(turns, turns + 1);
      }
      code.Print(turns);
    });
    app.emplace(program, test::LiveOptions{.beforeStart = Register_Moves});
    Ventana& shown = app->Form(form);
    shown.installEventFilter(&counter);
    shown.windowHandle()->installEventFilter(&counter);
    app->Click(app->Widget(button));
    EXPECT_THAT(app->TakePrinted(), ElementsAre(std::to_string(25 * moves.size())));
  }

  ProgramBuilder program;
  FormHandle form = Form(program, "principal", "Principal");
  std::optional<test::LiveProgram> app;
  MoveCounter counter;
};

// Moves queued behind a long click are dropped by its procedure; those after it reach the form.
TEST_F(ClickHandlers, DropTheMovesMadeWhileTheyRan) {
  Click({1});
  app->Do([] { Move_Over_Main_Form(2); });
  app->Settle();
  EXPECT_EQ(counter.Reached(1), 0);
  EXPECT_GT(counter.Reached(2), 0);
}

// Once it has dropped some, a click stops dropping: the moves that the user makes later in its
// procedure reach the form when it ends.
TEST_F(ClickHandlers, DropOnlyUntilSomeWereDropped) {
  Click({1, 2});
  app->Settle();
  EXPECT_EQ(counter.Reached(1), 0);
  EXPECT_GT(counter.Reached(2), 0);
}

}  // namespace
}  // namespace kiv::builder
