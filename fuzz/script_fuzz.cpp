// The script parser: a script it takes has one step for each line that is neither blank nor a
// comment, each step knowing its line; a script it refuses gets a message naming the line.

#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "platform/script/script_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    std::optional<script::ScriptedUser> user = script::ParseScript(text, error);
    if (!user) {
        fuzz::Require(error.rfind("script line ", 0) == 0, "a refusal names the line");
        return 0;
    }
    int lines = 0;
    int steps = 0;
    fuzz::ForEachLine(text, [&](std::string_view line) {
        ++lines;
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first != std::string_view::npos && line[first] != '#') {
            ++steps;
        }
    });
    fuzz::Require(static_cast<int>(user->Remaining()) == steps, "one step a line");
    int previousLine = 0;
    while (!user->Finished()) {
        const script::Step step = user->TakeNext();
        fuzz::Require(step.line > previousLine && step.line <= lines, "steps keep their lines in order");
        previousLine = step.line;
    }
    return 0;
}
