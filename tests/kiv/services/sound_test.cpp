#include <gmock/gmock.h>

#include "kiv/services/wave_file.h"
#include "platform/bytes.h"
#include "support/calls/calls.h"

namespace kiv::builder {
namespace {

std::string Wave_File(int tag, int channels, int bits, std::string_view data) {
  ByteWriter file;
  file.Bytes("RIFF").U32(0).Bytes("WAVE").Bytes("LIST").U32(3).Bytes("odd").U8(0);
  file.Bytes("fmt ").U32(16).U16(tag).U16(channels).U32(8000).U32(0).U16(0).U16(bits);
  return file.Bytes("data").U32(data.size()).Bytes(data).Take();
}

TEST(WaveFile, GivesItsWholeFramesAndNothingMore) {
  const auto stereo = Parse_Wave(Wave_File(1, 2, 16, "aabbccddee"));
  ASSERT_TRUE(stereo);
  EXPECT_EQ(stereo->frames, "aabbccdd");
  EXPECT_EQ(stereo->rate, 8000);
  EXPECT_EQ(Parse_Wave(Wave_File(1, 1, 24, "abcdef")).value().frames, std::string("\0abc\0def", 8));
}

TEST(WaveFile, DamageIsRefused) {
  EXPECT_FALSE(Parse_Wave(Wave_File(1, 0, 16, "aa")));
  EXPECT_FALSE(Parse_Wave(Wave_File(1, 1, 0, "aa")));
  EXPECT_FALSE(Parse_Wave(Wave_File(85, 1, 16, "aa")));
  const std::string header = Wave_File(1, 1, 8, "");
  for (size_t size = 0; size < header.size(); ++size) EXPECT_FALSE(Parse_Wave(header.substr(0, size))) << size;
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
                         {Body([](Code& code) { code.Emit(Opcode::Sound, {U8(0), 440, 20}); }), ""},
                     },
                     {.environment = {"PULSE_SERVER=unix:/nonexistent"}, .windows = true});
}

}  // namespace
}  // namespace kiv::builder
