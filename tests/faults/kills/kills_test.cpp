// Real programs killed at random moments while they write, and their files read afterwards as the
// next run would find them.
//
// Each case kills its writer KIV_KILL_ROUNDS times (20 unless set) with SIGKILL and as many times
// with SIGTERM, checks the file after each kill, and prints how many kills damaged it (a record
// cut, zeroed, doubled or out of place, or the file refused) and how many lost what the program had
// reported as done. `make soak` runs a thousand of each.
#include <gmock/gmock.h>
#include <sqlite3.h>

#include <charconv>
#include <csignal>
#include <cstdlib>
#include <random>
#include <thread>

#include "builder/file_statements.h"
#include "db/isam/page_sums.h"
#include "db/keyed/layout.h"
#include "db/support/record_files.h"
#include "platform/bytes.h"
#include "support/damaged_files/damaged_files.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

using enum RuntimeError;

int Kills_Of_Each_Signal() {
  const char* rounds = std::getenv("KIV_KILL_ROUNDS");
  return rounds != nullptr ? std::atoi(rounds) : 20;
}

// In the suite's own runs, a slow build or a busy machine ends the rounds of a signal early rather
// than the test runner ending the test; make soak asks for its number of kills and gets them all.
bool Has_Time_For_Another(std::chrono::steady_clock::time_point started) {
  constexpr std::chrono::seconds kMostForEachSignal{90};
  return std::getenv("KIV_KILL_ROUNDS") != nullptr ||
         std::chrono::steady_clock::now() - started < kMostForEachSignal;
}

// A kill lands within this long after the writer's first report.
constexpr int kLongestDelayMs = 40;

struct Verdict {
  bool damaged = false;
  bool lost = false;
  std::string why;
};

Verdict Damaged(std::string why) { return {.damaged = true, .why = std::move(why)}; }
Verdict Lost(std::string why) { return {.lost = true, .why = std::move(why)}; }

// The last number that the program printed, 0 before its first.
uint64_t Last_Report(const std::vector<std::string>& printed) {
  uint64_t number = 0;
  for (const std::string& line : printed) {
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), number);
    if (error != std::errc{} || end != line.data() + line.size()) number = 0;
  }
  return number;
}

// Digits from the start of a field, up to the first byte that is not one.
std::optional<uint64_t> Leading_Number(std::string_view text) {
  text = text.substr(std::min(text.find_first_not_of(' '), text.size()));
  uint64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc{}) return std::nullopt;
  return number;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return text;
}

class KillHarness : public testing::Test {
 protected:
  // Runs the writer again and again, kills it, and checks what it leaves.
  void Soak(std::string_view kind, const std::function<Verdict(uint64_t reported)>& check) {
    std::mt19937 random(std::random_device{}());
    for (const int signal : {SIGKILL, SIGTERM}) {
      int damaged = 0;
      int lost = 0;
      int kills = 0;
      const auto started = std::chrono::steady_clock::now();
      while (kills < Kills_Of_Each_Signal() && damaged == 0 && Has_Time_For_Another(started)) {
        ++kills;
        if (beforeRound) beforeRound();
        std::unique_ptr<test::RunningProgram> running = installation.Start(writer.Name());
        ASSERT_TRUE(test::Wait_Until(
            [&] { return !running->Printed().empty() || !running->Handle().IsRunning(); }));
        std::this_thread::sleep_for(std::chrono::microseconds(random() % (kLongestDelayMs * 1000)));
        const bool wasRunning = running->Handle().IsRunning();
        running->Handle().Signal(signal);
        const test::RunResult result = running->Finish();
        const uint64_t reported = Last_Report(result.printed);
        Verdict verdict = wasRunning
                              ? check(reported)
                              : Damaged(fmt::format("the writer ended by itself ({}): {}{}",
                                                    result.exitCode, result.errors, result.log));
        damaged += verdict.damaged;
        lost += verdict.lost;
        EXPECT_FALSE(verdict.damaged || verdict.lost)
            << kind << ", kill " << kills << " by signal " << signal << ", " << reported
            << " reported: " << verdict.why;
      }
      // After damage the file is no longer what the checks expect, so the kills stop there.
      fmt::print("{} {}: {} kills, {} damaged, {} lost\n", kind,
                 signal == SIGKILL ? "KILL" : "TERM", kills, damaged, lost);
      std::fflush(stdout);
      if (damaged != 0) return;
    }
  }

