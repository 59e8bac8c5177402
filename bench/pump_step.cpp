// Times the pump step that the copy and the restore take once per block, on the script screen:
// once with the script's next step waited for (a plain action), once with it due at a later pump
// step (an "at pump" step counting down). Prints the time per step, to set against a block's
// input and output. It does not time the message dispatch of a real click.
//
//   pump-step [STEPS]     (default 10000000)

#include <time.h>

#include <cstdio>
#include <cstdlib>

#include "dialogs/pump.h"
#include "platform/script/script_screen.h"
#include "platform/script/scripted_user.h"
#include "platform/ui/window_system.h"
#include "program/product_identity.h"

namespace {

// <chrono> names microseconds with a sign code page 932 lacks, so the clock is the system's own.
double Nanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

// Nanoseconds per pump step; negative when the screen did not see every step.
double NanosecondsPerStep(script::ScriptedUser& user, long steps)
{
    script::ScriptScreen screen(user);
    ui::WindowSystem system(screen, ui::ResourceSet{});
    const double start = Nanoseconds();
    for (long i = 0; i < steps; ++i) {
        PumpOneMessage();
    }
    const double elapsed = Nanoseconds() - start;
    return screen.PumpSteps() == steps ? elapsed / static_cast<double>(steps) : -1.0;
}

} // namespace

int main(int argc, char** argv)
{
    platform::SetProgramIdentity(ProductIdentity("pump-step"));
    const long steps = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 10'000'000;
    if (argc > 2 || steps <= 0 || steps >= 2'000'000'000) {
        std::fprintf(stderr, "usage: pump-step [STEPS]   (1 to 1999999999)\n");
        return 2;
    }
    script::ScriptedUser waiting;
    waiting.Click(2);
    script::ScriptedUser counting;
    counting.Click(2).AtPump(static_cast<int>(steps) + 1);

    const double waited = NanosecondsPerStep(waiting, steps);
    const double counted = NanosecondsPerStep(counting, steps);
    if (waited < 0 || counted < 0) {
        std::fprintf(stderr, "pump-step: the screen did not see every pump step\n");
        return 1;
    }
    std::printf("%-40s %8.1f ns\n", "pump step, next step waited for", waited);
    std::printf("%-40s %8.1f ns\n", "pump step, next step at a pump step", counted);
    return 0;
}
