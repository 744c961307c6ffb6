// Has the outside module "tradexml/tradexml.so" build an FpML document from a message's values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kiv {

// --- What the module sees

enum class FpmlFieldStatus : int32_t { Given = 0, End = 1, Skip = 2 };

struct FpmlFieldRequest {
  static constexpr size_t kValueSize = 4096;
  static constexpr size_t kNameSize = 256;

  char* value;  // the module's buffers, of the sizes above
  char* name;
  FpmlFieldStatus status;
  int32_t index;  // from 1
};

struct FpmlArguments {
  const void* message;  // only to be handed back to `field`
  const char* document;
  const char* folder;
  char* output;
  uint32_t* length;  // the room in `output`, then the length of the document
  void (*field)(const void* message, FpmlFieldRequest* request);
};

// ---

// `length` becomes that of the document, which is 0 after a failure. A missing module is raised.
// Always answers 1. Interpreter thread only.
uint32_t Mens_Obtain_FpML(int number, std::string_view document, std::span<char> output,
                          uint32_t& length);

}  // namespace kiv
