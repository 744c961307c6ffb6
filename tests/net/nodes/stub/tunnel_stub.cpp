// Stands in for the outside tunnel module: it reports each call back as an event.
#include <cstdint>
#include <string>

namespace {

using EventCallback = void(uint32_t, int, int, const char*, int, const char*);

constexpr int kEvent = 12;
EventCallback* onEvent = nullptr;

void Report(uint32_t code, const std::string& text) {
  onEvent(code, kEvent, 0, text.c_str(), 0, "DLL");
}

}  // namespace

extern "C" int _Start(uint32_t code, const char* arguments, EventCallback* callback) {
  onEvent = callback;
  Report(code, std::string("start ") + arguments);
  return 0;
}

extern "C" int _Command(uint32_t code, const char* command, const char* arguments) {
  if (std::string(command) == "fail") return 1;
  Report(code, std::string(command) + " " + arguments);
  return 0;
}

extern "C" void _End() { Report(0, "end"); }
