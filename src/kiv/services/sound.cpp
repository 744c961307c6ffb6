/*
 * Plays WAV files and tones through the default audio output. Play_Sound first tries the voices,
 * where each play has a device of its own; if they cannot be set up, it changes for the rest of
 * the process to the buffers, a small ring of devices for each file. Both keep what they have read
 * under the lower-case path, and their devices read those samples in place, so devices must go
 * before samples. Beep_Tone feeds its device itself and blocks until the time is over.
 */
#include "kiv/services/sound.h"

#include <QApplication>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <map>
#include <mutex>
#include <thread>

#include "kiv/services/sound_buffers.h"
#include "kiv/services/wave_file.h"
#include "kiv/toolkit/immortal.h"
#include "kiv/toolkit/toolkit.h"
#include "platform/code_page.h"
#include "platform/file.h"
#include "qz/base/env.h"
#include "qz/base/start_configuration.h"
#include "qz/interpreter/builtin_call.h"
#include "qz/interpreter/hooks.h"
#include "qz/interpreter/lifecycle.h"
#include "qz/interpreter/record_files.h"

namespace kiv {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// The pause between two writes while a tone holds up the thread.
constexpr milliseconds kFeedPeriod{10};
// A device has taken the last frames some time before it has played them.
constexpr milliseconds kLongestLatency{2000};

QAudioFormat Format_Of(const Wave& wave) {
  QAudioFormat format;
  format.setChannelCount(wave.channels);
  format.setSampleRate(wave.rate);
  switch (wave.sample) {
    case Wave::Sample::Unsigned8: format.setSampleFormat(QAudioFormat::UInt8); break;
    case Wave::Sample::Signed16: format.setSampleFormat(QAudioFormat::Int16); break;
    case Wave::Sample::Signed32: format.setSampleFormat(QAudioFormat::Int32); break;
    case Wave::Sample::Float32: format.setSampleFormat(QAudioFormat::Float); break;
  }
  return format;
}

// The toolkit is started first, because the question about devices goes to Qt.
bool Has_Sound_Device() { return Start_Toolkit() && !QMediaDevices::defaultAudioOutput().isNull(); }

void Trace_Setup(std::string_view text) {
  if (Log_Wants(LogDetailFlags::Windows)) Log_Begin_Line(text);
}

// None, with the file's wave, or why there is none.
struct WaveRead {
  std::optional<Wave> wave;
  RuntimeError error = RuntimeError::None;
};

WaveRead Read_Wave(const std::string& path) {
  const std::optional<std::string> file = Read_Whole_File(Native_Path(path));
  // A file that cannot be read and a file that is no WAV sound give different errors.
  if (!file) return {std::nullopt, RuntimeError::SoundNotPlayed};
  std::optional<Wave> wave = Parse_Wave(*file);
  const RuntimeError error = wave ? RuntimeError::None : RuntimeError::SoundNotWave;
  return {std::move(wave), error};
}

// ---- Voices: each play sounds on its own, over the samples that every play of the file shares.

// One sounding of a wave, which must outlive it. The event loop feeds the device.
class Voice : public QObject {
 public:
  Voice(const Wave& wave, QObject* owner) : QObject(owner), device_(Format_Of(wave)) {
    // fromRawData copies nothing: the device reads the bytes of the wave itself, which is why the
    // wave must outlive the voice.
    frames_.setData(QByteArray::fromRawData(wave.frames.data(), std::ssize(wave.frames)));
    frames_.open(QIODevice::ReadOnly);
    device_.start(&frames_);
    startTimer(kLongestLatency);
  }

  // A device that runs out of frames goes idle, not stopped, so the stopped state after a start
  // means that it refused or broke off.
  bool HasFailed() const { return device_.state() == QAudio::StoppedState; }

 private:
  void timerEvent(QTimerEvent*) override {
    // exchange gives the earlier value, so the voice goes one check after the end was first seen.
    // A sound of 3 seconds is seen to be over at the check at 4 seconds and deleted at 6, which
    // leaves the device time to play what it had taken.
    if (std::exchange(drained_, frames_.atEnd() || HasFailed())) deleteLater();
  }

