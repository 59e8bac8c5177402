#pragma once

#include <QComboBox>

// How a screen reader meets the dialogs' drop-down lists: named by the label that stands for the
// list (the static text whose buddy it is), with the chosen entry as the value, as a combo box
// that expands. Qt on Linux names a combo box by its chosen entry ("[-a-]"). It touches no other
// widget, and Qt's own dialogs keep Qt's.

namespace qtscreen {

// Has the screen reader meet this list so; the first call installs the interface's factory.
void NameListByItsLabel(QComboBox* list);

} // namespace qtscreen
