#pragma once
// Small helpers for placing controls at fixed positions and sizes.

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSignalBlocker>
#include <QString>
#include <QWidget>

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

// A selection the program makes: a stored value that is not one of the list's items
// leaves the list without a selection, and no handler runs, as those answer the
// user's choices only.
inline void SelectItem(QComboBox *Box, int Index)
{
    const QSignalBlocker Quiet(Box);
    Box->setCurrentIndex(Index >= 0 && Index < Box->count() ? Index : -1);
}

// A shown window that has grown past the screen's free area (beside panels and docks)
// is moved left or up until it lies within it; where it is larger than the area, its
// top-left corner wins, so the title bar stays in reach.
inline void KeepWithinScreen(QWidget *Window)
{
    if (!Window->isVisible())
        return;  // placed when it is shown
    const QRect Frame = Window->frameGeometry();
    const QScreen *Screen = QGuiApplication::screenAt(Frame.center());
    if (Screen == nullptr)
        Screen = Window->screen();
    if (Screen == nullptr)
        return;
    const QRect Area = Screen->availableGeometry();
    QPoint Shift;
    if (Frame.right() > Area.right())
        Shift.setX(Area.right() - Frame.right());
    if (Frame.left() + Shift.x() < Area.left())
        Shift.setX(Area.left() - Frame.left());
    if (Frame.bottom() > Area.bottom())
        Shift.setY(Area.bottom() - Frame.bottom());
    if (Frame.top() + Shift.y() < Area.top())
        Shift.setY(Area.top() - Frame.top());
    if (!Shift.isNull())
        Window->move(Window->pos() + Shift);
}

} // namespace peltaro
