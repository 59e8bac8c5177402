/*
 * Acts on live Qt widgets by sending the input events and signals that a person's own actions
 * would cause.
 */
#include "tests/support/qt_user.h"

#include <QLineEdit>
#include <QTest>
#include <QWindow>

namespace qtscreen::test {

void Click(QWidget* widget)
{
    QWidget* window = widget->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      widget->mapTo(window, widget->rect().center()));
}

bool ChooseEntry(QComboBox* list, const QString& entry)
{
    const int index = list->findText(entry);
    if (index < 0) {
        return false;
    }
    list->setCurrentIndex(index);
    // setCurrentIndex alone does not emit activated, which Qt keeps for a user's pick.
    emit list->activated(index);
    return true;
}

void AnswerFileDialog(QFileDialog* dialog, const QString& directory, const QString& name)
{
    dialog->setDirectory(directory);
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(name);
    // QFileDialog makes accept protected; the public QDialog::accept is virtual and still reaches
    // its override.
    static_cast<QDialog*>(dialog)->accept();
}

} // namespace qtscreen::test
