/*
 * Turns a library name as programs write it into a file for dlopen, and keeps the handle in a
 * shared pointer that calls dlclose. Load asks Locate for the path, which first has
 * Library_File_Name settle the extension. Address then looks symbols up in the handle that Load
 * left.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>
#include <link.h>

#include "platform/code_page.h"
#include "platform/paths.h"

namespace kiv {
namespace {

std::string Library_File_Name(std::string_view name) {
  fs::path path = name;
  const std::string extension = Ansi_Lower(path.extension().native());
  if (extension == ".dll") return path.replace_extension(".so");
  // fs::path does not split at backslashes here, so the last mark decides: "lib.d\x" becomes
  // "lib.d\x.so", while "libx.so.6" stays as it is.
  const size_t lastMark = name.find_last_of("./\\");
  const bool hasExtension = lastMark != name.npos && name[lastMark] == '.';
  return hasExtension ? path : path += ".so";
}

fs::path Locate(std::string_view name) {
  const std::string file = Library_File_Name(name);
  if (file.find_first_of("/\\") != file.npos) return Native_Path(file);
  const fs::path beside = Native_Path(Program_Path(Executable_Path().parent_path()) + '\\' + file);
  std::error_code ignored;
  return fs::exists(beside, ignored) ? beside : fs::path(To_Utf8(file));
}

}  // namespace

WinError SharedLibrary::Load(std::string_view name) {
  handle_.reset();
  void* handle = name.empty() ? nullptr : dlopen(Locate(name).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return WinError::ModuleNotFound;
  handle_.reset(handle, dlclose);
  return WinError::None;
}

void* SharedLibrary::Address(const std::string& symbol) const {
  void* address = IsLoaded() ? dlsym(handle_.get(), symbol.c_str()) : nullptr;
  if (address == nullptr) return nullptr;
  // dlsym also searches the library's dependencies, so the object that holds the address is
  // compared with the one that was opened.
  link_map* library = nullptr;
  void* definer = nullptr;
  Dl_info info;
  dlinfo(handle_.get(), RTLD_DI_LINKMAP, &library);
  dladdr1(address, &info, &definer, RTLD_DL_LINKMAP);
  return definer == library ? address : nullptr;
}

}  // namespace kiv
