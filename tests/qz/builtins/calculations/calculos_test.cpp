#include <fmt/format.h>
#include <gmock/gmock.h>

#include <map>
#include <random>

#include "builder/file_statements.h"
#include "support/calls/calls.h"

namespace kiv::builder {
namespace {

class Calculos : public testing::Test {
 protected:
  Calculos() {
    orders.OpenAtStart();
    results.OpenAtStart();
  }

  Expr Configure(const char* kind, const Operands& more,
                 std::optional<ViewHandle> source = {}) const {
    return Builtin(Fn::Calculos, {"libro",
                                  "conf",
                                  kind,
                                  U8(kViewMarker),
                                  source.value_or(orders).Ref(),
                                  U8(kViewMarker),
                                  results.Ref(),
                                  "origen-precio=",
                                  orders["precio"],
                                  "o-monto",
                                  orders["monto"],
                                  "origen-monto_disp",
                                  orders["libre"],
                                  "origen-propietario",
                                  orders["dueno"],
                                  "destino-precio",
                                  results["precio"],
                                  "d-monto",
                                  results["monto"],
                                  "param-propietario",
                                  "YO",
                                  "asignar-7",
                                  results["plaza"],
                                  more});
  }
  Expr Book(const Operands& more = {}) const {
    return Configure("tob", {"asignar-A|B|C|D", results["fila"], "param-monto_max_1", 30,
                             "param-monto_max_2", 70, more});
  }
  static Expr Command(const char* word) { return Builtin(Fn::Calculos, {"libro", word}); }

  // Prints each row as "name:price/amount".
  void Show(Code& code) const {
    code.ForEachRecord(results, [&] {
      code.Print(Builtin(Fn::Concatenar,
                         {results["fila"], ":", Trimmed("precio"), "/", Trimmed("monto")}));
    });
  }
  Expr Trimmed(const char* field) const {
    return Builtin(Fn::JustificarIzquierda, {Builtin(Fn::Concatenar, {results[field]})});
  }

  Row After(const Body& change, std::string rows, int line = __builtin_LINE()) const {
    return {Body([=, this](Code& code) {
              change(code);
              Show(code);
            }),
            std::move(rows), __FILE__, line};
  }
  Body Doing(const Expr& call) const {
    return [=](Code& code) { code.Do(call); };
  }
  Body Adding(const Exprs& order) const {
    return [=, this](Code& code) { code.Write(orders, order); };
  }

