/*
 * Builds a run's ending through three factories that share one private constructor, then announces
 * it from the stored copy.
 */
#include "run/run_ending.h"

#include <cstdio>

#include "platform/ui/services.h"
#include "run/run_steps.h"

RunEnding RunEnding::Done(const char* notice)
{
    return RunEnding(Kind::Done, notice);
}

RunEnding RunEnding::Stopped(const char* notice)
{
    return RunEnding(Kind::Stopped, notice);
}

RunEnding RunEnding::Failed(const char* message)
{
    return RunEnding(Kind::Failed, message);
}

RunEnding::RunEnding(Kind kind, const char* notice) : kind_(kind)
{
    // Passing the text as an argument keeps a percent sign in a path from being read as a format.
    std::snprintf(notice_, sizeof notice_, "%s", notice);
}

void RunEnding::Announce() const
{
    ui::ShowNotice(notice_);
    if (kind_ == Kind::Failed) {
        // AlertAndTell sounds the alert itself, so either branch beeps once.
        AlertAndTell(notice_);
    } else {
        ui::MessageBeep(kRunAlert);
    }
}
