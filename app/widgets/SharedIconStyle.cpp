#include "widgets/SharedIconStyle.h"

#include <QApplication>
#include <QGuiApplication>

TSharedIconStyle::TSharedIconStyle(QStyle* base) : QProxyStyle(base) {}

QIcon TSharedIconStyle::standardIcon(StandardPixmap picture, const QStyleOption* option, const QWidget* widget) const {
    // An option may ask for a state or size of its own: not shared.
    if (option != nullptr) return QProxyStyle::standardIcon(picture, option, widget);
    const Key key{picture, QGuiApplication::layoutDirection()};
    auto found = icons_.find(key);
    if (found == icons_.end()) found = icons_.emplace(key, QProxyStyle::standardIcon(picture, nullptr, widget)).first;
    return found->second;
}

void UseSharedStandardIcons() {
    // A style sheet's style stays outermost (a proxy around it would be
    // wrapped in a second one, and the first deleted under it): the sheet
    // is set aside while the shared icons go beneath it.
    const QString sheet = qApp->styleSheet();
    if (!sheet.isEmpty()) qApp->setStyleSheet(QString());
    // The proxy takes the current style as its child, so the application
    // does not delete it when the proxy replaces it.
    if (qobject_cast<TSharedIconStyle*>(QApplication::style()) == nullptr)
        QApplication::setStyle(new TSharedIconStyle(QApplication::style()));
    if (!sheet.isEmpty()) qApp->setStyleSheet(sheet);
}
