/*
 * Connects the network and the windows by filling in the hooks of both sides. Ticks and proxy
 * questions can come from other threads, so they are queued to the GUI thread, and toolkitRuns
 * holds them back until the toolkit has started. A login question carries its answer callback
 * along to the dialog, or gets an empty answer when no window can ask it.
 */
#include "kiv/network/install.h"

#include <QCoreApplication>
#include <atomic>
#include <utility>

#include "kiv/controls/block/block_hooks.h"
#include "kiv/controls/block/block_list.h"
#include "kiv/controls/block/bloque.h"
#include "kiv/forms/form_hooks.h"
#include "kiv/forms/ventana.h"
#include "kiv/forms/window_list.h"
#include "kiv/network/proxy_info_dialog.h"
#include "kiv/toolkit/toolkit.h"
#include "net/messages/dispatcher.h"
#include "net/messages/message_hooks.h"
#include "net/remote/remote_request.h"
#include "net/transport/packet_queue.h"
#include "qz/base/message_box.h"

namespace kiv {
namespace {

// The network's threads end before the toolkit does.
std::atomic<bool> toolkitRuns = false;
// Set while a tick is queued and has not run, so a burst of requests posts one event.
std::atomic<bool> tickRequested = false;

// From any thread. False when there are no windows.
bool Run_On_Gui_Thread(std::function<void()> action) {
  return toolkitRuns && QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(action),
                                                  Qt::QueuedConnection);
}

void Request_Tick() {
  // toolkitRuns is tested first: a request before the start must not set tickRequested, since
  // nothing would clear it and later ticks would be held back.
  if (!toolkitRuns || tickRequested.exchange(true)) return;
  Run_On_Gui_Thread([] {
    // Cleared before the timer request, so that a request arriving from here on queues a new tick.
    tickRequested = false;
    Post_Timer_Request();
  });
}

std::optional<int> Pending_Packet_Count() {
  // Empty means that the queue is not served, which differs from 0, served with nothing pending.
  if (!NET_Queue_Is_Served()) return std::nullopt;
  return NET_Has_Pending() ? PacketQueue::Get().PendingCount() : 0;
}

std::optional<int> Visible_Rows_Of(FileNumber file, ViewNumber view) {
  const CVentanaControlBloque* block = Find_Bloque_By_File_Key(file, view);
  return block != nullptr ? std::optional(block->GetVisibleRowCount()) : std::nullopt;
}

class WindowProxyPrompt : public ProxyPrompt {
  void AskLogin(std::string proxyAddress, Answer answer) override {
    const bool queued = Run_On_Gui_Thread([proxyAddress, answer] {
      Ventana* main = Main_Ventana();
      if (main == nullptr) return answer(std::nullopt);
      CProxyInfoDlg::Open(&main->Widget(), proxyAddress, answer);
    });
    // The queued action will not run in this case, so the asker gets its empty answer here.
    if (!queued) answer(std::nullopt);
  }

  void ShowWarning(std::string caption, std::string text) override {
    Run_On_Gui_Thread([caption, text] { Show_Box({.text = text, .caption = caption}); });
  }
};

}  // namespace

void Install_Network_Windows() {
  // Static, because it is handed over by address and has to outlive this call.
  static WindowProxyPrompt prompt;
  Set_Proxy_Prompt(&prompt);
  Message_Hooks().requestTick = Request_Tick;
  Form_Hooks().pendingPackets = Pending_Packet_Count;
  Form_Hooks().processedMessages = Mens_Processed_Count;
  Form_Hooks().handleCloseRequest = [] { return NET_Close_Request("F"); };
  Block_Hooks().setRemotePaging = RF_Set_Paging;
  RF_Set_Visible_Rows(Visible_Rows_Of);
  When_Toolkit_Starts([] { toolkitRuns = true; });
}

}  // namespace kiv
