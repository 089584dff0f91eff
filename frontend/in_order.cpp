#include "frontend/in_order.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <deque>

#include "frontend/frontend.h"

namespace vexlor::frontend {
namespace {

// Bytes read from a pipe at a time.
constexpr size_t kChunk = 65536;

// Jobs kept, ended or not, beyond those running: enough that short files
// need not wait for their turn to free their place, few enough that the
// run's memory stays flat.
constexpr size_t kQueueSlack = 64;

// Output kept for a file whose turn has not come, in the order it came:
// standard output (0) and standard error (1) interleaved as read.
struct Segment {
  int which;
  std::string bytes;
};

// The files a spawner is given at most at once: the one it lists and the
// one it starts as soon as that has ended, without waiting for the front
// end to hear of the end and answer with another file.
constexpr int kSpawnerFiles = 2;

// A process that starts the listings of the files it is given, one at a
// time, each in a process of its own: the front end only hands out file
// numbers and reads pipes, and the forks run in parallel. Each listing
// writes into one of its two sets of pipes, the one the front end names
// with the file: the next file's listing can then write while the front
// end still reads the last one's output. It answers each file number, in
// order, with the wait status of that file's listing.
struct Spawner {
  pid_t pid = 0;
  int command = -1;  // file numbers to it
  int answer = -1;   // wait statuses from it
  // Per set of pipes: its listings' standard output and standard error.
  int fds[kSpawnerFiles][2] = {{-1, -1}, {-1, -1}};
  bool set_used[kSpawnerFiles] = {};  // a file's output is in the set
  int files = 0;  // files given to it whose output is not all read
  bool answer_polled = false;  // ReadReady: its next answer is waited for
};

// A file number for a spawner and the set of pipes its listing writes into.
struct Command {
  uint32_t index;
  uint32_t set;
};

// One file's listing, from the time a spawner is given it until its output
// has been given out.
struct Job {
  size_t index = 0;
  Spawner* spawner = nullptr;  // null once its output is all read
  int set = 0;                 // the spawner's set of pipes it writes into
  bool answered = false;       // its wait status has come
  int status = 0;
  std::deque<Segment> held;
  size_t held_bytes = 0;
};

// What a spawner's process needs.
struct SpawnerChild {
  const std::string* rules;
  const FileRequest* request;
  const std::vector<const char*>* names;
  int command, answer, err;  // the ends of its pipes it keeps
  int out1, err1;            // the second set's write ends
  const rlimit* files;       // the limit on open files to put back, or null
};

// The file a listing started by a spawner lists, and its set of pipes.
struct ListingChild {
  const std::string* rules;
  FileRequest request;
  uint32_t set;
};

void ListingBody(void* data) {
  ListingChild& child = *static_cast<ListingChild*>(data);
  if (child.set == 1 && (dup2(5, 1) < 0 || dup2(6, 2) < 0)) _exit(3);
  close_range(3, 6, 0);
  ListAndEnd(*child.rules, child.request);
}

[[noreturn]] void SpawnerBody(void* data) {
  SpawnerChild& child = *static_cast<SpawnerChild*>(data);
  // Standard output is the first set's pipe already; standard error too,
  // the file numbers and answers on 3 and 4, the second set on 5 and 6.
  // Nothing else of the front end's stays open: a read end held here
  // would keep a killed writer's reader alive.
  if (dup2(child.err, 2) < 0 || dup2(child.command, 3) < 0 || dup2(child.answer, 4) < 0 ||
      dup2(child.out1, 5) < 0 || dup2(child.err1, 6) < 0)
    _exit(3);
  close_range(7, ~0u, 0);
  if (child.files != nullptr) setrlimit(RLIMIT_NOFILE, child.files);
  // Signals as in the front end: an interrupt is noted, a termination
  // passed on to the listing that runs.
  ForgetTools();
  HoldSignals();
  for (;;) {
    Command command;
    ssize_t n;
    while ((n = read(3, &command, sizeof command)) < 0 && errno == EINTR) {
    }
    if (n != sizeof command || command.index >= child.names->size() ||
        command.set >= kSpawnerFiles)
      _exit(0);
    ListingChild listing{child.rules, *child.request, command.set};
    listing.request.name = (*child.names)[command.index];
    listing.request.from_stdin = strcmp(listing.request.name, "-") == 0;
    int32_t status = Wait(Spawn("a listing", ListingBody, &listing, -1, -1));
    while ((n = write(4, &status, sizeof status)) < 0 && errno == EINTR) {
    }
    if (n != sizeof status) _exit(3);
  }
}

// The progress line on standard error: files given out, their bytes, the
// rate and the time left, redrawn a few times a second once the run has
// taken a second.
struct Progress {
  bool on = false;
  bool shown = false;
  bool stdout_terminal = false;  // the listing shares the terminal
  timespec start{};
  double last_draw = 0;
  size_t files = 0, files_done = 0;
  uint64_t bytes = 0, bytes_done = 0;
  bool sizes_known = true;
  std::vector<uint64_t> sizes;
};

double Seconds(const timespec& since) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec - since.tv_sec) +
         static_cast<double>(now.tv_nsec - since.tv_nsec) / 1e9;
}

