#include "qz/builtins/system_details.h"

#include <elf.h>
#include <sys/utsname.h>

#include <map>
#include <system_error>

#include "platform/file.h"
#include "qz/base/text_compare.h"
#include "qz/builtins/builtins.h"
#include "qz/interpreter/builtin_call.h"

namespace kiv {
namespace {

constexpr char k32Bits[] = "W32";
constexpr char k64Bits[] = "W64";
constexpr int kUnknownKey = 2;

DetailAnswer Recognised(std::string kind) { return {kind.empty() ? 0 : 1, std::move(kind)}; }

std::map<std::string, DetailSource, LessNoCase>& Sources() {
  static std::map<std::string, DetailSource, LessNoCase> sources = {
      {"ARQ_SISTEMA", [](std::string_view) { return Recognised(System_Architecture()); }},
      {"ARQ_PROGRAMA", [](std::string_view path) { return Recognised(Executable_Kind(path)); }},
      {"FIX_IP_REMOTO", nullptr},
      {"TEXTO_CLIPBOARD", nullptr},
      {"PONER_TEXTO_CLIPBOARD", nullptr},
  };
  return sources;
}

std::string Elf_Kind(std::string_view head) {
  const uint8_t elfClass = ByteReader(head).Seek(EI_CLASS).U8();
  return elfClass == ELFCLASS32 ? k32Bits : elfClass == ELFCLASS64 ? k64Bits : "";
}

std::string Windows_Kind(std::string_view head) {
  constexpr size_t kHeaderPointerOffset = 0x3C;
  constexpr uint32_t kSignature = 'P' | 'E' << 8;
  constexpr size_t kFileHeaderSize = 20;
  constexpr uint16_t kMagic32 = 0x10B;
  constexpr uint16_t kMagic64 = 0x20B;
  ByteReader reader(head);
  if (reader.Seek(reader.Seek(kHeaderPointerOffset).U32()).U32() != kSignature) return "";
  reader.Skip(kFileHeaderSize);
  const uint16_t magic = reader.U16();
  return magic == kMagic32 ? k32Bits : magic == kMagic64 ? k64Bits : "";
}

StatementResult Builtin_DETALLE(Statement& call) {
  const std::string key = call.Text();
  const std::string argument = call.TextOr("");
  DetailAnswer answer{kUnknownKey};
  if (const auto found = Sources().find(key); found != Sources().end()) {
    if (!found->second) Require(RuntimeError::LibraryFunctionNotFound);
    answer = found->second(argument);
  }
  Trace_Details({LogItem::Bracketed("Detalle Id= "), LogItem::Raw(key),
                 LogItem::Bracketed("Cod Res= "), LogItem::Integer(answer.code),
                 LogItem::Bracketed("Resultado= "), LogItem::Raw(answer.text)});
  call.Skip(sizeof kEndOfOperands);
  return call.StoreText(Cut_To_Line(answer.text));
}

}  // namespace

void Register_Detail(std::string_view key, DetailSource source) {
  Sources()[std::string(key)] = std::move(source);
}

std::string System_Architecture() {
  utsname system{};
  if (uname(&system) != 0) return "";
  return std::string_view(system.machine).find("64") != std::string_view::npos ? k64Bits : k32Bits;
}

std::string Executable_Kind(std::string_view path) {
  constexpr size_t kHeadSize = 4096;
  const fs::path native = path.empty() ? Executable_Path() : Native_Path(path);
  File file;
  std::string head;
  WinError error = file.Open(native, O_RDONLY);
  if (!Failed(error)) error = file.Read(kHeadSize, head);
  if (Failed(error)) {
    Trace_Details({LogItem::Bracketed("Code Error="), LogItem::Integer(Number_Of(error)),
                   LogItem::Bracketed("Msg err="),
                   LogItem::Raw(std::generic_category().message(errno)),
                   LogItem::Bracketed("File="), LogItem::Raw(Program_Path(native))});
  }
  if (head.starts_with(ELFMAG)) return Elf_Kind(head);
  return head.starts_with("MZ") ? Windows_Kind(head) : "";
}

void Install_Detail_Builtins() {
  Register_Builtins({{BuiltinFunctionCode::Detalle, "DETALLE", Builtin_DETALLE}});
}

}  // namespace kiv
