// Archives that would fill the disk or write outside the target, unpacked by the real executable.
#include <zlib.h>

#include "faults/archives/unpacker.h"
#include "net/transfer/agent_fixture.h"
#include "platform/bytes.h"
#include "support/low_disk/low_disk.h"

namespace kiv::builder {
namespace {

using testing::IsEmpty;

constexpr bool kZip = true;
constexpr bool kCabinet = false;
constexpr uint64_t kMiB = 1 << 20;

constexpr uint32_t kLocalHeader = 0x04034b50;
constexpr uint32_t kCentralHeader = 0x02014b50;
constexpr uint32_t kDirectoryEnd = 0x06054b50;
constexpr uint16_t kDeflated = 8;
constexpr uint16_t kMadeOnUnix = (3 << 8) | 20;
constexpr uint32_t kLinkMode = 0120777;

std::string Shell(const std::string& line, const fs::path& directory) {
  const test::Outcome outcome =
      test::Run_Command({.program = "sh", .arguments = {"-c", line}, .directory = directory});
  EXPECT_EQ(outcome.exitCode, 0) << line << '\n' << outcome.output << outcome.errors;
  return outcome.output;
}

std::string Raw_Deflate(std::string_view bytes) {
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string packed(deflateBound(&stream, bytes.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(packed.data());
  stream.avail_out = static_cast<uInt>(packed.size());
  deflate(&stream, Z_FINISH);
  packed.resize(stream.total_out);
  deflateEnd(&stream);
  return packed;
}

// A ZIP file as a peer may send one. Each central entry names the member whose data it uses.
struct Entry {
  std::string name;
  size_t member = 0;
  bool isLink = false;
};

std::string Zip_Of(const std::vector<std::string>& contents, const std::vector<Entry>& entries) {
  ByteWriter zip;
  struct Stored {
    uint32_t offset, crc, packedSize, size;
  };
  std::vector<Stored> stored;
  for (size_t index = 0; index < contents.size(); ++index) {
    const std::string& content = contents[index];
    const std::string packed = Raw_Deflate(content);
    const std::string name = fmt::format("m{}", index);
    const Stored member{
        static_cast<uint32_t>(zip.Size()),
        static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(content.data()),
                                    static_cast<uInt>(content.size()))),
        static_cast<uint32_t>(packed.size()), static_cast<uint32_t>(content.size())};
    zip.U32(kLocalHeader).U16(20).U16(0).U16(kDeflated).U32(0).U32(member.crc);
    zip.U32(member.packedSize).U32(member.size).U16(name.size()).U16(0).Bytes(name).Bytes(packed);
    stored.push_back(member);
  }
  const size_t directory = zip.Size();
  for (const Entry& entry : entries) {
    const Stored& member = stored[entry.member];
    zip.U32(kCentralHeader).U16(kMadeOnUnix).U16(20).U16(0).U16(kDeflated).U32(0).U32(member.crc);
    zip.U32(member.packedSize).U32(member.size).U16(entry.name.size()).U16(0).U16(0).U16(0);
    zip.U16(0).U32(entry.isLink ? kLinkMode << 16 : 0).U32(member.offset).Bytes(entry.name);
  }
  const size_t directorySize = zip.Size() - directory;
  zip.U32(kDirectoryEnd).U16(0).U16(0).U16(entries.size()).U16(entries.size());
  zip.U32(directorySize).U32(directory).U16(0);
  return zip.Take();
}

// What the unpacking left behind in its directory, besides the installation's own files.
std::vector<std::string> Left_In(const fs::path& directory, const std::vector<std::string>& names) {
  std::vector<std::string> found;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (std::ranges::find(names, name) != names.end() || name.find(".tmp") != name.npos) {
      found.push_back(name);
    }
  }
  std::ranges::sort(found);
  return found;
}

class Unpacking : public testing::Test {
 protected:
  // What the program hears of the job: "bien" or "fallo".
  std::string Unpack(std::string_view archive, bool isZip, test::RunOptions options = {}) {
    ProgramBuilder program;
    Build_Unpacker(program, archive, isZip);
    // Unless the test gives it a disk of its own, what else the machine writes meanwhile cannot
    // leave it too little room.
    options.environment = test::With_Roomy_Disk(std::move(options.environment));
    last = installation.Run(program, options);
    EXPECT_EQ(last.exitCode, 0) << last.errors;
    return last.printed.empty() ? "" : last.printed.front();
  }

