/*
 * Looks commands and window messages up in a chain of static tables. The search starts at the
 * table the virtual GetMessageMap gives and follows base until null, so an entry of a derived
 * class hides one of its base for the same id. The handler found is called on this object.
 */
#include "platform/ui/cmd_target.h"

namespace ui {

const MessageMap* CCmdTarget::GetMessageMap() const
{
    // A null base ends every chain that reaches this table.
    static const MessageMap map{nullptr, {}};
    return &map;
}

const MessageMapEntry* CCmdTarget::FindCommandEntry(UINT id) const
{
    for (const MessageMap* map = GetMessageMap(); map != nullptr; map = map->base) {
        for (const MessageMapEntry& entry : map->entries) {
            if (entry.message == WM_COMMAND && entry.id == id) {
                return &entry;
            }
        }
    }
    return nullptr;
}

const MessageMapEntry* CCmdTarget::FindMessageEntry(UINT message) const
{
    for (const MessageMap* map = GetMessageMap(); map != nullptr; map = map->base) {
        for (const MessageMapEntry& entry : map->entries) {
            if (entry.message == message && entry.onMessage != nullptr) {
                return &entry;
            }
        }
    }
    return nullptr;
}

bool CCmdTarget::OnCmdMsg(UINT id)
{
    const MessageMapEntry* entry = FindCommandEntry(id);
    if (entry == nullptr) {
        return false;
    }
    (this->*entry->onCommand)();
    return true;
}

bool CCmdTarget::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    const MessageMapEntry* entry = FindMessageEntry(message);
    if (entry == nullptr) {
        // result is left untouched here, so the caller may use it only after true.
        return false;
    }
    result = (this->*entry->onMessage)(wParam, lParam);
    return true;
}

} // namespace ui
