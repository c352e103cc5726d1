// Where top-level windows open: secondary windows stay with the window that owns them and
// come back where the user last left them; a window's last place outlives the program
// when a lasting store is installed.
#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <optional>

class QWidget;

namespace tractview::ui {

// A window's place: its client rectangle when not maximised, and whether it was maximised.
struct WindowPlace {
    QRect normal;
    bool maximized = false;
    bool operator==(const WindowPlace&) const = default;
};

// Keeps places by window name. The default store keeps them while the program runs.
class WindowPlaceStore {
  public:
    virtual ~WindowPlaceStore() = default;
    virtual std::optional<WindowPlace> load(const QString& name) = 0;
    virtual void save(const QString& name, const WindowPlace& place) = 0;
};

// The installed store, else one in memory.
WindowPlaceStore& windowPlaceStore();
// Installs store (nullptr: the memory store again) and returns the one it replaces.
WindowPlaceStore* setWindowPlaceStore(WindowPlaceStore* store);

// The saved rectangle when at least a quarter of it (and its title strip) lies on one of
// the screens, so a window never comes back out of reach after a screen change.
std::optional<QRect> reachablePlace(const QRect& saved, const QList<QRect>& screens);

// Top-left corner for a window of the given size opening beside the owner's anchor (all
// in screen coordinates): right of the owner when the screen has room there, else inside
// the anchor at its top-right corner; never above the anchor's top, never off the screen.
QPoint besideAnchor(const QSize& window, const QRect& anchor, const QRect& owner,
                    const QRect& screen);

// The widget beside which the owner's secondary windows open the first time.
void setPlacementAnchor(QWidget& owner, QWidget& anchor);

// What a secondary window takes back from its last place: windows sized by their content
// (a photo) keep their own size.
enum class Remember { PlaceAndSize, PlaceOnly };

// Makes window a secondary window of owner: a child window that stays above the owner
// and comes to the front with it. On first showing it opens where the last window of
// that name was left, else beside the owner's anchor; hiding or closing it saves its place.
void ownWindow(QWidget& window, QWidget& owner, const QString& name,
               Remember remember = Remember::PlaceAndSize);

// The remembered place of window, saved under name (for main windows).
WindowPlace placeOf(const QWidget& window);

}  // namespace tractview::ui
