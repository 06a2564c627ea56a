// Files dropped from the desktop: a toolkit drop of text/uri-list becomes WM_DROPFILES.
#include "platform/window/DropFiles.h"

#include "platform/window/SimulatedInput.h"

#include "platform/TextConv.h"
#include "platform/window/DocView.h"
#include "platform/window/WinApp.h"
#include "platform/window/WindowQt.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Carries dropped files from the toolkit to a window and on to the application. DragAcceptFiles
// marks the window and puts one shared event filter on its widget; the filter turns a drop into a
// heap object whose address travels as the HDROP of a posted WM_DROPFILES. The query functions
// read that object until DragFinish deletes it, so a receiver finishes each drop once and does not
// use the handle afterwards. SimulateFileDrop sends toolkit events through the same filter, and
// the frame's handler shows the whole order: count, names, finish.
struct DropObject {
    std::vector<std::string> files; // UTF-8
    POINT point;
    bool outside = false;
};

DropObject* AsDrop(HDROP drop) { return reinterpret_cast<DropObject*>(drop); }

// The result is empty for null data, for data without URLs and for a list with no local file; the
// filter takes that as the sign to refuse.
std::vector<std::string> LocalFiles(const QMimeData* data)
{
    std::vector<std::string> files;
    if (data == nullptr || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            files.push_back(url.toLocalFile().toStdString());
    return files;
}

// Watches the widget of a window that accepts files.
class DropFilter : public QObject {
public:
    // Returning true keeps the event from the widget's own handlers; false lets it go on to them.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        auto* widget = dynamic_cast<winqt::Widget*>(watched);
        if (widget == nullptr || widget->native == nullptr)
            return false;
        switch (e->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDropEvent*>(e);
            if (!LocalFiles(drag->mimeData()).empty())
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(e);
            std::vector<std::string> files = LocalFiles(drop->mimeData());
            if (files.empty()) {
                drop->ignore();
                return true;
            }
            drop->acceptProposedAction();
            // On the heap because the message is posted: the receiver reads the object after this
            // handler has returned, and owns it from then on.
            auto* object = new DropObject;
            object->files = std::move(files);
            object->point = winqt::DevicePoint(drop->position(), widget->native->Ratio());
            const SIZE size = widget->native->ClientSize();
            // The right and bottom edges are exclusive: in a client area of 200 by 100, (199, 99)
            // is inside and (200, 50) is outside.
            object->outside =
                object->point.x < 0 || object->point.y < 0 || object->point.x >= size.cx || object->point.y >= size.cy;
            // When posting fails nobody will call DragFinish, so the object is deleted here.
            if (!PostMessage(widget->native->hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(object), 0))
                delete object;
            return true;
        }
        default:
            return false;
        }
    }
};

DropFilter& Filter()
{
    static DropFilter* filter = new DropFilter;
    return *filter;
}

template <typename Char>
UINT CopyName(const std::basic_string<Char>& name, Char* buffer, UINT size)
{
    if (buffer == nullptr)
        return static_cast<UINT>(name.size());
    if (size == 0)
        return 0;
    // The terminator counts: a name of 5 characters needs a size of 6, and a size of 5 gives an
    // empty string and 0.
    if (name.size() + 1 > size) {
        buffer[0] = 0;
        return 0;
    }
    std::memcpy(buffer, name.c_str(), (name.size() + 1) * sizeof(Char));
    return static_cast<UINT>(name.size());
}

} // namespace

void DragAcceptFiles(HWND hwnd, BOOL accept)
{
    winqt::NativeWindow* native = winqt::FromHandle(hwnd);
    if (native == nullptr || native->widget == nullptr)
        return;
    if (accept)
        native->exStyle |= WS_EX_ACCEPTFILES;
    else
        native->exStyle &= ~WS_EX_ACCEPTFILES;
    native->widget->setAcceptDrops(accept != FALSE);
    // Removed first in both cases, so repeated accepting leaves the filter installed once and
    // refusing leaves it off.
    native->widget->removeEventFilter(&Filter());
    if (accept)
        native->widget->installEventFilter(&Filter());
}

UINT DragQueryFile(HDROP drop, UINT file, char* buffer, UINT size)
{
    DropObject* object = AsDrop(drop);
    if (object == nullptr)
        return 0;
    // Tested before the range check, which would otherwise answer 0 for this index.
    if (file == 0xFFFFFFFF)
        return static_cast<UINT>(object->files.size());
    if (file >= object->files.size())
        return 0;
    return CopyName(object->files[file], buffer, size);
}

UINT DragQueryFileW(HDROP drop, UINT file, LPWSTR buffer, UINT size)
{
    DropObject* object = AsDrop(drop);
    if (object == nullptr)
        return 0;
    if (file == 0xFFFFFFFF)
        return static_cast<UINT>(object->files.size());
    if (file >= object->files.size())
        return 0;
    // Converted before measuring, so the length and the size count UTF-16 units, not the stored
    // UTF-8 bytes.
    return CopyName(Utf8ToUtf16(object->files[file]), buffer, size);
}

BOOL DragQueryPoint(HDROP drop, POINT* point)
{
    DropObject* object = AsDrop(drop);
    if (object == nullptr || point == nullptr)
        return FALSE;
    *point = object->point;
    return object->outside ? TRUE : FALSE;
}

void DragFinish(HDROP drop) { delete AsDrop(drop); }

void SimulateFileDrop(POINT screen, const std::vector<std::string>& files)
{
    winqt::EnsureApplication();
    winqt::NativeWindow* native = winqt::FromHandle(WindowFromPoint(screen));
    // The nearest accepting window gets the drop. The climb goes from child to parent only and
    // ends at a window without WS_CHILD.
    while (native != nullptr && (native->exStyle & WS_EX_ACCEPTFILES) == 0)
        native = (native->style & WS_CHILD) != 0 ? native->parent : nullptr;
    if (native == nullptr || native->widget == nullptr)
        return;
    QList<QUrl> urls;
    for (const std::string& file : files)
        urls.push_back(QUrl::fromLocalFile(QString::fromStdString(file)));
    QMimeData data;
    data.setUrls(urls);
    const double ratio = native->Ratio();
    const POINT origin = native->WindowOrigin();
    // From device pixels to toolkit units: with a ratio of 2 and the origin at (100, 100), screen
    // point (300, 200) becomes (100, 50).
    const QPointF local((screen.x - origin.x) / ratio, (screen.y - origin.y) / ratio);
    QDragEnterEvent enter(local.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(native->widget, &enter);
    QDropEvent drop(local, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent returns after the filter has copied the names, so the data can live on the stack;
    // WM_DROPFILES itself is still only posted.
    QCoreApplication::sendEvent(native->widget, &drop);
}

void CFrameWnd::OnDropFiles(HDROP drop)
{
    SetActiveWindow(m_hWnd);
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    CWinApp* app = AfxGetApp();
    for (UINT i = 0; i < count && app != nullptr; ++i) {
        // Sized without the terminator, which goes into the string's own final null: 12 units are
        // held and a size of 13 is passed below.
        std::u16string name(DragQueryFileW(drop, i, nullptr, 0), u'\0');
        if (DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size() + 1)) == name.size())
            app->OpenDocumentFile(name.c_str());
    }
    // Reached even when there is no application, since the handler owns the handle.
    DragFinish(drop);
}
