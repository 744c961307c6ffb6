#include <gmock/gmock.h>

#include "qz/base/library_call.h"
#include "qz/base/start_configuration.h"
#include "qz/builtins/system_info/info_store.h"
#include "qz/builtins/system_info/remote_log.h"
#include "support/calls/calls.h"
#include "support/locations.h"

namespace kiv::builder {
namespace {

using testing::HasSubstr;
using testing::Not;

void Install_Module(const std::string& built, const fs::path& path) {
  fs::create_directories(fs::absolute(path).parent_path());
  fs::copy_file(test::Build_Directory() / "test-bin" / built, path);
}

TEST(RemoteLog, GetsEveryOperandOfAnEvent) {
  test::Installation installation;
  Install_Module("qlog_stub.so", installation / "qlog.so");
  ProgramBuilder program;
  const Expr nodes = program.Variable(Text("nodos", 4).Array(5));
  const Expr send =
      Builtin(Fn::EnviarLog, {"mesa", "Info", "datos", "yo", "tu", 1, 2, 3, "x", nodes, 4, "y"});
  test::Expect_Calls(
      installation, program,
      {
          Given(nodes[1], "CLI1"),
          Given(nodes[2], "CLI2"),
          {send, "0"},
          {Builtin(Fn::EnviarLog, {"mesa", "I", "datos", "", "", nodes[9]}), Raises(3100)},
      });
  const std::string events = test::Read_File(installation / "events.txt");
  EXPECT_THAT(events, testing::MatchesRegex(
                          "mesa I datos yo>tu 123x4y CLI1CLI2 [0-9]{8} [0-9]{6}\\.[0-9]{4}\n"));

  installation.Run(program, {.environment = {"QZ_USE_QLOG=N"}});
  EXPECT_EQ(test::Read_File(installation / "events.txt"), events);
}

TEST(RemoteLog, IsSwitchedOffByItsFirstFailure) {
  ProgramBuilder program;
  const Expr result = program.Variable(Int16("resultado"));
  const Body send = [&](Code& code) { code.Set(result, Builtin(Fn::EnviarLog, {"a", "b", "c"})); };
  test::Expect_Calls(
      program,
      {{send, Raises(6504)}, {result, "6504"}, Given(result, 7), {send, ""}, {result, "7"}});
}

TEST(RemoteLog, ReportsARefusedStartOnceAndThenItsStatus) {
  SysInfoTable status;
  EXPECT_EQ(Remote_Log_Send({}), RuntimeError::LibraryFunctionNotFound);
  EXPECT_EQ(SysInfo_Remote_Log(status), RuntimeError::LibraryFunctionNotFound);
  Start_Configuration().systemDirectory = ".\\";
  Install_Module("qlog_stub.so", "qlog.so");
  test::Write_File("refuse", "");
  EXPECT_EQ(Remote_Log_Send({}), RuntimeError::LogModuleNotStarted);
  EXPECT_EQ(Remote_Log_Send({}), RuntimeError::None);
  EXPECT_FALSE(fs::exists("events.txt"));
  fs::remove("refuse");
  EXPECT_EQ(Remote_Log_Send({}), RuntimeError::None);
  EXPECT_TRUE(fs::exists("events.txt"));

  ASSERT_EQ(SysInfo_Remote_Log(status), RuntimeError::None);
  EXPECT_EQ(status.Find("qlog_server_host")->value, "colector");
  EXPECT_EQ(status.Find("qlog_server_port")->value, "514");
  EXPECT_EQ(status.Find("qlog_ilog_total_thrflag")->value, "-1");
}

TEST(LibraryCall, SurvivesAFailedLoadAndFollowsTheProcedureName) {
  Install_Module("qlog_stub.so", "one.so");
  int number = 21;
  EXPECT_EQ(Call_Library_Proc_Cached(".\\one.dll", "Twice", &number), 42);
  EXPECT_EQ(Call_Library_Proc_Cached(".\\none.dll", "Twice", &number), std::nullopt);
  EXPECT_EQ(Call_Library_Proc_Cached(".\\one.dll", "system", &number), std::nullopt);
  EXPECT_EQ(Call_Library_Proc_Cached(".\\one.dll", "Twice", &number), 42);
}

TEST(Fpml, IsBuiltByTheModuleWhenThereIsOne) {
  const auto expect = [](test::Installation& installation, const std::string& outcome) {
    ProgramBuilder program;
    const MessageHandle trade = program.Message(40, {Text("isin", 4)});
    const Expr area = program.Variable(Text("area", 40));
    const Expr length = program.Variable(UInt32("largo"));
    test::Expect_Calls(
        installation, program,
        {Given(trade["isin"], "CL01"),
         {{Builtin(Fn::ObtenerFpml, {"swap", U16(40), area, length}), area, length}, outcome}});
  };
  test::Installation installation;
  expect(installation, Raises(6504) + "|1||0");
  Install_Module("tradexml.so", installation / "tradexml/tradexml.so");
  expect(installation, "1|swap<isin>CL01|14");
}

TEST(Solver, GetsTheAttributesThatHaveAValue) {
  ProgramBuilder program;
  program.Start([](Code& code) {
    code.Do(Builtin(Fn::Qsolver, {"insert", "PRECIO=", "100|", "VACIO", ""}));
  });
  const test::RunResult result = test::Run(program, {.trace = "ID"});
  EXPECT_THAT(result.log, testing::ContainsRegex("\"PRECIO\"[^\n]*\"100\""));
  EXPECT_THAT(result.log, Not(HasSubstr("VACIO")));
  EXPECT_THAT(result.log, testing::ContainsRegex("\"insert\"[^\n]*\"6504\""));
}

}  // namespace
}  // namespace kiv::builder
