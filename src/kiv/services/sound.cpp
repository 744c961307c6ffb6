#include "kiv/services/sound.h"

#include <QApplication>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <map>
#include <thread>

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

bool Has_Sound_Device() { return Start_Toolkit() && !QMediaDevices::defaultAudioOutput().isNull(); }

// One sounding of a wave, which must outlive it. The event loop feeds the device.
class Play : public QObject {
 public:
  Play(const Wave& wave, QObject* owner) : QObject(owner), device_(Format_Of(wave)) {
    frames_.setData(QByteArray::fromRawData(wave.frames.data(), std::ssize(wave.frames)));
    frames_.open(QIODevice::ReadOnly);
    device_.start(&frames_);
    startTimer(kLongestLatency);
  }

  bool HasFailed() const { return device_.state() == QAudio::StoppedState; }

 private:
  void timerEvent(QTimerEvent*) override {
    if (std::exchange(drained_, frames_.atEnd() || HasFailed())) deleteLater();
  }

  QBuffer frames_;
  QAudioSink device_;
  bool drained_ = false;
};

struct Player {
  std::map<std::string, Wave> waves;  // by path, in lower case
  std::unique_ptr<QObject> plays;
};

const Wave* Load_Wave(const std::string& path) {
  auto& waves = Immortal<Player>().waves;
  const std::string key = Ansi_Lower(path);
  if (const auto known = waves.find(key); known != waves.end()) return &known->second;
  auto wave = Parse_Wave(Read_Whole_File(Native_Path(path)).value_or(""));
  return wave ? &waves.emplace(key, std::move(*wave)).first->second : nullptr;
}

// Without the event loop, which would run procedures in the middle of this one.
bool Sound_To_The_End(const Wave& wave, milliseconds duration) {
  QAudioSink device(Format_Of(wave));
  QIODevice* input = device.start();
  if (input == nullptr) return false;
  std::string_view rest = wave.frames;
  for (const auto end = Clock::now() + duration; Clock::now() < end;) {
    if (!rest.empty())
      rest.remove_prefix(std::max<qint64>(input->write(rest.data(), std::ssize(rest)), 0));
    std::this_thread::sleep_for(kFeedPeriod);
  }
  return true;
}

}  // namespace

bool Play_Sound(std::string_view name) {
  const std::string path = Media_Path_File(name);
  Trace_Details({LogItem::Bracketed(path)});
  const Wave* wave = Get_Env("QZNOSOUND") ? nullptr : Load_Wave(path);
  if (wave == nullptr || !Has_Sound_Device()) return false;
  auto& plays = Immortal<Player>().plays;
  if (!plays) plays = std::make_unique<QObject>();
  return !(new Play(*wave, plays.get()))->HasFailed();
}

void Beep_Tone(int frequency, int duration) {
  frequency = static_cast<uint16_t>(frequency);
  duration = static_cast<uint16_t>(duration);
  if (duration > 0 && Has_Sound_Device()) {
    Commit_Before_Waiting();
    if (Sound_To_The_End(Sine_Wave(frequency, duration), milliseconds(duration))) return;
  }
  if (Toolkit_Is_Running()) QApplication::beep();
}

void Install_Sound() {
  Window_Hooks().playSound = Play_Sound;
  Window_Hooks().beepTone = Beep_Tone;
  On_Shutdown(ShutdownStep::AfterProgramFreed, [] {
    Immortal<Player>().plays.reset();
    Immortal<Player>().waves.clear();
  });
}

}  // namespace kiv
