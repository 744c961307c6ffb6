#include "builder/transfers.h"

namespace kiv::builder {

MessageHandle Transfer_Event_Message(ProgramBuilder& program) {
  return program.Message(
      998, {Int32("evento"), Int32("total"), Int32("hecho"), Int32("segundos"), Text("modo", 1),
            Text("crc", 1), Int16("relleno"), Text("version", 32), Text("directorio", 32),
            Text("corto", 64), Int32("archivos"), Int32("servidor"), Text("origen", 4),
            Text("destino", 4), Int32("velocidad"), Text("verbo", 4), Text("archivo", 256)});
}

void Download(Code& code, const Expr& file, const Expr& source, const DownloadOptions& options,
              const Block& onFailure) {
  code.EmitBranching(Opcode::Download,
                     {Flagged(options.priority), Flagged(options.resume),
                      Flagged(options.decompress), Flagged(options.target), file, source},
                     onFailure);
}

void Upload(Code& code, const Expr& file, const UploadOptions& options, const Block& onFailure) {
  const Piece absent = U8(0);
  code.EmitBranching(
      Opcode::Upload,
      {Flagged(options.node), absent, absent, Flagged(options.speed), Flagged(options.decompress),
       absent, Flagged(options.name), Flagged(options.compress), Flagged(options.target), file},
      onFailure);
}

void Check_Directory(Code& code, const Expr& name, const Block& onFailure) {
  code.EmitBranching(Opcode::CheckDirectory, {U8(0), U8(0), name}, onFailure);
}

}  // namespace kiv::builder
