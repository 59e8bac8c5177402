/*
 * Turns script text into the queue of steps that a scripted user later plays. ParseScript cuts the
 * text into lines, Tokenize splits a line into words and quoted texts, and ParseStep reads the
 * verb with its arguments and then the trailing words. Tokenize and ParseStep report failure as an
 * empty optional and leave the reason in a problem string, to which ParseScript adds the line
 * number. The first bad line ends the parse, and the steps read before it are dropped.
 */
#include "platform/script/script_text.h"

#include <charconv>
#include <vector>

namespace script {

namespace {

// One word of a line, stored without its quotes. The flag keeps the difference that the stripped
// text has lost: a quoted number is refused, and a quoted cancel is a path.
struct Token {
    std::string text;
    bool quoted = false;
};

// A quoted text runs to the next quote, blanks included, and may be empty. Inside a bare word a
// quote is an ordinary character, so ab"c stays one token, while anything directly after a closing
// quote starts a new token.
std::optional<std::vector<Token>> Tokenize(std::string_view line, std::string& problem)
{
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        // The carriage return counts as a blank, so lines ending in CR LF parse like lines ending
        // in LF.
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
            continue;
        }
        Token token;
        if (line[i] == '"') {
            std::size_t end = line.find('"', i + 1);
            if (end == std::string_view::npos) {
                problem = "a text in quotes has no closing quote";
                return std::nullopt;
            }
            token.text = line.substr(i + 1, end - i - 1);
            token.quoted = true;
            i = end + 1;
        } else {
            std::size_t end = line.find_first_of(" \t\r", i);
            end = end == std::string_view::npos ? line.size() : end;
            token.text = line.substr(i, end - i);
            i = end;
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

// Reads decimal, or hexadecimal after 0x: 0x1F gives 31. A bare 0x is too short for the prefix
// test, so it is tried as decimal, stops at the x and gives nothing.
std::optional<int> ParseNumber(std::string_view text)
{
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The end test refuses trailing characters, as in 12a, and the error test refuses empty text
    // and values that do not fit an int.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// The names match in lower case only. Any other word must be a number, so an answer without a name
// here can still be scripted by its value.
std::optional<int> ParseAnswer(std::string_view word)
{
    static constexpr std::pair<std::string_view, int> kAnswers[] = {
        {"ok", ui::IDOK},         {"cancel", ui::IDCANCEL}, {"abort", ui::IDABORT}, {"retry", ui::IDRETRY},
        {"ignore", ui::IDIGNORE}, {"yes", ui::IDYES},       {"no", ui::IDNO},
    };
    for (const auto& [name, value] : kAnswers) {
        if (word == name) {
            return value;
        }
    }
    return ParseNumber(word);
}

// Parses one step from the tokens; problem says what is wrong when it gives nothing.
std::optional<Step> ParseStep(const std::vector<Token>& tokens, std::string& problem)
{
    const std::string& verb = tokens[0].text;
    std::size_t next = 1;
    // Gives the next token and moves past it, or sets problem and returns null. The pointer leads
    // into the caller's vector, so it holds for the whole parse.
    auto take = [&](const char* what) -> const Token* {
        if (next >= tokens.size()) {
            problem = std::string("'") + verb + "' needs " + what;
            return nullptr;
        }
        return &tokens[next++];
    };
    auto takeNumber = [&](const char* what) -> std::optional<int> {
        const Token* token = take(what);
        if (token == nullptr) {
            return std::nullopt;
        }
        // A quoted token never counts as a number: click "12" is refused although click 12 is
        // accepted.
        std::optional<int> number = token->quoted ? std::nullopt : ParseNumber(token->text);
        if (!number) {
            problem = std::string("'") + verb + "' needs " + what + ", not '" + token->text + "'";
        }
        return number;
    };

    Step step;
    if (verb == "click" || verb == "menu" || verb == "check" || verb == "select" || verb == "type") {
        std::optional<int> id = takeNumber(verb == "menu" ? "a command id" : "a control id");
        if (!id) {
            return std::nullopt;
        }
        step.id = *id;
        step.kind = verb == "click"    ? Step::Kind::Click
                    : verb == "menu"   ? Step::Kind::Menu
                    : verb == "check"  ? Step::Kind::Check
                    : verb == "select" ? Step::Kind::Select
                                       : Step::Kind::Type;
        if (step.kind == Step::Kind::Check) {
            std::optional<int> state = takeNumber("0 or 1");
            // A missing state, a word and a number such as 2 all end here, and this message
            // replaces the one takeNumber wrote.
            if (!state || (*state != 0 && *state != 1)) {
                problem = "'check' needs 0 or 1";
                return std::nullopt;
            }
            step.state = *state;
        } else if (step.kind == Step::Kind::Select || step.kind == Step::Kind::Type) {
            const Token* text = take("a text");
            if (text == nullptr) {
                return std::nullopt;
            }
            step.text = text->text;
        }
    } else if (verb == "key") {
        const Token* keys = take("keys such as Ctrl+S");
        if (keys == nullptr) {
            return std::nullopt;
        }
        std::optional<KeyStroke> stroke = ParseKeyStroke(keys->text);
        if (!stroke) {
            problem = "not a key: '" + keys->text + "'";
            return std::nullopt;
        }
        step.kind = Step::Kind::Key;
        step.keys = *stroke;
        // The spelling from the script is kept beside the parsed stroke because Step::Describe
        // quotes it.
        step.keyName = keys->text;
    } else if (verb == "close") {
        step.kind = Step::Kind::Close;
    } else if (verb == "message") {
        std::optional<int> type = takeNumber("a message-box type");
        if (!type) {
            return std::nullopt;
        }
        const Token* answer = take("an answer");
        if (answer == nullptr) {
            return std::nullopt;
        }
        std::optional<int> value = ParseAnswer(answer->text);
        if (!value) {
            problem = "not an answer: '" + answer->text + "'";
            return std::nullopt;
        }
        step.kind = Step::Kind::Message;
        step.messageType = static_cast<ui::UINT>(*type);
        step.answer = *value;
    } else if (verb == "open" || verb == "save" || verb == "directory") {
        const Token* path = take("a path or cancel");
        if (path == nullptr) {
            return std::nullopt;
        }
        step.kind = verb == "open"   ? Step::Kind::OpenFile
                    : verb == "save" ? Step::Kind::SaveFile
                                     : Step::Kind::Directory;
        // Only the bare word cancels. With quotes, open "cancel" names a file called cancel, and
        // the text is filled in below.
        step.cancel = !path->quoted && path->text == "cancel";
        if (!step.cancel) {
            step.text = path->text;
        }
    } else {
        problem = "unknown step '" + verb + "'";
        return std::nullopt;
    }

    // Trailing words may come in any order, and a repeated one overwrites the earlier value.
    // Actions take in and at pump, answers take expecting; a word on the wrong sort of step falls
    // through to the unexpected error.
    while (next < tokens.size()) {
        const Token& word = tokens[next++];
        if (word.text == "in" && !step.IsAnswer()) {
            const Token* caption = take("a window caption");
            if (caption == nullptr) {
                return std::nullopt;
            }
            step.window = caption->text;
        } else if (word.text == "at" && !step.IsAnswer() && next < tokens.size() && tokens[next].text == "pump") {
            // Skips the word pump, which the condition has only looked at. In click 5 at pump 3,
            // next is 3 here and 4 after the skip, so takeNumber reads the last token.
            ++next;
            std::optional<int> pump = takeNumber("a pump step number");
            // Pump steps count from 1; Step::Describe shows a pump number only when it is above 0.
            if (!pump || *pump < 1) {
                problem = "'at pump' needs a number from 1";
                return std::nullopt;
            }
            step.pump = *pump;
        } else if (word.text == "expecting" && step.IsAnswer()) {
            const Token* text = take("a text");
            if (text == nullptr) {
                return std::nullopt;
            }
            step.expected = text->text;
        } else {
            problem = "unexpected '" + word.text + "'";
            return std::nullopt;
        }
    }
    return step;
}

} // namespace

// Empty text, or one with only blank lines and comments, gives a user without steps rather than an
// error.
std::optional<ScriptedUser> ParseScript(std::string_view text, std::string& error)
{
    ScriptedUser user;
    int lineNumber = 0;
    while (!text.empty()) {
        std::size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        // Without a final newline the rest of the text is the last line, and removing all of it
        // ends the loop.
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        // Counted before the skip below, so that blank and comment lines keep the numbers in step
        // with an editor's.
        ++lineNumber;
        std::size_t first = line.find_first_not_of(" \t\r");
        // Skipping blank lines also guarantees ParseStep a first token. A # opens a comment only
        // at the start of a line; after a step it is an unexpected word.
        if (first == std::string_view::npos || line[first] == '#') {
            continue;
        }
        std::string problem;
        std::optional<std::vector<Token>> tokens = Tokenize(line, problem);
        std::optional<Step> step = tokens ? ParseStep(*tokens, problem) : std::nullopt;
        if (!step) {
            error = "script line " + std::to_string(lineNumber) + ": " + problem;
            return std::nullopt;
        }
        // Gives Step::Describe the place in the script to name in front of the step.
        step->line = lineNumber;
        user.Add(std::move(*step));
    }
    return user;
}

} // namespace script