  ProgramBuilder program;
  FileHandle orders = program.MemoryFile(
      "ordenes",
      {Int32("id"), Decimal("precio", 4, 2), Int32("monto"), Decimal("libre", 7), Text("dueno", 4)},
      Key(Descending("precio")).Duplicates(), Key("id"), Key("dueno").Duplicates());
  FileHandle results = program.MemoryFile(
      "resultados",
      {Text("fila", 5), Int16("plaza"), Decimal("precio", 4, 2), UnsignedDecimal("monto", 6)},
      Key("fila").Duplicates());
};

struct Order {
  int price, amount, available;
  bool isOwn;
};

std::string Recomputed(const std::map<int, Order>& orders) {
  if (orders.empty()) return "A:/|B:/|C:/|D:/";
  std::map<int, std::pair<int, int>, std::greater<>> levels;
  for (const auto& [id, order] : orders) {
    levels[order.price].first += order.isOwn ? 0 : order.amount;
    levels[order.price].second += order.isOwn ? 0 : order.available;
  }
  const auto row = [](double price, int amount) {
    return amount == 0 ? "/" : fmt::format("{:.2f}/{}", price, amount);
  };
  const auto [best, atBest] = *levels.begin();
  const auto average = [&, first = atBest.second](int threshold) {
    int filled = 0, reached = 0, value = 0;
    for (auto level = levels.begin(); level != levels.end() && reached <= threshold; ++level) {
      const int taken = std::min(level->second.second, threshold - filled);
      reached += level->second.second;
      filled += taken;
      value += taken * level->first;
    }
    return filled > first ? row(static_cast<double>(value) / filled, reached) : "/";
  };
  return fmt::format("A:{}|B:{}|C:{}|D:{}",
                     atBest.first == 0 ? fmt::format("{}.00/", best) : row(best, atBest.first),
                     row(best, atBest.second), average(30), average(70));
}

TEST_F(Calculos, ABookAlwaysEqualsOneRecomputedFromNothing) {
  std::mt19937 random(7);
  const auto below = [&](int limit) { return static_cast<int>(random() % limit); };
  std::map<int, Order> model;
  Rows rows = {After(Doing(Book()), Recomputed(model))};
  for (int step = 0; step < 300; ++step) {
    const int id = below(10);
    const bool exists = model.contains(id);
    const Locator record = orders.Key("id").Equal({id});
    if (exists && below(3) == 0) {
      model.erase(id);
      rows.push_back(
          After([=, this](Code& code) { code.Delete(orders, record); }, Recomputed(model)));
      continue;
    }
    Order order{100 + below(5), 20 + below(20), below(21), below(4) == 0};
    if (exists && below(3) == 0) (order = model[id]).isOwn ^= true;
    model[id] = order;
    const Exprs values = {id, order.price, order.amount, order.available,
                          order.isOwn ? "YO" : "OTRO"};
    const Body rewrite = [=, this](Code& code) {
      code.Read(orders, record);
      for (size_t field = 0; field < values.size(); ++field)
        code.Set(orders.Field(field + 1), values[field]);
      code.Rewrite(orders);
    };
    rows.push_back(After(exists ? rewrite : Adding(values), Recomputed(model)));
  }
  test::Expect_Calls(program, rows);
}

TEST_F(Calculos, AnExactBookPricesEachThresholdsOwnAmount) {
  test::Expect_Calls(program,
                     {
                         {Adding({1, 100, 20, 20, "X"}), ""},
                         After(Doing(Book({"param-monto_exacto", "S"})), "A:100.00/|C:/|D:/"),
                         After(Adding({2, 97, 40, 40, "X"}), "A:100.00/|C:99.00/30|D:/"),
                         After(Adding({3, 90, 10, 10, "X"}), "A:100.00/|C:99.00/30|D:96.86/70"),
                     });
}

TEST_F(Calculos, CommandsPauseRestartAndStopIt) {
  const Expr total = Configure("TOTAL", {"asignar-SUMA|", results["fila"]});
  test::Expect_Calls(
      program, {
                   {{Command("pause"), Command("otra")}, "1|0"},
                   {Adding({1, 1, 10}), ""},
                   After(Doing(total), "SUMA:0.00/10"),
                   {Command("PAUSE"), "0"},
                   After(Adding({2, 1, 5}), "SUMA:0.00/10"),
                   {Command("resume"), "0"},
                   After(Adding({3, 1, 1}), "SUMA:0.00/11"),
                   After(Doing(Command("start")), "SUMA:0.00/16"),
                   After(Adding({4, 1, 1'234'567}), Raises(1007) + "|SUMA:0.00/"),
                   After([&](Code& code) { Empty_File(code, orders); }, "SUMA:/"),
                   After(Adding({5, 1, 2}), "SUMA:0.00/2"),
                   // A new calculation of the name takes over the record, and its stale result.
                   {Command("pause"), "0"},
                   {Body([&](Code& code) { Empty_File(code, orders); }), ""},
                   After(Doing(total), "SUMA:/"),
                   After(Adding({6, 1, 3}), "SUMA:0.00/3"),
                   After(Doing(Command("stop")), "SUMA:/"),
                   After(Adding({7, 1, 3}), "SUMA:/"),
                   {Command("start"), "1"},
               });
}

// A record that it never heard of, because it was paused, cannot be updated, and it says so.
TEST_F(Calculos, ReportsTheUpdateOfARecordItDoesNotKnow) {
  const auto change = [&](int id, int amount) {
    return [=, this](Code& code) {
      code.Read(orders, orders.Key("id").Equal({id}));
      code.Set(orders["monto"], amount);
      code.Rewrite(orders);
    };
  };
  test::Expect_Calls(
      program, {
                   {Adding({1, 1, 10}), ""},
                   After(Doing(Configure("TOTAL", {"asignar-S|", results["fila"]})), "S:0.00/10"),
                   {Command("pause"), "0"},
                   {Adding({2, 1, 5}), ""},
                   {Command("resume"), "0"},
                   After(change(2, 7), Raises(3073) + "|S:0.00/10"),
                   After(change(1, 4), "S:0.00/4"),
               });
}

// A record that a rewrite brings into a group was never added, and so cannot be updated: that is
// reported as in a file view, and the total leaves it out.
TEST_F(Calculos, FollowsRecordsIntoAndOutOfAGroup) {
  const ViewHandle desk = program.KeyGroup("mesa", orders.Key("dueno"), {"MESA"});
  const auto giveTo = [&](int id, const char* owner) {
    return [=, this](Code& code) {
      code.Read(orders, orders.Key("id").Equal({id}));
      code.Set(orders["dueno"], owner);
      code.Rewrite(orders);
    };
  };
  test::Expect_Calls(
      program,
      {
          {Adding({1, 1, 10, 0, "MESA"}), ""},
          {Body([&](Code& code) { code.Activate(desk); }), ""},
          After(Doing(Configure("TOTAL", {"asignar-S|", results["fila"]}, desk)), "S:0.00/10"),
          After(Adding({2, 1, 5, 0, "OTRO"}), "S:0.00/10"),
          After(giveTo(2, "MESA"), Raises(3073) + "|S:0.00/10"),
          After(Adding({3, 1, 7, 0, "MESA"}), "S:0.00/17"),
          After(giveTo(3, "OTRO"), "S:0.00/10"),
      });
}

TEST_F(Calculos, WritesBinaryAndImpliedPointFieldsByTheirType) {
  const FileHandle typed = program.MemoryFile(
      "tipados",
      {Text("fila", 1), Decimal("precio", 4, 2).TypeFlags(kTypeImpliedPoint), Int32("monto")});
  typed.OpenAtStart();
  test::Expect_Calls(
      program, {
                   {Adding({1, 12.5, 70'000}), ""},
                   {Configure("TOB", {"asignar-A|", typed["fila"]}), Raises(3072) + "|2"},
                   {Builtin(Fn::Calculos,
                            {"t", "conf", "TOB", U8(kViewMarker), orders.Ref(), U8(kViewMarker),
                             typed.Ref(), "origen-precio", orders["precio"], "origen-monto",
                             orders["monto"], "destino-precio", typed["precio"], "destino-monto",
                             typed["monto"], "asignar-A|", typed["fila"]}),
                    "0"},
                   {{typed["precio"], typed["monto"]}, "12.5|70000"},
               });
}

TEST_F(Calculos, RefusesWhatItDoesNotKnow) {
  const FileHandle keyed = program.KeyedFile("disco", {Text("a", 1)}, Key("a"));
  test::Expect_Calls(
      program,
      {
          {Configure("MEDIA", {}), Raises(3072) + "|1"},
          {Configure("TOB", {"origen-Precio", orders["precio"]}), Raises(3072) + "|2"},
          {Configure("TOB", {"asignar-1|2|3|4|5|6|7|8|9", results["fila"]}), Raises(3072) + "|2"},
          {Configure("TOB", {}, keyed), Raises(527)},
          {Command("start"), "1"},
      });
}

}  // namespace
}  // namespace kiv::builder
