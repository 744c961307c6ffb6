/*
 * Stores print output in temporary files while one worker thread passes it on to the printers. A
 * PrintJob gathers bytes, Flush writes them to the file and then raises the written count under
 * the mutex, and the destructor marks the job complete. The worker follows the first job of each
 * queue up to that count and finishes it once it is complete. Failures wait in a list until
 * Report_Print_Failures, posted to the interpreter, shows them. Stop_Print_System waits for the
 * worker, and gives up on it when it stands still.
 */
#include "rz/printing/print_jobs.h"

#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/file.h"
#include "platform/paths.h"
#include "qz/base/env.h"
#include "qz/base/language.h"
#include "qz/base/message_box.h"
#include "qz/base/text.h"
#include "qz/builtins/processes/processes.h"
#include "qz/interpreter/errors.h"
#include "rz/common/report_host.h"
#include "rz/printing/spooler.h"

namespace kiv::rz {

// Shared by the PrintJob and its queue, so it outlives the PrintJob until the worker has finished
// with it.
struct SpoolFile {
  // Fixed before the worker sees the job.
  bool toDevice = false;
  std::string device;
  bool landscape = false;
  std::optional<std::string> command;
  fs::path path;
  File file;

  // Under the queues' mutex.
  uint64_t written = 0;
  // Set after the last Flush, so once the worker sees it, the written count is final.
  bool complete = false;
  // Set by either side and never cleared. The worker then stops sending, but still waits for
  // complete before it finishes the job.
  bool failed = false;

  // The worker's.
  uint64_t sent = 0;
  std::unique_ptr<PrinterConnection> connection;
};

namespace {

constexpr size_t kChunkSize = 2048;
constexpr size_t kLongestEscape = 3;
constexpr std::chrono::seconds kShutdownPatience{20};
constexpr LocalText kQuitQuestion{
    "Hay operaciones de impresión pendientes. Desea salir cancelándolas?",
    "There are some pending printing operations. Do you want to quit anyway?",
    "Há operações de impressão pendentes. Deseja sair cancelando-as?"};

struct Failure {
  RuntimeError error;
  std::string name;
};

// The first two "%s" take the orientation and the file.
std::string Print_Command_Line(const SpoolFile& job) {
  std::error_code ignored;
  std::deque<std::string> arguments{job.landscape ? "landscape" : "portrait",
                                    fs::proximate(job.path, ignored).string()};
  std::string line;
  for (std::string_view rest = *job.command; !rest.empty();) {
    // With landscape off and a file tmpAb12 in the current directory, "lp -o %s %s" becomes "lp -o
    // portrait tmpAb12". "%%" gives one "%", and a third "%s" stays as it is.
    const bool takesArgument = rest.starts_with("%s") && !arguments.empty();
    line += takesArgument ? arguments.front() : rest.substr(0, 1);
    if (takesArgument) arguments.pop_front();
    rest.remove_prefix(takesArgument || rest.starts_with("%%") ? 2 : 1);
  }
  return line;
}

// False when the printer does not take it.
bool Send_Chunk(SpoolFile& job, size_t size) {
  const uint64_t offset = std::exchange(job.sent, job.sent + size);
  // Here the command prints the file when the job is finished, so the worker only counts the bytes
  // as sent.
  if (job.command && !job.toDevice) return true;
  // The connection is opened with the first chunk, so a job without output never opens one.
  if (offset == 0) {
    job.connection =
        job.toDevice ? Open_Printer_Device(job.device) : Open_Printer_Queue(job.device);
  }
  std::string chunk;
  return job.connection && !Failed(job.file.ReadAt(offset, size, chunk)) &&
         job.connection->Write(chunk);
}

// The worker shares it, since one that hangs in a device is left behind at shut-down.
class PrintSystem : public std::enable_shared_from_this<PrintSystem> {
 public:
  void Add(const std::string& printer, std::shared_ptr<SpoolFile> job) {
    std::lock_guard lock(mutex_);
    queues_[printer].push_back(std::move(job));
    ++activeJobs_;
    // The flag changes under the same lock as the job count, so a job is either seen by the
    // running worker or starts a new one. No wake-up is needed, since a new job has nothing to
    // send before its first Update.
    if (std::exchange(workerRuns_, true)) return;
    std::thread([self = shared_from_this()] { self->Work(); }).detach();
  }

  template <typename Change>
  void Update(Change change) {
    std::lock_guard lock(mutex_);
    change();
    changed_.notify_all();
  }

  std::vector<Failure> TakeFailures() {
    std::lock_guard lock(mutex_);
    return std::exchange(failures_, {});
  }

  // False when the worker has stood still for too long.
  bool WaitUntilIdle() {
    std::unique_lock lock(mutex_);
    while (workerRuns_) {
      const uint64_t seen = steps_;
      auto advanced = [&] { return !workerRuns_ || steps_ != seen; };
      if (!changed_.wait_for(lock, kShutdownPatience, advanced)) return false;
    }
    return true;
  }

  void CancelAll() {
    std::lock_guard lock(mutex_);
    for (auto& [printer, queue] : queues_) {
      for (const auto& job : queue) {
        job->failed = true;
        // The worker may still have the file open; unlinking only removes the name.
        unlink(job->path.c_str());
      }
    }
  }

 private:
  using Lock = std::unique_lock<std::mutex>;
  using Queue = std::deque<std::shared_ptr<SpoolFile>>;

