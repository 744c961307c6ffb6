// A keyed call that waits for another process leaves the program's window answering.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <atomic>
#include <thread>

#include "support/children.h"
#include "support/forms/live_program.h"

namespace kiv::builder {
namespace {

using testing::ElementsAre;

// Holds the data file's database locked until something is written to the pipe.
constexpr char kHolder[] = R"(
import sqlite3, sys
database = sqlite3.connect(sys.argv[1], timeout=30, isolation_level=None)
database.execute("BEGIN EXCLUSIVE")
print("held", flush=True)
open(sys.argv[2]).read()
database.execute("ROLLBACK")
)";

// Whether a process stands in line for the pair's next transaction (byte 1 of the marker).
bool Somebody_Waits_For(const fs::path& marker) {
  const int file = open(marker.c_str(), O_RDWR | O_CLOEXEC);
  if (file < 0) return false;
  flock request{.l_type = F_WRLCK, .l_whence = SEEK_SET, .l_start = 1, .l_len = 1, .l_pid = 0};
  const bool locked = fcntl(file, F_OFD_GETLK, &request) == 0 && request.l_type != F_UNLCK;
  close(file);
  return locked;
}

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

  const fs::path release = installation / "soltar";
  ASSERT_EQ(mkfifo(release.c_str(), 0600), 0);
  test::Child holder({"/usr/bin/python3",
                      {"-c", kHolder, (installation / "cruces.dat").string(), release.string()}});
  ASSERT_TRUE(test::Wait_Until([&] { return holder.Output() == "held\n"; })) << holder.Errors();

  // Posted from another thread once the program waits, and served on the window's thread.
  bool servedWhileWaiting = false;
  Receiver receiver([&] {
    servedWhileWaiting = Somebody_Waits_For(installation / "cruces.idx");
    const int pipe = open(release.c_str(), O_WRONLY | O_CLOEXEC);
    if (pipe >= 0) close(pipe);
  });
  std::atomic<bool> posted = false;
  std::thread poster([&] {
    if (test::Wait_Until([&] { return Somebody_Waits_For(installation / "cruces.idx"); })) {
      QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    }
    posted = true;
  });
  app.Press(VK_F2);
  poster.join();
  ASSERT_TRUE(posted);
  EXPECT_TRUE(servedWhileWaiting);
  EXPECT_THAT(app.TakePrinted(), ElementsAre("bono"));
  EXPECT_EQ(holder.Finish().exitCode, 0);
}

}  // namespace
}  // namespace kiv::builder
