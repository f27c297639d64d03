/*
 * Forks a child that opens or locks a file and then sleeps, so that a test meets a file held by a
 * different process. The constructor blocks until one byte on a pipe reports success or the pipe's
 * end reports failure.
 */
#include "tests/support/LockFileHolder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace testsupport {

LockFileHolder::LockFileHolder(const std::string& path, Mode mode) {
  int ready[2];
  if (pipe(ready) != 0) return;
  pid_ = fork();
  if (pid_ < 0) {
    close(ready[0]);
    close(ready[1]);
    return;
  }
  if (pid_ == 0) {
    // Only async-signal-safe calls here: the parent may run threads.
    close(ready[0]);
    const int fd = mode == Mode::kOpenForReading ? open(path.c_str(), O_RDONLY)
                                                 : open(path.c_str(), O_RDWR | O_CREAT, 0666);
    if (fd < 0) _exit(2);
    if (mode == Mode::kPosixLock) {
      struct flock lock;
      std::memset(&lock, 0, sizeof lock);
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      if (fcntl(fd, F_SETLK, &lock) != 0) _exit(3);
    }
    if (write(ready[1], "+", 1) != 1) _exit(4);
    while (true) pause();
  }
  // With this copy of the write end still open, the read below would never see end-of-file when
  // the child exits early.
  close(ready[1]);
  char ack = 0;
  holding_ = read(ready[0], &ack, 1) == 1;
  close(ready[0]);
}

LockFileHolder::~LockFileHolder() {
  Stop();
}

void LockFileHolder::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  // Makes a second Stop, as from the destructor, do nothing.
  pid_ = -1;
  holding_ = false;
}

}  // namespace testsupport