  std::string Log() const { return last.log + Read_File(installation / "qz.log"); }

  test::Installation installation;
  test::RunResult last;
};

TEST_F(Unpacking, AZipWhoseEntriesShareOneMembersBytesIsRefusedAsDamaged) {
  std::vector<Entry> entries;
  for (int index = 0; index < 400; ++index) entries.push_back({fmt::format("f{:03}", index)});
  const std::string bomb = Zip_Of({std::string(kMiB, '\0')}, entries);
  ASSERT_LT(bomb.size(), 30'000);
  // Bytes after the end record, which the unpacking reads past, hide nothing.
  for (const std::string& archive : {bomb, bomb + "padding"}) {
    SCOPED_TRACE(archive.size());
    Write_File(installation / "paquetes/bomba.zip", archive);
    EXPECT_EQ(Unpack("paquetes\\bomba", kZip), "fallo");
    EXPECT_THAT(Log(), HasSubstr("overlapped components"));
    EXPECT_THAT(Left_In(installation.Directory(), {"f000", "f001", "f399"}), IsEmpty());
  }

  // Members that follow one another are sound, and so are entries that name them in any order.
  Write_File(installation / "paquetes/bien.zip",
             Zip_Of({"uno", "dos"}, {{"dos.txt", 1}, {"a/uno.txt", 0}}));
  EXPECT_EQ(Unpack("paquetes\\bien", kZip), "bien");
  EXPECT_EQ(Read_File(installation / "a/uno.txt") + Read_File(installation / "dos.txt"), "unodos");

  // So are the other forms that zip writes: 64-bit fields, a member streamed with its sizes behind
  // it, and a comment at the end.
  Shell(
      "printf tres > tres.txt && printf cuatro | zip -qfz ../paquetes/z64.zip tres.txt - && "
      "echo nota | zip -qz ../paquetes/z64.zip && rm tres.txt",
      installation / "a");
  EXPECT_EQ(Unpack("paquetes\\z64", kZip), "bien") << Log();
  EXPECT_EQ(Read_File(installation / "tres.txt") + Read_File(installation / "-"), "trescuatro");
}

// Each unpack takes the first member, and stops in the second, which does not fit.
TEST_F(Unpacking, StopsBeforeTheDiskIsLeftWithLessThanATenthFree) {
  const fs::path sources = installation / "fuentes";
  Write_File(sources / "a.txt", "primero");
  Write_File(sources / "grande.bin", std::string(4 * kMiB, '\0'));
  Write_File(sources / "z.txt", "ultimo");
  fs::create_directory(installation / "paquetes");
  Shell(
      "zip -q ../paquetes/x.zip a.txt grande.bin z.txt && "
      "gcab -cz ../paquetes/x.cab a.txt grande.bin z.txt",
      sources);
  fs::remove_all(sources);
  ASSERT_TRUE(fs::exists(installation / "paquetes/x.cab"));
  const std::vector<std::string> members = {"a.txt", "grande.bin", "z.txt"};

  for (const bool isZip : {kZip, kCabinet}) {
    SCOPED_TRACE(isZip ? "zip" : "cabinet");
    for (const std::string& name : members) fs::remove(installation / name);
    const test::RunOptions lowDisk = {
        .environment = test::Disk_With_Room_For(2 * kMiB, installation.Directory())};
    EXPECT_EQ(Unpack("paquetes\\x", isZip, lowDisk), "fallo");
    EXPECT_THAT(Left_In(installation.Directory(), members), ElementsAre("a.txt"));
    EXPECT_THAT(Log(), HasSubstr(isZip ? "grande.bin was not extracted: the disk would be left"
                                       : "Error 112 unpacking the file"));
    EXPECT_EQ(Unpack("paquetes\\x", isZip), "bien");
    EXPECT_EQ(Left_In(installation.Directory(), members), members);
  }
}

// The library unpacks a whole member into memory, so a cabinet is judged by the size that each
// member declares: one that says it holds 64 MiB, with 64 KiB behind it, is refused before any of
// it is unpacked, as the member that the disk cannot take.
TEST_F(Unpacking, RefusesACabinetMemberByTheSizeItDeclares) {
  const fs::path sources = installation / "fuentes";
  Write_File(sources / "a.txt", "primero");
  Write_File(sources / "grande.bin", std::string(64 * 1024, 'x'));
  Write_File(sources / "z.txt", "ultimo");
  fs::create_directory(installation / "paquetes");
  Shell("gcab -cz ../paquetes/x.cab a.txt grande.bin z.txt", sources);
  fs::remove_all(sources);
  std::string cabinet = Read_File(installation / "paquetes/x.cab");
  // A file entry is its size, its place, folder, date, time and attributes, then its name.
  const size_t entry = cabinet.find(std::string("grande.bin", sizeof("grande.bin"))) - 16;
  cabinet.replace(entry, 4, ByteWriter().U32(64 * kMiB).Take());
  Write_File(installation / "paquetes/x.cab", cabinet);

  const std::vector<std::string> members = {"a.txt", "grande.bin", "z.txt"};
  EXPECT_EQ(Unpack("paquetes\\x", kCabinet,
                   {.environment = test::Disk_With_Room_For(2 * kMiB, installation.Directory())}),
            "fallo");
  EXPECT_THAT(Left_In(installation.Directory(), members), ElementsAre("a.txt"));
  EXPECT_THAT(Log(), HasSubstr("File grande.bin in cabinet paquetes\\x.cab is not extracted. The "
                               "disk would be left with less than a tenth free."));
  EXPECT_THAT(Log(), HasSubstr("Error 112 unpacking the file"));
}

TEST_F(Unpacking, RefusesEveryWayOutOfTheTarget) {
  const fs::path outside = installation.Directory().parent_path();
  fs::create_symlink("..", installation / "salida");
  const std::vector<Entry> ways = {{"../uno", 1},
                                   {"..\\dos", 1},
                                   {(outside / "tres").string(), 1},
                                   {"salida/cuatro", 1},
                                   {"arriba", 1, true}};
  for (const Entry& way : ways) {
    SCOPED_TRACE(way.name);
    fs::remove(installation / "bueno.txt");
    Write_File(installation / "paquetes/fuga.zip", Zip_Of({"fuera", ".."}, {{"bueno.txt"}, way}));
    EXPECT_EQ(Unpack("paquetes\\fuga", kZip), "fallo");
    EXPECT_EQ(Read_File(installation / "bueno.txt"), "fuera");
  }
  EXPECT_FALSE(fs::exists(installation / "arriba"));

  const fs::path sources = installation / "fuentes";
  Write_File(sources / "UP/x", "texto");
  fs::create_directories(installation / "paquetes");
  Shell("gcab -c ../paquetes/fuga.cab UP/x", sources);
  const std::string good = Read_File(installation / "paquetes/fuga.cab");
  for (const std::string name : {"..\\x", "../x", "C:\\x", "\\\\\\x"}) {
    SCOPED_TRACE(name);
    std::string bad = good;
    bad.replace(bad.find("UP\\x"), 4, name);
    Write_File(installation / "paquetes/fuga.cab", bad);
    EXPECT_EQ(Unpack("paquetes\\fuga", kCabinet), "fallo");
  }
  EXPECT_THAT(Left_In(outside, {"uno", "dos", "..\\dos", "tres", "cuatro", "x"}), IsEmpty());
}

using PackedDownload = AgentFixture;

TEST_F(PackedDownload, StopsBeforeTheDiskIsLeftWithLessThanATenthFree) {
  const test::Nginx server;
  Publish_Packed(server / "mta/docs/grande.txt", std::string(4 * kMiB, 'x'));
  options.environment = test::Disk_With_Room_For(2 * kMiB, installation.Directory());
  EXPECT_THAT(
      Events(To(server.Port()), 1,
             [](Code& code) { Download(code, "grande.txt.gz", "docs", {.decompress = 1}); }),
      ElementsAre("107"))
      << last.log;
  EXPECT_FALSE(fs::exists(installation / "grande.txt"));
  for (const fs::directory_entry& entry : fs::directory_iterator(installation.Directory())) {
    EXPECT_THAT(entry.path().filename().string(), Not(HasSubstr(".tmp")));
  }
}

}  // namespace
}  // namespace kiv::builder
