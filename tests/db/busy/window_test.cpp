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

// What the key does to the file while another process holds it, and the record it then prints.
struct BusyCall {
  const char* name;
  test::Holder::Blocks blocks;
  std::function<void(Code&, const FileHandle&)> call;
  int printedNumber;
  const char* printed;
};

class BusyKeyedFile : public testing::TestWithParam<BusyCall> {};

TEST_P(BusyKeyedFile, TheWindowServesWhatIsPostedToItWhileACallWaits) {
  const BusyCall& param = GetParam();
  test::Installation installation;
  ProgramBuilder program;
  const FileHandle trades =
      program.KeyedFile("cruces", {UnsignedDecimal("numero", 3), Text("nombre", 8)}, Key("numero"));
  trades.OpenAtStart();
  const auto form = Form(program, "principal", "Ventas").OpenAtStart();
  form.OnKey(VK_F2, [&](Code& code) {
    param.call(code, trades);
    code.Read(trades, trades.Key().Equal({param.printedNumber}));
    code.Print(trades["nombre"]);
  });
  program.Start([&](Code& code) { code.Write(trades, {7, "bono"}); });
  test::LiveProgram app(installation, program);

  test::Holder holder(installation / "cruces.dat", param.blocks);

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
  EXPECT_THAT(app.TakePrinted(), ElementsAre(param.printed));
  EXPECT_EQ(holder.Finish(), 0);
}

using enum test::Holder::Blocks;

INSTANTIATE_TEST_SUITE_P(
    Calls, BusyKeyedFile,
    testing::Values(BusyCall{"Read", All, [](Code&, const FileHandle&) {}, 7, "bono"},
                    // Before its turn to write, the statement asks where the view stands, which
                    // counts the records.
                    BusyCall{"Add", All,
                             [](Code& code, const FileHandle& trades) {
                               code.Write(trades, {8, "swap"});
                             },
                             8, "swap"},
                    // Reads go on: only the turn to write is waited for.
                    BusyCall{"Rewrite", Writes,
                             [](Code& code, const FileHandle& trades) {
                               code.Read(trades, trades.Key().Equal({7}));
                               code.Set(trades["nombre"], "swap");
                               code.Rewrite(trades);
                             },
                             7, "swap"}),
    [](const testing::TestParamInfo<BusyCall>& info) { return info.param.name; });

}  // namespace
}  // namespace kiv::builder
