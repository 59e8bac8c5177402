#pragma once

#include <QString>
#include <QWidget>

#include <optional>
#include <string_view>

#include "platform/qt/screen_windows.h"

#include "platform/ui/win_types.h"

// The platform's message box on Qt: the program's text and caption, the buttons of the type with
// the Japanese labels of the old platform's Japanese edition, and the icon of the type. It returns
// the id of the button pressed (IDOK, IDCANCEL, IDYES ...). It is modal over the whole program.

namespace qtscreen {

// A box has the dialog colours when they are given.
int RunMessageBox(QWidget* owner, std::string_view text, std::string_view caption, ui::UINT type,
                  const std::optional<DialogColours>& colours);

// The same for a text that the screen itself composes in Unicode.
int RunMessageBox(QWidget* owner, const QString& text, const QString& caption, ui::UINT type,
                  const std::optional<DialogColours>& colours = std::nullopt);

} // namespace qtscreen
