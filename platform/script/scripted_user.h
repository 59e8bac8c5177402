#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/ui/win_types.h"

// The scripted user: the list of what the user does, in order. Each step is either an action on a
// window (a click, a selection, a check, typed text, a menu command, a shortcut key, closing a
// window), performed when the program waits for the user or, with AtPump, at a given pump step of
// a running operation; or an answer to a message box, a file dialog or the directory chooser,
// given when the program shows one. The script screen takes the steps from the front and fails
// (ScriptError) when what the program shows does not fit the next step. Steps are built here in
// C++ or read from the script text (script_text.h).

namespace script {

// What the script screen throws when the program and the script disagree; the message says what
// the script expected and what was shown.
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A shortcut key: the virtual key and the accelerator flags FSHIFT, FCONTROL, FALT.
struct KeyStroke {
    std::uint16_t key = 0;
    std::uint8_t modifiers = 0;
};

// "Ctrl+S", "Alt+Backspace", "Shift+F6", "F6", "Ctrl+Insert": nothing when not understood.
std::optional<KeyStroke> ParseKeyStroke(std::string_view text);

struct Step {
    enum class Kind {
        Click,
        Select,
        Check,
        Type,
        Menu,
        Key,
        Close,
        Message,
        OpenFile,
        SaveFile,
        Directory,
    };

    Kind kind = Kind::Click;
    int id = 0;               // control id (Click, Select, Check, Type) or command (Menu)
    std::string text{};       // item (Select), text (Type), path (OpenFile, SaveFile, Directory)
    int state = 0;            // Check: 0 or 1
    KeyStroke keys{};         // Key
    std::string keyName{};    // Key, as written
    ui::UINT messageType = 0; // Message: the buttons (MB_OK ...), or the whole type when above 15
    int answer = 0;           // Message: IDOK, IDYES ...
    bool cancel = false;      // OpenFile, SaveFile, Directory: the user cancels
    std::string window{};     // actions: the caption the target window must have; empty: the active one
    std::string expected{};   // answers: a text the message box (or dialog title) must contain
    int pump = 0;             // actions: performed at this pump step (1 the next one); 0 when waited for
    int line = 0;             // the script line, when read from a script text

    // Narrowing modifiers for the C++ API.
    Step& In(std::string_view caption);
    Step& AtPump(int pumpStep);
    Step& Expecting(std::string_view text);

    bool IsAnswer() const
    {
        return kind == Kind::Message || kind == Kind::OpenFile || kind == Kind::SaveFile || kind == Kind::Directory;
    }
    // The step as the script text writes it, for messages.
    std::string Describe() const;
};

class ScriptedUser {
public:
    Step& Click(int id);
    Step& Select(int id, std::string_view item);
    Step& Check(int id, bool checked);
    Step& Type(int id, std::string_view text);
    Step& Menu(int command);
    // Throws ScriptError when the keys are not understood.
    Step& Key(std::string_view keys);
    Step& Close();
    Step& AnswerMessage(ui::UINT type, int answer);
    Step& OpenFile(std::string_view path);
    Step& SaveFile(std::string_view path);
    Step& ChooseDirectory(std::string_view path);
    // Cancels the next open-file, save-file or directory dialog of the kind.
    Step& CancelFileDialog(Step::Kind kind);

    Step& Add(Step step);

    // What the user does when the script has no step left for what the program shows: the function
    // is given what is shown ("a message box 0x00 ...", or "the program waits in" and the active
    // window) and may add the steps the user takes now. For a test whose user answers whatever a
    // moving fault brings up, where a fixed script cannot say in advance what comes.
    using Improviser = std::function<void(ScriptedUser& user, const std::string& shown)>;
    void Improvise(Improviser improviser) { improviser_ = std::move(improviser); }
    // Called by the screen when the script has ended and the program shows something: lets the
    // improviser, if any, add steps.
    void ImproviseIfEnded(const std::string& shown);

    bool Finished() const { return steps_.empty(); }
    const Step* Next() const { return steps_.empty() ? nullptr : &steps_.front(); }
    Step* Next() { return steps_.empty() ? nullptr : &steps_.front(); }
    Step TakeNext();
    std::size_t Remaining() const { return steps_.size(); }

private:
    std::deque<Step> steps_;
    Improviser improviser_;
};

} // namespace script
