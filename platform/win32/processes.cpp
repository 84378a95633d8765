// Worker processes on Windows: this program started again over a named pipe.
#include "platform/win32/processes.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <string>

#include "platform/win32/stop_requests.h"

namespace platform::win32 {
namespace {

constexpr const wchar_t* kChannelVariable = L"TALVIREN_WORKER_CHANNEL";
constexpr DWORD kPipeBuffer = 64 * 1024;
constexpr DWORD kWaitStep = 1;  // milliseconds between looks at idle pipes

bool fail(int error) {
  errno = error;
  return false;
}

// The pipe handed to this process when it is a worker (read once, at start).
HANDLE handedPipe() {
  wchar_t text[32];
  const DWORD length = GetEnvironmentVariableW(kChannelVariable, text, 32);
  if (length == 0 || length >= 32) return INVALID_HANDLE_VALUE;
  SetEnvironmentVariableW(kChannelVariable, nullptr);  // the worker's own workers get none
  wchar_t* end = nullptr;
  const unsigned long long value = wcstoull(text, &end, 10);
  if (end == text || *end != L'\0') return INVALID_HANDLE_VALUE;
  HANDLE pipe = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(value));
  // A variable set by hand names no pipe of ours: the process is then no worker.
  if (GetFileType(pipe) != FILE_TYPE_PIPE) return INVALID_HANDLE_VALUE;
  return pipe;
}

struct WorkerState {
  HANDLE pipe = handedPipe();
  std::atomic<bool> serving{false};
};

WorkerState& worker() {
  static WorkerState state;
  return state;
}

// Kills every worker when this process ends, however it ends. This process
// joins the job itself, so that its workers are in it from their first moment:
// one started a moment before this process was killed, and not yet put in the
// job, would otherwise live on, suspended, with the handles it inherited (the
// holds of the run's folders among them) for ever. Where this process cannot
// join it (a system without jobs in jobs), each worker is put in it after its
// start, before it runs.
HANDLE workerJob() {
  static const HANDLE job = [] {
    HANDLE made = CreateJobObjectW(nullptr, nullptr);
    if (made == nullptr) return made;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    AssignProcessToJobObject(made, GetCurrentProcess());
    return made;
  }();
  return job;
}

HANDLE inheritable(const wchar_t* name, DWORD access) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                     nullptr);
}

// A two-way pipe: this process's end, and the worker's (inheritable).
bool makePipe(HANDLE& ours, HANDLE& theirs) {
  static std::atomic<unsigned> made{0};
  const std::wstring name = L"\\\\.\\pipe\\talviren-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(made++);
  ours = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
                          PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                          1, kPipeBuffer, kPipeBuffer, 0, nullptr);
  if (ours == INVALID_HANDLE_VALUE) return fail(EMFILE);
  theirs = inheritable(name.c_str(), GENERIC_READ | GENERIC_WRITE);
  if (theirs == INVALID_HANDLE_VALUE) {
    CloseHandle(ours);
    return fail(EMFILE);
  }
  return true;
}

int descriptorOf(HANDLE pipe) {
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(pipe), _O_BINARY);
  if (fd < 0) CloseHandle(pipe);
  return fd;
}

HANDLE pipeOf(int channel) { return reinterpret_cast<HANDLE>(_get_osfhandle(channel)); }

bool ended(DWORD error) {
  return error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA || error == ERROR_PIPE_NOT_CONNECTED;
}

}  // namespace

bool workerBeforeServing() {
  WorkerState& state = worker();
  return state.pipe != INVALID_HANDLE_VALUE && !state.serving.load();
}

int takeWorkerChannel() {
  WorkerState& state = worker();
  if (state.pipe == INVALID_HANDLE_VALUE || state.serving.exchange(true)) return -1;
  return descriptorOf(state.pipe);
}