void WriteFd(int fd, const char* bytes, size_t n, int* error = nullptr) {
  while (n > 0) {
    ssize_t done = write(fd, bytes, n);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      if (error != nullptr) *error = done < 0 ? errno : EIO;
      return;
    }
    bytes += done;
    n -= static_cast<size_t>(done);
  }
}

void StartProgress(Progress& p, bool on, const std::vector<const char*>& names) {
  p.on = on;
  if (!on) return;
  p.stdout_terminal = isatty(1) != 0;
  clock_gettime(CLOCK_MONOTONIC, &p.start);
  p.files = names.size();
  for (const char* name : names) {
    struct stat st;
    bool known = strcmp(name, "-") != 0 && stat(name, &st) == 0 && S_ISREG(st.st_mode);
    p.sizes.push_back(known ? static_cast<uint64_t>(st.st_size) : 0);
    p.sizes_known &= known;
    p.bytes += p.sizes.back();
  }
}

// Takes the progress line off the terminal before other text goes there.
void EraseProgress(Progress& p) {
  if (!p.shown) return;
  WriteFd(2, "\r\033[K", 4);
  p.shown = false;
}

// "12.3 MB": a decimal size.
std::string Size(double bytes) {
  const char* units[] = {"B", "kB", "MB", "GB", "TB"};
  int u = 0;
  while (bytes >= 1000 && u < 4) {
    bytes /= 1000;
    ++u;
  }
  char text[32];
  snprintf(text, sizeof text, u == 0 ? "%.0f %s" : "%.1f %s", bytes, units[u]);
  return text;
}

