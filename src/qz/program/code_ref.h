// A place in compiled code.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/bytes.h"

namespace kiv {

// The body of one loaded record.
using SharedBytes = std::shared_ptr<const std::string>;

// Statements, an expression or a list inside a record. It shares ownership of the record, so a
// handler or a frame that keeps one outlives a reload of its module. Code carries no length: the
// bytes run to the end of the record. A default CodeRef is absent.
class CodeRef {
 public:
  CodeRef() = default;
  explicit CodeRef(std::string bytes)
      : record_(std::make_shared<const std::string>(std::move(bytes))), bytes_(*record_) {}
  // `bytes` lie inside `record`.
  CodeRef(SharedBytes record, std::string_view bytes) : record_(std::move(record)), bytes_(bytes) {}

  explicit operator bool() const { return record_ != nullptr; }
  std::string_view Bytes() const { return bytes_; }
  ByteReader Reader() const { return ByteReader(bytes_); }
  // For a slot that holds a plain text: the bytes before the first zero.
  std::string_view Text() const { return bytes_.substr(0, bytes_.find('\0')); }
  const SharedBytes& Record() const { return record_; }

  // The code that starts `offset` bytes further on; it is empty beyond the end.
  CodeRef From(size_t offset) const {
    return {record_, bytes_.substr(offset < bytes_.size() ? offset : bytes_.size())};
  }

 private:
  SharedBytes record_;
  std::string_view bytes_;
};

}  // namespace kiv