bool startWorkerProcess(int64_t& id, int& channel) {
  wchar_t program[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return fail(ENOENT);
  HANDLE ours, theirs;
  if (!makePipe(ours, theirs)) return false;
  // The worker writes nothing where this process writes and reads nothing of
  // its input: whatever it prints before it serves is dropped.
  HANDLE none = inheritable(L"NUL", GENERIC_READ | GENERIC_WRITE);
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = start.hStdOutput = start.hStdError = none;
  std::wstring line = GetCommandLineW();
  const std::wstring handle = std::to_wstring(reinterpret_cast<uintptr_t>(theirs));
  SetEnvironmentVariableW(kChannelVariable, handle.c_str());
  // The stop word, which the worker inherits with its end of the pipe.
  const HANDLE stopWord = stopWordForWorkers();
  if (stopWord != nullptr)
    SetEnvironmentVariableW(kStopWordVariable, std::to_wstring(reinterpret_cast<uintptr_t>(stopWord)).c_str());
  const HANDLE job = workerJob();
  PROCESS_INFORMATION process{};
  const bool started = CreateProcessW(program, line.data(), nullptr, nullptr, TRUE,
                                      CREATE_SUSPENDED, nullptr, nullptr, &start, &process) != 0;
  SetEnvironmentVariableW(kChannelVariable, nullptr);
  SetEnvironmentVariableW(kStopWordVariable, nullptr);
  CloseHandle(theirs);
  if (none != INVALID_HANDLE_VALUE) CloseHandle(none);
  if (!started) {
    CloseHandle(ours);
    return fail(EAGAIN);
  }
  if (job != nullptr) AssignProcessToJobObject(job, process.hProcess);
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);
  channel = descriptorOf(ours);
  if (channel < 0) {
    TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hProcess);
    return fail(EMFILE);
  }
  id = static_cast<int64_t>(reinterpret_cast<uintptr_t>(process.hProcess));
  return true;
}

int64_t sendOn(int channel, const void* data, std::size_t size) {
  DWORD done = 0;
  if (WriteFile(pipeOf(channel), data, static_cast<DWORD>(std::min<std::size_t>(size, INT_MAX)), &done,
                nullptr))
    return done;
  errno = ended(GetLastError()) ? EPIPE : EIO;
  return -1;
}

int64_t receiveOn(int channel, void* into, std::size_t size) {
  DWORD done = 0;
  if (ReadFile(pipeOf(channel), into, static_cast<DWORD>(std::min<std::size_t>(size, INT_MAX)), &done,
               nullptr))
    return done;
  if (ended(GetLastError())) return 0;
  errno = EIO;
  return -1;
}

// Pipes have no wait of their own here: each is looked at in turn until one has
// bytes or has ended, or a stop request comes (0).
int waitForPipes(const std::vector<int>& channels, std::vector<bool>& ready) {
  for (;;) {
    ready.assign(channels.size(), false);
    int count = 0;
    for (std::size_t i = 0; i < channels.size(); ++i) {
      DWORD waiting = 0;
      if (!PeekNamedPipe(pipeOf(channels[i]), nullptr, 0, nullptr, &waiting, nullptr) || waiting > 0) {
        ready[i] = true;
        ++count;
      }
    }
    if (count > 0) return count;
    if (takeStopWake()) return 0;
    Sleep(kWaitStep);
  }
}

int waitForProcess(int64_t id, int& status) {
  HANDLE process = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(id));
  if (WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0) {
    errno = ECHILD;
    return -1;
  }
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  status = static_cast<int>(code);
  return 0;
}

std::string sharedWithWorkers(const std::string& name, const std::string& made) {
  const std::wstring variable = L"TALVIREN_SHARED_" + std::wstring(name.begin(), name.end());
  if (workerBeforeServing()) {
    wchar_t text[256];
    const DWORD length = GetEnvironmentVariableW(variable.c_str(), text, 256);
    std::string handed;
    for (DWORD i = 0; i < length && length < 256; ++i) {
      if (text[i] > 0x7E || text[i] < 0x20) return made;  // the run's values are plain text
      handed += static_cast<char>(text[i]);
    }
    return handed.empty() ? made : handed;
  }
  std::wstring value;
  for (char c : made) value += static_cast<wchar_t>(static_cast<unsigned char>(c));
  SetEnvironmentVariableW(variable.c_str(), value.c_str());
  return made;
}

}  // namespace platform::win32
