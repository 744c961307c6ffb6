// A picture as an edit holds it: one entry for each position shown.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kiv {

inline constexpr int kNoPosition = -1;

struct PictureCharacter {
  char character;
  bool quoted;
};

// The picture without its quotes, "[...]" and "{...}". A quote also parts what stands around it,
// so each bracket is marked by a quoted '\0'.
std::vector<PictureCharacter> Unquote_Picture(std::string_view picture);

class EditMask {
 public:
  void AddLiteral(char shown) { positions_.push_back({shown, false}); }
  void AddCode(char code) { positions_.push_back({code, true}); }

  // Turns the last literal into the code of the same letter.
  void PromoteLast() { positions_.back().editable = true; }

  int Length() const { return static_cast<int>(positions_.size()); }
  bool Contains(int position) const { return position >= 0 && position < Length(); }

  // All three are false, or 0, outside the picture.
  bool IsEditable(int position) const {
    return Contains(position) && positions_[position].editable;
  }
  bool IsLiteral(int position) const { return Contains(position) && !IsEditable(position); }
  char CodeAt(int position) const { return IsEditable(position) ? positions_[position].symbol : 0; }

  bool HasLiterals() const { return static_cast<int>(Editable(0, Length()).size()) < Length(); }

  // kNoPosition when there is none.
  int NextEditable(int position) const;
  int PrevEditable(int position) const;
  int EditableFrom(int position) const { return NextEditable(position - 1); }
  int FirstEditable() const { return EditableFrom(0); }
  int LastEditable() const { return PrevEditable(Length()); }

  // The edit positions of [start, end), and those that have one code.
  std::vector<int> Editable(int start, int end) const;
  std::vector<int> WithCode(char code) const;

  // The literals, with `fill` between them.
  std::string BuildBlank(char fill) const;

 private:
  struct Position {
    char symbol;
    bool editable;
  };
  std::vector<Position> positions_;
};

}  // namespace kiv
