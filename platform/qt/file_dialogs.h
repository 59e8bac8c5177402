#pragma once

#include <QString>
#include <QWidget>

#include <optional>
#include <string>
#include <string_view>

#include "platform/qt/screen_windows.h"
#include "platform/ui/screen.h"

// The open-file and save-file dialogs and the directory chooser, on Qt's own file dialog. They show
// the host's directories and files; what comes back is the DOS path of the choice through the
// drive map. A choice with no DOS form (a name with no code page 932 form, or a place on no drive)
// is refused with a message, and the dialog opens again. Given the program's dialog colours, they
// have its dialogs' page.

namespace qtscreen {

// The full DOS path of the file chosen.
std::optional<std::string> RunFileDialog(QWidget* owner, const ui::FileDialogRequest& request,
                                         const std::optional<DialogColours>& colours);

// A directory as a DOS path: "X:\" for a drive's root, "X:\DIR" otherwise.
std::optional<std::string> RunDirectoryChooser(QWidget* owner, const QString& title, std::string_view initialDirectory,
                                               const std::optional<DialogColours>& colours);

} // namespace qtscreen
