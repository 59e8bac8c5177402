#pragma once

#include "platform/dos/dos_path.h"

// How a run of the copy or the restore ends, and the desktop notice that says so: done, stopped
// (by the user, or after a refusal that has been told already) or failed. A failure carries its
// own message, which is both its notice and the box that tells it, so that one fault gives one text
// wherever it happens. It only holds and announces the ending; closing the run's files and windows
// is the operation's.
class RunEnding {
public:
    // The notices are copied, cut to the area (a path is at most dos::kMaxPath bytes).
    static RunEnding Done(const char* notice);
    static RunEnding Stopped(const char* notice);
    static RunEnding Failed(const char* message);

    bool IsDone() const { return kind_ == Kind::Done; }
    bool IsFailed() const { return kind_ == Kind::Failed; }
    const char* Notice() const { return notice_; }

    // Shows the notice, then sounds the run's alert; a failure's message is also told in a box.
    void Announce() const;

private:
    enum class Kind { Done, Stopped, Failed };

    RunEnding(Kind kind, const char* notice);

    Kind kind_;
    char notice_[dos::kMaxPath + 160];
};
