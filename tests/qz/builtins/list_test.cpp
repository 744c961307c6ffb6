#include <gmock/gmock.h>

#include <atomic>
#include <thread>

#include "qz/builtins/named_lists.h"
#include "support/calls/calls.h"

namespace kiv::builder {
namespace {

class ListBuiltins : public testing::Test {
 protected:
  static Row Fill(const char* name, const Exprs& values) {
    return {[=](Code& code) {
              for (const Expr& value : values) code.Do(Builtin(Fn::ListaAumenta, {name, value}));
            },
            ""};
  }

  Expr Value() const { return Builtin(Fn::ListaValor, {handle}); }
  Expr Index() const { return Builtin(Fn::ListaIndice, {handle}); }
  Expr Step() const { return Builtin(Fn::ListaSiguiente, {handle}); }

  // Prints `shown` at each element. All walks start at one statement, so they share one handle.
  Body Walk(const char* name, const char* word, const Exprs& shown) const {
    return [=, this](Code& code) {
      code.Call(start, {name, word});
      code.While(Step() == 1, [&] {
        for (const Expr& value : shown) code.Print(value);
      });
    };
  }
  Body Walk(const char* name, const char* word = "") const { return Walk(name, word, {Value()}); }

  ProgramBuilder program;
  const Expr handle = program.Variable(UInt32("iterador"));
  const ProcedureHandle start =
      program.Procedure("iniciar", {Text("lista", 20), Text("orden", 20)}, [this](Code& code) {
        code.Set(handle,
                 Builtin(Fn::ListaInicio, {code.Parameter("lista"), code.Parameter("orden")}));
      });
};

TEST_F(ListBuiltins, KeepValuesByPosition) {
  const auto at = [](int position) { return Builtin(Fn::ListaValorPos, {"l", position}); };
  test::Expect_Calls(
      program,
      {
          Fill("l", {"b", "d"}),
          {{Builtin(Fn::ListaAumenta, {"l", "a", 1}), Builtin(Fn::ListaAumenta, {"l", "c", 3}),
            Builtin(Fn::ListaAumenta, {"l", "e", 9})},
           "1|1|1"},
          {{at(3), at(2), at(4), at(0), at(6), at(-1)}, "c|b|d|e||"},
          {{at(3), Builtin(Fn::ListaRetira, {"l"}), at(3), Builtin(Fn::ListaRetira, {"l", 0})},
           "c|a|d|e"},
          {Builtin(Fn::ListaElemento, {"l", "clave", "valor"}), "0"},
          {Walk("l"), "b|c|d"},
          {Walk("l", "invertido"), "d|c|b"},
          {{Builtin(Fn::ListaRetira, {"L"}), Builtin(Fn::ListaElimina, {"L"})}, "|0"},
      });
}

TEST_F(ListBuiltins, MatchByPrefixAndSurviveRemovals) {
  const Expr padded = program.Variable(Text("fijo", 5));
  test::Expect_Calls(
      program,
      {
          Fill("l", {"ABC", "X", "AB", "", "Y", "ABD"}),
          {{Builtin(Fn::ListaContiene, {"l", "A"}), Builtin(Fn::ListaContiene, {"l", ""})}, "1|0"},
          Given(padded, "AB"),
          {Builtin(Fn::ListaEliminaElemento, {"l", padded, "sobra"}), "1"},
          {Walk("l", "", {Value(), Builtin(Fn::ListaEliminaElemento, {"l", "AB"})}),
           "ABC|1|X|0||0|Y|0"},
          {Walk("l", "INVERTIDO", {Builtin(Fn::ListaRetira, {"l", 0})}), "Y||X"},
          {Builtin(Fn::ListaInicio, {"l"}), "0"},
      });
}

TEST_F(ListBuiltins, SortValuesOfOneType) {
  test::Expect_Calls(
      program, {
                   Fill("l", {300, 66, -191}),
                   {Walk("l", "ASCENDENTE", {Builtin(Fn::CodigoAscii, {Value()})}), "65|66|44"},
                   {Builtin(Fn::ListaReinicio, {"l"}), "1"},
                   Fill("l", {"100", "9", "10"}),
                   {Walk("l", "ASCENDENTE"), "10|100|9"},
                   {Walk("l", "DESCENDENTE"), "9|100|10"},
                   Fill("n", {Number("10"), Number("-2.5"), Number("100"), Number("9")}),
                   {Walk("n", "ASCENDENTE"), "-2.5|9|10|100"},
                   Fill("n", {"0"}),
                   {Walk("n", "DESCENDENTE"), "-2.5|9|10|100|0"},
               });
}

TEST_F(ListBuiltins, KeepMapsInTheOrderOfTheirKeys) {
  const Expr padded = program.Variable(Text("fijo", 5));
  const auto set = [](const Expr& key, const char* value) {
    return Builtin(Fn::ListaElemento, {"m", key, value});
  };
  test::Expect_Calls(
      program,
      {
          Given(padded, "AB"),
          {{set("ñu", "3"), set("ABC", "70000"), set("AB", "1"), set(padded, "2")}, "1|1|1|2"},
          {Walk("m", "", {Index(), Value()}), "AB|2|ABC|70000|ñu|3"},
          {Walk("m", "INVERTIDO", {Index()}), "ñu|ABC|AB"},
          {{Builtin(Fn::ListaIndicePos, {"m", 2}), Builtin(Fn::ListaValorPos, {"m", 0})}, "ABC|3"},
          {{Builtin(Fn::ListaValorElemento, {"m", "AB"}),
            Builtin(Fn::ListaValorElemento, {"m", "A"})},
           "2|"},
          {{Builtin(Fn::ListaValorEntero, {"m", "ABC"}), Builtin(Fn::ListaValorEntero, {"m", "A"})},
           "4464|0"},
          {Walk("m", "", {Builtin(Fn::ListaEliminaElemento, {"m", Index()})}), "1|1|1"},
          {{Builtin(Fn::ListaInicio, {"c", "CONJUNTO"}), Builtin(Fn::ListaAumenta, {"c", "x"}),
            Builtin(Fn::ListaAumenta, {"c", "x"})},
           "0|1|0"},
          {{Builtin(Fn::ListaInicio, {"nueva", "INVERTIDO"}), Builtin(Fn::ListaElimina, {"nueva"})},
           "0|0"},
      });
}

TEST_F(ListBuiltins, HandlesBelongToTheirStatementAndTheirLatestList) {
  const Expr inner = program.Variable(UInt32("interno"));
  const auto begin = [&](const char* name) {
    return Row([=, this](Code& code) { code.Call(start, {name, ""}); }, "");
  };
  test::Expect_Calls(
      program,
      {
          Fill("a", {"1", "2"}),
          Fill("b", {"x", "y"}),
          begin("a"),
          Given(inner, Builtin(Fn::ListaInicio, {"a"})),
          {{Step(), Step(), Builtin(Fn::ListaSiguiente, {inner}), Value(),
            Builtin(Fn::ListaValor, {inner})},
           "1|1|1|2|1"},
          {{Step(), Step(), Value()}, "0|0|"},
          begin("b"),
          {{Builtin(Fn::ListaElimina, {"a"}), Builtin(Fn::ListaSiguiente, {inner}), Step(),
            Value()},
           "1|0|1|x"},
          {{Builtin(Fn::ListaReinicio, {"b"}), Builtin(Fn::ListaAumenta, {"b", "z"}), Step()},
           "1|1|0"},
      });
}

TEST(NamedLists, AnotherThreadReadsAMapThatComesAndGoes) {
  const std::string value(300, 'v');
  const std::string paddedKey("BOLSA\0\0\0", 8);
  std::atomic<int> found = 0;
  std::jthread reader([&](const std::stop_token& stop) {
    while (!stop.stop_requested()) {
      if (List_Get_Value("LCompID", paddedKey) == value.substr(0, 200)) ++found;
    }
  });
  for (int round = 0; round < 1000 || found == 0; ++round) {
    Find_Or_Create_List("LCompID", ListKind::Map).SetElement("BOLSA", value);
    std::this_thread::yield();
    EXPECT_TRUE(Delete_List("LCompID"));
  }
  EXPECT_EQ(List_Get_Value("LCompID", paddedKey), std::nullopt);
}

}  // namespace
}  // namespace kiv::builder
