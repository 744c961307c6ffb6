/*
 * Runs timers, events, waits and queued messages against a clock that moves when a test advances
 * it, so hours pass without real waiting. A test compiles code that sets timers or raises events,
 * advances the clock, lets a tick serve what is due and compares the lines printed. Hooks stand in
 * for the window and the network: they record tips, redisplays and broadcasts, and the network
 * pump makes time pass inside a wait. Because time moves in jumps, several timers may fall due in
 * one tick, and their order is part of what is checked.
 */
#include "qz/interpreter/events.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "interpreter_fixture.h"
#include "qz/base/local_time.h"
#include "qz/base/manual_clock.h"
#include "qz/interpreter/hooks.h"
#include "qz/interpreter/resources.h"
#include "qz/interpreter/timers.h"

namespace kiv::builder {
namespace {

using namespace std::chrono_literals;

class Events : public Interpreter {
 protected:
  // Makes one jump and one tick, however long the time, and returns what was printed since the
  // last look.
  Lines After(std::chrono::milliseconds time) {
    clock_.Advance(time);
    Timer_Tick();
    return Taken();
  }

  // Has to be called while the code is being compiled, since it adds the event's procedure to that
  // code.
  uint16_t PrintingEvent(Code& code, const Expr& line) {
    const uint16_t event = program_.Event();
    code.OnEvent(event, [&] { code.Print(line); });
    return event;
  }

  // Each pass of a wait does `pass`, then takes a second of the program's time.
  void OnEachSecondOfAWait(std::function<void()> pass) {
    // Waking the wait makes it look again at once; the second has passed on the manual clock
    // alone.
    Network_Hooks().pump = [this, pass = std::move(pass)] {
      pass();
      clock_.Advance(1s);
      Wake_Event_Wait();
      return std::nullopt;
    };
  }

  // What the program shows as tips from now on.
  const Lines& Tips() {
    // The caller gets a reference to the growing list, so it can be taken before the program runs
    // and read afterwards.
    Window_Hooks().showTip = [this](std::string_view text) { tips_.emplace_back(text); };
    return tips_;
  }

