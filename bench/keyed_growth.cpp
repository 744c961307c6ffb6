// The statement "LEER" by key among 1,000,000 records against the same among 10,000.
#include "db/file_layer.h"
#include "qz/interpreter/lifecycle.h"
#include "qz/interpreter/record_files.h"
#include "qz/interpreter/run.h"
#include "qz/interpreter/statements/core_statements.h"
#include "support/figure.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

constexpr int kManyRecords = 1'000'000;
constexpr int kFewRecords = 10'000;
constexpr int kReads = 200'000;
constexpr int kStride = 104'729;  // a prime, which scatters the reads over the whole file
constexpr double kLimit = 3;

// Declares a file that the program fills as it starts, and answers the work of reading it.
bench::Work Scattered_Reads(ProgramBuilder& program, const std::string& name, int records) {
  const FileHandle file =
      program.KeyedFile(name, {Int32("number"), Text("holder", 124)}, Key("number"));
  const Expr step = program.Variable(Int32(name + "Step"));
  const Expr number = program.Variable(Int32(name + "Number"));
  program.Start([&](Code& code) {
    code.Open(file);
    code.For(step, 0, records - 1, [&] { code.Write(file, {step}); });
  });
  const CodeRef reads = program.Compile([&](Code& code) {
    code.Set(number, 0);
    code.For(step, 1, kReads, [&] {
      code.Set(number, (number + kStride) % records);
      code.Read(file, file.Key().Equal({number}));
    });
  });

  // Record n was the (n + 1)th to be added.
  const RecordPosition last{StorageKind::Keyed,
                            static_cast<uint32_t>(int64_t{kReads} * kStride % records + 1)};
  return [reads, last, fileNumber = file.Number()] {
    Read_Last(fileNumber, 1);
    Run_Code(reads);
    bench::Require(Position_Equals(fileNumber, 1, last), "every record is found");
  };
}

int Measure() {
  const test::PrivateUser user;
  const test::Installation installation;
  ProgramBuilder program;
  const bench::Work amongMany = Scattered_Reads(program, "many", kManyRecords);
  const bench::Work amongFew = Scattered_Reads(program, "few", kFewRecords);
  program.WriteTo(installation.Directory());

  test::Set_Variable("DDIR", installation.Directory().string());
  Install_Core_Statements();
  Install_Record_Files();
  Apply_Command_Line({program.Name()});
  bench::Require(Runtime_Startup() && !Failed(Flush_Files()), "the files are filled");
  const double ratio = bench::Ratio(amongMany, amongFew);
  Runtime_Shutdown();
  return bench::Report("keyed-growth", ratio, kLimit);
}

}  // namespace
}  // namespace kiv::builder

int main() { return kiv::builder::Measure(); }
