// The share of a core that the main program uses while a form is open and nothing happens.
#include <thread>

#include "builder/forms.h"
#include "support/figure.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

using namespace std::chrono_literals;

// Reads the processor time of another process, in seconds, through its CPU clock. The measurement
// starts a program with one open form, waits until it has printed and had a second to paint, and
// then takes two such readings around a sleep. Their difference over the elapsed time is the share
// reported.
double Processor_Seconds(pid_t process) {
  clockid_t clock{};
  timespec used{};
  bench::Require(clock_getcpuclockid(process, &clock) == 0 && clock_gettime(clock, &used) == 0,
                 "the program is running");
  return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

int Measure_Idle_Cpu() {
  const test::PrivateUser user;
  ProgramBuilder program;
  auto form = Form(program, "principal", "Principal").OpenAtStart();
  form.Label(2, 2, "En reposo");
  After(form, Phase::OpenFiles, [](Code& code) { code.Print("abierta"); });

  test::Installation installation;
  const auto running = installation.Start(program, {.windows = true});
  bench::Require(running->WaitForPrinted("abierta"), "the form opened");
  std::this_thread::sleep_for(1s);  // for the first painting

  const pid_t process = running->Handle().Id();
  const double before = Processor_Seconds(process);
  // The sleep can last longer than asked, so its real length is the divisor. Over 5 seconds the
  // limit allows 50 ms of processor time.
  const double elapsed = bench::Seconds([] { std::this_thread::sleep_for(5s); });
  return bench::Report("idle-cpu", (Processor_Seconds(process) - before) / elapsed, 0.01);
}

}  // namespace
}  // namespace kiv::builder

int main() { return kiv::builder::Measure_Idle_Cpu(); }
