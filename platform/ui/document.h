#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/file_io.h"
#include "platform/ui/cmd_target.h"

// The document of a document template, and the archive through which it reads and writes its
// file. The document holds its path and its title; what it stores is its Serialize's business.
// Saving asks for a name while the document has none.

namespace ui {

class CDocTemplate;
class CFrameWnd;

// A document file open for reading (loading) or writing (storing).
class CArchive {
public:
    CArchive(dos::HFILE file, bool storing) : m_hFile(file), m_bStoring(storing) {}

    bool IsStoring() const { return m_bStoring; }
    bool IsLoading() const { return !m_bStoring; }
    // Bytes read, 0 at the end of the file, -1 on failure.
    std::int64_t Read(void* buffer, std::int64_t count);
    // false when not everything could be written.
    bool Write(const void* buffer, std::int64_t count);

private:
    dos::HFILE m_hFile;
    bool m_bStoring;
};

// Command ids of the document's file commands.
inline constexpr UINT ID_FILE_SAVE = 57603;
inline constexpr UINT ID_FILE_SAVE_AS = 57604;

class CDocument : public CCmdTarget {
public:
    // A fresh, untitled document: no path, the template's document name as title.
    virtual bool OnNewDocument();
    // Opens the file and lets Serialize load it; false (after telling the user) when it cannot.
    virtual bool OnOpenDocument(std::string_view path);
    // Creates the file and lets Serialize store it; false (after telling the user) when it cannot.
    virtual bool OnSaveDocument(std::string_view path);
    virtual void Serialize(CArchive& archive);

    const std::string& GetPathName() const { return m_strPathName; }
    // Sets the path and takes its name part as the title.
    void SetPathName(std::string_view path);
    const std::string& GetTitle() const { return m_strTitle; }
    void SetTitle(std::string_view title);

    // Saves under a name asked for when there is none (or always, for "save as"); false when the
    // user cancels or the file cannot be written.
    bool DoSave(bool askForName);
    void OnFileSave();
    void OnFileSaveAs();

    CDocTemplate* m_pDocTemplate = nullptr;
    CFrameWnd* m_pFrame = nullptr;

protected:
    const MessageMap* GetMessageMap() const override;

private:
    std::string m_strPathName;
    std::string m_strTitle;
};

} // namespace ui
