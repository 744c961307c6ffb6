#include "kiv/window_state/window_state_file.h"

#include <algorithm>

#include "kiv/forms/form_hooks.h"
#include "kiv/forms/ventana.h"
#include "kiv/forms/window_flags.h"
#include "kiv/forms/window_list.h"
#include "kiv/toolkit/focus.h"
#include "kiv/toolkit/loop.h"
#include "kiv/window_services/window_statements.h"
#include "kiv/window_state/install.h"
#include "qz/interpreter/chunk_stream.h"
#include "qz/interpreter/lifecycle.h"
#include "qz/interpreter/persistents.h"
#include "qz/program/object_registry.h"

namespace kiv {
namespace {

using namespace window_flags;

constexpr auto kFirstWait = std::chrono::milliseconds(30);
constexpr int kFirstWaitMessages = 1000;

bool Is_Saved(const ObjectDef& definition) { return !(definition.attr.lookFlags & kNotSaved); }

// These take room from the desktop, so they must be back before the others are placed.
bool Is_Docked(const WindowObjectPtr& window) {
  const ObjectContainer& container = window->Definition().container;
  return container.flags2 & kHasEdge || container.flags0 & kAppBar;
}

std::vector<WindowObjectPtr> Windows_To_Save() {
  std::vector<WindowObjectPtr> windows = Window_List();
  std::erase_if(windows, [](const WindowObjectPtr& window) {
    return !Is_Saved(window->Definition()) || window->Definition().name.empty() ||
           window->Form() == nullptr || !window->Form()->HasWindow();
  });
  if (!windows.empty()) std::stable_partition(windows.begin() + 1, windows.end(), Is_Docked);
  return windows;
}

struct SavedWindow {
  ObjectPtr definition;  // null when the program no longer has it
  WindowState state;
};

// A state file that is being read.
class StateReader {
 public:
  explicit StateReader(ChunkFile file) : file_(std::move(file)), stream_(file_.chunks) {}

  bool AllRead() const { return windowsRead_ >= file_.itemCount; }
  bool OnlyFirstRead() const { return windowsRead_ == 1; }
  const WindowState& LastState() const { return lastState_; }

  // Its values follow, and must be read before the next.
  std::optional<SavedWindow> ReadWindow() {
    const std::optional<int32_t> id = Persist_Read_Int(stream_);
    const std::optional<std::string_view> record = Persist_Read_Chunk(stream_);
    if (!id || !record) return std::nullopt;
    ++windowsRead_;
    lastState_ = Decode_Window_State(*record);
    return SavedWindow{Get_Object_Def(static_cast<ObjectId>(*id)), lastState_};
  }

  bool ReadValues(const ObjectDef* definition) {
    const bool assigns = definition && Is_Saved(*definition);
    return Restore_Persistent_Values(definition ? definition->attr.persistents : CodeRef(), stream_,
                                     assigns ? RestoreMode::Assign : RestoreMode::CheckOnly) &&
           stream_.Ok();
  }

