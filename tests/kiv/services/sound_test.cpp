/*
 * Tests sound from the parsing of WAV data up to frames arriving at a real sound server. Wave_File
 * builds the input, both for Parse_Wave and for programs that play files. SoundServer starts a
 * private PulseAudio with a null output and records its monitor, so tests can search for the exact
 * bytes played. Other tests point programs at a missing server to see how failures are reported.
 * The choice of buffers for overlapping plays is tested without a device, through FakeBuffer
 * objects that write to a shared event string.
 */
#include <gmock/gmock.h>

#include "builder/forms.h"
#include "kiv/services/sound_buffers.h"
#include "kiv/services/wave_file.h"
#include "platform/bytes.h"
#include "support/calls/calls.h"

namespace kiv::builder {
namespace {

constexpr int kRate = 44100;

// Builds a WAV file whose RIFF size, byte rate and block alignment are zero, so a parser has to
// work from the chunk sizes, channels and bits instead.
std::string Wave_File(int tag, int channels, int bits, std::string_view data) {
  ByteWriter file;
  // The extra chunk has an odd size, 3, and RIFF pads chunks to even lengths, hence the zero byte.
  // A parser that skips only 3 bytes would miss the "fmt " chunk.
  file.Bytes("RIFF").U32(0).Bytes("WAVE").Bytes("LIST").U32(3).Bytes("odd").U8(0);
  file.Bytes("fmt ").U32(16).U16(tag).U16(channels).U32(kRate).U32(0).U16(0).U16(bits);
  return file.Bytes("data").U32(data.size()).Bytes(data).Take();
}

TEST(WaveFile, GivesItsWholeFramesAndNothingMore) {
  // A stereo frame of 16 bits takes 4 bytes, so the 10 bytes hold two whole frames and the
  // trailing "ee" is dropped.
  const auto stereo = Parse_Wave(Wave_File(1, 2, 16, "aabbccddee"));
  ASSERT_TRUE(stereo);
  EXPECT_EQ(stereo->frames, "aabbccdd");
  EXPECT_EQ(stereo->rate, kRate);
  // Samples of 24 bits are widened to 32 by a zero low byte, which comes first in little-endian
  // order. The explicit length 8 is needed because the expected string contains zero bytes.
  EXPECT_EQ(Parse_Wave(Wave_File(1, 1, 24, "abcdef")).value().frames, std::string("\0abc\0def", 8));
}

TEST(WaveFile, DamageIsRefused) {
  EXPECT_FALSE(Parse_Wave(Wave_File(1, 0, 16, "aa")));
  EXPECT_FALSE(Parse_Wave(Wave_File(1, 1, 0, "aa")));
  EXPECT_FALSE(Parse_Wave(Wave_File(85, 1, 16, "aa")));
  // The header with no data is 56 bytes long, and each shorter prefix, from 0 to 55 bytes, must be
  // refused.
  const std::string header = Wave_File(1, 1, 8, "");
  for (size_t size = 0; size < header.size(); ++size)
    EXPECT_FALSE(Parse_Wave(header.substr(0, size))) << size;
}

// A sound server of its own, whose one output is recorded.
class SoundServer {
 public:
  // Starts the server, waits until it lists an output, and only then starts the recorder, which
  // needs that output's monitor to exist. Either wait running out throws, so a constructed object
  // is one that is already recording.
  explicit SoundServer(const test::Installation& installation)
      : socket_(installation / "audio"),
        setting_("PULSE_SERVER=unix:" + socket_),
        server_({.program = "pulseaudio",
                 .arguments = {"-n", "--exit-idle-time=-1", "--disable-shm", "-L",
                               "module-null-sink channels=1", "-L",
                               "module-native-protocol-unix auth-anonymous=1 socket=" + socket_}}) {
    const auto lists = [&](const char* kind) {
      return !test::Run_Command({.program = "pactl",
                                 .arguments = {"list", "short", kind},
                                 .environment = {setting_}})
                  .output.empty();
    };
    if (!test::Wait_Until([&] { return lists("sinks"); }))
      throw std::runtime_error("no sound server: " + server_.Errors());
    recorder_.emplace(
        Command{.program = "parec",
                .arguments = {"-d", "null.monitor", "--channels=1", "--latency-msec=50"},
                .environment = {setting_}});
    // The monitor delivers silence even when nothing plays, so the first bytes show that recording
    // has begun. A sound played earlier could be lost.
    if (!test::Wait_Until([&] { return !recorder_->Output().empty(); }))
      throw std::runtime_error("nothing recorded");
  }

