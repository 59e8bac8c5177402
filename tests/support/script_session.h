#pragma once

#include <string>
#include <vector>

#include "platform/script/script_screen.h"
#include "platform/script/scripted_user.h"
#include "platform/ui/window_system.h"
#include "res/program_resources.h"

// A scripted user, the script screen and a window system with the program's resources, in force
// for the life of the object: what a test of a part of the program needs to see its messages.

namespace test {

struct ScriptSession {
    script::ScriptedUser user;
    script::ScriptScreen screen{user};
    ui::WindowSystem windows{screen, res::ProgramResources()};

    // The transcript lines of the message boxes shown, in order.
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> messages;
        for (const std::string& line : screen.Transcript()) {
            if (line.rfind("message ", 0) == 0) {
                messages.push_back(line);
            }
        }
        return messages;
    }
};

} // namespace test
