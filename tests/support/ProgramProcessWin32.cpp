/*
 * Starts a program with CreateProcessW from a quoted command line, its output and error going to
 * two files, and waits on the process handle. Start keeps that handle in id; WaitForExit clears id
 * and closes the handle, so it can be called once for each start.
 */
#ifdef _WIN32

#include <windows.h>

#include <stdexcept>

#include "tests/support/ProgramProcess.h"

namespace testsupport {
namespace {

// Windows hands a program one command line, which its C runtime splits
// again: quote each argument so that it comes out as it went in.
std::wstring Quoted(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are special only before a quote: two of them and a quote become five and the
    // quote, while before other characters they are copied unchanged.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  // The closing quote comes next, so trailing backslashes are doubled to keep them from escaping
  // it.
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

std::wstring Wide(const std::string& utf8) {
  // Going through u8string makes the conversion read the bytes as UTF-8, whatever the system's
  // code page is.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())).wstring();
}

HANDLE InheritableOutput(const std::filesystem::path& path) {
  // TRUE makes the handle inheritable; without it the child could not write to the file.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(path.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

RunningProgram::Process::~Process() {
  if (id != -1) (void)WaitForExit();
}

void RunningProgram::Process::Start(const std::string& program,
                                    const std::vector<std::string>& args) {
  std::wstring command = Quoted(Wide(program));
  for (const auto& arg : args) command += L" " + Quoted(Wide(arg));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = INVALID_HANDLE_VALUE;
  startup.hStdOutput = InheritableOutput(output_dir / "out");
  startup.hStdError = InheritableOutput(output_dir / "err");
  PROCESS_INFORMATION started{};
  const BOOL ok = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                 nullptr, &startup, &started);
  // The child has inherited its own copies, so the parent's are closed whether or not the start
  // succeeded.
  CloseHandle(startup.hStdOutput);
  CloseHandle(startup.hStdError);
  if (!ok) throw std::runtime_error("cannot start " + program);
  CloseHandle(started.hThread);
  id = reinterpret_cast<long long>(started.hProcess);
}

int RunningProgram::Process::WaitForExit() {
  const HANDLE process = reinterpret_cast<HANDLE>(id);
  id = -1;
  DWORD code = 0;
  const bool exited = WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0 &&
                      GetExitCodeProcess(process, &code);
  CloseHandle(process);
  return exited ? static_cast<int>(code) : -1;
}

}  // namespace testsupport

#endif  // _WIN32