  QBuffer frames_;
  // Declared after the buffer it reads, so that it is destroyed first.
  QAudioSink device_;
  bool drained_ = false;
};

enum class VoicePlay { EngineUnavailable = 0, NotPlayed = 1, Playing = 2 };

struct VoicePlayer {
  std::once_flag setUp;
  bool ready = false;
  // Sounding voices point into these waves. A map leaves its entries in place when others are
  // added, so a new file does not disturb them.
  std::map<std::string, Wave> waves;  // by path, in lower case
  // The parent of the sounding voices: deleting it ends them all.
  std::unique_ptr<QObject> voices;
};

VoicePlay Play_Wave_Voices(const std::string& path, RuntimeError& error) {
  auto& player = Immortal<VoicePlayer>();
  // The setup is tried once. A return inside it leaves just the lambda, with ready still false,
  // and later plays do not try again.
  std::call_once(player.setUp, [&] {
    if (!Start_Toolkit()) return Trace_Setup("Could not create audio engine");
    if (QMediaDevices::defaultAudioOutput().isNull())
      return Trace_Setup("Could not create mastering voice for audio");
    player.ready = true;
    player.voices = std::make_unique<QObject>();
  });
  if (!player.ready) return VoicePlay::EngineUnavailable;

  const std::string key = Ansi_Lower(path);
  auto known = player.waves.find(key);
  if (known == player.waves.end()) {
    WaveRead read = Read_Wave(path);
    if (!read.wave) {
      // Nothing is kept for a file that failed, so the next play reads it again.
      error = read.error;
      return VoicePlay::NotPlayed;
    }
    known = player.waves.emplace(key, std::move(*read.wave)).first;
  }
  // Owned by the parent, and deleted by its own timer, also when the device has refused it.
  const auto* voice = new Voice(known->second, player.voices.get());
  return voice->HasFailed() ? VoicePlay::NotPlayed : VoicePlay::Playing;
}

// ---- Buffers: three to a file, taken in turn.

class SinkBuffer : public SoundBuffer {
 public:
  // The wave serves here for its format alone; the bytes come from the padded samples, which are
  // not copied and must outlive the buffer.
  SinkBuffer(const Wave& wave, const std::string& samples) : device_(Format_Of(wave)) {
    data_.setData(QByteArray::fromRawData(samples.data(), std::ssize(samples)));
    data_.open(QIODevice::ReadOnly);
  }

  // Idle after the last sample counts as not playing, which makes the buffer free for another
  // turn.
  bool IsPlaying() const override { return device_.state() == QAudio::ActiveState; }

  void Rewind() override {
    device_.stop();
    data_.seek(0);
  }

  bool Start() override {
    // A buffer that has played out starts over; one that was rewound already stands at its first
    // sample.
    if (data_.atEnd()) data_.seek(0);
    device_.start(&data_);
    return device_.state() != QAudio::StoppedState;
  }

