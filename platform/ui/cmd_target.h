#pragma once

#include <span>

#include "platform/ui/win_types.h"

// Message maps: every class of the framework and of the program that takes commands or window
// messages keeps one static table from command or message id to member function, chained to its
// base class's table. CCmdTarget looks a command or a message up along that chain. Routing a
// command across several objects (view, document, frame, application) is the frame's business,
// not this one's.

namespace ui {

class CCmdTarget;

using CommandHandler = void (CCmdTarget::*)();
using MessageHandler = LRESULT (CCmdTarget::*)(WPARAM, LPARAM);

struct MessageMapEntry {
    UINT message = 0; // WM_COMMAND for a command entry
    UINT id = 0;      // the command id of a command entry, 0 otherwise
    CommandHandler onCommand = nullptr;
    MessageHandler onMessage = nullptr;
};

struct MessageMap {
    const MessageMap* base = nullptr;
    std::span<const MessageMapEntry> entries;
};

// A command entry: command id -> void T::handler().
template <class T> constexpr MessageMapEntry OnCommand(UINT id, void (T::*handler)())
{
    return MessageMapEntry{WM_COMMAND, id, static_cast<CommandHandler>(handler), nullptr};
}

// A window-message entry: message -> LRESULT T::handler(WPARAM, LPARAM).
template <class T> constexpr MessageMapEntry OnMessage(UINT message, LRESULT (T::*handler)(WPARAM, LPARAM))
{
    return MessageMapEntry{message, 0, nullptr, static_cast<MessageHandler>(handler)};
}

// The base of everything that has a message map. A derived class overrides GetMessageMap() with a
// function that keeps its table in a static local and names its base's map by a qualified call.
class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;

    // Runs this object's handler of the command; false when its map has none.
    virtual bool OnCmdMsg(UINT id);
    // Runs this object's handler of the window message; false when its map has none.
    bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    // The entry that handles the command, searched from this class towards the base, or null.
    const MessageMapEntry* FindCommandEntry(UINT id) const;
    const MessageMapEntry* FindMessageEntry(UINT message) const;

protected:
    virtual const MessageMap* GetMessageMap() const;
};

} // namespace ui
