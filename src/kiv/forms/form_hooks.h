// What forms need from the subsystems built on top of them. Each fills in its own members from its
// Install function; a form does without whatever is unset. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "qz/program/numbers.h"

class QImage;

namespace kiv {

class CustomToolTip;
class FormMenu;
class MessageTarget;
class ToolTip;
class Ventana;
class WindowObject;
struct Message;
struct ObjectDef;
struct WindowState;

enum class MenuStyle { Bar, Popup };

struct FormHooks {
  // Null when the menu has no items.
  std::function<std::unique_ptr<FormMenu>(ObjectId menu, MenuStyle)> buildMenu;
  // Shows a tool-bar menu as a small window of its own, which the window object then destroys.
  std::function<MessageTarget*(WindowObject&)> openToolBarWindow;
  std::function<void(const ObjectDef& report)> runReport;

  // A handler has run, or a field was left, so what the form's check boxes read may have changed.
  std::function<void(Ventana&)> updateChecks;

  // The two tip windows of messages, and each form's own tips.
  std::function<void()> hideTips;
  std::function<std::unique_ptr<ToolTip>(Ventana&)> makeToolTip;
  std::function<std::unique_ptr<CustomToolTip>(Ventana&)> makeCustomToolTip;

  // From the user library; a null image when there is none of that name.
  std::function<QImage(std::string_view name)> loadIcon;
  // The run-time's own, at a size.
  std::function<QImage(int pixels)> defaultIcon;

  // The drop shadow: resolve its colour and make it; then show or hide it with the activation.
  std::function<void(Ventana&)> updateShadow;
  std::function<void(Ventana&, bool shown)> showShadow;

  // Before the program's first window is made: false when another instance runs. And after it.
  std::function<bool(Ventana&)> isFirstInstance;
  std::function<void(Ventana&)> publishMainWindow;
  // Each time before the form is mapped: the group of the task bar in which it shows.
  std::function<void(Ventana&)> nameTaskBarGroup;

  std::function<void(Ventana&)> addTrayIcon;
  std::function<void(Ventana&)> removeTrayIcon;
  std::function<void(Ventana&, uint32_t mouseMessage)> trayNotify;

  // Docks the form at Ventana::AppBar(), and sets whether it is resident.
  std::function<void(Ventana&)> applyAppBar;
  std::function<void(Ventana&)> removeAppBar;

  // While Window_Restore_Mode() is on. The record of the window being reopened; then, once that is
  // applied, the next step of the chain, where false closes the window; and VWM_SHOW_WINDOW_NOW.
  std::function<WindowState()> savedState;
  std::function<bool(Ventana&)> windowRestored;
  std::function<void()> resumeRestore;

  // Received packets that wait, none while the network is off; and those handled so far.
  std::function<std::optional<int>()> pendingPackets;
  std::function<int64_t()> processedMessages;
  // The scheduler asks the program to end. True when the program has a handler, which has run.
  std::function<bool()> handleCloseRequest;

  // The diagnostic key sequence was typed.
  std::function<void()> writeDump;
};

FormHooks& Form_Hooks();

// Hides the two tip windows of messages.
void Hide_Message_Tips();

}  // namespace kiv
