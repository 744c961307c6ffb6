/*
 * Checks how a file's holders are found when their locks cannot be seen, through mark files kept
 * beside the held file. Marks come either from HolderMark::Take or from text the test writes
 * itself, and Find_Holder_Beyond_Locks then says who, if anyone, still holds the file. That search
 * also deletes the marks it judges dead, so the tests look both at its answer and at the files
 * left behind.
 */
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include <fmt/format.h>
#include "platform/holder_mark.h"

#include "support/scratch.h"

namespace kiv {
namespace {

using test::Write_File;

std::string Mark_Text(const Holder& holder) {
  return fmt::format("KIV HOLDER 1\nhost={}\nmachine={}\nprocess={}\nstarted={}\n", holder.host,
                     holder.machine, holder.process, holder.started);
}

// Moves the file's modification time into the past, so that a mark can grow stale without the test
// waiting.
void Age(const fs::path& path, std::chrono::seconds age) {
  fs::last_write_time(path, fs::file_time_type::clock::now() - age);
}

bool Is_There(const fs::path& path) { return fs::exists(path); }

TEST(HolderMarks, HoldersThatSeeEachOthersLocksPassEachOtherBy) {
  Write_File("cuentas.dat", "");
  std::optional<HolderMark> first = HolderMark::Take("cuentas.dat");
  std::optional<HolderMark> second = HolderMark::Take("cuentas.dat");
  ASSERT_TRUE(first && second);
  // Both holders are in this process and see each other's locks, so neither the first one's own
  // search nor a search by nobody in particular reports one.
  EXPECT_EQ(Find_Holder_Beyond_Locks("cuentas.dat", &*first), std::nullopt);
  EXPECT_EQ(Find_Holder_Beyond_Locks("cuentas.dat", nullptr), std::nullopt);
  EXPECT_TRUE(Is_There(second->Path()));
  const fs::path gone = second->Path();
  second.reset();
  EXPECT_FALSE(Is_There(gone));
}

// Marks written where their holder's locks do not reach: by a process of this machine, or by
// another machine that keeps them fresh.
TEST(HolderMarks, LiveMarksWithoutALockAreFoundAndThoseOfEndedHoldersSwept) {
  Write_File("lista", "");
  std::optional<HolderMark> own = HolderMark::Take("lista");
  ASSERT_TRUE(own);

  // The child ends at once and waitpid reaps it. Without the wait it would stay a zombie, whose
  // process number still exists, and its mark would not stand for an ended holder.
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  waitpid(ended, nullptr, 0);
  const Holder self = This_Holder();
  Holder child = self;
  child.process = ended;
  // The parent is a process of this machine that is surely alive and is not the test itself. Its
  // mark gives 0 as the start time and must still count as live.
  Holder parent = self;
  parent.process = getppid();
  parent.started = 0;
  const Holder other{.host = "otra-caja", .machine = "1234/5678", .process = 77, .started = 9};

  struct Case {
    const char* name;
    Holder holder;
    std::chrono::seconds age;
    bool found;
  };
  const Case cases[] = {
      {"ended process of this machine", child, std::chrono::seconds(0), false},
      {"live process of this machine", parent, std::chrono::seconds(0), true},
      {"other machine, fresh", other, std::chrono::seconds(10), true},
      {"other machine, stale", other, std::chrono::seconds(120), false},
  };
  for (const Case& mark : cases) {
    const fs::path path = "lista.held-00000000000000aa";
    Write_File(path, Mark_Text(mark.holder));
    Age(path, mark.age);
    const std::optional<Holder> found = Find_Holder_Beyond_Locks("lista", &*own);
    EXPECT_EQ(found.has_value(), mark.found) << mark.name;
    if (found) {
      EXPECT_EQ(found->process, mark.holder.process) << mark.name;
    }
    EXPECT_EQ(Is_There(path), mark.found) << mark.name;  // only a live mark stays
    // Each case uses the same path, so a live mark that the search left has to go before the next
    // one. Removing a file already swept is no error.
    fs::remove(path);
  }

  // A part of a mark is never judged by what it says, only swept once it is old.
  Write_File("lista.held-00000000000000bb", "KIV HOLDER 1\nhost=otra");
  // The text breaks off inside the host line, yet while fresh it is neither reported nor deleted.
  // At 120 seconds old it goes.
  EXPECT_EQ(Find_Holder_Beyond_Locks("lista", &*own), std::nullopt);
  EXPECT_TRUE(Is_There("lista.held-00000000000000bb"));
  Age("lista.held-00000000000000bb", std::chrono::seconds(120));
  EXPECT_EQ(Find_Holder_Beyond_Locks("lista", &*own), std::nullopt);
  EXPECT_FALSE(Is_There("lista.held-00000000000000bb"));
  EXPECT_TRUE(Is_There(own->Path()));
}

}  // namespace
}  // namespace kiv
