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

// The quoted texts at the end of the transcript lines that start with prefix (which ends with the
// opening quote), in order: TextsAfter(transcript, "notice \"Parvolin\" \"") gives the notices.
inline std::vector<std::string> TextsAfter(const std::vector<std::string>& transcript, const std::string& prefix)
{
    std::vector<std::string> texts;
    for (const std::string& line : transcript) {
        if (line.starts_with(prefix) && line.size() > prefix.size()) {
            texts.push_back(line.substr(prefix.size(), line.size() - prefix.size() - 1));
        }
    }
    return texts;
}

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
