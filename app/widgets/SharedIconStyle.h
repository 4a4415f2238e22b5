// The application's style with one icon per standard picture. The base
// style makes a new icon, with new pixmaps, each time a widget asks for a
// standard one: every message box's buttons and picture. Qt's pixmap cache
// keys a drawn icon by its pixmap, so each box left its pictures in that
// cache (about 2 kB per "Run failed tests only?" on a desktop whose theme
// puts icons on a box's buttons) until the cache's 10 MB limit pushed the
// oldest out. Shared icons are drawn from the same cache entries every time.
#pragma once

#include <QIcon>
#include <QProxyStyle>
#include <map>
#include <utility>

class TSharedIconStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Takes `base` over, as a proxy style does.
    explicit TSharedIconStyle(QStyle* base);

    QIcon standardIcon(StandardPixmap picture, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

private:
    // The arrows' direction follows the application's layout direction.
    using Key = std::pair<StandardPixmap, Qt::LayoutDirection>;
    mutable std::map<Key, QIcon> icons_;
};

// Puts the shared icons under the application's current style, once, and
// under its style sheet if it has one.
void UseSharedStandardIcons();