  const std::string& Setting() const { return setting_; }

  // Searches the whole recording so far, so a sound that ended before the call is still found. It
  // returns false once the wait runs out.
  bool Hears(const std::string& frames) const {
    return test::Wait_Until([&] { return recorder_->Output().find(frames) != std::string::npos; });
  }

 private:
  // The order of these members matters: the setting is built from the socket path and the server's
  // arguments use it too. The recorder is optional because it can start only after the server is
  // ready, and being last it is destroyed first.
  std::string socket_;
  std::string setting_;
  test::Child server_;
  std::optional<test::Child> recorder_;
};

TEST(Sonido, AToneAndAFileReachTheSoundServer) {
  test::Installation installation;
  const SoundServer server(installation);
  // At 2 bytes a frame, 44100 bytes are 22050 frames, half a second of one constant sample value
  // that is easy to find in the recording.
  test::Write_File(installation / "aviso.wav", Wave_File(1, 1, 16, std::string(kRate, 'w')));
  ProgramBuilder program;
  Form(program, "principal", "Principal").OpenAtStart();
  program.Start([](Code& code) {
    code.Emit(Opcode::Sound, {U8(0), 441, 500});
    // The backslash and the capitals differ from the name on disk on purpose; the file has to be
    // found all the same.
    code.Emit(Opcode::Sound, {Flagged(".\\AVISO.wav")});
  });
  const auto running =
      installation.Start(program, {.environment = {server.Setting()}, .windows = true});
  EXPECT_TRUE(server.Hears(std::string(1000, 'w'))) << running->Log();
  // Twenty bytes from inside the tone are enough to recognise it, and they avoid depending on how
  // its start or end is recorded.
  EXPECT_TRUE(server.Hears(Sine_Wave(441, 500).frames.substr(2000, 20)));
}

// The lambda copies the pointer because it is run after this function has returned.
Body Play(const char* file) {
  return Body([=](Code& code) { code.Emit(Opcode::Sound, {Flagged(file)}); });
}

// Each play in a procedure of its own, so that an error ends only its own.
test::RunResult Run_Plays(test::Installation& installation,
                          std::initializer_list<const char*> files, test::RunOptions options) {
  ProgramBuilder program;
  for (const char* file : files) {
    program.Start([&](Code& code) { code.Emit(Opcode::Sound, {Flagged(file)}); });
  }
  options.windows = true;
  return installation.Run(program, options);
}

// Moves on by one character after a match, so overlapping matches count too: "aa" occurs twice in
// "aaa".
size_t Count(std::string_view text, std::string_view part) {
  size_t found = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
  return found;
}

TEST(Sonido, AFileThatIsNotAWaveSaysSo) {
  test::Installation installation;
  const SoundServer server(installation);
  test::Write_File(installation / "aviso.wav", Wave_File(1, 1, 16, std::string(kRate, 'w')));
  test::Write_File(installation / "nota.wav", "ID3 not a wave at all");
  const test::RunResult result = Run_Plays(installation, {"aviso.wav", "nota.wav"},
                                           {.environment = {server.Setting()}, .trace = "D"});
  EXPECT_THAT(result.loggedErrors,
              testing::ElementsAre(testing::HasSubstr("The file nota.wav is not a WAV sound")));
  // One play succeeds and the other fails, and the exact counts show that the bad file does not
  // stop the good one from being played.
  EXPECT_EQ(Count(result.log, "[Played with XAudio]"), 1U) << result.log;
  EXPECT_EQ(Count(result.log, "[Error in XAudio]"), 1U);
}

// Without a device, the player that gives each play a voice is given up once for the process, and
// the player of buffers finds no device either.
TEST(Sonido, WithoutADeviceEachPlayerIsTriedOnce) {
  test::Installation installation;
  test::Write_File(installation / "aviso.wav", Wave_File(1, 1, 16, "abcd"));
  const test::RunResult result =
      Run_Plays(installation, {"aviso.wav", "AVISO.WAV"},
                {.environment = {"PULSE_SERVER=unix:/nonexistent"}, .trace = "DW"});
  // Both plays report their own error, although the trace below shows the failed setup of the
  // first player only once.
  EXPECT_THAT(result.loggedErrors,
              testing::ElementsAre(testing::HasSubstr("The sound could not be played"),
                                   testing::HasSubstr("The sound could not be played")));
  EXPECT_EQ(Count(result.log, "Could not create mastering voice for audio"), 1U) << result.log;
  EXPECT_EQ(Count(result.log, "XAudio not working, from now on, not using XAudio"), 1U);
  EXPECT_EQ(Count(result.log, "Played with"), 0U);
}

// A buffer that sounds until it is told that it has ended.
class FakeBuffer : public SoundBuffer {
 public:
  // The event string is shared by the buffers of one Ring, so it records the order of calls across
  // them and not just within one.
  FakeBuffer(int number, std::string& events) : number_(number), events_(events) {}
  bool IsPlaying() const override { return playing; }
  void Rewind() override {
    playing = false;
    events_ += fmt::format("rewind{} ", number_);
  }
  bool Start() override {
    playing = true;
    events_ += fmt::format("start{} ", number_);
    return true;
  }
  bool playing = false;

