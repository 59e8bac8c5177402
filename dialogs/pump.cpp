/*
 * Dispatches at most one message, whose handler finishes before the caller resumes.
 */
#include "dialogs/pump.h"

#include "platform/ui/services.h"

void PumpOneMessage()
{
    ui::MSG msg;
    if (ui::PeekMessage(msg, ui::kNoWindow, 0, 0, ui::PM_REMOVE)) {
        ui::TranslateMessage(msg);
        ui::DispatchMessage(msg);
    }
}
