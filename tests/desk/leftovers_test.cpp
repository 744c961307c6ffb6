// What a program makes for itself goes when it ends, and what a killed one left is swept by the
// next one that starts.
#include <gmock/gmock.h>
#include <signal.h>

#include "builder/forms.h"
#include "support/programs/run.h"
#include "support/servers/x_desktop.h"

namespace kiv::builder {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

// The names that programs hold in the run-time folder, which each test has for itself.
std::vector<std::string> Held_Names() {
  std::vector<std::string> names;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(Runtime_Directory(), error)) {
    const fs::path extension = entry.path().extension();
    if (extension == ".lock" || extension == ".socket") names.push_back(entry.path().filename());
  }
  return names;
}

// A program whose main window waits, which takes a name and a socket for its messages.
void Open_Desk(ProgramBuilder& program, const std::string& title) {
  const FormHandle form = Form(program, "principal", title);
  program.Start([&](Code& code) {
    Display(code, form);
    code.Print("abierta");
  });
}

std::string Socket_Of(test::RunningProgram& program) {
  return std::to_string(program.Handle().Id()) + ".socket";
}

TEST(Leftovers, ADeskTakesItsNameAndSocketAlongWhenItEnds) {
  ProgramBuilder program("mesa");
  Open_Desk(program, "Mesa");
  test::Installation installation;
  const auto desk = installation.Start(program, {.windows = true});
  ASSERT_TRUE(desk->WaitForPrinted("abierta"));
  ASSERT_TRUE(test::Wait_Until([&] { return Held_Names().size() == 2; }));
  desk->Handle().Signal(SIGTERM);
  EXPECT_EQ(desk->Finish().exitCode, 128 + SIGTERM);
  EXPECT_THAT(Held_Names(), IsEmpty());
}

TEST(Leftovers, WhatAKilledDeskHeldIsSweptByTheNextOne) {
  ProgramBuilder program("mesa");
  Open_Desk(program, "Mesa");
  ProgramBuilder other("libro");
  Open_Desk(other, "Libro");
  test::Installation installation;
  const auto killed = installation.Start(program, {.windows = true});
  ASSERT_TRUE(killed->WaitForPrinted("abierta"));
  ASSERT_TRUE(test::Wait_Until([&] { return Held_Names().size() == 2; }));
  const std::vector<std::string> left = Held_Names();
  killed->Handle().Signal(SIGKILL);
  killed->Finish();
  ASSERT_EQ(Held_Names(), left);

  // Another name, so that the new one cannot simply take the old one's place.
  const auto next = installation.Start(other, {.windows = true});
  ASSERT_TRUE(next->WaitForPrinted("abierta"));
  ASSERT_TRUE(test::Wait_Until([&] {
    const std::vector<std::string> held = Held_Names();
    return std::ranges::find(held, Socket_Of(*next)) != held.end();
  }));
  const std::vector<std::string> held = Held_Names();
  EXPECT_EQ(held.size(), 2u) << testing::PrintToString(held);
  for (const std::string& name : left) EXPECT_THAT(held, testing::Not(testing::Contains(name)));
}

// The tests' own X servers too: each leaves a socket in the machine's shared folder, which its
// server removes only when it is asked to end.
TEST(Leftovers, TheTestsXServerTakesItsSocketAlongWhenItEnds) {
  fs::path socket;
  {
    const test::XDesktop desktop;
    const std::string& setting = desktop.Setting();
    socket = "/tmp/.X11-unix/X" + setting.substr(setting.find(':') + 1);
    ASSERT_TRUE(fs::exists(socket)) << socket;
  }
  EXPECT_FALSE(fs::exists(socket)) << socket;
}

}  // namespace
}  // namespace kiv::builder
