#include "frontend/in_order.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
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

// A process that starts the listings of the files it is given, one at a
// time, each in a process of its own: the front end only hands out file
// numbers and reads pipes, and the forks run in parallel. Its listings
// write into its two pipes; it answers each file number with the wait
// status of that file's listing.
struct Spawner {
  pid_t pid = 0;
  int command = -1;  // file numbers to it
  int answer = -1;   // wait statuses from it
  int fds[2] = {-1, -1};  // its listings' standard output and standard error
  bool busy = false;
};

// One file's listing, from the time a spawner is given it until its output
// has been given out.
struct Job {
  size_t index = 0;
  Spawner* spawner = nullptr;  // null once its output is all read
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
};

// The file a listing started by a spawner lists.
struct ListingChild {
  const std::string* rules;
  FileRequest request;
};

void ListingBody(void* data) {
  ListingChild& child = *static_cast<ListingChild*>(data);
  close(3);
  close(4);
  ListAndEnd(*child.rules, child.request);
}

[[noreturn]] void SpawnerBody(void* data) {
  SpawnerChild& child = *static_cast<SpawnerChild*>(data);
  // Standard output is its pipe already; standard error too, and the file
  // numbers and answers on 3 and 4. Nothing else of the front end's stays
  // open: a read end held here would keep a killed writer's reader alive.
  if (dup2(child.err, 2) < 0 || dup2(child.command, 3) < 0 || dup2(child.answer, 4) < 0)
    _exit(3);
  close_range(5, ~0u, 0);
  // Signals as in the front end: an interrupt is noted, a termination
  // passed on to the listing that runs.
  ForgetTools();
  HoldSignals();
  for (;;) {
    uint32_t index;
    ssize_t n;
    while ((n = read(3, &index, sizeof index)) < 0 && errno == EINTR) {
    }
    if (n != sizeof index || index >= child.names->size()) _exit(0);
    ListingChild listing{child.rules, *child.request};
    listing.request.name = (*child.names)[index];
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
};

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// A pipe whose ends are above the standard streams' numbers: a front end
// started with one of them closed would otherwise get a pipe end there,
// which the spawner's wiring of its streams would overwrite.
void MakeHighPipe(int fds[2]) {
  MakePipe(fds);
  for (int i = 0; i < 2; ++i) {
    if (fds[i] > 4) continue;
    int high = fcntl(fds[i], F_DUPFD_CLOEXEC, 5);
    if (high < 0) Fatal("Cannot make a pipe: %s", strerror(errno));
    close(fds[i]);
    fds[i] = high;
  }
}

Spawner& StartSpawner(Run& run) {
  int command[2], answer[2], out[2], err[2];
  MakeHighPipe(command);
  MakeHighPipe(answer);
  MakeHighPipe(out);
  MakeHighPipe(err);
  SpawnerChild child{run.rules, run.request, run.names, command[0], answer[1], err[1]};
  fflush(stdout);
  fflush(stderr);
  Spawner s;
  s.pid = Spawn("a listing", SpawnerBody, &child, -1, out[1]);
  for (int fd : {command[0], answer[1], out[1], err[1]}) close(fd);
  s.command = command[1];
  s.answer = answer[0];
  s.fds[0] = out[0];
  s.fds[1] = err[0];
  for (int fd : {s.answer, s.fds[0], s.fds[1]}) SetNonBlocking(fd);
  if (run.spawners.empty()) {
    // The pipes hold output too: what is kept here is what is left of the
    // bound once they are full.
    int pipe_size = fcntl(out[0], F_GETPIPE_SZ);
    if (pipe_size > 0 && size_t{2} * static_cast<size_t>(pipe_size) < kHeldBytes)
      run.held_limit = kHeldBytes - size_t{2} * static_cast<size_t>(pipe_size);
  }
  run.spawners.push_back(s);
  return run.spawners.back();
}

// Hands file `index` to an idle spawner, started when there is none.
void Start(Run& run, size_t index) {
  Spawner* idle = nullptr;
  for (Spawner& s : run.spawners) {
    if (!s.busy && s.pid != 0) idle = &s;
  }
  if (idle == nullptr) idle = &StartSpawner(run);
  uint32_t number = static_cast<uint32_t>(index);
  ssize_t n;
  while ((n = write(idle->command, &number, sizeof number)) < 0 && errno == EINTR) {
  }
  idle->busy = true;
  Job job;
  job.index = index;
  job.spawner = idle;
  // A spawner that has gone answers nothing: its end is seen on its answer
  // pipe.
  run.queue.push_back(std::move(job));
}

size_t Running(const Run& run) {
  size_t busy = 0;
  for (const Spawner& s : run.spawners) busy += s.busy;
  return busy;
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
  int fd = job.spawner->fds[which];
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
  job.spawner->busy = false;
  job.spawner = nullptr;
}

// Reads the answer of `job`'s spawner: the wait status of its listing. A
// spawner that has ended answers with its own.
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
      if (s.busy) kill(s.pid, SIGKILL);
      if (s.command >= 0) close(s.command);
      s.command = -1;
      Wait(s.pid);
      s.pid = 0;
    }
    for (int* fd : {&s.command, &s.answer, &s.fds[0], &s.fds[1]}) {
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
  for (Job& job : run.queue) {
    if (job.spawner == nullptr) continue;
    if (!job.answered && HasRoom(run, job)) {
      for (int which = 0; which < 2; ++which) {
        polled.push_back({job.spawner->fds[which], POLLIN, 0});
        owner.push_back({&job, which});
      }
    }
    if (!job.answered) {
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
  StartProgress(run.progress, progress, names);
  bool failed = false, noted = false;
  size_t next = 0, turn = 0;
  while (turn < names.size() && !run.sink_failed) {
    // No listing is started after an interrupt.
    while (next < names.size() && StopSignal() == 0 && Running(run) < run.jobs &&
           run.queue.size() < run.jobs + kQueueSlack &&
           run.held_total < run.jobs * run.held_limit)
      Start(run, next++);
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
