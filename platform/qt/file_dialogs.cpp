#include "platform/qt/file_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QListView>
#include <QSplitter>
#include <QStringList>
#include <QStyle>
#include <QTreeView>

#include <algorithm>

#include "platform/dos/dos_path.h"
#include "platform/qt/message_box.h"
#include "platform/qt/screen_text.h"

namespace qtscreen {

namespace {

// The host directory a dialog starts in: the DOS directory given, else the current directory of
// the current drive, else the user's home.
QString StartDirectory(std::string_view dosDirectory)
{
    std::optional<std::string> dos;
    if (!dosDirectory.empty())
        dos = std::string(dosDirectory);
    else
        dos = dos::GetCurrentDirectory(0);
    if (dos) {
        if (const auto location = dos::ResolvePath(*dos); location && location->exists)
            return QString::fromStdString(location->hostPath);
    }
    return QDir::homePath();
}

// A filter as Qt writes it: the name, then the patterns in parentheses unless the name shows them.
QString QtFilter(const ui::FileFilter& filter)
{
    const QString name = ToQString(filter.name);
    QString patterns = ToQString(filter.patterns);
    patterns.replace(u';', u' ');
    if (name.endsWith(u')') && name.contains(u'('))
        return name;
    return name + QStringLiteral(" (") + patterns + u')';
}

// The DOS form of a host path, or nothing after telling the user why it cannot be used.
std::optional<std::string> ToDosOrRefuse(QWidget* owner, const QString& hostPath, const QString& title)
{
    if (auto dos = dos::HostPathToDos(QDir::cleanPath(hostPath).toStdString()))
        return dos;
    RunMessageBox(owner,
                  ToUserText(u"「%1」は使えません。\n名前に使えない文字が含まれているか、"
                             u"どのドライブにもない場所です。別の場所か名前を選んでください。")
                      .arg(hostPath),
                  title, ui::MB_OK | ui::MB_ICONEXCLAMATION);
    return std::nullopt;
}

// The detail view's columns as wide as their values (names, sizes, types, dates) and the side bar
// as wide as its places, so that none is cut short with an ellipsis; the view scrolls sideways
// when the values need more room than it has.
void ShowWholeValues(QFileDialog& dialog)
{
    if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        details->header()->setStretchLastSection(false);
        details->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    }
    auto* sidebar = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
    auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter"));
    if (sidebar != nullptr && splitter != nullptr && splitter->count() == 2) {
        const int places = sidebar->sizeHintForColumn(0) + 2 * sidebar->frameWidth() +
                           sidebar->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        const QList<int> sizes = splitter->sizes();
        const int total = sizes[0] + sizes[1];
        if (sizes[0] < places)
            splitter->setSizes({places, std::max(0, total - places)});
    }
}

} // namespace

std::optional<std::string> RunFileDialog(QWidget* owner, const ui::FileDialogRequest& request,
                                         const std::optional<DialogColours>& colours)
{
    QFileDialog dialog(owner);
    if (colours)
        UseDialogColours(&dialog, *colours);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The framework asks its own question before a file is replaced; Qt's would come first.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, request.save);
    if (!request.title.empty())
        dialog.setWindowTitle(ToQString(request.title));
    dialog.setDirectory(StartDirectory(request.initialDirectory));
    if (!request.initialFileName.empty())
        dialog.selectFile(ToQString(request.initialFileName));
    if (!request.defaultExtension.empty())
        dialog.setDefaultSuffix(ToQString(request.defaultExtension));
    QStringList filters;
    for (const ui::FileFilter& filter : request.filters)
        filters << QtFilter(filter);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    ShowWholeValues(dialog);
    while (dialog.exec() == QDialog::Accepted) {
        const QStringList chosen = dialog.selectedFiles();
        if (chosen.isEmpty())
            return std::nullopt;
        if (auto path = ToDosOrRefuse(&dialog, chosen.front(), dialog.windowTitle()))
            return path;
    }
    return std::nullopt;
}

std::optional<std::string> RunDirectoryChooser(QWidget* owner, const QString& title, std::string_view initialDirectory,
                                               const std::optional<DialogColours>& colours)
{
    QFileDialog dialog(owner, title);
    if (colours)
        UseDialogColours(&dialog, *colours);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setDirectory(StartDirectory(initialDirectory));
    ShowWholeValues(dialog);
    while (dialog.exec() == QDialog::Accepted) {
        const QStringList chosen = dialog.selectedFiles();
        if (chosen.isEmpty())
            return std::nullopt;
        if (auto path = ToDosOrRefuse(&dialog, chosen.front(), title))
            return path;
    }
    return std::nullopt;
}

} // namespace qtscreen
