#pragma once
// Small helpers for placing controls at fixed positions and sizes.

#include <QLabel>
#include <QString>

namespace peltaro {

// A label named Name that sizes itself to its caption, from its top-left corner.
inline QLabel *NewLabel(QWidget *Parent, const char *Name, const QString &Caption, int Left, int Top)
{
    auto *Label = new QLabel(Caption, Parent);
    Label->setObjectName(QLatin1String(Name));
    Label->move(Left, Top);
    Label->adjustSize();
    return Label;
}

} // namespace peltaro
