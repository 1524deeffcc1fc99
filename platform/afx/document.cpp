// CDocument and CView: the document's views, its title in their frames, and closing it when
// its last view goes.
#include <algorithm>

#include "afx/dc.h"
#include "afx/frame.h"
#include "afx/self_delete.h"

// Links a document to its views and frames in both directions and decides how long it lives.
// AddView and RemoveView keep the view list and each view's m_pDocument in step, and a view's
// destructor takes it off the list. When an auto-deleting document loses its last view it closes,
// and closing destroys the frames that still hold its views and then deletes it. Commands a view
// does not handle pass to its document and then to the template.
IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)
IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CView, CWnd)
ON_WM_PAINT()
ON_WM_DESTROY()
ON_MESSAGE(WM_INITIALUPDATE, HandleInitialUpdate)
END_MESSAGE_MAP()

CDocument::CDocument() = default;

CDocument::~CDocument() {
    // Views that outlive the document must not reach back into it.
    for (CView* view : m_viewList) {
        // With this null, the view's destructor skips RemoveView, which would otherwise run on a
        // destroyed document.
        view->m_pDocument = nullptr;
    }
    if (m_pDocTemplate != nullptr) {
        m_pDocTemplate->RemoveDocument(this);
    }
}

void CDocument::SetTitle(LPCTSTR title) {
    m_strTitle = title;
    for (CView* view : m_viewList) {
        if (CFrameWnd* frame = view->GetParentFrame()) {
            frame->OnUpdateFrameTitle(TRUE);
        }
    }
}

void CDocument::SetPathName(LPCTSTR path, BOOL) {
    m_strPathName = path != nullptr ? path : "";
    CString name = m_strPathName;
    // The later separator wins, so mixed paths work: for C:\data\plan.txt the positions are 7 and
    // -1, and Mid(8) leaves plan.txt. With no separator both are -1 and the whole path is the
    // title.
    const int slash = std::max(name.ReverseFind('\\'), name.ReverseFind('/'));
    if (slash >= 0) {
        name = name.Mid(slash + 1);
    }
    SetTitle(name);
}

void CDocument::AddView(CView* view) {
    if (view == nullptr ||
        std::find(m_viewList.begin(), m_viewList.end(), view) != m_viewList.end()) {
        return;
    }
    m_viewList.push_back(view);
    view->m_pDocument = this;
    OnChangedViewList();
}

void CDocument::RemoveView(CView* view) {
    const auto found = std::find(m_viewList.begin(), m_viewList.end(), view);
    if (found == m_viewList.end()) {
        return;
    }
    m_viewList.erase(found);
    view->m_pDocument = nullptr;
    // This must stay the last step, since losing the last view can close and delete the document.
    OnChangedViewList();
}

void CDocument::OnChangedViewList() {
    if (m_bAutoDelete && m_viewList.empty() && !closing) {
        OnCloseDocument();
    }
}

POSITION CDocument::GetFirstViewPosition() const {
    // A position is the address of a slot in the list, not the view itself, so changing the list
    // can make it stale.
    return m_viewList.empty() ? nullptr : const_cast<CView**>(&m_viewList.front());
}

CView* CDocument::GetNextView(POSITION& position) const {
    if (position == nullptr) {
        return nullptr;
    }
    CView* const* current = static_cast<CView* const*>(position);
    auto at = std::find_if(m_viewList.begin(), m_viewList.end(),
                           [&](CView* const& view) { return &view == current; });
    if (at == m_viewList.end()) {
        position = nullptr;
        return nullptr;
    }
    CView* view = *at;
    ++at;
    position = at == m_viewList.end() ? nullptr : const_cast<CView**>(&*at);
    return view;
}

void CDocument::UpdateAllViews(CView* sender, LPARAM hint, CObject* hintObject) {
    for (CView* view : m_viewList) {
        if (view != sender) {
            view->OnUpdate(sender, hint, hintObject);
        }
    }
}

