// One open window of the program: its definition, its form and its menu. See window_list.h.
#pragma once

#include <memory>

#include "kiv/forms/form_types.h"
#include "qz/interpreter/control_code.h"
#include "qz/interpreter/hooks.h"
#include "qz/program/object_def.h"

namespace kiv {

class Ventana;

// Whether a window shows the menu that its definition links to.
enum class AttachMenu : bool { No, Yes };

enum class CloseTiming { Posted, Now };

class WindowObject : public std::enable_shared_from_this<WindowObject> {
 public:
  WindowObject(ObjectPtr definition, AttachMenu attachMenu);
  ~WindowObject();

  // Builds the form with its controls and menu, starting the toolkit if need be.
  void Construct();
  // Takes its windows off the screen for good. For Destroy_Window_Object.
  void Destroy();

  ObjectDef& Definition() const { return *definition_; }
  // Null for a report, which needs no display.
  Ventana* Form() const { return form_.get(); }
  bool IsMenu() const { return definition_->objectClass == ObjectClass::Menu; }
  AttachMenu AttachesMenu() const { return attachMenu_; }

  // These show the form, and return only when a modal one has ended. True unless a procedure
  // vetoed the opening or a modal form was not accepted.
  bool Display();
  bool Accept(uint16_t argument);
  bool Modify();
  bool EndAndShow();
  // Pops a menu up, runs a report, or displays a form.
  void Process();
  // Leaves the operation to the main window's queue.
  void PostOperation(WindowOperation operation);
  void RunOperation(WindowOperation operation);

  // For the next opening. The label names the control beside which a menu pops up.
  void SetOpenMode(OpenMode mode, int32_t anchorLabel = kNoLabel);
  void SetPlacement(const PlacementRequest& request);
  void SetCallback(EntryCallback callback);
  // Becomes the definition's menu when the window goes. The first value wins.
  void SetPendingLink(ObjectId menu);

  void Redisplay(int argument = 0);
  void PostRedisplay();
  void RedisplayObject(const ObjectDef& item);
  void QueueRedisplayObject(const ObjectDef& item);
  void Activate();
  // False when a control refused its value.
  bool SaveData();
  void Close(CloseTiming timing);

  // False when the menu has no such item.
  bool RunMenuItem(uint16_t command);
  bool RunKeyCommand(size_t position);

 private:
  void ConstructMenu();
  void ConstructForm();
  void PopUpMenu();
  Point PopupPosition();
  bool FinishMenuItem(ControlCode result);

  ObjectPtr definition_;
  AttachMenu attachMenu_;
  std::unique_ptr<Ventana> form_;
  WindowHandle toolBarWindow_ = WindowHandle::None;
  ObjectId pendingLink_ = 0;
  int32_t anchorLabel_ = kNoLabel;
};

using WindowObjectPtr = std::shared_ptr<WindowObject>;

}  // namespace kiv