// "1:05" or "2:01:05".
std::string Clock(double seconds) {
  long s = static_cast<long>(seconds + 0.5);
  char text[32];
  if (s >= 3600)
    snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else
    snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

void DrawProgress(Progress& p) {
  if (!p.on) return;
  double elapsed = Seconds(p.start);
  if (elapsed < 1.0 || (p.shown && elapsed - p.last_draw < 0.2)) return;
  p.last_draw = elapsed;
  double rate = static_cast<double>(p.bytes_done) / elapsed;
  std::string line = "\r" + std::to_string(p.files_done) + "/" + std::to_string(p.files) +
                     " files, " + Size(static_cast<double>(p.bytes_done));
  if (p.sizes_known) line += " of " + Size(static_cast<double>(p.bytes));
  line += ", " + Size(rate) + "/s";
  if (p.sizes_known && rate > 0)
    line += ", " + Clock(static_cast<double>(p.bytes - p.bytes_done) / rate) + " left";
  line += "\033[K";
  WriteFd(2, line.data(), line.size());
  p.shown = true;
}

void FileGivenOut(Progress& p, size_t index) {
  if (!p.on) return;
  ++p.files_done;
  p.bytes_done += p.sizes[index];
}

// The run's state, shared by its steps. Files are given out in order, so
// the first job is the file in turn. At most `jobs` listings run at once;
// a job whose listing has ended keeps its output until its turn, and all
// the jobs together keep at most `jobs` x `held_limit` bytes.
struct Run {
  const std::string* rules;
  const FileRequest* request;
  const std::vector<const char*>* names;
  const InOrderSink* sink;
  size_t jobs = 1;
  std::deque<Spawner> spawners;
  std::deque<Job> queue;
  size_t held_limit = kHeldBytes;
  size_t held_total = 0;
  bool sink_failed = false;
  Progress progress;
  rlimit files{};             // the limit on open files the run was started with
  bool files_raised = false;  // ... raised for the front end's pipes
};

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// A pipe whose ends are above the numbers a spawner wires (0 to 6): a
// front end started with a standard stream closed would otherwise get a
// pipe end there, which the spawner's wiring would overwrite.
void MakeHighPipe(int fds[2]) {
  MakePipe(fds);
  for (int i = 0; i < 2; ++i) {
    if (fds[i] > 6) continue;
    int high = fcntl(fds[i], F_DUPFD_CLOEXEC, 7);
    if (high < 0) Fatal("Cannot make a pipe: %s", strerror(errno));
    close(fds[i]);
    fds[i] = high;
  }
}

Spawner& StartSpawner(Run& run) {
  int command[2], answer[2], out[2], err[2], out1[2], err1[2];
  for (int* fds : {command, answer, out, err, out1, err1}) MakeHighPipe(fds);
  bool one = run.sink->errors_with_output;
  SpawnerChild child{run.rules, run.request, run.names, command[0], answer[1],
                     one ? out[1] : err[1], out1[1], one ? out1[1] : err1[1],
                     run.files_raised ? &run.files : nullptr};
  fflush(stdout);
  fflush(stderr);
  Spawner s;
  s.pid = Spawn("a listing", SpawnerBody, &child, -1, out[1]);
  for (int fd : {command[0], answer[1], out[1], err[1], out1[1], err1[1]}) close(fd);
  s.command = command[1];
  s.answer = answer[0];
  s.fds[0][0] = out[0];
  s.fds[0][1] = err[0];
  s.fds[1][0] = out1[0];
  s.fds[1][1] = err1[0];
  for (int fd : {s.answer, out[0], err[0], out1[0], err1[0]}) SetNonBlocking(fd);
  if (run.spawners.empty()) {
    // The pipes hold output too: what is kept here is what is left of the
    // bound once a spawner's pipes, both sets, are full.
    int pipe_size = fcntl(out[0], F_GETPIPE_SZ);
    size_t pipes = size_t{2} * kSpawnerFiles * static_cast<size_t>(pipe_size > 0 ? pipe_size : 0);
    if (pipes < kHeldBytes) run.held_limit = kHeldBytes - pipes;
  }
  run.spawners.push_back(s);
  return run.spawners.back();
}

// The spawner to give the next file: an idle one; else a new one while
// fewer than `jobs` are there; else, to start it the moment its listing
// ends, the one with a single file that was given it first (the likeliest
// to end first). Null when every spawner has all it may have.
Spawner* SpawnerFor(Run& run) {
  Spawner* idle = nullptr;
  size_t alive = 0;
  for (Spawner& s : run.spawners) {
    if (s.pid == 0) continue;
    ++alive;
    if (s.files == 0) idle = &s;
  }
  if (idle != nullptr) return idle;
  if (alive < run.jobs) return &StartSpawner(run);
  for (Job& job : run.queue) {
    if (job.spawner != nullptr && job.spawner->pid != 0 && job.spawner->files < kSpawnerFiles)
      return job.spawner;
  }
  return nullptr;
}

// The front end holds six pipe ends per spawner: a soft limit on open
// files below what `jobs` of them need (1,024 is common, and -j allows
// 256) is raised as far as the hard limit allows. The spawners put it
// back, so the listings run as they would alone.
void RaiseFilesLimit(Run& run) {
  if (getrlimit(RLIMIT_NOFILE, &run.files) != 0) return;
  rlim_t need = 6 * static_cast<rlim_t>(run.jobs) + 64;
  if (run.files.rlim_cur == RLIM_INFINITY || run.files.rlim_cur >= need) return;
  rlimit raised = run.files;
  raised.rlim_cur = run.files.rlim_max == RLIM_INFINITY ? need : std::min(need, run.files.rlim_max);
  run.files_raised = setrlimit(RLIMIT_NOFILE, &raised) == 0;
}

// Hands file `index` to spawner `s`, with the set of pipes that holds no
// other file's output.
void Start(Run& run, Spawner& s, size_t index) {
  Command command{static_cast<uint32_t>(index), s.set_used[0] ? 1u : 0u};
  ssize_t n;
  while ((n = write(s.command, &command, sizeof command)) < 0 && errno == EINTR) {
  }
  s.set_used[command.set] = true;
  ++s.files;
  Job job;
  job.index = index;
  job.spawner = &s;
  job.set = static_cast<int>(command.set);
  // A spawner that has gone answers nothing: its end is seen on its answer
  // pipe.
  run.queue.push_back(std::move(job));
}

// Gives out bytes of the file in turn: standard output to the sink,
// standard error to the front end's.
void GiveOut(Run& run, int which, const char* bytes, size_t n) {
  if (run.sink_failed) return;
  Progress& p = run.progress;
  if (which == 1 || p.stdout_terminal) EraseProgress(p);
  if (which == 1) {
    WriteFd(2, bytes, n);
  } else if (!run.sink->take(run.sink->data, run.queue.front().index, bytes, n)) {
    run.sink_failed = true;
  }
}

// Whether `job` may keep more output now.
bool HasRoom(const Run& run, const Job& job) {
  return &job == &run.queue.front() ||
         (job.held_bytes < run.held_limit && run.held_total < run.jobs * run.held_limit);
}

// Reads what pipe `which` (0 standard output, 1 standard error) of `job`'s
// spawner has now: given out when the job is in turn, else kept up to the
// bounds. True when the pipe is empty (not merely out of room).
bool ReadPipe(Run& run, Job& job, int which) {
  bool in_turn = &job == &run.queue.front();
  int fd = job.spawner->fds[job.set][which];
  char buf[kChunk];
  for (;;) {
    size_t room = kChunk;
    if (!in_turn) {
      if (!HasRoom(run, job)) return false;
      room = std::min({kChunk, run.held_limit - job.held_bytes,
                       run.jobs * run.held_limit - run.held_total});
    }
    ssize_t n = read(fd, buf, room);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return true;
    size_t got = static_cast<size_t>(n);
    if (in_turn) {
      GiveOut(run, which, buf, got);
      continue;
    }
    if (job.held.empty() || job.held.back().which != which) job.held.push_back({which, {}});
    job.held.back().bytes.append(buf, got);
    job.held_bytes += got;
    run.held_total += got;
  }
}

// Reads `job`'s pipes; once its status has come and they are empty, its
// output is all read and its spawner is free for the next file.
void ReadJob(Run& run, Job& job) {
  bool empty = ReadPipe(run, job, 0);
  empty &= ReadPipe(run, job, 1);
  if (!job.answered || !empty) return;
  job.spawner->set_used[job.set] = false;
  --job.spawner->files;
  job.spawner = nullptr;
}

// Reads the answer of `job`'s spawner: the wait status of its listing
// (`job` is the spawner's first file without one). A spawner that has
// ended answers with its own, for each file it had.
void ReadAnswer(Run& run, Job& job) {
  Spawner& s = *job.spawner;
  int32_t status;
  ssize_t n;
  while ((n = read(s.answer, &status, sizeof status)) < 0 && errno == EINTR) {
  }
  if (n < 0 && errno == EAGAIN) return;
  if (n != sizeof status) {
    for (int* fd : {&s.command, &s.answer}) {
      close(*fd);
      *fd = -1;
    }
    status = Wait(s.pid);
    s.pid = 0;
    // A spawner that ended without an answer failed, whatever its status.
    if (WIFEXITED(status)) status = 3 << 8;
    for (Job& other : run.queue) {
      if (&other == &job || other.spawner != &s || other.answered) continue;
      other.answered = true;
      other.status = status;
    }
  }
  job.answered = true;
  job.status = status;
  ReadJob(run, job);
}

// The file that has come to its turn: what was kept of it first.
void GiveOutHeld(Run& run, Job& job) {
  while (!job.held.empty()) {
    Segment& s = job.held.front();
    GiveOut(run, s.which, s.bytes.data(), s.bytes.size());
    job.held.pop_front();
  }
  run.held_total -= job.held_bytes;
  job.held_bytes = 0;
}

// Ends the spawners and the listings they run: at the end of the run, or
// when the files after the one in turn will never be given out.
void EndSpawners(Run& run) {
  for (Spawner& s : run.spawners) {
    if (s.pid != 0) {
      if (s.files > 0) kill(s.pid, SIGKILL);
      if (s.command >= 0) close(s.command);
      s.command = -1;
      Wait(s.pid);
      s.pid = 0;
    }
    for (int* fd : {&s.command, &s.answer, &s.fds[0][0], &s.fds[0][1], &s.fds[1][0],
                    &s.fds[1][1]}) {
      if (*fd >= 0) close(*fd);
      *fd = -1;
    }
  }
  run.queue.clear();
}

// Waits until a pipe has something to read, or the progress line is due,
// and reads what there is.
void ReadReady(Run& run) {
  // A job whose listing has ended and that has room again is read at once:
  // its pipes may hold nothing more that poll would see.
  bool freed = false;
  for (Job& job : run.queue) {
    if (job.spawner == nullptr || !job.answered || !HasRoom(run, job)) continue;
    ReadJob(run, job);
    freed |= job.spawner == nullptr;
  }
  if (freed) return;
  std::vector<pollfd> polled;
  std::vector<std::pair<Job*, int>> owner;  // 0, 1: a pipe; 2: the answer
  for (Spawner& s : run.spawners) s.answer_polled = false;
  for (Job& job : run.queue) {
    if (job.spawner == nullptr) continue;
    if (!job.answered && HasRoom(run, job)) {
      // With standard error in the output's pipe, the other pipe has no
      // writer: poll would find it hung up at once, and the front end would
      // spin on it instead of sleeping until a listing writes or ends.
      int pipes = run.sink->errors_with_output ? 1 : 2;
      for (int which = 0; which < pipes; ++which) {
        polled.push_back({job.spawner->fds[job.set][which], POLLIN, 0});
        owner.push_back({&job, which});
      }
    }
    // A spawner answers its files in the order it was given them.
    if (!job.answered && !job.spawner->answer_polled) {
      job.spawner->answer_polled = true;
      polled.push_back({job.spawner->answer, POLLIN, 0});
      owner.push_back({&job, 2});
    }
  }
  if (polled.empty()) return;
  int ready = poll(polled.data(), polled.size(), run.progress.on ? 200 : -1);
  if (ready <= 0) return;
  // A listing's standard output before its standard error, and both
  // before its end: the messages come after the listing, as they do from
  // one listing alone.
  for (size_t i = 0; i < polled.size(); ++i) {
    Job& job = *owner[i].first;
    if (polled[i].revents == 0 || job.spawner == nullptr) continue;
    if (owner[i].second == 2) {
      ReadAnswer(run, job);
    } else {
      ReadJob(run, job);
    }
  }
}

}  // namespace

