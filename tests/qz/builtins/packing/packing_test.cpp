/*
 * Checks ZIP, cabinet and gzip handling against the system's own tools: archives made here are
 * read by unzip, cabextract, gcab or gzip, and archives made by those tools are unpacked here.
 * Most cases go through Job, which runs one packing job in a given directory and waits for its
 * outcome; the split cabinet and gzip cases also call the functions beneath it. Shell runs an
 * outside command and reports its failure, and Overwrite alters an archive's bytes. Paths are
 * relative, so the cases rely on Job putting the current directory back.
 */
#include <gmock/gmock.h>

#include "platform/archives/archive_files.h"
#include "platform/archives/cabinet.h"
#include "platform/archives/gzip.h"
#include "qz/builtins/packing/packing_worker.h"
#include "support/low_disk/low_disk.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

// Unpacking here leaves a tenth of the disk free; what else the machine writes meanwhile cannot
// leave it too little room.
[[maybe_unused]] const bool kRoomyDisk = (test::Answer_Here_As_A_Roomy_Disk(), true);

using enum PackingMode;
using test::Read_File;
using test::Write_File;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr bool kZip = true;
constexpr bool kCabinet = false;
// An even number of seconds, because cabinets keep times in steps of two seconds and an odd one
// would not come back equal.
constexpr std::time_t kSomeTime = 1'700'000'000;

// A failing command is reported with its output but does not end the test; the caller gets its
// standard output alone.
std::string Shell(const std::string& line, const fs::path& directory = {}) {
  const test::Outcome outcome =
      test::Run_Command({.program = "sh", .arguments = {"-c", line}, .directory = directory});
  EXPECT_EQ(outcome.exitCode, 0) << line << '\n' << outcome.output << outcome.errors;
  return outcome.output;
}

// The directory changes as soon as the job has started, as a program's may.
int Job(const fs::path& directory, PackingMode mode, bool isZip, std::string archive,
        std::vector<std::string> names = {}) {
  const fs::path former = fs::current_path();
  fs::create_directories(directory);
  fs::current_path(directory);
  // No outcome can be -1, as the callback takes an unsigned number, so this value shows that the
  // callback never ran.
  int result = -1;
  EXPECT_TRUE(Pack_Start({mode, std::move(archive), std::move(names), isZip,
                          [&result](uint16_t outcome) { result = outcome; }}));
  fs::current_path(former);
  // The callback writes to the local "result" by reference, so the job must be over before this
  // function returns.
  Finish_Packing_Jobs();
  return result;
}

// Callers give a replacement of the same length as the old text, which keeps the offsets and sizes
// stored in the archive valid.
void Overwrite(const fs::path& path, std::string_view old, std::string_view replacement) {
  std::string bytes = Read_File(path);
  // Without this check, a text that is not in the archive would leave it intact and the caller
  // would test nothing.
  ASSERT_THAT(bytes, HasSubstr(std::string(old)));
  // The search starts again from the beginning after each change, so a replacement that contained
  // the old text would never end. Every occurrence counts: a ZIP file keeps each name both beside
  // the data and in its directory.
  for (size_t at = 0; (at = bytes.find(old)) != bytes.npos;)
    bytes.replace(at, old.size(), replacement);
  Write_File(path, bytes);
}

