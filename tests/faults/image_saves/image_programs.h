// Programs over the image of one persistent memory file of balances, as the tests of its saves run
// them: alone, on a failing disk, and two at a time.
#pragma once

#include <gmock/gmock.h>
#include <sys/wait.h>

#include <functional>
#include <memory>

#include "builder/builtins.h"
#include "builder/file_statements.h"
#include "faults/balances.h"
#include "support/failing_files/failing_files.h"
#include "support/programs/run.h"

namespace kiv::builder {

inline constexpr int kRecords = 300;
inline constexpr const char* kFolder = "persistentes_s";

// Programs over one persistent file of balances.
struct Balances : BalancesProgram {
  using BalancesProgram::BalancesProgram;

  Expr account = program.Variable(Int32("cuenta_n"));
  Expr last = Builtin(Fn::TextoUltimoError, {});

  // Adds the accounts from..to, held by `holder`.
  void Add(Code& code, int from, int to, std::string_view holder) {
    code.For(account, from, to, [&] { code.Write(file, {account, account * 3, holder}); });
  }
  void Count(Code& code) {
    code.Set(account, 0);
    code.ForEachRecord(file, [&] { code.Set(account, account + 1); });
    code.Print(account);
  }
  // Closes the file, and prints "CLOSE FAILED: " and the error when that fails.
  void CloseOrPrintError(Code& code) {
    code.Close(file, [&] { code.Print(Join({"CLOSE FAILED: ", last})); });
  }
  // The program opens the file, adds the accounts from..to, held by `holder`, and goes on with
  // `rest`.
  void StartAdding(int from, int to, std::string_view holder,
                   const std::function<void(Code&)>& rest) {
    program.Start([&](Code& code) {
      code.Open(file);
      Add(code, from, to, holder);
      rest(code);
    });
  }
};

// True once the program has stopped itself; false when it ended first.
inline bool Stopped(test::RunningProgram& program) {
  siginfo_t info{};
  if (waitid(P_PID, program.Handle().Id(), &info, WSTOPPED | WEXITED | WNOWAIT) != 0) return false;
  return info.si_code == CLD_STOPPED;
}

class ImageSaves : public testing::Test {
 protected:
  ImageSaves() {
    filling.program.Start([&](Code& code) {
      code.Open(filling.file);
      filling.Add(code, 1, kRecords, "primero");
      code.Close(filling.file);
    });
    counting.program.Start([&](Code& code) {
      code.Open(counting.file);
      counting.Count(code);
      code.Close(counting.file);
    });
  }

  fs::path Image() const { return installation / kFolder / "saldos"; }
  std::vector<std::string> Counted() { return installation.Run(counting.program).printed; }

  test::Installation installation;
  Balances filling{"llenar"};
  Balances counting{"contar"};
};

// Two programs over one image, each of which loaded it before the other saved.
class TwoPrograms : public ImageSaves {
 protected:
  // Opens the file, runs `change` and stops, until it is sent SIGCONT, then runs `resumed` and
  // closes the file. `disk` are settings of the failing-files library, as of a share.
  std::unique_ptr<test::RunningProgram> StartStopped(
      Balances& balances, const std::function<void(Code&)>& change,
      const std::vector<std::string>& disk = {},
      const std::function<void(Code&)>& resumed = [](Code&) {}) {
    const FileHandle pause = balances.program.SequentialFile("pausa", {Text("nada", 4)});
    balances.program.Start([&](Code& code) {
      code.Open(balances.file);
      change(code);
      code.Open(pause);
      resumed(code);
      balances.CloseOrPrintError(code);
      code.Print("closed");
    });
    auto running = installation.Start(
        balances.program, {.environment = test::Joined(test::Stopped_At_Open("pausa"), disk)});
    if (Stopped(*running)) return running;
    ADD_FAILURE() << "not stopped: " << running->Log();
    return nullptr;
  }

  // Runs to its end a program that opens the file, runs `change` and closes it.
  test::RunResult RunOther(const std::function<void(Balances&, Code&)>& change) {
    Balances other("otro");
    other.program.Start([&](Code& code) {
      code.Open(other.file);
      change(other, code);
      code.Close(other.file);
      code.Print("closed");
    });
    return installation.Run(other.program);
  }
};

}  // namespace kiv::builder