int DefaultJobs() {
  cpu_set_t set;
  int count = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
  if (count <= 0) count = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
  return count < 1 ? 1 : (count > kMaxJobs ? kMaxJobs : count);
}

int ListInOrder(const std::string& rules, const FileRequest& request,
                const std::vector<const char*>& names, int jobs, bool progress,
                const InOrderSink& sink) {
  Run run;
  run.rules = &rules;
  run.request = &request;
  run.names = &names;
  run.sink = &sink;
  run.jobs = std::min(names.size(), static_cast<size_t>(jobs < 1 ? 1 : jobs));
  RaiseFilesLimit(run);
  StartProgress(run.progress, progress, names);
  bool failed = false, noted = false;
  size_t next = 0, turn = 0;
  while (turn < names.size() && !run.sink_failed) {
    // No listing is started after an interrupt.
    while (next < names.size() && StopSignal() == 0 &&
           run.queue.size() < run.jobs + kQueueSlack &&
           run.held_total < run.jobs * run.held_limit) {
      Spawner* s = SpawnerFor(run);
      if (s == nullptr) break;
      Start(run, *s, next++);
    }
    if (run.queue.empty()) break;
    Job& job = run.queue.front();
    GiveOutHeld(run, job);
    if (job.spawner != nullptr) {
      ReadReady(run);
      DrawProgress(run.progress);
      continue;
    }
    if (!WIFEXITED(job.status)) {
      int status = job.status;
      EndSpawners(run);
      EraseProgress(run.progress);
      EndLike(status);
    }
    FileOutcome outcome{WEXITSTATUS(job.status), 0, job.status};
    if (run.progress.stdout_terminal) EraseProgress(run.progress);
    if (!run.sink_failed) sink.done(sink.data, turn, outcome);
    failed |= outcome.exit_code != 0 && outcome.exit_code != kExitNoted;
    noted |= outcome.exit_code == kExitNoted;
    FileGivenOut(run.progress, turn);
    run.queue.pop_front();
    ++turn;
    // An interrupt ends the run on the file it came in.
    if (StopSignal() != 0) break;
    DrawProgress(run.progress);
  }
  EndSpawners(run);
  EraseProgress(run.progress);
  if (failed || run.sink_failed || StopSignal() != 0) return 3;
  return noted ? kExitNoted : 0;
}

}  // namespace vexlor::frontend
