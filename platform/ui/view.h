#pragma once

#include "platform/ui/data_exchange.h"
#include "platform/ui/wnd.h"

// Views: the window inside the main frame that shows a document. A command that reaches a view,
// from its controls or from the frame, is routed by the frame (view, document, frame, application).
// A form view is a view made from a child dialog template, its controls talking by id.

namespace ui {

class CDocument;
class CFrameWnd;

class CView : public CWnd {
public:
    CDocument* GetDocument() const { return m_pDocument; }
    CFrameWnd* GetParentFrame() const { return m_pFrame; }

    // Makes the view's window inside the frame; false when it cannot.
    virtual bool CreateInFrame(CFrameWnd& frame) = 0;
    // Called once the document is ready, before the frame shows.
    virtual void OnInitialUpdate() {}

    CDocument* m_pDocument = nullptr;
    CFrameWnd* m_pFrame = nullptr;

protected:
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
};

class CFormView : public CView {
public:
    explicit CFormView(int templateId) : m_nTemplateId(templateId) {}

    bool CreateInFrame(CFrameWnd& frame) override;
    // Moves the members into the controls.
    void OnInitialUpdate() override;
    bool UpdateData(bool saveAndValidate = true);

protected:
    virtual void DoDataExchange(CDataExchange* pDX);

private:
    int m_nTemplateId;
};

} // namespace ui
