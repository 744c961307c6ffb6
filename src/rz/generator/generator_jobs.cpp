/*
 * Runs the report generator as a child process, one job at a time, and keeps the print choices its
 * user makes. Start_Generator_Job queues a job and starts a worker thread if none has work; the
 * worker takes jobs from the front, and Run_Job builds the argument, waits for the program, then
 * stores the print choice or logs the failure. The queue and the list of previews that outlasted
 * their wait are shared under one mutex, while closePreviews is atomic because the wait reads it
 * without the lock. Check_Pending_Reports closes previews and joins the worker.
 */
#include "rz/generator/generator_jobs.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <list>
#include <mutex>
#include <thread>

#include "platform/code_page.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "qz/base/directories.h"
#include "qz/base/env.h"
#include "qz/base/language.h"
#include "qz/base/message_box.h"
#include "qz/base/start_configuration.h"
#include "qz/base/text.h"
#include "qz/base/trace_log.h"
#include "qz/interpreter/errors.h"
#include "qz/interpreter/settings.h"
#include "rz/common/report_host.h"
#include "rz/generator/print_options.h"

namespace kiv::rz {
namespace {

using namespace std::chrono_literals;
using Time = std::chrono::steady_clock;

constexpr auto kLongestRun = 180s;
constexpr auto kTimeToClosePreviews = 30s;
constexpr auto kCloseInterval = 400ms;
constexpr auto kPollInterval = 20ms;
constexpr int kNotStarted = 1;
// Stands for a wait that ran out. An exit status on Linux fits in eight bits, so none can be
// mistaken for it.
constexpr int kStillRunning = 259;
constexpr int kEndedByTerminate = 128 + SIGTERM;
constexpr size_t kLogStampLength = 20;
constexpr size_t kLongestGeneratorErrors = 4096;

constexpr std::string_view kDirectivesWithoutPreview[] = {
    "IMPRIMIR", "ARCHIVO_PDF", "ARCHIVO_HTML", "ARCHIVO_XLS", "ARCHIVO_XML", "ARCHIVO_TEXTO"};

constexpr LocalText kGeneratorFailed{"Error al generar el reporte '{}'",
                                     "Error generating report named '{}'",
                                     "Erro ao gerar o relatório '{}'"};
constexpr LocalText kOpenReports{
    "\t\t  Existen {} reportes abiertos \nLos reportes serán cerrados automáticamente a menos de "
    "que usted los cierre primero",
    "\t\t  There are {} open reports.\nThose reports will be closed automatically unless you close "
    "them before",
    "\t\t  Existem {} relatórios abertos \nOs relatórios serão fechados automaticamente a menos "
    "que você feche a eles antes"};
constexpr LocalText kOpenReportsCaption{"Reportes Pendiente", "Reports Pending",
                                        "Relatórios Pendentes"};
constexpr const char* kOpenDesigners =
    "\t    Existen FastReport Designer abiertos \nUsted debe cerrar todos para salir "
    "satisfactoriamente de la aplicacion";
constexpr const char* kOpenDesignersCaption = "FastReport Designer Pendientes";

enum class JobWindow { None, Preview, Designer };

struct QueuedJob {
  GeneratorJob job;
  int designMode;
  JobWindow window;
};

struct Jobs {
  std::mutex mutex;
  std::deque<QueuedJob> queue;  // the first is running
  // Kept so that Check_Pending_Reports can still signal previews that the worker no longer waits
  // for.
  std::list<Process> outlastingPreviews;
  std::thread worker;
  std::atomic<bool> closePreviews = false;
};

// Never destroyed: a fatal exit does not wait for the worker.
Jobs& The_Jobs() {
  static Jobs& jobs = *new Jobs;
  return jobs;
}

// The designer needs both a design mode and a report without its .fr3 file. Otherwise the
// directive decides, and one outside kDirectivesWithoutPreview, an empty one too, counts as a
// preview.
JobWindow Window_Of(const GeneratorJob& job, int designMode) {
  const std::string design = System_Path_File(fmt::format("reportes\\{}.fr3", job.directory.name));
  if (designMode != 0 && !Path_Exists(design)) return JobWindow::Designer;
  const bool quiet = std::ranges::count(kDirectivesWithoutPreview, job.destination.directive) != 0;
  return quiet ? JobWindow::None : JobWindow::Preview;
}

// A ';' inside a value would start a pair of its own, such as the PATH that the generator deletes.
void Add_Pair(std::string& argument, std::string_view key, std::string_view value) {
  if (value.find(';') != value.npos) {
    Log_Error(fmt::format("RepGen: se omite {}, que contiene ';': {}", key, value));
    value = {};
  }
  argument += fmt::format("{}{}={}", argument.empty() ? "" : ";", key, value);
}

std::string Generator_Argument(const QueuedJob& queued, const PrintOptions& options) {
  const GeneratorJob& job = queued.job;
  const std::pair<std::string_view, std::string> pairs[] = {
      {"SYS_PATH", System_Path_File("")},
      {"LANG", std::to_string(static_cast<int>(Get_Language()))},
      {"LOG", Log_Is_On() ? "1" : "0"},
      {"DOING_FR3", std::to_string(queued.designMode)},
      {"PRINT_MODE", options.mode},
      {"PRINTER", Get_Env("PRN_NAME").value_or(options.printer)},
      {"PRINT_SHEET", options.sheet},
      {"NAME", job.directory.name},
      {"PATH", job.directory.path},
      {"UNIQ", job.directory.unique},
      {"DIRECTIVE", job.destination.directive},
      {"MODE", job.destination.mode},
      {"PLACE", job.destination.place},
      {"TYPE", "0"},
      {"EXP_NAME", job.exportName},
      {"PASS", ""}};  // every user can read an argument, so the password goes by the environment
  std::string argument;
  for (const auto& [key, value] : pairs) Add_Pair(argument, key, value);
  // COMP is repeated for each picture: field Foto with file f.bmp gives COMP=Foto,f.bmp,0.
  for (const auto& [field, file] : job.pictures) {
    Add_Pair(argument, "COMP", fmt::format("{},{},0", field, file));
  }
  return argument;
}

// A generator that outlasts the wait is left running, so that the next job can start.
int Await_Generator(Process generator, JobWindow window) {
  Jobs& jobs = The_Jobs();
  // Each turn waits up to 400 ms, so a request to close previews is noticed soon, and the whole
  // wait ends after about 180 s.
  for (const auto limit = Time::now() + kLongestRun; Time::now() < limit;) {
    if (const std::optional<int> code = generator.WaitFor(kCloseInterval)) {
      // An end by SIGTERM, 128 + 15 = 143, counts as success once previews were told to close.
      // Without that request the same code is passed on as a failure.
      const bool closedBeforeItOpened = jobs.closePreviews && *code == kEndedByTerminate;
      return closedBeforeItOpened ? 0 : *code;
    }
    // Sent again at each turn until the process ends. Only a preview is signalled; a designer or a
    // quiet export goes on until it ends or the time is up.
    if (window == JobWindow::Preview && jobs.closePreviews) generator.Signal();
  }
  if (window == JobWindow::Preview) {
    // Check_Pending_Reports may walk this list from another thread. Previews closed since are
    // dropped first, so that the list does not fill with ended processes.
    std::lock_guard lock(jobs.mutex);
    jobs.outlastingPreviews.remove_if([](Process& preview) { return !preview.IsRunning(); });
    jobs.outlastingPreviews.push_back(std::move(generator));
  }
  return kStillRunning;
}

struct GeneratorOutcome {
  int code = kNotStarted;
  // What it wrote on its standard error, in Windows-1252: why it failed, which its log has only
  // while the trace is on.
  std::string errors;
};

// A file in memory, as the disk may be full.
std::string Read_From_Start(const Descriptor& file) {
  std::string text;
  std::array<char, 4096> buffer;
  for (off_t offset = 0;;) {
    // pread takes its own offset, so the text is read from its start wherever writing has left the
    // file position, and a generator that still runs is not disturbed.
    const ssize_t count = pread(file.Get(), buffer.data(), buffer.size(), offset);
    // The limit is tested before a buffer is appended, so the text can grow past it; the substr
    // below makes the exact cut.
    if (count <= 0 || text.size() > kLongestGeneratorErrors) break;
    text.append(buffer.data(), static_cast<size_t>(count));
    offset += count;
  }
  return From_Utf8(text.substr(0, kLongestGeneratorErrors));
}

GeneratorOutcome Report_Call_Generator(const QueuedJob& queued, const PrintOptions& options) {
  const std::string program = System_Path_File("repgen.exe");
  const std::string argument = Generator_Argument(queued, options);
  Trace("Call RepGen {} \"{}\"", program, argument);
  const Descriptor errors(memfd_create("repgen-errors", MFD_CLOEXEC));
  Command command;
  command.program = Native_Path(program);
  command.arguments = {To_Utf8(argument)};
  command.environment = {"QZ_REPORT_PASS=" + To_Utf8(queued.job.destination.password)};
  command.errors = errors.Get();
  Process generator;
  if (!Failed(generator.Start(command))) {
    const int code = Await_Generator(std::move(generator), queued.window);
    return {code, errors.IsOpen() ? Read_From_Start(errors) : std::string()};
  }
  Trace("Error RepGen Process not created");
  // The defaults stand for this case: kNotStarted, which Run_Job treats as a failure, and no error
  // text.
  return {};
}

// The file is named after the folder's name and unique part, so Ventas and 7 give Ventas7.xml. If
// it cannot be opened, the bytes stay empty and no option changes.
void Report_Take_Print_Choice(PrintOptions& options, const WorkDirectory& directory) {
  const std::string path = Reports_Directory() + directory.name + directory.unique + ".xml";
  // In the shared reports folder: read where it stands, and never waited on.
  File choice;
  std::string bytes;
  if (!Failed(Open_Side_File(choice, Native_Path(path), O_RDONLY))) choice.Read(SIZE_MAX, bytes);
  options.Merge(bytes);
  Remove_Path(path);
}

// Its last line, without the time stamp.
std::string Report_Read_Generator_Log(const WorkDirectory& directory) {
  const fs::path path = Native_Path(fmt::format("{}\\{}.log", directory.path, directory.name));
  const std::string log = Read_Whole_File(path).value_or("");
  std::string_view line = Trim_Line_Ends(log);
  // Without a line break rfind gives npos, and npos + 1 wraps to 0, so a log of one line is kept
  // whole.
  line.remove_prefix(line.rfind('\n') + 1);
  return std::string(line.size() > kLogStampLength ? line.substr(kLogStampLength) : line);
}

void Run_Job(const QueuedJob& queued) {
  const GeneratorJob& job = queued.job;
  // Loaded first because they go into the argument; after the run the user's choice is merged over
  // these same options before they are saved.
  PrintOptions options = Report_Load_Print_Options(job.windowTitle);
  const auto [code, errors] = Report_Call_Generator(queued, options);
  if (code == 0) {
    if (!errors.empty()) Trace("RepGen {}", Trim_White(errors));
    Report_Take_Print_Choice(options, job.directory);
    Report_Save_Print_Options(job.windowTitle, options);
    return;
  }
  // Read before the work folder is removed below, since the log lies in it.
  const std::string cause = Log_Is_On() ? Report_Read_Generator_Log(job.directory) : "";
  if (!cause.empty()) Trace("Error RepGen {}", cause);
  // Whether the trace is on or not, the log says why, as the program's end repeats.
  if (!errors.empty()) Log_Error(Trim_White(errors));
  // Unless it still shows the report, the generator has left its files for this.
  if (code != kStillRunning) Report_Remove_Work_Dir(job.directory);
  Log_Error(Localized_Format(kGeneratorFailed, job.directory.name), static_cast<uint16_t>(code));
  // A batch job whose report was not made must not end as if it had been. A preview that is still
  // open has not failed.
  if (code != kStillRunning) Note_Failed_Background_Work();
}

void Generator_Job_Thread() {
  Jobs& jobs = The_Jobs();
  std::unique_lock lock(jobs.mutex);
  while (!jobs.queue.empty()) {
    // The job stays at the front while it runs, so that Pending_Jobs counts it and
    // Start_Generator_Job sees that a worker is active. The reference survives the unlocked
    // stretch because push_back on a deque leaves references to its elements valid.
    const QueuedJob& next = jobs.queue.front();
    lock.unlock();
    Run_Job(next);
    lock.lock();
    jobs.queue.pop_front();
  }
}

size_t Pending_Jobs(std::optional<JobWindow> window = {}) {
  Jobs& jobs = The_Jobs();
  std::lock_guard lock(jobs.mutex);
  return window ? std::ranges::count(jobs.queue, *window, &QueuedJob::window) : jobs.queue.size();
}

void Let_User_Close_Reports() {
  std::vector<ShutdownNotice> notices;
  if (Pending_Jobs(JobWindow::Designer) > 0)
    notices.push_back({kOpenDesigners, kOpenDesignersCaption});
  notices.push_back(
      {Localized_Format(kOpenReports, Pending_Jobs()), Localized(kOpenReportsCaption)});
  const auto limit = Time::now() + kTimeToClosePreviews;
  const auto done = [limit] { return Pending_Jobs() == 0 || Time::now() >= limit; };
  if (Report_Host().showNotices(notices, done)) return;

  // A batch program that only prints or exports has nothing for its user to close.
  if (Pending_Jobs() == Pending_Jobs(JobWindow::None)) return;
  // Reached when the host did not take the notices: they go to standard error, and the wait for
  // the jobs or the time limit is done here.
  for (const auto& [text, caption] : notices) {
    Present_On_Standard_Error({.text = text, .icon = BoxIcon::Information, .caption = caption});
  }
  while (!done()) std::this_thread::sleep_for(kPollInterval);
}

void Trace_Job(const GeneratorJob& job) {
  Trace(LogDetailFlags::Statements, "PARAMETROS DEL REPORTE:");
  Trace(LogDetailFlags::Details,
        "Directiva del reporte: {} Nombre del reporte: {} Nombre unico asignado: {} Lugar de la "
        "exportacion: {} Modo de la exportacion: {} Nombre de exportacion: {} Path de csv: {}",
        job.destination.directive, job.directory.name, job.directory.unique, job.destination.place,
        job.destination.mode, job.exportName, job.directory.path);
}

}  // namespace

void Start_Generator_Job(GeneratorJob job) {
  Trace_Job(job);
  const int designMode = Setting_Integer(Get_Env("QZ_DOING_FR3").value_or(""));
  const JobWindow window = Window_Of(job, designMode);
  Jobs& jobs = The_Jobs();
  // Held to the end, so that adding the job and deciding whether a worker is needed are one step.
  // Otherwise the worker could finish in between and the decision would rest on a stale queue.
  std::lock_guard lock(jobs.mutex);
  jobs.queue.push_back({std::move(job), designMode, window});
  // With a job ahead of this one the worker is still running and will reach it.
  if (jobs.queue.size() > 1) return;
  // A worker that has emptied the queue ends without taking the lock again.
  if (jobs.worker.joinable()) jobs.worker.join();
  // The new thread stops at the mutex until this function returns and releases it.
  jobs.worker = std::thread(Generator_Job_Thread);
}

void Check_Pending_Reports() {
  Jobs& jobs = The_Jobs();
  if (Pending_Jobs() > 0) {
    Let_User_Close_Reports();
    // Set only after the user's time to close them is over. Await_Generator then signals the
    // preview it waits for, and those that outlasted their wait are signalled here.
    jobs.closePreviews = true;
    // This lock ends with the block. Held over the join below it would deadlock, as the worker
    // needs the mutex to take its job off the queue.
    std::lock_guard lock(jobs.mutex);
    for (Process& preview : jobs.outlastingPreviews) preview.Signal();
  }
  if (jobs.worker.joinable()) jobs.worker.join();
  // The worker has been joined, so the list needs no lock. The flag is cleared so that previews of
  // later jobs are not closed at once.
  jobs.outlastingPreviews.clear();
  jobs.closePreviews = false;
}

}  // namespace kiv::rz