  // Starts on 14 November 2023 at 22:13:20 UTC, late enough that one second past midnight is
  // normally behind it.
  ManualClock clock_{1'700'000'000};
  Lines tips_;
};

// At 5.9 s five periods have been missed but one tic comes. The next is due a period after that,
// at 6.9 s: nothing at 6.8 s, a tic at 7.0 s. Setting the clock back an hour must not silence the
// timer for that hour.
TEST_F(Events, ALatePeriodicTimerFiresOnce) {
  Printed([&](Code& code) { code.StartTimer(PrintingEvent(code, "tic"), Timing::Every, 1); });
  EXPECT_THAT(After(900ms), IsEmpty());
  EXPECT_THAT(After(5s), ElementsAre("tic"));
  EXPECT_THAT(After(900ms), IsEmpty());
  EXPECT_THAT(After(200ms), ElementsAre("tic"));
  EXPECT_THAT(After(-1h), ElementsAre("tic"));
}

TEST_F(Events, TimersKeepTheirOrderTheirKeyAndTheirValues) {
  // Longer than a line, all together.
  const Expr notes = program_.Variable(Text("notas", 2000).Array(4));
  const Expr name = program_.Variable(Text("nombre", 8));
  Printed([&](Code& code) {
    const uint16_t event = PrintingEvent(code, name);
    code.Set(notes, std::string(2000, 'x'));
    for (const char* order : {"movida", "uno", "dos", "anulada"}) {
      code.Set(name, order);
      // The values of notes and name are stored with the timer and put back when it fires. That is
      // why uno and dos are printed although name holds movida by then.
      code.StartTimer(event, Timing::After, 1, order, {notes, name});
    }
    code.Set(name, "movida");
    // The same event and key replace the earlier timer instead of adding one, so movida moves from
    // 1 s to 3 s and fires once.
    code.StartTimer(event, Timing::After, 3, "movida", {name});
    code.StopTimers(event, "anulada");
  });
  EXPECT_THAT(After(2s), ElementsAre("uno", "dos"));
  EXPECT_THAT(After(2s), ElementsAre("movida"));
  EXPECT_THAT(After(9s), IsEmpty());
}

TEST_F(Events, BadSchedulesSetNoTimerAndAPastTimeFiresAtOnce) {
  const Lines printed = Printed([&](Code& code) {
    // The time 000001 has passed and fires at the next tick. A period of 0 and the time 109900,
    // with its 99 minutes, set nothing and give one report between them.
    const uint16_t event = PrintingEvent(code, "suena");
    code.StartTimer(event, Timing::Every, 0);
    code.StartTimer(event, Timing::At, TimeValue("000001"));
    code.StartTimer(event, Timing::At, "109900");
  });
  EXPECT_THAT(printed, ElementsAre(Reported(RuntimeError::InvalidTimerTime)));
  EXPECT_THAT(After(1s), ElementsAre("suena"));
}

TEST_F(Events, OnlyTimersThatFollowTheClockMoveWithIt) {
  uint16_t following = 0;
  uint16_t fixed = 0;
  Printed([&](Code& code) {
    following = PrintingEvent(code, "sigue");
    fixed = PrintingEvent(code, "fijo");
  });
  // The third member tells whether the timer follows the clock. When the clock jumps by 60,000 ms,
  // the fixed timer is overtaken and fires within a second, while the following one is moved along
  // and still has its wait ahead.
  Add_At_Timer({following, {}, true, {}}, -1, 10);
  Add_At_Timer({fixed, {}, false, {}}, -1, 10);
  // The network sets the clock on its own thread while this one looks at its timers.
  std::atomic<bool> set = false;
  std::jthread network([&] {
    Clock_Set_Offset(60'000);
    set = true;
  });
  while (!set) Next_Timer_Due();
  // Joined before time is advanced, so the jump is complete when the timers are next served.
  network.join();
  EXPECT_THAT(After(1s), ElementsAre("fijo"));
  EXPECT_THAT(After(10s), ElementsAre("sigue"));
}

TEST_F(Events, ABurstRedisplaysOnceNowAndThenLater) {
  const uint16_t event = program_.Event();
  Start();
  std::vector<bool> deferred;
  Window_Hooks().refreshWindow = [&](const ObjectDef&, bool later) { deferred.push_back(later); };
  // The same object is added twice, yet each firing redisplays it once.
  Add_Event_Object(event, program_.StartObject().Id());
  Add_Event_Object(event, program_.StartObject().Id());
  // The firings fall at 0, 100 and 400 ms. The second comes too soon after the first and is put
  // off; the third is far enough away to be shown at once.
  for (const auto pause : {0ms, 100ms, 300ms}) {
    clock_.Advance(pause);
    Fire_Event(Event_Index(event), Broadcast::No);
  }
  EXPECT_THAT(deferred, ElementsAre(false, true, false));
}

TEST_F(Events, NothingFiresOrWaitsOnceTheFilesAreClosed) {
  const uint16_t event = program_.Event();
  program_.StartObject().On(Phase::CloseFiles, [&](Code& code) {
    code.OnEvent(event, [&] { code.Print("nunca"); });
    code.Raise(event);
    code.StartTimer(event, Timing::Every, 1);
    code.WaitFor(event);
    code.Print("cerrado");
  });
  // The phase's own function is put ahead of the procedure, so the files are closed already when
  // the procedure raises, starts and waits. The wait then returns at once, and cerrado is printed.
  auto& members = program_.StartObject().Entry(Phase::CloseFiles).members;
  members.insert(members.begin(),
                 {0, MemberKind::PhaseFunction, static_cast<uint32_t>(Phase::CloseFiles), {}, {}});
  Printed([](Code&) {});
  Runtime_Shutdown();
  EXPECT_THAT(Taken(), ElementsAre("cerrado"));
}

TEST_F(Events, DeletingTheStopFileEndsAWaitingProgram) {
  // Nothing raises this event, so the wait can end only through the stop file.
  const uint16_t never = program_.Event();
  OnEachSecondOfAWait([this] { fs::remove(installation_ / "TERMINAR"); });
  const Lines& tips = Tips();
  const Lines printed = Printed([&](Code& code) {
    code.AllowDispatch();
    code.WaitFor(never);
    code.Print("nunca");
  });
  EXPECT_THAT(printed, IsEmpty());
  EXPECT_THAT(tips, ElementsAre(HasSubstr("must be CLOSED")));
  EXPECT_TRUE(Is_Finishing());
}

TEST_F(Events, AStopFileThatCannotBeReadEndsTheWatchAndNotTheProgram) {
  const uint16_t later = program_.Event();
  const fs::path stopFile = installation_ / "TERMINAR";
  int passes = 0;
  // The first pass makes the stop file unreadable and the 40th deletes it, while the timer ends
  // the wait after about 90 passes. More than 60 passes therefore show that the program outlived
  // the deletion.
  OnEachSecondOfAWait([&] {
    // A link to itself can be read by nobody, whatever their rights.
    if (passes == 0) {
      fs::remove(stopFile);
      fs::create_symlink("TERMINAR", stopFile);
    }
    // Once the watch has ended, not even a deletion is a request to finish.
    if (++passes == 40) fs::remove(stopFile);
  });
  const Lines& tips = Tips();
  const Lines printed = Printed([&](Code& code) {
    code.AllowDispatch();
    code.StartTimer(later, Timing::After, 90);
    code.WaitFor(later);
    code.Print("sigue");
  });
  EXPECT_THAT(printed, ElementsAre("sigue"));
  EXPECT_GT(passes, 60);
  EXPECT_THAT(tips, IsEmpty());
  EXPECT_FALSE(Is_Finishing());
}

TEST_F(Events, AProcedureThatSetsItsOwnTimerForAPastTimeLetsTheTickEnd) {
  Printed([&](Code& code) {
    const uint16_t daily = program_.Event();
    code.OnEvent(daily, [&] {
      code.Print("diario");
      // The time has passed, so the new timer is due immediately. It has to wait for the next
      // tick: served in the same one, it would set itself again without end and otro would never
      // get its turn.
      code.StartTimer(daily, Timing::At, TimeValue("000001"));
    });
    code.StartTimer(daily, Timing::After, 1);
    code.StartTimer(PrintingEvent(code, "otro"), Timing::After, 2);
  });
  EXPECT_THAT(After(3s), ElementsAre("diario", "otro"));
  EXPECT_THAT(After(50ms), ElementsAre("diario"));
}

TEST_F(Events, APeriodicTimerSetAtTheEndOfALongProcedureWaitsItsPeriod) {
  const uint16_t login = program_.Event();
  Printed([&](Code& code) {
    const uint16_t expiry = PrintingEvent(code, "expira");
    code.OnEvent(login, [&] { code.StartTimer(expiry, Timing::Every, 600); });
    code.StartTimer(login, Timing::After, 1);
  });
  // The callback makes the login event last a minute before its procedure sets the timer. The
  // period must count from the end of that minute: counted from the start of the tick, 60 + 599
  // seconds would already exceed 600.
  Add_Event_Callback(login, [&] { clock_.Advance(1min); });
  EXPECT_THAT(After(2s), IsEmpty());
  EXPECT_THAT(After(599s), IsEmpty());
  EXPECT_THAT(After(2s), ElementsAre("expira"));
}

TEST_F(Events, OnlyMarkedEventsThatOccurHereAreBroadcast) {
  std::vector<uint16_t> sent;
  Network_Hooks().broadcastEvent = [&](uint16_t index) { sent.push_back(index); };
  const uint16_t local = program_.Event();
  const uint16_t shared = program_.Event(true);
  Printed([&](Code& code) {
    code.Raise(local);
    code.Raise(shared);
  });
  // Fired without broadcasting, the event still counts as an occurrence, which makes 2, but is not
  // sent again.
  Fire_Event(Event_Index(shared), Broadcast::No);
  EXPECT_THAT(sent, ElementsAre(static_cast<uint16_t>(Event_Index(shared))));
  EXPECT_EQ(Event_Count(Event_Index(shared)), 2U);
}

TEST_F(Events, QueuedMessagesAndProceduresAreServedInOrderByTheNextTick) {
  program_.Resource();
  const auto printing = [&](const char* line, bool reserves) {
    return program_.Compile([&](Code& code) {
      if (reserves) code.Reserve(0);
      code.Print(line);
    });
  };
  const CodeRef message = printing("mensaje", false);
  const CodeRef waiter = printing("espera", true);
  Start();
  // The test holds the resource itself, so the waiter cannot get it and is queued between the two
  // messages. Until the release is asked for, the whole queue stands still, even the message that
  // needs no resource.
  ASSERT_TRUE(Reserve_Resource(0));
  Queue_Message(0, [&] { Run_Code(message); });
  Run_Code(waiter);
  Queue_Message(0, [&] { Run_Code(message); });
  EXPECT_THAT(After(1s), IsEmpty());
  Request_Resource_Release();
  EXPECT_THAT(After(1s), ElementsAre("mensaje", "espera", "mensaje"));
  EXPECT_EQ(Queued_Message_Count(), 0U);
  EXPECT_TRUE(Reserve_Resource(0));
}

TEST_F(Events, TheTimeStatementSetsTheClockOrFails) {
  const Lines printed = Printed([](Code& code) {
    // The branch is taken on failure: 10:15:30 is accepted and prints nothing, while the 70
    // minutes of 107030 are refused.
    code.EmitBranching(Opcode::SetTime, {TimeValue("101530")}, [&] { code.Print("rechazada"); });
    code.EmitBranching(Opcode::SetTime, {TimeValue("107030")}, [&] { code.Print("no existe"); });
  });
  EXPECT_THAT(printed, ElementsAre("no existe"));
  // A difference of whole hours is taken for another time zone's.
  const std::tm now = Local_Time_Parts(Clock_Time_Seconds());
  EXPECT_EQ(now.tm_min, 15);
  EXPECT_EQ(now.tm_sec, 30);
}

TEST_F(Events, TheDateStatementSetsTheClock) {
  Printed([](Code& code) { code.EmitBranching(Opcode::SetDate, {DateValue("20231120")}); });
  // From 14 to 20 November is six days; the day of tolerance leaves room for the time of day and
  // the local time zone.
  EXPECT_NEAR(Clock_Time_Seconds(), 1'700'000'000 + 6 * 86400, 86400);
}

}  // namespace
}  // namespace kiv::builder
