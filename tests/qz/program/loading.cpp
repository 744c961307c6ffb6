/*
 * Loads a built program, a program file or a bare image for the tests and collects the numbers of
 * the errors raised. LoadFile and LoadImage drop the previous program through Unload, open the new
 * one and pass on to LoadTables. Hand_Written turns annotated hex text into bytes.
 */
#include "loading.h"

#include <sstream>

#include "support/locations.h"

namespace kiv::builder {

std::string Hand_Written(const std::string& name) {
  std::istringstream lines(
      test::Read_File(test::Source_Directory() / "tests/qz/program/by_hand" / (name + ".hex")));
  ByteWriter bytes;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line.substr(0, line.find('#')));
    for (std::string word; words >> word;) {
      if (word.front() == '\'') {
        // Quoted text loses its quotes and gains a closing zero. It cannot hold blanks, since
        // words are split there.
        bytes.ZeroTerminated(word.substr(1, word.size() - 2));
        continue;
      }
      // The count starts after the third character, which is skipped unread: 00*12 gives twelve
      // zero bytes.
      const size_t count = word.size() > 2 ? std::stoul(word.substr(3)) : 1;
      bytes.Bytes(std::string(count, static_cast<char>(std::stoi(word.substr(0, 2), nullptr, 16))));
    }
  }
  return bytes.Take();
}

bool Loading::Load(const ProgramBuilder& program) {
  program.WriteTo(".");
  return LoadFile(program.Name());
}

bool Loading::LoadFile(const std::string& name) {
  Unload();
  return Open_Program_File(name + "\\", name + ".qzo") && LoadTables();
}

bool Loading::LoadImage(std::string bytes) {
  Unload();
  Open_Program_Image("", std::move(bytes));
  return LoadTables();
}

bool Loading::LoadTables() {
  bool loaded = true;
  for (auto step :
       {Read_Program_Header, Read_Number_Maps, Load_File_Definitions, Load_Groups, Load_Var_Tables,
        Load_Message_Defs, Read_Event_Flags, Load_Source_Names, Load_Name_Table}) {
    // The step is called first, so later tables are still read after a failure. With the operands
    // swapped, && would skip them.
    loaded = step() && loaded;
  }
  EXPECT_EQ(loaded, errors_.empty());
  return loaded;
}

void Loading::Unload() {
  Free_Registry();
  Free_Program_Tables();
  // Cleared last, so errors raised while freeing are dropped too.
  errors_.clear();
}

void Loading::RaiseError(RuntimeError error, std::string_view argument) {
  errors_.push_back(static_cast<int>(error));
  lastArgument_ = argument;
}

}  // namespace kiv::builder