  void SetUp() override {
    // The checks open the files by the names that the programs use.
    fs::current_path(installation.Directory());
  }

  test::Installation installation;
  ProgramBuilder writer;
  std::function<void()> beforeRound;
};

// --- Sequential: inserts and deletes in the middle of a file of fixed-length text lines.

constexpr uint32_t kLines = 20'000;
constexpr uint32_t kLineLength = 100;
constexpr int kInsertStride = 389;   // primes, which scatter the places over the file
constexpr int kDeleteStride = 1021;  // and keep the products within 32 bits for long
constexpr uint64_t kMostUnreportedSteps = 1'000'000;

struct Line {
  explicit Line(uint32_t length = kLineLength) : copy(Text("copia", length - number.desc.length)) {}

  Item number = Decimal("numero", 9);
  Item copy;
};

// What a line holds besides its number, so that a line cut or mixed with another is seen.
Expr Copy_Of(const Expr& number) { return Join({"linea ", number, " linea ", number, " fin"}); }
std::string Copy_Of(uint64_t number) { return fmt::format("linea {0} linea {0} fin", number); }

// The numbers of the lines after `steps` steps of the writer, which starts from `lines`.
class SequentialModel {
 public:
  explicit SequentialModel(std::vector<uint64_t> lines)
      : lines_(std::move(lines)), top_(std::ranges::max(lines_)) {}

  const std::vector<uint64_t>& Lines() const { return lines_; }
  uint64_t Steps() const { return steps_; }

  void Step() {
    ++steps_;
    const uint64_t count = lines_.size();
    if (steps_ % 2 == 1) {
      const uint64_t place = steps_ * kInsertStride % count;
      lines_.insert(lines_.begin() + static_cast<ptrdiff_t>(place), top_ + steps_);
    } else {
      const uint64_t place = steps_ * kDeleteStride % count;
      lines_.erase(lines_.begin() + static_cast<ptrdiff_t>(place));
    }
  }

 private:
  std::vector<uint64_t> lines_;
  uint64_t top_;
  uint64_t steps_ = 0;
};

class SequentialKills : public KillHarness {
 protected:
  FileHandle Declare(ProgramBuilder& program) const {
    const Line line(lineLength);
    const FileHandle file = program.SequentialFile("lista", {line.number, line.copy});
    file.Storage().terminator = '\n';
    return file;
  }

  // The numbers of the lines, or why the file is damaged. Opening it first does what the next run
  // would do with it.
  std::variant<std::vector<uint64_t>, std::string> Lines() {
    ProgramBuilder program;
    const FileHandle file = Declare(program);
    const test::DeclaredFiles declared({file});
    const test::Records records(file);
    if (const RuntimeError error = records.Open(); Failed(error))
      return fmt::format("the open fails with {}", static_cast<int>(error));
    if (Failed(records.Close())) return std::string("the close fails");

    const std::string bytes = test::Read_File("lista");
    if (bytes.size() % lineLength != 0) return fmt::format("{} bytes", bytes.size());
    std::vector<uint64_t> numbers;
    std::set<uint64_t> seen;
    for (size_t offset = 0; offset < bytes.size(); offset += lineLength) {
      const std::string_view line = std::string_view(bytes).substr(offset, lineLength);
      const size_t width = Line().number.desc.length;
      const std::optional<uint64_t> number = Leading_Number(line.substr(0, width));
      const std::string copy(line.substr(width, lineLength - width - 2));
      if (!number || Trimmed(copy) != Copy_Of(*number) || !line.ends_with("\r\n") ||
          !seen.insert(*number).second) {
        return fmt::format("line {} is \"{}\"", offset / lineLength + 1, line);
      }
      numbers.push_back(*number);
    }
    return numbers;
  }

