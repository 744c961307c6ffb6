/*
 * Drives the keys of external keypads and game pads at two levels. Whole programs are built and
 * run to check what assignments and device starts report, and the serial keypad is played by the
 * far end of a pseudo terminal. The decoders are also fed raw reports and input events directly,
 * after keys have been assigned through free functions instead of a program.
 */
#include <gmock/gmock.h>
#include <pty.h>

#include "builder/forms.h"
#include "hidevice/decoders.h"
#include "kiv/toolkit/key_stroke.h"
#include "support/calls/calls.h"

namespace kiv::builder {
namespace {

using testing::ElementsAre;

// The body captures the pointer, not the text, so the key must outlive the body, as a literal
// does.
Body Assign(int row, int column, const char* key) {
  return [=](Code& code) { code.EmitBranching(Opcode::DefineKeyByPlace, {row, column, key}); };
}

// The opcode takes the shift flag first, so the operands stand in another order than the
// parameters.
Body Assign_Button(int button, const char* key, int shifted) {
  return [=](Code& code) { code.EmitBranching(Opcode::DefineKeyByCode, {shifted, button, key}); };
}

// The order of the rows matters: place 10, 8 is assigned again only after the keypad was stopped
// or has failed to start, and button 2 likewise waits for the game pad.
TEST(DeviceKeys, BadAssignmentsAndMissingDevicesAreReported) {
  ProgramBuilder program;
  test::Installation installation;
  test::Expect_Calls(installation, program,
                     {
                         {Assign(11, 1, "A"), Raises(3067)},
                         {Assign(1, 1, "enter"), Raises(3068)},
                         {Assign(10, 8, "K353"), ""},
                         {Assign_Button(2, "F24", 0), ""},
                         {Assign_Button(2, "A", 1), ""},
                         {Builtin(Fn::DesactivarKeypad), "0"},
                         {Assign(10, 8, "B"), ""},
                         {Builtin(Fn::IniciarKeypad, {"usb"}), "3058"},
                         {Builtin(Fn::IniciarKeypad, {"SERIAL", "errata"}), Raises(3060) + "|0"},
                         {Assign(10, 8, "C"), ""},
                         {Builtin(Fn::IniciarKeypad, {"USB"}), Raises(3061) + "|0"},
                         {Builtin(Fn::IniciarGamepad), Raises(3062) + "|0"},
                         // Button 2 holds F24 until the game pad is stopped.
                         {Builtin(Fn::DesactivarGamepad), "0"},
                         {Assign_Button(2, "B", 0), ""},
                     },
                     {.windows = true});
  // Opening the port that does not exist must not create a plain file of that name.
  EXPECT_FALSE(fs::exists(installation / "errata"));
}

TEST(DeviceKeys, ASlotKeepsItsFirstKeyUntilItsOwnKindIsRemoved) {
  EXPECT_TRUE(Input_Assign_Key(3, "A", DeviceKind::GamePad, false));
  EXPECT_FALSE(Input_Assign_Key(3, "B", DeviceKind::GamePad, false));
  // Slot 3 belongs to the game pad, so removing the keypad's keys leaves it alone. The shifted key
  // is looked up apart from the plain one and was never assigned.
  Remove_Device_Keys(DeviceKind::Keypad);
  EXPECT_EQ(Lookup_Device_Key(3, false), 'A');
  EXPECT_EQ(Lookup_Device_Key(3, true), std::nullopt);
}

TEST(SerialKeypad, APressAndItsReleaseRunTheKeysProcedureOnce) {
  int keypadEnd = -1;
  int portEnd = -1;
  // The test writes to the first end as the keypad would; the program opens the second by its
  // terminal name, as it would a serial port.
  ASSERT_EQ(openpty(&keypadEnd, &portEnd, nullptr, nullptr, nullptr), 0);
  const File keypad(keypadEnd);
  const Descriptor port(portEnd);

  ProgramBuilder program;
  const FormHandle form = Form(program, "principal", "Principal");
  form.OnKey(VK_NUMPAD0 + 5, [](Code& code) { code.Print("cinco"); });
  form.OnKey(551, [](Code& code) {
    code.Print(Builtin(Fn::DesactivarKeypad));
    code.Finish();
  });
  program.Start(Assign(3, 2, "NUMPAD5"));
  program.Start(Assign(1, 1, "K1"));
  program.Start([&](Code& code) {
    Display(code, form);
    code.Do(Builtin(Fn::IniciarKeypad, {"SERIAL", ttyname(portEnd)}));
    code.Print("listo");
  });
  test::Installation installation;
  const auto running = installation.Start(program, {.windows = true});
  // The text is printed after the keypad is started, so waiting for it keeps the bytes from being
  // sent before the port is open.
  ASSERT_TRUE(running->WaitForPrinted("listo"));
  // 0x42 comes twice, the second time behind 0xF0, which marks a release. The procedure must
  // therefore print "cinco" once, not twice.
  keypad.Write("\x42\xF0\x42\x77\x30");
  EXPECT_THAT(running->Finish().printed, ElementsAre("listo", "cinco", "0"));
}

TEST(UsbKeypad, AReportEndsAtItsCountOrAtAnUnknownCode) {
  Input_Assign_Key(0x42, "A", DeviceKind::Keypad, false);
  KeypadDecoder keypad;
  // The first byte is the count: with 2, the third 0x42 is left out. The dots are filler and, not
  // being hex digits, also end the last escape.
  EXPECT_THAT(keypad.DecodeReport("\2\x42\x42\x42...."), ElementsAre('A', 'A'));
  // Code 3 gives no key but lets decoding go on, while 0x77 ends the report before its count of 7
  // is reached, so the last 0x42 is lost.
  EXPECT_THAT(keypad.DecodeReport("\7\3\x42\x77\x42...."), ElementsAre('A'));
  EXPECT_THAT(keypad.DecodeReport("\1\xF0"), ElementsAre());
  EXPECT_THAT(keypad.DecodeReport("\xFF\x42\x42"), ElementsAre('A'));
  EXPECT_THAT(keypad.DecodeReport(""), ElementsAre());
}

TEST(GamePad, ButtonsAndTheStickGiveTheirKeys) {
  for (const auto& [code, key] :
       {std::pair{1, "GPSHIFT"}, {2, "A"}, {12, "B"}, {20, "ARRIBA"}, {22, "IZQUIERDA"}}) {
    Input_Assign_Key(code, key, DeviceKind::GamePad, false);
  }
  Input_Assign_Key(2, "Z", DeviceKind::GamePad, true);
  GamePadDecoder pad;
  pad.DescribeAxis(ABS_X, {.value = 128, .maximum = 255});
  pad.DescribeAxis(ABS_Y, {.minimum = -32768, .maximum = 32767});
  // Each change is closed by a synchronisation event, as the Linux input protocol does. The
  // decoder is captured by reference, so buttons and axes keep their state from one call to the
  // next.
  const auto after = [&](uint16_t type, uint16_t code, int value) {
    const input_event events[] = {{.type = type, .code = code, .value = value}, {.type = EV_SYN}};
    return pad.Decode({reinterpret_cast<const char*>(events), sizeof events});
  };
  EXPECT_THAT(after(EV_KEY, BTN_GAMEPAD + 1, 1), ElementsAre('A'));
  // Button 2 is still down when the shift button is pressed, so it is reported again with its
  // shifted key.
  EXPECT_THAT(after(EV_KEY, BTN_GAMEPAD, 1), ElementsAre('Z'));
  EXPECT_THAT(after(EV_KEY, BTN_GAMEPAD + 1, 0), ElementsAre());
  EXPECT_THAT(after(EV_KEY, BTN_GAMEPAD, 0), ElementsAre());
  EXPECT_THAT(after(EV_KEY, BTN_JOYSTICK + 11, 1), ElementsAre());
  EXPECT_THAT(after(EV_ABS, ABS_X, 0), ElementsAre(VK_LEFT));
  // X is still at its left end, so the stick now points diagonally and gives nothing. Once X
  // returns to its centre, 128, only the upward push remains and gives its key.
  EXPECT_THAT(after(EV_ABS, ABS_Y, -32768), ElementsAre());
  EXPECT_THAT(after(EV_ABS, ABS_X, 128), ElementsAre(VK_UP));
}

}  // namespace
}  // namespace kiv::builder
