#include "qz/builtins/packing/packing_worker.h"

#include <set>
#include <thread>

#include "platform/archives/cabinet.h"
#include "platform/archives/zip.h"
#include "platform/code_page.h"
#include "qz/base/clock.h"
#include "qz/base/local_time.h"
#include "qz/base/native_files.h"
#include "qz/base/path_names.h"
#include "qz/base/text_compare.h"
#include "qz/base/trace_log.h"

namespace kiv {
namespace {

constexpr uint16_t kCabinetFailed = 1;
constexpr size_t kLongestLogLine = 1024;

// Each job's thread first waits for the one before it.
std::jthread lastJob;

// The ZIP code's own messages carry its tag; the worker's own lines, those of the statement.
std::string_view Log_Tag(const PackingJob& job) {
  const bool packs = job.mode == PackingMode::Pack;
  if (job.isZip) return packs ? "ZZIP" : "UZIP";
  return packs ? "EMPAQUETAR:" : "DESEMPAQUETAR:";
}

void Pack_Log(std::string_view tag, std::string_view text) {
  Log_Force_Line(text.substr(0, kLongestLogLine), tag);
}

ArchiveContext Context_For(const PackingJob& job) {
  std::error_code error;
  const fs::path current = fs::current_path(error);
  const std::string_view tag = Log_Tag(job);
  return {.directory = error ? "." : current,
          .reportFailure = [tag](std::string_view text) { Pack_Log(tag, text); },
          .reportProgress =
              [tag](std::string_view text) {
                if (Log_Is_On()) Pack_Log(tag, text);
              }};
}

// A switch, which begins with '-', takes the place of an earlier one, and the names start again
// after it.
uint16_t Run_Zip_Job(const PackingJob& job, const ArchiveContext& context) {
  std::vector<std::string> arguments = {"-", job.archive};
  for (const std::string& name : job.names) {
    if (name.starts_with('-')) {
      arguments = {name, job.archive};
    } else {
      arguments.push_back(name);
    }
  }
  const auto entry = job.mode == PackingMode::Pack ? Zip_Main_Entry : Unzip_Main_Entry;
  return static_cast<uint16_t>(entry(arguments, context));
}

// A plain name that names nothing stays in the list, to be reported. The cabinet itself is left
// out, and so is a switch of the ZIP programs, which a cabinet has no use for.
std::vector<SourceFile> Expand_Names(const PackingJob& job, const ArchiveContext& context) {
  const fs::path cabinet = context.Resolve(job.archive);
  std::vector<SourceFile> files;
  for (const std::string& name : job.names) {
    if (name.starts_with('-')) continue;
    std::vector<SourceFile> found = Find_Sources(context, name, Descent::ItsFiles);
    if (found.empty() && job.mode == PackingMode::Pack && !Has_Wildcards(name)) {
      files.push_back({context.Resolve(name), To_Utf8(name)});
    }
    for (SourceFile& file : found) {
      if (!file.isDirectory && !Are_Same_File(file.path, cabinet)) files.push_back(std::move(file));
    }
  }
  return files;
}

std::string Time_Stamp() {
  const std::tm now = Local_Time_Parts(Clock_Time_Seconds());
  return fmt::format(".{:04}{:02}{:02}.{:02}{:02}{:02}", now.tm_year + kTmFirstYear, now.tm_mon + 1,
                     now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec);
}

// Answers what became of it, for the log.
std::string Delete_Or_Set_Aside(const SourceFile& file) {
  const WinError error = Delete_Entry(file.path, false);
  if (!Failed(error)) return "File deleted.";
  const std::string stamp = Time_Stamp();
  if (Failed(Rename_Entry(file.path, file.path.string() + stamp))) {
    return fmt::format("Error {} deleting it.", Number_Of(error));
  }
  return fmt::format("File renamed to {}{}.", Program_Path(file.member), stamp);
}

void Prune_Local_Files(const PackingJob& job, const ArchiveContext& context) {
  // Without a listing every file would look like a stranger. The unpacking reports that failure.
  const auto listing = Scan_Cabinet(job.archive, context);
  if (!listing) return;
  std::set<std::string> members;
  for (const std::string& name : *listing) members.insert(Ansi_Lower(From_Utf8(name)));
  for (const SourceFile& file : Expand_Names(job, context)) {
    if (members.contains(Ansi_Lower(From_Utf8(file.member)))) continue;
    context.reportProgress(fmt::format("File {} is not inside packed file {}. {}",
                                       Program_Path(file.member), job.archive,
                                       Delete_Or_Set_Aside(file)));
  }
}

uint16_t Run_Cabinet_Job(const PackingJob& job, const ArchiveContext& context) {
  if (job.mode == PackingMode::Pack) {
    return Pack_Cabinet(job.archive, Expand_Names(job, context), context) ? 0 : kCabinetFailed;
  }
  const bool synchronise = job.mode == PackingMode::UnpackAndPrune;
  if (synchronise) Prune_Local_Files(job, context);
  return Unpack_Cabinet(job.archive, synchronise, context) ? 0 : kCabinetFailed;
}

}  // namespace

bool Pack_Start(PackingJob job) {
  const std::string_view extension = job.isZip ? ".zip" : ".cab";
  if (!Ends_With_No_Case(job.archive, extension)) job.archive += extension;
  ArchiveContext context = Context_For(job);
  try {
    lastJob = std::jthread([job = std::move(job), context = std::move(context),
                            previous = std::move(lastJob)]() mutable {
      if (previous.joinable()) previous.join();
      job.onDone(job.isZip ? Run_Zip_Job(job, context) : Run_Cabinet_Job(job, context));
    });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void Finish_Packing_Jobs() {
  if (lastJob.joinable()) lastJob.join();
}

}  // namespace kiv
