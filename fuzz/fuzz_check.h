#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

// What every fuzz target shares: a broken property ends the run like a crash, so libFuzzer keeps
// the input that broke it.

namespace fuzz {

inline void Require(bool holds, const char* property)
{
    if (!holds) {
        std::fprintf(stderr, "fuzz: property broken: %s\n", property);
        std::abort();
    }
}

// The lines of a fuzz input, each without its '\n'; the last may be empty.
template <typename Visit> void ForEachLine(std::string_view text, Visit visit)
{
    while (true) {
        const std::size_t newline = text.find('\n');
        visit(text.substr(0, newline));
        if (newline == std::string_view::npos) {
            return;
        }
        text.remove_prefix(newline + 1);
    }
}

} // namespace fuzz
