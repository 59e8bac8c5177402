#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/document.h"
#include "platform/ui/frame_wnd.h"
#include "platform/ui/view.h"

// Document templates: what ties a document class, a frame class and a view class to one resource
// id. The single-document template makes one document, one frame and one view, the first time a
// document is asked for, and reuses them afterwards. It owns the three objects.

namespace ui {

// A class the framework can create by name.
template <class Base> struct CRuntimeClass {
    const char* m_lpszClassName;
    std::unique_ptr<Base> (*m_pfnCreateObject)();
};

template <class T, class Base> CRuntimeClass<Base> RuntimeClass(const char* name)
{
    return CRuntimeClass<Base>{name, [] { return std::unique_ptr<Base>(std::make_unique<T>()); }};
}

class CDocTemplate {
public:
    // The parts of the template's string resource, separated by newlines.
    enum DocStringIndex {
        windowTitle = 0,
        docName = 1,
        fileNewName = 2,
        filterName = 3,
        filterExt = 4,
    };

    explicit CDocTemplate(int resourceId) : m_nIDResource(resourceId) {}
    virtual ~CDocTemplate() = default;

    // Empty when the string or the part does not exist.
    std::string GetDocString(DocStringIndex index) const;
    int ResourceId() const { return m_nIDResource; }

    // A new document (path null) or the document opened from the file; null on failure.
    virtual CDocument* OpenDocumentFile(const std::string* path) = 0;

private:
    int m_nIDResource;
};

class CSingleDocTemplate : public CDocTemplate {
public:
    CSingleDocTemplate(int resourceId, CRuntimeClass<CDocument> documentClass, CRuntimeClass<CFrameWnd> frameClass,
                       CRuntimeClass<CView> viewClass);
    ~CSingleDocTemplate() override;

    CDocument* OpenDocumentFile(const std::string* path) override;

    CDocument* Document() const { return m_pDocument.get(); }
    CFrameWnd* Frame() const { return m_pFrame.get(); }
    CView* View() const { return m_pView.get(); }

private:
    bool CreateFrameAndView();
    void DestroyFrameAndView();

    CRuntimeClass<CDocument> m_documentClass;
    CRuntimeClass<CFrameWnd> m_frameClass;
    CRuntimeClass<CView> m_viewClass;
    std::unique_ptr<CDocument> m_pDocument;
    std::unique_ptr<CFrameWnd> m_pFrame;
    std::unique_ptr<CView> m_pView;
};

} // namespace ui