TEST(Packing, AProgramWithoutANetworkResumesAtItsHandlers) {
  test::Installation installation;
  Write_File(installation / "uno.txt", "1");
  Write_File(installation / "a-b.txt", "2");
  ProgramBuilder program;
  const uint16_t done = program.Event();
  program.Start([&](Code& code) {
    code.AllowDispatch();
    const auto run = [&](Opcode statement, const Operands& job) {
      // Form 1 handles failure and form 2 success. Either one raises "done", so the wait below
      // ends whichever way the job goes.
      for (const int form : {1, 2}) {
        code.EmitHandler(statement, {U8(form)}, [&] {
          code.Print(form == 1 ? "fallo" : "bien");
          code.Raise(done);
        });
      }
      code.Emit(statement, {U8(0), job, U8(kEndOfList), U8(kZip)});
      code.WaitFor(done);
    };
    // The archive keeps the name as the program wrote it, "UNO.TXT", though the file on disk is
    // "uno.txt".
    run(Opcode::Pack, {"copia", Sized({"UNO.TXT"}), Sized({"a-b.txt"})});
    run(Opcode::Unpack, {Flagged(std::nullopt), "ninguno"});
  });
  EXPECT_THAT(installation.Run(program).printed, ElementsAre("bien", "fallo"));
  EXPECT_EQ(Shell("unzip -tqq copia.zip && unzip -Z1 copia.zip", installation.Directory()),
            "UNO.TXT\na-b.txt\n");
}

TEST(Zip, PacksByItsOptions) {
  Write_File("in/a.txt", "a");
  Write_File("in/b.dat", "b");
  Write_File("in/sub/a.txt", "other");
  const auto members = [](const std::string& archive) { return Shell("unzip -Z1 in/" + archive); };

  // A name that matches nothing does no harm while another one matches. The archive becomes
  // x.tar.zip, and the second job adds to it, so a.txt is still listed afterwards.
  EXPECT_EQ(Job("in", Pack, kZip, "x.tar", {"*.TXT", "missing"}), 0);
  EXPECT_EQ(Job("in", Pack, kZip, "x.tar", {"-r", "b.dat", "sub"}), 0);
  EXPECT_EQ(members("x.tar.zip"), "a.txt\nb.dat\nsub/\nsub/a.txt\n");
  // With -j the directory is dropped and sub/a.txt is stored as "a.txt". The name y.ZIP already
  // has its ending and gets no other.
  EXPECT_EQ(Job("in", Pack, kZip, "y.ZIP", {"-j9", "sub\\*.*"}), 0);
  EXPECT_EQ(members("y.ZIP"), "a.txt\n");

  EXPECT_EQ(Job("in", Pack, kZip, "z", {"missing"}), 12);
  EXPECT_EQ(Job("in", Pack, kZip, "z", {"-e", "a.txt"}), 16);
  // Under -j both files would be stored as "a.txt", so the job is refused. The -m here and in the
  // next line must not delete sources when packing fails: a.txt is needed below.
  EXPECT_EQ(Job("in", Pack, kZip, "z", {"-jm", "a.txt", "sub\\a.txt"}), 16);
  EXPECT_EQ(Job("in", Pack, kZip, "none\\z", {"-m", "a.txt"}), 15);
  EXPECT_FALSE(fs::exists("in/z.zip"));
  EXPECT_EQ(Job("in", Pack, kZip, "z", {"-m", "a.txt"}), 0);
  EXPECT_FALSE(fs::exists("in/a.txt"));
}

