// A keyed call that waits for another process leaves the program's window answering.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <atomic>
#include <thread>

#include "holder.h"
#include "support/forms/live_program.h"

namespace kiv::builder {
namespace {

using testing::ElementsAre;

class Receiver : public QObject {
 public:
  explicit Receiver(std::function<void()> onEvent) : onEvent_(std::move(onEvent)) {}
  bool event(QEvent* event) override {
    if (event->type() != QEvent::User) return QObject::event(event);
    onEvent_();
    return true;
  }

 private:
  std::function<void()> onEvent_;
};

TEST(BusyKeyedFile, TheWindowServesWhatIsPostedToItWhileACallWaits) {
  test::Installation installation;
  ProgramBuilder program;
  const FileHandle trades =
      program.KeyedFile("cruces", {UnsignedDecimal("numero", 3), Text("nombre", 8)}, Key("numero"));
  trades.OpenAtStart();
  const auto form = Form(program, "principal", "Ventas").OpenAtStart();
  form.OnKey(VK_F2, [&](Code& code) {
    code.Read(trades, trades.Key().Equal({7}));
    code.Print(trades["nombre"]);
  });
  program.Start([&](Code& code) { code.Write(trades, {7, "bono"}); });
  test::LiveProgram app(installation, program);

  test::Holder holder(installation / "cruces.dat");

  // Posted from another thread once the program waits, and served on the window's thread.
  bool servedWhileWaiting = false;
  Receiver receiver([&] {
    servedWhileWaiting = holder.SomebodyWaits();
    holder.Release();
  });
  std::atomic<bool> posted = false;
  std::thread poster([&] {
    posted = test::Wait_Until([&] { return holder.SomebodyWaits(); });
    if (posted) QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
  });
  app.Press(VK_F2);
  poster.join();
  ASSERT_TRUE(posted);
  EXPECT_TRUE(servedWhileWaiting);
  EXPECT_THAT(app.TakePrinted(), ElementsAre("bono"));
  EXPECT_EQ(holder.Finish(), 0);
}

}  // namespace
}  // namespace kiv::builder
