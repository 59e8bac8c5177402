#pragma once

#include "settings/settings.h"

// Moves the copy options between CopyOptions and the members of a dialog that shows them as
// check boxes and a list: the copy-destination and the copy-parameter dialogs name their members alike.

template <class OptionsDialog> void SetDialogOptions(OptionsDialog& dialog, const CopyOptions& options)
{
    dialog.m_bDeleteFile = options.deleteFile;
    dialog.m_bDeleteSubDir = options.deleteSubDir;
    dialog.m_bRestoreCopy = options.restoreCopy;
    dialog.m_bDeleteCheck = options.deleteCheck;
    dialog.m_nRecoveryMedia = options.recoveryMedia;
}

template <class OptionsDialog> CopyOptions DialogOptions(const OptionsDialog& dialog)
{
    CopyOptions options;
    options.deleteFile = dialog.m_bDeleteFile;
    options.deleteSubDir = dialog.m_bDeleteSubDir;
    options.restoreCopy = dialog.m_bRestoreCopy;
    options.deleteCheck = dialog.m_bDeleteCheck;
    options.recoveryMedia = dialog.m_nRecoveryMedia;
    return options;
}
