#include <gmock/gmock.h>

#include "builder/file_statements.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// A sequential file keeps no index, so a read within a key set has no next record to find. A walk
// over a key group of one must end in the file's error, whatever record its buffer holds, rather
// than stay on that record or pass for a set without records.
TEST(SequentialKeySet, AWalkOverAKeyGroupOfASequentialFileEndsInTheFilesError) {
  for (const bool walkedBefore : {false, true}) {
    ProgramBuilder program;
    const FileHandle lines =
        program.File(StorageKind::Sequential, "lineas",
                     {ViewSpec{{Text("plaza", 1), Text("texto", 2)}}}, {Key("plaza").Duplicates()});
    const ViewHandle north = program.KeyGroup("norte", lines.Key(), {"N"});
    const Expr turns = program.Variable(Int32("vueltas"));
    program.Start([&](Code& code) {
      code.Open(lines);
      code.Write(lines, {"N", "a1"});
      code.Write(lines, {"S", "b1"});
      code.Write(lines, {"N", "a2"});
      if (walkedBefore) code.ForEachRecord(lines, [&] { code.Print(lines["texto"]); });
      code.Activate(north);
      code.ForEachRecord(north, [&] {
        code.Increment(turns);
        code.If(turns > 3, [&] {
          code.Print("endless");
          code.Break();
        });
        code.Print(lines["texto"]);
      });
      code.Print("after");
    });
    const test::RunResult result = test::Run(program);
    const std::vector<std::string> walked =
        walkedBefore ? std::vector<std::string>{"a1", "b1", "a2"} : std::vector<std::string>{};
    EXPECT_EQ(result.printed, walked) << result.log;
    EXPECT_THAT(result.loggedErrors, ElementsAre(HasSubstr("lineas"))) << walkedBefore;
  }
}

}  // namespace
}  // namespace kiv::builder