  Verdict Check(uint64_t reported) {
    auto found = Lines();
    if (const auto* why = std::get_if<std::string>(&found)) return Damaged(*why);
    const auto& lines = std::get<std::vector<uint64_t>>(found);
    // Any state from the last reported step on will do; the log may lag behind the file.
    SequentialModel model = *before;
    std::optional<uint64_t> earlier;
    for (; model.Steps() <= reported + kMostUnreportedSteps; model.Step()) {
      if (model.Lines() != lines) continue;
      if (model.Steps() >= reported) {
        before.emplace(lines);
        return {};
      }
      earlier = model.Steps();
    }
    if (earlier) return Lost(fmt::format("the file is as it was after step {}", *earlier));
    return Damaged(fmt::format("{} lines, as after no step of the writer", lines.size()));
  }

  // Fills the file with `count` numbered lines, writes the writer beside it, and takes the lines
  // for the state before the first kill.
  void Fill_And_Write_Writer(uint32_t count) {
    ProgramBuilder filler;
    const FileHandle filled = Declare(filler);
    const Expr number = filler.Variable(Int32("numero"));
    filler.Start([&](Code& code) {
      code.Open(filled);
      code.For(number, 1, count, [&] { code.Write(filled, {number, Copy_Of(number)}); });
    });
    ASSERT_EQ(installation.Run(filler).exitCode, 0);
    writer.WriteTo(installation.Directory());

    auto lines = Lines();
    ASSERT_TRUE(std::holds_alternative<std::vector<uint64_t>>(lines))
        << std::get<std::string>(lines);
    ASSERT_EQ(std::get<std::vector<uint64_t>>(lines).size(), count);
    before.emplace(std::get<std::vector<uint64_t>>(lines));
  }

  std::optional<SequentialModel> before;
  uint32_t lineLength = kLineLength;
};

TEST_F(SequentialKills, InsertsAndDeletesInTheMiddleLeaveTheWholeFileBeforeOrAfter) {
  const FileHandle file = Declare(writer);
  const Expr step = writer.Variable(Int32("paso"));
  const Expr top = writer.Variable(Int32("mayor"));
  const Expr count = writer.Variable(Int32("cuantas"));
  writer.Start([&](Code& code) {
    code.Open(file);
    code.ForEachRecord(file, [&] {
      code.Increment(count);
      code.If(file["numero"] > top, [&] { code.Set(top, file["numero"]); });
    });
    code.While(1, [&] {
      code.Increment(step);
      code.If(
          step % 2 == 1,
          [&] {
            code.Read(file, Numbered(step * kInsertStride % count + 1));
            code.Write(file, {top + step, Copy_Of(top + step)});
            code.Increment(count);
          },
          [&] {
            code.Read(file, Numbered(step * kDeleteStride % count + 1));
            code.Delete(file);
            code.Set(count, count - 1);
          });
      code.Print(step);
    });
  });

  ASSERT_NO_FATAL_FAILURE(Fill_And_Write_Writer(kLines));
  Soak("sequential", [&](uint64_t reported) { return Check(reported); });
}

// A group's new order rewrites nearly the whole file through the journal at each step: at step k,
// the lines whose number plus k is a multiple of 3 go behind the others, in the order they had.
std::vector<uint64_t> After_Group_Step(std::vector<uint64_t> lines, uint64_t step) {
  std::ranges::stable_partition(lines, [&](uint64_t number) { return (number + step) % 3 != 0; });
  return lines;
}

class SequentialGroupKills : public SequentialKills {
 protected:
  // Long lines, so that a kill lands more often while the order is written than while the group
  // is built, which costs by the line.
  SequentialGroupKills() { lineLength = kOrderedLineLength; }