BOOL CDocument::OnNewDocument() {
    DeleteContents();
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(LPCTSTR) {
    // Our documents keep nothing, so there is nothing to read.
    DeleteContents();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(LPCTSTR) {
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::SaveModified() {
    return TRUE;  // nothing is ever kept that could be lost
}

BOOL CDocument::CanCloseFrame(CFrameWnd*) {
    return SaveModified();
}

void CDocument::OnCloseDocument() {
    // Destroying frames brings RemoveView back here through OnChangedViewList; the flag keeps the
    // document from closing twice.
    if (closing) {
        return;
    }
    closing = true;
    const BOOL autoDelete = m_bAutoDelete;
    // The frames go first; their views leave the list as they are destroyed.
    while (!m_viewList.empty()) {
        CView* view = m_viewList.front();
        CFrameWnd* frame = view->GetParentFrame();
        if (frame != nullptr && frame->m_hWnd != nullptr) {
            frame->DestroyWindow();
        }
        // Without this step a view that survived its frame would stay at the front and the loop
        // would not end.
        if (!m_viewList.empty() && m_viewList.front() == view) {
            RemoveView(view);  // a view without a frame (or one that stayed)
        }
    }
    DeleteContents();
    if (autoDelete) {
        // No member may be touched after this, and callers must treat the document as gone.
        delete this;
    } else {
        closing = false;
    }
}

BOOL CDocument::OnCmdMsg(UINT id, int code, AfxCall* call) {
    if (CCmdTarget::OnCmdMsg(id, code, call)) {
        return TRUE;
    }
    return m_pDocTemplate != nullptr && m_pDocTemplate->OnCmdMsg(id, code, call) ? TRUE : FALSE;
}

CView::CView() = default;

CView::~CView() {
    if (m_pDocument != nullptr) {
        m_pDocument->RemoveView(this);
    }
}

CFrameWnd* CView::GetParentFrame() const {
    return m_hWnd != nullptr ? AfxFrameOf(::GetParent(m_hWnd)) : nullptr;
}

BOOL CView::PreCreateWindow(CREATESTRUCTA& create) {
    if (!CWnd::PreCreateWindow(create)) {
        return FALSE;
    }
    // The sunken client edge of the newer shells in place of the flat border.
    if ((create.style & WS_BORDER) != 0) {
        create.style &= ~static_cast<LONG>(WS_BORDER);
        create.dwExStyle |= WS_EX_CLIENTEDGE;
    }
    return TRUE;
}

BOOL CView::OnCmdMsg(UINT id, int code, AfxCall* call) {
    if (CWnd::OnCmdMsg(id, code, call)) {
        return TRUE;
    }
    return m_pDocument != nullptr && m_pDocument->OnCmdMsg(id, code, call) ? TRUE : FALSE;
}

void CView::PostNcDestroy() {
    // Noted before the delete so that CFrameWnd::CreateView can tell a view that deleted itself
    // during a failed creation. Views must therefore live on the heap.
    afx::NoteSelfDeleted(this);
    delete this;
}

void CView::OnInitialUpdate() {
    OnUpdate(nullptr, 0, nullptr);
}

void CView::OnUpdate(CView*, LPARAM, CObject*) {
    Invalidate(TRUE);
}

void CView::OnActivateView(BOOL, CView*, CView*) {}

void CView::OnPaint() {
    CPaintDC dc(this);
    OnPrepareDC(&dc);
    OnDraw(&dc);
}

void CView::OnDestroy() {
    // The frame routes commands through its active view, so it must let go before the view is
    // deleted. Passing FALSE spares the dying view an OnActivateView call.
    if (CFrameWnd* frame = GetParentFrame(); frame != nullptr && frame->GetActiveView() == this) {
        frame->SetActiveView(nullptr, FALSE);
    }
    CWnd::OnDestroy();
}

LRESULT CView::HandleInitialUpdate(WPARAM, LPARAM) {
    OnInitialUpdate();
    return 0;
}
