/*
 * Declares the files, variables and events that the windows share, and adds the start-up steps
 * that fill them. Open_Desk builds the Desk first, since the steps that follow use its handles.
 * Bonds live in memory and are written afresh from kBonds at each start, while trades are in a
 * keyed file.
 */
#include "desk.h"

namespace kiv::builder {
namespace {

void Write_Styles(ProgramBuilder& program) {
  const FileHandle styles = StyleFile(program, StorageKind::Memory);
  program.Start([&](Code& code) {
    code.Open(styles);
    // These two styles set nothing of their own; the heading and the title add bold, and the title
    // a size of 14 points.
    WriteStyle(code, styles, kFormat, "cuerpo-literal", {});
    WriteStyle(code, styles, kFormat, "cuerpo-boton", {});
    WriteStyle(code, styles, kFormat, kHeadingStyle, {.bold = true});
    WriteStyle(code, styles, kFormat, kTitleStyle, {.points = 14, .bold = true});
  });
}

void Write_Bonds(const Desk& desk) {
  desk.program.Start([&](Code& code) {
    code.Open(desk.bonds);
    for (const Bond& bond : kBonds) {
      // The one price fills both "cierre" and "precio", so each bond starts with a change of zero
      // until a quote or the day's move alters "precio".
      code.Write(desk.bonds, {bond.code, bond.name, DateValue(bond.maturity), bond.coupon,
                              bond.price, bond.price});
    }
  });
}

}  // namespace

Items Trade_Fields() {
  return {Int32("numero"),
          Date("fecha").Picture("DD/MM/YYYY"),
          Text("bono", 8),
          Text("lado", 1),
          UnsignedDecimal("nominal", kNominalDigits).Picture(kNominalPicture),
          UnsignedDecimal("precio", 3, 3),
          Decimal("tir", 3, 3),
          UInt16("plazo"),
          Text("cliente", 24),
          Text("notas", 120)};
}

Desk Open_Desk(ProgramBuilder& program) {
  const Items bond{
      Text("codigo", 8),      Text("nombre", 32),      Date("vence").Picture("DD/MM/YYYY"),
      Decimal("cupon", 2, 2), Decimal("cierre", 3, 3), Decimal("precio", 3, 3)};
  // Desk holds the program by reference, so the program must outlive it and its copies.
  const Desk desk{.program = program,
                  .bonds = program.MemoryFile("bonos", bond, Key("codigo")),
                  .trades = program.KeyedFile("operaciones", Trade_Fields(), Key("numero")),
                  .marketIsOpen = program.Variable(Int16("abierto")),
                  .pricesMoved = program.Event(),
                  .feedKey = program.Variable(Text("clave_cotizador", 32)),
                  .reception = program.Variable(Int16("recepcion")),
                  .tradesMayHaveMoved = program.Event()};
  Write_Styles(program);
  Write_Bonds(desk);
  // The market starts open, and the key is read once here, so a later change to the setting does
  // not reach desk.feedKey.
  program.Start([&](Code& code) {
    code.Set(desk.marketIsOpen, 1);
    code.Set(desk.reception, kReceiving);
    code.Set(desk.feedKey, Feed_Key());
  });
  return desk;
}

}  // namespace kiv::builder