  static constexpr uint32_t kOrderedLineLength = 8'000;
  static constexpr uint32_t kOrderedLines = 1'000;
  Verdict CheckOrder(uint64_t reported) {
    auto found = Lines();
    if (const auto* why = std::get_if<std::string>(&found)) return Damaged(*why);
    const auto& lines = std::get<std::vector<uint64_t>>(found);
    std::vector<uint64_t> model = before->Lines();
    std::optional<uint64_t> earlier;
    for (uint64_t steps = 0; steps <= reported + kMostUnreportedOrders; ++steps) {
      if (steps > 0) model = After_Group_Step(std::move(model), steps);
      if (model != lines) continue;
      if (steps + 1 >= reported) {
        before.emplace(lines);
        return {};
      }
      earlier = steps;
    }
    if (earlier) return Lost(fmt::format("the file is as it was after order {}", *earlier));
    return Damaged(
        fmt::format("{} lines, in an order that no step of the writer made", lines.size()));
  }

  static constexpr uint64_t kMostUnreportedOrders = 1'000;
};

TEST_F(SequentialGroupKills, AGroupsNewOrderLeavesTheWholeFileBeforeOrAfter) {
  const FileHandle file = Declare(writer);
  const Expr step = writer.Variable(Int32("paso"));
  const ViewHandle moved = writer.SelectionGroup("movidas", file, (file["numero"] + step) % 3 == 0);
  writer.Start([&](Code& code) {
    code.Open(file);
    // Each order is reported as it begins, so that the kill lands while it is written: the one
    // before it is done.
    code.While(1, [&] {
      code.Increment(step);
      code.Activate(moved);
      code.Print(step);
      code.Deactivate(moved);
    });
  });

  ASSERT_NO_FATAL_FAILURE(Fill_And_Write_Writer(kOrderedLines));
  Soak("sequential order", [&](uint64_t reported) { return CheckOrder(reported); });
}

// --- Keyed: adds, each followed by a rewrite of the record before, flushed every so often.

constexpr int kKeyedFlushEvery = 25;
constexpr uint64_t kMostKeyedRecords = 3'000;

std::string Integrity_Of(const char* dataFile) {
  // Only on a file that has sums.
  if (test::Read_File(dataFile)[20] != isam::kPageSumLength) return "pages without sums";
  return test::Integrity_Of(dataFile);
}

class KeyedKills : public KillHarness {
 protected:
  FileHandle Declare(ProgramBuilder& program) {
    return program.KeyedFile("libro", {Decimal("numero", 9), Text("nota", 60)}, Key("numero"));
  }

  Verdict Check(uint64_t reported) {
    ProgramBuilder program;
    const FileHandle file = Declare(program);
    const test::DeclaredFiles declared({file});
    const test::Records records(file);
    if (const RuntimeError error = records.Open(); Failed(error))
      return Damaged(fmt::format("the open fails with {}", static_cast<int>(error)));
    const int problems = Verify_Keyed_File(records.file);
    const test::Texts numbers = records.All(1);
    const test::Texts notes = records.All(2);
    const std::optional<uint32_t> counted = Current_Or_Count(records.file, 1, false);
    if (Failed(records.Close())) return Damaged("the close fails");
    const std::string integrity = Integrity_Of("libro.dat");
    if (problems != 0 || integrity != "ok")
      return Damaged(fmt::format("{} problems, {}", problems, integrity));
    if (!counted) return Damaged("the count fails");
    if (*counted != numbers.size())
      return Damaged(fmt::format("{} counted, {} read", *counted, numbers.size()));

    std::set<uint64_t> seen;
    for (size_t place = 0; place < numbers.size(); ++place) {
      const std::optional<uint64_t> number = Leading_Number(numbers[place]);
      const std::string note = Trimmed(notes[place]);
      if (!number || (note != fmt::format("primera {}", *number) &&
                      note != fmt::format("segunda {}", *number))) {
        return Damaged(fmt::format("record \"{}\" \"{}\"", numbers[place], note));
      }
      seen.insert(*number);
    }
    // Records are added in the order of their numbers, and a kill loses only the latest.
    if (!seen.empty() && *seen.rbegin() != seen.size())
      return Damaged(fmt::format("{} records up to {}", seen.size(), *seen.rbegin()));
    if (seen.size() < reported) return Lost(fmt::format("{} records", seen.size()));
    if (seen.size() > kMostKeyedRecords) fresh = true;
    return {};
  }

