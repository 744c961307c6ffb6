// Declaring files and keys, and naming their parts in code.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "builder/code.h"
#include "qz/program/file_def.h"

namespace kiv::builder {

// A field of a key, or one by which a group is sorted.
struct Segment {
  Segment(const char* name) : field(name) {}
  Segment(std::string name, uint16_t segmentFlags = 0)
      : field(std::move(name)), flags(segmentFlags) {}

  std::string field;
  uint16_t flags = 0;
};

inline Segment Descending(std::string field) { return {std::move(field), KeySegment::kDescending}; }
inline Segment CaseFolded(std::string field) { return {std::move(field), KeySegment::kCaseFolded}; }
inline Segment AutoNumber(std::string field) { return {std::move(field), KeySegment::kAutoNumber}; }

// Key("plaza", Descending("fecha")).Duplicates(). Its name is that of its first field unless given.
struct KeySpec {
  std::vector<Segment> segments;
  std::string name{};
  bool duplicates = false;
  bool alias = false;
  uint16_t view = 0;

  [[nodiscard]] KeySpec Named(std::string keyName) const;
  [[nodiscard]] KeySpec Duplicates() const;
  [[nodiscard]] KeySpec Alias() const;
  // In a keyed file with several views, it orders only this one. Key 1 orders them all, and takes
  // the view's number as its first value.
  [[nodiscard]] KeySpec OfView(uint16_t number) const;
};

template <typename... Segments>
KeySpec Key(Segments... segments) {
  return {{Segment(std::move(segments))...}};
}

struct ViewSpec {
  Items fields;
  std::string name{};
  std::string firstVariableField{};  // from this one on, fields are stored only as long as they are
};

// A view or a group.
class ViewHandle {
 public:
  ViewHandle(FileNumber file, ViewNumber number, std::vector<ItemDesc> fields)
      : file_(file), number_(number), fields_(std::move(fields)) {}

  Expr operator[](std::string_view field) const;
  Expr Field(size_t number) const;
  Expr WholeRecord() const;

  OperandRef Ref() const { return {file_, number_}; }
  // The same fields under another view number.
  ViewHandle Renumbered(ViewNumber number) const { return {file_, number, fields_}; }

 private:
  FileNumber file_;
  ViewNumber number_;
  std::vector<ItemDesc> fields_;
};

struct KeyHandle {
  ViewHandle view;
  ViewNumber number;  // from kKeyBase + 1

  OperandRef Ref() const { return {view.Ref().file, number}; }

  Locator Equal(Exprs values) const { return By(LookupMode::KeyEqual, std::move(values)); }
  Locator AtLeast(Exprs values) const { return By(LookupMode::KeyAtLeast, std::move(values)); }
  Locator AtMost(Exprs values) const { return By(LookupMode::KeyAtMost, std::move(values)); }
  Locator By(LookupMode mode, Exprs values = {}) const { return {mode, std::move(values), number}; }
};

// A file, which also stands for its first view. As a piece it is a file operand.
class FileHandle : public ViewHandle {
 public:
  FileHandle(ProgramBuilder& program, FileDef& def);

  FileNumber Number() const { return def_->number; }
  operator Piece() const;

  ViewHandle View(size_t number) const;
  KeyHandle Key(size_t number = 1) const;
  KeyHandle Key(std::string_view name) const;

  // For whatever has no method here.
  FileDef& Def() const { return *def_; }
  StorageDef& Storage() const { return def_->storage.value(); }

  void OpenAtStart() const { Storage().startFlags |= StorageDef::kOpenAtStart; }
  ViewHandle AddAliasView(uint16_t view = 1) const;
  void AddTrigger(TriggerTime when, TriggerOperation operation, const Body& body) const;

 private:
  ProgramBuilder* program_;
  FileDef* def_;
};

// Lays out the records and keys. A keyed record starts with its hidden bytes and its view's number.
StorageDef Make_Storage(TextPool& texts, StorageKind kind, const std::vector<ViewSpec>& views,
                        const std::vector<KeySpec>& keys);

}  // namespace kiv::builder
