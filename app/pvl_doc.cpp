#include "app/pvl_doc.h"

bool CPvlDoc::OnNewDocument()
{
    return CDocument::OnNewDocument();
}

bool CPvlDoc::OnSaveDocument(std::string_view path)
{
    // Nothing is ever changed in this document, so its own file needs no writing; writing it
    // would empty a file that the program did not write.
    if (!GetPathName().empty() && path == GetPathName()) {
        return true;
    }
    return CDocument::OnSaveDocument(path);
}

void CPvlDoc::Serialize(ui::CArchive& /*archive*/)
{
    // The document holds nothing, so nothing is read or written.
}
