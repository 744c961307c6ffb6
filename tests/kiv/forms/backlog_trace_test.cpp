/*
 * Feeds a live program a made-up count of pending packets through the form hooks and checks that,
 * with trace M on, the log has a flag line for the backlog.
 */
#include <gmock/gmock.h>

#include "kiv/forms/form_hooks.h"
#include "kiv/forms/ventana.h"
#include "kiv/forms/window_list.h"
#include "kiv/toolkit/loop.h"
#include "support/forms/live_program.h"

namespace kiv::builder {
namespace {

TEST(BacklogTrace, ABacklogOfMoreThan9999PacketsIsTracedAsAFlag) {
  ProgramBuilder program;
  FormHandle main = Form(program, "principal", "Principal").OpenAtStart();
  test::LiveProgram app(program, {.trace = "M"});
  Kill_Timer(app.Form(main).Handle(), Ventana::kClockTimer);
  int pending = 100'000;
  // Each call lowers the count by one, so the answers run from 99,999 down to 0 and stay there.
  auto real = std::exchange(Form_Hooks().pendingPackets, [&] { return std::max(--pending, 0); });
  app.Do(Post_Timer_Request);
  const bool workedOff = app.WaitUntil([&] { return pending <= 0; });
  // Put back before the assertion, which may leave the test, because the replacement refers to the
  // local pending.
  Form_Hooks().pendingPackets = real;
  ASSERT_TRUE(workedOff);
  EXPECT_THAT(app.Log(), testing::HasSubstr("MensajesWindows Flag Mensajes = "));
}

}  // namespace
}  // namespace kiv::builder