  bool fresh = false;
};

TEST_F(KeyedKills, AddsAndRewritesKeepEveryFlushedRecordWhole) {
  const FileHandle file = Declare(writer);
  const Expr next = writer.Variable(Int32("siguiente"));
  writer.Start([&](Code& code) {
    code.Open(file);
    code.ForEachRecord(file, [&] { code.Set(next, file["numero"]); });
    code.Increment(next);
    code.While(1, [&] {
      code.Write(file, {next, Join({"primera ", next})});
      code.If(next > 1, [&] {
        code.Read(file, file.Key().Equal({next - 1}));
        code.Set(file["nota"], Join({"segunda ", next - 1}));
        code.Rewrite(file);
      });
      code.If(next % kKeyedFlushEvery == 0, [&] {
        Flush_Files(code);
        code.Print(next);
      });
      code.Increment(next);
    });
  });
  writer.WriteTo(installation.Directory());
  beforeRound = [&] {
    if (!std::exchange(fresh, false)) return;
    for (const char* name : {"libro.dat", "libro.idx", "libro.dat-journal"}) fs::remove(name);
  };
  Soak("keyed", [&](uint64_t reported) { return Check(reported); });
}

// --- Keyed, damaged: the same adds and rewrites in a file one of whose pages fails its sum, with
// reads of a record on that page in between. Each such read fails and has the file kept aside, and
// must take none of the writes before it with it.

constexpr int kFilledRecords = 2'000;
constexpr int kOnDamagedPage = 1'000;
constexpr uint64_t kFirstAdded = 1'000'001;
constexpr int kDamagedReadEvery = 7;
constexpr int kReopenEvery = 50;
// So that the fill takes a dozen pages, and the damaged one holds only some of them.
constexpr std::string_view kFilling =
    "relleno relleno relleno relleno relleno relleno relleno relleno relleno relleno relleno "
    "relleno relleno relleno relleno relleno relleno relleno relleno relleno relleno relleno "
    "relleno relleno relleno relleno relleno relleno relleno relleno relleno relleno relleno";

class DamagedKeyedKills : public KillHarness {
 protected:
  static FileHandle Declare(ProgramBuilder& program) {
    return program.KeyedFile("danado", {Decimal("numero", 9), Text("nota", 400)}, Key("numero"));
  }

  // The records added since the fill, by serial, read from outside through the layer that checks
  // each page's sum: the damaged page holds only records of the fill.
  static std::variant<std::vector<std::pair<int64_t, std::string>>, std::string> Added() {
    sqlite3* database = nullptr;
    sqlite3_open_v2("danado.dat", &database, SQLITE_OPEN_READONLY, isam::Page_Sums_Layer());
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(database,
                       "SELECT serial, bytes FROM records WHERE serial > ? ORDER BY serial", -1,
                       &query, nullptr);
    sqlite3_bind_int64(query, 1, kFilledRecords);
    std::vector<std::pair<int64_t, std::string>> records;
    int status = SQLITE_OK;
    while ((status = sqlite3_step(query)) == SQLITE_ROW) {
      const auto* bytes = static_cast<const char*>(sqlite3_column_blob(query, 1));
      records.emplace_back(sqlite3_column_int64(query, 0),
                           std::string(bytes, sqlite3_column_bytes(query, 1)));
    }
    const std::string why = sqlite3_errmsg(database);
    sqlite3_finalize(query);
    sqlite3_close(database);
    if (status != SQLITE_DONE) return why;
    return records;
  }

