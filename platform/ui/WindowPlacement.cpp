/*
 * Decides where secondary windows open and remembers where they were left, keyed by a window name.
 * ownWindow makes a window a dialog of its owner and attaches a PlaceKeeper, which is a child of
 * the window and filters its events. On the first Show, the keeper restores the stored rectangle
 * if reachablePlace finds it on a screen; otherwise it moves the window beside the anchor found by
 * walking up from the owner. On Hide, Close or application quit it writes placeOf the window to
 * whichever store windowPlaceStore returns at that moment: the installed one, else a process-wide
 * hash in memory.
 */
#include "platform/ui/WindowPlacement.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace tractview::ui {

namespace {

// Default store: places live only as long as the process, and saving a name again overwrites its
// earlier place.
class MemoryPlaces : public WindowPlaceStore {
  public:
    std::optional<WindowPlace> load(const QString& name) override {
        const auto it = places_.constFind(name);
        // An unknown name gives nullopt; a known one gives a copy of the stored place.
        return it == places_.cend() ? std::nullopt : std::optional(*it);
    }
    void save(const QString& name, const WindowPlace& place) override { places_[name] = place; }

  private:
    QHash<QString, WindowPlace> places_;
};

// Set by setWindowPlaceStore and never deleted here; null makes windowPlaceStore fall back to the
// memory store.
WindowPlaceStore* installed = nullptr;

// Pixels between the owner's right edge and a window opened beside it, and the inset from the
// anchor's right edge in the fallback case.
constexpr int kGap = 8;
// Height of a title bar. reachablePlace requires this top band of a saved place to be on screen,
// and besideAnchor pushes an inside-the-anchor placement down by it.
constexpr int kTitleStrip = 24;
constexpr char kAnchorProperty[] = "placementAnchor";

// Available geometry leaves out areas the desktop reserves, such as task bars. With no screens the
// list is empty, and reachablePlace then rejects every saved place.
QList<QRect> availableScreens() {
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        screens << screen->availableGeometry();
    }
    return screens;
}

QRect screenOf(const QWidget& widget) {
    // Falls back to the primary screen, and to a fixed 1024x768 rectangle when there is no screen
    // at all.
    const QScreen* screen = widget.screen() ? widget.screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// The anchor set on the owner or, for a window owned by a secondary window, on a window
// further up.
const QWidget* anchorOf(const QWidget* owner) {
    // The first widget up the parent chain whose property holds a QWidget wins. An unset property
    // yields a null QObject*, so the walk goes on; past the top it returns null.
    for (; owner != nullptr; owner = owner->parentWidget()) {
        if (auto* anchor =
                qobject_cast<QWidget*>(owner->property(kAnchorProperty).value<QObject*>())) {
            return anchor;
        }
    }
    return nullptr;
}

// Follows one secondary window: places it when it first shows, saves its place when it
// hides, closes or the program ends.
class PlaceKeeper : public QObject {
  public:
    // Parented to the window, so it dies with it; the QPointers go null if the window or the owner
    // is deleted first.
    PlaceKeeper(QWidget& window, QWidget& owner, QString name, Remember remember)
        : QObject(&window),
          window_(&window),
          owner_(&owner),
          name_(std::move(name)),
          remember_(remember) {
        window.installEventFilter(this);
        // At quit no Hide or Close may arrive, so a still visible window is saved here; the
        // connection ends when the keeper is destroyed.
        connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
            if (window_ && window_->isVisible()) {
                save();
            }
        });
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_) {
            return false;
        }
        // placed_ is set before place(), so only the first Show positions the window; later shows
        // leave it where it was hidden.
        if (event->type() == QEvent::Show && !placed_) {
            placed_ = true;
            place();
        } else if ((event->type() == QEvent::Hide || event->type() == QEvent::Close) && placed_) {
            save();
        }
        // Never consumes the event, so the window still handles every Show, Hide and Close itself.
        return false;
    }

  private:
    void place() {
        // Only the saved normal rectangle is used here; the maximized flag is not read.
        if (const auto saved = windowPlaceStore().load(name_)) {
            QRect rect = saved->normal;
            if (remember_ == Remember::PlaceOnly) {
                // PlaceOnly keeps the window's current size and takes only the saved top-left, so
                // reachability is judged with the current size.
                rect.setSize(window_->size());
            }
            // A saved place that is off every screen falls through to opening beside the anchor.
            if (const auto reachable = reachablePlace(rect, availableScreens())) {
                window_->setGeometry(*reachable);
                return;
            }
        }
        const QWidget* anchor = anchorOf(owner_);
        // With no anchor, or a hidden one, the window keeps whatever position it already has.
        if (anchor == nullptr || !anchor->isVisible()) {
            return;
        }
        // The anchor in global coordinates. The room check uses the frame geometry (including
        // decorations) of the anchor's top-level window, and the clamp uses that window's screen.
        const QRect anchorRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
        const QWidget* owner = anchor->window();
        window_->move(
            besideAnchor(window_->size(), anchorRect, owner->frameGeometry(), screenOf(*owner)));
    }

    void save() { windowPlaceStore().save(name_, placeOf(*window_)); }

    QPointer<QWidget> window_;
    QPointer<QWidget> owner_;
    QString name_;
    Remember remember_;
    bool placed_ = false;
};

}  // namespace

