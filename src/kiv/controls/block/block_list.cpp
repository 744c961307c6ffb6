/*
 * Keeps the list of open record blocks and passes record changes on to them. The first block to be
 * added starts the local and the remote listener, and removing the last one drops both. Changes
 * and new orders reach only blocks that follow records, while the look-ups search the list by file
 * and view. All of it shares one OpenBlocks, which also holds the block last noted as focused.
 */
#include "kiv/controls/block/block_list.h"

#include <algorithm>

#include "db/file_table.h"
#include "db/record_file.h"
#include "kiv/controls/block/bloque.h"
#include "kiv/controls/block/install.h"
#include "kiv/forms/activation_order.h"
#include "kiv/forms/control_factory.h"
#include "kiv/forms/ventana.h"
#include "kiv/grid/vargrd.h"
#include "kiv/toolkit/immortal.h"
#include "kiv/window_services/window_statements.h"
#include "qz/interpreter/hooks.h"

namespace kiv {
namespace {

struct OpenBlocks {
  std::vector<CVentanaControlBloque*> blocks;
  CVentanaControlBloque* focused = nullptr;
  RecordListening local;
  RecordListening remote;
};

OpenBlocks& State() { return Immortal<OpenBlocks>(); }

// The action may open and close blocks. The memory of one that closes outlasts this call.
void For_Each_Following(const std::function<void(CVentanaControlBloque&)>& action) {
  for (CVentanaControlBloque* block : std::vector(State().blocks)) {
    // A copied pointer is used only while the live list still has it. Blocks added during the walk
    // are not visited.
    const bool listed = std::ranges::count(State().blocks, block) != 0;
    if (listed && block->FollowsRecords()) action(*block);
  }
}

bool Shows(const GridSegment& segment, FileNumber file, ViewNumber view) {
  const RecordFile* found = Get_File(file);
  return found && segment.RegisteredFile() == found->Number() && segment.View() == view;
}

// Each matching block of the form reads its record in turn, so the last one decides the answer,
// unless the focused block matches, which ends the search. Only the first matching segment of a
// block counts.
bool Locate_In_Form(WindowHandle form, FileNumber file, ViewNumber view) {
  bool located = false;
  for (const CVentanaControlBloque* block : State().blocks) {
    if (!block->FollowsRecords() || block->GetVentana().Handle() != form) continue;
    const auto& segments = block->Segments();
    const auto segment =
        std::ranges::find_if(segments, [&](auto& each) { return Shows(each, file, view); });
    if (segment == segments.end()) continue;
    located = segment->GotoRecord(
        block->Grid().CurrentRecordOf(static_cast<int>(segment - segments.begin())));
    if (block == State().focused) break;
  }
  return located;
}

}  // namespace

void Add_Bloque(CVentanaControlBloque& block) {
  OpenBlocks& state = State();
  state.blocks.push_back(&block);
  // Both listeners are registered together, so this one tells for both.
  if (state.local) return;
  state.local = Listen_To_Record_Changes(ListenerRank::Grids, [](const RecordChange& change) {
    For_Each_Following([&](CVentanaControlBloque& each) { each.OnRecordChange(change); });
  });
  state.remote = Listen_To_Remote_Record_Changes([](const RemoteRecordChange& change) {
    For_Each_Following([&](CVentanaControlBloque& each) { each.OnRemoteRecordChange(change); });
  });
}

void Remove_Bloque(CVentanaControlBloque& block) {
  OpenBlocks& state = State();
  std::erase(state.blocks, &block);
  if (state.focused == &block) state.focused = nullptr;
  // This also empties the local listening, so that the next block to be added registers both
  // again.
  if (state.blocks.empty()) state = {};
}

void Note_Focused_Bloque(CVentanaControlBloque& block) { State().focused = &block; }

CVentanaControlBloque* Find_Bloque_By_File_Key(FileNumber file, ViewNumber view) {
  for (CVentanaControlBloque* block : State().blocks) {
    // Create lists a block before BuildGrid gives it segments, so one without any can be met here.
    if (!block->Segments().empty() && Shows(block->Segments().front(), file, view)) return block;
  }
  return nullptr;
}

bool Bloque_Locate_Current_Record(FileNumber file, ViewNumber view) {
  return std::ranges::any_of(Activation_Order().Windows(),
                             [&](WindowHandle form) { return Locate_In_Form(form, file, view); });
}

// Nothing here tells whose order changed, so every block that follows records is asked, and
// ApplyOrders finds the segments concerned.
void Bloque_Apply_Sort() { For_Each_Following(std::mem_fn(&CVentanaControlBloque::ApplyOrders)); }

void Install_Record_Blocks() {
  Register_Control<CVentanaControlBloque>(ControlKind::Block);
  Window_Hooks().positionUnderCursor = Bloque_Locate_Current_Record;
  Window_Statement_Hooks().applySort = [](const ObjectDef& object) {
    if (object.kind == ObjectKind::Block) Bloque_Apply_Sort();
  };
}

}  // namespace kiv
