// A day's work on a file: 200,000 accounts of 128 bytes, with a unique key and a key with
// duplicates. It adds them in scattered order, credits each by key, and logs the sum of the
// balances. bench/ledger.cob does the same.
#pragma once

#include "builder/builder.h"
#include "builder/file_statements.h"

namespace kiv::builder {

inline constexpr int kAccounts = 200'000;
inline constexpr int kAccountsPerBranch = 10;

// Primes, so that steps of either length reach every account once.
inline constexpr int kOpeningStride = 7919;
inline constexpr int kCreditingStride = 104'729;

inline void Write_Ledger(ProgramBuilder& program, StorageKind kind) {
  const FileHandle accounts =
      program.File(kind, "accounts",
                   {ViewSpec{{UnsignedDecimal("number", 10), UnsignedDecimal("branch", 6),
                              Decimal("balance", 13, 4), Text("holder", 93)}}},
                   {Key("number"), Key("branch").Duplicates()});
  const Expr step = program.Variable(Int32("step"));
  const Expr number = program.Variable(Int32("number"));
  const Expr total = program.Variable(Decimal("total", 13, 4));
  const Expr totalCharacters =
      program.Variable(Text("characters", total.Type().length).Over("total"));

  program.Start([&](Code& code) {
    const auto forEachAccount = [&](int stride, const Block& body) {
      code.Set(number, 0);
      code.For(step, 1, kAccounts, [&] {
        body();
        code.Set(number, (number + stride) % kAccounts);
      });
    };

    const bool onDisk = kind == StorageKind::Keyed;
    if (onDisk) Erase_File(code, accounts, [] {});  // there is none the first time
    code.Open(accounts);
    forEachAccount(kOpeningStride, [&] {
      const Expr branch = (number - number % kAccountsPerBranch) / kAccountsPerBranch;
      code.Write(accounts, {number, branch, 100, "holder"});
    });
    if (onDisk) {
      code.Close(accounts);
      code.Open(accounts);
    }

    forEachAccount(kCreditingStride, [&] {
      code.Read(accounts, accounts.Key().Equal({number}));
      code.Set(accounts["balance"], accounts["balance"] + Number("1.25"));
      code.Rewrite(accounts);
    });

    code.ForEachRecord(accounts, [&] { code.Set(total, total + accounts["balance"]); });
    code.Close(accounts);
    // A number is shown without its trailing zeros, so the total's own characters are logged.
    code.Print(totalCharacters);
  });
}

}  // namespace kiv::builder
