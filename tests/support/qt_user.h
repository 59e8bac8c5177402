#pragma once

#include <QComboBox>
#include <QFileDialog>
#include <QString>
#include <QWidget>

// A user's hands on the program's real Qt windows, shared by the Qt screen's tests and the
// benchmark's operation driver: each act goes through the window system or the widget's own
// signals, as a user's does, so that Qt's modality applies and the program sees the same messages.
// It checks nothing: the callers judge what the program does.

namespace qtscreen::test {

// A click in the middle of a widget, delivered to its window as the window system would.
void Click(QWidget* widget);

// Chooses the entry of a drop-down list as a pick from its list does: the selection moves and the
// list reports the user's choice. False when the list has no such entry.
bool ChooseEntry(QComboBox* list, const QString& entry);

// Answers Qt's file dialog with a file name typed in a directory and OK; for the directory chooser
// the name is empty and the directory itself is the answer.
void AnswerFileDialog(QFileDialog* dialog, const QString& directory, const QString& name);

} // namespace qtscreen::test
