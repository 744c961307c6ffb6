#include <gmock/gmock.h>

#include "support/calls/calls.h"

namespace kiv::builder {
namespace {

using test::Read_File;
using test::Write_File;

class FileBuiltins : public testing::Test {
 protected:
  test::RunResult Expect(const Rows& rows) {
    return test::Expect_Calls(installation, program, rows);
  }

  test::Installation installation;
  ProgramBuilder program;
};

TEST_F(FileBuiltins, CopyMoveAndListATreeByPathsInAnyCase) {
  Write_File(installation / "Datos/uno.txt", "1");
  Write_File(installation / "Datos/Sub/año.dat", "22");
  fs::create_directories(installation / "bloqueado/uno.txt/dentro");
  const FileHandle list = program.MemoryFile(
      "lista", {Text("nombre", 20), Int32("largo"), Date("fecha"), Time("hora"), Text("tipo", 5)});
  list.OpenAtStart();
  const Operands columns = {list["nombre"], list["largo"], list["fecha"], list["hora"]};
  const auto call = [](Fn function, const Operands& operands) {
    return Builtin(function, operands);
  };
  Expect({
      {{call(Fn::CrearDirectorio, {"copia"}), call(Fn::CrearDirectorio, {"COPIA"})}, "0|183"},
      {call(Fn::SistemaCopiar, {"DATOS", "Copia", "recursivo"}), "0"},
      {call(Fn::SistemaCopiar, {"DATOS", "Copia", "TODO"}), Raises(2014)},
      {call(Fn::CrearDirectorio, {"movido"}), "0"},
      {call(Fn::SistemaMover, {"copia\\*.*", "MOVIDO", "RECURSIVO"}), "0"},
      {{call(Fn::ExisteArchivo, {"movido\\SUB\\AÑO.DAT"}),
        call(Fn::ExisteArchivo, {"movido\\sub"})},
       "1|0"},
      {call(Fn::SistemaMover, {"movido\\uno.txt", "bloqueado"}) != 0, "1"},
      {call(Fn::SistemaRenombrar, {"copia", "vacia"}), "0"},
      {{call(Fn::SistemaBorrar, {"VACIA"}), call(Fn::ExisteDirectorio, {"vacia"})}, "0|0"},
      {call(Fn::SistemaListaDirectorio,
            {"movido", columns, "archivos_y_directorios", list["tipo"]}),
       "2"},
      {call(Fn::SistemaListaDirectorio, {"MOVIDO\\sub\\*.DAT", columns}), "1"},
      {Body([&](Code& code) { code.ForEachRecord(list, [&] { code.Print(list["nombre"]); }); }),
       "Sub|uno.txt|año.dat"},
      {{list["largo"].In(Last()), list["tipo"].In(First())}, "2|D"},
      {call(Fn::SistemaListaDirectorio, {"falta", columns}), "-2"},
      {call(Fn::SistemaListaDirectorio, {"movido", list["nombre"]}), "-87"},
      {call(Fn::SistemaListaDirectorio, {"movido", "nombre"}), Raises(3099)},
      {call(Fn::EspacioDisco, {}) > 0, "1"},
      {call(Fn::EspacioDisco, {"falta\\del\\todo"}), Raises(6513) + "|0"},
      {{call(Fn::SistemaDirectorio, {"falta"}), call(Fn::SistemaDirectorio, {"."})}, "0|1"},
      // The log follows the current directory, so nothing is printed there.
      {Body([&](Code& code) {
         code.Do(call(Fn::SistemaDirectorio, {"BLOQUEADO"}));
         const Expr there = code.Evaluate(call(Fn::SistemaDirActual, {}));
         code.Do(call(Fn::SistemaDirectorio, {".."}));
         code.Print(there);
       }),
       Program_Path(installation / "bloqueado")},
  });
  EXPECT_EQ(test::Run_Command({.program = "diff",
                               .arguments = {"-r", "Datos", "movido"},
                               .directory = installation.Directory()})
                .exitCode,
            0);
}

TEST_F(FileBuiltins, WriteAndReadLines) {
  const Expr numbers = program.Variable(Int16("numeros").Array(2));
  const Expr next = Builtin(Fn::LeerArchivo, {"l.txt", 1});
  Expect({
      {Builtin(Fn::EscribirArchivo, {"l.txt", "perdida"}), "0"},
      {Builtin(Fn::EscribirArchivo, {"l.txt", "uno"}), "0"},
      {Builtin(Fn::EscribirArchivo, {"l.txt", "dos", -1}), "0"},
      {Builtin(Fn::EscribirArchivo, {"falta\\l.txt", "x"}), "3"},
      {{next, next, Builtin(Fn::CodigoAscii, {next}), next}, "uno|dos|4|uno"},
      {Builtin(Fn::LeerArchivo, {"l.txt", numbers[3], 5}), "dos"},
      {Builtin(Fn::LeerArchivo, {"l.txt", 0, numbers[3]}), Raises(3100)},
  });
}

TEST_F(FileBuiltins, WriteAndReadBlocksAndBytes) {
  Write_File(installation / "lineas", "uno\r\n\r\ntres\n");
  const Expr numbers = program.Variable(Int16("numeros").Array(2));
  const Expr text = program.Variable(Text("texto", 5));
  const Expr count = program.Variable(UInt32("cuantos"));
  const Expr line = Builtin(Fn::LeerDatosDirecto, {"lineas", text, 0});
  const test::RunResult result = Expect({
      Given(numbers[2], 7),
      {Builtin(Fn::EscribirDatos, {"b", numbers, 4}), "1"},
      {Builtin(Fn::EscribirDatos, {"b", "abcdefg", 7, 1}), "1"},
      {Builtin(Fn::EscribirDatos, {"b", numbers, 5, 1}), Raises(3100)},
      {Builtin(Fn::EscribirDatos, {"", numbers, 4}), "0"},
      Given(numbers[2], 0),
      {{Builtin(Fn::LeerDatos, {"b", numbers, count}), numbers[2], count}, "12|7|4"},
      {{Builtin(Fn::LeerDatos, {"b", text, count, 0, 12}), text, count}, "27|abcde|5"},
      {{Builtin(Fn::LeerDatos, {"b", text, count, 0, 27}), text, count}, "0||0"},
      {Builtin(Fn::EscribirDatosDirecto, {"d", "abcdef", 6}), "1"},
      {Builtin(Fn::EscribirDatosDirecto, {"d", "XYZ", 2, 4, 1}), "1"},
      {{Builtin(Fn::LeerDatosDirecto, {"d", text, 3, 0, 1}), text}, "4|XYd"},
      {{line, text, line, text, line, text}, "5|uno|7||12|tres"},
  });
  EXPECT_THAT(result.log, testing::HasSubstr("ERROR en LEER_DATOS_DIRECTO."));
}

TEST_F(FileBuiltins, WriteAMessageAsCommaSeparatedLines) {
  constexpr uint16_t kWholeMessage = 0x8000;
  const MessageHandle order =
      program.Message(40, {Binary("orden", 8).TypeFlags(kWholeMessage),
                           Text("isin", 4).Over("orden"), Text("nota", 4).Over("orden", 4)});
  const Expr write = Builtin(Fn::EscribirDatosDirecto, {"o.csv", order["orden"], 0, 1});
  const Rows rows = {
      Given(order["isin"], "CL01"), Given(order["nota"], "a,b"), {{write, write}, "1|1"}};
  // The item that spans the message is not one of its fields.
  ++order.Def().firstItem;
  ++order.Def().firstVariableItem;
  --order.Def().itemCount;
  Expect(rows);
  EXPECT_EQ(Read_File(installation / "o.csv"), "isin,nota\r\nCL01,\"a,b\"\r\nCL01,\"a,b\"\r\n");
}

TEST_F(FileBuiltins, FormatARecord) {
  const FileHandle bonds =
      program.KeyedFile("bonos", {Text("ISIN", 4), Int32("IMPORTE")}, Key("ISIN"));
  bonds.OpenAtStart();
  const auto write = [&](const char* format) {
    return Builtin(Fn::EscribirDatosFormateados, {"f", bonds.WholeRecord(), 1, 0, format, "uno"});
  };
  Expect({
      Given(bonds["ISIN"], "CL01"),
      Given(bonds["IMPORTE"], 250),
      {{write("Total: %IMPORTE% (%arg2%);"), write("%ISIN%%arg1% 5%% %isin%")}, "1|1"},
  });
  EXPECT_EQ(Read_File(installation / "f"), "Total: 250 (#INVALID);CL01uno 5% #NOTFOUND");
}

}  // namespace
}  // namespace kiv::builder
