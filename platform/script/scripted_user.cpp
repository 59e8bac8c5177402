/*
 * Builds, describes and hands out the steps of a scripted user. The builder methods each queue one
 * step through Add and return a reference to it, so that In, AtPump and Expecting can be chained
 * to refine it in place. Steps leave from the front in the order they were added. When the queue
 * has run dry, an improviser, if there is one, gets the chance to add more before the next step is
 * taken.
 */
#include "platform/script/scripted_user.h"

#include <cctype>

#include "platform/ui/resource_types.h"

namespace script {

namespace {

// Compares without regard to case, byte by byte. The casts matter: tolower is undefined for
// negative values, which a plain char can hold for bytes above 0x7F.
bool EqualsWord(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// Gives the virtual key code of a key name, or nothing for an unknown one.
std::optional<std::uint16_t> ParseKeyName(std::string_view name)
{
    // The virtual key codes of letters and digits equal their upper-case ASCII codes, so s and S
    // both give 0x53. This test comes first, which makes a lone F the letter and not a function
    // key.
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
        return static_cast<std::uint16_t>(std::toupper(static_cast<unsigned char>(name[0])));
    }
    if (EqualsWord(name, "Backspace")) {
        return ui::VK_BACK;
    }
    if (EqualsWord(name, "Insert")) {
        return ui::VK_INSERT;
    }
    if (EqualsWord(name, "Delete")) {
        return ui::VK_DELETE;
    }
    if (name.size() >= 2 && (name[0] == 'F' || name[0] == 'f')) {
        int number = 0;
        for (char digit : name.substr(1)) {
            if (!std::isdigit(static_cast<unsigned char>(digit))) {
                return std::nullopt;
            }
            number = number * 10 + (digit - '0');
            // Stop before a long number overflows: no key is numbered beyond F12.
            if (number > 12) {
                return std::nullopt;
            }
        }
        // F0 fails this test and falls through to nothing. F5 gives 0x6F + 5 = 0x74.
        if (number >= 1) {
            // F1 is virtual key 0x70.
            return static_cast<std::uint16_t>(0x6F + number);
        }
    }
    return std::nullopt;
}

} // namespace

// Strips modifiers from the front until one name is left, which must be the key. Ctrl+Shift+F6
// collects FCONTROL, then FSHIFT, and leaves F6; S+Ctrl fails because S is no modifier.
std::optional<KeyStroke> ParseKeyStroke(std::string_view text)
{
    KeyStroke stroke;
    while (true) {
        std::size_t plus = text.find('+');
        // A plus at the very start or end separates nothing. The loop stops and ParseKeyName
        // refuses what is left, so Ctrl+ gives nothing.
        if (plus == std::string_view::npos || plus == 0 || plus + 1 == text.size()) {
            break;
        }
        std::string_view modifier = text.substr(0, plus);
        if (EqualsWord(modifier, "Ctrl")) {
            stroke.modifiers |= ui::FCONTROL;
        } else if (EqualsWord(modifier, "Shift")) {
            stroke.modifiers |= ui::FSHIFT;
        } else if (EqualsWord(modifier, "Alt")) {
            stroke.modifiers |= ui::FALT;
        } else {
            return std::nullopt;
        }
        text.remove_prefix(plus + 1);
    }
    std::optional<std::uint16_t> key = ParseKeyName(text);
    if (!key) {
        return std::nullopt;
    }
    stroke.key = *key;
    return stroke;
}

Step& Step::In(std::string_view caption)
{
    window = caption;
    return *this;
}

Step& Step::AtPump(int pumpStep)
{
    pump = pumpStep;
    return *this;
}

Step& Step::Expecting(std::string_view text)
{
    expected = text;
    return *this;
}

// Writes the step much as a script line would, for messages. A message step shows its answer as a
// number, even if the script used a name.
std::string Step::Describe() const
{
    std::string out;
    switch (kind) {
    case Kind::Click:
        out = "click " + std::to_string(id);
        break;
    case Kind::Select:
        out = "select " + std::to_string(id) + " \"" + text + "\"";
        break;
    case Kind::Check:
        out = "check " + std::to_string(id) + " " + std::to_string(state);
        break;
    case Kind::Type:
        out = "type " + std::to_string(id) + " \"" + text + "\"";
        break;
    case Kind::Menu:
        out = "menu " + std::to_string(id);
        break;
    case Kind::Key:
        out = "key " + keyName;
        break;
    case Kind::Close:
        out = "close";
        break;
    case Kind::Message:
        out = "message " + std::to_string(messageType) + " " + std::to_string(answer);
        break;
    case Kind::OpenFile:
        out = cancel ? "open cancel" : "open \"" + text + "\"";
        break;
    case Kind::SaveFile:
        out = cancel ? "save cancel" : "save \"" + text + "\"";
        break;
    case Kind::Directory:
        out = cancel ? "directory cancel" : "directory \"" + text + "\"";
        break;
    }
    if (!window.empty()) {
        out += " in \"" + window + "\"";
    }
    if (!expected.empty()) {
        out += " expecting \"" + expected + "\"";
    }
    if (pump > 0) {
        out += " at pump " + std::to_string(pump);
    }
    if (line > 0) {
        out = "line " + std::to_string(line) + ": " + out;
    }
    return out;
}

// The returned reference leads to the step in the queue, so changes through it reach the step that
// TakeNext hands out. It must not be used once that step has been taken.
Step& ScriptedUser::Add(Step step)
{
    steps_.push_back(std::move(step));
    return steps_.back();
}

Step& ScriptedUser::Click(int id)
{
    // Fields not named here keep their defaults. Designated initializers must follow the order in
    // which Step declares its fields, so reordering those breaks these calls.
    return Add(Step{.kind = Step::Kind::Click, .id = id});
}

Step& ScriptedUser::Select(int id, std::string_view item)
{
    return Add(Step{.kind = Step::Kind::Select, .id = id, .text = std::string(item)});
}

Step& ScriptedUser::Check(int id, bool checked)
{
    return Add(Step{.kind = Step::Kind::Check, .id = id, .state = checked ? 1 : 0});
}

Step& ScriptedUser::Type(int id, std::string_view text)
{
    return Add(Step{.kind = Step::Kind::Type, .id = id, .text = std::string(text)});
}

Step& ScriptedUser::Menu(int command)
{
    return Add(Step{.kind = Step::Kind::Menu, .id = command});
}

// A shortcut that does not parse throws ScriptError here, while the steps are being built, and
// queues nothing.
Step& ScriptedUser::Key(std::string_view keys)
{
    std::optional<KeyStroke> stroke = ParseKeyStroke(keys);
    if (!stroke) {
        throw ScriptError("not a key the script knows: " + std::string(keys));
    }
    return Add(Step{.kind = Step::Kind::Key, .keys = *stroke, .keyName = std::string(keys)});
}

Step& ScriptedUser::Close()
{
    return Add(Step{.kind = Step::Kind::Close});
}

Step& ScriptedUser::AnswerMessage(ui::UINT type, int answer)
{
    return Add(Step{.kind = Step::Kind::Message, .messageType = type, .answer = answer});
}

Step& ScriptedUser::OpenFile(std::string_view path)
{
    return Add(Step{.kind = Step::Kind::OpenFile, .text = std::string(path)});
}

Step& ScriptedUser::SaveFile(std::string_view path)
{
    return Add(Step{.kind = Step::Kind::SaveFile, .text = std::string(path)});
}

Step& ScriptedUser::ChooseDirectory(std::string_view path)
{
    return Add(Step{.kind = Step::Kind::Directory, .text = std::string(path)});
}

// The kind says which dialog is cancelled: OpenFile, SaveFile or Directory, the kinds for which
// Describe looks at the cancel flag.
Step& ScriptedUser::CancelFileDialog(Step::Kind kind)
{
    return Add(Step{.kind = kind, .cancel = true});
}

// Does nothing while steps are waiting. The improviser receives this user and what was shown, and
// may queue steps or none, so the queue can still be empty afterwards.
void ScriptedUser::ImproviseIfEnded(const std::string& shown)
{
    if (steps_.empty() && improviser_) {
        improviser_(*this, shown);
    }
}

// At least one step must be waiting, since front and pop_front are undefined on an empty queue.
Step ScriptedUser::TakeNext()
{
    // Moved out before the pop, which destroys the queued element.
    Step step = std::move(steps_.front());
    steps_.pop_front();
    return step;
}

} // namespace script
