/*
 * Holds the small steps of a run that deal with its windows, its progress and its files. Disable
 * must come before Enable, which acts on the remembered window handle, and AskToReplace relies on
 * ReplaceQuestionDue to stay silent when no file opens.
 */
#include "run/run_steps.h"

#include <cstdio>

#include "dialogs/pump.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/file_io.h"
#include "platform/ui/services.h"
#include "platform/ui/win_app.h"

void AlertAndTell(const char* text)
{
    ui::MessageBeep(kRunAlert);
    ui::AfxMessageBox(text, ui::MB_OK);
}

void DisabledMainWindow::Disable()
{
    const ui::CWnd* mainWindow = ui::AfxGetMainWnd();
    window_ = mainWindow != nullptr ? mainWindow->GetSafeHwnd() : ui::GetActiveWindow();
    ui::EnableWindow(window_, false);
}

void DisabledMainWindow::Enable()
{
    ui::EnableWindow(window_, true);
}

bool ProcessingCancelled(const CProcessingDlg* dialog)
{
    return dialog == nullptr || dialog->GetSafeHwnd() == ui::kNoWindow;
}

void DestroyProcessingWindow(CProcessingDlg* dialog)
{
    if (dialog != nullptr) {
        dialog->DestroyWindow();
    }
}

int ProgressPercentage(std::int64_t blocks, int blockSize, double whole)
{
    if (whole <= 0.0) {
        return 100;
    }
    const double value = static_cast<double>(blocks * blockSize) / whole * 100.0;
    // 3 blocks of 512 bytes in a whole of 2048 give 75. The negated test also catches a NaN, which
    // must not be cast to int; it and negative values give 100.
    return !(value >= 0.0) || value >= 100.0 ? 100 : static_cast<int>(value);
}

bool ReplaceQuestionDue(const char* path)
{
    const dos::HFILE existing = dos::_lopen(path, dos::OF_READ);
    if (existing == dos::HFILE_ERROR) {
        return false;
    }
    // Opened only as a test, and closed at once so that no handle is left on a file about to be
    // replaced.
    dos::_lclose(existing);
    return true;
}

bool AskToReplace(const char* path)
{
    if (!ReplaceQuestionDue(path)) {
        return true;
    }
    ui::MessageBeep(kRunAlert);
    char question[dos::kMaxPath + 128];
    std::snprintf(question, sizeof question, "ｺﾋﾟｰ先ﾌｧｲﾙ[%s]はすでに存在します。上書きしますか？", path);
    return ui::AfxMessageBox(question, ui::MB_YESNO) != ui::IDNO;
}

bool CloseRunFile(dos::HFILE& file)
{
    if (file == dos::HFILE_ERROR) {
        return true;
    }
    // A medium takes a while to get what the host still holds for it: the windows answer meanwhile.
    while (dos::WriteOutStep(file)) {
        PumpOneMessage();
    }
    const bool closed = dos::_lclose(file) == 0;
    // Marked closed even after a failed close, so a second call returns true and does not close
    // the handle again.
    file = dos::HFILE_ERROR;
    return closed;
}
