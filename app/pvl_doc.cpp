#include "app/pvl_doc.h"

bool CPvlDoc::OnNewDocument()
{
    return CDocument::OnNewDocument();
}

void CPvlDoc::Serialize(ui::CArchive& /*archive*/)
{
    // The document holds nothing, so nothing is read or written.
}
