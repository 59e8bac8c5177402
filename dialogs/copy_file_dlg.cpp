/*
 * Prepares a file-open dialog with its own title, showing every file.
 */
#include "dialogs/copy_file_dlg.h"

CCopyFileDlg::CCopyFileDlg()
    : CFileDialog(true, {}, "*.*", ui::OFN_HIDEREADONLY | ui::OFN_OVERWRITEPROMPT, "すべて(*.*)|*.*||", nullptr)
{
    m_ofn.lpstrTitle = "コピーするファイル";
}
