// A trace call with tracing off, against an empty call that is not inlined.
#include "qz/base/trace_log.h"
#include "support/figure.h"

namespace {

constexpr int kCalls = 100'000'000;

[[gnu::noinline]] void Empty_Call(std::string_view name, int number) {
  asm volatile("" : : "r"(name.data()), "r"(number));
}

}  // namespace

int main() {
  using namespace kiv;
  const std::string_view name = "clientes";
  const double ratio = bench::Ratio(
      [&] {
        for (int i = 0; i < kCalls; ++i) Trace(LogDetailFlags::Files, "LEER {} {}", name, i);
      },
      [&] {
        for (int i = 0; i < kCalls; ++i) Empty_Call(name, i);
      });
  return bench::Report("trace-off", ratio, 3);
}
