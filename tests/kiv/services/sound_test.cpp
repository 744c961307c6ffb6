#include <gmock/gmock.h>

#include "builder/forms.h"
#include "kiv/services/wave_file.h"
#include "platform/bytes.h"
#include "support/calls/calls.h"

namespace kiv::builder {
namespace {

constexpr int kRate = 44100;

std::string Wave_File(int tag, int channels, int bits, std::string_view data) {
  ByteWriter file;
  file.Bytes("RIFF").U32(0).Bytes("WAVE").Bytes("LIST").U32(3).Bytes("odd").U8(0);
  file.Bytes("fmt ").U32(16).U16(tag).U16(channels).U32(kRate).U32(0).U16(0).U16(bits);
  return file.Bytes("data").U32(data.size()).Bytes(data).Take();
}

TEST(WaveFile, GivesItsWholeFramesAndNothingMore) {
  const auto stereo = Parse_Wave(Wave_File(1, 2, 16, "aabbccddee"));
  ASSERT_TRUE(stereo);
  EXPECT_EQ(stereo->frames, "aabbccdd");
  EXPECT_EQ(stereo->rate, kRate);
  EXPECT_EQ(Parse_Wave(Wave_File(1, 1, 24, "abcdef")).value().frames, std::string("\0abc\0def", 8));
}

TEST(WaveFile, DamageIsRefused) {
  EXPECT_FALSE(Parse_Wave(Wave_File(1, 0, 16, "aa")));
  EXPECT_FALSE(Parse_Wave(Wave_File(1, 1, 0, "aa")));
  EXPECT_FALSE(Parse_Wave(Wave_File(85, 1, 16, "aa")));
  const std::string header = Wave_File(1, 1, 8, "");
  for (size_t size = 0; size < header.size(); ++size)
    EXPECT_FALSE(Parse_Wave(header.substr(0, size))) << size;
}

TEST(Sonido, AToneAndAFileReachTheSoundServer) {
  test::Installation installation;
  const std::string socket = installation / "audio";
  const std::string setting = "PULSE_SERVER=unix:" + socket;
  const test::Child server(
      {.program = "pulseaudio",
       .arguments = {"-n", "--exit-idle-time=-1", "--disable-shm", "-L",
                     "module-null-sink channels=1", "-L",
                     "module-native-protocol-unix auth-anonymous=1 socket=" + socket}});
  const auto lists = [&](const char* kind) {
    return !test::Run_Command({.program = "pactl",
                               .arguments = {"list", "short", kind},
                               .environment = {setting}})
                .output.empty();
  };
  ASSERT_TRUE(test::Wait_Until([&] { return lists("sinks"); })) << server.Errors();
  const test::Child recorder(
      {.program = "parec",
       .arguments = {"-d", "null.monitor", "--channels=1", "--latency-msec=50"},
       .environment = {setting}});
  ASSERT_TRUE(test::Wait_Until([&] { return !recorder.Output().empty(); }));

  test::Write_File(installation / "aviso.wav", Wave_File(1, 1, 16, std::string(kRate, 'w')));
  ProgramBuilder program;
  Form(program, "principal", "Principal").OpenAtStart();
  program.Start([](Code& code) {
    code.Emit(Opcode::Sound, {U8(0), 441, 500});
    code.Emit(Opcode::Sound, {Flagged(".\\AVISO.wav")});
  });
  const auto running = installation.Start(program, {.environment = {setting}, .windows = true});
  const auto heard = [&](const std::string& frames) {
    return test::Wait_Until([&] { return recorder.Output().find(frames) != std::string::npos; });
  };
  EXPECT_TRUE(heard(std::string(1000, 'w'))) << running->Log();
  EXPECT_TRUE(heard(Sine_Wave(441, 500).frames.substr(2000, 20)));
}

TEST(Sonido, WhatCannotSoundIsAnErrorThatTheProgramOutlives) {
  const auto play = [](const char* file) {
    return Body([=](Code& code) { code.Emit(Opcode::Sound, {Flagged(file)}); });
  };
  test::Installation installation;
  test::Write_File(installation / "aviso.wav", Wave_File(1, 1, 8, "abcd"));
  ProgramBuilder program;
  test::Expect_Calls(installation, program,
                     {
                         {play(".\\aviso.wav"), Raises(6501)},
                         {play("falta.wav"), Raises(6501)},
                         {Body([](Code& code) {
                            code.Emit(Opcode::Sound, {U8(0), 440, 20});
                          }),
                          ""},
                     },
                     {.environment = {"PULSE_SERVER=unix:/nonexistent"}, .windows = true});
}

}  // namespace
}  // namespace kiv::builder