 private:
  int number_;
  std::string& events_;
};

// Holds a BufferRing together with plain pointers to its fake buffers, so a test can end a sound
// while the ring owns the objects. The buffers keep a reference to the event string, which is
// declared first and therefore outlives them.
struct Ring {
  explicit Ring(size_t count) {
    std::vector<std::unique_ptr<SoundBuffer>> owned;
    for (size_t i = 0; i < count; ++i) {
      auto buffer = std::make_unique<FakeBuffer>(static_cast<int>(i), events);
      buffers.push_back(buffer.get());
      owned.push_back(std::move(buffer));
    }
    ring.emplace(std::move(owned));
  }
  std::string events;
  std::vector<FakeBuffer*> buffers;
  std::optional<BufferRing> ring;
};

TEST(SoundBuffers, TheFourthQuickPlayRestartsTheFirst) {
  Ring three(kBuffersPerSound);
  // The first three plays start buffers 0, 1 and 2. On the fourth, buffer 2 still sounds, the turn
  // passes to 0, and since that one sounds too it is rewound before starting again.
  for (int play = 0; play < 4; ++play) EXPECT_TRUE(three.ring->Play());
  EXPECT_EQ(three.events, "start0 start1 start2 rewind0 start0 ");
  EXPECT_EQ(three.ring->Next(), 0U);

  // A buffer that has ended is played again in its turn, and the turn stays with it.
  Ring ended(kBuffersPerSound);
  ended.ring->Play();
  ended.ring->Play();
  ended.buffers[1]->playing = false;
  ended.ring->Play();
  EXPECT_EQ(ended.events, "start0 start1 start1 ");
  EXPECT_EQ(ended.ring->Next(), 1U);

  Ring one(1);
  // With a single buffer, a play while it sounds succeeds without restarting it, so there is only
  // one start event.
  EXPECT_TRUE(one.ring->Play());
  EXPECT_TRUE(one.ring->Play());
  EXPECT_EQ(one.events, "start0 ");
}

TEST(SoundBuffers, SilenceFollowsTheSamples) {
  struct Case {
    Wave::Sample sample;
    int channels;
    std::string pad;
  };
  // Silence for unsigned 8-bit samples is the midpoint 0x80, while for signed ones it is zero.
  // With three 16-bit channels a frame takes 6 bytes, so the padding grows by 4 to end on a whole
  // frame.
  const Case cases[] = {
      {Wave::Sample::Unsigned8, 1, std::string(kSilencePadBytes, '\x80')},
      {Wave::Sample::Signed16, 2, std::string(kSilencePadBytes, '\0')},
      {Wave::Sample::Signed32, 1, std::string(kSilencePadBytes, '\0')},
      {Wave::Sample::Signed16, 3, std::string(kSilencePadBytes + 4, '\0')},  // whole frames
  };
  for (const Case& test : cases) {
    const Wave wave{test.sample, test.channels, kRate, "samples"};
    EXPECT_EQ(Padded_Samples(wave), "samples" + test.pad) << test.channels;
  }
}

// A file that cannot be played and one that does not exist raise the same error, 6501, and the
// calls after them still run.
TEST(Sonido, WhatCannotSoundIsAnErrorThatTheProgramOutlives) {
  test::Installation installation;
  test::Write_File(installation / "aviso.wav", Wave_File(1, 1, 8, "abcd"));
  ProgramBuilder program;
  test::Expect_Calls(installation, program,
                     {
                         {Play(".\\aviso.wav"), Raises(6501)},
                         {Play("falta.wav"), Raises(6501)},
                         {Body([](Code& code) {
                            // Unlike a file, a tone without a device raises nothing.
                            code.Emit(Opcode::Sound, {U8(0), 440, 20});
                          }),
                          ""},
                     },
                     {.environment = {"PULSE_SERVER=unix:/nonexistent"}, .windows = true});
}

}  // namespace
}  // namespace kiv::builder
