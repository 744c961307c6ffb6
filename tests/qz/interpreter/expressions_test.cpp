/*
 * The tests build small programs out of arithmetic, comparison, assignment, array and text
 * statements, run them and compare what they print with expected lines. Most declare variables on
 * the fixture's program and emit their statements inside the callback given to Printed, so nothing
 * is computed until that program runs. Two tests build a program of their own and run it twice,
 * with and without a trace, because both ways through the arithmetic must agree. The last test
 * starts the program and then calls the composite text functions directly.
 */
#include "interpreter_fixture.h"
#include "qz/interpreter/evaluate.h"

namespace kiv::builder {
namespace {

using Expressions = Interpreter;

// Each case gets a new variable of the destination's type, so no result can be coloured by the one
// before it.
TEST_F(Expressions, ComputeInTheTypeThatOperandsAndDestinationChoose) {
  struct Case {
    Expr a;
    Opcode operation;
    Expr b;
    Item destination;
    std::string result;
  };
  // Operands as well as destination decide the outcome. The decimal 2.5 * 2 gives 5 in an Int32,
  // but the double 2.5 gives 4, as if cut to 2 first. Integers wrap: 32767 + 1 is -32768 in an
  // Int16. A remainder takes the sign of its dividend, so -7 and 3 give -1. Dates count in days,
  // with 29 February 2024 making the difference 2, and numbers added to times are seconds. Two
  // times may add up to more than a day: 23:00 plus 2:30 is 253000.
  const std::vector<Case> cases = {
      {2, Opcode::Divide, 3, Decimal("", 3, 2), "0.66"},
      {Number("1.0001"), Opcode::Multiply, Number("0.5"), Decimal("", 3, 4), "0.5001"},
      {Number("-7"), Opcode::Remainder, 3, Decimal("", 3), "-1"},
      {Number("29999999.9999"), Opcode::Remainder, 10000000, Decimal("", 8, 4), "9999999.9999"},
      {Number("1.5"), Opcode::Power, 2, Decimal("", 3, 2), "2.25"},
      {Number("2.5"), Opcode::Multiply, 2, Int32(""), "5"},
      {DoubleValue(2.5), Opcode::Multiply, 2, Int32(""), "4"},
      {32767, Opcode::Add, 1, Int16(""), "-32768"},
      {INT32_MIN, Opcode::Divide, -1, Int32(""), "-2147483648"},
      {3, Opcode::Power, 4, Int16(""), "81"},
      {DoubleValue(7.5), Opcode::Remainder, 2, Double(""), "1.500000000"},
      {DateValue("20240301"), Opcode::Subtract, DateValue("20240228"), Int16(""), "2"},
      {DateValue("20241231"), Opcode::Add, 1, Date(""), "20250101"},
      {TimeValue("103000"), Opcode::Add, 3600, Time(""), "113000"},
      {TimeValue("230000"), Opcode::Add, TimeValue("023000"), Time(""), "253000"},
  };
  // With this at 4, the product 1.0001 * 0.5 = 0.50005 is expected rounded up to 0.5001, whereas 2
  // / 3 into two decimals is cut to 0.66.
  program_.Header().decimalDigits = 4;
  // Filled inside the callback along with the statements, so both lists share one order. It may
  // only be compared once Printed has returned.
  Lines expected;
  const Lines printed = Printed([&](Code& code) {
    for (const Case& test : cases) {
      const Expr result = program_.Variable(test.destination);
      code.Emit(test.operation, {test.a, test.b, result});
      code.Print(result);
      expected.push_back(test.result);
    }
  });
  EXPECT_EQ(printed, expected);
}

TEST_F(Expressions, AFailedOperationLeavesItsDestinationAlone) {
  struct Case {
    Expr a;
    Opcode operation;
    Expr b;
    Item destination;
    Expr before;
    RuntimeError error;
  };
  // A zero divisor counts as zero in decimal form too. The product of the two eleven-digit numbers
  // needs 22 digits and the sum after it 19, both too many for 18. The literals 100 + 100 are
  // refused for a byte although 200 would fit in one. 109900 is no valid time because of its 99
  // minutes.
  const std::vector<Case> cases = {
      {1, Opcode::Divide, 0, Int16(""), "7", RuntimeError::DivisionByZero},
      {1, Opcode::Remainder, Number("0.0"), Decimal("", 3), "7", RuntimeError::DivisionByZero},
      {100, Opcode::Add, 100, Byte(""), "7", RuntimeError::ArithmeticOverflow},
      {Number("99999999999"), Opcode::Multiply, Number("99999999999"), Decimal("", 18), "7",
       RuntimeError::ArithmeticOverflow},
      {Number("999999999999999999"), Opcode::Add, 1, Decimal("", 18), "7",
       RuntimeError::ArithmeticOverflow},
      {"1", Opcode::Add, 1, Int16(""), "7", RuntimeError::IncomparableTypes},
      {DateValue("20240101"), Opcode::Add, DateValue("20240101"), Int16(""), "7",
       RuntimeError::InvalidDateOperator},
      {TimeValue("109900"), Opcode::Add, 1, Time(""), "000007", RuntimeError::TimeArithmeticFailed},
  };
  std::vector<testing::Matcher<const std::string&>> expected;
  const Lines printed = Printed([&](Code& code) {
    for (const Case& test : cases) {
      const Expr result = program_.Variable(test.destination);
      // The value must be in place before the attempt, or an untouched destination could not be
      // told from one that was overwritten.
      code.Set(result, test.before);
      Attempt(code, [&](Code& attempt) { attempt.Emit(test.operation, {test.a, test.b, result}); });
      // Printing the comparison instead of the value gives the same "1" for integers, decimals and
      // the time 000007.
      code.Print(result == 7);
      // Two lines per case: the reported error, then the proof that the 7 is still there.
      expected.insert(expected.end(), {Reported(test.error), "1"});
    }
  });
  EXPECT_THAT(printed, testing::ElementsAreArray(expected));
}

TEST_F(Expressions, ACutResultIsStoredWithAWarning) {
  const Expr small = program_.Variable(Decimal("corto", 3));
  const Expr byte = program_.Variable(Byte("byte"));
  const Lines printed = Printed([&](Code& code) {
    // 100005 does not fit three digits. The warning comes first, then the low digits 005 are
    // stored and print as 5.
    code.Emit(Opcode::Add, {Number("100000"), 5, small});
    code.Print(small);
    // After this statement the sum 200, which the failure test above sees refused for a byte, is
    // stored with no report at all.
    code.OnError(3092, 3092, 0);
    code.Emit(Opcode::Add, {100, 100, byte});
    code.Print(byte);
  });
  EXPECT_THAT(printed, ElementsAre(Reported(RuntimeError::NumberTruncated), "5", "200"));
}

// Integers of literals and plain variables take a short cut unless a trace is on; the trace shows
// the general way, so both must print the same.
TEST(IntegerArithmetic, GivesTheSameResultsWithATraceAsWithout) {
  ProgramBuilder program("enteros");
  // Hands over the two bytes of the number as they lie in memory, which makes the operand an Int16
  // instead of the type a plain int literal would get.
  const auto int16Literal = [](int16_t number) {
    return Expr::Literal(ValueType::Int16, {reinterpret_cast<const char*>(&number), sizeof number});
  };
  const Expr small = program.Variable(Byte("pequeno"));
  const Expr word = program.Variable(UInt16("palabra"));
  const Expr count = program.Variable(Int32("cuenta"));
  const Expr unsignedCount = program.Variable(UInt32("sin_signo"));
  struct Case {
    Expr a;
    Opcode operation;
    Expr b;
    Item destination;
  };
  // The variables hold 200 (small), 65535 (word) and 70000 (count) when these run; unsignedCount
  // is never set and counts as 0, so subtracting 1 wraps to 4294967295. Other wraps: 200 + 200 =
  // 400 leaves 144 in a byte, 1000 * 100 leaves -31072 in an Int16, and 70000 squared leaves
  // 605032704 in an Int32. For -5 minus word into an Int16, 65535 acts as -1 and the result is -4.
  const std::vector<Case> cases = {
      {small, Opcode::Add, 1, Int32("")},
      {small, Opcode::Add, small, Byte("")},
      {int16Literal(1000), Opcode::Multiply, 100, Int16("")},
      {count, Opcode::Add, 0, Int16("")},
      {2147483647, Opcode::Add, 1, Int32("")},
      {-7, Opcode::Remainder, 3, Int32("")},
      {-7, Opcode::Divide, 2, Int32("")},
      {unsignedCount, Opcode::Subtract, 1, UInt32("")},
      {2, Opcode::Power, -1, Int32("")},
      {-1, Opcode::Power, 3, Int32("")},
      {word, Opcode::Add, 1, UInt16("")},
      {count, Opcode::Multiply, count, Int32("")},
      {5, Opcode::Add, 1, Decimal("", 3)},
      {7, Opcode::Divide, 0, Int32("")},
      {100, Opcode::Add, 100, Byte("")},
      {int16Literal(-5), Opcode::Subtract, word, Int16("")},
      {int16Literal(-5), Opcode::Add, 0, Int32("")},
  };
  // Declared before the procedures that use them, one for each case and at the same index.
  std::vector<Expr> results;
  for (const Case& test : cases) results.push_back(program.Variable(test.destination));
  const auto attempt = program.Procedure("calculo", [&](Code& code) {
    for (size_t i = 0; i < cases.size(); ++i) {
      // A step that fails leaves this 9, which is what 7 / 0 and the literals 100 + 100 into a
      // byte print.
      code.Set(results[i], 9);
      // Each operation has a procedure to itself, so a failing one cannot keep the caller from
      // printing and going on. The index keeps the names apart.
      const auto one = program.Procedure("paso" + std::to_string(i), [&](Code& step) {
        step.Emit(cases[i].operation, {cases[i].a, cases[i].b, results[i]});
      });
      code.Call(one);
      code.Print(results[i]);
    }
  });
  // The operands get their values before the call, so every step reads the same ones in both runs.
  program.Start([&](Code& code) {
    code.Set(small, 200);
    code.Set(word, 65535);
    code.Set(count, 70000);
    code.Call(attempt);
  });

  const test::RunResult quick = test::Run(program);
  const test::RunResult traced = test::Run(program, {.trace = "S"});
  // Two runs that both stopped early could still equal each other, so the number of lines is
  // checked as well.
  EXPECT_EQ(quick.printed.size(), cases.size());
  EXPECT_EQ(quick.printed, traced.printed);
  EXPECT_EQ(quick.loggedErrors, traced.loggedErrors);
  EXPECT_THAT(quick.printed,
              ElementsAre("201", "144", "-31072", "4464", "-2147483648", "-1", "-3", "4294967295",
                          "0", "-1", "0", "605032704", "6", "9", "9", "-4", "-5"));
}

// Decimal operations on literals, plain variables and fields read their operands where they stand
// unless a trace is on; the traced run takes the general way, so both must store the same bytes.
// The fields and the variable are filled through texts laid over them, so that they hold every
// kind of numeric text: signs anywhere, blanks, too few decimals, too many digits, no digits.
TEST(DecimalArithmetic, GivesTheSameResultsWithATraceAsWithout) {
  ProgramBuilder program("importes");
  const Item balanceItem = Decimal("saldo", 13, 4);
  const Item shortItem = Decimal("corto", 3, 2);
  const Item unsignedItem = UnsignedDecimal("cantidad", 6);
  // Each text has the length of the number it lies over, so setting the text writes the number's
  // raw bytes and printing it shows them unformatted. "entero" has no such text and is printed as
  // a number.
  const FileHandle accounts = program.MemoryFile(
      "cuentas",
      {balanceItem, Text("saldo_texto", balanceItem.desc.length).Over("saldo"), shortItem,
       Text("corto_texto", shortItem.desc.length).Over("corto"), unsignedItem,
       Text("cantidad_texto", unsignedItem.desc.length).Over("cantidad"), Decimal("entero", 5)});
  const Expr balance = accounts["saldo"];
  const Expr balanceText = accounts["saldo_texto"];
  const Expr small = accounts["corto"];
  const Expr smallText = accounts["corto_texto"];
  const Expr quantity = accounts["cantidad"];
  const Expr quantityText = accounts["cantidad_texto"];
  const Expr whole = accounts["entero"];
  const Expr total = program.Variable(Decimal("total", 13, 4));
  // The same overlay for the plain variable, with its length taken from the variable's own type.
  const Expr totalText = program.Variable(Text("total_texto", total.Type().length).Over("total"));
  const Expr count = program.Variable(Int32("cuenta"));

  // Pads on the left to the length of a balance. Taking the larger of the two lengths first keeps
  // the unsigned subtraction from wrapping when a text is longer than the field; such a text is
  // returned unpadded.
  const auto aligned = [&](std::string text) {
    return std::string(std::max<size_t>(balanceItem.desc.length, text.size()) - text.size(), ' ') +
           text;
  };
  // The first entry is also the one whose results are checked by value at the end, so it has to
  // stay first. In the fourth, the minus replaces the first blank, which leaves blanks between
  // sign and digits.
  const std::vector<std::string> balances = {
      aligned("1234.5000"),
      aligned("-0.0001"),
      "",
      "-" + aligned("12.5000").substr(1),
      aligned("12.5000-"),
      aligned("12-.5000"),
      aligned("+12.5000"),
      "12.5000",
      aligned("9999999999999.9999"),
      aligned("-9999999999999.9999"),
      "abc",
      aligned("12.5"),
      aligned("12"),
      aligned(".5"),
      aligned("12."),
      aligned("0.0000"),
      aligned("99999999999999"),
      aligned("1.23456"),
  };
  // What is printed may differ from what is stored into: a destination with a text over it is
  // shown through that text, while whole and count are shown as themselves.
  struct Case {
    Expr a;
    Opcode operation;
    Expr b;
    Expr destination;
    Expr shown;
  };
  // Several cases store into one of their own operands, so the operand must be read completely
  // before the result is written. Others go to a narrower field, to an unsigned one or to an
  // integer, and one divides by zero.
  const std::vector<Case> cases = {
      {balance, Opcode::Add, Number("1.25"), balance, balanceText},
      {total, Opcode::Add, balance, total, totalText},
      {balance, Opcode::Subtract, Number("99999.99"), balance, balanceText},
      {balance, Opcode::Multiply, Number("1.5"), small, smallText},
      {balance, Opcode::Divide, 3, balance, balanceText},
      {balance, Opcode::Divide, Number("0.0"), total, totalText},
      {balance, Opcode::Remainder, 7, whole, whole},
      {balance, Opcode::Multiply, balance, balance, balanceText},
      {0, Opcode::Subtract, balance, quantity, quantityText},
      {balance, Opcode::Add, 1, count, count},
      {balance, Opcode::Subtract, balance, small, smallText},
      {small, Opcode::Power, 2, total, totalText},
      {quantity, Opcode::Add, small, balance, balanceText},
  };
  // Assignments into numeric texts take a short way too.
  struct Assignment {
    Expr source;
    Expr destination;
    Expr shown;
  };
  const std::vector<Assignment> assignments = {
      {balance, total, totalText},
      {balanceText, total, totalText},
      {balance, small, smallText},
      {balance, quantity, quantityText},
      {balanceText, balance, balanceText},
      {total, balance, balanceText},
      {balance, whole, whole},
      {Number("-1.5"), quantity, quantityText},
      {count, small, smallText},
  };
  // Nine assignments and thirteen operations make 22 steps for each of the 18 balances, or 396
  // printed lines.
  const size_t steps = cases.size() + assignments.size();
  const auto attempt = program.Procedure("calculo", [&](Code& code) {
    // Counts through both inner loops and all balances, so that no two procedures share a name.
    int step = 0;
    // Needed before every step, because many steps overwrite the balance or another operand that
    // the next one reads. It also gives a failed step a known value to print.
    const auto reset = [&](const std::string& raw) {
      code.Set(balanceText, raw);
      code.Set(totalText, aligned("100.0000"));
      code.Set(smallText, " -1.50");
      code.Set(quantityText, "     7");
      code.Set(whole, 3);
      code.Set(count, 9);
    };
    for (const std::string& raw : balances) {
      // Assignments come before the operations for each balance; the indexes checked at the end
      // depend on this order.
      for (const Assignment& test : assignments) {
        reset(raw);
        const auto one = program.Procedure("paso" + std::to_string(step++), [&](Code& body) {
          body.Set(test.destination, test.source);
        });
        code.Call(one);
        code.Print(test.shown);
      }
      for (const Case& test : cases) {
        reset(raw);
        const auto one = program.Procedure("paso" + std::to_string(step++), [&](Code& body) {
          body.Emit(test.operation, {test.a, test.b, test.destination});
        });
        code.Call(one);
        code.Print(test.shown);
      }
    }
  });
  program.Start([&](Code& code) {
    code.Open(accounts);
    code.Call(attempt);
    // A closed file's fields are refused either way.
    code.Close(accounts);
    // This adds one more line to the output. The last step had reset total to 100.0000 and stored
    // elsewhere, so a refused addition leaves that text to be printed.
    const auto closed = program.Procedure("cerrado", [&](Code& body) {
      body.Emit(Opcode::Add, {balance, 1, total});
    });
    code.Call(closed);
    code.Print(totalText);
  });

  const test::RunResult quick = test::Run(program);
  const test::RunResult traced = test::Run(program, {.trace = "S"});
  // An assertion that ends the test, since the lines below index into the output.
  ASSERT_EQ(quick.printed.size(), balances.size() * steps + 1);
  EXPECT_EQ(quick.printed, traced.printed);
  EXPECT_EQ(quick.loggedErrors, traced.loggedErrors);
  // Without this, two empty logs would pass as equal, though the division by zero must be logged.
  EXPECT_FALSE(quick.loggedErrors.empty());
  EXPECT_EQ(quick.printed[0], aligned("1234.5000"));
  // The first two operations, as the ledger does them.
  EXPECT_EQ(quick.printed[assignments.size()], aligned("1235.7500"));
  // The assignments take the first nine lines, so the operations start at index 9. There 1234.5 +
  // 1.25 gives 1235.75, and the reset total of 100 plus 1234.5 gives 1334.5.
  EXPECT_EQ(quick.printed[assignments.size() + 1], aligned("1334.5000"));
}

// The destination is the array without a subscript, and one statement reaches all its elements.
// Subscripts start at 1.
TEST_F(Expressions, AResultFillsEveryElementOfAWholeArray) {
  const Expr counts = program_.Variable(Int32("cuentas").Array(3));
  const Expr amounts = program_.Variable(Decimal("importes", 3, 2).Array(2));
  const Lines printed = Printed([&](Code& code) {
    code.Emit(Opcode::Add, {2, 3, counts});
    code.Emit(Opcode::Multiply, {Number("1.5"), 3, amounts});
    for (const int i : {1, 2, 3}) code.Print(counts[i]);
    for (const int i : {1, 2}) code.Print(amounts[i]);
  });
  EXPECT_THAT(printed, ElementsAre("5", "5", "5", "4.5", "4.5"));
}

TEST_F(Expressions, CompareAcrossTypes) {
  const Expr leftAligned = program_.Variable(Decimal("izquierda", 5, 1).DisplayFlags(kDisplayLeft));
  const Expr allOnes = program_.Variable(UInt16("sin_signo"));
  // Only built here and evaluated when printed, after the variables are set to 2.5 and 65535. 10 >
  // 5 holds as numbers but would fail as texts. 65535 and the Int16 -1 are equal because they
  // share the same 16 bits. A pattern must cover the whole text, so "A?" does not match "ABC".
  const Exprs truths = {Expr(10) > Number("5"),
                        Expr(123456) > Number("5"),
                        DoubleValue(1.239) != Number("1.23"),
                        Number("010.50") == Number("10.5"),
                        leftAligned + 1 == Number("3.5"),
                        leftAligned < 3,
                        allOnes == Int16Value(-1),
                        Expr("AB") < "ABC",
                        DateValue("20240229") >= DateValue("20240228"),
                        Like("ABC", "A?C"),
                        !Like("ABC", "A?"),
                        Choose(leftAligned > 9, "mucho", "poco") == "poco"};
  const Lines printed = Printed([&](Code& code) {
    code.Set(leftAligned, Number("2.5"));
    code.Set(allOnes, 65535);
    for (const Expr& truth : truths) code.Print(truth);
  });
  // Every truth prints as "1", so the place of a differing line tells which expression failed.
  EXPECT_EQ(printed, Lines(truths.size(), "1"));
}

TEST_F(Expressions, ShortCircuitsSkipWhatCannotMatter) {
  const Expr divisor = program_.Variable(Int32("divisor"));
  const Lines printed = Printed([&](Code& code) {
    // The passes have -1, 0 and 1. For 0, both right-hand sides would divide by zero; the expected
    // "0" and "1" without a report show that they were skipped. For -1, 6 / -1 is -6, so both
    // lines are "0".
    code.For(divisor, -1, 1, [&] {
      code.Print(divisor != 0 && 6 / divisor > 0);
      code.Print(divisor == 0 || 6 / divisor > 0);
    });
    code.Print(divisor == 0 && 1 / Expr(0) > 0);
    // The report of this statement is the last expected line: the text printed after it must not
    // appear.
    code.Emit(Opcode::AndTest, {0, U16(999)});
    code.Print("tras una etiqueta perdida");
  });
  EXPECT_THAT(printed, ElementsAre("0", "0", "0", "1", "1", "1", "0",
                                   Reported(RuntimeError::InvalidStatement)));
}

// "AB" is only the beginning of the listed "ABC" and must take the other branch.
TEST_F(Expressions, ACaseMatchesWholeValuesOnly) {
  const Lines printed = Printed([&](Code& code) {
    for (const char* selector : {"AB", "ABC"}) {
      code.IfAmong(
          selector, {"XY", "ABC"}, [&] { code.Print("sí"); }, [&] { code.Print("no"); });
    }
  });
  // The accented letter is expected as the single byte ED, its code in Windows-1252.
  EXPECT_THAT(printed, ElementsAre("no", "s\xED"));
}

TEST_F(Expressions, SubscriptsAndQualifiersReachTheirElement) {
  const Expr grid = program_.Variable(Int32("rejilla").Array({{1, 4}, {1, 5}}));
  // Elements lie row by row, four bytes each. Before [2][3] come one row of five and two more
  // elements, and 7 * 4 = 28.
  const Expr atByte28 = program_.Variable(Int32("celda").Over("rejilla", 28));
  const Expr codes = program_.Variable(Text("codigos", 4).Array(3));
  const Expr suffix = program_.Variable(Text("sufijo", 2).Over("codigos", 2));
  const Lines printed = Printed([&](Code& code) {
    code.Set(grid, 7);
    code.Set(grid[2][3], grid[4][5] + 1);
    code.Print(atByte28);
    code.Set(codes[3], "CL09");
    // The overlay starts two bytes into the first code, and as a qualifier it selects the same
    // bytes of the third: "09" out of "CL09".
    code.Print(codes[3].Part(suffix));
    // Four ways to miss: a subscript below the lower bound 1, a qualifier lying over a different
    // variable, an assignment between two literals, and a whole array where one value is printed.
    // The last report must name the array.
    Attempt(code, [&](Code& attempt) { attempt.Set(grid[0][1], 1); });
    Attempt(code, [&](Code& attempt) { attempt.Print(codes[1].Part(atByte28)); });
    Attempt(code, [&](Code& attempt) { attempt.Emit(Opcode::Assign, {1, 2}); });
    Attempt(code, [&](Code& attempt) { attempt.Print(grid); });
  });
  EXPECT_THAT(printed, ElementsAre("8", "09", Reported(RuntimeError::SubscriptOutOfBounds),
                                   Reported(RuntimeError::QualifierOutsideItem),
                                   Reported(RuntimeError::NoDataItem), HasSubstr("rejilla")));
}

TEST_F(Expressions, ArraysLoseDuplicatesAndChosenElements) {
  const Expr letters = program_.Variable(Text("letras", 1).Array(5));
  const Expr all = program_.Variable(Text("todas", 5).Over("letras"));
  const Lines printed = Printed([&](Code& code) {
    code.Set(all, "cacdb");
    // Leaves "cac b". Removing duplicates drops the second c and also the blank element, and the
    // expected "cba" shows that the order is not kept.
    code.Set(letters[4], "");
    code.RemoveDuplicates(letters);
    code.Print(all);
    code.Set(all, "abcde");
    // Elements 2 and 4 go, whichever order they are named in, and the others close up in order.
    code.RemoveElements(letters, {4, 2});
    code.Print(all);
    code.RemoveElements(letters, {6});
  });
  EXPECT_THAT(printed, ElementsAre("cba", "ace", Reported(RuntimeError::ElementOutOfBounds)));
}

TEST_F(Expressions, SubstitutionHasFourModes) {
  const Expr text = program_.Variable(Text("texto", 8));
  const Lines printed = Printed([&](Code& code) {
    // The text is set anew for each mode. All makes one pass and gives "ab-ab"; Repeatedly goes on
    // with its own results until no "ab" is left, giving "b-b".
    for (const Substitution mode : {Substitution::All, Substitution::Repeatedly,
                                    Substitution::FirstOnly, Substitution::LastOnly}) {
      code.Set(text, "aab-aab");
      code.Substitute(text, "ab", "b", mode);
      code.Print(text);
    }
    // The replacement contains what is searched for, so the text would grow for ever; the eight
    // characters of the variable end it. It starts from the "aab-ab" of the last mode.
    code.Substitute(text, "a", "aa", Substitution::Repeatedly);
    code.Print(text);
  });
  EXPECT_THAT(printed, ElementsAre("ab-ab", "b-b", "ab-aab", "aab-ab", "aaaaaaaa"));
}

TEST_F(Expressions, CompositeTextsJoinChooseAndSplit) {
  const Expr empty = program_.Variable(Text("vacio", 4));
  const Piece end = U8(kEndOfOperands);
  // The separator is added after the piece's own trailing blank, hence two blanks in the result.
  const CodeRef joined = program_.Assemble({U8(kTextPiece), ZeroTerminated("Sr. "), "Vega", end});
  // The variable is blank, so the piece after the alternative mark takes its place.
  const CodeRef fallback = program_.Assemble({empty, U8(kAlternativePiece), "nadie", end});
  // Texts before the marks form one side and those after them the other. The 1.5 comes back as
  // 1500, in thousandths.
  const CodeRef split = program_.Assemble({"A", 1, U8('>'), U8('='), 12, U8('<'), 1.5, "B", end});
  Start();
  EXPECT_EQ(Eval_Composite_Text(joined, " "), "Sr.  Vega");
  EXPECT_EQ(Eval_Composite_Text(fallback, " "), "nadie");
  EXPECT_EQ(Eval_Composite_Text_Ex(split, SplitSide::Before).value.text, "A1");
  EXPECT_THAT(Eval_Composite_Text_Ex(split, SplitSide::After).value,
              testing::FieldsAre("B", true, 12, 1500));
  // With no mark to split at, the side after it is empty.
  EXPECT_EQ(Eval_Composite_Text_Ex(program_.Assemble({"A", end}), SplitSide::After).value.text, "");
}

}  // namespace
}  // namespace kiv::builder