  // The printers advance in turn, by one chunk each.
  void Work() {
    Lock lock(mutex_);
    while (activeJobs_ > 0) {
      const uint64_t before = steps_;
      // Advance releases the mutex, and Add may insert a queue meanwhile. That is allowed because
      // std::map keeps its iterators valid, and only the worker removes jobs.
      for (auto& [printer, queue] : queues_) Advance(queue, lock);
      // When no step was made, the mutex was never released during the round, so no change can
      // have slipped in before the wait.
      if (steps_ == before) changed_.wait(lock);
    }
    workerRuns_ = false;
    changed_.notify_all();
  }

  void Advance(Queue& queue, Lock& lock) {
    if (queue.empty()) return;
    SpoolFile& job = *queue.front();
    if (job.sent < job.written && !job.failed) {
      const size_t size = std::min<uint64_t>(kChunkSize, job.written - job.sent);
      // Devices can be slow, so sending happens without the mutex, and PrintJobs can go on writing
      // meanwhile.
      lock.unlock();
      const bool taken = Send_Chunk(job, size);
      lock.lock();
      job.failed |= !taken;
    } else if (job.complete) {
      const bool failed = job.failed;
      // Must be released here, as Finish_Print_Job may call Fail, which locks the same mutex.
      lock.unlock();
      Finish_Print_Job(job, failed);
      lock.lock();
      queue.pop_front();
      --activeJobs_;
    } else {
      return;
    }
    ++steps_;
    changed_.notify_all();
  }

  void Finish_Print_Job(SpoolFile& job, bool failed) {
    if (failed || (job.connection && !job.connection->Finish())) {
      Fail(RuntimeError::PrinterFailed, job.device);
    }
    job.connection.reset();
    job.file.Close();
    if (job.command && !job.path.empty()) {
      // Any result but 0 counts as started. The file then stays, because the program still has to
      // read it.
      if (Run_Program(Print_Command_Line(job)) != 0) return;
      Fail(RuntimeError::ProgramNotStarted, job.device);
    }
    unlink(job.path.c_str());
  }

  void Fail(RuntimeError error, const std::string& name) {
    Update([&] { failures_.push_back({error, name}); });
    Report_Host().postToInterpreter(Report_Print_Failures);
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, Queue> queues_;
  std::vector<Failure> failures_;
  int activeJobs_ = 0;
  uint64_t steps_ = 0;
  bool workerRuns_ = false;
};

PrintSystem& Print_System() {
  static const auto system = std::make_shared<PrintSystem>();
  return *system;
}

bool Create_Temporary_File(SpoolFile& job) {
  std::error_code ignored;
  std::string name = fs::absolute("tmpXXXXXX", ignored);
  // mkostemp replaces the X's in the string itself, so the name is read only afterwards. The path
  // stays empty on failure.
  job.file = File(mkostemp(name.data(), O_CLOEXEC));
  if (job.file.IsOpen()) job.path = name;
  return job.file.IsOpen();
}

}  // namespace

PrintJob::PrintJob(const PrinterEntry& printer, bool landscape)
    : spool_(std::make_shared<SpoolFile>()) {
  spool_->toDevice = printer.isDevice;
  spool_->device = printer.device;
  spool_->landscape = landscape;
  spool_->command = Get_Env("QZPRINTCOMMAND");
  spool_->failed = !Create_Temporary_File(*spool_);
  // Comes last, since from here on the worker can see the job.
  Print_System().Add(printer.name, spool_);
}

PrintJob::~PrintJob() {
  Flush();
  Print_System().Update([this] { spool_->complete = true; });
}

void PrintJob::WriteControl(std::string_view text) {
  while (!text.empty()) {
    char byte = text.front();
    text.remove_prefix(1);
    // A backslash starts a decimal code of at most three digits: "\0274" is byte 27 followed by
    // the character "4".
    if (byte == '\\') {
      const std::string_view digits =
          Copy_While_In_Set(text.substr(0, kLongestEscape), "0123456789");
      int value = 0;
      for (const char digit : digits) value = value * 10 + (digit - '0');
      byte = static_cast<char>(value);
      text.remove_prefix(digits.size());
    }
    unsent_ += byte;
  }
}

void PrintJob::Flush() {
  // The bytes are stored before they are counted, so the worker never reads past what the file
  // holds. A failed write is counted too, but sets failed, which stops the sending.
  const bool stored = !Failed(spool_->file.Write(unsent_));
  Print_System().Update([&] {
    spool_->written += unsent_.size();
    spool_->failed |= !stored;
  });
  unsent_.clear();
}

void Report_Print_Failures() {
  // Taking the list empties it, so a second posted call finds nothing and reports nothing twice.
  for (const Failure& failure : Print_System().TakeFailures()) {
    if (failure.error == RuntimeError::PrinterFailed) {
      Report_Error_Fmt(failure.error, failure.name);
    } else {
      Raise_Runtime_Error(failure.error);
    }
  }
}

void Stop_Print_System() {
  PrintSystem& system = Print_System();
  if (!system.WaitUntilIdle()) {
    if (Ask_Yes_No(Localized(kQuitQuestion))) {
      system.CancelAll();
    } else {
      // Answering no grants another wait under the same patience, not an endless one.
      system.WaitUntilIdle();
    }
  }
  // Shows what has been gathered by now without waiting for the posted calls.
  Report_Print_Failures();
}

}  // namespace kiv::rz