 private:
  ChunkFile file_;
  ByteReader stream_;
  int32_t windowsRead_ = 0;
  WindowState lastState_;
};

std::shared_ptr<StateReader> restore;

void End_Restore() {
  restore.reset();
  Set_Window_Restore_Mode(false);
}

// False when the window's procedure declines with REINTENTAR.
bool Offer_Restored_Event(const ObjectDef& definition) {
  return Dispatch_Object_Event(WindowHandle::None, definition, kEventRestored) != kKeyRetried;
}

void Reopen(const SavedWindow& saved) {
  const WindowState& state = saved.state;
  const WindowObjectPtr window = Find_Or_Create_Window_Object(
      saved.definition->id, state.attachMenu ? AttachMenu::Yes : AttachMenu::No);
  if (window == nullptr) return;
  window->SetOpenMode(state.modal ? OpenMode::Modal : OpenMode::Modeless);
  switch (state.mode) {
    case FormMode::Display: window->Display(); break;
    case FormMode::Capture: window->Accept(state.acceptArgument); break;
    case FormMode::Modify: window->Modify(); break;
  }
}

// A window that opens comes back here before it is done, since a modal one would hold up the rest.
// The loop goes on only past those that do not open.
void Restore_Next_Window() {
  const std::shared_ptr<StateReader> reader = restore;
  while (reader && restore == reader) {
    const std::optional<SavedWindow> saved =
        reader->AllRead() ? std::nullopt : reader->ReadWindow();
    if (!saved || !reader->ReadValues(saved->definition.get()) || Is_Finishing()) {
      return End_Restore();
    }
    const ObjectDef* definition = saved->definition.get();
    const bool isForm = definition && definition->kind == ObjectKind::Window;
    if (isForm && Is_Saved(*definition) && Offer_Restored_Event(*definition)) Reopen(*saved);
  }
}

// False for a window that opens while the old ones are still closing, which is not wanted.
bool On_Window_Restored(Ventana& form) {
  if (restore == nullptr) return true;
  if (restore->AllRead()) {
    End_Restore();
    Set_Focus(form.Handle());
    return true;
  }
  if (restore->OnlyFirstRead()) return false;
  Restore_Next_Window();
  return true;
}

}  // namespace

RuntimeError Save_Window_States(std::string_view file) {
  if (Window_Count() == 0) return RuntimeError::None;
  const std::vector<WindowObjectPtr> windows = Windows_To_Save();
  ByteWriter stream;
  for (const WindowObjectPtr& window : windows) {
    Persist_Write_Int(stream, static_cast<int32_t>(window->Definition().id));
    Persist_Write_Chunk(stream, Encode_Window_State(window->Form()->SaveState()));
    stream.Bytes(Persistents_To_Buffer(window->Definition().attr.persistents));
  }
  const WinError saved =
      Persist_Create(file, {static_cast<int32_t>(windows.size()), stream.Take()});
  return Failed(saved) ? RuntimeError::StateNotSaved : RuntimeError::None;
}

RuntimeError Restore_Window_States(std::string_view file) {
  std::optional<ChunkFile> contents = Persist_Open(file);
  if (!contents) return RuntimeError::StateNotOpened;
  const auto reader = std::make_shared<StateReader>(std::move(*contents));
  const std::optional<SavedWindow> first = reader->ReadWindow();
  const std::vector<WindowObjectPtr> open = Window_List();
  if (!first || !first->definition || open.empty() ||
      first->definition->id != open.front()->Definition().id ||
      !reader->ReadValues(first->definition.get())) {
    return RuntimeError::StateMismatch;
  }
  if (Is_Saved(*first->definition)) Offer_Restored_Event(*first->definition);

  for (size_t i = open.size() - 1; i > 0; --i) open[i]->Close(CloseTiming::Posted);
  restore = reader;
  Set_Window_Restore_Mode(true);
  if (Ventana* main = open.front()->Form(); main && main->HasWindow()) {
    main->RestoreState(first->state, /*hidden=*/false);
    Post_Message(main->Handle(), VWM_SHOW_WINDOW_NOW);
    Pump_For(
        kFirstWait, [] { return restore == nullptr; }, kFirstWaitMessages);
  }
  return RuntimeError::None;
}

void Install_Window_State() {
  Window_Statement_Hooks().savePlacements = Save_Window_States;
  Window_Statement_Hooks().restorePlacements = Restore_Window_States;

  FormHooks& hooks = Form_Hooks();
  hooks.savedState = [] { return restore ? restore->LastState() : WindowState{}; };
  hooks.windowRestored = On_Window_Restored;
  hooks.resumeRestore = Restore_Next_Window;
  On_Shutdown(ShutdownStep::BeforeWindowsClose, End_Restore);
}

}  // namespace kiv
