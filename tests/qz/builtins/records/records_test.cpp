/*
 * Tests the built-in functions that work on record files: questions about a file, sums and
 * extremes of a field, moving orders from one file to another, locating a value by key, and
 * loading XML into records. A case declares its files in a ProgramBuilder, fills them in Body rows
 * and compares the text that further rows print, with values joined by "|". Rows build on the
 * records and positions that earlier rows left, so their order matters. The aggregates run once
 * for each of two kinds of storage, and the order cases share the Transfers fixture.
 */
#include <gmock/gmock.h>

#include "builder/file_statements.h"
#include "support/calls/calls.h"

namespace kiv::builder {
namespace {

// Passes a view itself as an operand, a marker byte followed by its reference; the rows below also
// give a file by its handle or by its name as text.
Piece Of(const ViewHandle& view) { return Operands{U8(kViewMarker), view.Ref()}; }

TEST(RecordBuiltins, AnswerQuestionsAboutFiles) {
  test::Installation installation;
  ProgramBuilder program;
  const FileHandle book = program.MemoryFile("libro", {Int32("n")}, Key("n"));
  const FileHandle kinds =
      program.File(StorageKind::Keyed, "tipos", {{{Text("a", 2)}}, {{Text("b", 2)}}}, {Key("a")});
  // NombreFisico is expected to answer with the last directory and "tipos" in small letters,
  // though the name is set here with a capital.
  kinds.Def().externalName = Program_Path(installation / "Tipos");
  const Expr n = program.Variable(Int32("n"));
  test::Expect_Calls(
      installation, program,
      {
          {{Builtin(Fn::EstaAbierto, {book}), Builtin(Fn::NumeroRegistros, {book})}, "0|0"},
          {Body([&](Code& code) {
             code.Open(book);
             // The count goes past 32,767, the most that a signed 16-bit number holds. The keys
             // fall from -1 to -33,000, so the record written last is the first in key order, and
             // PosicionRegistro answers 1.
             code.For(n, 1, 33'000, [&] { code.Write(book, {-n}); });
             code.Open(kinds);
             // Makes the second view the type of the current record, so TipoRegistro answers 1
             // when asked about view 2 and 0 about view 1. NumeroRegistros still gives 0 for this
             // file, although it now holds a record.
             code.Write(kinds.View(2), {"b"});
             code.Read(kinds.View(2), First());
           }),
           ""},
          {{Builtin(Fn::EstaAbierto, {"libro"}), Builtin(Fn::EstaAbierto, {Of(book)})}, "1|1"},
          {{Builtin(Fn::NumeroRegistros, {book}), Builtin(Fn::NumeroRegistros, {kinds})},
           "33000|0"},
          {Builtin(Fn::PosicionRegistro, {Of(book)}), "1"},
          {Builtin(Fn::TipoRegistro, {Of(kinds.View(2)), Of(kinds.View(2))}), "1"},
          {Builtin(Fn::TipoRegistro, {Of(kinds.View(2)), Of(kinds.View(1))}), "0"},
          {Builtin(Fn::NombreFisico, {kinds}),
           installation.Directory().filename().string() + "\\tipos"},
          {Builtin(Fn::NombreFisico, {book}), ""},
          {Builtin(Fn::Sql, {"SELECT 1"}), "1"},
      });
}

class Aggregates : public testing::TestWithParam<StorageKind> {};

TEST_P(Aggregates, CoverAViewOrARangeAndLeaveItAsItWas) {
  ProgramBuilder program;
  const FileHandle sales = program.File(GetParam(), "ventas",
                                        {{{Text("dia", 2), Decimal("monto", 2, 1)}}}, {Key("dia")});
  sales.OpenAtStart();
  // The 0 asks for the whole file. The 1 in "sum" announces a range, given by two clauses with the
  // upper bound first.
  const auto whole = [&](Fn function) { return Builtin(function, {sales["monto"], U8(0)}); };
  const auto sum = [&](const char* from, const char* to) {
    return Builtin(Fn::Suma, {sales["monto"], U8(1), Clause(sales.Ref(), sales.Key().AtMost({to})),
                              Clause(sales.Ref(), sales.Key().AtLeast({from}))});
  };
  const Expr total = program.Variable(Decimal("total", 5, 1));
  // Prints tenths as a whole number, so one decimal shows without a decimal sign: 174.5 appears as
  // 1745.
  const auto shown = [&](const Expr& value) {
    return Body([=](Code& code) {
      code.Set(total, value);
      code.Print((total * 10).As(Int32("")));
    });
  };
  test::Expect_Calls(program,
                     {
                         {shown(whole(Fn::Suma)), "0"},
                         {Body([&](Code& code) {
                            // The sum is 90.5 - 3 + 80 + 7 = 174.5. From "15" to "35" just days 20
                            // and 30 count, -3 + 80 = 77. Between "22" and "25" there is no
                            // record, and the sum is 0.
                            code.Write(sales, {"10", 90.5});
                            code.Write(sales, {"20", -3});
                            code.Write(sales, {"30", 80});
                            code.Write(sales, {"40", 7});
                            // Makes day 10 the current record. Once its amount is set to 1, the
                            // highest is 80 and no longer 90.5, so the current field's value
                            // counts. The row after that shows the day, the changed amount and the
                            // next record, 20, all undisturbed by the aggregates.
                            code.Read(sales, First());
                          }),
                          ""},
                         {shown(whole(Fn::Suma)), "1745"},
                         {shown(whole(Fn::Mayor)), "905"},
                         {shown(whole(Fn::Menor)), "-30"},
                         {shown(sum("15", "35")), "770"},
                         {shown(sum("20", "20")), "-30"},
                         {shown(sum("22", "25")), "0"},
                         Given(sales["monto"], 1),
                         {shown(whole(Fn::Mayor)), "800"},
                         {{sales["dia"], sales["monto"] == 1, sales["dia"].In(Next())}, "10|1|20"},
                         {Builtin(Fn::Suma, {total, U8(0)}), Raises(3099)},
                     });
}

// The same rows must give the same answers whether the records are in a keyed file or in memory.
INSTANTIATE_TEST_SUITE_P(Kinds, Aggregates,
                         testing::Values(StorageKind::Keyed, StorageKind::Memory));

class Transfers : public testing::Test {
 protected:
  // Both files have the same fields, so one list of columns serves the orders and the records made
  // from them.
  static Items Fields() {
    return {Decimal("precio", 3, 1), Double("cantidad"),      Text("dueno", 4), Double("trozo"),
            Int16("numero"),         Decimal("contra", 3, 1), Text("copia", 4)};
  }

  Transfers() {
    book.OpenAtStart();
    taken.OpenAtStart();
  }

  // Each order lists its values in field order: price, quantity, owner, then piece size.
  Row Orders(const std::vector<Exprs>& orders) const {
    return {Body([=, this](Code& code) {
              for (const Exprs& order : orders) code.Write(book, order);
            }),
            ""};
  }

  // "YO" is compared with the owner field, which keeps the caller's own orders out. The fields of
  // "taken" at the end receive the piece's number, the price and a copy of the owner.
  Expr Transfer(const char* operation, double limit, double amount = 0) const {
    return Builtin(Fn::Traspaso, {Of(book), Of(taken), operation, limit, amount, book["cantidad"],
                                  book["precio"], "YO", book["dueno"], book["trozo"],
                                  taken["numero"], taken["contra"], book["dueno"], taken["copia"]});
  }

  // The call's result, then these fields of each record that it wrote.
  Body Showing(const Expr& call, const Exprs& fields) const {
    return [=, this](Code& code) {
      // Emptied first, so that the records printed after the result are those of this call alone.
      Empty_File(code, taken);
      code.Print(call);
      code.ForEachRecord(taken, [&] {
        for (const Expr& field : fields) code.Print(field);
      });
    };
  }

  Expr Whole(const char* field) const { return taken[field].As(Int32("")); }

  // Must stay above the two files: members are initialized in the order of their declaration, and
  // both files are made from the program.
  ProgramBuilder program;
  // Keyed by price, so orders are met from the lowest price up; duplicates let several orders
  // share one price.
  FileHandle book = program.MemoryFile("libro", Fields(), Key("precio").Duplicates());
  FileHandle taken = program.MemoryFile("tomadas", Fields());
};

TEST_F(Transfers, TakeOrdersUpToTheLimitInPieces) {
  // Limits 8, 9 and 9.5 take nothing. The answer is 0 below the lowest price and negative once the
  // limit reaches the caller's own order at 9. After these calls "book" still shows "C", the order
  // written last, so transfers do not move its current record.
  test::Expect_Calls(
      program,
      {
          {Transfer("Co", 10), "0"},
          Orders({{9, 5, "YO", 5}, {10, 25, "A", 10}, {10.5, 4, "B", 0}, {11, 0.9, "C", 0.3}}),
          {Showing(Transfer("Co", 10.5), {taken["dueno"]}), "2|A|B"},
          {Showing(Transfer("Mo", 10.5), {Whole("trozo"), taken["numero"], taken["copia"]}),
           "4|10|1|A|10|2|A|5|3|A|4|1|B"},
          {Showing(Transfer("MoS", 10), {taken["numero"], Whole("contra")}), "3|1|10|1|10|1|10"},
          {Transfer("Mo", 11), "7"},
          {Showing(Transfer("Uo", 11, 1000), {taken["dueno"]}), "1"},
          {{Transfer("Co", 8), Transfer("Co", 9), Transfer("Co", 9.5)}, "0|-1|-2"},
          {Builtin(Fn::Traspaso, {Of(book), Of(taken), "Co", 9, 0, book["cantidad"], book["precio"],
                                  AnsiText("\x01"), Of(book)}),
           "1"},
          {book["dueno"], "C"},
          {Transfer("X", 1), Raises(3080)},
          {Builtin(Fn::Traspaso, {Of(book), Of(book), "Co", 9, 0, taken["cantidad"]}),
           Raises(3139)},
      });
}

TEST_F(Transfers, TakeTheLevelsThatHoldAnAmount) {
  // Takes no arguments: it goes on from where the last Traspaso, or the last call of its own,
  // stopped.
  const Expr next = Builtin(Fn::TraspasoSiguiente);
  // Price 10 offers 30, as the caller's own 99 does not count. Price 11 offers B's 40 and, for C,
  // whose quantity is 0, its piece size of 20: 60 is enough for 50, so B and C are taken. The next
  // call finds D with exactly 50. E's 1 falls short, which turns the count negative, and after it
  // nothing is left. No price holds 500, so that answer is negative too.
  test::Expect_Calls(program, {
                                  Orders({{10, 30, "A"},
                                          {10, 99, "YO"},
                                          {11, 40, "B"},
                                          {11, 0, "C", 20},
                                          {12, 50, "D"},
                                          {13, 1, "E"}}),
                                  {Showing(Transfer("Co", 13, 50), {taken["dueno"]}), "2|B|C"},
                                  {Showing(next, {taken["dueno"]}), "1|D"},
                                  {Showing(next, {taken["dueno"]}), "-1|E"},
                                  {Showing(next, {taken["dueno"]}), "0"},
                                  {Showing(Transfer("Co", 13, 500), {taken["dueno"]}), "-2|A"},
                              });
}

TEST_F(Transfers, TakeListedOrdersWithTheirPricesReversed) {
  // Takes the orders whose owner is on the list "mesa" and writes their prices with the sign
  // changed. With "A" listed, -5 and 123 become 5 and -123, and B's order at 7 is passed over.
  const Expr listed = Builtin(Fn::TraspasoLista, {Of(book), Of(taken), "L", "mesa", book["dueno"],
                                                  book["precio"], taken["contra"]});
  const Expr owner = program.Variable(Text("quien", 4));
  test::Expect_Calls(program, {
                                  Orders({{-5, 1, "A"}, {7, 1, "B"}, {123, 1, "A"}}),
                                  Given(owner, "A"),
                                  {Body([&](Code& code) {
                                     code.Do(Builtin(Fn::ListaAumenta, {"mesa", owner}));
                                   }),
                                   ""},
                                  {Showing(listed, {Whole("contra")}), "2|5|-123"},
                              });
}

TEST_F(Transfers, LocateAValueInKeyOrder) {
  const auto find = [&](Fn function, int test, int value) {
    return Builtin(function, {value, U8(test), book["precio"]});
  };
  // By key the records are 1, 3, 5, whatever order they were written in. The answers fit tests 1
  // to 5 as equal to, at most, below, above and at least the value: 3 is found at position 2,
  // nothing is below 1, and the first record of at least 4 is at 3. Test 9 finds nothing.
  // UbicacionSiguiente gives 3 although the first record is also at least 0, so it does not search
  // from the start. A constant in place of the field raises an error.
  test::Expect_Calls(program, {
                                  Orders({{5}, {1}, {3}}),
                                  {{find(Fn::Ubicacion, 1, 3), find(Fn::Ubicacion, 2, 1),
                                    find(Fn::Ubicacion, 3, 1), find(Fn::Ubicacion, 4, 1),
                                    find(Fn::Ubicacion, 5, 4), find(Fn::Ubicacion, 9, 3)},
                                   "2|1|0|2|3|0"},
                                  {find(Fn::UbicacionSiguiente, 5, 0), "3"},
                                  {Builtin(Fn::Ubicacion, {1, U8(1), 1}), Raises(3081)},
                              });
}

// Prints "depth name=value number" for what the loader should write.
constexpr char kPeerWalk[] = R"(
from xml.dom import minidom
count = 0
def walk(nodes, depth):
    global count
    for node in nodes:
        children = [c for c in node.childNodes if c.nodeType != 3 or c.data.strip()]
        text = children.pop(0).data if children and children[0].nodeType == 3 else node.nodeValue or ''
        count += 1
        print(f'{depth} {node.nodeName[:10]}={text.strip()} {count}', end='|')
        for name, value in node.attributes.items() if node.attributes else ():
            print(f'0 {name}={value} {count}', end='|')
        walk(children, depth + 1)
walk([minidom.parse('doc.xml').documentElement], 1)
)";

TEST(CargarXml, WritesARecordForEachNodeAndAttribute) {
  test::Installation installation;
  // The text is in windows-1252, where F1 is "ñ" and 80 the euro sign, so loading has to convert
  // it. The literal is split after "Pe\xF1" because the "a" that follows is a hexadecimal digit
  // and would be read as part of the escape.
  test::Write_File(
      installation / "doc.xml",
      "<?xml version='1.0' encoding='windows-1252'?><!-- antes -->\n"
      "<cartera due\xF1o='Pe\xF1"
      "a' moneda='\x80'>\n <bono> uno &amp; <b>dos</b> tres </bono>\n"
      " <!-- nota --><instrumento_largo a='1'/><c><![CDATA[<x>]]></c><?orden ya?></cartera>");
  test::Write_File(installation / "dobles.xml", "<a><a/><b/></a>");
  // A second XML parser supplies the expected text. It cuts node names to ten characters, the
  // width of "nombre", so "instrumento_largo" becomes "instrument". -Xutf8 fixes the encoding of
  // its output.
  std::string expected = test::Run_Command({.program = "python3",
                                            .arguments = {"-Xutf8", "-c", kPeerWalk},
                                            .directory = installation.Directory()})
                             .output;
  // Ends the test if the script printed nothing useful; pop_back on an empty string would be
  // undefined. An attribute has level 0 and the number of its node.
  ASSERT_THAT(expected, testing::StartsWith("1 cartera= 1|0 dueño=Peña 1|"));
  // Drops the "|" after the last item, which the joined output of the rows does not have.
  expected.pop_back();

  ProgramBuilder program;
  const Items fields = {Text("nivel", 3), Text("nombre", 10), Text("valor", 20), Int32("numero")};
  const FileHandle nodes = program.MemoryFile("nodos", fields);
  // The key allows no duplicates, so the second "a" in dobles.xml cannot be written. The call
  // reports this with a text that contains "=519)", and still goes on to "b", which leaves two
  // records.
  const FileHandle unique = program.MemoryFile("unicos", fields, Key("nombre"));
  nodes.OpenAtStart();
  unique.OpenAtStart();
  const auto load = [](const char* path, const FileHandle& file) {
    return Builtin(Fn::CargarXml,
                   {path, file["nivel"], file["nombre"], file["valor"], file["numero"]});
  };
  test::Expect_Calls(
      installation, program,
      {
          {load("DOC.XML", nodes), ""},
          {load("falta.xml", nodes),
           "Could not load the xml file. Error: Line=0, PosLine=0, Description= The file could not "
           "be read"},
          {Body([&](Code& code) {
             // Runs after the failed load of falta.xml, so it also shows that the failure left the
             // records of doc.xml in place.
             code.ForEachRecord(nodes, [&] {
               code.Print(Builtin(Fn::Concatenar,
                                  {nodes["nivel"], " ", nodes["nombre"], "=", nodes["valor"], " ",
                                   Builtin(Fn::CadenaDeNumero, {nodes["numero"]})}));
             });
           }),
           expected},
          {{Builtin(Fn::Posicion, {load("dobles.xml", unique), "=519)"}) > 0,
            Builtin(Fn::NumeroRegistros, {unique})},
           "1|2"},
      });
}

}  // namespace
}  // namespace kiv::builder
