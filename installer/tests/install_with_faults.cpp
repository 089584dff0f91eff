// install for the tests, with one fault at a step of the AUTOEXEC.BAT
// update: INSTALL_FAULT=<fault>@<step> (steps as reached_update_step()
// names them). The faults:
//   kill         the program is killed there, as by a crash or a power cut;
//   full-disk    from there on, writes to files fail as on a full disk;
//   rename-fails from there on, renames fail as on a disk error.
// Linked with install's own main and library; this definition of the step
// hook takes the place of the program's empty one.
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "installer/installation.h"

using namespace vexlor::installer;

namespace {

// Makes the system calls `calls` fail with `error` for the rest of the run;
// with `files_only`, only for descriptors above 2, so that the program can
// still write its messages.
void fail_calls(const std::vector<long>& calls, int error, bool files_only) {
  std::vector<sock_filter> code;
  for (long call : calls) {
    code.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
    const unsigned char skip = files_only ? 3 : 1;
    code.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(call), 0, skip));
    if (files_only) {
      code.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])));
      code.push_back(BPF_JUMP(BPF_JMP | BPF_JGT | BPF_K, 2, 0, 1));
    }
    code.push_back(BPF_STMT(BPF_RET | BPF_K,
                            SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA)));
  }
  code.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  sock_fprog program{static_cast<unsigned short>(code.size()), code.data()};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
    perror("install_with_faults: seccomp");
    _exit(99);
  }
}

}  // namespace

void vexlor::installer::reached_update_step(const char* step) {
  const char* fault = getenv("INSTALL_FAULT");
  if (!fault) return;
  const char* at = strchr(fault, '@');
  if (!at || strcmp(at + 1, step) != 0) return;
  std::string kind(fault, at);
  if (kind == "kill") {
    fflush(stdout);
    raise(SIGKILL);
  } else if (kind == "full-disk") {
    fail_calls({SYS_write, SYS_writev, SYS_pwrite64}, ENOSPC, true);
  } else if (kind == "rename-fails") {
#ifdef SYS_rename
    fail_calls({SYS_rename, SYS_renameat, SYS_renameat2}, EIO, false);
#else
    fail_calls({SYS_renameat, SYS_renameat2}, EIO, false);
#endif
  } else {
    fprintf(stderr, "install_with_faults: unknown fault %s\n", fault);
    _exit(99);
  }
}
