// Turns what is written to a stream into lines for the solver's line callback.
#pragma once

#include <functional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace kiv {

// Without a callback the output is discarded.
void Set_Solver_Line_Callback(std::function<void(std::string_view line)> callback);
bool Has_Solver_Line_Callback();

// Stands in for the stream's buffer for as long as it lives. Only a line feed written singly, as
// std::endl writes it, ends a line.
class kiv_streambuf : public std::streambuf {
 public:
  static constexpr size_t kCapacity = 1000;

  explicit kiv_streambuf(std::ostream& stream);
  ~kiv_streambuf() override;
  kiv_streambuf(const kiv_streambuf&) = delete;
  kiv_streambuf& operator=(const kiv_streambuf&) = delete;

 protected:
  int_type overflow(int_type character) override;
  std::streamsize xsputn(const char* piece, std::streamsize count) override;

 private:
  void EndLine();

  std::ostream& stream_;
  std::streambuf* previous_;
  std::string line_;
};

}  // namespace kiv