WindowPlaceStore& windowPlaceStore() {
    // Created on the first call and kept for the rest of the process, so memory places outlive any
    // QApplication.
    static MemoryPlaces memory;
    return installed ? *installed : memory;
}

// Takes no ownership. Returning the previous store lets a caller put it back, as the tests do in
// TearDown.
WindowPlaceStore* setWindowPlaceStore(WindowPlaceStore* store) {
    WindowPlaceStore* previous = installed;
    installed = store;
    return previous;
}

std::optional<QRect> reachablePlace(const QRect& saved, const QList<QRect>& screens) {
    // Zero or negative sizes never count as reachable.
    if (saved.width() <= 0 || saved.height() <= 0) {
        return std::nullopt;
    }
    // The top 24 pixels, or the whole height if the window is shorter.
    const QRect title(saved.left(), saved.top(), saved.width(),
                      std::min(kTitleStrip, saved.height()));
    for (const QRect& screen : screens) {
        const QRect shown = saved.intersected(screen);
        // Areas are computed in 64 bits so that large rectangles cannot overflow int.
        const qint64 shownArea = qint64(shown.width()) * shown.height();
        const qint64 area = qint64(saved.width()) * saved.height();
        // A single screen must show a quarter of the area and also touch the title strip; coverage
        // is not summed across screens. For example, {2800,100,600,400} on a screen spanning x
        // 1600..2879 shows 80x400 = 32000, and 4x32000 < 240000, so it is rejected.
        if (shownArea * 4 >= area && title.intersects(screen)) {
            return saved;
        }
    }
    return std::nullopt;
}

QPoint besideAnchor(const QSize& window, const QRect& anchor, const QRect& owner,
                    const QRect& screen) {
    QPoint at;
    // QRect::right() is left + width - 1. For example, an owner 1000 wide has right 999: 999 + 8 +
    // 450 = 1457 <= 1599 leaves room, so x = 1008 and y = the anchor's top.
    if (owner.right() + kGap + window.width() <= screen.right()) {
        at = QPoint(owner.right() + 1 + kGap, anchor.top());
    } else {
        // Below the anchor's top by a title bar too: the window manager adds one above.
        at = QPoint(std::max(anchor.left(), anchor.right() + 1 - kGap - window.width()),
                    anchor.top() + kGap + kTitleStrip);
    }
    // std::max keeps the clamp's upper bound at or above the lower bound when the window is wider
    // or taller than the screen, as std::clamp requires. For example, a window 960 tall on a
    // screen 1000 tall gets y = 40 at most.
    at.setX(std::clamp(at.x(), screen.left(),
                       std::max(screen.left(), screen.right() + 1 - window.width())));
    at.setY(std::clamp(at.y(), screen.top(),
                       std::max(screen.top(), screen.bottom() + 1 - window.height())));
    return at;
}

void setPlacementAnchor(QWidget& owner, QWidget& anchor) {
    // The property lives on the owner, so windows owned by the owner's child windows also find the
    // anchor through anchorOf.
    owner.setProperty(kAnchorProperty, QVariant::fromValue(static_cast<QObject*>(&anchor)));
}

void ownWindow(QWidget& window, QWidget& owner, const QString& name, Remember remember) {
    // A dialog or tool window with a parent is the parent's transient: the window manager
    // keeps it above the parent and raises it with the parent.
    Qt::WindowFlags flags = window.windowFlags();
    // Any other type, such as a plain Qt::Window, becomes a Dialog with min/max and close buttons.
    // Only the type bits are replaced; the other hints are kept.
    if (window.windowType() != Qt::Dialog && window.windowType() != Qt::Tool) {
        flags = (flags & ~Qt::WindowType_Mask) | Qt::Dialog | Qt::WindowMinMaxButtonsHint |
                Qt::WindowCloseButtonHint;
    }
    // Reparents only when the parent or flags differ, because setParent hides the widget.
    if (window.parentWidget() != &owner || flags != window.windowFlags()) {
        window.setParent(&owner, flags);
    }
    // Owned by the window as its QObject parent, so there is no delete here.
    new PlaceKeeper(window, owner, name, remember);
}

WindowPlace placeOf(const QWidget& window) {
    // For a maximized window the normal geometry is stored, so restoring gives back the
    // un-maximized rectangle; geometry() excludes the frame.
    return {window.isMaximized() ? window.normalGeometry() : window.geometry(),
            window.isMaximized()};
}

}  // namespace tractview::ui