 private:
  QBuffer data_;
  // Declared after the data it reads, so that it is destroyed first.
  QAudioSink device_;
};

struct BufferedSound {
  std::string samples;  // outlives the buffers, which read it
  std::optional<BufferRing> ring;
};

struct BufferedPlayer {
  std::optional<bool> device;  // made on the first play; one that could not be made never is
  std::map<std::string, std::unique_ptr<BufferedSound>> sounds;  // by path, in lower case
};

bool Play_Wave_Buffered(const std::string& path, RuntimeError& error) {
  auto& player = Immortal<BufferedPlayer>();
  if (!player.device) player.device = Has_Sound_Device();
  if (!*player.device) return false;

  const std::string key = Ansi_Lower(path);
  auto known = player.sounds.find(key);
  if (known == player.sounds.end()) {
    const WaveRead read = Read_Wave(path);
    if (!read.wave) {
      error = read.error;
      return false;
    }
    // On the heap from the start, so that the samples keep their address: the buffers point to
    // them, and the map takes over just the pointer. The samples must be filled before the buffers
    // are made.
    auto sound = std::make_unique<BufferedSound>();
    sound->samples = Padded_Samples(*read.wave);
    std::vector<std::unique_ptr<SoundBuffer>> buffers;
    for (size_t i = 0; i < kBuffersPerSound; ++i)
      buffers.push_back(std::make_unique<SinkBuffer>(*read.wave, sound->samples));
    sound->ring.emplace(std::move(buffers));
    known = player.sounds.emplace(key, std::move(sound)).first;
  }
  return known->second->ring->Play();
}

// ---- The choice between them, made once for the process.

struct SoundMode {
  // Once false, it stays false.
  bool voices = true;
};

// Without the event loop, which would run procedures in the middle of this one.
bool Sound_To_The_End(const Wave& wave, milliseconds duration) {
  QAudioSink device(Format_Of(wave));
  // Started without a source, the device gives back an input to write to, or null when it cannot
  // start.
  QIODevice* input = device.start();
  if (input == nullptr) return false;
  std::string_view rest = wave.frames;
  // The clock ends the loop, not the last write, since the device takes bytes well before it plays
  // them.
  for (const auto end = Clock::now() + duration; Clock::now() < end;) {
    // A write may take a part: of the 8,820 bytes of a 100 ms tone it may take 4,000, and the rest
    // waits for the next round. A failed write returns -1, which would become a huge prefix if it
    // were not raised to 0.
    if (!rest.empty())
      rest.remove_prefix(std::max<qint64>(input->write(rest.data(), std::ssize(rest)), 0));
    std::this_thread::sleep_for(kFeedPeriod);
  }
  return true;
}

}  // namespace

RuntimeError Play_Sound(std::string_view name) {
  const std::string path = Media_Path_File(name);
  Trace_Details({LogItem::Bracketed(path)});
  // Asked after the trace, so the path is traced even when sound is turned off.
  if (Get_Env("QZNOSOUND")) return RuntimeError::SoundNotPlayed;
  // Stands when a device refuses to start, as the players set an error only for a file they could
  // not use.
  RuntimeError error = RuntimeError::SoundNotPlayed;
  auto& mode = Immortal<SoundMode>();
  if (mode.voices) {
    switch (Play_Wave_Voices(path, error)) {
      case VoicePlay::Playing: Trace_Details({LogItem::Bracketed("Played with XAudio")}); return {};
      case VoicePlay::NotPlayed:
        Trace_Details({LogItem::Bracketed("Error in XAudio")});
        return error;
      // Only this case goes on to the buffers, within the same call; a bad file or a device that
      // refuses has returned above.
      case VoicePlay::EngineUnavailable:
        mode.voices = false;
        Trace_Setup("XAudio not working, from now on, not using XAudio");
        break;
    }
  }
  if (Play_Wave_Buffered(path, error)) {
    Trace_Details({LogItem::Bracketed("Played with DirectSound")});
    return {};
  }
  // The platform has no player of its own beside the device that both players use.
  return error;
}

void Beep_Tone(int frequency, int duration) {
  // Both numbers are taken as unsigned 16-bit values: 65,537 becomes 1, and -1 becomes 65,535.
  frequency = static_cast<uint16_t>(frequency);
  duration = static_cast<uint16_t>(duration);
  if (duration > 0 && Has_Sound_Device()) {
    // Must come before the tone, which holds up this thread for its whole length.
    Commit_Before_Waiting();
    if (Sound_To_The_End(Sine_Wave(frequency, duration), milliseconds(duration))) return;
  }
  // Reached without a duration, without a device, or when the device gave no input.
  if (Toolkit_Is_Running()) QApplication::beep();
}

void Install_Sound() {
  Window_Hooks().playSound = Play_Sound;
  Window_Hooks().beepTone = Beep_Tone;
  On_Shutdown(ShutdownStep::AfterProgramFreed, [] {
    // The voices go before the waves whose bytes they read.
    Immortal<VoicePlayer>().voices.reset();
    Immortal<VoicePlayer>().waves.clear();
    Immortal<BufferedPlayer>().sounds.clear();
  });
}

}  // namespace kiv
