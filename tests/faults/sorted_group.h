// A program that holds a group's work folder, for the tests of what a process leaves behind.
#pragma once

#include <set>

#include "builder/file_statements.h"
#include "builder/program_builder.h"
#include "platform/paths.h"

namespace kiv::builder {

// Sorts a few names through a group, which keeps them in a work folder of the temporary
// directory, prints them and "listo", and waits ten minutes.
inline void Hold_A_Sorted_Group(ProgramBuilder& program) {
  const FileHandle names = program.MemoryFile("nombres", {Text("nombre", 8)});
  const ViewHandle sorted = program.SelectionGroup("ordenados", names, 1, {"nombre"});
  program.Start([=](Code& code) {
    code.Open(names);
    for (const char* name : {"rosa", "ana", "luis"}) code.Write(names, {name});
    code.Activate(sorted);
    code.ForEachRecord(sorted, [&] { code.Print(names["nombre"]); });
    code.Print("listo");
    code.Pause(600);
  });
}

// The groups' work folders that are in the temporary directory now.
inline std::set<fs::path> Group_Work_Folders() {
  std::set<fs::path> folders;
  for (const auto& entry : fs::directory_iterator(Temporary_Directory())) {
    if (entry.path().filename().string().starts_with("kiv-groups-")) folders.insert(entry.path());
  }
  return folders;
}

}  // namespace kiv::builder