  Verdict Check(uint64_t reported) {
    ProgramBuilder program;
    const FileHandle file = Declare(program);
    const test::DeclaredFiles declared({file});
    const test::Records records(file);
    // As the next run would: this plays a journal that the kill left.
    if (const RuntimeError error = records.Open(); Failed(error))
      return Damaged(fmt::format("the open fails with {}", static_cast<int>(error)));
    const RuntimeError last = records.Read(ReadMode::Last);
    const std::optional<uint64_t> lastNumber = Leading_Number(records.Field(1));
    if (Failed(records.Close())) return Damaged("the close fails");

    auto added = Added();
    if (const auto* why = std::get_if<std::string>(&added)) return Damaged(*why);
    const auto& stored = std::get<std::vector<std::pair<int64_t, std::string>>>(added);
    const size_t noteAt = kKeyedHeaderLength + Decimal("numero", 9).desc.length;
    uint64_t number = kFirstAdded;
    // Serials are given in order and never again, and a kill takes only the latest records.
    for (int64_t serial = kFilledRecords + 1; const auto& [storedSerial, record] : stored) {
      if (storedSerial != serial++)
        return Lost(fmt::format("the records of serials {} to {} are missing", serial - 1,
                                storedSerial - 1));
      const std::string note = Trimmed(std::string(record.substr(std::min(noteAt, record.size()))));
      const std::optional<uint64_t> noted = Leading_Number(note.substr(note.find(' ') + 1));
      if (noted && *noted > number && note.ends_with(fmt::format(" {}", *noted)))
        return Lost(fmt::format("records {} to {} are missing", number, *noted - 1));
      if (note != fmt::format("primera {}", number) && note != fmt::format("segunda {}", number))
        return Damaged(fmt::format("record {} holds \"{}\"", number, note));
      ++number;
    }
    const uint64_t count = stored.size();
    if (Failed(last) || !lastNumber) return Damaged("the last record cannot be read by its key");
    if (count != 0 && *lastNumber != number - 1)
      return Damaged(fmt::format("the key finds {} last, of {} added", *lastNumber, count));
    if (reported != 0 && (count == 0 || number - 1 < reported))
      return Lost(fmt::format("{} records added, {} reported", count, reported));
    return {};
  }
};

TEST_F(DamagedKeyedKills, ReadsThatMeetDamageKeepEveryFlushedRecordWhole) {
  ProgramBuilder filler;
  const FileHandle filled = Declare(filler);
  const Expr counter = filler.Variable(Int32("numero"));
  filler.Start([&](Code& code) {
    code.Open(filled);
    code.For(counter, 1, kFilledRecords, [&] {
      code.Write(filled, {counter, Join({"<", counter, "> ", kFilling})});
    });
  });
  ASSERT_EQ(installation.Run(filler).exitCode, 0);
  std::string damaged = test::Read_File("danado.dat");
  const std::string mark = fmt::format("<{}>", kOnDamagedPage);
  const size_t at = damaged.find(mark);
  ASSERT_NE(at, std::string::npos);
  const size_t pageSize = 65536;
  const size_t pageStart = at - at % pageSize;
  ASSERT_GT(pageStart, 0U);
  for (size_t offset = pageStart; offset < pageStart + 4096; ++offset)
    damaged[offset] = static_cast<char>(offset * 131 % 251);

  const FileHandle file = Declare(writer);
  const Expr next = writer.Variable(Int32("siguiente"));
  writer.Start([&](Code& code) {
    // Any failure is warned of, and the writer goes on: what it loses shows in the file.
    code.OnError(500, 599, 2);
    code.Open(file);
    code.Set(next, kFirstAdded);
    code.While(1, [&] {
      code.Write(file, {next, Join({"primera ", next})});
      code.If(next > kFirstAdded, [&] {
        code.Read(file, file.Key().Equal({next - 1}));
        code.Set(file["nota"], Join({"segunda ", next - 1}));
        code.Rewrite(file);
      });
      code.If(next % kDamagedReadEvery == 0,
              [&] { code.Read(file, file.Key().Equal({kOnDamagedPage}), [] {}); });
      code.If(next % kKeyedFlushEvery == 0, [&] {
        Flush_Files(code);
        code.Print(next);
      });
      // A file that met damage fails at once until it is opened again, which rebuilds it again.
      code.If(next % kReopenEvery == 0, [&] {
        code.Close(file);
        code.Open(file);
      });
      code.Increment(next);
    });
  });
  writer.WriteTo(installation.Directory());
  beforeRound = [&] {
    for (const auto& entry : fs::directory_iterator(".")) {
      if (entry.path().filename().string().starts_with("danado.dat.damaged-"))
        fs::remove(entry.path());
    }
    fs::remove("danado.dat-journal");
    test::Write_File("danado.dat", damaged);
  };
  Soak("damaged keyed", [&](uint64_t reported) { return Check(reported); });
}

