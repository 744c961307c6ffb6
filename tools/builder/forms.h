// Forms in a few lines.
//
//   auto order = Form(program, "orden", "Nueva orden", 6, 40);
//   order.Label(2, 2, "Precio");
//   order.Field(2, 12, price);
//   order.Button(4, 12, "&Aceptar").OnKey(kEventClick, [&](Code& code) { code.Print(price); });
//   order.OpenAtStart();
//
// Rows and columns are character cells from 1, unless wrapped in one of the functions below. Each
// call answers the new object, whose records can be filled in further.
#pragma once

#include "builder/objects.h"
#include "builder/program_builder.h"

namespace kiv::builder {

// Positions count from 1 in every unit; sizes from 0.
constexpr int FromFarEdge(int cells) { return 2500 + cells; }
constexpr int Pixels(int pixels) { return 5000 + pixels; }
constexpr int PixelsFromFarEdge(int pixels) { return 7500 + pixels; }
constexpr int DialogUnits(int units) { return 10000 + units; }

// A form, or a container inside one.
class FormHandle : public ObjectHandle {
 public:
  explicit FormHandle(const ObjectHandle& object) : ObjectHandle(object) {}

  ObjectHandle Label(int row, int column, std::string_view text) const;
  // A label that shows a value.
  ObjectHandle Value(int row, int column, const Expr& value) const;
  ObjectHandle Field(int row, int column, const Expr& variable) const;
  ObjectHandle Button(int row, int column, std::string_view caption, int width = 10) const;
  ObjectHandle CheckBox(int row, int column, std::string_view caption, const Expr& checked) const;
  ObjectHandle RadioButton(int row, int column, std::string_view caption,
                           const Expr& checked) const;

  // Its members count from its own corner; on a tab page, from the page's.
  FormHandle GroupBox(int row, int column, int height, int width, const Expr& title) const;
  // A tab container with its strip. Add pages to it, and controls to those.
  FormHandle Tabs(int row, int column, int height, int width) const;
  FormHandle Page(const Expr& title, std::string_view name = {}) const;
  ObjectHandle TabStrip() const;
  // Any other container: a block, a chart, a ticker, a tool bar.
  FormHandle Part(ObjectKind kind, int row, int column, int height = 0, int width = 0,
                  std::string_view name = {}) const;
  // Any other item.
  ObjectHandle Control(ObjectKind kind, int row, int column, std::string_view name = {}) const;

  FormHandle WithMenu(const ObjectHandle& menu) const;
  // Opens it once the program's Start procedures have run. The first form is the main window.
  FormHandle OpenAtStart() const;
};

// The size is in cells; the form grows to hold its controls.
FormHandle Form(ProgramBuilder& program, std::string_view name, const Expr& title, int height = 10,
                int width = 40);

// A form without a place of its own: it opens in the middle of its owner, or of the screen for the
// first, unless the user left it elsewhere.
FormHandle Unplaced(const FormHandle& form);

// Procedures before and after a form's or a control's own part in a phase.
ObjectHandle Before(const ObjectHandle& object, Phase phase, const Body& body);
ObjectHandle After(const ObjectHandle& object, Phase phase, const Body& body);

ObjectHandle HiddenIf(const ObjectHandle& object, const Expr& condition);
ObjectHandle EnabledIf(const ObjectHandle& object, const Expr& condition);
// The number by which statements name the control.
ObjectHandle Labelled(const ObjectHandle& object, uint16_t label);
// Each occurrence of the event redisplays the form or the container.
ObjectHandle RedisplayedOn(const ObjectHandle& container, uint16_t event);

// --- Statements

struct Opening {
  bool modal = false;
  bool withMenu = false;
  bool deferred = false;
};

void Display(Code& code, const ObjectHandle& form, Opening opening = {});   // DESPLEGAR
void Accept(Code& code, const ObjectHandle& form, Opening opening = {});    // ACEPTAR
void Modify(Code& code, const ObjectHandle& form, Opening opening = {});    // MODIFICAR
void Refresh(Code& code, const ObjectHandle& form);                         // REFRESCAR_OBJETO
void CloseForm(Code& code, const ObjectHandle& form, bool atOnce = false);  // CERRAR_OBJETO

}  // namespace kiv::builder
