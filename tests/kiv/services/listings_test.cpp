// What programs are told about the machine.
#include <gmock/gmock.h>
#include <unistd.h>

#include "qz/builtins/system_info/performance_section.h"
#include "qz/builtins/system_info/printers.h"
#include "support/calls/calls.h"
#include "support/servers/certificate_authority.h"
#include "support/servers/x_desktop.h"

namespace kiv::builder {
namespace {

using testing::Contains;
using testing::HasSubstr;

// Checks what programs receive when they ask about the machine, both through whole program runs
// and by calling the code that builds the rows. Section produces pieces of info.xml; Ask writes
// that file, runs a program making one request and returns what it printed and traced. The printer
// and performance tests fill a SysInfoTable themselves and read it through Value_Of. The
// performance test feeds its monitor invented proc and sys files under a temporary root, so its
// figures are exact. The last test makes a chain of listing calls on one memory file, where
// earlier records decide the outcome of later calls.
std::string Section(std::string_view id, std::initializer_list<std::string_view> names) {
  std::string xml = fmt::format("<information-element name='{}'>", id);
  for (const std::string_view name : names)
    xml += fmt::format("<field><code>{}</code></field>", name);
  return xml + "</information-element>";
}

// The rows that the request writes, as "name:kind=value".
test::RunResult Ask(const char* request, test::RunOptions options = {}) {
  test::Installation installation;
  test::Write_File(
      installation / "info.xml",
      "<information>" +
          Section("datetime", {"dt_gtm_in_seconds", "dt_gtm_hour", "dt_cur_time_zone_name"}) +
          Section("monitor", {"mon_number_monitors"}) +
          Section("mouse", {"mou_mouse_present", "mou_trails", "mou_threshold", "mou_acceleration",
                            "mou_speed"}) +
          Section("keyboard", {"kb_menu_keys_underlined"}) +
          Section("display", {"dp_fade_effect", "dp_drop_shadow_effect", "dp_cursor_has_shadow"}) +
          Section("systeminformation",
                  {"si_page_size", "si_language_current_user", "si_system_dir"}) +
          Section("tcpip", {"tcp_ip_addr1", "tcp_subnet_mask1", "tcp_adapter_dhcp_server1"}) +
          Section("memory", {"mem_free_extended_mem", "mem_exe_process_running_now"}) +
          Section("harddisk", {"hd_drive1"}) +
          Section("environmentvariables", {"ev_environment_variables"}) +
          Section("internetexplorer", {"ie_version"}) + Section("qlog", {"qlog_status"}) +
          Section("pcm", {"pcm_percentage_cpu_currently_use_by_process"}) + "</information>");
  ProgramBuilder program;
  const auto rows = program.MemoryFile(
      "datos", {Text("nombre", 50), Text("valor", 900), Text("tipo", 1)}, Key("nombre"));
  program.Start([&](Code& code) {
    code.Open(rows);
    // The answer of the function is printed before the loop, so it is the first element of the
    // printed lines and the rows come after it.
    code.Print(Builtin(Fn::PedirInformacion,
                       {"info.xml", request, rows["nombre"], rows["valor"], rows["tipo"]}));
    code.ForEachRecord(rows, [&] {
      code.Print(Join({rows["nombre"], ":", rows["tipo"], "=", rows["valor"]}));
    });
  });
  // The zone name and locale are fixed here because expected values depend on them: CLT4 is four
  // hours behind UTC, hence hour 4 and 4 * 3600 = 14400 seconds, and pt_BR makes the user's
  // language Portuguese.
  options.environment.insert(options.environment.end(), {"TZ=CLT4", "LC_ALL=pt_BR.UTF-8"});
  return installation.Run(program, options);
}

// A request is a section id, optionally followed by a colon and field names separated by
// semicolons. ElementsAre compares the whole output, so it also shows that the unknown name "otro"
// adds no row and that the other datetime fields are left out. A section without rows and an
// unknown section both answer 0.
TEST(SystemInformation, OneSectionGivesTheValuesAskedFor) {
  EXPECT_THAT(Ask("datetime:dt_gtm_hour;otro").printed,
              testing::ElementsAre("1", "dt_gtm_hour:n=4"));
  EXPECT_THAT(Ask("qlog").printed, testing::ElementsAre("0"));
  EXPECT_THAT(Ask("desconocida").printed, testing::ElementsAre("0"));
  EXPECT_THAT(Ask("monitor", {.windows = true}).printed,
              testing::ElementsAre("1", "mon_number_monitors:n=1"));
  EXPECT_THAT(Ask("mouse:mou_trails", {.windows = true}).printed,
              testing::ElementsAre("1", "mou_trails:a=Disable"));
  EXPECT_THAT(Ask("*", {.windows = true}).printed, Contains("dp_fade_effect:a=Disabled"));
}

// The server's own pointer control, untouched: twice as far past four pixels.
TEST(SystemInformation, AnXServerTellsThePointerAndTheShadows) {
  const test::XDesktop desktop;
  EXPECT_THAT(Ask("*", {.environment = {desktop.Setting()}}).printed,
              testing::IsSupersetOf<std::string>(
                  {"mou_threshold:a=4 and 0", "mou_acceleration:n=1", "mou_speed:n=14",
                   "dp_drop_shadow_effect:a=Disabled", "dp_fade_effect:a=Disabled"}));
  // A second run is needed because the first was made without a trace. The cursor's shadow must
  // appear there as an error and not as a value, while the pointer speed must cause no error.
  const test::RunResult traced = Ask("*", {.environment = {desktop.Setting()}, .trace = "D"});
  EXPECT_THAT(traced.log, testing::Not(HasSubstr("cursor_has_shadow:")));
  EXPECT_THAT(traced.log, HasSubstr("PI-dp. Error to get information about the cursor has a "
                                    "shadow around it."));
  EXPECT_THAT(traced.log, testing::Not(HasSubstr("mouse speed")));
}

// The folder differs between distributions, so it is checked by looking for the C library in it.
// The path is what follows the equals sign, and the size is asserted first because printed[1] is
// read afterwards.
TEST(SystemInformation, TheSystemFolderHoldsTheCLibrary) {
  const auto printed = Ask("systeminformation:si_system_dir").printed;
  ASSERT_EQ(printed.size(), 2U);
  const std::string folder = printed[1].substr(printed[1].find('=') + 1);
  EXPECT_TRUE(printed[1].starts_with("si_system_dir:a=/")) << printed[1];
  EXPECT_TRUE(std::filesystem::exists(folder + "/libc.so.6")) << folder;
}

// Only rows with predictable values are listed, and IsSupersetOf lets the machine add others. The
// run has no windows, so the monitor section reports errors in the trace, yet the rows of the
// other sections still arrive.
TEST(SystemInformation, ASectionThatFailsCostsNoOther) {
  EXPECT_THAT(Ask("*").printed,
              testing::IsSupersetOf<std::string>(
                  {"13", "dt_gtm_in_seconds:n=14400", "dt_cur_time_zone_name:a=CLT",
                   "tcp_ip_addr1:a=127.0.0.1", "tcp_subnet_mask1:a=255.0.0.0",
                   "si_language_current_user:a=Portuguese",
                   fmt::format("si_page_size:n={}", getpagesize()), "hd_drive1:a=\\"}));
  const test::RunResult result = Ask("*", {.trace = "D"});
  EXPECT_THAT(result.log,
              HasSubstr("PI-mon. It is possible that some sub-id of monitor id has errors."));
  EXPECT_THAT(result.log, HasSubstr("PI-all. It is possible that some id has errors."));
}

// A missing row reads as "none", which lets the tests compare absence in the same way as a value.
std::string Value_Of(const SysInfoTable& table, std::string_view name) {
  const SysInfoRecord* row = table.Find(name);
  return row != nullptr ? row->value : "none";
}

// The printer at index i takes row 2 * i + 1, so the default printer at index 2 is found under
// number 5 and number 2 stays empty. Two hundred printers with long names show that the table does
// not stop at a small count.
TEST(SystemInformation, AnyNumberOfPrintersTakeTheOddRows) {
  std::vector<InstalledPrinter> printers(200, {.name = std::string(100, 'p')});
  printers[2] = {.name = "tercera", .isDefault = true};
  SysInfoTable table;
  Add_Printer_Rows(table, printers);
  EXPECT_EQ(Value_Of(table, "pr_total_number_printers"), "200");
  EXPECT_EQ(Value_Of(table, "pr_printer_name5"), "tercera");
  EXPECT_EQ(Value_Of(table, "pr_printer_type5"), "Default printer");
  EXPECT_EQ(Value_Of(table, "pr_printer_name2"), "none");
}

TEST(PerformanceMonitor, ReportsTheRoundsSinceTheLastReportOverAWindowOfTwenty) {
  const test::TempDirectory root;
  PerfMonitor monitor(root.Path());
  // The root is still empty, so there are no counters to read and the round must fail.
  EXPECT_FALSE(monitor.Collect({}));
  test::Write_File(root / "sys/class/net/eth0/speed", "10000\n");
  int64_t sent = 0;
  int round = 0;
  // Simulates one round of two seconds. The byte counter is cumulative, as in the kernel, so it
  // grows by twice the rate. Each round adds 1 busy and 3 idle ticks, which makes 25% use. The
  // loopback line carries the same count as eth0; adding it in would double the expected rates.
  const auto send = [&](int64_t bytesASecond) {
    sent += 2 * bytesASecond;
    ++round;
    test::Write_File(root / "proc/stat",
                     fmt::format("cpu  {} 0 0 {} 0 0 0 0 99 99\n", round, 3 * round));
    test::Write_File(
        root / "proc/net/dev",
        fmt::format("Inter-| Receive\n lo: 1 1 0 0 0 0 0 0 {0} 1\neth0:0 0 0 0 0 0 0 0 {0} 0\n",
                    sent));
    EXPECT_TRUE(monitor.Collect(std::chrono::seconds(2 * round)));
  };
  // Taking the statistics starts a new reporting period, so calling this has an effect on the next
  // report as well as returning the table.
  const auto report = [&] {
    SysInfoTable table;
    Add_Counter_Rows(table, monitor.TakeStatistics());
    return table;
  };

  // The first round only sets the starting counters. The other two give (100 + 150) / 2 = 125
  // million bytes a second, and the average is 112.5 million, midway between the running means 100
  // and 125. At 8 bits a byte, 125 million bytes is 1e9 bits, or 10% of the 1e10 link.
  for (const int64_t rate : {0, 100'000'000, 150'000'000}) send(rate);
  const SysInfoTable first = report();
  EXPECT_EQ(Value_Of(first, "pcm_percentage_cpu_currently_use"), "25.0");
  EXPECT_EQ(Value_Of(first, "pcm_bytes_sent_sec"), "125000000.0");
  EXPECT_EQ(Value_Of(first, "pcm_avg_bytes_sent_sec"), "112500000.0");
  EXPECT_EQ(Value_Of(first, "pcm_bandwidth_in_bps"), "10000000000");
  EXPECT_EQ(Value_Of(first, "pcm_percentage_net_utilization_bytes_total"), "10.0");
  EXPECT_EQ(Value_Of(report(), "pcm_bytes_sent_sec"), "none");

  // Together with the two earlier rates these 18 fill the window of 20. The next round pushes out
  // the 100 million, leaving 150 million as the maximum; the one after pushes that out too, and 5
  // remains.
  for (int i = 0; i < 18; ++i) send(5);
  report();
  send(5);
  EXPECT_EQ(Value_Of(report(), "pcm_max_bytes_sent_sec"), "150000000.0");
  send(5);
  EXPECT_EQ(Value_Of(report(), "pcm_max_bytes_sent_sec"), "5.0");
}

TEST(SystemLists, EachCertificateHasItsOwnDates) {
  test::CertificateAuthority authority("Banco");
  const fs::path store = Config_Directory() / "kiv/certificates";
  test::Write_File(store / "a.pem",
                   test::Read_File(authority.Issue("mesa norte", "DNS:a", 2).certificate));
  // The longer validity gives this certificate another end date. With equal dates the two records
  // would share a key and the first listing would already fail.
  test::Write_File(store / "b.pem",
                   test::Read_File(authority.Issue("mesa", "DNS:b", 400).certificate));
  // A file in the store that is not a certificate must not disturb the listing, whose expected
  // answer is empty.
  test::Write_File(store / "c.txt", "no es uno");

  ProgramBuilder program;
  const auto list = program.MemoryFile("lista",
                                       {Text("sujeto", 20), Text("alias", 20), Text("emisor", 20),
                                        Text("desde", 20), Text("hasta", 20)},
                                       Key("hasta"));
  const Expr certificates =
      Builtin(Fn::SistemaListaCertificados,
              {list["sujeto"], list["alias"], list["emisor"], list["desde"], list["hasta"]});
  // This variable belongs to no file, so a listing has nowhere to insert records and raises 514.
  const Expr variable = program.Variable(Text("suelta", 20));
  // The calls depend on their order: the file is opened first, the first certificate listing fills
  // it, and the second collides with those records. The record left current by the first listing
  // is the one whose subject is "mesa".
  test::Expect_Calls(
      program,
      {
          {Body([&](Code& code) { code.Open(list); }), ""},
          {{Join({"<", certificates, ">"}), list["sujeto"], list["emisor"]}, "<>|mesa|Banco"},
          {certificates, "Error (Codigo=519): Could not insert a record."},
          {Builtin(Fn::UnidadesLocales, {list["hasta"]}) > 0, "1"},
          {Builtin(Fn::UnidadesLocales, {variable}), Raises(514)},
          {Builtin(Fn::ImpresorasConfiguradasLocalmente, {list["hasta"]}), "0"},
          {Builtin(Fn::SistemaListaConexiones, {list["sujeto"]}), "-1114"},
          {Builtin(Fn::CodigoMacTarjeta), "999999999999"},
      },
      {.environment = {"CUPS_SERVER=/nonexistent"}});
}

}  // namespace
}  // namespace kiv::builder
