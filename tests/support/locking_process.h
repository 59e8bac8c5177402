#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/dos/medium_lock.h"

// A second process that holds the lock of a place ("A:\\" for a drive's medium), as another running copy or restore of
// the program does, from construction until the object goes (the process is then killed).

namespace test {

class LockingProcess {
public:
    explicit LockingProcess(const char* directory)
    {
        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        pid_ = fork();
        if (pid_ == 0) {
            dos::MediumLock lock;
            const char taken = lock.Take(directory) == dos::LockResult::Locked ? 'y' : 'n';
            (void)!write(ready[1], &taken, 1);
            pause();
            _exit(0);
        }
        char taken = 0;
        EXPECT_EQ(read(ready[0], &taken, 1), 1);
        EXPECT_EQ(taken, 'y');
        close(ready[0]);
        close(ready[1]);
    }
    ~LockingProcess()
    {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    LockingProcess(const LockingProcess&) = delete;
    LockingProcess& operator=(const LockingProcess&) = delete;

private:
    pid_t pid_ = -1;
};

} // namespace test
