// The program that the archive tests run to unpack an archive into its folder.
#pragma once

#include <string>
#include <string_view>

#include "net/transfer/agent_fixture.h"

namespace kiv::builder {

// Unpacks `archive` into the program's folder and prints what it hears of the job: "bien" or
// "fallo".
inline void Build_Unpacker(ProgramBuilder& program, std::string_view archive, bool isZip) {
  const uint16_t done = program.Event();
  program.Start([&](Code& code) {
    code.AllowDispatch();
    for (const int form : {1, 2}) {
      code.EmitHandler(Opcode::Unpack, {U8(form)}, [&] {
        code.Print(form == 1 ? "fallo" : "bien");
        code.Raise(done);
      });
    }
    code.Emit(Opcode::Unpack,
              {U8(0), Flagged(std::nullopt), std::string(archive), U8(kEndOfList), U8(isZip)});
    code.WaitFor(done);
  });
}

}  // namespace kiv::builder