TEST(Zip, UnpacksWhatZipMade) {
  Write_File("in/a.txt", "first text");
  Write_File("in/sub/run", std::string(200'000, 'x'));
  // -y stores the link as a link, and -0 stores the files uncompressed, so that Overwrite can find
  // "first text" in the archive. The old date on a.txt makes a copy written later the newer one.
  Shell(
      "cd in && chmod +x sub/run && ln -s sub/run link && touch -d 2020-01-01 a.txt && zip -qry0 "
      "../x .");

  EXPECT_EQ(Job("out", Unpack, kZip, "..\\x"), 0);
  // diff compares contents and follows links, so the execute permission and the link itself need
  // tests of their own.
  Shell("diff -r -x qz.log in out && test -x out/sub/run && test -L out/link");
  Write_File("out/a.txt", "newer");
  EXPECT_EQ(Job("out", Unpack, kZip, "..\\x", {"*.txt"}), 0);
  EXPECT_EQ(Read_File("out/a.txt"), "newer");
  EXPECT_EQ(Job("out", Unpack, kZip, "..\\x", {"-o", "*.txt"}), 0);
  EXPECT_EQ(Read_File("out/a.txt"), "first text");

  EXPECT_EQ(Job("out", Unpack, kZip, "..\\x", {"*.doc"}), 11);
  EXPECT_EQ(Job("out", Unpack, kZip, "missing"), 9);
  // The stored checksum no longer fits the text. The job must give 2 and, even with -o, leave the
  // good copy in place.
  Overwrite("x.zip", "first text", "false text");
  EXPECT_EQ(Job("out", Unpack, kZip, "..\\x", {"-o"}), 2);
  EXPECT_EQ(Read_File("out/a.txt"), "first text");
}

TEST(Zip, WritesNothingOutsideTheTarget) {
  Write_File("in/UP/one", "1");
  Write_File("in/Rtmp/two", "2");
  Write_File("in/exit/three", "3");
  Write_File("in/good", "4");
  // Sets two traps with links: the archive holds a link "up" to the parent directory, and the
  // target already has "exit", which leads there too, in the way of exit/three.
  Shell("cd in && ln -s .. up && zip -qryD ../x . && mkdir ../out && ln -s .. ../out/exit");
  // Two more traps, a name that climbs out of the target and an absolute one. Refusing the four
  // entries gives 2, but "good" is still unpacked.
  Overwrite("x.zip", "UP/one", "../one");
  Overwrite("x.zip", "Rtmp/two", "/tmp/two");

  EXPECT_EQ(Job("out", Unpack, kZip, "..\\x"), 2);
  EXPECT_EQ(Shell("ls out"), "exit\ngood\n");
  EXPECT_FALSE(fs::exists("one") || fs::exists("three") || fs::exists("/tmp/two"));
}

TEST(Cabinet, KeepsNamesAndTimesAndNewerLocalFiles) {
  // Cabinets store local time without a zone. Three hours away from UTC, a time converted in one
  // direction and not in the other would come back wrong. tzset makes the C library take up the
  // change.
  test::Set_Variable("TZ", "XYZ+3");
  tzset();
  Write_File("in/a.txt", "a");
  Write_File("in/empty.txt", "");
  // Cabinet data comes in blocks of at most 32,768 bytes, so this file needs several.
  Write_File("in/sub/año.txt", std::string(100'000, 'b'));
  Set_Modification_Time("in/a.txt", kSomeTime);

  EXPECT_EQ(Job("in", Pack, kCabinet, "..\\data.zip", {"*.txt", "missing", "sub"}), 0);
  // The job's log may open in either directory, whichever is current when it first writes.
  Shell(
      "cabextract -t data.zip.cab && LC_ALL=C.UTF-8 cabextract -d peer data.zip.cab && "
      "diff -r -x qz.log in peer");
  EXPECT_EQ(Modification_Time("peer/a.txt"), kSomeTime);
  EXPECT_THAT(Read_File("data.zip.cab"), HasSubstr("sub\\a"));
  EXPECT_THAT(Read_File("in/qz.log") + Read_File("qz.log"),
              HasSubstr("File missing could not be added to cabinet"));

  Write_File("out/a.txt", "newer");
  // A plain unpack keeps the newer local file and adds the others, while UnpackAndPrune below puts
  // the cabinet's copy and its time back.
  EXPECT_EQ(Job("out", Unpack, kCabinet, "..\\data.zip"), 0);
  EXPECT_EQ(Read_File("out/a.txt"), "newer");
  EXPECT_EQ(Read_File("out/sub/año.txt"), Read_File("in/sub/año.txt"));
  EXPECT_EQ(Job("out", UnpackAndPrune, kCabinet, "..\\data.zip"), 0);
  EXPECT_EQ(Read_File("out/a.txt"), "a");
  EXPECT_EQ(Modification_Time("out/a.txt"), kSomeTime);
}

TEST(Cabinet, UnpacksWhatGcabMade) {
  Write_File("in/a.txt", "a");
  Write_File("in/sub/b.txt", std::string(70'000, 'b'));
  Shell("cd in && gcab -cz ../peer.cab a.txt sub/b.txt");
  EXPECT_EQ(Job("out", Unpack, kCabinet, "..\\peer"), 0);
  Shell("diff -r -x qz.log in out");
}

// Bytes that do not pack, so that each file takes about its size in a cabinet.
std::string Noise(size_t size, uint32_t seed) {
  std::string bytes(size, 0);
  // The same seed gives the same bytes. The top eight bits are used because the low bits of such a
  // generator repeat after a few steps.
  for (char& byte : bytes) byte = static_cast<char>((seed = seed * 1664525 + 1013904223) >> 24);
  return bytes;
}

TEST(Cabinet, OneThatWouldPassItsLimitIsSplitIntoASetThatUnpacksWhole) {
  // Two files of 30,000 bytes fit with their headers and a third does not, so the six go in pairs:
  // f0 and f1, f2 and f3, f4 and f5.
  constexpr uint64_t kLimit = 70'000;
  for (uint32_t file = 0; file < 6; ++file)
    Write_File(fmt::format("in/f{}.bin", file), Noise(30'000, file));
  // Larger than the limit by itself, so no cabinet can take it. It is reported and left out, and
  // the packing still succeeds.
  Write_File("in/grande.bin", Noise(80'000, 9));
  std::string failures;
  const ArchiveContext context{
      .directory = fs::absolute("in"),
      .reportFailure = [&](std::string_view line) { failures.append(line).append("\n"); }};
  fs::create_directory("out");
  ASSERT_TRUE(Pack_Cabinet("..\\out\\data", Find_Sources(context, "*.bin", Descent::ItsFiles),
                           context, kLimit));
  EXPECT_THAT(failures,
              HasSubstr("File grande.bin could not be added to cabinet ..\\out\\data.cab"));
  // It was never packed, so it must go before "in" is compared with what the set gives back.
  fs::remove("in/grande.bin");
  EXPECT_EQ(Shell("ls out | xargs"), "data.cab data2.cab data3.cab\n");
  for (const char* part : {"out/data.cab", "out/data2.cab", "out/data3.cab"})
    EXPECT_LE(fs::file_size(part), kLimit) << part;
  // Each cabinet can be read alone, and the peer follows the set from its first one.
  EXPECT_EQ(Shell("gcab -l out/data2.cab | cut -d' ' -f1 | xargs"), "f2.bin f3.bin\n");
  Shell("cabextract -q -d peer out/data.cab && diff -r -x qz.log in peer");

  EXPECT_EQ(Job("back", Unpack, kCabinet, "..\\out\\data"), 0);
  Shell("diff -r -x qz.log in back");
  Write_File("back/extra.bin", "?");
  // The whole set decides what is pruned: f5.bin, listed in the third cabinet, stays, and
  // extra.bin, which is in none, goes.
  EXPECT_EQ(Job("back", UnpackAndPrune, kCabinet, "..\\out\\data", {"*.bin"}), 0);
  EXPECT_FALSE(fs::exists("back/extra.bin"));
  EXPECT_TRUE(fs::exists("back/f5.bin"));

  // A set that has lost a cabinet fails, and keeps what came before it.
  fs::remove_all("back");
  // This cabinet held f4.bin and f5.bin, so f3.bin is the last file that can still come out.
  fs::remove("out/data3.cab");
  EXPECT_EQ(Job("back", Unpack, kCabinet, "..\\out\\data"), 1);
  EXPECT_TRUE(fs::exists("back/f3.bin"));
  EXPECT_FALSE(fs::exists("back/f4.bin"));
}

TEST(Cabinet, PrunesOnlyByAListingThatCouldBeRead) {
  Write_File("in/a.txt", "a");
  Write_File("out/A.TXT", "old");
  Write_File("out/stranger.txt", "?");
  Write_File("out/locked.txt", "!");
  fs::permissions("out/locked.txt", fs::perms::owner_read);
  Write_File("out/data.cab", "not a cabinet");
  // The cabinet cannot be read, so nothing tells which files belong. Pruning by an empty listing
  // would delete the stranger.
  EXPECT_EQ(Job("out", UnpackAndPrune, kCabinet, "data", {"*.*"}), 1);
  EXPECT_TRUE(fs::exists("out/stranger.txt"));

  EXPECT_EQ(Job("in", Pack, kCabinet, "..\\out\\data", {"a.txt"}), 0);
  EXPECT_EQ(Job("out", UnpackAndPrune, kCabinet, "data", {"*.*"}), 0);
  // The stranger is gone, the read-only file is renamed with a suffix of digits, and the cabinet
  // itself is spared. The member a.txt went into the existing A.TXT, which keeps its name.
  EXPECT_THAT(Shell("LC_ALL=C ls out | xargs"),
              testing::MatchesRegex("A.TXT data.cab locked.txt.[0-9]{8}.[0-9]{6}\n"));
  EXPECT_EQ(Read_File("out/A.TXT"), "a");
}

TEST(Cabinet, RefusesNamesThatLeaveTheTargetAndDamagedData) {
  Write_File("in/UP/x", "some text");
  ASSERT_EQ(Job("in", Pack, kCabinet, "..\\good", {"UP\\x"}), 0);
  // Each name has four characters, like "UP\x": one climbs up, one names a drive and one starts at
  // a root.
  for (const char* name : {"..\\x", "C:\\x", "\\\\\\x"}) {
    Write_File("bad.cab", Read_File("good.cab"));
    Overwrite("bad.cab", "UP\\x", name);
    EXPECT_EQ(Job("out", Unpack, kCabinet, "..\\bad"), 1) << name;
  }
  std::string damaged = Read_File("good.cab");
  // The cabinet ends with the file's data, so one changed bit there no longer agrees with what was
  // packed.
  damaged.back() ^= 1;
  Write_File("bad.cab", damaged);
  EXPECT_EQ(Job("out", Unpack, kCabinet, "..\\bad"), 1);
  EXPECT_FALSE(fs::exists("x"));
  // The refusals are logged, and the log opens in whichever directory is current when the job
  // thread first writes to it, which may be the job's own.
  std::vector<fs::path> unpacked;
  for (const fs::directory_entry& entry : fs::directory_iterator("out")) {
    if (entry.path().filename() != "qz.log") unpacked.push_back(entry.path());
  }
  EXPECT_THAT(unpacked, testing::IsEmpty());
}

TEST(Gzip, AgreesWithTheCommandAndKeepsWhatIsDamaged) {
  const std::string text = Shell("seq 100000");
  Write_File("a.txt", text);
  Set_Modification_Time("a.txt", kSomeTime);
  ASSERT_EQ(Gzip_File("a.txt"), WinError::None);
  EXPECT_FALSE(fs::exists("a.txt"));
  // -N takes the name and time from the gzip header, so b.gz unpacks to a.txt, which shows that
  // both were stored.
  Shell("cp a.txt.gz b.gz && gzip -dN b.gz");
  EXPECT_EQ(Read_File("a.txt"), text);
  EXPECT_EQ(Modification_Time("a.txt"), kSomeTime);

  // twice.gz has two gzip members in a row, and unpacking must go on after the first. The first
  // 5,000 bytes alone are a member cut short: it must fail and leave both a.txt and the archive as
  // they were.
  Shell("gzip -c a.txt a.txt > twice.gz && head -c 5000 twice.gz > a.txt.gz");
  ASSERT_EQ(Gunzip_File("twice.gz"), WinError::None);
  EXPECT_EQ(Read_File("twice"), text + text);
  EXPECT_EQ(Gunzip_File("a.txt.gz"), WinError::InvalidData);
  EXPECT_EQ(Read_File("a.txt"), text);
  EXPECT_TRUE(fs::exists("a.txt.gz"));
}

}  // namespace
}  // namespace kiv::builder