// --- Persistent memory: adds, with the file closed, and so saved, every so often.

constexpr int kSaveEvery = 10;
constexpr uint64_t kMostMemoryRecords = 2'000;
constexpr uint32_t kImageVersion = 101;
constexpr uint32_t kEntryMark = 101;
constexpr size_t kImageHeaderZeros = 8;
constexpr size_t kEntryZeros = 12;
constexpr const char* kImage = "persistentes_s/memoria";

class PersistentKills : public KillHarness {
 protected:
  // The image is read as the layout in the docs says, without the engine's forgiveness.
  Verdict Check(uint64_t reported) {
    if (!fs::exists(kImage)) {
      return reported == 0 ? Verdict{} : Lost("no image");
    }
    const std::string image = test::Read_File(kImage);
    ByteReader reader(image);
    const uint32_t version = reader.U32();
    const uint32_t entries = reader.U32();
    const uint32_t length = reader.U32();
    reader.U32();
    reader.Skip(kImageHeaderZeros);
    if (!reader.Ok() || version != kImageVersion || length != recordLength)
      return Damaged(fmt::format("a header of {} entries of {} bytes", entries, length));
    std::set<uint64_t> seen;
    for (uint32_t entry = 0; entry < entries; ++entry) {
      const uint32_t mark = reader.U32();
      reader.U32();
      reader.U64();
      reader.Skip(kEntryZeros);
      const std::string_view record = reader.Bytes(length);
      if (!reader.Ok() || mark != kEntryMark) return Damaged(fmt::format("entry {} is cut", entry));
      const std::optional<uint64_t> number = Leading_Number(record.substr(0, numberWidth));
      const std::string note = Trimmed(std::string(record.substr(numberWidth)));
      if (!number || note != fmt::format("nota {}", *number))
        return Damaged(fmt::format("entry {} holds \"{}\"", entry, record));
      seen.insert(*number);
    }
    if (reader.Remaining() != 0)
      return Damaged(fmt::format("{} bytes after the entries", reader.Remaining()));
    if (!seen.empty() && (*seen.rbegin() != seen.size() || seen.size() != entries))
      return Damaged(fmt::format("{} entries up to {}", entries, *seen.rbegin()));
    if (seen.size() < reported) return Lost(fmt::format("{} records", seen.size()));
    if (seen.size() > kMostMemoryRecords) fresh = true;
    return {};
  }

  const uint32_t numberWidth = Decimal("numero", 9).desc.length;
  const uint32_t recordLength = numberWidth + 40;
  bool fresh = false;
};

TEST_F(PersistentKills, AddsKeepEverySavedRecordWhole) {
  const FileHandle file =
      writer.MemoryFile("memoria", {Decimal("numero", 9), Text("nota", 40)}, Key("numero"));
  file.Storage().attributes |= StorageDef::kPersistent;
  const Expr next = writer.Variable(Int32("siguiente"));
  writer.Start([&](Code& code) {
    code.Open(file);
    code.Set(next, Builtin(Fn::NumeroRegistros, {file}) + 1);
    code.While(1, [&] {
      code.Write(file, {next, Join({"nota ", next})});
      code.If(next % kSaveEvery == 0, [&] {
        code.Close(file);
        code.Print(next);
        code.Open(file);
      });
      code.Increment(next);
    });
  });
  writer.WriteTo(installation.Directory());
  beforeRound = [&] {
    if (std::exchange(fresh, false)) fs::remove(kImage);
  };
  Soak("persistent memory", [&](uint64_t reported) { return Check(reported); });
}

}  // namespace
}  // namespace kiv::builder
