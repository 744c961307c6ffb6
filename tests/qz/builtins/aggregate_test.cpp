#include <gmock/gmock.h>

#include "builder/file_statements.h"
#include "support/calls/calls.h"

namespace kiv::builder {
namespace {

// A binary field holds each amount, but their sum may not fit it: a total that wrapped round would
// be a wrong amount that nothing shows.
TEST(Aggregates, RefuseASumThatABinaryFieldCannotHold) {
  ProgramBuilder program;
  const FileHandle book =
      program.MemoryFile("libro", {Int32("id"), Int16("corto"), Int32("largo")}, Key("id"));
  book.OpenAtStart();
  const auto sum = [&](const char* field) { return Builtin(Fn::Suma, {book[field], U8(0)}); };
  const auto writing = [&](const std::vector<Exprs>& records) {
    return Body([=](Code& code) {
      Empty_File(code, book);
      for (const Exprs& record : records) code.Write(book, record);
    });
  };
  test::Expect_Calls(
      program,
      {
          {writing({{1, 30'000, 2'000'000'000}, {2, 2'767, 147'483'647}}), ""},
          {{sum("corto"), sum("largo")}, "32767|2147483647"},
          {writing({{1, 30'000, 2'000'000'000}, {2, 30'000, 2'000'000'000}, {3, -5, -5}}), ""},
          {sum("corto"), Raises(3092)},
          {sum("largo"), Raises(3092)},
          {writing({{1, -30'000, -2'000'000'000}, {2, -2'768, -147'483'648}}), ""},
          {{sum("corto"), sum("largo")}, "-32768|-2147483648"},
          {writing({{1, -30'000, -2'000'000'000}, {2, -2'769, -147'483'649}}), ""},
          {sum("corto"), Raises(3092)},
          {sum("largo"), Raises(3092)},
          // On the way, the sum may pass the limit and come back.
          {writing({{1, 30'000, 0}, {2, 30'000, 0}, {3, -30'000, 0}}), ""},
          {sum("corto"), "30000"},
      });
}

// A range that ends at most at a key that no record reaches holds no record: its total is that of
// no record, not that of every record from its start to the end of the file.
TEST(Aggregates, OfARangeThatEndsBeforeEveryRecordAreThoseOfNoRecord) {
  ProgramBuilder program;
  const FileHandle sales =
      program.MemoryFile("ventas", {Text("dia", 2), Decimal("monto", 3, 1)}, Key("dia"));
  sales.OpenAtStart();
  const auto between = [&](Fn function, const char* from, const char* to) {
    return Builtin(function, {sales["monto"], U8(1), Clause(sales.Ref(), sales.Key().AtMost({to})),
                              Clause(sales.Ref(), sales.Key().AtLeast({from}))});
  };
  test::Expect_Calls(program, {
                                  {Body([&](Code& code) {
                                     code.Write(sales, {"10", 90.5});
                                     code.Write(sales, {"20", -3});
                                     code.Write(sales, {"30", 80});
                                     code.Write(sales, {"40", 7.7});
                                   }),
                                   ""},
                                  {{between(Fn::Suma, "00", "05"), between(Fn::Mayor, "00", "05"),
                                    between(Fn::Menor, "00", "05")},
                                   "0|0|0"},
                                  {{between(Fn::Suma, "00", "10"), between(Fn::Mayor, "00", "10"),
                                    between(Fn::Menor, "00", "10")},
                                   "90.5|90.5|90.5"},
                                  {{between(Fn::Suma, "35", "99"), between(Fn::Mayor, "35", "99"),
                                    between(Fn::Menor, "35", "99")},
                                   "7.7|7.7|7.7"},
                                  {{between(Fn::Suma, "00", "99"), between(Fn::Mayor, "00", "99"),
                                    between(Fn::Menor, "00", "99")},
                                   "175.2|90.5|-3"},
                              });
}

}  // namespace
}  // namespace kiv::builder
